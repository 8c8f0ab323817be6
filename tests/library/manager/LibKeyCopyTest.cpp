#include "library/manager/LibKeyCopy.h"

#include "foundation/LibDBTables.h"
#include "library/shared/LibKeyStaging.h"
#include "tests/support/LibKeyCopyFixture.h"

#include <QFile>

namespace {

// A copy whose data-row copy fails at the key given, or whose renumbering fails after it
// has renumbered: the faults a full disk or a broken row would raise half way.
class TFailingKeyCopy : public TLibKeyCopy {
public:
  using TLibKeyCopy::TLibKeyCopy;
  int FailDataRowsOf = 0;
  bool FailRenumbering = false;

protected:
  void CopyDataRows(int sourceKeyId, int version, int newKeyId) override {
    TLibKeyCopy::CopyDataRows(sourceKeyId, version, newKeyId);
    if (sourceKeyId == FailDataRowsOf)
      throw Exception("disk full");
  }
  void RenumberTripUnits(const TSharedKeySelection &keys) override {
    TLibKeyCopy::RenumberTripUnits(keys);
    if (FailRenumbering)
      throw Exception("disk full");
  }
};

} // namespace

TEST_F(LibKeyCopyTest, KeysTakeTheNextIdsInKindOrderWithTheirCurrentVersionAsVersionOne) {
  AddSourceKey(5, "C5", tcCable, 0);
  AddSourceKey(9, "L9", tcLine, 0);
  // Line 7 is at version 3: versions 1 and 3 are stored, 3 is the current one.
  AddKey(LibFolder(), "Lib", 7, "L7", tcLine, 0, 3, "desc");
  AddData(LibFolder(), "Lib", 7, 1, 0, tcLine, 0, {{"REALVAL1", 1.0}});
  AddData(LibFolder(), "Lib", 7, 3, 0, tcLine, 0, {{"REALVAL1", 3.0}});
  AddData(LibFolder(), "Lib", 7, 3, 1, tcLine, 0, {{"REALVAL1", 3.5}});
  TSharedKeySelection keys;
  Select(keys, tcCable, 0, 5, "C5");
  Select(keys, tcLine, 0, 9, "L9");
  Select(keys, tcLine, 0, 7, "L7", 3);
  CopyWith(keys);

  struct TCase {
    int NewId;
    const char *Name;
  };
  for (const TCase &c : {TCase{41, "L7"}, TCase{42, "L9"}, TCase{43, "C5"}}) {
    EXPECT_EQ(TargetKey(c.NewId, "KEYNAME").toString(), c.Name);
    EXPECT_EQ(TargetKey(c.NewId, "CURRENT_VERSION").toInt(), 1) << c.Name;
    EXPECT_EQ(TargetKey(c.NewId, "START_ID").toString(), "tester") << c.Name;
    EXPECT_EQ(TargetKey(c.NewId, "STARTDATE").toDate(), QDate(2026, 3, 4)) << c.Name;
    EXPECT_TRUE(TargetKey(c.NewId, "KEYMEMO").toString().startsWith("Copied from the library " + LibFolder() + "Lib by tester at "))
        << c.Name;
  }
  // Only the current version's two rows came, as version 1.
  EXPECT_EQ(TargetData(41, 1, 0, "REALVAL1").toDouble(), 3.0);
  EXPECT_EQ(TargetData(41, 1, 1, "REALVAL1").toDouble(), 3.5);
  EXPECT_FALSE(TargetData(41, 3, 0, "REALVAL1").isValid());
  EXPECT_EQ(TargetRows("LD"), 1 + 2 + 1 + 1);
  std::vector<int> newIds;
  for (const TSelectedLibKey &key : keys.Entries())
    newIds.push_back(key.NewKeyId);
  EXPECT_EQ(newIds, std::vector<int>({41, 42, 43}));
}

TEST_F(LibKeyCopyTest, BreakersBringTheTripUnitsTheTargetLacksAndNameTheTargetsKeys) {
  AddBreakerWithTripUnits();
  for (bool tripUnitSelected : {false, true}) {
    SCOPED_TRACE(tripUnitSelected);
    // The target holds a live "tu7" with trip unit 7's data as key 45, and nothing like 9.
    UseNewTarget();
    AddTargetKey(45, "tu7", tcProtectionDevice, 17, KeyStatusLive, {{"REALVAL1", 70.0}});
    TSharedKeySelection keys;
    Select(keys, tcSwitch, 1, 20, "CB20");
    if (tripUnitSelected)
      Select(keys, tcProtectionDevice, 18, 9, "TU9");
    CopyWith(keys);
    EXPECT_EQ(TargetRows("KT"), 3 + 2);
    EXPECT_EQ(TargetKey(46, "KEYNAME").toString(), "CB20");
    EXPECT_EQ(TargetKey(47, "KEYNAME").toString(), "TU9");
    EXPECT_EQ(TargetData(47, 1, 0, "REALVAL1").toDouble(), 90.0);
    EXPECT_EQ(TargetData(46, 1, 1, "INTVAL1").toInt(), 45);
    EXPECT_EQ(TargetData(46, 1, 1, "INTVAL2").toInt(), 47);
    EXPECT_EQ(TargetData(46, 1, 2, "INTVAL1").toInt(), 0);
    EXPECT_EQ(TargetData(46, 1, 2, "INTVAL2").toInt(), -1);
  }
}

TEST_F(LibKeyCopyTest, ATripUnitOfOtherDataUnderTheSameNameIsCopiedAndRenamedFirst) {
  AddBreakerWithTripUnits();
  AddTargetKey(45, "TU7", tcProtectionDevice, 17, KeyStatusLive, {{"REALVAL1", 71.0}});
  TSharedKeySelection keys;
  Select(keys, tcSwitch, 1, 20, "CB20");
  TLibDBTables source;
  ASSERT_TRUE(source.OpenLibraryTables("Lib", LibFolder(), false, false, false, false));
  TLibDBTables target;
  ASSERT_TRUE(target.OpenLibraryTables("Tgt", TgtFolder(), true, false, false, false));
  TLibKeyCopy copy(source, target, TLibraryWriter{"tester", 0, QDate(2026, 3, 4)});
  copy.AddTripUnits(keys);
  // The name check sees the trip units the breaker brings: 7's name is taken.
  ASSERT_EQ(MarkTakenKeyNames(keys, target.KeyTable()), 1);
  TSelectedLibKey *tripUnit = keys.Find({tcProtectionDevice, 17, 7});
  ASSERT_TRUE(tripUnit && tripUnit->Rename);
  tripUnit->KeyName = "TU7B";
  copy.Copy(keys);
  target.CloseLibraryTables();
  EXPECT_EQ(TargetKey(tripUnit->NewKeyId, "KEYNAME").toString(), "TU7B");
  EXPECT_EQ(TargetData(keys.Find({tcSwitch, 1, 20})->NewKeyId, 1, 1, "INTVAL1").toInt(), tripUnit->NewKeyId);
}

TEST_F(LibKeyCopyTest, ATargetWithOrphanDataRowsIsRefusedAndNamesThem) {
  AddSourceKey(5, "C5", tcCable, 0);
  AddData(TgtFolder(), "Tgt", 15, 1, 0, tcLine, 0);
  AddData(TgtFolder(), "Tgt", 12, 1, 0, tcLine, 0);
  AddData(TgtFolder(), "Tgt", 12, 1, 1, tcLine, 0);
  EXPECT_EQ(OrphanLibraryDataKeys("Tgt", TgtFolder()), QList<int>({12, 15}));
  const QByteArray before = TargetBytes();
  auto window = Window();
  TSharedKeySelection keys;
  Select(keys, tcCable, 0, 5, "C5");
  EXPECT_FALSE(window->LoadKeysFromLibrary(keys, LibFolder() + "Lib", TgtFolder() + "Tgt"));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("KeyID values without their keys: 12,15.")) << Boxes.Texts()[0].toStdString();
  EXPECT_EQ(TargetBytes(), before);
}

TEST_F(LibKeyCopyTest, AFaultHalfWayLeavesTheTargetAsItWas) {
  AddBreakerWithTripUnits();
  AddSourceKey(5, "C5", tcCable, 0);
  struct TCase {
    const char *What;
    int FailDataRowsOf;
    bool FailRenumbering;
  };
  for (const TCase &c : {TCase{"data rows of a later key", 9, false}, TCase{"renumbering", 0, true}}) {
    SCOPED_TRACE(c.What);
    const QByteArray before = TargetBytes();
    TSharedKeySelection keys;
    Select(keys, tcSwitch, 1, 20, "CB20");
    Select(keys, tcCable, 0, 5, "C5");
    EXPECT_THROW(CopyWith<TFailingKeyCopy>(keys,
                                           [&c](TFailingKeyCopy &copy) {
                                             copy.FailDataRowsOf = c.FailDataRowsOf;
                                             copy.FailRenumbering = c.FailRenumbering;
                                           }),
                 Exception);
    EXPECT_EQ(TargetBytes(), before);
    for (const TSelectedLibKey &key : keys.Entries())
      EXPECT_EQ(key.NewKeyId, 0) << key.KeyName.toStdString();
  }
}

TEST_F(LibKeyCopyTest, NamesTakenByLiveKeysOfTheKindAskForNewNames) {
  struct TCase {
    const char *TargetName;
    int TypeCode;
    int Status;
    bool Asks;
  };
  const TCase cases[] = {{"CAB1", tcCable, KeyStatusLive, true},
                         {"cab1", tcCable, KeyStatusLive, true},
                         {"CAB1", tcLine, KeyStatusLive, false},
                         {"CAB1", tcCable, KeyStatusDeleted, false}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.TargetName << " " << c.TypeCode << " " << c.Status);
    UseNewTarget();
    AddTargetKey(41, c.TargetName, c.TypeCode, 0, c.Status);
    TSharedKeySelection keys;
    Select(keys, tcCable, 0, 5, "CAB1");
    TTable targetKeys(TDatabase(TgtFolder()), "Tgt_KT.DB");
    targetKeys.Open();
    EXPECT_EQ(MarkTakenKeyNames(keys, targetKeys), c.Asks ? 1 : 0);
    EXPECT_EQ(keys.Find({tcCable, 0, 5})->Rename, c.Asks);
    // A new name is checked against keys of every kind and status.
    EXPECT_EQ(CountKeysNamed("Tgt", TgtFolder(), "Cab1"), 1);
  }
}

TEST_F(LibKeyCopyTest, LoadingOntoATakenNameWritesNothing) {
  AddSourceKey(5, "CAB1", tcCable, 0);
  AddSourceKey(6, "CAB2", tcCable, 0);
  AddTargetKey(41, "cab2", tcCable, 0);
  const QByteArray before = TargetBytes();
  auto window = Window();
  TSharedKeySelection keys;
  Select(keys, tcCable, 0, 5, "CAB1");
  Select(keys, tcCable, 0, 6, "CAB2");
  EXPECT_FALSE(window->LoadKeysFromLibrary(keys, LibFolder() + "Lib", TgtFolder() + "Tgt"));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("named CAB2")) << Boxes.Texts()[0].toStdString();
  EXPECT_EQ(TargetBytes(), before);
  // Renamed, the same keys go through.
  keys.Find({tcCable, 0, 6})->Rename = true;
  keys.Find({tcCable, 0, 6})->KeyName = "CAB2B";
  EXPECT_TRUE(window->LoadKeysFromLibrary(keys, LibFolder() + "Lib", TgtFolder() + "Tgt"));
  EXPECT_EQ(TargetKey(43, "KEYNAME").toString(), "CAB2B");
}

// The stager a block paste calls gets each key as the pasted element uses it: kind, id, the
// version the element uses, and the element's own status as subclass (0 for a trip unit). A
// breaker then comes as that version, once, and lists the copies of its trip units made beside
// it, each trip unit copied once.
TEST_F(LibKeyCopyTest, APastedBreakerComesAsTheVersionItsElementUsesListingItsTripUnitsCopies) {
  // Breaker 20 is at version 2; the element uses version 1, whose row 1 names trip units 7 and 9.
  AddKey(LibFolder(), "Lib", 20, "CB20", tcSwitch, 1, 2);
  AddData(LibFolder(), "Lib", 20, 1, 0, tcSwitch, 1, {{"REALVAL1", 1.0}});
  AddData(LibFolder(), "Lib", 20, 1, 1, tcSwitch, 1, {{"INTVAL1", 7}, {"INTVAL2", 9}});
  AddData(LibFolder(), "Lib", 20, 2, 0, tcSwitch, 1, {{"REALVAL1", 2.0}});
  AddData(LibFolder(), "Lib", 20, 2, 1, tcSwitch, 1, {{"INTVAL1", 0}, {"INTVAL2", -1}});
  AddSourceKey(7, "TU7", tcProtectionDevice, 17, {{0, {{"REALVAL1", 70.0}}}});
  AddSourceKey(9, "TU9", tcProtectionDevice, 18, {{0, {{"REALVAL1", 90.0}}}});
  InstallLibraryKeyStaging();
  std::vector<TStagedLibKey> keys = {{tcSwitch, 1, 20, 1, "CB20"},
                                     {tcProtectionDevice, 0, 7, 1, "TU7"},
                                     {tcProtectionDevice, 0, 9, 1, "TU9"}};
  {
    TLibDBTables source;
    ASSERT_TRUE(source.OpenLibraryTables("Lib", LibFolder(), false, true, false, false));
    TLibDBTables target;
    ASSERT_TRUE(target.OpenLibraryTables("Tgt", TgtFolder(), true, false, false, false));
    LibraryKeyStager()(source, target, keys);
    target.ApplyUpdates();
  }
  LibraryKeyStager() = {};
  const int breaker = keys[0].NewKeyId;
  EXPECT_EQ(TargetRows("KT"), 2 + 3);
  EXPECT_EQ(TargetData(breaker, 1, 0, "REALVAL1").toDouble(), 1.0);
  EXPECT_EQ(TargetData(breaker, 1, 1, "INTVAL1").toInt(), keys[1].NewKeyId);
  EXPECT_EQ(TargetData(breaker, 1, 1, "INTVAL2").toInt(), keys[2].NewKeyId);
  EXPECT_EQ(TargetData(keys[1].NewKeyId, 1, 0, "REALVAL1").toDouble(), 70.0);
  EXPECT_EQ(TargetData(keys[2].NewKeyId, 1, 0, "REALVAL1").toDouble(), 90.0);
}
