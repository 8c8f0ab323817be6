#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TqvFader;
struct TLibImportOutput;

// The window every import command shares: an input file, a destination, a progress bar with
// its label, and the memo that takes every message of the import. After a failed import a
// double-click on an error line opens the input file in Notara at that line.
class TFrm_ImportConvert : public QDialog {
public:
  // The name is the form's, under which its size and place are kept.
  explicit TFrm_ImportConvert(QWidget *AParent = nullptr, const QString &AName = QStringLiteral("Frm_ImportConvert"));
  ~TFrm_ImportConvert() override;

  virtual void FileSelected() {}
  virtual QString GetDefaultExt() const { return QStringLiteral("csv"); }
  virtual QString GetFileFilter() const { return QStringLiteral("CSV (Comma Separated Value) Files (*.csv)|*.csv"); }

  void FormShow();
  void But_BrowseClick();
  // The base of the derived windows' OK handlers: forgets the file of an earlier failure.
  virtual void But_OKClick();
  void But_PrintClick();
  void But_CloseClick();
  void MemoDblClick();

  // Shows the settings dialog with the two characters; on OK they take the chosen ones.
  static bool EditCsvSettings(QChar &AListSeparator, QChar &ADecimalSeparator, QWidget *AParent);

  // Starts Notara (the main window's text-editor command) and waits until it runs.
  static std::function<void()> &StartTextEditor();
  // How long a request to open the file at the error line is tried again while Notara starts.
  static constexpr int OpenRequestDeadlineMs = 10000;

  QPlainTextEdit *Memo() const { return FMemo; }
  QLineEdit *Ed_InFile() const { return FEd_InFile; }
  QLineEdit *Ed_Selection() const { return FEd_Selection; }
  QPushButton *But_OK() const { return FBut_OK; }
  const QString &ErrorFile() const { return FErrorFile; }
  // Where an import run reports: the memo, the progress label and the bar.
  TLibImportOutput ImportOutput() const;

protected:
  void showEvent(QShowEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
  void UpdateOK();
  void RememberErrorFile(const QString &AFileName) { FErrorFile = AFileName; }

  QLabel *FLab_OutFile;
  QLineEdit *FEd_InFile;
  QPushButton *FBut_Browse;
  QLabel *FLab_Selection;
  QLineEdit *FEd_Selection;
  QPushButton *FBut_Selection;
  QLabel *FLab_PBar;
  QProgressBar *FPBar;
  QPlainTextEdit *FMemo;
  QPushButton *FBut_OK;
  QPushButton *FBut_Close;
  QPushButton *FBut_Print;
  QWidget *FPanel1;
  TqvFader *FFader1;

private:
  QString FErrorFile;
};

// Sends Notara the request to open a file at a line, trying again until the deadline while it
// is starting; true once it answered that it handled the request.
bool SendOpenFileRequest(const QString &AText, int ADeadlineMs);
// An import's output on a window's memo, progress label and bar, the window repainted between
// records.
TLibImportOutput WidgetImportOutput(QPlainTextEdit *AMemo, QLabel *ALabel, QProgressBar *ABar);
