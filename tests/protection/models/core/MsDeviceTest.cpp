/*
 * Builds protection devices in memory and checks them along three routes: stored in library tables
 * and read back, compared line by line, and written out as text and XML. The table tests share one
 * key: a device is stored under it, single columns may then be altered, and the rows are loaded
 * into a fresh object for comparison. Further tests use plain objects to pin down list limits,
 * numbering, setting kinds and the pickup-multiplier state. Stage and curve numbers start at 1,
 * while GetStage and GetCurve take indexes from 0.
 */
#include "protection/models/core/MsDevice.h"

#include "foundation/BlobRoutines.h"
#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/LibraryTablesFixture.h"

#include <QTextStream>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Store, ReadBack and SetColumn all look rows up by this id and version, so a test that stores
// under another version must position the tables itself.
constexpr int DeviceKeyId = 7;
constexpr int DeviceKeyVersion = 1;

// Devices are written into the library and read back from it.
class MsDeviceTest : public LibraryTablesTest {
protected:
  // Overwrites the device's own key, then opens one new row in each table for the writers to fill.
  // The data writer adds the remaining rows itself: a single Append here yields seven rows for a
  // two-by-two relay.
  void Store(TMsDevice &device) {
    device.KeyId = DeviceKeyId;
    device.KeyVersion = DeviceKeyVersion;
    Keys->Append();
    device.WriteToLibKeyTable("maker", *Keys, QDate(2020, 1, 2), Writer);
    Data->Append();
    device.WriteToLibDataTable(*Data, Writer);
  }

  // T must be the class that was stored. Both tables are put on the device's rows first, record 0
  // in the data table, because the load starts from the current rows. EXPECT is used since ASSERT
  // cannot return from a function with a result.
  template <class T> std::unique_ptr<T> ReadBack() {
    auto device = std::make_unique<T>();
    EXPECT_TRUE(Keys->FindKey({DeviceKeyId}));
    EXPECT_TRUE(Data->FindKey({DeviceKeyId, DeviceKeyVersion, 0}));
    device->LoadFromLibrary(*Keys, *Data, DeviceKeyVersion, DeviceKeyId);
    return device;
  }

  // Walks the whole data table in its key order and leaves it at the end, so a later read has to
  // find its row again.
  QList<int> RecNumbers() {
    QList<int> numbers;
    for (Data->First(); !Data->Eof(); Data->Next())
      numbers << Data->FieldByName("RECNUMBER").AsInteger();
    return numbers;
  }

  void SetColumn(int recNumber, const char *column, const QVariant &value) {
    // A failed ASSERT leaves only this helper, and the calling test carries on with the column
    // unchanged.
    ASSERT_TRUE(Data->FindKey({DeviceKeyId, DeviceKeyVersion, recNumber}));
    Data->Edit();
    Data->FieldByName(column).SetValue(value);
    Data->Post();
  }

};

// A relay of two stages of two curves each, each curve's current setting that of its stage.
std::unique_ptr<TMsDevice_Relay> TwoByTwoRelay() {
  // Each call gives a separate, equal relay, which lets tests change one and compare it with
  // another.
  auto relay = std::make_unique<TMsDevice_Relay>();
  relay->DeviceName = "Relay A";
  relay->Description = "Two stages";
  relay->Manufacturer = "ACME";
  relay->PhaseElement = true;
  relay->DeviceRating = 5;
  relay->NumberOfElements = 3;
  relay->SetMemo("line one\r\nline two");
  for (int s = 0; s < 2; ++s) {
    auto *stage = static_cast<TMsStage *>(relay->Stages().AddNew());
    stage->DefaultCurve = 0;
    // Gives 0.05 for the first stage and 0.1 for the second, so swapped stages would show up after
    // a read.
    stage->SetMinOperatingTime(0.05f * (s + 1));
    for (int c = 0; c < 2; ++c) {
      auto *curve = static_cast<TMsCurve *>(stage->Curves().AddNew());
      curve->CurrentSetting().Assign(stage->Setting());
    }
  }
  auto *second = relay->GetStage(1);
  // The stage and each of its curves are switched to the uneven kind before the values are copied,
  // so both sides of every Assign are of the same kind.
  second->SetSettingType(mstUneven);
  second->GetCurve(0)->SetCurrentSettingType(mstUneven);
  second->GetCurve(0)->CurrentSetting().Assign(second->Setting());
  second->GetCurve(1)->SetCurveType(ctDefiniteTime);
  second->GetCurve(1)->SetCurrentSettingType(mstUneven);
  second->GetCurve(1)->CurrentSetting().Assign(second->Setting());
  return relay;
}

// Gives an empty string when the action does not throw, so a comparison with an expected message
// then fails. Exceptions of other types pass through.
QString DeviceMessage(const std::function<void()> &action) {
  try {
    action();
  } catch (const Exception &e) {
    return e.Message();
  }
  return QString();
}

} // namespace

TEST_F(MsDeviceTest, DeviceOfTwoStagesOfTwoCurvesIsStoredAsNumberedRowsAndReadBackEqual) {
  auto relay = TwoByTwoRelay();
  relay->Manufacturer.clear(); // stored through the manufacturer list, which this device has not
  Store(*relay);
  // Record 0 is the device and 1 and 2 are its stages. A curve's record is 100 x stage number +
  // curve number, so 201 is the first curve of the second stage.
  EXPECT_EQ(RecNumbers(), QList<int>({0, 1, 2, 101, 102, 201, 202}));

  auto read = ReadBack<TMsDevice_Relay>();
  QStringList lines;
  EXPECT_FALSE(read->ListDifferences(*relay, lines)) << lines.join("\n").toStdString();
  // Section headers are listed even where nothing differs, so the return value, not an empty list,
  // tells whether two devices are equal.
  EXPECT_EQ(lines, QStringList({"DEVICE DATA...", "STAGE No.1 DATA...", "CURVE No.1 DATA...", "CURVE No.2 DATA...",
                                "STAGE No.2 DATA...", "CURVE No.1 DATA...", "CURVE No.2 DATA..."}));
  EXPECT_EQ(read->GetStage(1)->GetCurve(1)->GetCurveType(), ctDefiniteTime);
  EXPECT_TRUE(read->GetStage(1)->GetCurve(1)->TimeSetting().ZeroAllowed());
  EXPECT_EQ(read->GetMemo(), "line one\r\nline two");
  EXPECT_FLOAT_EQ(read->DeviceRating, 5);
  EXPECT_FLOAT_EQ(read->GetStage(1)->MinOperatingTime(), 0.1f);
  EXPECT_EQ(Keys->FieldByName("CHANGE_ID").AsString(), "tester");
}

TEST_F(MsDeviceTest, ChangedTimeSettingIsListedUnderItsSectionHeaders) {
  auto relay = TwoByTwoRelay();
  auto other = TwoByTwoRelay();
  // Both relays are cut down to one stage with one curve, which keeps the expected list to three
  // headers and the changed values.
  while (other->Stages().Count() > 1)
    other->Stages().DeleteNumber(2);
  while (relay->Stages().Count() > 1)
    relay->Stages().DeleteNumber(2);
  relay->GetStage(0)->Curves().DeleteNumber(2);
  other->GetStage(0)->Curves().DeleteNumber(2);
  // Only the time setting's minimum, maximum and step change. The object asked supplies the new
  // values and its argument the old ones.
  static_cast<TMsSetting_1 &>(relay->GetStage(0)->GetCurve(0)->TimeSetting()).SetRange(0.05f, 1, 0.05f);
  QStringList lines;
  EXPECT_TRUE(relay->ListDifferences(*other, lines));
  EXPECT_EQ(lines, QStringList({"DEVICE DATA...", "STAGE No.1 DATA...", "CURVE No.1 DATA...",
                                "Minimum setting: New value <0.05>: Old value <0.1>",
                                "Maximum setting: New value <1>: Old value <10>",
                                "Setting increment: New value <0.05>: Old value <0.01>"}));
}

TEST_F(MsDeviceTest, RowsOfOlderProgramsAndPickupSourcesAreReadAsTheyMean) {
  auto relay = TwoByTwoRelay();
  relay->GetStage(0)->CanBeDisabled = true;
  // Sources count stages from 1: the second stage now picks up from the first.
  relay->GetStage(1)->PickupSource = 1;
  Store(*relay);
  // An older program wrote neither the interlock flag nor a curve's own current setting.
  SetColumn(0, "REALVAL3", QVariant());
  // Empties the current setting of the second stage's first curve. The reader must then fall back
  // on the stage's uneven setting, as checked below.
  SetColumn(201, "REALVAL30", QVariant());
  auto read = ReadBack<TMsDevice_Relay>();
  EXPECT_TRUE(read->InterlockedStages);
  EXPECT_FALSE(read->GetStage(0)->CanBeDisabled);
  EXPECT_EQ(read->GetStage(1)->GetCurve(0)->GetCurrentSettingType(), mstUneven);
  EXPECT_FALSE(read->GetStage(1)->GetCurve(0)->CurrentSetting().HasDifferences(read->GetStage(1)->Setting()));

  relay->GetStage(0)->CanBeDisabled = true;
  relay->GetStage(1)->PickupSource = MsPickupDevice;
  relay->InterlockedStages = false;
  // A second version under the same key id: the key row is reused and the data rows of both
  // versions lie side by side. This copy changes the pickup source as well as the interlock flag,
  // and the first stage's CanBeDisabled then survives the read.
  relay->KeyVersion = 2;
  Data->Append();
  relay->WriteToLibDataTable(*Data, Writer);
  // The load needs the table on record 0 of the version wanted, and writing has moved it.
  Data->FindKey({DeviceKeyId, 2, 0});
  TMsDevice_Relay second;
  second.LoadFromLibrary(*Keys, *Data, 2, DeviceKeyId);
  EXPECT_TRUE(second.GetStage(0)->CanBeDisabled);
  EXPECT_FALSE(second.InterlockedStages);
  // Two stages, not four: the rows of version 1 are not read along with those of version 2.
  EXPECT_EQ(second.Stages().Count(), 2);
}

TEST(MsDevice, ListsRefuseTheEleventhStageAndTwentyFirstCurveAndNumberByPosition) {
  TMsDevice_Relay relay;
  for (int i = 0; i < 10; ++i)
    relay.Stages().AddNew();
  EXPECT_THROW(relay.Stages().AddNew(), EqvBaseColl);
  EXPECT_EQ(relay.Stages().Count(), 10);
  TMsStage *stage = relay.GetStage(0);
  for (int i = 0; i < 20; ++i)
    stage->Curves().AddNew();
  EXPECT_THROW(stage->Curves().AddNew(), EqvBaseColl);
  EXPECT_EQ(stage->Curves().Count(), 20);

  TMsDevice_Relay four;
  for (int i = 0; i < 4; ++i)
    four.Stages().AddNew();
  // The stages left keep their names but are renumbered 1 to 3. A name made from the new count
  // would be a second "Stage4", so the added stage takes the free "Stage2" at position 4.
  four.Stages().DeleteNumber(2);
  const TMsBase *added = four.Stages().AddNew();
  QStringList names;
  for (int i = 0; i < four.Stages().Count(); ++i) {
    EXPECT_EQ(four.GetStage(i)->Number(), i + 1);
    names << four.GetStage(i)->Name;
  }
  EXPECT_EQ(names, QStringList({"Stage1", "Stage3", "Stage4", "Stage2"}));
  EXPECT_EQ(added->Number(), 4);
  // Moves the stage one place towards the front, from number 4 to 3, which is index 2.
  four.Stages().MoveNumber(4, true);
  EXPECT_EQ(four.GetStage(2)->Name, "Stage2");
  EXPECT_EQ(four.GetStage(2)->Number(), 3);
  EXPECT_EQ(DeviceMessage([&] { four.GetStage(0)->SetNumber(0); }), "TMsBase.SetNumber: Invalid number (0).");
}

TEST(MsDevice, SettingTypeChangesCarryWhatTheKindsShare) {
  TMsStage stage(1);
  stage.SetCurrentSettingLabel("I>");
  stage.Setting().SetDefaultValue(2);
  stage.SetSettingType(mstUneven);
  EXPECT_EQ(stage.GetSettingType(), mstUneven);
  EXPECT_EQ(stage.Setting().SettingLabel(), "I>");
  EXPECT_FLOAT_EQ(stage.Setting().DefaultValue(), 1); // an equal-interval default is not an uneven value

  TMsCurve curve(1);
  EXPECT_EQ(DeviceMessage([&] { curve.SetCurveType(10); }), "Invalid curve type.");
  curve.SetCurveType(ctInstantaneous);
  EXPECT_EQ(curve.GetCurveType(), ctInstantaneous);
  EXPECT_EQ(DeviceMessage([&] { curve.Assign(stage); }), "TMsCurve.Assign: AMsBase must be a TMsCurve object");
  EXPECT_EQ(DeviceMessage([&] { stage.Assign(curve); }), "TMsStage.Assign: AMsBase must be a TMsStage object");
}

TEST(MsDevice, PickupMultiplierStageNeverOperatesOnTime) {
  TMsStage stage(1);
  stage.CanBeDisabled = true;
  stage.SetMinOperatingTime(0.2f);
  stage.SetCurrentLimit(3);
  // Switching this on clears the flags and limits set above and leaves a single definite-time
  // curve whose shortest time is 1e6, too long to count as operating.
  stage.SetIsPickupMultiplier(true);
  EXPECT_FALSE(stage.CanBeDisabled);
  EXPECT_FALSE(stage.HasMinOperatingTime());
  EXPECT_FALSE(stage.HasCurrentLimit());
  EXPECT_EQ(stage.DefaultCurve, 0);
  ASSERT_EQ(stage.Curves().Count(), 1);
  EXPECT_EQ(stage.GetCurve(0)->GetCurveType(), ctDefiniteTime);
  EXPECT_FLOAT_EQ(stage.GetCurve(0)->TimeSetting().Minimum(), 1e6f);
  // Works the state out again from the stage's contents: the lone curve confirms it, and adding a
  // second one ends it.
  stage.UpdateIsPickupMultiplier();
  EXPECT_TRUE(stage.IsPickupMultiplier());
  stage.Curves().AddNew();
  stage.UpdateIsPickupMultiplier();
  EXPECT_FALSE(stage.IsPickupMultiplier());
}

TEST(MsDevice, TextLinesAndXmlOfARelay) {
  auto relay = TwoByTwoRelay();
  while (relay->Stages().Count() > 1)
    relay->Stages().DeleteNumber(2);
  TMsStage *stage = relay->GetStage(0);
  stage->SetMinOperatingTime(0);
  stage->GetCurve(1)->SetCurveType(ctInstantaneous);
  // This curve now differs from its stage's default of 1 and gets a current-setting line of its
  // own in the text. The first curve still matches the stage and gets none.
  stage->GetCurve(1)->CurrentSetting().SetDefaultValue(2);
  const QString text = relay->WriteToText();
  const QStringList lines = text.split("\r\n");
  // Five lines, each ended by a line break, split into six parts with the last one empty.
  ASSERT_EQ(lines.size(), 6) << text.toStdString();
  EXPECT_EQ(lines[0], "\"ACME\",True,False,True,False,5,3,False,Qel_none");
  EXPECT_EQ(lines[1], "\"MS_Stage\",\"Relay A\",\"Stage1\",\"MS_PickupDevice\",\"Curve1\",\"I\",\"t\",False,0,0,"
                      "\"EqualInterval\",1,\"I\",False,0.1,10,0.01");
  EXPECT_EQ(lines[2], "\"MS_CurveIECSI\",\"Relay A\",\"Stage1\",\"Curve1\",1.01,20,0.02,0.14,"
                      "\"EqualInterval\",1,\"\",False,0.1,10,0.01");
  EXPECT_EQ(lines[3], "\"MS_CurveInstantaneous\",\"Relay A\",\"Stage1\",\"Curve2\",0.001");
  EXPECT_EQ(lines[4], "\"MS_CurveCurrentSetting\",\"Relay A\",\"Stage1\",\"Curve2\","
                      "\"EqualInterval\",2,\"I\",False,0.1,10,0.01");
  EXPECT_EQ(lines[5], "");

  QString xml;
  QTextStream file(&xml);
  relay->WriteXml(file, 0);
  file.flush();
  for (const char *part : {"<manufacturer>ACME</manufacturer>", "<phelm>Yes</phelm>", "<directional>No</directional>",
                           "<voltpolar/>", "<numstages>1</numstages>", "<pickup>MS_PickupDevice</pickup>",
                           "<defaultcurve>Curve1</defaultcurve>", "<canbedisabled>false</canbedisabled>",
                           "<numcurves>2</numcurves>", "<curvename>Curve2</curvename>"})
    EXPECT_TRUE(xml.contains(part)) << part << "\n" << xml.toStdString();
  EXPECT_LT(xml.indexOf("<rating>"), xml.indexOf("<ms_stages>"));

  // The default curve is an index from 0, and the writer puts out that curve's name. With two
  // curves, index 5 has no name to write.
  stage->DefaultCurve = 5;
  EXPECT_THROW(relay->WriteToText(), EqvBaseColl);
}

TEST_F(MsDeviceTest, TripUnitKeepsItsListsAndReleaseType) {
  TMsDevice_TripUnit unit;
  unit.DeviceName = "TU 1";
  // The subclass comes before the lists because changing it resets them: further down, the
  // electronic type empties the ratings and the magnetic type brings the label back to "Io".
  unit.SetSubclass(MsThermalMagneticTripUnit);
  unit.BaseCurrentMultipliers.AddValue(0.8);
  unit.BaseCurrentMultipliers.Label = "Ir";
  unit.Ratings.AddValue(63);
  unit.Ratings.AddValue(100);
  unit.Stages().AddNew();
  static_cast<TMsStage *>(unit.GetStage(0))->Curves().AddNew();
  unit.GetStage(0)->DefaultCurve = 0;
  Store(unit);
  auto read = ReadBack<TMsDevice_TripUnit>();
  EXPECT_EQ(read->Subclass(), MsThermalMagneticTripUnit);
  EXPECT_EQ(read->GetReleaseTypeText(), "Thermal-magnetic");
  EXPECT_EQ(read->BaseCurrentMultipliers.Label, "Ir");
  // One value was added but two are held, as the list already contained 1. The text line below
  // shows them in ascending order, 0.8 before 1.
  EXPECT_EQ(read->BaseCurrentMultipliers.Count(), 2);
  EXPECT_EQ(read->Ratings.Count(), 2);
  QStringList lines;
  EXPECT_FALSE(read->ListDifferences(unit, lines)) << lines.join("\n").toStdString();
  const QStringList text = unit.WriteToText().split("\r\n");
  EXPECT_EQ(text[0], "\"\",False,False,True,False,1");
  EXPECT_EQ(text[1], "\"TU_BcmList\",\"TU 1\",\"Ir\",1,2,0.8,1");
  EXPECT_EQ(text[2], "\"TU_RatingList\",\"TU 1\",2,63,100");

  // Done last, since it discards the ratings that the comparisons above rely on.
  unit.SetSubclass(MsElectronicTripUnit);
  EXPECT_EQ(unit.Ratings.Count(), 0);
  EXPECT_EQ(unit.GetReleaseTypeText(), "Electronic");
  unit.SetSubclass(MsMagneticTripUnit);
  EXPECT_EQ(unit.GetReleaseTypeText(), "Magnetic");
  EXPECT_EQ(unit.BaseCurrentMultipliers.Label, "Io");
}
