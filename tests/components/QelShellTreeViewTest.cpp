/*
 * Drives a folder tree through SelectFolder and checks which folders it takes, what it shows on a
 * refusal, its menu, the dialog for a folder's name and how it scrolls to a deep folder. The
 * fixture builds a folder layout under a temporary root and registers two installations that point
 * into it. Trees from MakeTree share the fixture's label and report to one callback, which records
 * the paths taken. A refusal therefore shows as a recorded list that stays empty, along with an
 * open hint or a message box.
 */
#include "components/QelShellTreeView.h"

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "office/foundation/qvRegistry.h"
#include "tests/support/Controls.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QVBoxLayout>

class QelShellTreeViewTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey("SOFTWARE\\Qel Technology Ltd\\App1");
    reg.WriteString("Main Directory", Root() + "/App/");
    // The names are relative to the main directory and separated by semicolons. The folder on disk
    // is "app/bin" while the registry says "App" and "Bin", so its refusal also proves that case
    // is ignored.
    reg.WriteString("Non Selectable Folders", "Bin;Data");
    TqvRegistry other(pkLocalMachine, raAll);
    other.SetCurSubKey("SOFTWARE\\Qel Technology Ltd\\NoFolders");
    // This installation names no folders to keep out, and its main directory stays selectable.
    other.WriteString("Main Directory", Root() + "/Other/");
    for (const char *folder : {"App/Data/Sub", "app/bin", "Apps", "Other", "it's", "locked"})
      QDir(Root()).mkpath(folder);
    Owner.setLayout(new QVBoxLayout);
  }
  TQelShellTreeView *MakeTree(bool checkNameLength = false) {
    // The callback writes to the fixture, so a test must read or clear Changed between selections
    // to tell their effects apart.
    return TQelShellTreeView::CreateAtRunTime(&Owner, &Label, false, checkNameLength,
                                              [this](const QString &path, bool special) {
                                                Changed << path;
                                                LastSpecial = special;
                                              });
  }
  QWidget Owner;
  QLabel Label;
  // Paths reported by the callback, in order. A refused folder adds nothing here.
  QStringList Changed;
  // Holds the flag of the latest callback only, and a refusal leaves it as it was.
  bool LastSpecial = false;
};

TEST_F(QelShellTreeViewTest, RefusesTheInstallationsFolders) {
  TQelShellTreeView *tree = MakeTree();
  tree->SelectFolder(Root() + "/Apps");
  EXPECT_EQ(Label.text(), Root() + "/Apps");
  // One selection must give exactly one report, not one for each folder opened on the way.
  ASSERT_EQ(Changed.size(), 1);
  const struct {
    const char *Folder;
    // "App/Data/Sub" is refused for lying below a named folder, and "App" for being the main
    // directory itself. "Apps" merely starts with the same letters, so comparing the paths as
    // plain text prefixes would wrongly refuse it.
    bool Refused;
  } cases[] = {{"App", true}, {"app/bin", true}, {"App/Data/Sub", true}, {"Other", false}, {"Apps", false}};
  for (const auto &c : cases) {
    // Cleared for each case, so that an empty list speaks of this folder alone.
    Changed.clear();
    tree->SelectFolder(Root() + "/" + c.Folder);
    EXPECT_EQ(Changed.isEmpty(), c.Refused) << c.Folder;
    if (c.Refused) {
      ASSERT_NE(tree->OpenHint(), nullptr) << c.Folder;
      EXPECT_EQ(tree->OpenHint()->objectName(), "Frm_FadeQelShellTreeSystemFolder");
      EXPECT_EQ(tree->SelectedPath(), Label.text()) << "the tree returns to the folder shown before";
    }
  }
}

TEST_F(QelShellTreeViewTest, RefusesApostrophesReadOnlyFoldersAndLongPaths) {
  TRecordedMessageBoxes boxes;
  // The length check at the end of this test needs checkNameLength set.
  TQelShellTreeView *tree = MakeTree(true);
  tree->SelectFolder(Root() + "/Apps");
  Changed.clear();
  tree->SelectFolder(Root() + "/it's");
  EXPECT_TRUE(Changed.isEmpty());
  ASSERT_NE(tree->OpenHint(), nullptr);
  EXPECT_EQ(tree->OpenHint()->objectName(), "Frm_FadeQelShellTreeApostropheFolder");

  // No permissions are changed: a file named chk.tmp already in the folder is enough for
  // IsFolderWritable to return false.
  QFile marker(Root() + "/locked/chk.tmp");
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  EXPECT_FALSE(TQelShellTreeView::IsFolderWritable(Root() + "/locked"));
  EXPECT_TRUE(TQelShellTreeView::IsFolderWritable(Root() + "/Apps"));
  tree->SelectFolder(Root() + "/locked");
  EXPECT_EQ(Changed.size(), 1) << "read-only folders are allowed at first";
  // Moves off the locked folder first, so that choosing it again is a real change and the tree has
  // an accepted folder to return to.
  tree->SelectFolder(Root() + "/Apps");
  tree->SetAllowReadOnlyFolders(false);
  Changed.clear();
  tree->SelectFolder(Root() + "/locked");
  EXPECT_TRUE(Changed.isEmpty());
  ASSERT_NE(tree->OpenHint(), nullptr);
  EXPECT_EQ(tree->OpenHint()->objectName(), "Frm_FadeQelShellTreeReadOnlyFolder");

  QString longPath = Root() + "/";
  // Each pass adds 31 characters and the loop ends with 1 to 31 left, so the last name is never
  // empty. With 41 characters at the start the length goes 72, 103, and the last name gets 24,
  // making 127. Short names keep each one within the file system's own limit, so only the total
  // length is tested.
  while (127 - longPath.length() > 31)
    longPath += QString(30, 'x') + "/";
  longPath += QString(127 - longPath.length(), 'y');
  ASSERT_TRUE(QDir().mkpath(longPath));
  ASSERT_EQ(longPath.length(), 127);
  tree->SelectFolder(longPath);
  EXPECT_TRUE(Changed.isEmpty());
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts()[0].contains("too many characters (127)"));
  // The long path is reported in a message box rather than a hint, but the tree goes back in the
  // same way.
  EXPECT_EQ(tree->SelectedPath(), Root() + "/Apps");
}

TEST_F(QelShellTreeViewTest, RefusedEventAndOwners) {
  TQelShellTreeView *tree = MakeTree();
  QString refused;
  tree->OnFolderRefused = [&](const QString &path) { refused = path; };
  tree->SelectFolder(Root() + "/App");
  EXPECT_EQ(refused, Root() + "/App");
  // With a handler set, the label shows the refused folder here.
  EXPECT_EQ(Label.text(), Root() + "/App");
  EXPECT_THROW(TQelShellTreeView::CreateAtRunTime(nullptr, &Label, false, false, nullptr), Exception);
  EXPECT_THROW(TQelShellTreeView::CreateAtRunTime(&Owner, nullptr, false, false, nullptr), Exception);
}

TEST_F(QelShellTreeViewTest, SpecialFoldersAndTheMenu) {
  const TWindowsFolders folders;
  EXPECT_TRUE(folders.IsMyComputer("/"));
  EXPECT_TRUE(folders.IsSpecialFolder("::{20D04FE0}"));
  EXPECT_EQ(folders.PathToDisplayName("/"), "My Computer");
  EXPECT_EQ(folders.DisplayNameToPath("My Computer"), "/");
  // An identifier that is not known gives an empty name, not the path back.
  EXPECT_EQ(folders.PathToDisplayName("::{xyz}"), "");
  EXPECT_TRUE(TWindowsFolders::IsDriveRoot("/"));
  EXPECT_FALSE(TQelShellTreeView::HideArchiveFiles("backup.ZIP"));
  EXPECT_TRUE(TQelShellTreeView::HideArchiveFiles("net_NT.DB"));

  TQelShellTreeView *tree = MakeTree();
  // Both commands are allowed, so a disabled Rename at the root comes from the folder and not from
  // the setting.
  tree->SetAllowRename(true);
  tree->SetAllowNewFolder(true);
  tree->SelectFolder("/");
  EXPECT_TRUE(LastSpecial);
  EXPECT_EQ(Label.text(), "My Computer");
  tree->UpdatePopupMenu();
  // Finds an action by its shown text at each call, so no pointer is kept across UpdatePopupMenu.
  // Gives null when there is no such action.
  auto item = [&](const QString &text) -> QAction * {
    for (QAction *a : tree->PopupMenu()->actions())
      if (a->text() == text)
        return a;
    return nullptr;
  };
  ASSERT_NE(item("Rename"), nullptr);
  EXPECT_FALSE(item("Rename")->isEnabled()) << "the root cannot be renamed";
  EXPECT_FALSE(item("Properties")->isEnabled());
  tree->SelectFolder(Root() + "/Apps");
  tree->UpdatePopupMenu();
  EXPECT_TRUE(item("Rename")->isEnabled());
  EXPECT_TRUE(item("New Folder")->isEnabled());
}

TEST_F(QelShellTreeViewTest, FolderNameDialogChecksTheName) {
  TRecordedMessageBoxes boxes;
  // The dialog is never run modally: its OK handler is called directly and its result read
  // afterwards. The fixture has already made "Apps" in the root, which gives the duplicate name.
  TFrm_FolderName dialog(nullptr, Root());
  auto *edit = Control<QLineEdit>(dialog, "Edit_Name");
  edit->setText("  ");
  dialog.But_OKClick();
  edit->setText("Apps");
  dialog.But_OKClick();
  EXPECT_EQ(boxes.Texts(), (std::vector<QString>{
                               "Please provide a name for your folder.",
                               "A folder with the name you have specified already exists. Please provide another name."}));
  // 0 is the result a dialog starts with, so neither refusal has accepted it.
  EXPECT_EQ(dialog.result(), 0);
  edit->setText("New one");
  dialog.But_OKClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The folders on the chosen folder's path are read in the background: as they fill in above it,
// the chosen folder stays in view.
TEST_F(QelShellTreeViewTest, TheChosenFolderStaysInViewWhileItsPathIsRead) {
  const QString deep = Root() + "/Projects/2026/North/Feeders";
  QDir().mkpath(deep);
  // Makes A00 to A39, which sort before "North" and push the chosen folder 40 rows down once they
  // are read.
  for (int i = 0; i < 40; ++i)
    QDir().mkpath(Root() + QString("/Projects/2026/A%1").arg(i, 2, 10, QChar('0')));
  TQelShellTreeView *tree = MakeTree();
  QSet<QString> read;
  // Connected before the selection, or a folder read early could be missed and the wait would run
  // to its limit.
  QObject::connect(static_cast<QFileSystemModel *>(tree->model()), &QFileSystemModel::directoryLoaded,
                   [&read](const QString &path) { read.insert(QDir::cleanPath(path)); });
  Owner.resize(240, 160);
  Owner.show();
  tree->SelectFolder(deep);
  QSet<QString> path;
  // Collects the folders above the chosen one up to the file system's root, where cdUp fails and
  // ends the loop. The chosen folder itself is not waited for.
  for (QDir folder(deep); folder.cdUp();)
    path.insert(QDir::cleanPath(folder.path()));
  // A safety net for a folder read that never ends, not a measure of its speed.
  WaitUntil([&] { return read.contains(path); }, 10000);
  // The folders read are sorted into place and the view follows from the event loop.
  for (int i = 0; i < 3; ++i)
    QCoreApplication::processEvents();
  ASSERT_EQ(tree->SelectedPath(), deep);
  const QRect r = tree->visualRect(tree->currentIndex());
  // The row must be whole in height, but sideways only its left edge has to be in view.
  EXPECT_TRUE(r.top() >= 0 && r.bottom() < tree->viewport()->height() && r.left() < tree->viewport()->width())
      << r.x() << "," << r.y() << " in " << tree->viewport()->width() << "x" << tree->viewport()->height();
}

// A deep folder in a narrow tree: the view scrolls sideways until the chosen folder's name is
// whole, not only its indentation and a letter or two.
TEST_F(QelShellTreeViewTest, TheChosenFolderShowsItsWholeNameInANarrowTree) {
  const QString deep = Root() + "/Networks/Substations/Northfield";
  QDir().mkpath(deep);
  TQelShellTreeView *tree = MakeTree();
  Owner.resize(160, 240);
  Owner.show();
  tree->SelectFolder(deep);
  const auto whole = [tree] {
    // The rectangle follows the column's width, not the text, so the width of the name is taken
    // from the size hint.
    const QRect r = tree->visualRect(tree->currentIndex());
    return r.left() >= 0 && r.left() + tree->sizeHintForIndex(tree->currentIndex()).width() <= tree->viewport()->width();
  };
  // The folders are read in the background; the view follows from the event loop.
  WaitUntil([&] { return tree->SelectedPath() == deep && whole(); }, 10000);
  // The wait may also end by running out of time, so both conditions are checked again to show
  // which one failed.
  ASSERT_EQ(tree->SelectedPath(), deep);
  const QRect r = tree->visualRect(tree->currentIndex());
  EXPECT_TRUE(whole()) << "the name from " << r.left() << " to "
                       << r.left() + tree->sizeHintForIndex(tree->currentIndex()).width() << " in "
                       << tree->viewport()->width();
}
