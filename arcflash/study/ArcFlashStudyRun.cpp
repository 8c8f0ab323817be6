#include "arcflash/study/ArcFlashStudyRun.h"

#include "arcflash/ArcFlashFaultColl_Main.h"
#include "foundation/KavroGlobal.h"
#include "protection/studies/coordination/ProtectionModule.h"
#include "studies/CalculationModule.h"

namespace {

constexpr int32_t ThreePhaseFault = 4;
constexpr int32_t BusbarLocation = 1;
constexpr std::array<int32_t, 3> DeviceMarkKinds = {5, 6, 7};
constexpr int32_t DeviceMarkBits = 1 | 4;

} // namespace

float ArcingCurrentConstant(int AEquipmentType) {
  return AEquipmentType == 0 || AEquipmentType == 1 ? -0.153f : -0.097f;
}

TArcFlashCaseLocation TArcFlashCaseLocation::Of(const TArcFlashFault_Main &AFault) {
  return {AFault.SeqNo(), AFault.BusbarID(), AFault.EquipmentType(), AFault.RatedKV(), AFault.Gap().Mm};
}

galdric::TProtSetupRec ArcFlashSetupRecord(const TArcFlashRunSettings &ASettings, const TArcFlashCaseLocation &ALocation) {
  galdric::TProtSetupRec setup = ASettings.Base;
  SetFixedText80(QStringLiteral("3ph Fault at busbar with ID ") + ALocation.BusbarID, setup.StudyTitle);
  setup.FaultType = ThreePhaseFault;
  setup.FaultedTypeCode = BusbarLocation;
  setup.FaultedSeqno = ALocation.SeqNo;
  setup.FaultPosition = setup.Rph = setup.Xph = setup.Rgrnd = setup.Xgrnd = 0;
  setup.OutputOption = 1;
  setup.ProtectionTableOption = 1;
  return setup;
}

galdric::TArcFlashDataRec ArcFlashDataRecord(const TArcFlashCaseLocation &ALocation, TArcFlashCase ACase, bool AShunts) {
  return {ArcingCurrentConstant(ALocation.EquipmentType), float(ALocation.RatedKV), float(ALocation.GapMm), ACase,
          ACase != afcBolted && AShunts ? 1 : 0};
}

bool ArcFlashDeviceMarkSeen(TProtectionModule &AModule) {
  bool seen = false;
  while (const galdric::TNonIdmtResultRec *r = AModule.GetFuseResult()) {
    if (std::find(DeviceMarkKinds.begin(), DeviceMarkKinds.end(), r->ResultCode) == DeviceMarkKinds.end())
      continue;
    for (const galdric::TNonIdmtStageRec *sub : r->Stages)
      seen = seen || (sub && (sub->Status & DeviceMarkBits) != 0);
  }
  return seen;
}

TArcFlashCaseResult RunArcFlashCase(TProtectionModule &AModule, const TArcFlashRunSettings &ASettings,
                                    const TArcFlashCaseLocation &ALocation, TArcFlashCase ACase, bool AShunts) {
  AModule.SetUpCalculation(ArcFlashSetupRecord(ASettings, ALocation), ASettings.ApplyToSimpleModel);
  // A record the engine refuses would leave the case running as a bolted fault: it ends the run.
  AModule.CheckError(AModule.LoadArcFlashData(ArcFlashDataRecord(ALocation, ACase, AShunts)),
                     QStringLiteral("LoadArcFlashData"));
  TArcFlashCaseResult result;
  galdric::TStageInfoRec stage{};
  bool operated = false;
  for (;;) {
    if (AModule.Stage() >= ArcFlashStageLimit)
      throw ECalculationModule(
          QStringLiteral("The protection engine reported a further stage after %1 stages.").arg(ArcFlashStageLimit));
    AModule.RunStage();
    stage = *AModule.GetStageInformation();
    const float current = AModule.GetSummaryResults()->Values[0];
    result.Cleared = stage.NotCleared == 0;
    if (AModule.Stage() == 1)
      result.Current = current;
    operated = AModule.OperateDevicesAndCbs();
    if (operated) {
      result.CurrentChanged = current != float(result.Current);
      result.DeviceMark = ArcFlashDeviceMarkSeen(AModule);
    }
    if (!operated || result.Cleared)
      break;
  }
  result.Time = operated ? stage.FinishTime - stage.Duration : stage.FinishTime;
  AModule.CloseFilesAndArrays();
  AModule.RestoreConnectivity();
  return result;
}

void RunArcFlashCases(TProtectionModule &AModule, const TArcFlashRunSettings &ASettings,
                      const std::vector<TArcFlashCaseLocation> &ALocations, const TArcFlashCaseSink &AResult,
                      const std::function<void()> &AStep) {
  for (size_t k = 0; k < ALocations.size(); ++k) {
    if (AStep)
      AStep();
    for (TArcFlashCase arcCase : {afcBolted, afcArcing, afcReducedArcing})
      AResult(k, arcCase, RunArcFlashCase(AModule, ASettings, ALocations[k], arcCase, ASettings.DisconnectShunts));
  }
}

void RunArcFlashFaults(TProtectionModule &AModule, const TArcFlashRunSettings &ASettings, TArcFlashFaultColl_Main &AList,
                       const std::function<void()> &AStep) {
  using TSetter = void (TArcFlashFault::*)(bool, bool, double, double, bool);
  static constexpr TSetter setters[] = {&TArcFlashFault::SetBoltedResult, &TArcFlashFault::SetArcingResult,
                                        &TArcFlashFault::SetReducedArcingResult};
  std::vector<TArcFlashCaseLocation> locations;
  for (int k = 0; k < AList.Count(); ++k)
    locations.push_back(TArcFlashCaseLocation::Of(static_cast<TArcFlashFault_Main &>(AList.GetItem(k))));
  RunArcFlashCases(
      AModule, ASettings, locations,
      [&AList](size_t index, TArcFlashCase arcCase, const TArcFlashCaseResult &r) {
        (AList.GetItem(int(index)).*setters[arcCase])(r.Cleared, r.CurrentChanged, r.Time, r.Current, r.DeviceMark);
      },
      AStep);
}
