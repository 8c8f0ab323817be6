/*
 * Runs the health check forms on real tables in a temporary folder and checks the backup, the
 * rebuilt tables and the report in the memo. SetUp builds a network database, Grid, of eight
 * tables and two libraries of two tables each, then shows a form set to it. A test changes that
 * ground, presses the test button and reads the result from the memo, the error count, the message
 * boxes and the files. The backup comes first, and when it cannot be made the tables stay as they
 * are. Two small table-driven tests cover the wording of the size change and of the database kind.
 */
#include "shell/HealthCheck.h"

#include "library/core/LibraryTables.h"
#include "netdb/Unzipper.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/KeyUsingNetworks.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TableRows.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Worked by hand: the change is 100 - after / before x 100, rounded.
TEST(FileSizeChangeLineTest, TheChangeIsInPercentOfTheSizeBefore) {
  struct Case {
    qint64 Before, After;
    const char *Line;
  };
  // From 1000 to 1100 the change is 100 - 110 = -10, an increase of 10%. From 1000 to 1004 it is
  // -0.4, which rounds to 0 and reads as unchanged. A size of 0 before allows no percentage, so
  // the line is empty.
  const Case cases[] = {
      {1000, 1100, "The file size has increased by 10%"},
      {1000, 900, "The file size has been reduced by 10%"},
      {1000, 1000, "The file size has not been changed."},
      {1000, 1004, "The file size has not been changed."},
      {4096, 2048, "The file size has been reduced by 50%"},
      // Beyond 32 bits.
      {6LL << 30, 3LL << 30, "The file size has been reduced by 50%"},
      {0, 0, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FileSizeChangeLine(c.Before, c.After), QString::fromLatin1(c.Line)) << c.Before << " " << c.After;
}

TEST(BackupDatabaseKindTest, TheKindFollowsTheNumberOfTables) {
  struct Case {
    int Files;
    const char *Kind;
  };
  // A library has 2 tables and a network database 8, so one library makes 10 and two make 12. Any
  // other count, such as the 14 that three libraries would give, has no name of its own.
  const Case cases[] = {{2, "library database"},
                        {8, "network database"},
                        {10, "network database (and associated library)"},
                        {12, "network database (and associated libraries)"},
                        {14, "unknown database"},
                        {0, "unknown database"}};
  for (const Case &c : cases)
    EXPECT_EQ(BackupDatabaseKind(c.Files), QString::fromLatin1(c.Kind)) << c.Files;
}

// A file that cannot be opened gives the digest of no bytes, so the tests take the first digest
// while the table is known to exist.
QByteArray Digest(const QString &path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The form under test with its database, libraries and backup folder, all below Root(). Boxes is
// declared before Form and so outlives it.
class HealthCheckTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    // The backup folder the form looks for lies inside the installation folder, so the program is
    // marked as installed in the place where Backups() points.
    MarkProgramInstalledIn(Root() + "/kavro/");
    QDir().mkpath(Backups());
    QDir().mkpath(Nets());
    const TDatabase db(Nets());
    for (TNetworkTableKind kind : NetworkTableKinds)
      db.CreateTable("Grid_" + NetworkTableKindCode(kind) + ".DB", NetworkTableSchema(kind));
    // The network names its libraries in two ways: "Lib" has no folder and is looked for beside
    // the network tables, while the second carries its full path.
    AppendTableRow(db, "Grid_NT.DB",
                   {{"NETID", 1}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Feeder"}, {"LIBRARY_1", "Lib"},
                    {"LIBRARY_2", Root() + "/libs/Shared"}});
    // Fifty rows give the rebuild something to lose; the first health check test counts them again
    // afterwards.
    for (int i = 1; i <= 50; ++i)
      AppendTableRow(db, "Grid_ED.DB", {{"NETID", 1}, {"TYPECODE", 1}, {"SEQNO", i}, {"ELEMENT_NAME", "Bus"}});
    for (const QString &library : {Nets() + "/Lib", Root() + "/libs/Shared"}) {
      QDir().mkpath(QFileInfo(library).absolutePath());
      const TDatabase folder(QFileInfo(library).absolutePath());
      folder.CreateTable(QFileInfo(library).fileName() + "_KT.DB", LibraryKeyTableSchema());
      folder.CreateTable(QFileInfo(library).fileName() + "_LD.DB", LibraryDataTableSchema());
    }
    Form = std::make_unique<TFrm_HealthCheckNet>();
    // The database is set before the form is shown. The library form's test hides and shows its
    // form again to keep the same order.
    Form->SetDatabase("Grid", Nets());
    Form->show();
  }
  void TearDown() override {
    Form.reset();
    TempEnvTest::TearDown();
  }
  QString Nets() const { return Root() + "/nets"; }
  QString Backups() const { return Root() + "/kavro/Backup"; }
  // One entry a line, so a test can find a heading and read the lines below it by offset. A
  // message that itself contains a line break is split here and has to be looked for in the whole
  // text.
  QStringList Memo() const { return Form->memo_box->toPlainText().split('\n'); }
  TRecordedMessageBoxes Boxes;
  std::unique_ptr<TFrm_HealthCheckNet> Form;
};

TEST_F(HealthCheckTest, TheDatabaseAndItsLibrariesAreBackedUpThenEveryTableIsRebuilt) {
  Form->check_lib->setChecked(true);
  // setChecked does not emit clicked, so the handler of the box is called by hand; it fills the
  // list of libraries.
  Form->check_libClick();
  // The shared library comes first although the network names it second, so the order is not that
  // of the LIBRARY fields.
  EXPECT_EQ(Form->Libraries(), (QStringList{Root() + "/libs/Shared", Nets() + "/Lib"}));
  Form->test_button->click();
  EXPECT_EQ(Form->ErrorCount(), 0) << Form->memo_box->toPlainText().toStdString();
  EXPECT_EQ(Boxes.Texts().back(), "The health check was completed successfully.");
  const QStringList memo = Memo();
  EXPECT_TRUE(memo.contains("Prior to the health check, the network database (and associated libraries) was "
                            "successfully backed up to: "));
  ASSERT_TRUE(QFile::exists(Form->ArchiveName()));
  EXPECT_TRUE(Form->ArchiveName().startsWith(Backups() + "/Grid"));
  // The backup holds every table under a relative name, so the unzip takes it.
  TUnzipper backup(Form->ArchiveName());
  // Eight network tables and two for each of the two libraries: 8 + 2 x 2 = 12. The same count
  // gives the plural "associated libraries" in the memo line above.
  EXPECT_EQ(backup.ItemCount(), 12);
  EXPECT_NO_THROW(backup.CheckItems());
  for (const char *heading : {"Element Data Table", "Network Data Table", "Text Table", "Graphics Table",
                              "Summary Results Table", "Study Setup Table", "Element Results Table",
                              "Viewing Options Table"}) {
    // Each table's report is a block of five lines: heading, size before, result, size after and
    // size change. The assertion on the heading keeps the offsets from being applied to an index
    // of -1.
    const qsizetype at = memo.indexOf(heading);
    ASSERT_GE(at, 0) << heading;
    EXPECT_TRUE(memo[at + 1].startsWith("Filesize before Health Check = ")) << heading;
    EXPECT_EQ(memo[at + 2], "The Health Check was successful.") << heading;
    EXPECT_TRUE(memo[at + 3].startsWith("Filesize after Health Check = ")) << heading;
    EXPECT_TRUE(memo[at + 4].startsWith("The file size has")) << heading;
  }
  // Once for each library, since both have a key table under the same heading.
  EXPECT_EQ(memo.count("Library Key Table"), 2);
  EXPECT_TRUE(memo.contains("Library Database Name = Shared (" + Root() + "/libs/)"));
  // The bar moves one step for each table, so it ends at the number of tables in the backup.
  EXPECT_EQ(Form->Pb_Overall->value(), 12);
  // The rows are all still there.
  TTable ed(TDatabase(Nets()), "Grid_ED.DB");
  ed.Open();
  EXPECT_EQ(ed.RecordCount(), 50);
  // No working copy stays behind.
  EXPECT_EQ(QDir(WorkDir()).entryList({"~$kavro_*"}, QDir::Files), QStringList());
}

// With the libraries checked, an element whose key its library has deleted or no longer holds
// is named, and the check ends with an error; an element of a live key is not named.
TEST_F(HealthCheckTest, ElementsWhoseLibraryKeyIsGoneAreReported) {
  // Lib lies in the network folder, so its key table is reached through Nets(). Key 3 is marked
  // deleted, key 4 is live, and key 9, used below, is never added.
  const TDatabase library(Nets());
  AppendTableRow(library, "Lib_KT.DB", {{"KEYID", 3}, {"KEYSTATUS", KeyStatusDeleted}, {"KEYNAME", "CAB185-11"}});
  AppendTableRow(library, "Lib_KT.DB", {{"KEYID", 4}, {"KEYSTATUS", KeyStatusLive}, {"KEYNAME", "CAB95"}});
  TKeyUsingNetworks nets(Nets(), "Grid");
  // CAB-B uses key 3, CAB-C key 4 and CAB-D key 9. The first must be reported as deleted and the
  // last as removed, each with the key name given here, since the library has no row for key 9 to
  // take a name from.
  nets.AddElement(1, 3, 101, "CAB-B", 3, 1, "CAB185-11");
  nets.AddElement(1, 3, 102, "CAB-C", 4, 1, "CAB95");
  nets.AddElement(1, 3, 103, "CAB-D", 9, 1, "CAB300");
  Form->check_lib->setChecked(true);
  Form->check_libClick();
  Form->test_button->click();
  const QStringList memo = Memo();
  EXPECT_TRUE(memo.contains("Network \"Feeder\", element CAB-B: its library key CAB185-11 has been deleted."));
  EXPECT_TRUE(memo.contains("Network \"Feeder\", element CAB-D: its library key CAB300 has been removed."));
  EXPECT_FALSE(Form->memo_box->toPlainText().contains("CAB-C"));
  // No element uses a key of the shared library, so that one alone gets the line saying that
  // nothing is amiss.
  EXPECT_EQ(memo.count("Every library key the networks use is in the library."), 1) << "the shared library";
  // Two elements are named in the memo, but together they count as one error.
  EXPECT_EQ(Form->ErrorCount(), 1);
  EXPECT_EQ(Boxes.Texts().back(), "One or more errors occurred performing the health check. Please review the memo "
                                  "for further information.");
}

TEST_F(HealthCheckTest, WithoutTheBackupFolderNoTableIsTouched) {
  QDir(Backups()).removeRecursively();
  // Taken before the run, to show afterwards that the table is the same byte for byte and was not
  // rebuilt.
  const QByteArray before = Digest(Nets() + "/Grid_ED.DB");
  Form->test_button->click();
  EXPECT_EQ(Form->ErrorCount(), 1);
  EXPECT_EQ(Boxes.Texts().back(), "One or more errors occurred performing the health check. Please review the memo for "
                                   "further information.");
  EXPECT_TRUE(Form->memo_box->toPlainText().contains(
      "Unable to locate the following directory in which to save the zip file: \n" + Backups()));
  // The heading is written when a table's check begins, so its absence shows that the run stopped
  // at the backup.
  EXPECT_FALSE(Memo().contains("Element Data Table"));
  EXPECT_EQ(Digest(Nets() + "/Grid_ED.DB"), before);
  // A failed run must give the button back, so that the user can try again once the folder exists.
  EXPECT_TRUE(Form->test_button->isEnabled());
}

// A table another cursor holds open keeps its file: the rebuilt copy does not take its
// place, and the run reports it.
TEST_F(HealthCheckTest, ATableHeldOpenElsewhereIsReportedAndLeftAsItWas) {
  const QByteArray before = Digest(Nets() + "/Grid_ED.DB");
  // This cursor stays open until the test ends, so the table is in use at the moment the rebuilt
  // copy should replace it.
  TTable other(TDatabase(Nets()), "Grid_ED.DB");
  other.Open();
  Form->test_button->click();
  EXPECT_EQ(Form->ErrorCount(), 1);
  const QStringList memo = Memo();
  const qsizetype at = memo.indexOf("Element Data Table");
  ASSERT_GE(at, 0);
  // The refusal stands three lines below the heading, where the size after the check is reported
  // for a table that was put back.
  EXPECT_TRUE(memo[at + 3].startsWith("The checked table could not be put back and has been left as it was: "))
      << memo[at + 3].toStdString();
  EXPECT_EQ(Digest(Nets() + "/Grid_ED.DB"), before);
  // One table that cannot be replaced does not end the run; the others are still checked and
  // replaced.
  EXPECT_EQ(memo[memo.indexOf("Network Data Table") + 2], "The Health Check was successful.");
}

TEST_F(HealthCheckTest, TheLibraryFormNeedsALibrary) {
  TFrm_HealthCheckLib form;
  form.show();
  form.test_button->click();
  // Comparing the whole list shows that the request to select a library is the only box, with no
  // backup or check started after it.
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Please select a library to health check."});
  form.SetDatabase("Lib", Nets());
  form.hide();
  form.show();
  form.test_button->click();
  EXPECT_EQ(form.ErrorCount(), 0) << form.memo_box->toPlainText().toStdString();
  // The library's two tables give the kind "library database" in the backup line, as in the table
  // of kinds above.
  EXPECT_TRUE(form.memo_box->toPlainText().contains("Prior to the health check, the library database was successfully"));
}

} // namespace
