#include "protection/models/core/MsNetDevice.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "library/core/LibraryKeys.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/CurveRecords.h"
#include "tests/support/LibraryTablesFixture.h"
#include "tests/support/MsNetDeviceFixture.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordedTrace.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// One protection element row of an element data table in the test's folder, in edit state.
class MsNetDeviceRowTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    TDatabase(Root()).CreateTable(TableName, NetworkTableSchema(TNetworkTableKind::ED));
    Row = std::make_unique<TTable>(TDatabase(Root()), TableName);
    Row->Open();
    Row->Append();
    for (const char *key : {"NETID", "STATEID", "PHASE", "RECTYPE"})
      Row->FieldByName(key).SetAsInteger(1);
    Row->FieldByName("TYPECODE").SetAsInteger(MsDeviceTypeCode);
    Row->FieldByName("SEQNO").SetAsInteger(7);
    Row->FieldByName("ELEMENT_NAME").SetAsString("R7");
    Row->Post();
    Row->Edit();
  }
  void TearDown() override {
    Row.reset();
    TempEnvTest::TearDown();
  }
  QByteArray Extra() { return Row->FieldByName("EXTRADATA").AsBytes(); }
  void SetExtra(const QByteArray &blob, double version) {
    Row->FieldByName("EXTRADATA").SetAsBytes(blob);
    Row->FieldByName("VERSION").SetAsFloat(version);
  }
  static QByteArray StageRecord(quint8 b0, quint8 b1, quint8 b2, float cs, float ts, int curve) {
    QByteArray record(16, '\0');
    record[0] = char(b0);
    record[1] = char(b1);
    record[2] = char(b2);
    WriteSingleToBlob(record, cs, 4);
    WriteSingleToBlob(record, ts, 8);
    WriteIntegerToBlob(record, curve, 12);
    return record;
  }
  static QByteArray StageBlock(int offset, int count, const QByteArray &records) {
    QByteArray blob(offset, '\x55');
    WriteIntegerToBlob(blob, count, offset);
    return blob + records;
  }

  static constexpr const char *TableName = "ED000001000001.DB";
  std::unique_ptr<TTable> Row;
};

} // namespace

// The relay's first 80 bytes belong to its element form: an empty blob gets them as zeros,
// the stage count follows at byte 80 and one 16-byte record per stage; reading it back gives
// the values written.
TEST_F(MsNetDeviceRowTest, AnEmptyRelayBlobGetsTheLeadingBlockThenTheStages) {
  auto relay = MakeNetRelay(ThreeStageRelaySpec());
  relay->GetStage(0)->SetCs(1.35f);
  relay->GetStage(0)->SetTs(0.25f);
  relay->GetStage(1)->SetCurveIndex(1);
  relay->GetStage(1)->SetOn(false);
  relay->GetStage(2)->Directional = true;
  relay->StagesInterlocked = false;
  relay->WriteElementData(*Row);
  const QByteArray blob = Extra();
  ASSERT_EQ(blob.size(), 80 + 4 + 3 * 16);
  EXPECT_EQ(blob.left(80), QByteArray(80, '\0'));
  int32_t count = 0;
  ReadIntegerFromBlob(blob, count, 80);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(blob.mid(84, 16), StageRecord(0, 1, 0, 1.35f, 0.25f, 0));
  EXPECT_EQ(blob.mid(100, 16), StageRecord(0, 0, 0, 1.0f, 0.1f, 1));
  EXPECT_EQ(Row->FieldByName("INTVAL6").AsInteger(), 0);
  EXPECT_EQ(Row->FieldByName("VERSION").AsFloat(), 13);
  EXPECT_FALSE(relay->SettingsChanged());

  // A leading block already there is the form's and stays as it is.
  QByteArray formBlock(80, '\x11');
  SetExtra(formBlock, 13);
  relay->WriteElementData(*Row);
  EXPECT_EQ(Extra().left(80), formBlock);

  auto reread = MakeNetRelay(ThreeStageRelaySpec());
  reread->ReadElementData(*Row);
  EXPECT_EQ(reread->WriteToText(), relay->WriteToText());
  EXPECT_FALSE(reread->StagesInterlocked);
}

TEST_F(MsNetDeviceRowTest, FlagLayoutFollowsVersionAndTheStoredCurve) {
  struct TCase {
    double Version;
    quint8 B0, B1, B2;
    bool On, Directional, Gradient;
  };
  // The stage's curve has no gradient: a set byte 0 means the older layout (on, directional).
  for (const TCase c : {TCase{13, 1, 1, 0, true, true, false}, TCase{13, 0, 1, 1, true, true, false},
                        TCase{13, 0, 0, 1, false, true, false}, TCase{12, 1, 0, 1, true, false, false}}) {
    auto relay = MakeNetRelay({TMsStageSpec{QStringLiteral("I>")}});
    relay->GetStage(0)->SetOn(!c.On);
    SetExtra(StageBlock(80, 1, StageRecord(c.B0, c.B1, c.B2, 1.2f, 0.3f, 0)), c.Version);
    relay->ReadElementData(*Row);
    EXPECT_EQ(relay->GetStage(0)->On(), c.On) << c.Version << " " << int(c.B0);
    EXPECT_EQ(relay->GetStage(0)->Directional, c.Directional) << c.Version << " " << int(c.B0);
    EXPECT_EQ(relay->GetStage(0)->GetGradientOn(), c.Gradient);
    EXPECT_FLOAT_EQ(relay->GetStage(0)->Cs(), 1.2f);
  }
}

// Element data written for another library device (another stage count) are not taken.
TEST_F(MsNetDeviceRowTest, AStageCountUnlikeTheLibrarysKeepsTheDefaults) {
  auto relay = MakeNetRelay(ThreeStageRelaySpec());
  SetExtra(StageBlock(80, 2, StageRecord(0, 1, 0, 2.0f, 0.5f, 0) + StageRecord(0, 1, 0, 1.5f, 0.5f, 0)), 13);
  relay->ReadElementData(*Row);
  EXPECT_FLOAT_EQ(relay->GetStage(0)->Cs(), 1.0f);
  EXPECT_FLOAT_EQ(relay->GetStage(1)->Cs(), 1.0f);
  EXPECT_FALSE(relay->SettingsChanged());
}

TEST_F(MsNetDeviceRowTest, ATripUnitWritesItsMultiplierAndControlWithStagesAtTheStart) {
  auto library = MakeLibraryDevice<TMsDevice_TripUnit>({TMsStageSpec{QStringLiteral("Ir"), ctIecSI,
                                                                     MsPickupBaseCurrentMultiplier}});
  library->SetSubclass(MsElectronicTripUnit);
  library->BaseCurrentMultipliers.AddValue(0.5);
  library->BaseCurrentMultipliers.AddValue(0.8);
  TMsNetDevice_TripUnit tripUnit;
  tripUnit.SetupFromLibraryDevice(std::move(library));
  tripUnit.BCM()->Value = 0.8f;
  EXPECT_TRUE(tripUnit.SettingsChanged());
  Row->Post();
  tripUnit.WriteElementData(*Row);
  EXPECT_FLOAT_EQ(float(Row->FieldByName("REALVAL3").AsFloat()), 0.8f);
  EXPECT_EQ(Row->FieldByName("CONTROL").AsInteger(), 1);
  int32_t count = 0;
  ReadIntegerFromBlob(Extra(), count, 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Extra().size(), 4 + 16);
  EXPECT_FALSE(tripUnit.SettingsChanged());
}

// A pasted row whose count says more stages than a device may have, or than its blob holds,
// is damaged: nothing is written to the target.
TEST_F(MsNetDeviceRowTest, CopyingDamagedSettingsIsRefusedBeforeTheTargetIsTouched) {
  TDatabase(Root()).CreateTable("Source.DB", NetworkTableSchema(TNetworkTableKind::ED));
  TTable source(TDatabase(Root()), "Source.DB");
  source.Open();
  source.Append();
  source.FieldByName("ELEMENT_NAME").SetAsString("Pasted relay");
  const QByteArray twoRecords = StageRecord(0, 1, 0, 1.1f, 0.2f, 0) + StageRecord(0, 1, 0, 1.3f, 0.4f, 0);
  const QByteArray untouched = StageBlock(80, 1, StageRecord(0, 1, 0, 9, 9, 0));
  SetExtra(untouched, 13);
  for (const int count : {11, 3}) {
    QByteArray records;
    for (int i = 0; i < count && i < 2; ++i)
      records += twoRecords.mid(16 * i, 16);
    source.FieldByName("EXTRADATA").SetAsBytes(StageBlock(80, count, count == 11 ? records.repeated(6) : records));
    TMsNetDevice_Relay relay;
    EXPECT_TRUE(ExceptionText([&] { relay.CopyElementSettings(source, *Row); })
                    .startsWith("TMsNetDevice.CopyElementSettings: the settings of Pasted relay are damaged"))
        << count;
    EXPECT_EQ(Extra(), untouched);
  }
  source.FieldByName("EXTRADATA").SetAsBytes(StageBlock(80, 2, twoRecords));
  source.FieldByName("VERSION").SetAsFloat(13);
  TMsNetDevice_Relay relay;
  relay.CopyElementSettings(source, *Row);
  EXPECT_EQ(Extra().mid(80), source.FieldByName("EXTRADATA").AsBytes().mid(80));
}

// A copy reads as its source under the library device: a stage of a definite-time-plus-gradient
// curve stored with its gradient on and switched off, or directional, keeps those flags, whether
// the copying instance has the library's curves or none.
TEST_F(MsNetDeviceRowTest, CopiedSettingsReadAsTheSourceUnderItsLibraryDevice) {
  TDatabase(Root()).CreateTable("Source.DB", NetworkTableSchema(TNetworkTableKind::ED));
  TTable source(TDatabase(Root()), "Source.DB");
  source.Open();
  source.Append();
  const std::vector<TMsStageSpec> specs = {TMsStageSpec{QStringLiteral("I>"), ctDTGradient},
                                           TMsStageSpec{QStringLiteral("I>>"), ctIecSI}};
  struct TCase {
    const char *What;
    quint8 B0, B1, B2;
    bool On, Directional, Gradient;
  };
  const TCase cases[] = {{"gradient on, switched off", 1, 0, 0, false, false, true},
                         {"gradient on, on, directional", 1, 1, 1, true, true, true},
                         {"gradient off, on, directional", 0, 1, 1, true, true, false}};
  for (const TCase &c : cases) {
    // The second stage's curve has no gradient: its byte 0 set is the older layout (on).
    source.FieldByName("EXTRADATA").SetAsBytes(
        StageBlock(80, 2, StageRecord(c.B0, c.B1, c.B2, 1.2f, 0.3f, 0) + StageRecord(1, 0, 0, 2.0f, 0.5f, 0)));
    source.FieldByName("VERSION").SetAsFloat(13);
    source.FieldByName("INTVAL6").SetAsInteger(0);
    auto reference = MakeNetRelay(specs);
    reference->ReadElementData(source);
    ASSERT_EQ(reference->GetStage(0)->On(), c.On) << c.What;
    ASSERT_EQ(reference->GetStage(0)->Directional, c.Directional) << c.What;
    ASSERT_EQ(reference->GetStage(0)->GetGradientOn(), c.Gradient) << c.What;
    ASSERT_TRUE(reference->GetStage(1)->On()) << c.What;
    for (const bool withLibrary : {false, true}) {
      SetExtra(QByteArray(), 0);
      std::unique_ptr<TMsNetDevice_Relay> copier =
          withLibrary ? MakeNetRelay(specs) : std::make_unique<TMsNetDevice_Relay>();
      copier->CopyElementSettings(source, *Row);
      auto copy = MakeNetRelay(specs);
      copy->ReadElementData(*Row);
      EXPECT_EQ(copy->WriteToText(), reference->WriteToText()) << c.What << (withLibrary ? ", over the library" : "");
      EXPECT_FALSE(copy->StagesInterlocked) << c.What;
    }
  }
}

TEST(MsNetDevice, PickupPassesFollowChainsAndEndForChainsThatNeverReachTheDevice) {
  struct TCase {
    const char *Name;
    std::vector<int> Sources;
    std::vector<int> Passes;
    int NumberOfPasses;
  };
  const std::vector<TCase> cases = {
      {"chain 3 to 2 to 1", {MsPickupDevice, 1, 2}, {1, 2, 3}, 3},
      {"two-stage cycle", {2, 1, MsPickupDevice}, {-1, -1, 1}, 1},
      {"chain into a fixed stage", {MsPickupFixed, 1, MsPickupDevice}, {-1, -1, 1}, 1},
      {"source naming stage 7 of 3", {MsPickupDevice, 7, MsPickupDevice}, {1, -1, 1}, 1},
  };
  for (const TCase &c : cases) {
    std::vector<TMsStageSpec> specs;
    for (size_t i = 0; i < c.Sources.size(); ++i)
      specs.push_back({QStringLiteral("S%1").arg(i + 1), ctIecSI, c.Sources[i]});
    TRecordedTrace trace;
    auto relay = MakeNetRelay(specs);
    std::vector<int> passes;
    for (int i = 0; i < relay->StageCount(); ++i)
      passes.push_back(relay->GetStage(i)->PickupPass);
    EXPECT_EQ(passes, c.Passes) << c.Name;
    EXPECT_EQ(relay->NumberOfPasses(), c.NumberOfPasses) << c.Name;
    const bool unresolved = c.Passes[1] == -1 && c.Sources[1] != MsPickupFixed;
    EXPECT_EQ(trace.Contains("R1, stage S2"), unresolved) << c.Name;
  }
}

// A chained stage's pick-up is the current setting in amperes of the stage it is chained to.
TEST(MsNetDevice, AChainedStagePicksUpOnItsBaseStagesCurrent) {
  TMsStageSpec base{QStringLiteral("I>")};
  TMsStageSpec chained{QStringLiteral("I>>"), ctIecSI, 1};
  auto relay = MakeNetRelay({base, chained}, 200);
  relay->GetStage(0)->SetCs(1.5f);
  relay->GetStage(1)->SetCs(2.0f);
  relay->UpdateStagePickups();
  EXPECT_NEAR(relay->GetStage(1)->GetOperatingTime(3000), IecStandardInverseTime(3000, 600, 0.1), 1e-4);
}

// The fastest stage wins; of two equally fast ones, the lower.
TEST(MsNetDevice, FindFastestStageTakesTheStrictlyFasterOrTheLowerStage) {
  auto relay = MakeNetRelay({TMsStageSpec{QStringLiteral("A")}, TMsStageSpec{QStringLiteral("B")}});
  struct TCase {
    float SecondTms;
    int Expected;
  };
  for (const TCase c : {TCase{0.1f, 0}, TCase{0.05f, 1}, TCase{0.2f, 0}}) {
    relay->GetStage(1)->SetTs(c.SecondTms);
    relay->UpdateStagePickups();
    double time = 0;
    int stage = -5;
    relay->FindFastestStage(true, 1000, time, stage);
    EXPECT_EQ(stage, c.Expected) << c.SecondTms;
    EXPECT_NEAR(time, IecStandardInverseTime(1000, 100, std::min(0.1f, c.SecondTms)), 1e-5);
  }
}

// An instantaneous stage picking up at 10 A and an inverse stage reaching 20 x 500 A give the
// range 10 A to 10000 A: 1501 currents, a log step of 0.002.
TEST(MsNetDevice, TheCharacteristicTraces1501CurrentsAcrossTheRange) {
  TGraphOptionsScope options(true);
  TMsStageSpec highSet{QStringLiteral("I>>>"), ctInstantaneous};
  highSet.CsMin = 0.1f;
  highSet.CsDefault = 1;
  highSet.OperateTime = 0.05f;
  TMsStageSpec inverse{QStringLiteral("I>")};
  inverse.CsDefault = 50;
  inverse.CsMax = 60;
  auto relay = MakeNetRelay({highSet, inverse}, 10);
  relay->UpdateStagePickups();
  ASSERT_DOUBLE_EQ(relay->MinCurrent(), 10);
  ASSERT_NEAR(relay->MaxCurrent(), 10000, 1e-6);
  std::vector<double> traced;
  relay->BuildCharacteristic([&](int, double current, double time) {
    if (time < 1e6 && current < 1e6)
      traced.push_back(current);
  });
  ASSERT_EQ(traced.size(), 1501u);
  EXPECT_NEAR(traced.front(), 10, 1e-9);
  EXPECT_NEAR(traced.back(), 10000, 1e-6);
  for (size_t i = 1; i < traced.size(); ++i)
    ASSERT_NEAR(std::log10(traced[i]) - std::log10(traced[i - 1]), 0.002, 1e-9) << i;
}

// An inverse stage below an instantaneous one: where the instantaneous stage takes over, the
// interlocked inverse stage stops; without interlocking it keeps operating above.
TEST(MsNetDevice, InterlockedStagesStopAboveTheCurrentWhereTheyGaveWay) {
  TGraphOptionsScope options(true);
  TMsStageSpec highSet{QStringLiteral("I>>>"), ctInstantaneous};
  highSet.CsMin = 1;
  highSet.CsDefault = 10;
  for (const bool interlocked : {true, false}) {
    auto relay = MakeNetRelay({TMsStageSpec{QStringLiteral("I>")}, highSet});
    relay->StagesInterlocked = interlocked;
    relay->CalculateCharacteristic2();
    const TMsNetStage &inverse = *relay->GetStage(0);
    if (interlocked) {
      // The takeover is the first traced current at or above the 1000 A pick-up.
      EXPECT_GE(inverse.CutOffCurrent, 1000);
      EXPECT_LT(inverse.CutOffCurrent, 1000 * std::pow(10.0, 0.0021));
      EXPECT_EQ(inverse.GetOperatingTime(1500), 1e6);
    } else {
      EXPECT_EQ(inverse.CutOffCurrent, -1);
      EXPECT_NEAR(inverse.GetOperatingTime(1500), IecStandardInverseTime(1500, 100, 0.1), 1e-5);
    }
  }
}

TEST(MsNetDevice, TheKeptCurrentAxisMaximumNeverFalls) {
  auto relay = MakeNetRelay({TMsStageSpec{QStringLiteral("I>")}}, 100);
  // 20 x 100 A reaches 2000 A: the decade above is 10000 A.
  EXPECT_FLOAT_EQ(relay->GetCurrentAxisMax(), 10000);
  relay->SetRating(1);
  relay->UpdateStagePickups();
  EXPECT_FLOAT_EQ(relay->GetCurrentAxisMax(), 10000);
  relay->SetRating(1000);
  relay->UpdateStagePickups();
  EXPECT_FLOAT_EQ(relay->GetCurrentAxisMax(), 100000);
}

// 100 pixels a decade: a time 10^0.04 above the last point lies 4 pixels up, 10^0.05 five.
TEST(MsNetDevice, AScreenPointCloserThanFivePixelsInTheSameColumnIsDropped) {
  auto relay = MakeNetRelay({TMsStageSpec{QStringLiteral("I>")}});
  relay->Characteristic().Clear();
  relay->SetPlotScales(100, 0, -100, 0);
  relay->AddCharacteristicScreenPoint(0, 100, 1);
  relay->AddCharacteristicScreenPoint(0, 100, std::pow(10.0, 0.04));
  ASSERT_EQ(relay->Characteristic().Count(), 1);
  relay->AddCharacteristicScreenPoint(0, 100, std::pow(10.0, 0.05));
  ASSERT_EQ(relay->Characteristic().Count(), 2);
  EXPECT_EQ(relay->Characteristic().Point(1).Y, -5);
  EXPECT_EQ(relay->Characteristic().Point(1).X, 200);
}

// A device that fails while it is made or loaded is freed and its failure names the element.
TEST_F(MsNetDeviceRowTest, AddFromRecordsNamesTheElementAndKeepsNothingOfAFailedDevice) {
  TMsNetDeviceColl devices(10);
  Row->FieldByName("INTVAL1").SetAsInteger(99);
  EXPECT_EQ(ExceptionText([&] { devices.AddFromRecords(*Row, *Row, *Row); }),
            "Error for relay with ID R7: TMsNetDeviceColl.CreateMsNetDevice: Subclass ( 99) not implemented.");
  // A relay whose library rows cannot be read fails half made.
  Row->FieldByName("INTVAL1").SetAsInteger(MsRelaySubclass);
  EXPECT_TRUE(ExceptionText([&] { devices.AddFromRecords(*Row, *Row, *Row); }).startsWith("Error for relay with ID R7: "));
  EXPECT_EQ(devices.Count(), 0);
}

// The caption is drawn inside information boxes: a breaker that cannot be read leaves the
// plain label and says why in the trace.
TEST(MsNetDevice, ATripUnitWhoseBreakerCannotBeReadKeepsThePlainRatingCaption) {
  TMsNetDevice_TripUnit tripUnit;
  tripUnit.ElementName = QStringLiteral("TU1");
  TRecordedTrace trace;
  EXPECT_EQ(tripUnit.GetRatingCaption(), "Rating (A):");
  EXPECT_TRUE(trace.Contains("TU1"));
  EXPECT_EQ(TMsNetDevice_Relay().GetRatingCaption(), "CT Rating (A):");
}

namespace {

constexpr int LibraryKeyId = 12;
constexpr int LibraryKeyVersion = 1;

// The element rows above and a protection library "Lib" of key and data tables beside them,
// holding one device.
class MsNetDeviceLibraryTest : public MsNetDeviceRowTest {
protected:
  void SetUp() override {
    MsNetDeviceRowTest::SetUp();
    CreateTestLibrary(Root(), Keys, Data);
  }
  void TearDown() override {
    Keys.reset();
    Data.reset();
    MsNetDeviceRowTest::TearDown();
  }
  // Stores the device and leaves both tables on its rows, as the network's loading finds them.
  void Store(TMsDevice &device) {
    TLibraryWriter writer;
    writer.UserName = "tester";
    device.KeyId = LibraryKeyId;
    device.KeyVersion = LibraryKeyVersion;
    Keys->Append();
    device.WriteToLibKeyTable("maker", *Keys, QDate(2021, 3, 4), writer);
    Data->Append();
    device.WriteToLibDataTable(*Data, writer);
    ASSERT_TRUE(Keys->FindKey({LibraryKeyId}));
    ASSERT_TRUE(Data->FindKey({LibraryKeyId, LibraryKeyVersion, 0}));
  }
  std::unique_ptr<TTable> Keys;
  std::unique_ptr<TTable> Data;
};

// Appends an element row of the network table and leaves it posted.
void AddElementRow(TTable &table, int typeCode, int seqNo, const QString &name,
                   const std::function<void(TTable &)> &fill = {}) {
  table.Append();
  for (const char *key : {"NETID", "STATEID", "PHASE", "RECTYPE"})
    table.FieldByName(key).SetAsInteger(1);
  table.FieldByName("TYPECODE").SetAsInteger(typeCode);
  table.FieldByName("SEQNO").SetAsInteger(seqNo);
  table.FieldByName("ELEMENT_NAME").SetAsString(name);
  if (fill)
    fill(table);
  table.Post();
}

} // namespace

// A trip unit placed on a breaker of network 12, data state 34: the busbar and breaker are
// found in its own table, its stages at the start of the blob and its multiplier in REALVAL3,
// and the curve it draws picks up at multiplier x setting x rating.
TEST_F(MsNetDeviceLibraryTest, ATripUnitLoadsItsSettingsBusbarAndBreakerFromItsRows) {
  auto library = MakeLibraryDevice<TMsDevice_TripUnit>(
      {TMsStageSpec{QStringLiteral("Ir"), ctIecSI, MsPickupBaseCurrentMultiplier}});
  library->SetSubclass(MsElectronicTripUnit);
  library->BaseCurrentMultipliers.AddValue(0.5);
  library->BaseCurrentMultipliers.AddValue(0.8);
  Store(*library);

  const QString tableName = QStringLiteral("ED000012000034.DB");
  TDatabase(Root()).CreateTable(tableName, NetworkTableSchema(TNetworkTableKind::ED));
  TTable elements(TDatabase(Root()), tableName);
  elements.Open();
  AddElementRow(elements, tcBusbar, 3, QStringLiteral("BB3"), [](TTable &t) { t.FieldByName("REALVAL1").SetAsFloat(0.415); });
  AddElementRow(elements, tcSwitch, 5, QStringLiteral("CB5"));
  QByteArray blob;
  WriteIntegerToBlob(blob, 1, 0);
  blob += StageRecord(0, 1, 0, 1.2f, 0.3f, 0);
  AddElementRow(elements, MsDeviceTypeCode, 9, QStringLiteral("TU9"), [&](TTable &t) {
    t.FieldByName("INTVAL1").SetAsInteger(MsElectronicTripUnit);
    t.FieldByName("BUSBAR1").SetAsInteger(3);
    t.FieldByName("PARENTTC").SetAsInteger(tcSwitch);
    t.FieldByName("PARENTSEQ").SetAsInteger(5);
    t.FieldByName("REALVAL2").SetAsFloat(400);
    t.FieldByName("REALVAL3").SetAsFloat(0.8);
    t.FieldByName("INTVAL4").SetAsInteger(1);
    t.FieldByName("EXTRADATA").SetAsBytes(blob);
    t.FieldByName("VERSION").SetAsFloat(13);
  });

  TMsNetDeviceColl devices(10);
  auto *tripUnit = dynamic_cast<TMsNetDevice_TripUnit *>(devices.AddFromRecords(elements, *Keys, *Data));
  ASSERT_NE(tripUnit, nullptr);
  EXPECT_EQ(tripUnit->ElementName, "TU9");
  EXPECT_EQ(tripUnit->BusbarName, "BB3");
  EXPECT_FLOAT_EQ(tripUnit->BusbarVoltage, 0.415f);
  EXPECT_EQ(tripUnit->ParentName, "CB5");
  EXPECT_EQ(tripUnit->ParentSeqNo, 5);
  EXPECT_EQ(tripUnit->NetworkId, 12);
  EXPECT_EQ(tripUnit->StateId, 34);
  EXPECT_TRUE(tripUnit->EarthElement);
  EXPECT_FLOAT_EQ(tripUnit->BCM()->Value, 0.8f);
  EXPECT_FLOAT_EQ(tripUnit->GetStage(0)->Cs(), 1.2f);
  EXPECT_FLOAT_EQ(tripUnit->GetStage(0)->Ts(), 0.3f);
  EXPECT_FALSE(tripUnit->SettingsChanged()) << "what was read is what the rows hold";
  // 0.8 x 1.2 x 400 A = 384 A.
  EXPECT_NEAR(tripUnit->GetStage(0)->GetOperatingTime(3840), IecStandardInverseTime(3840, 384, 0.3), 1e-5);

  // A multiplier the library no longer lists gives way to the library's default.
  elements.Locate(QStringLiteral("TYPECODE;SEQNO"), {MsDeviceTypeCode, 9});
  elements.Edit();
  elements.FieldByName("REALVAL3").SetAsFloat(0.63);
  elements.Post();
  auto *second = static_cast<TMsNetDevice_TripUnit *>(devices.AddFromRecords(elements, *Keys, *Data));
  EXPECT_FLOAT_EQ(second->BCM()->Value, float(library->BaseCurrentMultipliers.DefaultValue));
}

// For printing only the library device is wanted; the library's name comes from other
// parties' data and must be a plain name in the folder given.
TEST_F(MsNetDeviceLibraryTest, SetupForPrintingReadsTheLibraryDeviceAndRefusesOtherNames) {
  auto library = MakeLibraryDevice({TMsStageSpec{QStringLiteral("I>")}, TMsStageSpec{QStringLiteral("I>>")}});
  library->Directional = true;
  Store(*library);
  Keys->Close();
  Data->Close();

  TMsNetDevice_Relay relay;
  relay.SetupForPrinting(QStringLiteral("Lib"), Root(), LibraryKeyId, LibraryKeyVersion);
  EXPECT_EQ(relay.StageCount(), 2);
  EXPECT_TRUE(relay.Directional());

  TRecordedMessageBoxes boxes;
  struct TCase {
    const char *Library;
    const char *Folder; // beneath the test's folder, where the library is
    int KeyId;
  };
  QDir(Root()).mkdir("sub");
  for (const TCase c : {TCase{"Lib", "", LibraryKeyId + 1}, TCase{"../Lib", "/sub", LibraryKeyId},
                        TCase{"sub/../Lib", "", LibraryKeyId}}) {
    TMsNetDevice_Relay other;
    EXPECT_EQ(ExceptionText([&] { other.SetupForPrinting(c.Library, Root() + c.Folder, c.KeyId, LibraryKeyVersion); }),
              "TMsNetDevice.SetupForPrinting: unable to locate library key")
        << c.Library;
    EXPECT_EQ(other.StageCount(), 0) << c.Library;
  }
}
