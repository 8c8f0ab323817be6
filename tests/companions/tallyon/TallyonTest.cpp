#include "companions/tallyon/Tallyon.h"

#include "library/core/LibraryTables.h"
#include "platform/tables/DBEngineError.h"
#include "tests/support/KeyUsageFixture.h"
#include "tests/support/FailingTableWrites.h"

#include <gtest/gtest.h>

namespace {

class TallyonTest : public KeyUsageTest {
protected:
  const TLibraryKey *Key(TTallyon &tallyon, int id) {
    for (const auto &key : tallyon.LibraryKeys())
      if (key->Id == id)
        return key.get();
    return nullptr;
  }
  TTallyon Tallyon;
};

TEST_F(TallyonTest, ASecondLibraryStoredByNameAloneIsTheNetworksSecond) {
  MakeLibrary(NetsFolder(), "Beside");
  AddKey(NetsFolder(), "Beside", 2, "CAB-B", tcCable, 0, 1);
  Nets().AddNetwork(1, "Feeder", LibFolder() + "Lib", "Beside");
  AddSlot(1, 1, 1, 2, 1, 2);
  Tallyon.Execute(NetsFolder(), "Beside", NetsFolder(), "Grid", 1);
  EXPECT_EQ(Tallyon.LibraryNumber(), 2);
  ASSERT_NE(Key(Tallyon, 2), nullptr);
  EXPECT_TRUE(Key(Tallyon, 2)->InUse);
  EXPECT_TRUE(Boxes.Texts().empty());
}

// The current version is checked first, then the older ones upwards.
TEST_F(TallyonTest, VersionsInUseListTheCurrentOneFirstThenTheOlderOnesUpwards) {
  AddKey(LibFolder(), "Lib", 2, "CAB-3", tcCable, 0, 3);
  AddKey(LibFolder(), "Lib", 3, "CAB-FREE", tcCable, 0, 3);
  Nets().AddNetwork(1, "Feeder", LibFolder() + "Lib");
  AddSlot(1, 1, 1, 2, 1, 1);
  AddSlot(1, 2, 1, 2, 3, 1);
  // A deleted element, and the same code for library 2, use nothing.
  AddSlot(1, 3, 1, 2, 2, 1, -1);
  AddSlot(1, 4, 1, 2, 2, 2);
  Tallyon.Execute(LibFolder(), "Lib", NetsFolder(), "Grid", 1);
  ASSERT_NE(Key(Tallyon, 2), nullptr);
  EXPECT_EQ(Key(Tallyon, 2)->VersionsInUse, (QStringList{"3", "1"}));
  EXPECT_TRUE(Key(Tallyon, 2)->InUse);
  EXPECT_FALSE(Key(Tallyon, 3)->InUse);
  EXPECT_TRUE(Key(Tallyon, 3)->VersionsInUse.isEmpty());
}

TEST_F(TallyonTest, AKeyIsUsedThroughAnyOfItsFourSlotsForItsOwnLibraryNumberOnly) {
  struct Case {
    int Slot;
    int Library;
    bool Used;
  } cases[] = {{3, 1, true}, {3, 2, false}, {4, 1, true}, {1, 0, false}};
  AddKey(LibFolder(), "Lib", 2, "TX-1", tcTransformer, 0, 1);
  Nets().AddNetwork(1, "Feeder", LibFolder() + "Lib", LibFolder() + "Other");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Slot * 10 + c.Library);
    ClearElements();
    AddSlot(1, 1, c.Slot, 2, 1, c.Library);
    Tallyon.Execute(LibFolder(), "Lib", NetsFolder(), "Grid", 1);
    ASSERT_NE(Key(Tallyon, 2), nullptr);
    EXPECT_EQ(Key(Tallyon, 2)->InUse, c.Used);
  }
}

// A trip unit is used while the current data row of a live breaker key names it, whichever
// version is asked about; an older row of a breaker or a deleted breaker does not count.
TEST_F(TallyonTest, ATripUnitIsUsedWhileALiveBreakersCurrentDataNamesIt) {
  AddKey(LibFolder(), "Lib", 3, "TU-LIVE", tcProtectionDevice, 17, 2);
  AddKey(LibFolder(), "Lib", 4, "TU-OLD", tcProtectionDevice, 18, 1);
  AddKey(LibFolder(), "Lib", 5, "TU-DEAD", tcProtectionDevice, 19, 1);
  AddKey(LibFolder(), "Lib", 10, "ACB", tcSwitch, 2, 2);
  AddKey(LibFolder(), "Lib", 11, "ACB-GONE", tcSwitch, 2, 1, "desc", KeyStatusDeleted);
  AddData(LibFolder(), "Lib", 10, 2, 1, tcSwitch, 2, {{"INTVAL2", 3}});
  AddData(LibFolder(), "Lib", 10, 1, 1, tcSwitch, 2, {{"INTVAL1", 4}});
  AddData(LibFolder(), "Lib", 11, 1, 1, tcSwitch, 2, {{"INTVAL1", 5}});
  Nets().AddNetwork(1, "Feeder", LibFolder() + "Lib");
  Tallyon.Execute(LibFolder(), "Lib", NetsFolder(), "Grid", 1);
  EXPECT_EQ(Key(Tallyon, 3)->VersionsInUse, (QStringList{"2", "1"}));
  EXPECT_FALSE(Key(Tallyon, 4)->InUse);
  EXPECT_FALSE(Key(Tallyon, 5)->InUse);
}

TEST_F(TallyonTest, KeysAreListedByTypeSubclassAndName) {
  AddKey(LibFolder(), "Lib", 2, "b-line", tcLine, 0, 1);
  AddKey(LibFolder(), "Lib", 3, "A-LINE", tcLine, 0, 1);
  AddKey(LibFolder(), "Lib", 4, "A-CABLE", tcCable, 0, 1, "gone", KeyStatusDeleted);
  Nets().AddNetwork(1, "Feeder", LibFolder() + "Lib");
  Tallyon.Execute(LibFolder(), "Lib", NetsFolder(), "Grid", 1);
  QStringList names;
  for (const auto &key : Tallyon.LibraryKeys())
    if (key->Id != LibraryHeaderKeyId)
      names << key->Name;
  EXPECT_EQ(names, (QStringList{"A-LINE", "b-line", "A-CABLE"}));
  EXPECT_TRUE(Key(Tallyon, 4)->Deleted);
  EXPECT_EQ(Key(Tallyon, 4)->TypeCodeAsString, ElementTypeName(tcCable, 0));
}

TEST_F(TallyonTest, InputsItCannotScanAreSaidAndScanNothing) {
  Nets().AddNetwork(1, "Feeder", LibFolder() + "Lib", "Other");
  Tallyon.Execute(LibFolder(), "Lib", NetsFolder(), "Grid", 0);
  Tallyon.Execute(LibFolder(), "Unknown", NetsFolder(), "Grid", 1);
  EXPECT_EQ(Boxes.Texts(),
            (std::vector<QString>{"Error in Tallyon: Attempted to execute but parameters were not passed in",
                                  "The library called Unknown is not used by the selected network, which uses Library "
                                  "1: " + LibFolder() + "Lib, and library 2: Other"}));
  EXPECT_TRUE(Tallyon.LibraryKeys().empty());
  EXPECT_EQ(Tallyon.LibraryNumber(), 0);
}

// Unused keys go from both tables; the library's header key, keys this network uses and keys
// only another network of the database uses stay.
TEST_F(TallyonTest, DeletingKeepsTheHeaderAndKeysAnyNetworkOfTheDatabaseUses) {
  for (int id : {2, 3, 4})
    AddKey(LibFolder(), "Lib", id, QStringLiteral("KEY-%1").arg(id), tcCable, 0, 1);
  AddKey(LibFolder(), "Lib", 5, "KEY-DEL", tcCable, 0, 1, "desc", KeyStatusDeleted);
  for (int id : {1, 2, 3, 4, 5})
    AddData(LibFolder(), "Lib", id, 1, 1, tcCable, 0);
  Nets().AddNetwork(1, "Feeder", LibFolder() + "Lib");
  Nets().AddNetwork(2, "Works", LibFolder() + "Lib");
  AddSlot(1, 1, 1, 2, 1, 1);
  AddSlot(2, 1, 1, 3, 1, 1);
  Tallyon.Execute(LibFolder(), "Lib", NetsFolder(), "Grid", 1);
  EXPECT_FALSE(Key(Tallyon, 3)->InUse);
  EXPECT_EQ(Tallyon.DeleteAllUnused(), 2);
  EXPECT_EQ(KeyIds("Lib_KT.DB"), (std::set<int>{1, 2, 3}));
  EXPECT_EQ(KeyIds("Lib_LD.DB"), (std::set<int>{1, 2, 3}));
  Tallyon.Execute();
  EXPECT_EQ(Tallyon.DeleteAllUnused(), 0);
}

TEST_F(TallyonTest, ALibraryNamedWithADoubleQuoteIsScannedAndCleared) {
  const QString name = QStringLiteral("Plant \"A\"");
  MakeLibrary(LibFolder(), name);
  AddKey(LibFolder(), name, 2, "USED", tcCable, 0, 1);
  AddKey(LibFolder(), name, 3, "FREE", tcCable, 0, 1);
  Nets().AddNetwork(1, "Feeder", LibFolder() + name);
  AddSlot(1, 1, 1, 2, 1, 1);
  Tallyon.Execute(LibFolder(), name, NetsFolder(), "Grid", 1);
  EXPECT_EQ(Tallyon.LibraryNumber(), 1);
  EXPECT_TRUE(Key(Tallyon, 2)->InUse);
  EXPECT_EQ(Tallyon.DeleteAllUnused(), 1);
  EXPECT_EQ(KeyIds(name + "_KT.DB"), (std::set<int>{1, 2}));
}

TEST_F(TallyonTest, ADataTableThatCannotBeWrittenLeavesTheKeyTableWhole) {
  AddKey(LibFolder(), "Lib", 2, "FREE", tcCable, 0, 1);
  AddData(LibFolder(), "Lib", 2, 1, 1, tcCable, 0);
  Nets().AddNetwork(1, "Feeder", LibFolder() + "Lib");
  Tallyon.Execute(LibFolder(), "Lib", NetsFolder(), "Grid", 1);
  {
    TFailingTableWrites disk;
    disk.Fail("Lib_LD.DB");
    EXPECT_THROW(Tallyon.DeleteAllUnused(), EDBEngineError);
  }
  EXPECT_EQ(KeyIds("Lib_KT.DB"), (std::set<int>{1, 2}));
  EXPECT_EQ(KeyIds("Lib_LD.DB"), std::set<int>{2});
}

} // namespace
