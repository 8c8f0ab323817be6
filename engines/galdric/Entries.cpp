// The engine's entry points. Each keeps every exception inside and reports it as an error code;
// the message goes into the run's listing. The run lives from the first entry that needs it to
// CalculationCleanUp; the files it names stay until the next set-up or the engine's unloading.

#include "engines/common/CalculationEntries.h"
#include "engines/galdric/DeviceRecords.h"
#include "engines/galdric/Galdric.h"
#include "engines/galdric/ProtectionRun.h"
#include "engines/galdric/network/NetworkTables.h"
#include "engines/numerics/RunFolder.h"

#include <cstring>
#include <memory>

using namespace galdric;

namespace {

constexpr size_t NetworkFolderWidth = 200;

std::unique_ptr<ProtectionRun> gGaldricRun;
// The network LoadExtraDll named, whose tables give the stage lists and cable data.
std::unique_ptr<NetworkTables> gNetwork;
// A failure of an entry without an error argument, reported by the next entry that has one.
int32_t gPassedOnCode = 0;
std::string gPassedOnMessage;

struct GaldricFiles {
  vostrel::RunFolder settings{"protection-settings"};
  vostrel::RunFolder run{"protection"};
  std::string settingListing, settingCsv;
  std::string names[4];
};

GaldricFiles &Files() {
  static GaldricFiles files;
  return files;
}

ProtectionRun &StartedRun() {
  if (!gGaldricRun)
    gGaldricRun = std::make_unique<ProtectionRun>();
  return *gGaldricRun;
}

ProtectionRun &CurrentRun() {
  if (!gGaldricRun)
    throw EngineCodedError(kErrorNotSetUp, "no protection devices have been loaded");
  return *gGaldricRun;
}

NetworkTables &Network() {
  if (!gNetwork)
    throw EngineCodedError(kErrorNotSetUp, "LoadExtraDll has not named the network whose tables hold the stages "
                                           "and cable data");
  return *gNetwork;
}

template <typename Work>
void Guarded(int32_t *error, Work work) {
  GuardEntry(error, kErrorInternal, [](const char *message) {
    if (gGaldricRun)
      gGaldricRun->note(message);
  }, [&] {
    if (gPassedOnCode) {
      const int32_t code = gPassedOnCode;
      gPassedOnCode = 0;
      throw EngineCodedError(code, gPassedOnMessage);
    }
    work();
  });
}

// For the entries without an error argument.
template <typename Work>
void PassingOn(Work work) {
  int32_t code = 0;
  GuardEntry(&code, kErrorInternal, [](const char *message) { gPassedOnMessage = message; }, work);
  if (code && !gPassedOnCode)
    gPassedOnCode = code;
}

template <typename Record, typename Build>
void LoadDevice(const Record *record, int32_t *error, Build build) {
  Guarded(error, [&] {
    if (!record)
      throw EngineCodedError(kErrorNullArgument, "no device record");
    StartedRun().addDevice(build(*record));
  });
}

template <typename Record, typename Next>
void NextResult(Record **record, int32_t *error, Next next) {
  Guarded(error, [&] {
    if (!record)
      throw EngineCodedError(kErrorNullArgument, "no record pointer");
    *record = nullptr;
    *record = next(CurrentRun());
  });
}

void WriteRunFiles() {
  if (!gGaldricRun || gGaldricRun->stage() == 0)
    return;
  GaldricFiles &files = Files();
  std::array<std::string, 4> texts;
  gGaldricRun->runTexts(texts);
  static const char *const names[] = {"stages.txt", "stages.csv", "withstand.txt", "withstand.csv"};
  files.run.remove();
  files.run.create();
  for (size_t i = 0; i < 4; ++i)
    files.names[i] = files.run.write(names[i], texts[i]);
}

} // namespace

void CalculationCleanUp(int32_t *error) {
  Guarded(error, [] {
    WriteRunFiles();
    gGaldricRun.reset();
    gNetwork.reset();
  });
}

void PassTDFBlock(int32_t *mode, uint8_t **block, const char **fileName, int32_t *size, int32_t *error) {
  Guarded(error, [&] {
    if (!mode || !block || !fileName || !size)
      throw EngineCodedError(kErrorNullArgument, "PassTDFBlock: an argument is missing");
    // Only in memory: a block is never read from a file another user could have placed.
    if (*mode != TdfBlockInMemory)
      throw EngineCodedError(kErrorBadMode, "PassTDFBlock: mode " + std::to_string(*mode) + " is not 1 (in memory)");
    if (!*block || *size <= 0)
      throw EngineCodedError(kErrorBadBlock, "PassTDFBlock: the block is empty");
    StartedRun().passBlock(*block, size_t(*size));
  });
}

void LoadExtraDll(const char *path, const int32_t *networkId, const int32_t *dataStateId, int32_t *error) {
  Guarded(error, [&] {
    if (!path || !networkId || !dataStateId)
      throw EngineCodedError(kErrorNullArgument, "LoadExtraDll: an argument is missing");
    // The buffer is read within its 200 characters alone.
    if (!std::memchr(path, 0, NetworkFolderWidth))
      throw EngineCodedError(kErrorBadPath, "LoadExtraDll: the network folder is not terminated within its 200 "
                                            "characters");
    StartedRun().note("network folder " + std::string(path) + ", network " + std::to_string(*networkId) +
                      ", data state " + std::to_string(*dataStateId));
    gNetwork = std::make_unique<NetworkTables>(*networkId, *dataStateId);
  });
}

void LoadStdRelay(const TStdRelayRec *r, int32_t *e) { LoadDevice(r, e, DeviceFromStdRelay); }
void LoadEquRelay(const TEquRelayRec *r, int32_t *e) { LoadDevice(r, e, DeviceFromEquRelay); }
void LoadMpRelay(const TMpRelayRec *r, int32_t *e) { LoadDevice(r, e, DeviceFromMpRelay); }

void LoadMsRelay(const TMsRelayRec *r, int32_t *e) {
  LoadDevice(r, e, [](const TMsRelayRec &rec) { return DeviceFromMsRelay(rec, Network().msRelayElements(rec)); });
}

void LoadTripUnit(const TTripUnitRec *r, int32_t *e) {
  LoadDevice(r, e, [](const TTripUnitRec &rec) { return DeviceFromTripUnit(rec, Network().tripUnitElements(rec)); });
}

void LoadFuse(const TNonIdmtDeviceRec *r, int32_t *e) {
  LoadDevice(r, e, [](const TNonIdmtDeviceRec &rec) { return DeviceFromNonIdmt(rec, DeviceKind::Fuse); });
}
void LoadMccb(const TNonIdmtDeviceRec *r, int32_t *e) {
  LoadDevice(r, e, [](const TNonIdmtDeviceRec &rec) { return DeviceFromNonIdmt(rec, DeviceKind::Mccb); });
}
void LoadMcb(const TNonIdmtDeviceRec *r, int32_t *e) {
  LoadDevice(r, e, [](const TNonIdmtDeviceRec &rec) { return DeviceFromNonIdmt(rec, DeviceKind::Mcb); });
}
void LoadArc(const TNonIdmtDeviceRec *r, int32_t *e) {
  LoadDevice(r, e, [](const TNonIdmtDeviceRec &rec) { return DeviceFromNonIdmt(rec, DeviceKind::Arc); });
}
void LoadCbWithIntRelay(const TNonIdmtDeviceRec *r, int32_t *e) {
  LoadDevice(r, e, [](const TNonIdmtDeviceRec &rec) { return DeviceFromNonIdmt(rec, DeviceKind::CbWithIntRelay); });
}
void LoadCbWithDirectRelease(const TNonIdmtDeviceRec *r, int32_t *e) {
  LoadDevice(r, e,
             [](const TNonIdmtDeviceRec &rec) { return DeviceFromNonIdmt(rec, DeviceKind::CbWithDirectRelease); });
}

int32_t LoadArcFlashData(const TArcFlashDataRec *record) {
  int32_t code = 0;
  GuardEntry(&code, kErrorInternal, [](const char *message) {
    if (gGaldricRun)
      gGaldricRun->note(message);
  }, [&] {
    if (!record)
      throw EngineCodedError(kErrorNullArgument, "LoadArcFlashData: no record");
    CurrentRun().loadArcFlash(*record);
  });
  return code;
}

void LoadWithstandCurves(int32_t *error) {
  Guarded(error, [] {
    ProtectionRun &run = CurrentRun();
    std::vector<std::string> notes;
    std::vector<CableWithstand> cables = Network().cables(notes);
    for (const std::string &line : notes)
      run.note(line);
    run.note(std::to_string(cables.size()) + " cables' withstand assessed");
    run.setCables(std::move(cables));
  });
}

void GetSettingData(const char **listing, const char **csv, int32_t *error) {
  Guarded(error, [&] {
    if (!listing || !csv)
      throw EngineCodedError(kErrorNullArgument, "GetSettingData: an argument is missing");
    GaldricFiles &files = Files();
    std::string listingText, csvText;
    CurrentRun().settingTexts(listingText, csvText);
    files.settings.remove();
    files.settings.create();
    files.settingListing = files.settings.write("settings.txt", listingText);
    files.settingCsv = files.settings.write("settings.csv", csvText);
    *listing = files.settingListing.c_str();
    *csv = files.settingCsv.c_str();
  });
}

void StabilityCheck(int32_t *result, int32_t *error) {
  Guarded(error, [&] {
    if (!result)
      throw EngineCodedError(kErrorNullArgument, "StabilityCheck: no result");
    *result = CurrentRun().stabilityCheck();
  });
}

void SetupCalculation(const TProtSetupRec *setup, int32_t *error) {
  Guarded(error, [&] {
    if (!setup)
      throw EngineCodedError(kErrorNullArgument, "SetupCalculation: no set-up record");
    GaldricFiles &files = Files();
    files.settings.remove();
    files.run.remove();
    files.settingListing.clear();
    files.settingCsv.clear();
    for (std::string &name : files.names)
      name.clear();
    CurrentRun().setup(*setup);
  });
}

void ChangeImpedance(const int32_t *seqno, const float *resistance, const float *reactance, int32_t *error) {
  Guarded(error, [&] {
    if (!seqno || !resistance || !reactance)
      throw EngineCodedError(kErrorNullArgument, "ChangeImpedance: an argument is missing");
    CurrentRun().changeImpedance(*seqno, *resistance, *reactance);
  });
}

void ZoneSystem(int32_t *error) { Guarded(error, [] { CurrentRun().zoneSystem(); }); }
void PerformFaultCalculation(int32_t *error) { Guarded(error, [] { CurrentRun().performFaultCalculation(); }); }
void CalculateOperatingTimes(int32_t *error) { Guarded(error, [] { CurrentRun().calculateOperatingTimes(); }); }
void CalculateWithstand(int32_t *error) { Guarded(error, [] { CurrentRun().calculateWithstand(); }); }

void GetSummaryResults(TSummaryResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return const_cast<TSummaryResultRec *>(run.summary()); });
}
void GetStageInformation(TStageInfoRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return const_cast<TStageInfoRec *>(run.stageInformation()); });
}

void GetRelayResult(TDeviceResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextDeviceResult(DeviceKind::Relay); });
}
void GetTripUnitResult(TDeviceResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextDeviceResult(DeviceKind::TripUnit); });
}
void GetFuseResult(TNonIdmtResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextNonIdmtResult(DeviceKind::Fuse); });
}
void GetMccbResult(TNonIdmtResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextNonIdmtResult(DeviceKind::Mccb); });
}
void GetMcbResult(TNonIdmtResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextNonIdmtResult(DeviceKind::Mcb); });
}
void GetCbWithIntRelayResult(TNonIdmtResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextNonIdmtResult(DeviceKind::CbWithIntRelay); });
}
void GetCbWithDirectReleaseResult(TNonIdmtResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextNonIdmtResult(DeviceKind::CbWithDirectRelease); });
}
void GetArcResult(TNonIdmtResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextNonIdmtResult(DeviceKind::Arc); });
}
void GetOperatedCb(TOperatedCbRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextOperatedCb(); });
}
void GetBusbarResult(TBusbarResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextBusbarResult(); });
}
void GetLineResult(TBranchResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextBranchResult(2); });
}
void GetCableResult(TCableResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextCableResult(); });
}
void GetTxResult(TTxResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextTxResult(); });
}
void GetShuntResult(TOnePortResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextOnePortResult(9); });
}
void GetWtgResult(TOnePortResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextOnePortResult(15); });
}
void GetSeriesElementResult(TBranchResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextBranchResult(14); });
}
void GetIndMachineResult(TOnePortResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextOnePortResult(7); });
}
void GetSyncMachineResult(TOnePortResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextOnePortResult(8); });
}
void GetBusSectionResult(TOnePortResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextOnePortResult(10); });
}
void GetNeutralEarthResult(TNeutralEarthResultRec **r, int32_t *e) {
  NextResult(r, e, [](ProtectionRun &run) { return run.nextNeutralEarthResult(); });
}

void OperateDevicesAndCbs(int32_t *another, int32_t *error) {
  Guarded(error, [&] {
    if (!another)
      throw EngineCodedError(kErrorNullArgument, "OperateDevicesAndCbs: no answer argument");
    *another = CurrentRun().operateDevicesAndCbs() ? 1 : 0;
  });
}

void GetFileNames(const char **listing1, const char **csv1, const char **listing2, const char **csv2,
                  int32_t *error) {
  Guarded(error, [&] {
    if (!listing1 || !csv1 || !listing2 || !csv2)
      throw EngineCodedError(kErrorNullArgument, "GetFileNames: an argument is missing");
    WriteRunFiles();
    const GaldricFiles &files = Files();
    *listing1 = files.names[0].c_str();
    *csv1 = files.names[1].c_str();
    *listing2 = files.names[2].c_str();
    *csv2 = files.names[3].c_str();
  });
}

void CloseFilesAndArrays() {
  PassingOn([] {
    if (gGaldricRun)
      gGaldricRun->closeFilesAndArrays();
  });
}

void RestoreConnectivity() {
  PassingOn([] {
    if (gGaldricRun)
      gGaldricRun->restoreConnectivity();
  });
}

void GetElementIsolated(const int32_t *seqno, const int32_t *typeCode, int32_t *isolated) {
  PassingOn([&] {
    if (!seqno || !typeCode || !isolated)
      throw EngineCodedError(kErrorNullArgument, "GetElementIsolated: an argument is missing");
    *isolated = 0;
    if (*typeCode == 1 && gGaldricRun)
      *isolated = gGaldricRun->busbarIsolated(*seqno) ? 1 : 0;
  });
}
