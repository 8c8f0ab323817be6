/*
 * Shows the file system's folders as a tree and lets a folder be chosen only if it passes the
 * refusal tests. A new current item, set by the user or by SelectFolder, goes through
 * currentChanged to FolderChosen. An accepted path is written to the label and handed to the
 * callback; a refused one brings up a hint, and the tree goes back to the folder the label names,
 * unless OnFolderRefused is set. The label is therefore state as well as display, and FChoosing
 * marks the moves the tree makes itself, which must not be tested. The derived tree changes the
 * defaults through virtual methods and looks in accepted folders for database files.
 */
#include "components/QelShellTreeView.h"

#include "components/ValidatedEdits.h"
#include "components/qvLabels.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "office/foundation/qvRegistry.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The trailing separator is needed: product names are appended to this key as they are.
const char *const SuiteCompanyKey = "SOFTWARE\\Qel Technology Ltd\\";
constexpr int FolderNameMaxLength = 60;

// cleanPath first drops doubled separators and "." and ".." parts, so that two spellings of one
// folder compare equal.
QString FolderWithSeparator(const QString &path) { return AddTrailingBackslash(QDir::cleanPath(path)); }

// The root is its own separator and is returned as it is; without it the path would be empty and
// name no folder.
QString FolderWithoutSeparator(const QString &path) {
  const QString clean = QDir::cleanPath(path);
  return clean == QLatin1String("/") ? clean : RemoveTrailingBackslash(clean);
}

} // namespace

// --- TWindowsFolders ---

TWindowsFolders::TWindowsFolders() {
  // An undetermined location stays empty, which Names takes as having no path to match; the item
  // can then still be found by its display name.
  auto located = [](QStandardPaths::StandardLocation where) {
    const QString path = QStandardPaths::writableLocation(where);
    return path.isEmpty() ? QString() : FolderWithSeparator(path);
  };
  // The order is fixed: MyComputer(), MyDocuments() and Desktop() read these items by position 0,
  // 1 and 2.
  FItems = {{QStringLiteral("/"), QStringLiteral("My Computer")},
            {located(QStandardPaths::DocumentsLocation), QStringLiteral("My Documents")},
            {located(QStandardPaths::DesktopLocation), QStringLiteral("Desktop")}};
}

// A text names an item by its path, with or without the trailing separator, or by its display
// name, in either case regardless of letter case. Empty text names nothing, so it is never
// special.
bool TWindowsFolders::Names(const TItem &AItem, const QString &AText) {
  if (AText.isEmpty())
    return false;
  return (!AItem.Path.isEmpty() && FolderWithSeparator(AText).compare(AItem.Path, Qt::CaseInsensitive) == 0) ||
         AText.compare(AItem.DisplayName, Qt::CaseInsensitive) == 0;
}

bool TWindowsFolders::IsSpecialFolder(const QString &AText) const {
  // The Windows shell writes its virtual folders as "::{" and an identifier. Such text is special
  // although it matches none of the items.
  if (AText.startsWith(QLatin1String("::{")))
    return true;
  return std::any_of(FItems.begin(), FItems.end(), [&](const TItem &item) { return Names(item, AText); });
}

// The three items are special but can be browsed, so false is left for the "::{" texts alone.
// Empty text gives true; UpdatePopupMenu tests for it separately.
bool TWindowsFolders::IsBrowsableFolder(const QString &AText) const {
  return IsDesktop(AText) || IsMyComputer(AText) || IsMyDocuments(AText) || !IsSpecialFolder(AText);
}

bool TWindowsFolders::IsDriveRoot(const QString &APath) { return QDir::cleanPath(APath) == QLatin1String("/"); }

// My Computer and Desktop become display names, while My Documents keeps its path. "/" gives "My
// Computer", and DisplayNameToPath turns that back into "/" when a refused choice is undone; a
// name added here needs its way back there.
QString TWindowsFolders::PathToDisplayName(const QString &APath) const {
  if (IsMyComputer(APath) || IsDesktop(APath))
    return IsMyComputer(APath) ? MyComputer().DisplayName : Desktop().DisplayName;
  return APath.startsWith(QLatin1String("::{")) ? QString() : APath;
}

QString TWindowsFolders::DisplayNameToPath(const QString &AName) const {
  for (const TItem *item : {&MyComputer(), &Desktop()})
    if (AName.compare(item->DisplayName, Qt::CaseInsensitive) == 0)
      return item->Path;
  return AName;
}

// --- Hints ---

TFrm_Fade *MakeSystemFolderHint(QWidget *AHost) {
  return new TFrm_Fade(AHost, QStringLiteral("Frm_FadeQelShellTreeSystemFolder"),
                       QStringLiteral("You have selected one of our system folders and no files can be stored in or "
                                      "selected from this location. Please choose another folder."));
}

TFrm_Fade *MakeReadOnlyFolderHint(QWidget *AHost) {
  return new TFrm_Fade(AHost, QStringLiteral("Frm_FadeQelShellTreeReadOnlyFolder"),
                       QStringLiteral("The folder you have selected is read-only. Please choose another folder."));
}

TFrm_Fade *MakeApostropheFolderHint(QWidget *AHost) {
  return new TFrm_Fade(AHost, QStringLiteral("Frm_FadeQelShellTreeApostropheFolder"),
                       QStringLiteral("The name of the folder you have selected includes an apostrophe. Databases "
                                      "cannot be stored in or selected from this location. Please choose another."));
}

// --- TFrm_FolderName ---

TFrm_FolderName::TFrm_FolderName(QWidget *AParent, const QString &APath, const QString &AOldName)
    : QDialog(AParent, Qt::Tool), FPath(APath) {
  // Null, not empty, decides: the default argument is a null string, while an empty but non-null
  // old name would still open the rename form.
  const bool renaming = !AOldName.isNull();
  setObjectName(renaming ? QStringLiteral("Frm_FolderNameRename") : QStringLiteral("Frm_FolderNameNew"));
  setWindowTitle(renaming ? QStringLiteral("Rename Folder") : QStringLiteral("New Folder"));
  auto *pathLabel = new TqvEllipsisLabel(this);
  pathLabel->setObjectName(QStringLiteral("Lab_Path"));
  pathLabel->SetCaption(APath);
  auto *edit = new TqvGeneralFilterEdit(this);
  // These are the characters Windows does not allow in file names; of them Linux itself forbids
  // only the slash.
  edit->SetFilter(QStringLiteral("\\/:*?\"<>|"));
  edit->setMaxLength(FolderNameMaxLength);
  Edit_Name = edit;
  Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
  auto *grid = new QGridLayout;
  // Counts the grid rows in use: the name field lands in row 1 below an old name, otherwise in row
  // 0.
  int row = 0;
  if (renaming) {
    grid->addWidget(new QLabel(QStringLiteral("Old Name:"), this), row, 0);
    auto *old = new QLabel(AOldName, this);
    old->setObjectName(QStringLiteral("Lab_OldName"));
    grid->addWidget(old, row++, 1);
    Edit_Name->setText(AOldName);
    Edit_Name->selectAll();
  }
  grid->addWidget(new QLabel(renaming ? QStringLiteral("New Name:") : QStringLiteral("Folder Name:"), this), row, 0);
  grid->addWidget(Edit_Name, row, 1);
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("But_OK"));
  ok->setDefault(true);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("But_Cancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(pathLabel);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // OK does not go straight to accept, so the dialog closes with a result only after But_OKClick
  // has passed the name.
  connect(ok, &QPushButton::clicked, this, &TFrm_FolderName::But_OKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The checks and the callers both read the name here, so the name tested is the name used, and one
// made only of spaces counts as empty.
QString TFrm_FolderName::FolderName() const { return Edit_Name->text().trimmed(); }

void TFrm_FolderName::But_OKClick() {
  if (FolderName().isEmpty()) {
    ShowInfoMessage(QStringLiteral("Please provide a name for your folder."));
    Edit_Name->setFocus();
    return;
  }
  // FPath is the parent folder in both uses. Only folders are looked for: a file of the same name
  // passes here and makes mkdir fail later. In a rename, the unchanged old name is stopped here
  // too, since that folder exists.
  if (QFileInfo(QDir(FPath).filePath(FolderName())).isDir()) {
    ShowInfoMessage(
        QStringLiteral("A folder with the name you have specified already exists. Please provide another name."));
    Edit_Name->setFocus();
    return;
  }
  accept();
}

// --- TQelShellTreeView ---

TQelShellTreeView *TQelShellTreeView::CreateAtRunTime(QWidget *AOwner, QLabel *ALab_Folder, bool AnyFolder,
                                                      bool ACheckNameLength, TFolderChanged AFolderChanged) {
  // The arguments are checked here because the constructor is not the place that does it: it
  // dereferences AOwner straight away. Code that constructs a tree directly must pass both
  // pointers non-null.
  if (!AOwner)
    throw Exception(QStringLiteral("TQelShellTreeView.CreateAtRunTime: AOwner must be assigned"));
  if (!ALab_Folder)
    throw Exception(QStringLiteral("TQelShellTreeView.CreateAtRunTime: ALab_Folder must be assigned"));
  return new TQelShellTreeView(AOwner, ALab_Folder, AnyFolder, ACheckNameLength, std::move(AFolderChanged));
}

TQelShellTreeView::TQelShellTreeView(QWidget *AOwner, QLabel *ALab_Folder, bool AnyFolder, bool ACheckNameLength,
                                     TFolderChanged AFolderChanged)
    : QTreeView(AOwner), FLab_Folder(ALab_Folder), FFolderChanged(std::move(AFolderChanged)),
      FModel(new QFileSystemModel(this)), FAnyFolder(AnyFolder), FCheckNameLength(ACheckNameLength) {
  setObjectName(QStringLiteral("ShellTreeView"));
  // Without QDir::Files the model lists folders only; Hidden adds those whose names start with a
  // dot.
  FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
  FModel->setRootPath(QStringLiteral("/"));
  setModel(FModel);
  // Column 0 holds the name; the model's other columns, such as size and date, are hidden.
  for (int column = 1; column < FModel->columnCount(); ++column)
    hideColumn(column);
  header()->hide();
  // Deep folders keep their whole names; a narrow tree scrolls sideways.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // The model reads folders in the background, and the folders it adds push the chosen one out
  // of view: until the user moves about the tree, it is brought into view again each time.
  const auto keepInView = [this] {
    if (FKeepCurrentInView)
      ShowCurrentLater();
  };
  connect(FModel, &QAbstractItemModel::rowsInserted, this, keepInView);
  connect(FModel, &QAbstractItemModel::layoutChanged, this, keepInView);
  // A press on the scroll bar goes to the bar and not to the view's mousePressEvent, so it needs
  // its own way to end the following.
  connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { FKeepCurrentInView = false; });
  // With no layout in the owner the tree is only its child, and the caller has to place it.
  if (AOwner->layout())
    AOwner->layout()->addWidget(this);

  FPopupMenu = new QMenu(this);
  FPopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  FExpandItem = FPopupMenu->addAction(QStringLiteral("Expand"), this, &TQelShellTreeView::ExpandClick);
  FPopupMenu->addSeparator();
  FNewFolderItem = FPopupMenu->addAction(QStringLiteral("New Folder"), this, &TQelShellTreeView::NewFolderClick);
  FPopupMenu->addSeparator();
  FRenameItem = FPopupMenu->addAction(QStringLiteral("Rename"), this, &TQelShellTreeView::RenameClick);
  FPopupMenu->addSeparator();
  // There is no property sheet of a folder to show here.
  FPropertiesItem = FPopupMenu->addAction(QStringLiteral("Properties"));
  FPropertiesItem->setEnabled(false);
  LoadNonSelectableFolders();
  ApplyViewSettings();
}

// FHint is a QPointer, so a hint deleted in the meantime reads as null here and not as a dangling
// pointer.
TQelShellTreeView::~TQelShellTreeView() { CloseFadeForm(FHint); }

void TQelShellTreeView::ApplyViewSettings() {
  setRootIsDecorated(true);
  setItemsExpandable(true);
  setExpandsOnDoubleClick(true);
  setStyleSheet(GetShowLines() ? QString() : QStringLiteral("QTreeView { show-decoration-selected: 1; }"));
  // The delay is in milliseconds and counts while a drag hovers over a closed folder; a negative
  // value turns the opening off.
  setAutoExpandDelay(GetAutoExpand() ? 500 : -1);
}

// Rebuilds both lists from the registry, emptying them first so that a second call does not double
// the entries. Everything is stored in upper case because the tests compare upper-cased paths.
// Without the company key both lists stay empty and no folder is refused as a system folder.
void TQelShellTreeView::LoadNonSelectableFolders() {
  FInstallFolders.clear();
  FNonSelectableFolders.clear();
  TqvRegistry reg(pkLocalMachine, raRead);
  if (!reg.KeyExists(QLatin1String(SuiteCompanyKey)))
    return;
  reg.SetCurSubKey(QLatin1String(SuiteCompanyKey));
  const QStringList products = reg.SubKeyNames();
  for (const QString &product : products) {
    TqvRegistry key(pkLocalMachine, raRead);
    key.SetCurSubKey(QLatin1String(SuiteCompanyKey) + product);
    // A product needs both values: with one missing, not even its main directory is listed.
    if (!key.ValueExists(QStringLiteral("Main Directory")) || !key.ValueExists(QStringLiteral("Non Selectable Folders")))
      continue;
    const QString main = key.ReadString(QStringLiteral("Main Directory"), QString()).toUpper();
    FInstallFolders << RemoveTrailingBackslash(main);
    // Empty parts must be skipped: "DATA;;TEMP" gives two entries, whereas an empty third would be
    // the main directory itself and, matched as a prefix, would refuse everything below it.
    for (const QString &part : key.ReadString(QStringLiteral("Non Selectable Folders"), QString()).toUpper().split(QLatin1Char(';'), Qt::SkipEmptyParts))
      FNonSelectableFolders << AddTrailingBackslash(main) + part;
  }
}

bool TQelShellTreeView::HideArchiveFiles(const QString &AFileName) {
  return !AFileName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) &&
         !AFileName.endsWith(QLatin1String(".cab"), Qt::CaseInsensitive);
}

// Finds out by creating a file, which also gives the right answer on a read-only mount where
// permission bits may mislead. NewOnly makes the open fail if chk.tmp exists, so remove only ever
// deletes the file made here; the folder then counts as not writable. An empty path would probe
// the current directory, so test for it before calling.
bool TQelShellTreeView::IsFolderWritable(const QString &AFolder) {
  QFile probe(QDir(AFolder).filePath(QStringLiteral("chk.tmp")));
  if (!probe.open(QIODevice::ReadWrite | QIODevice::NewOnly))
    return false;
  probe.close();
  probe.remove();
  return true;
}

void TQelShellTreeView::ShowHint(TFrm_Fade *AHint) { ShowFadeForm(this, AHint, FHint, nullptr); }

bool TQelShellTreeView::IsNonSelectableFolder(const QString &APath) {
  // The path is brought to the form of the lists, upper case and without a trailing separator. An
  // installation folder must match exactly, so its subfolders stay selectable; a listed folder
  // matches as a prefix, which refuses everything below it as well.
  const QString path = FolderWithoutSeparator(APath).toUpper();
  const bool refused =
      FInstallFolders.contains(path) ||
      std::any_of(FNonSelectableFolders.begin(), FNonSelectableFolders.end(),
                  [&](const QString &entry) { return path.startsWith(entry); });
  if (refused)
    ShowHint(MakeSystemFolderHint(this));
  return refused;
}

bool TQelShellTreeView::RefuseApostropheFolder(const QString &APath) {
  // The whole path is searched, so a folder is also refused for an apostrophe in one above it, as
  // in "/data/o'neil/nets".
  if (!APath.contains(QLatin1Char('\'')))
    return false;
  ShowHint(MakeApostropheFolderHint(this));
  return true;
}

bool TQelShellTreeView::Refused(const QString &APath) {
  // AnyFolder switches off every test below, the length check included.
  if (FAnyFolder)
    return false;
  // The tests stop at the first refusal, so the later ones add no hint of their own. These two
  // come before the write test, which keeps its probe file out of folders they refuse.
  if (IsNonSelectableFolder(APath) || RefuseApostropheFolder(APath))
    return true;
  if (!FAllowReadOnlyFolders && !IsFolderWritable(APath)) {
    ShowHint(MakeReadOnlyFolderHint(this));
    return true;
  }
  return FCheckNameLength && CheckFolderNameLength(APath);
}

QModelIndex TQelShellTreeView::IndexOfPath(const QString &APath) const {
  // A folder that does not exist also gives an invalid index, so callers test the index before
  // using it.
  return APath.isEmpty() ? QModelIndex() : FModel->index(FolderWithoutSeparator(APath));
}

QString TQelShellTreeView::SelectedPath() const {
  return currentIndex().isValid() ? FModel->filePath(currentIndex()) : QString();
}

void TQelShellTreeView::SelectFolder(const QString &APath) {
  const QModelIndex index = IndexOfPath(APath);
  if (!index.isValid())
    return;
  // This runs currentChanged, and with it the refusal tests, before it returns: afterwards the
  // current item may be the former folder again, and ShowCurrent works on whichever is current. If
  // the folder is already current, nothing changes and neither the tests nor the callback run.
  setCurrentIndex(index);
  ShowCurrent();
  FKeepCurrentInView = true;
}

void TQelShellTreeView::showEvent(QShowEvent *event) {
  QTreeView::showEvent(event);
  ShowCurrentLater();
}

void TQelShellTreeView::ShowCurrentLater() {
  // Queued, so that the scrolling runs from the event loop, after the view has dealt with the
  // change that asked for it. The current item is read at that time, not now, and a call still
  // waiting when the tree is destroyed is dropped.
  QMetaObject::invokeMethod(
      this,
      [this] { ShowCurrent(); }, Qt::QueuedConnection);
}

// The column is as wide as its deepest name, and scrolling an item into view brings the
// column's left edge into view: in a narrow tree a deep folder's name would show a letter or
// two beside its indentation. The view is scrolled on until the name is whole, the indentation
// of the folders above it giving way first.
void TQelShellTreeView::ShowCurrent() {
  const QModelIndex index = currentIndex();
  if (!index.isValid())
    return;
  // Must come before the measuring: it opens the folders above the item and moves both scroll
  // bars, and visualRect is relative to the scrolled view.
  scrollTo(index);
  const QRect item = visualRect(index);
  const int nameRight = item.left() + sizeHintForIndex(index).width();
  const int width = viewport()->width();
  QScrollBar *bar = horizontalScrollBar();
  // Take an indentation of 20, a view 200 wide and an item at 160. A name 120 wide ends at 280, so
  // the view moves by min(80, 140) = 80 and the name ends at the edge. A name 300 wide would need
  // 260 but moves 140, which leaves its start at 20 and cuts its end. In the other branch, an item
  // at -30 moves the view back by 50, again to 20.
  if (nameRight > width)
    bar->setValue(bar->value() + std::min(nameRight - width, item.left() - indentation()));
  else if (item.left() < 0)
    bar->setValue(bar->value() + item.left() - indentation());
}

void TQelShellTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
  QTreeView::currentChanged(current, previous);
  // FChoosing is set while the tree moves the current item itself. An invalid index means that no
  // folder is current, and there is nothing to test.
  if (!FChoosing && current.isValid())
    FolderChosen(FModel->filePath(current));
}

void TQelShellTreeView::FolderChosen(const QString &APath) {
  // The hint of the previous choice goes first, so that it does not stand beside a folder it does
  // not speak of.
  CloseFadeForm(FHint);
  if (Refused(APath)) {
    // With a handler the refused folder stays current and its path goes into the label; what
    // follows is the handler's decision.
    if (OnFolderRefused) {
      FLab_Folder->setText(APath);
      OnFolderRefused(APath);
      return;
    }
    // Going back re-enters currentChanged. Without the flag that would call FolderChosen again,
    // which would close the hint just shown and report the old folder as a new choice.
    FChoosing = true;
    // The label may hold a display name, so "My Computer" is turned into "/" before the lookup. If
    // it names no folder, the current index is cleared, so that SelectedPath does not return the
    // refused one.
    const QModelIndex back = IndexOfPath(FWindowsFolders.DisplayNameToPath(FLab_Folder->text()));
    if (back.isValid())
      setCurrentIndex(back);
    else
      selectionModel()->clearCurrentIndex();
    FChoosing = false;
    return;
  }
  // A special folder skips FolderAccepted but is still reported to the callback, with its real
  // path and the flag set.
  const bool special = FWindowsFolders.IsSpecialFolder(APath);
  FLab_Folder->setText(special ? FWindowsFolders.PathToDisplayName(APath) : APath);
  if (!special)
    FolderAccepted(APath);
  if (FFolderChanged)
    FFolderChanged(APath, special);
}

void TQelShellTreeView::FolderAccepted(const QString &) {}

QString TQelShellTreeView::GetDefaultFolder() const { return FWindowsFolders.MyDocuments().Path; }

bool TQelShellTreeView::CanRename(const QString &) const { return true; }

void TQelShellTreeView::SetAllowReadOnlyFolders(bool AValue) {
  FAllowReadOnlyFolders = AValue;
  const QString selected = SelectedPath();
  // Forbidding read-only folders can catch the one already selected. The tree then moves to the
  // default folder with FChoosing set, so no test, hint or callback runs and the label has to be
  // written here. If the default folder is not found, the selection stays.
  if (!AValue && !selected.isEmpty() && !IsFolderWritable(selected)) {
    FChoosing = true;
    const QModelIndex fallback = IndexOfPath(GetDefaultFolder());
    if (fallback.isValid())
      setCurrentIndex(fallback);
    FChoosing = false;
    FLab_Folder->setText(SelectedPath());
  }
}

void TQelShellTreeView::SetAllowNewFolder(bool AValue) {
  FNewFolderItem->setVisible(AValue);
  // Allowing an item also switches the menu on. Disallowing it does not switch the menu off, as
  // the other items may still be wanted; SetPopupMenuEnabled does that.
  if (AValue)
    FPopupMenuEnabled = true;
}

void TQelShellTreeView::SetAllowRename(bool AValue) {
  FRenameItem->setVisible(AValue);
  if (AValue)
    FPopupMenuEnabled = true;
}

void TQelShellTreeView::UpdatePopupMenu() {
  const QString path = SelectedPath();
  const bool writable = !path.isEmpty() && IsFolderWritable(path);
  const bool special = FWindowsFolders.IsSpecialFolder(path);
  FExpandItem->setEnabled(!path.isEmpty() && FWindowsFolders.IsBrowsableFolder(path));
  FExpandItem->setText(isExpanded(currentIndex()) ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
  FRenameItem->setEnabled(writable && !special && !TWindowsFolders::IsDriveRoot(path) && CanRename(path));
  // Desktop and My Documents are special yet can take new folders. The root, which is My Computer,
  // cannot, even when it is writable.
  FNewFolderItem->setEnabled(writable && (!special || FWindowsFolders.IsDesktop(path) ||
                                          FWindowsFolders.IsMyDocuments(path)));
}

void TQelShellTreeView::contextMenuEvent(QContextMenuEvent *event) {
  if (!FPopupMenuEnabled)
    return;
  const QModelIndex index = indexAt(event->pos());
  if (!index.isValid())
    return;
  const QString path = FModel->filePath(index);
  const QString upper = FolderWithoutSeparator(path).toUpper();
  // Repeats the test of IsNonSelectableFolder without calling it, because that would show a hint;
  // here a right click simply opens no menu. It holds for AnyFolder trees as well.
  const bool systemFolder =
      FInstallFolders.contains(upper) || std::any_of(FNonSelectableFolders.begin(), FNonSelectableFolders.end(),
                                                     [&](const QString &e) { return upper.startsWith(e); });
  if (systemFolder || path.contains(QLatin1Char('\'')))
    return;
  // The choice may be refused and the tree moved back, so the menu is set up afterwards, from the
  // folder that is current then. Its actions work on the current folder too, not on the one
  // clicked.
  setCurrentIndex(index);
  UpdatePopupMenu();
  FPopupMenu->exec(event->globalPos());
}

void TQelShellTreeView::mousePressEvent(QMouseEvent *event) {
  // Cleared before the base class acts: the click may lead to a callback that calls SelectFolder,
  // which sets the flag again, and clearing it later would undo that.
  FKeepCurrentInView = false;
  QTreeView::mousePressEvent(event);
}

void TQelShellTreeView::wheelEvent(QWheelEvent *event) {
  FKeepCurrentInView = false;
  QTreeView::wheelEvent(event);
}

void TQelShellTreeView::keyPressEvent(QKeyEvent *event) {
  FKeepCurrentInView = false;
  if (event->key() == Qt::Key_F5 && currentIndex().isValid()) {
    FModel->setRootPath(FModel->rootPath());
    return;
  }
  QTreeView::keyPressEvent(event);
}

void TQelShellTreeView::ExpandClick() {
  if (isExpanded(currentIndex()))
    collapse(currentIndex());
  else
    expand(currentIndex());
}

void TQelShellTreeView::NewFolderClick() {
  const QString path = SelectedPath();
  // Tested again because the folder may have changed since the menu was set up.
  if (!IsFolderWritable(path)) {
    ShowInfoMessage(QStringLiteral("This folder is write protected and therefore a new folder cannot be created."));
    return;
  }
  TFrm_FolderName dialog(this, path);
  if (dialog.exec() != QDialog::Accepted)
    return;
  const QString created = QDir(path).filePath(dialog.FolderName());
  if (!QDir().mkdir(created)) {
    ShowErrorMessage(QStringLiteral("Sorry. KAVRO was unable to create your folder."));
    return;
  }
  // Opens the parent before choosing the new folder. SelectFolder is virtual and runs the usual
  // tests, so the new folder can still be refused.
  expand(currentIndex());
  SelectFolder(created);
}

void TQelShellTreeView::RenameClick() {
  const QString path = SelectedPath();
  if (!IsFolderWritable(path)) {
    ShowInfoMessage(QStringLiteral("This folder is write protected and therefore cannot be renamed."));
    return;
  }
  // For "/data/nets/old" absolutePath is "/data/nets" and fileName is "old": the dialog gets the
  // parent, and the new name is joined to it.
  const QFileInfo folder(path);
  TFrm_FolderName dialog(this, folder.absolutePath(), folder.fileName());
  if (dialog.exec() != QDialog::Accepted)
    return;
  const QString renamed = QDir(folder.absolutePath()).filePath(dialog.FolderName());
  if (QDir().rename(path, renamed))
    SelectFolder(renamed);
}

// --- TKavroShellTreeView ---

TKavroShellTreeView::TKavroShellTreeView(QWidget *AOwner, QLabel *ALab_Folder, bool AnyFolder, bool ACheckNameLength,
                                         TFolderChanged AFolderChanged)
    : TQelShellTreeView(AOwner, ALab_Folder, AnyFolder, ACheckNameLength, std::move(AFolderChanged)),
      FFileColl(std::make_unique<TqvFileColl>()), FKavroInfo(std::make_unique<TKavroInfo>(false)) {
  // The base constructor has made this call already, but there GetAutoExpand and GetShowLines were
  // still the base versions; only from here on do this class's settings apply.
  ApplyViewSettings();
}

TKavroShellTreeView::~TKavroShellTreeView() = default;

void TKavroShellTreeView::SelectFolder(const QString &APath) {
  // Two leading slashes or backslashes mark a network share. A share, like a path that is not an
  // existing folder, is replaced by the networks folder.
  const bool shared = APath.startsWith(QLatin1String("//")) || APath.startsWith(QLatin1String("\\\\"));
  TQelShellTreeView::SelectFolder(!shared && QFileInfo(APath).isDir() ? APath : FKavroInfo->NetworksFolder());
}

QString TKavroShellTreeView::GetDefaultFolder() const { return FKavroInfo->NetworksFolder(); }

bool TKavroShellTreeView::CanRename(const QString &APath) const {
  // Both sides get a trailing separator, so the spelling of the end does not matter. Whole paths
  // are compared, so folders inside the fixed ones can be renamed.
  const QString folder = AddTrailingBackslash(APath);
  for (const QString &fixed : {FKavroInfo->NetworksFolder(), FKavroInfo->LibrariesFolder()})
    if (!fixed.isEmpty() && folder.compare(AddTrailingBackslash(fixed), Qt::CaseInsensitive) == 0)
      return false;
  return true;
}

bool TKavroShellTreeView::GetAutoExpand() const { return ProgramSettings.AutoExpandExplorer; }
bool TKavroShellTreeView::GetShowLines() const { return ProgramSettings.ShowExplorerLines; }

void TKavroShellTreeView::FolderAccepted(const QString &APath) {
  // The folder is set once, and the tests after it change only the mask. If a library is found,
  // the search for a network database is skipped.
  FFileColl->SetFolder(APath);
  if (FolderHasLibrary(*FFileColl) || FolderHasNetworkDatabase(*FFileColl))
    MakeFolderHaveKavroIcon(AddTrailingBackslash(APath));
}

// Kind "KT" gives the mask "*_KT.DB", which fits a name such as OAK_KT.DB. The list must be
// refreshed after the mask changes, or Count would still speak of the previous kind. The mask
// stays changed on return.
bool HasFileOfKind(TqvFileColl &AFileColl, const QString &AKind) {
  AFileColl.Mask = QStringLiteral("*_") + AKind + QStringLiteral(".DB");
  AFileColl.Refresh();
  return AFileColl.Count() > 0;
}

bool FolderHasLibrary(TqvFileColl &AFileColl) {
  return HasFileOfKind(AFileColl, QStringLiteral("KT")) && HasFileOfKind(AFileColl, QStringLiteral("LD"));
}

// All eight kinds must be there, and the search ends at the first one missing. The parts before
// the underscore are not compared, so the files may come from differently named sets.
bool FolderHasNetworkDatabase(TqvFileColl &AFileColl) {
  static const char *const Kinds[] = {"NT", "ED", "ER", "GR", "SR", "SS", "TX", "VO"};
  return std::all_of(std::begin(Kinds), std::end(Kinds),
                     [&](const char *kind) { return HasFileOfKind(AFileColl, QLatin1String(kind)); });
}
