#pragma once

#include <QMainWindow>
#include <QString>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QTextEdit;
class TFindDialog;

// Notara's window: one rich-text or plain-text document in the editor, read and written as
// the two switches say (plain-text mode, word wrap), which the file's extension sets.
class TFrmNotara : public QMainWindow {
  Q_OBJECT
public:
  // AFileName: the file named on the command line, opened when the window is first shown.
  explicit TFrmNotara(const QString &AFileName = QString(), QWidget *AParent = nullptr);
  ~TFrmNotara() override;

  static constexpr const char *InstanceMappingName = "KAVRO_Notara_40817735";

  const QString &FileName() const { return FFileName; }
  bool Modified() const { return FModified; }
  bool PlainText() const { return FPlainText; }
  void SetPlainText(bool AValue) { FPlainText = AValue; }
  bool WordWrap() const;
  void SetWordWrap(bool AValue);

  // ".csv": plain text without wrap; ".txt": plain text with wrap; any other: rich text with wrap.
  void SetFileMode(const QString &AFileName);
  // True when the file was read into the editor; the document then bears its name.
  bool OpenFile(const QString &AFileName);
  // True when the document may be replaced: it is not modified, the user chose not to keep
  // the changes, or it was written.
  bool QuerySaveChanges();
  void FileNew1Execute();
  void FileOpen1Execute();
  // True when the document is on its file: written now, or unmodified.
  bool FileSave1Execute();
  bool FileSaveAs1Execute();
  bool WriteFile();
  void FilePrint1Execute();
  void GoTo1Click();
  // Selects the line of the zero-based index; -1 selects nothing.
  void GoToLine(int ALineIndex);
  void UpdateStatusLine();
  void UpdateFontBoxes();
  // Serves a request to open a file at a line: "plain,wrap,file,line" (see the tool channel).
  void CopyData(const QString &AText);
  // A request to open a file, taken (true) to be served from the event loop once answered;
  // a window not yet shown asks to be asked again.
  bool TakeOpenRequest(const QString &AText);
  void Find1Click();
  void Replace1Click();
  void FindDialogFind();
  void ReplaceDialogFind();
  void ReplaceDialogReplace();
  void ReplaceDialogReplaceAll();
  void HelpAbout1Execute();
  void ToggleFontStyle(QAction *AButton, int AStyle);
  void FormShow();

  QTextEdit *RichEdit;
  QLabel *StatusPanel;
  QComboBox *Cb_FontName, *Cb_FontSize;
  QAction *FileNew1, *FileOpen1, *FileSave1, *FileSaveAs1, *FilePrint1, *FileExit1;
  QAction *EditUndo1, *EditCut1, *EditCopy1, *EditPaste1, *Find1, *Replace1, *GoTo1, *SelectAll1;
  QAction *FormatFont, *HelpAbout1;
  QAction *BoldButton, *ItalicButton, *UnderlineButton, *LeftAlign, *CenterAlign, *RightAlign, *BulletsButton;
  TFindDialog *FindDialog, *ReplaceDialog;

protected:
  void showEvent(QShowEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void CreateActions();
  void CreateToolBar();
  void SetCaption(const QString &ACaption);
  // True when a match of the Find dialog's text was selected.
  bool SearchText();
  // Replaces the selection, or the next match when nothing is selected; false when nothing
  // was replaced.
  bool ReplaceOnce();
  void ShowSearchDialog(TFindDialog &ADialog);
  void SelectionChange();
  void FormatFontExecute();

  QString FFileName;
  bool FModified = false;
  bool FUpdating = false;
  bool FPlainText = false;
  bool FShown = false;
  QString FStartFile;
  // The line break of plain text as the file read had it.
  QString FLineBreak = QStringLiteral("\n");
  QActionGroup *FAlignGroup;
};
