#include "netdb/ArchiveFiles.h"

#include "tests/netdb/NetworkDatabaseFixture.h"

#include <QFile>

namespace {

// Libraries as the library list gives them, in upper case, found on a file system that tells
// case apart: "Libs/Grid", and in "Pair" two libraries whose names differ only in case.
class ArchiveFilesTest : public NetworkDatabaseTest {
protected:
  void SetUp() override {
    NetworkDatabaseTest::SetUp();
    AddLibrary(Root() + "/Libs/Grid");
    AddLibrary(Root() + "/Pair/Grid");
    // The table layer tells no case apart in a table's name: the second library is a copy.
    for (const char *table : {"_KT.DB", "_LD.DB"})
      QFile::copy(Root() + "/Pair/Grid" + table, Root() + "/Pair/GRID" + table);
    QDir().mkpath(Root() + "/Libs/Sub");
  }
};

TEST_F(ArchiveFilesTest, EachFolderAndTheLibraryAreFoundWithoutRegardToCase) {
  const QString r = Root();
  const struct {
    QString Stored;
    QString Found;
  } cases[] = {
      {r + "/LIBS/GRID", r + "/Libs/Grid"},
      {r + "/Libs/Grid", r + "/Libs/Grid"},
      // Of two that match, the one spelt as stored.
      {r + "/PAIR/Grid", r + "/Pair/Grid"},
      {r + "/PAIR/GRID", r + "/Pair/GRID"},
      // What does not exist is kept as given, after the folders that do.
      {r + "/LIBS/NOPE", r + "/Libs/NOPE"},
      {r + "/GONE/GRID", r + "/GONE/GRID"},
      // A folder of the library's name is no library: only its key table is.
      {r + "/LIBS/SUB", r + "/Libs/SUB"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExistingLibraryBase(c.Stored), c.Found) << c.Stored.toStdString();
}

// The database's eight tables, then the two tables of each library its networks use, every
// library once however its networks spell it; a missing library is listed as stored, so that
// the archive it is meant for fails rather than leave it out.
TEST_F(ArchiveFilesTest, TheDatabaseThenEachLibraryOnce) {
  AddNetworkUsing(1, "Feeder", (Root() + "/Libs/Grid").toUpper());
  AddNetworkUsing(2, "Board", Root() + "/Libs/Grid", Root() + "/Pair/GRID");
  AddNetworkUsing(3, "Spur", Root() + "/Gone/Spur");
  QStringList files;
  ListDatabaseFiles(Networks(), "Grid", files);
  QStringList expected;
  for (const char *kind : {"NT", "GR", "TX", "ED", "SS", "SR", "ER", "VO"})
    expected << Networks() + "/Grid_" + kind + ".DB";
  const QString gone = ExistingLibraryBase((Root() + "/Gone/Spur").toUpper());
  EXPECT_TRUE(gone.endsWith("/GONE/SPUR")) << gone.toStdString();
  expected << gone + "_KT.DB" << gone + "_LD.DB";
  expected << Root() + "/Libs/Grid_KT.DB" << Root() + "/Libs/Grid_LD.DB";
  expected << Root() + "/Pair/GRID_KT.DB" << Root() + "/Pair/GRID_LD.DB";
  EXPECT_EQ(files, expected);
}

} // namespace
