#include "protection/studies/coordination/ProtFaultSurveyRun.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/KavroQuery.h"
#include "foundation/NetworkTableNames.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/studies/coordination/ProtFaultColl.h"
#include "protection/studies/coordination/ProtectionModule.h"
#include "protection/studies/coordination/WithstandReport.h"
#include "studies/CalculationModule.h"
#include "studies/StudyTables.h"

#include <algorithm>
#include <memory>

namespace {

// The device statuses the survey counts and the block statuses whose time left counts for the
// fastest discrimination.
constexpr int32_t FailedDirectional = 2, NotInFaultPath = 5, ZoneTwoOrHigher = 6, ZoneOne = 7;
constexpr int32_t BlockOperatingStatuses[] = {3, 4};
// The time left at the stage's end: the last of a block's six values.
constexpr int TimeLeftValue = 5;

} // namespace

TProtFaultSurveyFault::TProtFaultSurveyFault(TProtFaultResults &results) : FResults(results) {
  FResults.MinDiscriminationTime = NoDiscrimination;
  FResults.MaxStageTime = 0;
  FResults.NoOfStages = FResults.NoOfSaturatedCTs = FResults.NoOfFailedDirectionalRelays = 0;
  FResults.NotInFaultPath = FResults.OnZone1 = FResults.OnZone2OrHigher = 0;
}

void TProtFaultSurveyFault::Count(int32_t status) {
  switch (status) {
  case NotInFaultPath: ++FResults.NotInFaultPath; break;
  case ZoneTwoOrHigher: ++FResults.OnZone2OrHigher; break;
  case ZoneOne: ++FResults.OnZone1; break;
  default: break;
  }
}

template <class TRecord> void TProtFaultSurveyFault::CollectDevice(const TRecord &record, int blocks) {
  for (int k = 0; k < blocks; ++k) {
    const auto *block = record.Stages[k];
    if (!block)
      continue;
    const bool operating = std::ranges::find(BlockOperatingStatuses, block->Status) != std::end(BlockOperatingStatuses);
    if (operating && block->Values[TimeLeftValue] < FResults.MinDiscriminationTime)
      FResults.MinDiscriminationTime = block->Values[TimeLeftValue];
  }
}

void TProtFaultSurveyFault::CollectStage(TProtectionModule &module) {
  if (const galdric::TStageInfoRec *stage = module.GetStageInformation()) {
    FFinishTime = stage->FinishTime;
    FCleared = stage->NotCleared == 0;
    FResults.MaxStageTime = std::max(FResults.MaxStageTime, stage->Duration);
    FResults.NoOfDisconnectedBusbars = stage->DisconnectedBusbars;
  }
  while (const galdric::TDeviceResultRec *relay = module.GetDeviceResult(RelayKind)) {
    if (relay->Status == FailedDirectional)
      FFailedDirectional.Add(tcProtectionDevice, relay->Seqno);
    else
      Count(relay->Status);
    CollectDevice(*relay, 4);
    // The first block present tells of the CT.
    for (int k = 0; k < 4; ++k)
      if (const galdric::TDeviceStageRec *block = relay->Stages[k]) {
        if (block->CtSaturated == 1)
          FSaturated.Add(tcProtectionDevice, relay->Seqno);
        break;
      }
  }
  while (const galdric::TDeviceResultRec *unit = module.GetDeviceResult(TripUnitKind)) {
    Count(unit->Status);
    CollectDevice(*unit, 3);
  }
  for (int32_t kind : TProtectionModule::NonIdmtResultKinds())
    while (const galdric::TNonIdmtResultRec *device = module.GetNonIdmtResult(kind)) {
      Count(device->Status);
      CollectDevice(*device, 3);
    }
}

void TProtFaultSurveyFault::Finish(TProtectionModule &module, int faultIndex, TWithstandReportColl_ProtAnalyser *withstand) {
  FResults.StudyDuration = FFinishTime;
  FResults.FaultCleared = FCleared ? -1 : 0;
  FResults.NoOfStages = module.Stage();
  FResults.NoOfSaturatedCTs = FSaturated.Count();
  FResults.NoOfFailedDirectionalRelays = FFailedDirectional.Count();
  FResults.MaxCableWithstand = 0;
  while (const galdric::TCableResultRec *cable = module.GetCableResult()) {
    for (int phase = 0; phase < 3; ++phase)
      FResults.MaxCableWithstand = std::max(FResults.MaxCableWithstand, float(cable->WithstandUsed[phase]));
    if (withstand)
      if (TWithstandReportItem_ProtAnalyser *item = withstand->FindItem(tcCable, cable->Branch.Seqno))
        item->UpdateFromCableResult(*cable, faultIndex);
  }
}

TFaultElementLookup MakeFaultElementLookup(int networkId, int stateId) {
  auto rows = std::make_shared<TTable>(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, networkId, stateId));
  rows->SetReadOnly(true);
  rows->Open();
  return [rows](int typeCode, int seqNo) {
    TFaultElementInfo info;
    if (!rows->Locate(QStringLiteral("TYPECODE;SEQNO;RECTYPE"), {typeCode, seqNo, 0}))
      return info;
    info.Found = true;
    info.Name = rows->FieldByName(QStringLiteral("ELEMENT_NAME")).AsString().trimmed();
    info.KindText = ElementKindName(typeCode, *rows);
    return info;
  };
}

void PackSurveyFault(const TProtFault &fault, galdric::TProtSetupRec &setup) {
  const TProtFaultParams &p = fault.Params;
  SetFixedText80(p.GetFaultTypeText() + QStringLiteral(" at ") + fault.GetLocationText(true), setup.StudyTitle);
  setup.FaultType = p.FaultType;
  setup.FaultedTypeCode = fault.TypeCode;
  setup.FaultedSeqno = fault.SeqNo;
  setup.FaultPosition = p.Position;
  setup.Rph = p.Rph;
  setup.Xph = p.Xph;
  setup.Rgrnd = p.Rgrnd;
  setup.Xgrnd = p.Xgrnd;
  setup.ReactanceOption = p.ReactOption;
  setup.OutputOption = p.OutputOption;
  setup.ProtectionTableOption = p.ProtTabOption;
  setup.MotorContribution = p.IncludeMotorContribution ? 1 : 0;
}

TProtFaultSurveyRun::TProtFaultSurveyRun(TProtectionModule &module, TProtFaultColl &faults,
                                         TWithstandReportColl_ProtAnalyser *withstand)
    : FModule(module), FFaults(faults), FWithstand(withstand) {}

void TProtFaultSurveyRun::RunFault(int index) {
  TProtFault &fault = FFaults.GetItem(index);
  TProtFaultSurveyFault collected(fault.Results);
  galdric::TProtSetupRec setup = SetupTexts;
  PackSurveyFault(fault, setup);
  FModule.SetUpCalculation(setup, fault.Params.ApplyToSimpleModel);
  bool another = true;
  while (another) {
    if (FModule.Stage() >= StageLimit)
      throw ECalculationModule(
          QStringLiteral("The protection engine reported a further stage after %1 stages.").arg(StageLimit));
    FModule.RunStage();
    collected.CollectStage(FModule);
    FModule.CalculateWithstand();
    another = FModule.OperateDevicesAndCbs();
  }
  collected.Finish(FModule, index, FWithstand);
  FModule.CloseFilesAndArrays();
  FModule.RestoreConnectivity();
}

void TProtFaultSurveyRun::Run() {
  FModule.LoadWithstandCurves();
  for (int i = 0; i < FFaults.Count(); ++i) {
    if (StepProgress)
      StepProgress();
    RunFault(i);
    if (StopRequested && StopRequested())
      throw EStudyAbort(QStringLiteral("The fault survey was stopped."));
  }
}
