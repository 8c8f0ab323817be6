// The protection engine loaded as the study loads it, by file name from the program folder, and
// driven through its entries in the protection module's order: results, files, error codes.

#include "engines/galdric/DeviceRecords.h"
#include "engines/galdric/Galdric.h"
#include "tests/support/EngineLibrary.h"
#include "tests/support/ProtectionNetworks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <sys/stat.h>

using namespace protectionnetworks;

namespace {

#define GALDRIC_ENTRY(name) lib.bind<decltype(::name)>(#name)

class GaldricEntries : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(lib.loaded()) << dlerror();
    char pattern[] = "/tmp/kavro-galdric-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("KAVRO_WORK_DIR", (root_ + "/work").c_str(), 1);
  }
  void TearDown() override {
    int32_t error = 0;
    if (cleanUp)
      cleanUp(&error);
    unsetenv("KAVRO_WORK_DIR");
    std::filesystem::remove_all(root_);
  }
  int32_t passBlock(const vostrel::TdfContents &contents) {
    std::vector<uint8_t> block = vostrel::writeTdfBlock(contents);
    int32_t mode = 1, size = int32_t(block.size()), error = 0;
    uint8_t *data = block.data();
    const char *file = "";
    passTdf(&mode, &data, &file, &size, &error);
    return error;
  }
  int32_t loadRelay(const galdric::TStdRelayRec &record) {
    int32_t error = 0;
    loadStdRelay(&record, &error);
    return error;
  }
  template <typename Entry>
  int32_t call(Entry *entry) {
    int32_t error = 0;
    entry(&error);
    return error;
  }

  EngineLibrary lib{"libgaldric.so"};
  decltype(::CalculationCleanUp) *cleanUp = GALDRIC_ENTRY(CalculationCleanUp);
  decltype(::PassTDFBlock) *passTdf = GALDRIC_ENTRY(PassTDFBlock);
  decltype(::LoadExtraDll) *loadExtraDll = GALDRIC_ENTRY(LoadExtraDll);
  decltype(::LoadStdRelay) *loadStdRelay = GALDRIC_ENTRY(LoadStdRelay);
  decltype(::StabilityCheck) *stabilityCheck = GALDRIC_ENTRY(StabilityCheck);
  decltype(::LoadWithstandCurves) *loadWithstand = GALDRIC_ENTRY(LoadWithstandCurves);
  decltype(::SetupCalculation) *setupCalculation = GALDRIC_ENTRY(SetupCalculation);
  decltype(::ZoneSystem) *zoneSystem = GALDRIC_ENTRY(ZoneSystem);
  decltype(::PerformFaultCalculation) *performFault = GALDRIC_ENTRY(PerformFaultCalculation);
  decltype(::CalculateOperatingTimes) *operatingTimes = GALDRIC_ENTRY(CalculateOperatingTimes);
  decltype(::CalculateWithstand) *withstand = GALDRIC_ENTRY(CalculateWithstand);
  decltype(::GetSummaryResults) *summary = GALDRIC_ENTRY(GetSummaryResults);
  decltype(::GetStageInformation) *stageInfo = GALDRIC_ENTRY(GetStageInformation);
  decltype(::GetRelayResult) *relayResult = GALDRIC_ENTRY(GetRelayResult);
  decltype(::GetBusbarResult) *busbarResult = GALDRIC_ENTRY(GetBusbarResult);
  decltype(::GetLineResult) *lineResult = GALDRIC_ENTRY(GetLineResult);
  decltype(::GetOperatedCb) *operatedCb = GALDRIC_ENTRY(GetOperatedCb);
  decltype(::OperateDevicesAndCbs) *operate = GALDRIC_ENTRY(OperateDevicesAndCbs);
  decltype(::GetElementIsolated) *isolated = GALDRIC_ENTRY(GetElementIsolated);
  decltype(::GetFileNames) *fileNames = GALDRIC_ENTRY(GetFileNames);
  decltype(::GetSettingData) *settingData = GALDRIC_ENTRY(GetSettingData);
  decltype(::LoadArcFlashData) *loadArcFlash = GALDRIC_ENTRY(LoadArcFlashData);
  std::string root_;
};

TEST_F(GaldricEntries, EveryEntryOfTheModuleIsBound) {
  static const char *const names[] = {
      "CalculationCleanUp", "PassTDFBlock", "LoadExtraDll", "LoadStdRelay", "LoadEquRelay", "LoadMpRelay",
      "LoadMsRelay", "LoadTripUnit", "LoadFuse", "LoadMccb", "LoadMcb", "LoadArc", "LoadArcFlashData",
      "LoadWithstandCurves", "LoadCbWithIntRelay", "LoadCbWithDirectRelease", "GetSettingData", "StabilityCheck",
      "SetupCalculation", "ChangeImpedance", "ZoneSystem", "PerformFaultCalculation", "CalculateOperatingTimes",
      "CalculateWithstand", "GetSummaryResults", "GetStageInformation", "GetRelayResult", "GetTripUnitResult",
      "GetFuseResult", "GetMccbResult", "GetMcbResult", "GetCbWithIntRelayResult", "GetCbWithDirectReleaseResult",
      "GetArcResult", "GetOperatedCb", "GetBusbarResult", "GetLineResult", "GetCableResult", "GetTxResult",
      "GetShuntResult", "GetWtgResult", "GetSeriesElementResult", "GetIndMachineResult", "GetSyncMachineResult",
      "GetBusSectionResult", "GetNeutralEarthResult", "OperateDevicesAndCbs", "GetFileNames", "CloseFilesAndArrays",
      "RestoreConnectivity", "GetElementIsolated"};
  EXPECT_EQ(std::size(names), 51u);
  for (const char *name : names)
    EXPECT_NE(lib.bind<void()>(name), nullptr) << name;
}

TEST_F(GaldricEntries, ARadialFaultRunsStageByStageThroughTheEntries) {
  ASSERT_EQ(passBlock(RadialFeeder()), 0);
  char folder[200] = "/networks/feeder";
  const int32_t network = 7, state = 1;
  int32_t error = -1;
  loadExtraDll(folder, &network, &state, &error);
  ASSERT_EQ(error, 0);
  galdric::TProtLinkRec l1, l2;
  ASSERT_EQ(loadRelay(SiRelay(1, "R1", 2, 10, 1, 400, 1.0f, 0.3f, 80, l1)), 0);
  ASSERT_EQ(loadRelay(SiRelay(2, "R2", 2, 11, 2, 400, 1.0f, 0.1f, 80, l2)), 0);
  int32_t unstable = -1;
  stabilityCheck(&unstable, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(unstable, 0);
  // Network 7 has no tables here: no cable data to read, a code, and the run goes on.
  EXPECT_EQ(call(loadWithstand), galdric::kErrorTables);
  const galdric::TProtSetupRec setup = BusbarFault(3);
  setupCalculation(&setup, &error);
  ASSERT_EQ(error, 0);
  // A result before a stage: a code and no record.
  galdric::TDeviceResultRec *relay = reinterpret_cast<galdric::TDeviceResultRec *>(1);
  relayResult(&relay, &error);
  EXPECT_EQ(error, galdric::kErrorNoResults);
  EXPECT_EQ(relay, nullptr);
  ASSERT_EQ(call(zoneSystem), 0);
  const char *listing = nullptr, *csv = nullptr;
  settingData(&listing, &csv, &error);
  ASSERT_EQ(error, 0);
  EXPECT_TRUE(std::filesystem::exists(listing));
  struct stat mode{};
  ASSERT_EQ(stat(std::filesystem::path(listing).parent_path().c_str(), &mode), 0);
  EXPECT_EQ(mode.st_mode & 0777, 0700u);
  ASSERT_EQ(call(performFault), 0);
  ASSERT_EQ(call(operatingTimes), 0);
  galdric::TSummaryResultRec *sum = nullptr;
  summary(&sum, &error);
  ASSERT_EQ(error, 0);
  const double ka = AmperesPerUnit / 1.5 / 1000.0;
  for (int phase = 0; phase < 3; ++phase)
    EXPECT_NEAR(sum->Values[6 + 2 * phase], ka, 1e-3 * ka) << "summary single " << 7 + 2 * phase;
  EXPECT_NEAR(sum->Values[12], 0.0, 1e-6) << "no residual in a three-phase fault";
  galdric::TStageInfoRec *info = nullptr;
  stageInfo(&info, &error);
  ASSERT_EQ(error, 0);
  const double expected = SiTime(ka * 1000, 400, 0.1) + 0.08;
  EXPECT_NEAR(info->Duration, expected, 0.01 * expected);
  EXPECT_EQ(info->NotCleared, 0);
  EXPECT_EQ(info->DisconnectedBusbars, 1);
  int relays = 0;
  while (true) {
    relayResult(&relay, &error);
    ASSERT_EQ(error, 0);
    if (!relay)
      break;
    ++relays;
    EXPECT_EQ(relay->Status, relay->Seqno == 2 ? galdric::DeviceOperates : galdric::DeviceTiming);
    EXPECT_NE(relay->Stages[2], nullptr);
    EXPECT_EQ(relay->Stages[3], nullptr);
  }
  EXPECT_EQ(relays, 2);
  galdric::TBusbarResultRec *busbar = nullptr;
  busbarResult(&busbar, &error);
  ASSERT_NE(busbar, nullptr);
  EXPECT_EQ(busbar->Seqno, 1);
  galdric::TBranchResultRec *line = nullptr;
  lineResult(&line, &error);
  ASSERT_NE(line, nullptr);
  EXPECT_NEAR(line->End1.Values[0], ka, 1e-3 * ka);
  galdric::TOperatedCbRec *cb = nullptr;
  operatedCb(&cb, &error);
  ASSERT_NE(cb, nullptr);
  EXPECT_NEAR(cb->Time, expected, 0.01 * expected);
  ASSERT_EQ(call(withstand), 0);
  int32_t another = -1;
  operate(&another, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(another, 0);
  const int32_t busbarCode = 1;
  for (int32_t seqno : {1, 2, 3}) {
    int32_t cut = -1;
    isolated(&seqno, &busbarCode, &cut);
    EXPECT_EQ(cut, seqno == 3 ? 1 : 0) << "busbar " << seqno;
  }
  ASSERT_EQ(call(cleanUp), 0);
  const char *names[4] = {};
  fileNames(&names[0], &names[1], &names[2], &names[3], &error);
  ASSERT_EQ(error, 0);
  for (const char *name : names)
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
}

TEST_F(GaldricEntries, BadInputGetsItsCode) {
  char unterminated[200];
  std::memset(unterminated, 'x', sizeof unterminated);
  const int32_t network = 1, state = 1;
  int32_t error = 0;
  loadExtraDll(unterminated, &network, &state, &error);
  EXPECT_EQ(error, galdric::kErrorBadPath);
  ASSERT_EQ(passBlock(RadialFeeder()), 0);
  galdric::TProtLinkRec link;
  galdric::TStdRelayRec wrong = SiRelay(1, "R1", 2, 10, 1, 400, 1.0f, 0.3f, 80, link);
  wrong.Head.TypeCode = 4;
  EXPECT_EQ(loadRelay(wrong), galdric::kErrorUnknownKind);
  ASSERT_EQ(loadRelay(SiRelay(1, "R1", 2, 10, 1, 400, 1.0f, 0.3f, 80, link)), 0);
  const galdric::TProtSetupRec nowhere = BusbarFault(77);
  setupCalculation(&nowhere, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(call(zoneSystem), galdric::kErrorNoElement);
  const galdric::TProtSetupRec setup = BusbarFault(3);
  setupCalculation(&setup, &error);
  ASSERT_EQ(call(zoneSystem), 0);
  // An arc-flash record the engine cannot use is refused with a code, and the fault runs as
  // set up; after a stage no record is taken.
  galdric::TArcFlashDataRec arc{-0.097f, 0.48f, 32.0f, 3, 0};
  EXPECT_EQ(loadArcFlash(&arc), galdric::kErrorArcFlash);
  arc.Case = 1;
  EXPECT_EQ(loadArcFlash(&arc), 0);
  EXPECT_EQ(call(performFault), 0);
  EXPECT_EQ(loadArcFlash(&arc), galdric::kErrorOrder);
}

} // namespace
