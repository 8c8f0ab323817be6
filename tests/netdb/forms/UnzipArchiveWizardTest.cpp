#include "netdb/forms/UnzipArchiveWizard.h"

#include "foundation/OpenDBFile.h"
#include "netdb/Unzipper.h"
#include "tests/netdb/NetworkDatabaseFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ZipArchives.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

namespace {

std::vector<TArchiveItemSpec> ArchiveSetOf(const QString &name, const QStringList &endings, const QByteArray &data = "rows") {
  std::vector<TArchiveItemSpec> items;
  for (const QString &ending : endings)
    items.push_back({name + ending, data});
  return items;
}

std::vector<TArchiveItemSpec> operator+(std::vector<TArchiveItemSpec> a, const std::vector<TArchiveItemSpec> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class UnzipArchiveWizardTest : public NetworkDatabaseTest {
protected:
  QString Archive() const { return Root() + "/in.zip"; }
  QString Target() const { return Root() + "/target"; }
  void SetUp() override {
    NetworkDatabaseTest::SetUp();
    QDir().mkpath(Target());
    Wizard = std::make_unique<TFrm_UnzipArchiveWizard>();
    Wizard->show();
  }
  void TearDown() override {
    Wizard.reset();
    NetworkDatabaseTest::TearDown();
  }
  std::vector<QString> GridRows(QTableWidget *grid) const {
    std::vector<QString> rows;
    for (int r = 0; r < grid->rowCount(); ++r)
      rows.push_back(grid->item(r, 0)->text() + "|" + grid->item(r, 1)->text());
    return rows;
  }
  // Chooses the archive and the target folder and presses Next twice, as a person would.
  void Unzip(const std::vector<TArchiveItemSpec> &items) {
    WriteZipArchive(Archive(), items);
    Wizard->ChooseArchive(Archive());
    Wizard->But_Next->click();
    Wizard->ChooseTargetFolder(Target());
    Wizard->But_Next->click();
  }
  QStringList FilesUnder(const QString &folder) const {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
      files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
  }
  std::unique_ptr<TFrm_UnzipArchiveWizard> Wizard;
};

TEST_F(UnzipArchiveWizardTest, TheArchivesDatabasesAndLibrariesAreListedWithTheRestCounted) {
  struct Case {
    const char *Name;
    std::vector<TArchiveItemSpec> Items;
    std::vector<QString> Rows;
  };
  const Case cases[] = {
      {"two databases and a library",
       ArchiveSetOf("Grid", NetworkDatabaseEndings()) + ArchiveSetOf("sub/Plant", NetworkDatabaseEndings()) +
           ArchiveSetOf("Lib", LibraryEndings()) + std::vector<TArchiveItemSpec>{{"readme.txt", "x"}},
       {"Grid|Kavro Database", "sub/Plant|Kavro Database", "Lib|Kavro Library", "[ 1 files ]|Unknown"}},
      {"one table missing", ArchiveSetOf("Grid", NetworkDatabaseEndings().mid(1)), {"[ 7 files ]|Unknown"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    WriteZipArchive(Archive(), c.Items);
    Wizard->ChooseArchive(Archive());
    EXPECT_EQ(GridRows(Wizard->Grid_ZipContents), c.Rows);
  }
}

TEST_F(UnzipArchiveWizardTest, AnUnzippedDatabaseIsOfferedForOpening) {
  const auto items = ArchiveSetOf("Grid", NetworkDatabaseEndings()) + ArchiveSetOf("Lib", LibraryEndings());
  EXPECT_FALSE(Wizard->But_Back->isEnabled());
  Unzip(items);
  EXPECT_TRUE(Wizard->UnzippedOK);
  EXPECT_EQ(Wizard->PCon_Wizard->currentWidget(), Wizard->Tab_PostUnzip);
  EXPECT_EQ(Wizard->Lab_UnzipResult->text(), UnzipMessage(6));
  EXPECT_EQ(Wizard->Lab_UnzipResultExplanation->text(), UnzipMessage(7));
  EXPECT_TRUE(Wizard->Pan_OpenDbOrLib->isVisible());
  EXPECT_EQ(Wizard->But_Next->text(), "&Close");
  EXPECT_FALSE(Wizard->But_Back->isEnabled());
  // Only the current step's header shows.
  EXPECT_TRUE(Wizard->Lab_Step3->isVisible());
  EXPECT_FALSE(Wizard->Lab_Step1->isVisible());
  EXPECT_EQ(FilesUnder(Target()).size(), items.size());
  // The open panel lists what can be opened, without the unknown row.
  EXPECT_EQ(GridRows(Wizard->Grid_ZipContents), (std::vector<QString>{"Grid|Kavro Database", "Lib|Kavro Library"}));
  QString opened;
  Wizard->OpenDatabase = [&](const QString &name, const QString &folder) {
    opened = folder + name;
    return true;
  };
  Wizard->But_OpenDatabase->click();
  EXPECT_EQ(opened, Target() + "/Grid");
  EXPECT_EQ(Wizard->result(), QDialog::Accepted);
}

// Refused archives and failed items fail the unzip: the failure messages, nothing to open.
TEST_F(UnzipArchiveWizardTest, AFailedUnzipOffersNothingToOpen) {
  struct Case {
    const char *Name;
    std::vector<TArchiveItemSpec> Extra;
    QStringList Written;
  };
  const auto database = ArchiveSetOf("Grid", NetworkDatabaseEndings());
  const Case cases[] = {
      {"a parent folder", {{"../x", "escape"}}, {}},
      {"a link", {{"evil", "/etc/passwd", true}}, {}},
      // A folder stands where the item would go: the others are unzipped, the run fails.
      {"an item that fails", {{"blocked/", ""}, {"blocked", "x"}}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(Target()).removeRecursively();
    QDir().mkpath(Target());
    Wizard = std::make_unique<TFrm_UnzipArchiveWizard>();
    Wizard->show();
    Boxes->Clear();
    Unzip(database + c.Extra);
    EXPECT_FALSE(Wizard->UnzippedOK);
    EXPECT_EQ(Wizard->Lab_UnzipResult->text(), UnzipMessage(8));
    EXPECT_EQ(Wizard->Lab_UnzipResultExplanation->text(), UnzipMessage(9));
    EXPECT_FALSE(Wizard->Pan_OpenDbOrLib->isVisible());
    EXPECT_FALSE(Boxes->Texts().empty());
    EXPECT_FALSE(QFile::exists(Root() + "/x"));
  }
}

// Another copy of the program has the database open: the unzip never overwrites it.
TEST_F(UnzipArchiveWizardTest, ADatabaseOpenInAnotherCopyIsNeverOverwritten) {
  QFile old(Target() + "/Grid_NT.DB");
  old.open(QIODevice::WriteOnly);
  old.write("the other copy's table");
  old.close();
  TOpenDBFile("colleague", "Network", "OTHER-PC", "Supervisor").RegisterOpen(Target(), "Grid");
  TModalDialogAnswerer userList;
  for (TMessageButton answer : {mbYes, mbNo}) {
    SCOPED_TRACE(answer == mbYes ? "user list shown" : "user list not shown");
    Boxes->Clear();
    Boxes->QueueAnswer(answer);
    Unzip(ArchiveSetOf("Grid", NetworkDatabaseEndings(), "archived"));
    EXPECT_FALSE(Wizard->Proceed);
    EXPECT_EQ(Wizard->PCon_Wizard->currentWidget(), Wizard->Tab_FolderSelection);
    ASSERT_FALSE(Boxes->Texts().empty());
    EXPECT_EQ(Boxes->Texts()[0], UnzipMessage(11, 13, {"database", "Grid", Target() + "/", "database", "Grid",
                                                       "database", "database"}));
    QFile kept(old.fileName());
    kept.open(QIODevice::ReadOnly);
    EXPECT_EQ(kept.readAll(), "the other copy's table");
    EXPECT_FALSE(QFile::exists(Target() + "/Grid_ED.DB"));
    Wizard->But_Back->click();
  }
}

} // namespace
