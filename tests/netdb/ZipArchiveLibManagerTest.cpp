#include "netdb/ZipArchiveLibManager.h"

#include "platform/tables/Query.h"
#include "tests/support/LibraryFixture.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// Libraries LibA and LibB in folder libs, and the archive library Arch in folder arch (whose
// keys start at 2, after the header row). LibA: CABLE1 (id 2, versions 1 and 2 with other
// data), XFMR (id 3), ABCDEFGHIJKL (id 4), breaker CB1 (id 20, its data row 1 naming trip unit
// 21 and no second device), trip unit TU1 (id 21, current version 2). LibB: XFMR (id 7, the
// data of LibA's), cable1 (id 8, other data than CABLE1) and ABCDEFGHIJKL (id 9, other data).
class ZipArchiveLibManagerTest : public LibraryTest {
protected:
  void SetUp() override {
    LibraryTest::SetUp();
    CreateLib("LibA", Libs());
    CreateLib("LibB", Libs());
    CreateLib("Arch", Arch());
    AddKey(Libs(), "LibA", 2, "CABLE1", tcCable, 0, 2);
    AddData(Libs(), "LibA", 2, 1, 0, tcCable, 0, {{"REALVAL1", 0.1}});
    AddData(Libs(), "LibA", 2, 2, 0, tcCable, 0, {{"REALVAL1", 0.2}});
    AddKey(Libs(), "LibA", 3, "XFMR", tcTransformer, 0, 1);
    AddData(Libs(), "LibA", 3, 1, 0, tcTransformer, 0, {{"REALVAL1", 10.0}});
    AddKey(Libs(), "LibA", 20, "CB1", tcSwitch, 1, 1);
    AddData(Libs(), "LibA", 20, 1, 0, tcSwitch, 1, {{"REALVAL1", 1.0}});
    AddData(Libs(), "LibA", 20, 1, 1, tcSwitch, 1, {{"INTVAL1", 21}, {"INTVAL2", 0}});
    AddKey(Libs(), "LibA", 21, "TU1", tcProtectionDevice, 0, 2);
    for (int version : {1, 2})
      AddData(Libs(), "LibA", 21, version, 0, tcProtectionDevice, 0, {{"REALVAL1", double(version)}});
    AddKey(Libs(), "LibB", 7, "XFMR", tcTransformer, 0, 1);
    AddData(Libs(), "LibB", 7, 1, 0, tcTransformer, 0, {{"REALVAL1", 10.0}});
    AddKey(Libs(), "LibB", 8, "cable1", tcCable, 0, 1);
    AddData(Libs(), "LibB", 8, 1, 0, tcCable, 0, {{"REALVAL1", 0.5}});
    AddKey(Libs(), "LibA", 4, "ABCDEFGHIJKL", tcCable, 0, 1);
    AddData(Libs(), "LibA", 4, 1, 0, tcCable, 0, {{"REALVAL1", 3.0}});
    AddKey(Libs(), "LibB", 9, "ABCDEFGHIJKL", tcCable, 0, 1);
    AddData(Libs(), "LibB", 9, 1, 0, tcCable, 0, {{"REALVAL1", 9.0}});
    for (auto [library, name] : {std::pair{&LibA, "LibA"}, {&LibB, "LibB"}})
      ASSERT_TRUE(library->OpenLibraryTables(name, Libs(), false, true, false, false));
    Manager.Prepare("Arch", Arch());
    Tables = Manager.OpenArchiveTables();
  }

  QString Libs() const { return Root() + "/libs"; }
  QString Arch() const { return Root() + "/arch"; }
  // Places version v of key k of the library and tells the archive code and name it takes.
  std::pair<int32_t, QString> Place(TLibDBTables &library, int keyId, int version, bool *isNew = nullptr) {
    bool copied = false;
    const TZipArchiveLibKeyItem &item = Manager.UpdateLibraryRecord(library, keyId, version, copied);
    if (isNew)
      *isNew = copied;
    return {item.ArchiveCode, item.ArchiveKeyName};
  }
  // The archive's key rows as written: id -> (name, current version).
  std::map<int, std::pair<QString, int>> ArchiveKeys() {
    std::map<int, std::pair<QString, int>> keys;
    TTable t(TDatabase(Arch()), "Arch_KT.DB");
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName("KEYID").AsInteger() != LibraryHeaderKeyId)
        keys[t.FieldByName("KEYID").AsInteger()] = {t.FieldByName("KEYNAME").AsString(),
                                                    t.FieldByName("CURRENT_VERSION").AsInteger()};
    return keys;
  }
  QVariant ArchiveData(int keyId, int version, int rec, const char *field) {
    TTable t(TDatabase(Arch()), "Arch_LD.DB");
    t.Open();
    return t.FindKey({keyId, version, rec}) ? t.FieldByName(field).Value() : QVariant();
  }
  static TArchiveElementKeys Element(int typeCode, int library, int keyId, int version, const QString &name) {
    TArchiveElementKeys row;
    row.TypeCode = typeCode;
    row.SwitchKind = typeCode == tcSwitch ? 1 : 0;
    row.Slots[0] = {TqvLibCode::Make(keyId, version), library, name};
    return row;
  }

  TLibDBTables LibA, LibB;
  TZipArchiveLibManager Manager;
  std::vector<TTable *> Tables;
};

} // namespace

TEST_F(ZipArchiveLibManagerTest, KeysArePlacedOncePerSourceKeyVersionAndByNameAndData) {
  struct Case {
    const char *what;
    int library; // 1: LibA, 2: LibB
    int keyId, version;
    int archiveId, archiveVersion;
    QString archiveName;
    bool isNew;
  };
  const Case cases[] = {
      {"a first key takes the first id and its own name", 1, 3, 1, 2, 1, "XFMR", true},
      {"the same key version again is the same item", 1, 3, 1, 2, 1, "XFMR", false},
      {"a key of the same name, kind and data in another library", 2, 7, 1, 2, 1, "XFMR", false},
      {"version 1 of a key", 1, 2, 1, 3, 1, "CABLE1", true},
      {"version 2 of it joins the same archive key", 1, 2, 2, 3, 2, "CABLE1", true},
      {"a name taken by other data, in other case, is numbered", 2, 8, 1, 4, 1, "cable1v1", true},
      {"a 12-character name", 1, 4, 1, 5, 1, "ABCDEFGHIJKL", true},
      {"keeps 9 characters before its number", 2, 9, 1, 6, 1, "ABCDEFGHIv1", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    bool isNew = false;
    const auto [code, name] = Place(c.library == 1 ? LibA : LibB, c.keyId, c.version, &isNew);
    EXPECT_EQ(TqvLibCode::GetKeyId(code), c.archiveId);
    EXPECT_EQ(TqvLibCode::GetKeyVersion(code), c.archiveVersion);
    EXPECT_EQ(name, c.archiveName);
    EXPECT_EQ(isNew, c.isNew);
  }
  ApplyUpdates(Tables);
  const std::map<int, std::pair<QString, int>> expected{{2, {"XFMR", 1}},
                                                        {3, {"CABLE1", 2}},
                                                        {4, {"cable1v1", 1}},
                                                        {5, {"ABCDEFGHIJKL", 1}},
                                                        {6, {"ABCDEFGHIv1", 1}}};
  EXPECT_EQ(ArchiveKeys(), expected);
  // Each version keeps its own data rows.
  EXPECT_DOUBLE_EQ(ArchiveData(3, 1, 0, "REALVAL1").toDouble(), 0.1);
  EXPECT_DOUBLE_EQ(ArchiveData(3, 2, 0, "REALVAL1").toDouble(), 0.2);
  EXPECT_EQ(ArchiveData(3, 2, 0, "CHANGE_ID").toString(), "tester");
}

TEST_F(ZipArchiveLibManagerTest, ElementRowsPointAtLibraryOneAndNewBreakersTakeTheirTripUnits) {
  QString library1 = "LibA", library2 = "LibB";
  Manager.UpdateNetworkLibraryRecord(library1, library2);
  EXPECT_EQ(library1, "Arch");
  EXPECT_TRUE(library2.isEmpty());
  const TArchiveSourceLibraries libraries{&LibA, &LibB};
  // A key of library 2, a breaker of library 1, and a row without keys.
  for (TArchiveElementKeys source : {Element(tcCable, 2, 8, 1, "cable1"), Element(tcSwitch, 1, 20, 1, "CB1"),
                                     Element(tcBusbar, 0, 0, 0, "")}) {
    TArchiveElementKeys copy = source;
    Manager.UpdateElementLibraryRecord(source, copy, libraries);
    if (source.Slots[0].KeyName.isEmpty())
      EXPECT_TRUE(copy.Slots[0].IsEmpty());
    else
      EXPECT_EQ(copy.Slots[0].Library, 1);
  }
  Manager.Finish(libraries);
  ApplyUpdates(Tables);
  // cable1 is key 2, the breaker key 3, its trip unit key 4 at its current version.
  const std::map<int, std::pair<QString, int>> expected{{2, {"cable1", 1}}, {3, {"CB1", 1}}, {4, {"TU1", 2}}};
  EXPECT_EQ(ArchiveKeys(), expected);
  EXPECT_EQ(ArchiveData(3, 1, 1, "INTVAL1").toInt(), 4);
  EXPECT_EQ(ArchiveData(3, 1, 1, "INTVAL2").toInt(), 0);
}

// What a failed network's copy placed is neither written nor remembered: the next network
// copies those keys again.
TEST_F(ZipArchiveLibManagerTest, CancelledUpdatesLeaveTheArchiveAndTheItemsAsTheyWere) {
  Place(LibA, 3, 1);
  ApplyUpdates(Tables);
  Tables = Manager.OpenArchiveTables();
  Place(LibA, 2, 1);
  Manager.CancelArchiveUpdates();
  EXPECT_EQ(Manager.KeyItems().size(), 1u);
  EXPECT_EQ(ArchiveKeys().size(), 1u);
  Tables = Manager.OpenArchiveTables();
  bool isNew = false;
  EXPECT_EQ(TqvLibCode::GetKeyId(Place(LibA, 2, 1, &isNew).first), 3);
  EXPECT_TRUE(isNew);
}

TEST_F(ZipArchiveLibManagerTest, FailuresNameTheUpdate) {
  const TArchiveSourceLibraries libraries{&LibA, nullptr};
  struct Case {
    const char *what;
    TArchiveElementKeys row;
  };
  for (const Case &c : {Case{"a key the library lacks", Element(tcCable, 1, 99, 1, "GONE")},
                        Case{"a library the network lacks", Element(tcCable, 2, 8, 1, "cable1")}}) {
    SCOPED_TRACE(c.what);
    TArchiveElementKeys copy = c.row;
    try {
      Manager.UpdateElementLibraryRecord(c.row, copy, libraries);
      ADD_FAILURE() << "no failure";
    } catch (const EZipArchiveLib &e) {
      EXPECT_TRUE(QString(e.what()).startsWith("UpdateElementLibraryRecord: Error in updating library record:"))
          << e.what();
    }
  }
  TZipArchiveLibManager unprepared;
  QString library1, library2;
  try {
    unprepared.UpdateNetworkLibraryRecord(library1, library2);
    ADD_FAILURE() << "no failure";
  } catch (const EZipArchiveLib &e) {
    EXPECT_STREQ(e.what(),
                 "TZipArchiveLibManager.UpdateNetworkLibraryRecord: ensure that Prepare is called to create ArchiveLib");
  }
}
