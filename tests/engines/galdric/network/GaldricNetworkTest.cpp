// The protection engine's reading of what the device records do not carry, from the network's
// own tables: a multi-stage relay's and a trip unit's stage lists (through the network's device
// instances) and the cables' withstand, directly and through the entries as the study calls
// them. Network 17, data state 0: the 11 kV radial feeder of the engine's tests, busbar 1 (the
// infeed) - line 10 - busbar 2 - cable 11 - busbar 3, each j0.5 pu on 100 MVA, so a three-phase
// fault at busbar 3 draws 1/1.5 pu = 3499.1 A through both.

#include "engines/galdric/DeviceRecords.h"
#include "engines/galdric/Galdric.h"
#include "engines/galdric/OperatingTimes.h"
#include "engines/galdric/network/NetworkTables.h"
#include "foundation/BlobRoutines.h"
#include "library/core/LibraryKeys.h"
#include "protection/models/core/MsDevice.h"
#include "tests/support/EngineLibrary.h"
#include "tests/support/MsNetDeviceFixture.h"
#include "tests/support/NetworkRowsFixture.h"
#include "tests/support/ProtectionNetworks.h"

#include <QDate>
#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <functional>

using namespace protectionnetworks;

namespace {

constexpr int RelayKey = 501, TripUnitKey = 502, CableKey = 503;
constexpr int32_t RelaySeq = 21, TripUnitSeq = 22, BreakerSeq = 101;

int32_t KeyCode(int keyId) { return (keyId << 16) | 1; }

// A stage record of the element row: on, not directional, its settings and curve.
QByteArray StageRecords(const std::vector<std::pair<float, float>> &settings) {
  QByteArray blob;
  int offset = WriteIntegerToBlob(blob, int32_t(settings.size()), 0);
  for (const auto &[cs, ts] : settings) {
    const char flags[4] = {0, 1, 0, 0};
    offset += WriteBlobBytes(blob, flags, 4, offset);
    offset += WriteSingleToBlob(blob, cs, offset);
    offset += WriteSingleToBlob(blob, ts, offset);
    offset += WriteIntegerToBlob(blob, 0, offset);
  }
  return blob;
}

// IEC 60949's adiabatic withstand of a copper conductor of S mm2, XLPE (90 to 250 degrees C):
// K = sqrt((beta + 20) Qc 1e-12 / rho20) with beta 234.5 K, Qc 3.45e6 J/(K m3), rho20
// 1.7241e-8 ohm m gives K = 225.67, and I2t = K2 S2 ln((250 + 234.5) / (90 + 234.5)).
double CopperI2t(double mm2) {
  const double k2 = (234.5 + 20) * 3.45e6 * 1e-12 / 1.7241e-8;
  return k2 * mm2 * mm2 * std::log((250 + 234.5) / (90 + 234.5));
}

const double FaultAmperes = AmperesPerUnit / 1.5;

} // namespace

// R2, a two-stage relay on the cable at busbar 2 (CT 400 A): I> IEC standard inverse at 1.0 x
// 400 A, TMS 0.1; I>> instantaneous at 8 x 400 = 3200 A, 50 ms. TU1, an electronic trip unit
// of breaker CB1 on the line at busbar 1: sensor 800 A, base-current multiplier 0.8 (640 A), one
// IEC extremely inverse stage at 1.0, TMS 0.5. The cable: copper, one circuit, 100 A.
class GaldricNetworkTest : public NetworkRowsTest {
protected:
  void SetUp() override {
    NetworkRowsTest::SetUp();
    CreateLib("RELAYS", NetDBFolder());
    TMsStageSpec inverse{QStringLiteral("I>"), ctIecSI};
    inverse.CsMin = 0.5f;
    inverse.CsMax = 2.5f;
    TMsStageSpec highSet{QStringLiteral("I>>"), ctInstantaneous};
    highSet.CsMin = 2;
    highSet.CsMax = 20;
    highSet.CsStep = 1;
    highSet.OperateTime = 0.05f;
    auto relay = MakeLibraryDevice({inverse, highSet});
    Store(*relay, RelayKey);
    auto tripUnit = MakeLibraryDevice<TMsDevice_TripUnit>(
        {TMsStageSpec{QStringLiteral("Ir"), ctIecEI, MsPickupBaseCurrentMultiplier}});
    tripUnit->SetSubclass(MsElectronicTripUnit);
    tripUnit->BaseCurrentMultipliers.AddValue(0.5);
    tripUnit->BaseCurrentMultipliers.AddValue(0.8);
    Store(*tripUnit, TripUnitKey);
    AddKey(NetDBFolder(), "RELAYS", CableKey, "CU", 3, 0, 1);
    SetCableSize(16);

    for (int b = 1; b <= 3; ++b)
      Element(1, b, {{"ELEMENT_NAME", QStringLiteral("B%1").arg(b)}, {"REALVAL1", 11.0}}, false);
    Element(2, 10, {{"BUSBAR1", 1}, {"BUSBAR2", 2}}, false);
    Element(3, 11, {{"BUSBAR1", 2}, {"BUSBAR2", 3}, {"INTVAL1", 1}, {"INTVAL3", 1}, {"KEY1LIB", 1},
                    {"KEY1CODE", KeyCode(CableKey)}, {"ELEMENT_NAME", "C11"}}, false);
    Element(6, BreakerSeq, {{"BUSBAR1", 1}, {"PARENTTC", 2}, {"PARENTSEQ", 10}, {"ELEMENT_NAME", "CB1"}}, false);
    QByteArray relayStages(TMsNetDevice_Relay::LeadingBlockSize, '\0');
    relayStages += StageRecords({{1.0f, 0.1f}, {8.0f, 0.05f}});
    Element(11, RelaySeq, {{"ELEMENT_NAME", "R2"}, {"INTVAL1", 40}, {"INTVAL2", 1}, {"INTVAL5", 1 | 2 | 4},
                           {"BUSBAR1", 2}, {"PARENTTC", 3}, {"PARENTSEQ", 11}, {"REALVAL2", 400.0},
                           {"KEY1LIB", 1}, {"KEY1CODE", KeyCode(RelayKey)}, {"EXTRADATA", relayStages},
                           {"VERSION", 13.0}}, false);
    Element(11, TripUnitSeq, {{"ELEMENT_NAME", "TU1"}, {"INTVAL1", MsElectronicTripUnit}, {"INTVAL2", 1},
                              {"INTVAL4", 0}, {"BUSBAR1", 1}, {"PARENTTC", 6}, {"PARENTSEQ", BreakerSeq},
                              {"REALVAL2", 800.0}, {"REALVAL3", 0.8}, {"KEY1LIB", 1},
                              {"KEY1CODE", KeyCode(TripUnitKey)}, {"EXTRADATA", StageRecords({{1.0f, 0.5f}})},
                              {"VERSION", 13.0}}, false);
  }

  void Store(TMsDevice &device, int keyId) {
    device.DeviceName = QStringLiteral("MS%1").arg(keyId);
    TLibraryWriter writer;
    writer.UserName = "tester";
    device.KeyId = keyId;
    device.KeyVersion = 1;
    TTable keys(TDatabase(NetDBFolder()), "RELAYS_KT.DB"), data(TDatabase(NetDBFolder()), "RELAYS_LD.DB");
    keys.Open();
    data.Open();
    keys.Append();
    device.WriteToLibKeyTable("maker", keys, QDate(2021, 3, 4), writer);
    data.Append();
    device.WriteToLibDataTable(data, writer);
  }
  // The cable key's data row: ratings 0.1 kA, copper (13: 2) of the size in mm2 (12: 1), XLPE (18: 1).
  void SetCableSize(double mm2) {
    TTable data(TDatabase(NetDBFolder()), "RELAYS_LD.DB");
    data.Open();
    if (data.Locate("KEYID;KEYVERSION;RECNUMBER", {CableKey, 1, 0}))
      data.Delete();
    AddData(NetDBFolder(), "RELAYS", CableKey, 1, 0, 3, 0,
            {{"REALVAL1", 0.1}, {"REALVAL2", 0.1}, {"REALVAL3", 0.1}, {"REALVAL11", mm2}, {"REALVAL12", 1},
             {"REALVAL13", 2}, {"REALVAL18", 1}, {"REALVAL15", 1}});
  }

  galdric::TMsRelayRec RelayRecord() {
    galdric::TMsRelayRec r{};
    r.Seqno = RelaySeq;
    r.TypeCode = 11;
    r.ParentSeq = 11;
    r.ParentTc = 3;
    r.Busbar1 = 2;
    link = {};
    link.Seqno = 201;
    link.TypeCode = 6;
    link.ParentSeq = 11;
    link.ParentTc = 3;
    link.Busbar1 = 2;
    Fixed(link.ElementName, galdric::NameWidth, "CB2");
    link.RealVal3 = 80;
    r.LinkCount = 1;
    r.Links = &link;
    Fixed(r.ElementName, galdric::NameWidth, "R2");
    r.RealVal2 = 400;
    r.StageFlags = 1 | 2 | 4;
    return r;
  }
  static galdric::TTripUnitRec TripUnitRecord() {
    galdric::TTripUnitRec r{};
    r.Seqno = TripUnitSeq;
    r.TypeCode = 11;
    r.BreakerParentSeq = 10;
    r.BreakerParentTc = 2;
    r.Busbar1 = 1;
    Fixed(r.ElementName, galdric::NameWidth, "TU1");
    r.RealVal2 = 800;
    r.BreakerLibIntVal3 = 0;
    r.BreakerSeqno = BreakerSeq;
    r.BreakerTypeCode = 6;
    Fixed(r.BreakerName, galdric::NameWidth, "CB1");
    r.BreakerLibRealVal3 = 50;
    return r;
  }

  galdric::TProtLinkRec link{};
};

// The stage lists become elements timed as the network's device instances time them: the
// relay's three phase elements by the fastest of its two stages, the trip unit's by its one
// stage at multiplier x setting x sensor rating.
TEST_F(GaldricNetworkTest, StageListsTimeTheElementsByTheirCurves) {
  galdric::NetworkTables tables(Net, 0);
  const std::vector<galdric::DeviceElement> relay = tables.msRelayElements(RelayRecord());
  ASSERT_EQ(relay.size(), 3u);
  EXPECT_EQ(relay[0].Measures, galdric::Quantity::PhaseA);
  ASSERT_EQ(relay[0].Stages.size(), 2u);
  EXPECT_NEAR(relay[0].Stages[0].PickupA, 400, 1e-3);
  EXPECT_NEAR(relay[0].Stages[1].PickupA, 3200, 1e-2);
  const std::vector<galdric::DeviceElement> unit = tables.tripUnitElements(TripUnitRecord());
  ASSERT_EQ(unit.size(), 3u);
  ASSERT_EQ(unit[0].Stages.size(), 1u);
  EXPECT_NEAR(unit[0].Stages[0].PickupA, 640, 1e-3);

  const auto fastest = [](const galdric::DeviceElement &e, double amperes) {
    double t = NoOperationTime;
    for (const galdric::StageCurve &s : e.Stages)
      t = std::min(t, s.TimeAt(amperes));
    return t;
  };
  struct Case {
    const char *What;
    const galdric::DeviceElement &Element;
    double Amperes, Seconds;
  } cases[] = {
      // 3000 A is below the high-set: 0.1 x 0.14 / (7.5^0.02 - 1) = 0.34255 s.
      {"relay below its high-set", relay[1], 3000, 0.1 * 0.14 / (std::pow(7.5, 0.02) - 1)},
      {"relay above its high-set", relay[2], FaultAmperes, 0.05},
      {"relay below its pick-up", relay[0], 390, NoOperationTime},
      // M = 3499.1 / 640 = 5.4673: 0.5 x 80 / (5.4673^2 - 1) = 1.3845 s.
      {"trip unit", unit[0], FaultAmperes, 0.5 * 80 / (std::pow(FaultAmperes / 640, 2) - 1)},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(fastest(c.Element, c.Amperes), c.Seconds, 1e-3 * c.Seconds) << c.What;
}

TEST_F(GaldricNetworkTest, CablesGetTheirConductorsWithstand) {
  galdric::NetworkTables tables(Net, 0);
  std::vector<std::string> notes;
  const std::vector<galdric::CableWithstand> cables = tables.cables(notes);
  ASSERT_EQ(cables.size(), 1u);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(cables[0].Seqno, 11);
  EXPECT_NEAR(cables[0].RatingA, 100, 1e-6);
  EXPECT_NEAR(cables[0].I2t, CopperI2t(16), 1e-3 * CopperI2t(16));
}

// What cannot be read is refused naming the device: no row, a key the library lacks, no
// network tables at all.
TEST_F(GaldricNetworkTest, UnreadableDevicesGiveCodesNamingThem) {
  galdric::TMsRelayRec missing = RelayRecord();
  missing.Seqno = 99;
  galdric::TTripUnitRec unit = TripUnitRecord();
  {
    TTable ed(Working(), ElementTable());
    ed.Open();
    ASSERT_TRUE(ed.Locate("TYPECODE;SEQNO", {11, TripUnitSeq}));
    ed.Edit();
    ed.FieldByName("KEY1CODE").SetAsInteger(KeyCode(77));
    ed.Post();
  }
  galdric::NetworkTables tables(Net, 0), elsewhere(Net + 1, 0);
  struct Case {
    const char *What;
    std::function<void()> Read;
    int32_t Code;
    const char *Names;
  } cases[] = {
      {"no row", [&] { tables.msRelayElements(missing); }, galdric::kErrorNoElement, "R2"},
      {"no key", [&] { tables.tripUnitElements(unit); }, galdric::kErrorBadRecord, "TU1"},
      {"no tables", [&] { elsewhere.msRelayElements(RelayRecord()); }, galdric::kErrorTables, "network 18"},
  };
  for (const Case &c : cases) {
    try {
      c.Read();
      ADD_FAILURE() << c.What << ": read";
    } catch (const EngineCodedError &e) {
      EXPECT_EQ(e.code(), c.Code) << c.What;
      EXPECT_NE(std::string(e.what()).find(c.Names), std::string::npos) << c.What << ": " << e.what();
    }
  }
}

#define GALDRIC_ENTRY(name) lib.bind<decltype(::name)>(#name)

// Through the entries in the module's order: the relay's high-set clears the fault in stage 1
// at 50 ms + 80 ms, the trip unit is still timing, and the cable's I2t over those 0.13 s is
// I2 x 0.13 against its conductors' withstand.
TEST_F(GaldricNetworkTest, EntriesReadStagesAndCablesFromTheNamedNetwork) {
  EngineLibrary lib{"libgaldric.so"};
  ASSERT_TRUE(lib.loaded()) << dlerror();
  auto *cleanUp = GALDRIC_ENTRY(CalculationCleanUp);
  auto *passTdf = GALDRIC_ENTRY(PassTDFBlock);
  auto *loadExtraDll = GALDRIC_ENTRY(LoadExtraDll);
  auto *loadMsRelay = GALDRIC_ENTRY(LoadMsRelay);
  auto *loadTripUnit = GALDRIC_ENTRY(LoadTripUnit);
  auto *stabilityCheck = GALDRIC_ENTRY(StabilityCheck);
  auto *loadWithstand = GALDRIC_ENTRY(LoadWithstandCurves);
  auto *setupCalculation = GALDRIC_ENTRY(SetupCalculation);
  auto *zoneSystem = GALDRIC_ENTRY(ZoneSystem);
  auto *performFault = GALDRIC_ENTRY(PerformFaultCalculation);
  auto *operatingTimes = GALDRIC_ENTRY(CalculateOperatingTimes);
  auto *withstand = GALDRIC_ENTRY(CalculateWithstand);
  auto *relayResult = GALDRIC_ENTRY(GetRelayResult);
  auto *tripUnitResult = GALDRIC_ENTRY(GetTripUnitResult);
  auto *cableResult = GALDRIC_ENTRY(GetCableResult);
  auto *stageInfo = GALDRIC_ENTRY(GetStageInformation);

  struct Case {
    double Mm2;
    int32_t Status; // 4 in the withstand region, 5 exceeded
  } cases[] = {{16, 4}, {4, 5}};
  for (const Case &c : cases) {
    SetCableSize(c.Mm2);
    int32_t error = -1;
    std::vector<uint8_t> block = vostrel::writeTdfBlock(RadialFeeder(0.0, 3));
    int32_t mode = 1, size = int32_t(block.size());
    uint8_t *data = block.data();
    const char *file = "";
    passTdf(&mode, &data, &file, &size, &error);
    ASSERT_EQ(error, 0);
    char folder[200] = "/networks/feeder";
    const int32_t network = Net, state = 0;
    loadExtraDll(folder, &network, &state, &error);
    ASSERT_EQ(error, 0);
    const galdric::TMsRelayRec relay = RelayRecord();
    loadMsRelay(&relay, &error);
    ASSERT_EQ(error, 0);
    const galdric::TTripUnitRec unit = TripUnitRecord();
    loadTripUnit(&unit, &error);
    ASSERT_EQ(error, 0);
    int32_t unstable = -1;
    stabilityCheck(&unstable, &error);
    ASSERT_EQ(unstable, 0);
    loadWithstand(&error);
    ASSERT_EQ(error, 0);
    const galdric::TProtSetupRec setup = BusbarFault(3);
    setupCalculation(&setup, &error);
    ASSERT_EQ(error, 0);
    for (auto *entry : {zoneSystem, performFault, operatingTimes, withstand}) {
      entry(&error);
      ASSERT_EQ(error, 0);
    }
    galdric::TStageInfoRec *info = nullptr;
    stageInfo(&info, &error);
    ASSERT_NE(info, nullptr);
    EXPECT_NEAR(info->Duration, 0.13, 1e-4);

    galdric::TDeviceResultRec *r = nullptr;
    relayResult(&r, &error);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Status, galdric::DeviceOperates);
    EXPECT_NEAR(r->Stages[0]->Values[2], 0.05, 1e-6) << "the high-set's time";
    EXPECT_NEAR(r->Stages[0]->Values[0], FaultAmperes / 1000, 1e-3);
    galdric::TDeviceResultRec *t = nullptr;
    tripUnitResult(&t, &error);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Status, galdric::DeviceTiming);
    const double euTime = 0.5 * 80 / (std::pow(FaultAmperes / 640, 2) - 1);
    EXPECT_NEAR(t->Stages[0]->Values[2], euTime, 1e-3 * euTime);

    galdric::TCableResultRec *cable = nullptr;
    cableResult(&cable, &error);
    ASSERT_NE(cable, nullptr);
    const double used = 100 * FaultAmperes * FaultAmperes * 0.13 / CopperI2t(c.Mm2);
    EXPECT_NEAR(cable->WithstandUsed[0], used, 2e-3 * used) << c.Mm2 << " mm2";
    EXPECT_EQ(cable->WithstandStatus[0], c.Status) << c.Mm2 << " mm2";
    cleanUp(&error);
    ASSERT_EQ(error, 0);
  }
}
