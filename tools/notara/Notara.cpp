#include "tools/notara/Notara.h"

#include "components/FormStatePersist.h"
#include "components/pictures/qvDialogs.h"
#include "components/viewers/PrintRichText.h"
#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"
#include "platform/base/Exception.h"
#include "platform/base/WholeFile.h"
#include "platform/richtext/RichText.h"
#include "tools/notara/FindReplaceDialogs.h"
#include "tools/notara/FrmKavroAboutNotara.h"
#include "tools/notara/GotoDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QTimer>
#include <QToolBar>

namespace {

const QString NewDocumentCaption = QStringLiteral("Notara - New Document");
const QString FileFilter =
    QStringLiteral("Rich Text Format (*.rtf)|*.rtf|Text (*.txt)|*.txt|Comma Delimited (*.csv)|*.csv");
constexpr int EditorFontPixels = 13;
constexpr int FontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr int DefaultFontSize = 10;

// The file mode of each extension; any other is rich text with wrap.
struct TFileMode {
  const char *Extension;
  bool PlainText;
  bool WordWrap;
};
constexpr TFileMode FileModes[] = {{"csv", true, false}, {"txt", true, true}};

QAction *Command(QWidget &AOwner, const char *AName, const QString &ACaption, const QKeySequence &AShortcut = {}) {
  auto *action = new QAction(ACaption, &AOwner);
  action->setObjectName(QLatin1String(AName));
  action->setShortcut(AShortcut);
  return action;
}

QAction *Toggle(QWidget &AOwner, const char *AName, const QString &ACaption, const QKeySequence &AShortcut = {}) {
  QAction *action = Command(AOwner, AName, ACaption, AShortcut);
  action->setCheckable(true);
  return action;
}

// The lines of the editor: a last empty line after the final line break is not one.
int EditorLineCount(const QTextDocument &ADocument) {
  const int count = ADocument.blockCount();
  return count > 1 && ADocument.lastBlock().length() <= 1 ? count - 1 : count;
}

// Rich-text files start with their group and control word; anything else is plain text.
bool LooksLikeRtf(const QByteArray &ABytes) { return ABytes.trimmed().startsWith("{\\rtf"); }

} // namespace

TFrmNotara::TFrmNotara(const QString &AFileName, QWidget *AParent) : QMainWindow(AParent), FStartFile(AFileName) {
  setObjectName(QStringLiteral("FrmNotara"));
  FUpdating = true;
  RichEdit = new QTextEdit(this);
  RichEdit->setObjectName(QStringLiteral("RichEdit"));
  RichEdit->setTabChangesFocus(false);
  RichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(EditorFontPixels);
  RichEdit->document()->setDefaultFont(font);
  setCentralWidget(RichEdit);
  StatusPanel = new QLabel(this);
  StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  statusBar()->addWidget(StatusPanel, 1);
  FindDialog = new TFindDialog(this, false);
  ReplaceDialog = new TFindDialog(this, true);
  CreateActions();
  CreateToolBar();

  connect(RichEdit, &QTextEdit::textChanged, this, [this] {
    if (!FUpdating)
      FModified = true;
  });
  connect(RichEdit, &QTextEdit::cursorPositionChanged, this, [this] { SelectionChange(); });
  connect(RichEdit, &QTextEdit::selectionChanged, this, [this] { SelectionChange(); });
  FindDialog->OnFind = [this] { FindDialogFind(); };
  ReplaceDialog->OnFind = [this] { ReplaceDialogFind(); };
  ReplaceDialog->OnReplace = [this] { ReplaceDialogReplace(); };
  ReplaceDialog->OnReplaceAll = [this] { ReplaceDialogReplaceAll(); };

  RichEdit->clear();
  FModified = false;
  Cb_FontName->addItems(QFontDatabase::families());
  Cb_FontSize->setCurrentIndex(Cb_FontSize->findText(QString::number(DefaultFontSize)));
  UpdateFontBoxes();
  SetCaption(NewDocumentCaption);
  auto *persist = new TFormStatePersist(this);
  persist->Loaded();
  FUpdating = false;
}

TFrmNotara::~TFrmNotara() = default;

void TFrmNotara::CreateActions() {
  FileNew1 = Command(*this, "FileNew1", QStringLiteral("&New"), QKeySequence(QStringLiteral("Ctrl+N")));
  FileOpen1 = Command(*this, "FileOpen1", QStringLiteral("&Open..."), QKeySequence(QStringLiteral("Ctrl+O")));
  FileSave1 = Command(*this, "FileSave1", QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S")));
  FileSaveAs1 = Command(*this, "FileSaveAs1", QStringLiteral("Save &As..."));
  FilePrint1 = Command(*this, "FilePrint1", QStringLiteral("&Print..."), QKeySequence(QStringLiteral("Ctrl+P")));
  FileExit1 = Command(*this, "FileExit1", QStringLiteral("E&xit"));
  EditUndo1 = Command(*this, "EditUndo1", QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")));
  EditCut1 = Command(*this, "EditCut1", QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")));
  EditCopy1 = Command(*this, "EditCopy1", QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")));
  EditPaste1 = Command(*this, "EditPaste1", QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")));
  Find1 = Command(*this, "Find1", QStringLiteral("&Find"), QKeySequence(QStringLiteral("Ctrl+F")));
  Replace1 = Command(*this, "Replace1", QStringLiteral("&Replace..."), QKeySequence(QStringLiteral("Ctrl+H")));
  GoTo1 = Command(*this, "GoTo1", QStringLiteral("&Go To..."), QKeySequence(QStringLiteral("Ctrl+G")));
  SelectAll1 = Command(*this, "SelectAll1", QStringLiteral("Select &All"), QKeySequence(QStringLiteral("Ctrl+A")));
  FormatFont = Command(*this, "FormatFont", QStringLiteral("&Font..."));
  HelpAbout1 = Command(*this, "HelpAbout1", QStringLiteral("&About Notara..."));
  BoldButton = Toggle(*this, "BoldButton", QStringLiteral("Bold"), QKeySequence(QStringLiteral("Ctrl+B")));
  ItalicButton = Toggle(*this, "ItalicButton", QStringLiteral("Italic"), QKeySequence(QStringLiteral("Ctrl+I")));
  UnderlineButton = Toggle(*this, "UnderlineButton", QStringLiteral("Underline"), QKeySequence(QStringLiteral("Ctrl+U")));
  LeftAlign = Toggle(*this, "LeftAlign", QStringLiteral("Align Left"));
  CenterAlign = Toggle(*this, "CenterAlign", QStringLiteral("Centre"));
  RightAlign = Toggle(*this, "RightAlign", QStringLiteral("Align Right"));
  BulletsButton = Toggle(*this, "BulletsButton", QStringLiteral("Bullets"));
  FAlignGroup = new QActionGroup(this);
  for (QAction *align : {LeftAlign, CenterAlign, RightAlign})
    FAlignGroup->addAction(align);
  const std::pair<QAction *, QString> hints[] = {
      {FileNew1, QStringLiteral("Creates a new document")},       {FileOpen1, QStringLiteral("Opens an existing file")},
      {FileSave1, QStringLiteral("Saves the current file")},      {FileSaveAs1, QStringLiteral("Saves the current file under a new name")},
      {FilePrint1, QStringLiteral("Prints the current file")},    {FileExit1, QStringLiteral("Quits the application")},
      {EditUndo1, QStringLiteral("Reverts the last action")},     {EditCut1, QStringLiteral("Cuts the selection to the clipboard")},
      {EditCopy1, QStringLiteral("Copies the selection to the clipboard")},
      {EditPaste1, QStringLiteral("Inserts the clipboard's contents")},
      {Find1, QStringLiteral("Finds text in the document")},     {Replace1, QStringLiteral("Replaces text in the document")},
      {GoTo1, QStringLiteral("Goes to a line of the document")}, {SelectAll1, QStringLiteral("Selects the whole document")},
      {FormatFont, QStringLiteral("Changes the font of the selection")},
      {HelpAbout1, QStringLiteral("Shows the program's version")}};
  for (const auto &hint : hints)
    hint.first->setStatusTip(hint.second);

  QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addActions({FileNew1, FileOpen1, FileSave1, FileSaveAs1});
  file->addSeparator();
  file->addAction(FilePrint1);
  file->addSeparator();
  file->addAction(FileExit1);
  QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->addAction(EditUndo1);
  edit->addSeparator();
  edit->addActions({EditCut1, EditCopy1, EditPaste1});
  edit->addSeparator();
  edit->addActions({Find1, Replace1, GoTo1});
  edit->addSeparator();
  edit->addAction(SelectAll1);
  menuBar()->addMenu(QStringLiteral("F&ormat"))->addAction(FormatFont);
  menuBar()->addMenu(QStringLiteral("&Help"))->addAction(HelpAbout1);

  connect(FileNew1, &QAction::triggered, this, [this] { FileNew1Execute(); });
  connect(FileOpen1, &QAction::triggered, this, [this] { FileOpen1Execute(); });
  connect(FileSave1, &QAction::triggered, this, [this] { FileSave1Execute(); });
  connect(FileSaveAs1, &QAction::triggered, this, [this] { FileSaveAs1Execute(); });
  connect(FilePrint1, &QAction::triggered, this, [this] { FilePrint1Execute(); });
  connect(FileExit1, &QAction::triggered, this, &QWidget::close);
  connect(EditUndo1, &QAction::triggered, RichEdit, &QTextEdit::undo);
  connect(EditCut1, &QAction::triggered, RichEdit, &QTextEdit::cut);
  connect(EditCopy1, &QAction::triggered, RichEdit, &QTextEdit::copy);
  connect(EditPaste1, &QAction::triggered, RichEdit, &QTextEdit::paste);
  connect(Find1, &QAction::triggered, this, [this] { Find1Click(); });
  connect(Replace1, &QAction::triggered, this, [this] { Replace1Click(); });
  connect(GoTo1, &QAction::triggered, this, [this] { GoTo1Click(); });
  connect(SelectAll1, &QAction::triggered, RichEdit, &QTextEdit::selectAll);
  connect(FormatFont, &QAction::triggered, this, [this] { FormatFontExecute(); });
  connect(HelpAbout1, &QAction::triggered, this, [this] { HelpAbout1Execute(); });
  connect(BoldButton, &QAction::triggered, this, [this] { ToggleFontStyle(BoldButton, QFont::Bold); });
  connect(ItalicButton, &QAction::triggered, this, [this] { ToggleFontStyle(ItalicButton, QFont::StyleItalic); });
  connect(UnderlineButton, &QAction::triggered, this, [this] { ToggleFontStyle(UnderlineButton, -1); });
  const std::pair<QAction *, Qt::Alignment> aligns[] = {
      {LeftAlign, Qt::AlignLeft}, {CenterAlign, Qt::AlignHCenter}, {RightAlign, Qt::AlignRight}};
  for (const auto &align : aligns)
    connect(align.first, &QAction::triggered, this, [this, a = align.second] { RichEdit->setAlignment(a); });
  connect(BulletsButton, &QAction::triggered, this, [this] {
    QTextCursor cursor = RichEdit->textCursor();
    if (QTextList *list = cursor.currentList()) {
      list->remove(cursor.block());
      QTextBlockFormat format = cursor.blockFormat();
      format.setIndent(0);
      cursor.setBlockFormat(format);
    } else {
      cursor.createList(QTextListFormat::ListDisc);
    }
    BulletsButton->setChecked(RichEdit->textCursor().currentList() != nullptr);
  });
}

void TFrmNotara::CreateToolBar() {
  QToolBar *bar = addToolBar(QStringLiteral("ToolBar1"));
  bar->setObjectName(QStringLiteral("ToolBar1"));
  bar->addActions({FileNew1, FileOpen1, FileSave1});
  bar->addSeparator();
  bar->addAction(FilePrint1);
  bar->addSeparator();
  bar->addActions({EditCopy1, EditCut1, EditPaste1});
  bar->addSeparator();
  bar->addAction(FormatFont);
  Cb_FontName = new QComboBox(bar);
  Cb_FontName->setObjectName(QStringLiteral("Cb_FontName"));
  Cb_FontSize = new QComboBox(bar);
  Cb_FontSize->setObjectName(QStringLiteral("Cb_FontSize"));
  for (int size : FontSizes)
    Cb_FontSize->addItem(QString::number(size));
  bar->addWidget(Cb_FontName);
  bar->addWidget(Cb_FontSize);
  bar->addSeparator();
  bar->addActions({BoldButton, ItalicButton, UnderlineButton});
  bar->addSeparator();
  bar->addActions({LeftAlign, CenterAlign, RightAlign});
  bar->addSeparator();
  bar->addAction(BulletsButton);
  // Chosen by the user only: filling the boxes from the selection changes no text.
  connect(Cb_FontName, &QComboBox::activated, this, [this] {
    QTextCharFormat format;
    format.setFontFamilies({Cb_FontName->currentText()});
    RichEdit->mergeCurrentCharFormat(format);
  });
  connect(Cb_FontSize, &QComboBox::activated, this, [this] {
    QTextCharFormat format;
    format.setFontPointSize(Cb_FontSize->currentText().toInt());
    RichEdit->mergeCurrentCharFormat(format);
  });
}

void TFrmNotara::SetCaption(const QString &ACaption) { setWindowTitle(ACaption); }

bool TFrmNotara::WordWrap() const { return RichEdit->lineWrapMode() != QTextEdit::NoWrap; }

void TFrmNotara::SetWordWrap(bool AValue) {
  RichEdit->setLineWrapMode(AValue ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TFrmNotara::SetFileMode(const QString &AFileName) {
  const QString extension = QFileInfo(AFileName).suffix();
  for (const TFileMode &mode : FileModes)
    if (extension.compare(QLatin1String(mode.Extension), Qt::CaseInsensitive) == 0) {
      FPlainText = mode.PlainText;
      SetWordWrap(mode.WordWrap);
      return;
    }
  FPlainText = false;
  SetWordWrap(true);
}

bool TFrmNotara::OpenFile(const QString &AFileName) {
  if (AFileName.trimmed().isEmpty())
    return false;
  bool loaded = false;
  try {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
      throw Exception(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
      throw Exception(file.errorString());
    // Read aside first: a file that cannot be read leaves the editor as it was.
    QTextDocument read;
    read.setDefaultFont(RichEdit->document()->defaultFont());
    if (!FPlainText && LooksLikeRtf(bytes))
      ReadRtf(bytes, read);
    else
      read.setPlainText(FromWindows1252(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    FLineBreak = bytes.contains("\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");
    RichEdit->clear();
    RichEdit->textCursor().insertFragment(QTextDocumentFragment(&read));
    RichEdit->moveCursor(QTextCursor::Start);
    FFileName = AFileName;
    SetCaption(QStringLiteral("Notara - [") + AFileName + QLatin1Char(']'));
    loaded = true;
  } catch (const std::exception &e) {
    ShowInfoMessage(QStringLiteral("Invalid file (") + AFileName + QStringLiteral("): ") + MessageOf(e));
  }
  UpdateFontBoxes();
  FModified = false;
  return loaded;
}

bool TFrmNotara::QuerySaveChanges() {
  if (!FModified)
    return true;
  switch (MessageDialog(TMessageKind::Warning,
                        QStringLiteral("The document ") + FFileName +
                            QStringLiteral(" has changed.\r\n\r\nDo you want to save the changes?"),
                        mbYes | mbNo | mbCancel, mbNone, QStringLiteral("Notara"))) {
  case mbYes:
    // The edits are safe only once they are on file.
    return FileSave1Execute() && !FModified;
  case mbNo:
    return true;
  default:
    return false;
  }
}

void TFrmNotara::FileNew1Execute() {
  if (!QuerySaveChanges())
    return;
  RichEdit->clear();
  FModified = false;
  SetCaption(NewDocumentCaption);
  SetWordWrap(true);
  FPlainText = false;
}

void TFrmNotara::FileOpen1Execute() {
  if (!QuerySaveChanges())
    return;
  TqvOpenDialog dialog(this);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.SetFilter(FileFilter);
  dialog.SetDefaultExt(QStringLiteral("rtf"));
  if (!dialog.Execute() || !QFileInfo(dialog.FileName()).isFile())
    return;
  SetFileMode(dialog.FileName());
  OpenFile(dialog.FileName());
}

bool TFrmNotara::FileSave1Execute() {
  if (windowTitle() == NewDocumentCaption)
    return FileSaveAs1Execute();
  if (!FModified)
    return true;
  if (MessageDialog(TMessageKind::Warning,
                    FFileName + QStringLiteral(" already exists.\r\nDo you want to replace it?"), mbYes | mbNo) != mbYes)
    return false;
  return WriteFile();
}

bool TFrmNotara::FileSaveAs1Execute() {
  TqvSaveDialog dialog(this);
  dialog.SetFilter(FileFilter);
  dialog.SetDefaultExt(QStringLiteral("rtf"));
  dialog.SetFileName(FFileName);
  if (!dialog.Execute())
    return false;
  FFileName = dialog.FileName();
  SetFileMode(FFileName);
  return WriteFile();
}

bool TFrmNotara::WriteFile() {
  if (FPlainText &&
      MessageDialog(TMessageKind::Confirmation,
                    QStringLiteral("You are about to save the document in Text-Only format, which will remove all "
                                   "formating. Do you want to continue?"),
                    mbYes | mbNo) != mbYes)
    return false;
  // Written aside and put in place whole: a write that fails leaves the file as it was.
  const QByteArray bytes = FPlainText ? ToWindows1252(RichEdit->toPlainText().replace(QLatin1Char('\n'), FLineBreak))
                                      : WriteRtf(*RichEdit->document());
  if (!WriteWholeFile(FFileName, bytes)) {
    MessageDialog(TMessageKind::Warning, QStringLiteral("Unable to save file"), mbOK);
    return false;
  }
  SetCaption(QStringLiteral("Notara - ") + FFileName);
  FModified = false;
  return true;
}

void TFrmNotara::FilePrint1Execute() { PrintRichText(*RichEdit, FFileName, TRichTextMargins(), this); }

void TFrmNotara::GoTo1Click() {
  TFrmGoto dialog(this);
  dialog.exec();
  if (dialog.LineNumber != -1)
    GoToLine(dialog.LineNumber - 1);
}

void TFrmNotara::GoToLine(int ALineIndex) {
  if (ALineIndex >= EditorLineCount(*RichEdit->document())) {
    ShowInfoMessage(QStringLiteral("Line %1 does not exist in this document").arg(ALineIndex + 1));
  } else if (ALineIndex >= 0) {
    const QTextBlock line = RichEdit->document()->findBlockByNumber(ALineIndex);
    QTextCursor cursor(RichEdit->document());
    cursor.setPosition(line.position());
    cursor.setPosition(line.position() + line.length() - 1, QTextCursor::KeepAnchor);
    RichEdit->setTextCursor(cursor);
    RichEdit->setFocus();
  }
  UpdateStatusLine();
}

void TFrmNotara::UpdateStatusLine() {
  const QTextCursor cursor = RichEdit->textCursor();
  const QTextBlock line = cursor.block();
  StatusPanel->setText(QString::asprintf("Line: %3d   Col: %3d", line.blockNumber() + 1,
                                         cursor.position() - line.position() + 1));
}

void TFrmNotara::UpdateFontBoxes() {
  const QTextCharFormat format = RichEdit->currentCharFormat();
  const QStringList families = format.fontFamilies().toStringList();
  const int name = families.isEmpty() ? -1 : Cb_FontName->findText(families.first());
  Cb_FontName->setCurrentIndex(name >= 0 ? name : 0);
  const int size = Cb_FontSize->findText(QString::number(qRound(format.fontPointSize())));
  Cb_FontSize->setCurrentIndex(size >= 0 ? size : Cb_FontSize->findText(QString::number(DefaultFontSize)));
}

void TFrmNotara::SelectionChange() {
  const QTextCharFormat format = RichEdit->currentCharFormat();
  BoldButton->setChecked(format.fontWeight() >= QFont::Bold);
  ItalicButton->setChecked(format.fontItalic());
  UnderlineButton->setChecked(format.fontUnderline());
  const QStringList families = format.fontFamilies().toStringList();
  Cb_FontName->setCurrentIndex(families.isEmpty() ? -1 : Cb_FontName->findText(families.first()));
  Cb_FontSize->setCurrentIndex(Cb_FontSize->findText(QString::number(qRound(format.fontPointSize()))));
  const Qt::Alignment alignment = RichEdit->alignment();
  (alignment & Qt::AlignHCenter ? CenterAlign : alignment & Qt::AlignRight ? RightAlign : LeftAlign)->setChecked(true);
  BulletsButton->setChecked(RichEdit->textCursor().currentList() != nullptr);
  UpdateStatusLine();
}

void TFrmNotara::ToggleFontStyle(QAction *AButton, int AStyle) {
  const QTextCharFormat current = RichEdit->currentCharFormat();
  QTextCharFormat format;
  bool has = false;
  if (AStyle == QFont::Bold) {
    has = current.fontWeight() >= QFont::Bold;
    format.setFontWeight(has ? QFont::Normal : QFont::Bold);
  } else if (AStyle == QFont::StyleItalic) {
    has = current.fontItalic();
    format.setFontItalic(!has);
  } else {
    has = current.fontUnderline();
    format.setFontUnderline(!has);
  }
  RichEdit->mergeCurrentCharFormat(format);
  AButton->setChecked(!has);
}

void TFrmNotara::FormatFontExecute() {
  bool accepted = false;
  const QFont font = QFontDialog::getFont(&accepted, RichEdit->currentCharFormat().font(), this);
  if (!accepted)
    return;
  QTextCharFormat format;
  format.setFont(font);
  RichEdit->mergeCurrentCharFormat(format);
}

void TFrmNotara::CopyData(const QString &AText) {
  if (isMinimized())
    showNormal();
  TDelimitedString request;
  request.SetDelimiter(QLatin1Char(','));
  QString fileName;
  int lineIndex = -1;
  try {
    request.SetText(AText);
    fileName = request.GetStrField(2);
    lineIndex = request.GetIntField(3);
  } catch (const std::exception &) {
    ShowInfoMessage(QStringLiteral("Incorrect parameter list (") + AText + QLatin1Char(')'));
    return;
  }
  try {
    if (!QuerySaveChanges())
      return;
    FPlainText = request.GetBooleanField(0);
    SetWordWrap(request.GetBooleanField(1));
    OpenFile(fileName);
    GoToLine(lineIndex);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrmNotara.CopyData"), QString(), MessageOf(e));
  }
}

// Kavro has its answer before the user may be asked about unsaved work.
bool TFrmNotara::TakeOpenRequest(const QString &AText) {
  if (!FShown)
    return false;
  QTimer::singleShot(0, this, [this, AText] { CopyData(AText); });
  return true;
}

bool TFrmNotara::SearchText() {
  QTextCursor cursor = RichEdit->textCursor();
  QTextDocument::FindFlags flags;
  if (FindDialog->MatchCase())
    flags |= QTextDocument::FindCaseSensitively;
  if (FindDialog->WholeWord())
    flags |= QTextDocument::FindWholeWords;
  const QString text = FindDialog->FindText();
  const QTextCursor found = text.isEmpty() ? QTextCursor() : RichEdit->document()->find(text, cursor.selectionEnd(), flags);
  if (found.isNull()) {
    ShowInfoMessage(QStringLiteral("Notara has finished searching this document"));
    cursor.movePosition(QTextCursor::End);
    RichEdit->setTextCursor(cursor);
    return false;
  }
  RichEdit->setTextCursor(found);
  return true;
}

void TFrmNotara::ShowSearchDialog(TFindDialog &ADialog) {
  const QWidget *client = RichEdit->viewport();
  ADialog.move(client->mapToGlobal(QPoint(client->width() / 2, client->height() / 2)));
  ADialog.SetFindText(RichEdit->textCursor().selectedText());
  ADialog.show();
  ADialog.raise();
  ADialog.activateWindow();
}

void TFrmNotara::Find1Click() { ShowSearchDialog(*FindDialog); }

void TFrmNotara::Replace1Click() { ShowSearchDialog(*ReplaceDialog); }

void TFrmNotara::FindDialogFind() { SearchText(); }

void TFrmNotara::ReplaceDialogFind() {
  FindDialog->TakeSearchFrom(*ReplaceDialog);
  SearchText();
}

bool TFrmNotara::ReplaceOnce() {
  if (!RichEdit->textCursor().hasSelection() && !SearchText())
    return false;
  QTextCursor cursor = RichEdit->textCursor();
  cursor.insertText(ReplaceDialog->ReplaceText());
  RichEdit->setTextCursor(cursor);
  return true;
}

void TFrmNotara::ReplaceDialogReplace() {
  FindDialog->TakeSearchFrom(*ReplaceDialog);
  ReplaceOnce();
}

void TFrmNotara::ReplaceDialogReplaceAll() {
  FindDialog->TakeSearchFrom(*ReplaceDialog);
  RichEdit->moveCursor(QTextCursor::Start);
  while (ReplaceOnce() && !RichEdit->textCursor().atEnd()) {
  }
}

void TFrmNotara::HelpAbout1Execute() { ShowToolAboutBox<TFrm_KavroAboutNotara>(this); }

void TFrmNotara::FormShow() {
  FUpdating = true;
  UpdateStatusLine();
  RichEdit->setFocus();
  LeftAlign->setChecked(true);
  FUpdating = false;
  if (!FStartFile.isEmpty())
    OpenFile(FStartFile);
  FModified = false;
}

void TFrmNotara::showEvent(QShowEvent *AEvent) {
  QMainWindow::showEvent(AEvent);
  if (FShown)
    return;
  FShown = true;
  FormShow();
}

void TFrmNotara::closeEvent(QCloseEvent *AEvent) {
  if (QuerySaveChanges())
    AEvent->accept();
  else
    AEvent->ignore();
}
