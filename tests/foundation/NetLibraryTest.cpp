/*
 * Checks how the libraries named by a network are found, opened and searched. The fixture builds
 * one library with a single key in three versions, told apart by the values 0.1, 0.2 and 0.3. The
 * network tests first store network 17 with one or two library names and only then construct an
 * object for that number, which works from the stored names. A search leaves its result in the
 * object's public fields, so these are read right after the call. The marker test only maps path
 * texts.
 */
#include "foundation/NetLibrary.h"

#include "tests/support/LibraryFixture.h"

class NetLibraryTest : public LibraryTest {
protected:
  void SetUp() override {
    LibraryTest::SetUp();
    CreateLib("MYLIB", NetDBFolder());
    // The 3 is the key's latest version and has to agree with the data records added below, since
    // LocateLatestKey() goes by it.
    AddKey(NetDBFolder(), "MYLIB", 2, "CAB1", tcCable, 0, 3, "XLPE");
    const double values[] = {0.1, 0.2, 0.3};
    for (int version = 1; version <= 3; ++version)
      AddData(NetDBFolder(), "MYLIB", 2, version, 0, tcCable, 0, {{"REALVAL1", values[version - 1]}});
  }
};

TEST_F(NetLibraryTest, BareLibraryNameOpensInTheNetworkDatabaseFolder) {
  AddNetwork(17, "MYLIB");
  TNetLibrary net(17);
  ASSERT_NE(net.GetDBTable(1), nullptr);
  EXPECT_FALSE(net.GetDBTable(1)->IsLibraryConnected());
  net.LocateKey(1, TqvLibCode::Make(2, 1), 0);
  EXPECT_EQ(net.KeyName, "CAB1");
  EXPECT_EQ(net.KeyVersion, 1);
  // The key number sits in the upper 16 bits and the version in the lower: 2 and 1 give 131073.
  EXPECT_EQ(net.KeyCode, (2 << 16) | 1);
  EXPECT_FALSE(net.IsCurrentVersion);
  net.LocateLatestKey(1, 2);
  EXPECT_EQ(net.KeyVersion, 3);
  EXPECT_TRUE(net.IsCurrentVersion);
  // Folder names come back with a closing slash, so a file name can be appended directly.
  EXPECT_EQ(net.LibraryFolder, NetDBFolder() + "/");
  // The studies open the network's libraries by these names: the same folder.
  const TLibraryNames names(17);
  EXPECT_EQ(names.GetPath(1), NetDBFolder() + "/");
  EXPECT_EQ(names.GetFileName(1), "MYLIB");
  // Opening and searching must not bring up a box.
  EXPECT_TRUE(Boxes.Requests().empty());
}

struct TNetLibraryError {
  std::function<void(TNetLibrary &)> Call;
  QString Message;
};

TEST_F(NetLibraryTest, MisusesRaiseNamedErrors) {
  AddNetwork(17, "MYLIB");
  TNetLibrary net(17);
  // Library 2 is a valid number that this network leaves unnamed, while 3 is out of range, hence
  // the different messages. The code 65539 is 65536 + 3, key 1 in version 3, and the library holds
  // only key 2.
  const TNetLibraryError cases[] = {
      {[](TNetLibrary &n) { n.CheckLibrary(2, "LocateKey"); }, "LocateKey: Library 2 is not defined."},
      {[](TNetLibrary &n) { n.CheckLibrary(3, "Open"); }, "Open: Invalid ALibNum: 3"},
      {[](TNetLibrary &n) { n.GetDBTable(3); }, "GetDBTable: Invalid index [3]."},
      {[](TNetLibrary &n) { n.LocateKey(1, 65539, 0); }, "LocateKey: Unable to locate key."},
      {[](TNetLibrary &n) { n.LocateLatestKey(1, 9); }, "LocateLatestKey: Unable to locate key in KT table."},
  };
  for (const TNetLibraryError &c : cases) {
    try {
      c.Call(net);
      // Reached only when the call returned without raising, which counts as a failure.
      ADD_FAILURE() << c.Message.toStdString();
    } catch (const ENetLibrary &e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  // An unnamed library gives null where an invalid number raises, so callers have to test the
  // pointer.
  EXPECT_EQ(net.GetDBTable(2), nullptr);
}

TEST_F(NetLibraryTest, IdenticalKeyIsFoundByNameThenByValue) {
  const QString other = Root() + "/other";
  CreateLib("SRC", other);
  AddKey(other, "SRC", 5, "NEWNAME", tcCable, 0, 1, "XLPE");
  AddData(other, "SRC", 5, 1, 0, tcCable, 0, {{"REALVAL1", 0.3}});
  CreateLib("SECOND", other);
  AddKey(other, "SECOND", 2, "CAB1", tcCable, 0, 1, "XLPE");
  AddData(other, "SECOND", 2, 1, 0, tcCable, 0, {{"REALVAL1", 0.3}});
  AddNetwork(17, "MYLIB", other + "/SECOND");
  TNetLibrary net(17);
  TLibDBTables source;
  ASSERT_TRUE(source.OpenLibraryTables("SRC", other, false, true, false, false));
  // KeyExists() compares against the record the source stands on, so the source must be positioned
  // first.
  ASSERT_TRUE(source.LocateKeyRecord(5, 1, 0));
  // Under the same name nothing matches; under any name library 1 holds the same values.
  EXPECT_FALSE(net.KeyExists(source, false));
  // The value 0.3 is found in version 3 of the first library and also in SECOND. The first library
  // wins, and the fields below describe the match rather than the source key.
  ASSERT_TRUE(net.KeyExists(source, true));
  EXPECT_EQ(net.CurrentLibrary, 1);
  EXPECT_EQ(net.KeyName, "CAB1");
  EXPECT_EQ(net.KeyVersion, 3);
}

TEST_F(NetLibraryTest, LibraryNamesOfANetworkWithOneLibrary) {
  // Blanks around a name are cut off, and a name of blanks only counts as no library.
  AddNetwork(17, "  /data/libs/MYLIB  ", "   ");
  TLibraryNames names(17);
  EXPECT_EQ(names.Count(), 1);
  EXPECT_EQ(names.GetFullName(1), "/data/libs/MYLIB");
  EXPECT_EQ(names.GetPath(1), "/data/libs/");
  EXPECT_EQ(names.GetFileName(1), "MYLIB");
  // The second place exists but is empty and gives an empty name; a third place does not exist and
  // raises.
  EXPECT_EQ(names.GetFileName(2), "");
  EXPECT_THROW(names.GetFullName(3), Exception);
}

// An archived network names its libraries under the marker folder; unzipped, they lie in
// the database's folder.
TEST(LibraryMarkerFolderTest, OnlyTheMarkerFolderIsReplacedByTheDatabaseFolder) {
  struct Case {
    const char *Stored;
    const char *Read;
  };
  // The marker counts only as the first folder of a stored name: deeper in a path it stays as it
  // is. An empty name stays empty and does not turn into the database folder.
  const Case cases[] = {
      {"___overwritten-path___/SampleLib", "/data/nets/SampleLib"},
      {"/libs/SampleLib", "/libs/SampleLib"},
      {"SampleLib", "SampleLib"},
      {"/libs/___overwritten-path___/X", "/libs/___overwritten-path___/X"},
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(WithoutMarkerFolder(c.Stored, "/data/nets"), QString::fromLatin1(c.Read)) << c.Stored;
}
