#include "protection/studies/coordination/ProtectionEngine.h"

// The protection engine's entries share their C names with the other engines', so this unit
// stands outside the unity batches and never sees another engine's header.
#include "engines/galdric/Galdric.h"
#include "studies/LoadflowDependentModule.h"

#include <utility>

namespace {

TProtectionEngineFactory &ProtectionEngineFactory() {
  static TProtectionEngineFactory factory;
  return factory;
}

QString EngineText(const char *text) { return text ? QString::fromLocal8Bit(text) : QString(); }

// libgaldric.so bound through the load-flow dependent module: loaded for one study.
class TGaldricModule : public TLoadflowDependentCalculationModule, public TProtectionEngine {
public:
  void PassLoadflowResults() override { TLoadflowDependentCalculationModule::PassLoadflowResults(); }
  int32_t LoadExtraDll(const char (&path)[200], int32_t networkId, int32_t dataStateId) override {
    return CallEntry(FLoadExtraDll, static_cast<const char *>(path), &networkId, &dataStateId);
  }
  int32_t LoadStdRelay(const galdric::TStdRelayRec &r) override { return CallEntry(FLoadStdRelay, &r); }
  int32_t LoadEquRelay(const galdric::TEquRelayRec &r) override { return CallEntry(FLoadEquRelay, &r); }
  int32_t LoadMpRelay(const galdric::TMpRelayRec &r) override { return CallEntry(FLoadMpRelay, &r); }
  int32_t LoadMsRelay(const galdric::TMsRelayRec &r) override { return CallEntry(FLoadMsRelay, &r); }
  int32_t LoadTripUnit(const galdric::TTripUnitRec &r) override { return CallEntry(FLoadTripUnit, &r); }
  int32_t LoadNonIdmtDevice(int kind, const galdric::TNonIdmtDeviceRec &r) override {
    return CallEntry(NonIdmtEntry(kind).Load, &r);
  }
  int32_t LoadArcFlashData(const galdric::TArcFlashDataRec &r) override { return FLoadArcFlashData(&r); }
  int32_t LoadWithstandCurves() override { return CallEntry(FLoadWithstandCurves); }
  int32_t GetSettingData(QString &listing, QString &csv) override {
    const char *listingName = nullptr;
    const char *csvName = nullptr;
    const int32_t code = CallEntry(FGetSettingData, &listingName, &csvName);
    listing = EngineText(listingName);
    csv = EngineText(csvName);
    return code;
  }
  int32_t StabilityCheck(int32_t &result) override { return CallEntry(FStabilityCheck, &result); }
  int32_t SetupCalculation(const galdric::TProtSetupRec &setup) override { return CallEntry(FSetupCalculation, &setup); }
  int32_t ChangeImpedance(int32_t seqNo, float first, float second) override {
    return CallEntry(FChangeImpedance, &seqNo, &first, &second);
  }
  int32_t ZoneSystem() override { return CallEntry(FZoneSystem); }
  int32_t PerformFaultCalculation() override { return CallEntry(FPerformFaultCalculation); }
  int32_t CalculateOperatingTimes() override { return CallEntry(FCalculateOperatingTimes); }
  int32_t CalculateWithstand() override { return CallEntry(FCalculateWithstand); }
  int32_t GetSummaryResults(galdric::TSummaryResultRec *&r) override { return FetchEntry(FGetSummaryResults, r); }
  int32_t GetStageInformation(galdric::TStageInfoRec *&r) override { return FetchEntry(FGetStageInformation, r); }
  int32_t GetDeviceResult(int kind, galdric::TDeviceResultRec *&r) override {
    return FetchEntry(kind == 17 ? FGetTripUnitResult : FGetRelayResult, r);
  }
  int32_t GetNonIdmtResult(int kind, galdric::TNonIdmtResultRec *&r) override {
    return FetchEntry(NonIdmtEntry(kind).Get, r);
  }
  int32_t GetOperatedCb(galdric::TOperatedCbRec *&r) override { return FetchEntry(FGetOperatedCb, r); }
  int32_t GetBusbarResult(galdric::TBusbarResultRec *&r) override { return FetchEntry(FGetBusbarResult, r); }
  int32_t GetBranchResult(int typeCode, galdric::TBranchResultRec *&r) override {
    return FetchEntry(typeCode == 14 ? FGetSeriesElementResult : FGetLineResult, r);
  }
  int32_t GetCableResult(galdric::TCableResultRec *&r) override { return FetchEntry(FGetCableResult, r); }
  int32_t GetTxResult(galdric::TTxResultRec *&r) override { return FetchEntry(FGetTxResult, r); }
  int32_t GetOnePortResult(int typeCode, galdric::TOnePortResultRec *&r) override {
    switch (typeCode) {
    case 7:
      return FetchEntry(FGetIndMachineResult, r);
    case 8:
      return FetchEntry(FGetSyncMachineResult, r);
    case 9:
      return FetchEntry(FGetShuntResult, r);
    case 10:
      return FetchEntry(FGetBusSectionResult, r);
    default:
      return FetchEntry(FGetWtgResult, r);
    }
  }
  int32_t GetNeutralEarthResult(galdric::TNeutralEarthResultRec *&r) override {
    return FetchEntry(FGetNeutralEarthResult, r);
  }
  int32_t OperateDevicesAndCbs(int32_t &anotherStage) override { return CallEntry(FOperateDevicesAndCbs, &anotherStage); }
  int32_t GetFileNames(std::array<QString, 4> &names) override {
    const char *texts[4] = {};
    const int32_t code = CallEntry(FGetFileNames, &texts[0], &texts[1], &texts[2], &texts[3]);
    for (size_t i = 0; i < names.size(); ++i)
      names[i] = EngineText(texts[i]);
    return code;
  }
  void CloseFilesAndArrays() override { FCloseFilesAndArrays(); }
  void RestoreConnectivity() override { FRestoreConnectivity(); }
  bool GetElementIsolated(int32_t seqNo, int32_t typeCode) override {
    int32_t isolated = 0;
    FGetElementIsolated(&seqNo, &typeCode, &isolated);
    return isolated != 0;
  }
  void CleanUp() override { TCalculationModule::CleanUp(); }

protected:
  friend class TCalculationModule;
  explicit TGaldricModule(TElementStudyContext &study) : TLoadflowDependentCalculationModule(study) {}
  QString GetDllName() const override { return QStringLiteral("libgaldric.so"); }
  void BindEntryPoints() override {
    TLoadflowDependentCalculationModule::BindEntryPoints();
    // Bound in the order the engine lists them.
    Bind(FLoadExtraDll, "LoadExtraDll");
    Bind(FLoadStdRelay, "LoadStdRelay");
    Bind(FLoadEquRelay, "LoadEquRelay");
    Bind(FLoadMpRelay, "LoadMpRelay");
    Bind(FLoadMsRelay, "LoadMsRelay");
    Bind(FLoadTripUnit, "LoadTripUnit");
    Bind(FLoadFuse, "LoadFuse");
    Bind(FLoadMccb, "LoadMccb");
    Bind(FLoadMcb, "LoadMcb");
    Bind(FLoadArc, "LoadArc");
    Bind(FLoadArcFlashData, "LoadArcFlashData");
    Bind(FLoadWithstandCurves, "LoadWithstandCurves");
    Bind(FLoadCbWithIntRelay, "LoadCbWithIntRelay");
    Bind(FLoadCbWithDirectRelease, "LoadCbWithDirectRelease");
    Bind(FGetSettingData, "GetSettingData");
    Bind(FStabilityCheck, "StabilityCheck");
    Bind(FSetupCalculation, "SetupCalculation");
    Bind(FChangeImpedance, "ChangeImpedance");
    Bind(FZoneSystem, "ZoneSystem");
    Bind(FPerformFaultCalculation, "PerformFaultCalculation");
    Bind(FCalculateOperatingTimes, "CalculateOperatingTimes");
    Bind(FCalculateWithstand, "CalculateWithstand");
    Bind(FGetSummaryResults, "GetSummaryResults");
    Bind(FGetStageInformation, "GetStageInformation");
    Bind(FGetRelayResult, "GetRelayResult");
    Bind(FGetTripUnitResult, "GetTripUnitResult");
    Bind(FGetFuseResult, "GetFuseResult");
    Bind(FGetMccbResult, "GetMccbResult");
    Bind(FGetMcbResult, "GetMcbResult");
    Bind(FGetCbWithIntRelayResult, "GetCbWithIntRelayResult");
    Bind(FGetCbWithDirectReleaseResult, "GetCbWithDirectReleaseResult");
    Bind(FGetArcResult, "GetArcResult");
    Bind(FGetOperatedCb, "GetOperatedCb");
    Bind(FGetBusbarResult, "GetBusbarResult");
    Bind(FGetLineResult, "GetLineResult");
    Bind(FGetCableResult, "GetCableResult");
    Bind(FGetTxResult, "GetTxResult");
    Bind(FGetShuntResult, "GetShuntResult");
    Bind(FGetWtgResult, "GetWtgResult");
    Bind(FGetSeriesElementResult, "GetSeriesElementResult");
    Bind(FGetIndMachineResult, "GetIndMachineResult");
    Bind(FGetSyncMachineResult, "GetSyncMachineResult");
    Bind(FGetBusSectionResult, "GetBusSectionResult");
    Bind(FGetNeutralEarthResult, "GetNeutralEarthResult");
    Bind(FOperateDevicesAndCbs, "OperateDevicesAndCbs");
    Bind(FGetFileNames, "GetFileNames");
    Bind(FCloseFilesAndArrays, "CloseFilesAndArrays");
    Bind(FRestoreConnectivity, "RestoreConnectivity");
    Bind(FGetElementIsolated, "GetElementIsolated");
  }

private:
  using TLoadNonIdmt = decltype(&::LoadFuse);
  using TGetNonIdmt = decltype(&::GetFuseResult);
  struct TNonIdmtEntries {
    TLoadNonIdmt Load;
    TGetNonIdmt Get;
  };
  TNonIdmtEntries NonIdmtEntry(int kind) const {
    switch (kind) {
    case 12:
      return {FLoadCbWithIntRelay, FGetCbWithIntRelayResult};
    case 13:
      return {FLoadArc, FGetArcResult};
    case 14:
      return {FLoadCbWithDirectRelease, FGetCbWithDirectReleaseResult};
    case 15:
      return {FLoadMccb, FGetMccbResult};
    case 16:
      return {FLoadMcb, FGetMcbResult};
    default:
      return {FLoadFuse, FGetFuseResult};
    }
  }

  decltype(&::LoadExtraDll) FLoadExtraDll = nullptr;
  decltype(&::LoadStdRelay) FLoadStdRelay = nullptr;
  decltype(&::LoadEquRelay) FLoadEquRelay = nullptr;
  decltype(&::LoadMpRelay) FLoadMpRelay = nullptr;
  decltype(&::LoadMsRelay) FLoadMsRelay = nullptr;
  decltype(&::LoadTripUnit) FLoadTripUnit = nullptr;
  TLoadNonIdmt FLoadFuse = nullptr, FLoadMccb = nullptr, FLoadMcb = nullptr, FLoadArc = nullptr;
  TLoadNonIdmt FLoadCbWithIntRelay = nullptr, FLoadCbWithDirectRelease = nullptr;
  decltype(&::LoadArcFlashData) FLoadArcFlashData = nullptr;
  decltype(&::LoadWithstandCurves) FLoadWithstandCurves = nullptr;
  decltype(&::GetSettingData) FGetSettingData = nullptr;
  decltype(&::StabilityCheck) FStabilityCheck = nullptr;
  decltype(&::SetupCalculation) FSetupCalculation = nullptr;
  decltype(&::ChangeImpedance) FChangeImpedance = nullptr;
  decltype(&::ZoneSystem) FZoneSystem = nullptr;
  decltype(&::PerformFaultCalculation) FPerformFaultCalculation = nullptr;
  decltype(&::CalculateOperatingTimes) FCalculateOperatingTimes = nullptr;
  decltype(&::CalculateWithstand) FCalculateWithstand = nullptr;
  decltype(&::GetSummaryResults) FGetSummaryResults = nullptr;
  decltype(&::GetStageInformation) FGetStageInformation = nullptr;
  decltype(&::GetRelayResult) FGetRelayResult = nullptr, FGetTripUnitResult = nullptr;
  TGetNonIdmt FGetFuseResult = nullptr, FGetMccbResult = nullptr, FGetMcbResult = nullptr;
  TGetNonIdmt FGetCbWithIntRelayResult = nullptr, FGetCbWithDirectReleaseResult = nullptr, FGetArcResult = nullptr;
  decltype(&::GetOperatedCb) FGetOperatedCb = nullptr;
  decltype(&::GetBusbarResult) FGetBusbarResult = nullptr;
  decltype(&::GetLineResult) FGetLineResult = nullptr, FGetSeriesElementResult = nullptr;
  decltype(&::GetCableResult) FGetCableResult = nullptr;
  decltype(&::GetTxResult) FGetTxResult = nullptr;
  decltype(&::GetShuntResult) FGetShuntResult = nullptr, FGetWtgResult = nullptr, FGetIndMachineResult = nullptr;
  decltype(&::GetShuntResult) FGetSyncMachineResult = nullptr, FGetBusSectionResult = nullptr;
  decltype(&::GetNeutralEarthResult) FGetNeutralEarthResult = nullptr;
  decltype(&::OperateDevicesAndCbs) FOperateDevicesAndCbs = nullptr;
  decltype(&::GetFileNames) FGetFileNames = nullptr;
  decltype(&::CloseFilesAndArrays) FCloseFilesAndArrays = nullptr;
  decltype(&::RestoreConnectivity) FRestoreConnectivity = nullptr;
  decltype(&::GetElementIsolated) FGetElementIsolated = nullptr;
};

} // namespace

void SetProtectionEngineFactory(TProtectionEngineFactory factory) { ProtectionEngineFactory() = std::move(factory); }

std::unique_ptr<TProtectionEngine> CreateProtectionEngine(TElementStudyContext &study) {
  if (const TProtectionEngineFactory &factory = ProtectionEngineFactory())
    return factory(study);
  return TCalculationModule::Create<TGaldricModule>(study);
}
