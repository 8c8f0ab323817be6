#include "netdb/ZipArchiveLibManager.h"

#include "foundation/BlobRoutines.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Query.h"
#include "tests/support/LibraryFixture.h"
#include "tests/support/TableRows.h"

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
  // Copies the study set-up row through the manager's updates, as the network copier copies
  // a set-up that names keys, and reads the copy's fields back from its table.
  using TSetupUpdate = void (TZipArchiveLibManager::*)(TDataSet &, TDataSet &, const TArchiveSourceLibraries &);
  std::map<QString, QVariant> CopySetup(const TRowValues &source, std::initializer_list<TSetupUpdate> updates) {
    QDir().mkpath(Root() + "/sets");
    const TDatabase db(Root() + "/sets");
    for (const char *name : {"Src_SS.DB", "Cpy_SS.DB"})
      if (!TTable(db, name).Exists())
        db.CreateTable(name, NetworkTableSchema(TNetworkTableKind::SS));
    TTable from(db, "Src_SS.DB"), to(db, "Cpy_SS.DB");
    for (TTable *table : {&from, &to}) {
      table->Open();
      table->EmptyTable();
    }
    AppendTableRow(db, "Src_SS.DB", source);
    from.First();
    to.Append();
    to.CopyFieldsFrom(from);
    const TArchiveSourceLibraries libraries{&LibA, &LibB};
    try {
      for (TSetupUpdate update : updates)
        (Manager.*update)(from, to, libraries);
    } catch (...) {
      to.Cancel();
      throw;
    }
    to.Post();
    to.First();
    std::map<QString, QVariant> copy;
    for (const char *field : {"INTVAL2", "INTVAL5", "INTVAL7", "INTVAL8", "INTVAL9", "EXTRADATA1", "EXTRADATA2"})
      copy[field] = to.FieldByName(field).Value();
    return copy;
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

namespace {

// A harmonic injection source as its set-up keeps it: 32 bytes.
struct TInjectionEntry {
  int32_t TypeCode, SeqNo;
  float Setting;
  int32_t HarmonicCount, Library, KeyCode;
  bool ScaleByFundamental;
  float Value;
};

QByteArray InjectionBlob(const std::vector<TInjectionEntry> &sources) {
  QByteArray blob;
  int offset = 0;
  for (const TInjectionEntry &s : sources) {
    WriteIntegerToBlob(blob, s.TypeCode, offset);
    WriteIntegerToBlob(blob, s.SeqNo, offset + 4);
    WriteSingleToBlob(blob, s.Setting, offset + 8);
    WriteIntegerToBlob(blob, s.HarmonicCount, offset + 12);
    WriteIntegerToBlob(blob, s.Library, offset + 16);
    WriteIntegerToBlob(blob, s.KeyCode, offset + 20);
    WriteIntegerToBlob(blob, 0, offset + 24);
    WriteBooleanToBlob(blob, s.ScaleByFundamental, offset + 24);
    WriteSingleToBlob(blob, s.Value, offset + 28);
    offset += 32;
  }
  return blob;
}

// A transient event of the given kind whose bytes 16, 44 and 48 hold the values given; the
// other bytes carry a pattern that must travel unchanged.
QByteArray TransientEvent(int32_t kind, int32_t subKind, int32_t library, int32_t keyCode) {
  QByteArray event(198, '\0');
  for (int i = 0; i < event.size(); ++i)
    event[i] = char(i * 7 + 1);
  WriteIntegerToBlob(event, kind, 12);
  WriteIntegerToBlob(event, subKind, 16);
  WriteIntegerToBlob(event, keyCode, 44);
  WriteIntegerToBlob(event, library, 48);
  return event;
}

// The busbars of a G5/4 assessment: their count, then (busbar, library, key code) each.
QByteArray G54Busbars(const std::vector<std::array<int32_t, 3>> &busbars) {
  QByteArray blob;
  int offset = WriteIntegerToBlob(blob, int32_t(busbars.size()), 0);
  for (const auto &busbar : busbars)
    for (int32_t value : busbar)
      offset += WriteIntegerToBlob(blob, value, offset);
  return blob;
}

} // namespace

// LibB's cable1 is placed first (archive id 2), then LibA's XFMR (id 3); each source keeps
// its element, setting and fundamental value.
TEST_F(ZipArchiveLibManagerTest, InjectionSourcesPointAtTheArchiveKeys) {
  const std::vector<TInjectionEntry> sources{{tcCable, 1, 1.5f, 0, 2, TqvLibCode::Make(8, 1), true, 2.5f},
                                             {tcCable, 2, 0.5f, 0, 1, TqvLibCode::Make(3, 1), false, 0.0f}};
  const auto copy = CopySetup({{"STUDYTYPE", 3}, {"INTVAL2", 2}, {"EXTRADATA1", InjectionBlob(sources)}},
                              {&TZipArchiveLibManager::UpdateInjectionLibraryRecord});
  std::vector<TInjectionEntry> expected = sources;
  expected[0].Library = expected[1].Library = 1;
  expected[0].KeyCode = TqvLibCode::Make(2, 1);
  expected[1].KeyCode = TqvLibCode::Make(3, 1);
  EXPECT_EQ(copy.at("INTVAL2").toInt(), 2);
  EXPECT_EQ(copy.at("EXTRADATA1").toByteArray(), InjectionBlob(expected));
  ApplyUpdates(Tables);
  const std::map<int, std::pair<QString, int>> keys{{2, {"cable1", 1}}, {3, {"XFMR", 1}}};
  EXPECT_EQ(ArchiveKeys(), keys);
}

// Only events that switch a machine's model (kind 3, model change 4) hold a key: LibB's
// ABCDEFGHIJKL becomes archive key 2, version 2 of LibA's CABLE1 archive key 3.
TEST_F(ZipArchiveLibManagerTest, TransientModelChangesPointAtTheArchiveKeys) {
  const std::vector<QByteArray> events{TransientEvent(3, 4, 2, TqvLibCode::Make(9, 1)),
                                       TransientEvent(3, 2, 2, TqvLibCode::Make(9, 1)),
                                       TransientEvent(5, 4, 2, TqvLibCode::Make(9, 1)),
                                       TransientEvent(3, 4, 1, TqvLibCode::Make(2, 2))};
  const QByteArray blob = events[0] + events[1] + events[2] + events[3];
  const auto copy = CopySetup({{"STUDYTYPE", 4}, {"INTVAL7", 4}, {"EXTRADATA1", blob}},
                              {&TZipArchiveLibManager::UpdateTransientLibraryRecord});
  const QByteArray expected = TransientEvent(3, 4, 1, TqvLibCode::Make(2, 1)) + events[1] + events[2] +
                              TransientEvent(3, 4, 1, TqvLibCode::Make(3, 2));
  EXPECT_EQ(copy.at("EXTRADATA1").toByteArray(), expected);
  ApplyUpdates(Tables);
  const std::map<int, std::pair<QString, int>> keys{{2, {"ABCDEFGHIJKL", 1}}, {3, {"CABLE1", 2}}};
  EXPECT_EQ(ArchiveKeys(), keys);
}

// The assessment's own key is re-pointed from assessment 1 on, its busbars' keys with
// assessment 2. LibA's XFMR becomes archive key 2, which LibB's XFMR of the same data shares;
// version 2 of LibA's CABLE1 becomes archive key 3.
TEST_F(ZipArchiveLibManagerTest, G54AssessmentKeysPointAtTheArchiveKeys) {
  const QByteArray busbars = G54Busbars({{3, 2, TqvLibCode::Make(7, 1)}, {4, 1, TqvLibCode::Make(2, 2)}});
  struct Case {
    int assessment;
    int library, code;
    QByteArray busbars;
  };
  const Case cases[] = {
      {0, 1, TqvLibCode::Make(3, 1), busbars},
      {1, 1, TqvLibCode::Make(2, 1), busbars},
      {2, 1, TqvLibCode::Make(2, 1),
       G54Busbars({{3, 1, TqvLibCode::Make(2, 1)}, {4, 1, TqvLibCode::Make(3, 2)}})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.assessment);
    const auto copy = CopySetup({{"STUDYTYPE", 8},
                                 {"INTVAL5", c.assessment},
                                 {"INTVAL8", 1},
                                 {"INTVAL9", TqvLibCode::Make(3, 1)},
                                 {"EXTRADATA2", busbars}},
                                {&TZipArchiveLibManager::UpdateG54LibraryRecord});
    EXPECT_EQ(copy.at("INTVAL8").toInt(), c.library);
    EXPECT_EQ(copy.at("INTVAL9").toInt(), c.code);
    EXPECT_EQ(copy.at("EXTRADATA2").toByteArray(), c.busbars);
  }
  ApplyUpdates(Tables);
  const std::map<int, std::pair<QString, int>> keys{{2, {"XFMR", 1}}, {3, {"CABLE1", 2}}};
  EXPECT_EQ(ArchiveKeys(), keys);
}

// Lists counting more entries than their blobs hold are refused, not read past their end.
TEST_F(ZipArchiveLibManagerTest, SetupListsCountingBeyondTheirDataAreRefused) {
  struct Case {
    const char *what;
    TRowValues row;
    TSetupUpdate update;
    const char *says;
  };
  const Case cases[] = {
      {"injection sources",
       {{"STUDYTYPE", 3}, {"INTVAL2", 3}, {"EXTRADATA1", InjectionBlob({{tcCable, 1, 1, 0, 1, 0, false, 0}})}},
       &TZipArchiveLibManager::UpdateInjectionLibraryRecord,
       "UpdateInjectionLibraryRecord: Error in updating library record:TInjSrcColl.LoadFromRecord: Damaged blob"},
      {"transient events",
       {{"STUDYTYPE", 4}, {"INTVAL7", 2}, {"EXTRADATA1", TransientEvent(3, 4, 1, TqvLibCode::Make(3, 1))}},
       &TZipArchiveLibManager::UpdateTransientLibraryRecord,
       "UpdateTransientLibraryRecord: Error in updating library record:The study set-up row lists 2 events"},
      {"G5/4 busbars",
       {{"STUDYTYPE", 8}, {"INTVAL5", 2}, {"INTVAL8", 1}, {"INTVAL9", TqvLibCode::Make(3, 1)},
        {"EXTRADATA2", G54Busbars({{3, 1, TqvLibCode::Make(3, 1)}}).left(12)}},
       &TZipArchiveLibManager::UpdateG54LibraryRecord, "TG54AssessBusbarColl.LoadFromRecord: Damaged blob"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    try {
      CopySetup(c.row, {c.update});
      ADD_FAILURE() << "no failure";
    } catch (const Exception &e) {
      EXPECT_TRUE(QString(e.what()).startsWith(c.says)) << e.what();
    }
  }
}
