/*
 * Exercises a breaker's library record: its ratings by voltage, its trip unit combinations, and
 * the references by which a combination points to trip units stored under their own keys. A
 * breaker is saved to a key table and a data table, read back, compared and written as text. A
 * reference learns its key's version even where no device can be loaded, and falls back on a
 * stored name in that case. The fixture writes trip unit 3 before each of its tests, so that
 * references have a device to find.
 */
#include "protection/models/core/CbLibData.h"

#include "foundation/BlobRoutines.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/MsDevice.h"
#include "tests/support/LibraryTablesFixture.h"

#include <QTextStream>
#include <gtest/gtest.h>

namespace {

constexpr int TripUnitKey = 3;
constexpr int BreakerKey = 9;

// Returns the message of the exception the action throws, or an empty string if it throws none, so
// one comparison covers both refusal and success. Only Exception and its descendants are caught;
// anything else fails the test.
QString BreakerMessage(const std::function<void()> &action) {
  try {
    action();
  } catch (const Exception &e) {
    return e.Message();
  }
  return QString();
}

// An id of 0 leaves the numbering to the collection, which assigns one when the combination is
// added. Ownership passes to the collection with the unique_ptr.
std::unique_ptr<TCbTripUnit> Combination(const QString &name, const QString &description, int id = 0) {
  auto combination = std::make_unique<TCbTripUnit>();
  combination->SetName(name);
  combination->SetDescription(description);
  combination->Id = id;
  return combination;
}

QStringList CombinationNames(const TCbTripUnitColl &list) {
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    names << list.GetItem(i)->Name() + "/" + QString::number(list.GetItem(i)->Id);
  return names;
}

// A library "Lib" in the test's folder holding a thermal-magnetic trip unit (key 3).
class CbLibDataTest : public LibraryTablesTest {
protected:
  void SetUp() override {
    LibraryTablesTest::SetUp();
    TMsDevice_TripUnit unit;
    unit.SetSubclass(MsThermalMagneticTripUnit);
    unit.DeviceName = "TM 100";
    unit.Ratings.AddValue(80);
    unit.Ratings.AddValue(100);
    unit.KeyId = TripUnitKey;
    unit.KeyVersion = 1;
    // Append opens the row that the write call after it fills. The key row carries version 1,
    // which references later report, and the data row holds the device with its ratings 80 and
    // 100.
    Keys->Append();
    unit.WriteToLibKeyTable("maker", *Keys, QDate(2021, 3, 4), Writer);
    Data->Append();
    unit.WriteToLibDataTable(*Data, Writer);
  }
};

} // namespace

TEST(CbCurrentRatings, RatingsAreUniqueByVoltageAndSortedAndAnIcuEditStaysInPlace) {
  TCbCurrentRatingColl ratings;
  // The rows run in order on one collection, so the fourth collides with the first: 0.4150001 is
  // close enough to 0.415 to count as the same voltage. The refused rows must add nothing, which
  // the count of 3 confirms.
  const struct {
    double U, Icu, Ics;
    const char *Message;
  } cases[] = {
      {0.415, 50, 40, ""},
      {11, 25, 25, ""},
      {3.3, 40, 30, ""},
      {0.4150001, 60, 60, "The value of U [0.415] has already been specified. Duplicates are not allowed."},
      {0, 1, 1, "Please ensure that U is greater than zero"},
      {1, 0, 1, "Please ensure that Icu is greater than zero"},
      {1, 1, -1, "Please ensure that Ics is greater than zero"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(BreakerMessage([&] { ratings.AddRating(c.U, c.Icu, c.Ics); }), c.Message) << c.U;
  ASSERT_EQ(ratings.Count(), 3);
  EXPECT_EQ(ratings.GetItem(1).U, 3.3);
  // Keeping U at 3.3 must not be taken for a duplicate of the rating being edited.
  ratings.SetRating(1, 3.3, 45, 35);
  EXPECT_EQ(ratings.GetItem(1).Icu, 45);
  EXPECT_EQ(BreakerMessage([&] { ratings.SetRating(1, 11, 45, 35); }),
            "The value of U [11] has already been specified. Duplicates are not allowed.");
  // A refused edit leaves the old rating whole, so U is still 3.3 and not 11.
  EXPECT_EQ(ratings.GetItem(1).U, 3.3);
  // Raising U from 3.3 to 20 moves the rating past 11, from index 1 to index 2, so an index held
  // across an edit may point to another rating.
  ratings.SetRating(1, 20, 45, 35);
  EXPECT_EQ(ratings.GetItem(2).U, 20);

  // Ratings come back sorted whatever the order in the blob.
  QByteArray blob;
  // The blob starts with a four-byte count, followed by 24 bytes per rating: U and two more
  // doubles. The second rating therefore begins at 4 + 24 = 28.
  WriteIntegerToBlob(blob, 2, 0);
  for (auto [at, u] : {std::pair{4, 11.0}, std::pair{28, 0.4}}) {
    WriteDoubleToBlob(blob, u, at);
    WriteDoubleToBlob(blob, 10, at + 8);
    WriteDoubleToBlob(blob, 10, at + 16);
  }
  TCbCurrentRatingColl read;
  int position = 0;
  read.LoadFromBlob(blob, position);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.GetItem(0).U, 0.4);
}

TEST(CbTripUnits, CombinationsSortAsReadAndTakeTheNextFreeId) {
  TCbTripUnitColl list;
  list.AddCombination(Combination("Unit 10", "", 1));
  list.AddCombination(Combination("Unit 2", "", 5));
  // Names compare without regard to case, so this repeats "Unit 2" with the same empty description
  // and is dropped. The order is by number within the name, which puts 2 before 10.
  list.AddCombination(Combination("unit 2", ""));
  EXPECT_EQ(CombinationNames(list), QStringList({"Unit 2/5", "Unit 10/1"}));
  list.AddCombination(Combination("Unit 2", "long"));
  // A different description makes a new combination. Its id is one above the highest in use, 5 + 1
  // = 6; the gap from 2 to 4 is not filled.
  EXPECT_EQ(list.GetItem(1)->Id, 6);
  EXPECT_EQ(list.IndexOfId(5), 0);
  EXPECT_EQ(list.IndexOfNames("UNIT 2", "LONG"), 1);
  EXPECT_EQ(list.IndexOfNames("Unit 3", ""), -1);

  TCbTripUnit empty;
  EXPECT_EQ(empty.GetRatingLabel(), "Rating");
  EXPECT_EQ(empty.GetRatingColl(), nullptr);
  EXPECT_EQ(empty.GetSubclass(), -1);

  const struct {
    const char *Table;
    const char *Prefix;
  } prefixes[] = {{"MyLib_LD.DB", "MyLib"}, {"MyLib_LD", "MyLib"}};
  for (const auto &p : prefixes)
    EXPECT_EQ(TCbTripUnitColl::LibraryPrefixOf(p.Table), p.Prefix) << p.Table;
}

TEST(CbLibData, SubclassIsOneToSix) {
  TCbLibData breaker;
  breaker.SetSubClass(4);
  for (int bad : {0, 7})
    EXPECT_EQ(BreakerMessage([&] { breaker.SetSubClass(bad); }),
              QString(" TCbLibData.SetSubClass: invalid subclass: %1").arg(bad));
  EXPECT_EQ(breaker.SubClass(), 4);
  breaker.KeyVersion = 1;
  // These tables are never opened, so the missing key has to be reported before Save needs them.
  TTable unopened(TDatabase(QStringLiteral("/nonexistent")), QStringLiteral("None_KT.DB"));
  EXPECT_EQ(BreakerMessage([&] { breaker.Save(unopened, unopened, TLibraryWriter()); }),
            "TCbLibData.Save: KeyID has not been set.");
}

TEST_F(CbLibDataTest, TripUnitReferencesReadTheirKeyAndLoadTheDeviceOnDemand) {
  TTripUnit known;
  // The blanks around the library name must not stop the lookup. The library is given before the
  // key, because the key's version can be found only in that library's key table.
  known.SetLibrary(" Lib ", Root());
  known.SetKeyId(TripUnitKey);
  EXPECT_EQ(known.KeyVersion(), 1);
  EXPECT_FALSE(known.KeyDeleted());
  EXPECT_EQ(known.GetName(), "TM 100");
  EXPECT_EQ(known.GetReleaseTypeText(), "Thermal-magnetic");
  ASSERT_NE(known.GetRatingList(), nullptr);
  EXPECT_EQ(known.GetRatingList()->Count(), 2);

  // Key 99 has no key row: the version is -1, the key counts as deleted, and the name comes from
  // StoredName.
  TTripUnit unknown;
  unknown.SetLibrary("Lib", Root());
  unknown.StoredName = "From import";
  unknown.SetKeyId(99);
  EXPECT_EQ(unknown.KeyVersion(), -1);
  EXPECT_TRUE(unknown.KeyDeleted());
  EXPECT_FALSE(unknown.EnsureLoaded());
  EXPECT_EQ(unknown.GetName(), "From import");
  EXPECT_EQ(unknown.GetSubclass(), -1);

  // A key without its data row loads no device: the name stays the stored one, also when asked
  // for before anything else.
  Keys->Append();
  Keys->FieldByName("KEYID").SetAsInteger(TripUnitKey + 1);
  Keys->FieldByName("KEYNAME").SetAsString("No rows");
  Keys->FieldByName("CURRENT_VERSION").SetAsInteger(1);
  Keys->Post();
  TTripUnit rowless;
  rowless.SetLibrary("Lib", Root());
  rowless.StoredName = "Stored";
  rowless.SetKeyId(TripUnitKey + 1);
  EXPECT_EQ(rowless.KeyVersion(), 1);
  // The key row's own name, "No rows", is not used as a substitute. Asking again after the failed
  // load checks that the failure changes nothing.
  EXPECT_EQ(rowless.GetName(), "Stored");
  EXPECT_FALSE(rowless.EnsureLoaded());
  EXPECT_EQ(rowless.GetName(), "Stored");

  // The name read alone is the loaded device's, and is forgotten with the key.
  TTripUnit named;
  named.SetLibrary("Lib", Root());
  named.SetKeyId(TripUnitKey);
  EXPECT_EQ(named.GetName(), "TM 100");
  EXPECT_TRUE(named.EnsureLoaded());
  EXPECT_EQ(named.GetName(), "TM 100");
  named.StoredName = "Stored";
  // Changing the key has to discard the cached "TM 100"; otherwise the reference would show the
  // previous device's name for a key that has no device.
  named.SetKeyId(TripUnitKey + 1);
  EXPECT_EQ(named.GetName(), "Stored");

  TTripUnit noLibrary;
  // Without a library the key is kept but cannot be looked up, so HasKey is true while the version
  // stays -1.
  noLibrary.SetKeyId(TripUnitKey);
  EXPECT_EQ(noLibrary.KeyVersion(), -1);
  EXPECT_TRUE(noLibrary.HasKey());
  EXPECT_FALSE(noLibrary.EnsureLoaded());
}

TEST_F(CbLibDataTest, BreakerRoundTripsThroughItsRowsWithItsCombinations) {
  TRecordedMessageBoxes boxes;
  TCbLibData breaker;
  breaker.SetSubClass(2);
  breaker.KeyId = BreakerKey;
  breaker.KeyVersion = 1;
  breaker.Name = "ACB 630";
  breaker.RatedVoltage = 0.415;
  breaker.RatedCurrent = 630;
  breaker.ShuntTripAllowed = true;
  breaker.ShuntTripOperateTime = 40;
  breaker.CurrentRatings.AddRating(0.415, 50, 50);
  auto combination = Combination("TM set", "phase only", 5);
  // The combination is given its library before its phase reference gets a key, as that reference
  // needs a library to search.
  combination->SetLibrary("Lib", Root());
  combination->Phase.SetKeyId(TripUnitKey);
  breaker.TripUnits.AddCombination(std::move(combination));
  breaker.TripUnits.AddCombination(Combination("Spare", "", 1));
  Keys->Append();
  Data->Append();
  breaker.Save(*Keys, *Data, Writer);

  TCbLibData read;
  // Both tables are placed on the breaker's rows before loading. The data key is made of key,
  // version and row number, with row 0 as the breaker's first row.
  ASSERT_TRUE(Keys->FindKey({BreakerKey}));
  ASSERT_TRUE(Data->FindKey({BreakerKey, 1, 0}));
  read.LoadFromLibrary(*Keys, *Data, BreakerKey, 1, Root());
  QStringList lines;
  EXPECT_FALSE(read.ListDifferences(breaker, lines)) << lines.join("\n").toStdString();
  EXPECT_TRUE(read.CurvesIncludeOpeningTime);
  ASSERT_EQ(read.TripUnits.Count(), 2);
  TCbTripUnit *loaded = read.TripUnits.GetItem(read.TripUnits.IndexOfId(5));
  EXPECT_EQ(loaded->GetRatingLabel(), "Rating");
  ASSERT_NE(loaded->GetRatingColl(), nullptr);
  EXPECT_EQ(loaded->GetRatingColl()->Count(), 2); // the trip unit's own ratings
  // The saved ids 1 and 5 survive the round trip, so the next one is 6, as it would be in a
  // collection built in memory.
  EXPECT_EQ(read.TripUnits.NextId(), 6);
  read.TripUnits.AddCombination(Combination("New", ""));
  EXPECT_EQ(read.TripUnits.GetItem(read.TripUnits.IndexOfNames("New", ""))->Id, 6);

  const QStringList text = breaker.WriteToText().split("\r\n");
  // Each of the four lines ends in a line break, so the split gives an empty fifth part. "Spare"
  // comes before "TM set" although it was added later, because combinations are sorted by name.
  ASSERT_EQ(text.size(), 5);
  EXPECT_EQ(text[0], "\"\",0.415,630,3,True,40,True");
  EXPECT_EQ(text[1], "\"CB_CurrentRatingList\",\"ACB 630\",1,0.415,50,50");
  EXPECT_EQ(text[2], "\"CB_TripUnit\",\"ACB 630\",1,\"Spare\",\"\",,,\"\",0");
  EXPECT_EQ(text[3], "\"CB_TripUnit\",\"ACB 630\",5,\"TM set\",\"phase only\",\"TM 100\",,\"\",0");

  // A damaged ratings blob is reported and the breaker still loads.
  Data->FindKey({BreakerKey, 1, 0});
  Data->Edit();
  QByteArray damaged;
  // The count claims 1000 ratings but no rating bytes follow. The ratings are left empty with one
  // message box, while both combinations are still read.
  WriteIntegerToBlob(damaged, 1000, 0);
  Data->FieldByName("EXTRADATA2").SetAsBytes(damaged);
  Data->FieldByName("INTVAL3").Clear();
  Data->Post();
  TCbLibData again;
  again.LoadFromLibrary(*Keys, *Data, BreakerKey, 1, Root());
  EXPECT_EQ(again.TripUnits.Count(), 2);
  EXPECT_EQ(again.CurrentRatings.Count(), 0);
  EXPECT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(again.CurvesIncludeOpeningTime);

  // Loading the device is put off until it is needed, so the path is checked here, while the
  // caller can still be told.
  EXPECT_EQ(BreakerMessage([&] { TCbTripUnit().Load(*Data, "Lib", Root() + "/missing"); }),
            "TCbTripUnit.Load: To postpone Msdevice load, ALibPath [" + Root() + "/missing] must be a valid path.");
}

TEST(CbTripUnits, ImportLineGivesIdNamesAndRatings) {
  TCbTripUnit combination;
  // The fields are breaker name, id, name, description, phase unit, earth unit, rating label,
  // number of ratings and then the ratings. The breaker name is not kept as the combination's own
  // name.
  combination.ReadFromText("\"ACB 630\",4,\"Set A\",\"desc\",\"Phase TU\",\"Earth TU\",\"In\",2,400,630");
  EXPECT_EQ(combination.Id, 4);
  EXPECT_EQ(combination.Name(), "Set A");
  EXPECT_EQ(combination.Phase.StoredName, "Phase TU");
  EXPECT_EQ(combination.Earth.StoredName, "Earth TU");
  EXPECT_EQ(combination.GetRatingLabel(), "In");
  ASSERT_EQ(combination.Ratings.Count(), 2);
  EXPECT_EQ(combination.Ratings.GetValue(1), 630);
  // Zero is still accepted as an id; only negative numbers are refused.
  EXPECT_EQ(BreakerMessage([&] { combination.ReadFromText("\"x\",-1,\"a\",\"b\",\"\",\"\",\"\",0"); }),
            "Invalid trip unit ID (-1): Please ensure that it is greater than or equal to zero.");
}
