#pragma once

#include "foundation/DbCheckReport.h"

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;
class QWidget;

// The database check report: the elements a check deletes and the settings it corrects.
// One window exists at a time; it is made on first use, shown without being modal, and
// outlives the check until the user closes it, so a later check appends to it.
class TdbCheckMessageForm : public QDialog {
  Q_OBJECT
public:
  explicit TdbCheckMessageForm(QWidget *parent = nullptr);

  QPlainTextEdit *Memo1;
  QWidget *Panel1;
  QPushButton *PrintButton;
  QPushButton *ClearButton;
  QPushButton *CloseButton;

public slots:
  void PrintButtonClick();
  void ClearButtonClick();
  void CloseButtonClick();

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void PlaceButtons();
  int FButtonSpacing = 0;
};

// The window of the program, or nullptr when none is open.
TdbCheckMessageForm *DbCheckMessageForm();
// Shows the window (made when absent) emptied: Close enabled, Print and Clear disabled.
void ShowDbCheckReport();
// The lines of the open window; empty when none is open.
QStringList DbCheckReportLines();
