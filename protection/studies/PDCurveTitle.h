#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

// Names a grading graph for saving; a name already given to a stored graph of the data
// state is refused, whatever its letter case and surrounding blanks.
class TCurveTitleForm : public QDialog {
  Q_OBJECT
public:
  explicit TCurveTitleForm(QWidget *owner = nullptr);
  // The titles of the data state's stored graphs that are not deleted.
  void ListExistingTitles(int networkId, int stateId);
  QString Title() const;

public slots:
  void Edit1Change();
  void OKButtonClick();

private:
  QListWidget *ListView1;
  QLineEdit *Edit1;
  QPushButton *OKButton;
  QPushButton *CancelButton;
};

// True when the user saved a name; the name is as typed.
bool AskGraphTitle(int networkId, int stateId, QString &name);
