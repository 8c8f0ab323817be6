/*
 * Covers creating a network database from templates, upgrading its tables, listing the databases
 * of a folder and deleting one. A database here is eight tables sharing a name prefix, so most
 * checks compare folder listings before looking into rows or columns. Each test starts from the
 * fixture's Grid database with empty tables, and recorded message boxes show what the user would
 * have been told.
 */
#include "netdb/NetworkDatabaseFiles.h"

#include "foundation/LibDBTables.h"
#include "tests/netdb/NetworkDatabaseFixture.h"

#include <QFile>

namespace {

// New databases go into a folder of their own, apart from Grid, so that a listing holds just what
// the creation left there. SetUp does not make that folder; a test creates it first.
class NetworkDatabaseFilesTest : public NetworkDatabaseTest {
protected:
  QString NewFolder() const { return Root() + "/new"; }
  QStringList NewFiles() const { return QDir(NewFolder()).entryList(QDir::Files, QDir::Name); }
  QStringList Columns(const QString &table) const {
    QStringList names;
    // Names are put in upper case so that a check does not depend on a column's spelling: GridX is
    // looked up as GRIDX.
    for (const TFieldDef &field : TDatabase(Networks()).TableSchema(table).Fields)
      names << field.Name.toUpper();
    return names;
  }
};

TEST_F(NetworkDatabaseFilesTest, ANewDatabaseIsEveryTemplateUnderItsNameAndWritable) {
  QDir().mkpath(NewFolder());
  // A file copy can take over its source's permissions, so a read-only template shows whether the
  // new table is made writable.
  QFile::setPermissions(Templates() + "/NT.DB", QFileDevice::ReadOwner);
  ASSERT_TRUE(CreateNetworkDatabaseFromTemplates("Feeders", NewFolder(), false));
  EXPECT_EQ(NewFiles(), (QStringList{"Feeders_ED.DB", "Feeders_ER.DB", "Feeders_GR.DB", "Feeders_NT.DB", "Feeders_SR.DB",
                                     "Feeders_SS.DB", "Feeders_TX.DB", "Feeders_VO.DB"}));
  EXPECT_TRUE(QFileInfo(NewFolder() + "/Feeders_NT.DB").isWritable());
  EXPECT_TRUE(Boxes->Texts().empty());
}

// The third template copied is the element data table's: two were copied before it.
TEST_F(NetworkDatabaseFilesTest, AMissingElementTemplateLeavesNoFileAndReportsCodeTwo) {
  QDir().mkpath(NewFolder());
  QFile::remove(Templates() + "/ED.DB");
  EXPECT_FALSE(CreateNetworkDatabaseFromTemplates("Feeders", NewFolder(), true));
  EXPECT_EQ(NewFiles(), QStringList());
  // Comparing the whole vector also proves that no second box followed.
  EXPECT_EQ(Boxes->Texts(), std::vector<QString>{"Error code 2 copying template files"});
}

TEST_F(NetworkDatabaseFilesTest, WithALibraryBothAreMadeAndAnExistingLibraryIsNeitherReplacedNorRemoved) {
  QDir().mkpath(NewFolder());
  WriteLibraryTemplates(Templates());
  ASSERT_TRUE(CreateNetworkDatabaseFromTemplates("Archive", NewFolder(), true));
  EXPECT_TRUE(LibraryFilesExist(NewFolder() + "/Archive"));
  // Eight network tables plus the library's key and data tables make ten files.
  EXPECT_EQ(NewFiles().size(), 10);

  // Here the library is present but no network table is. The creation must fail, leave the library
  // in place and leave no Spare_NT.DB behind.
  AddLibrary(NewFolder() + "/Spare");
  EXPECT_FALSE(CreateNetworkDatabaseFromTemplates("Spare", NewFolder(), true));
  EXPECT_TRUE(LibraryFilesExist(NewFolder() + "/Spare"));
  EXPECT_FALSE(QFile::exists(NewFolder() + "/Spare_NT.DB"));
}

TEST_F(NetworkDatabaseFilesTest, ADatabaseOfThatNameInTheFolderIsNotWrittenOver) {
  AddNetwork(1, "Feeder");
  EXPECT_FALSE(CreateNetworkDatabaseFromTemplates("Grid", Networks(), false));
  // The stored row is the evidence: a template copied over the table would have lost it.
  EXPECT_EQ(Rows(TDatabase(Networks()), "Grid_NT.DB", {"NAME"}), std::vector<QString>{"Feeder"});
}

TEST_F(NetworkDatabaseFilesTest, TheUpgradeAddsTheColumnsATableLacks) {
  const TDatabase db(Networks());
  TTableSchema oldSetup = NetworkTableSchema(TNetworkTableKind::SS);
  std::erase_if(oldSetup.Fields, [](const TFieldDef &f) { return f.Name == "SAVERESULTS"; });
  TTableSchema oldViewing = NetworkTableSchema(TNetworkTableKind::VO);
  std::erase_if(oldViewing.Fields, [](const TFieldDef &f) { return f.Name == "GridX" || f.Name == "DefBusLength"; });
  // SetUp has already created both tables with the full layout, so the true is needed to put the
  // older layouts in their place.
  db.CreateTable("Grid_SS.DB", oldSetup, true);
  db.CreateTable("Grid_VO.DB", oldViewing, true);
  ASSERT_TRUE(UpgradeNetworkDatabaseTables("Grid", Networks()));
  EXPECT_TRUE(Columns("Grid_SS.DB").contains("SAVERESULTS"));
  EXPECT_TRUE(Columns("Grid_VO.DB").contains("GRIDX"));
  EXPECT_TRUE(Columns("Grid_VO.DB").contains("DEFBUSLENGTH"));
  EXPECT_TRUE(Boxes->Texts().empty());
}

TEST_F(NetworkDatabaseFilesTest, AnUpgradeThatCannotOpenATableFailsWithTheAdviseBox) {
  QFile::remove(Networks() + "/Grid_GR.DB");
  EXPECT_FALSE(UpgradeNetworkDatabaseTables("Grid", Networks()));
  ASSERT_EQ(Boxes->Texts().size(), 1u);
  EXPECT_TRUE(Boxes->Texts()[0].contains("FieldsAddedToDatabase"));
}

// Network table names are matched without regard to case; only a database without a network
// row counts as empty.
TEST_F(NetworkDatabaseFilesTest, TheDatabasesOfAFolderAndTheEmptyOnes) {
  AddNetwork(1, "Feeder");
  const TDatabase db(Networks());
  db.CreateTable("empty_nt.db", NetworkTableSchema(TNetworkTableKind::NT));
  db.CreateTable("States_NT.DB", NetworkTableSchema(TNetworkTableKind::NT));
  // This row has record type 2, a state, and no type 1 row stands beside it, so States still
  // counts as empty. Grid, holding a type 1 row, drops out of the second list.
  AppendTableRow(db, "States_NT.DB", {{"NETID", 1}, {"STATEID", 1}, {"RECTYPE", 2}});
  EXPECT_EQ(NetworkDatabaseNames(Networks(), false), (QStringList{"empty", "Grid", "States"}));
  EXPECT_EQ(NetworkDatabaseNames(Networks(), true), (QStringList{"empty", "States"}));
}

TEST_F(NetworkDatabaseFilesTest, DeletingADatabaseRemovesItsEightTablesOnly) {
  AddLibrary(Networks() + "/Grid");
  DeleteNetworkDatabaseFiles(Networks(), "Grid");
  // The library shares the prefix Grid, so a deletion by prefix alone would take its two files as
  // well.
  EXPECT_EQ(QDir(Networks()).entryList(QDir::Files, QDir::Name), (QStringList{"Grid_KT.DB", "Grid_LD.DB"}));
}

} // namespace
