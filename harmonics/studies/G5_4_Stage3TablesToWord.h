#pragma once

// The publication of stage 3's busbar tables in Word: one table per chosen busbar, each on a page
// of its own; with more than four busbars the user picks them first and may cancel between
// tables.

#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TVoltageTableBox;

class TG5_4_Stage3TablesToWord : public QDialog {
  Q_OBJECT
public:
  explicit TG5_4_Stage3TablesToWord(QWidget *parent = nullptr);

  struct TNames {
    QString TemplateFile, PccConnectionName, StudyName, DataStateName, NetworkName;
  };
  // The boxes in order, a ticked row each; the caller's bar serves up to four tables, the
  // dialog's own above that.
  void Prepare(QProgressBar *callerBar, const std::vector<TVoltageTableBox *> &boxes, const TNames &names);
  // Writes the ticked tables into a document of the template, written to the user's work
  // folder and opened; its path, empty when nothing was written.
  QString PublishTables();
  int SelectedCount() const;
  void SetAllSelected(bool ticked);
  const QString &Published() const { return FPublished; }

  QLabel *Lab_Text;
  QTableWidget *Grid;
  QPushButton *But_SelectAll;
  QPushButton *But_ClearAll;
  QPushButton *But_SendToWord;
  QPushButton *But_Cancel;
  QProgressBar *ProgressBar1;
  QProgressBar *ProgressBar2;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void But_SendToWordClick();
  void But_CancelClick();

  std::vector<TVoltageTableBox *> FBoxes;
  TNames FNames;
  QProgressBar *FBar = nullptr;
  bool FBusy = false;
  bool FCancelled = false;
  QString FPublished;
};

// Publishes the boxes' tables: at once for up to four, else through the dialog. The document's
// path, empty when none was written.
QString PublishStage3Tables(QProgressBar *bar, const std::vector<TVoltageTableBox *> &boxes,
                            const TG5_4_Stage3TablesToWord::TNames &names, QWidget *parent);
