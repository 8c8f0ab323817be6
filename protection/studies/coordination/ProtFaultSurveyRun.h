#pragma once

#include "engines/galdric/GaldricRecords.h"
#include "network/core/ElementColl.h"
#include "protection/studies/coordination/ProtFaultColl.h"

#include <functional>

class TProtFault;
class TProtFaultColl;
class TProtFaultResults;
class TProtectionModule;
class TWithstandReportColl_ProtAnalyser;

// What the fault survey gathers of one fault from the protection module as its stages run:
// the stage figures, the devices counted by outcome, the fastest time of a device still timing,
// the relays with a saturated CT or a failed directional element, and the cables' withstand.
class TProtFaultSurveyFault {
public:
  static constexpr int RelayKind = 4, TripUnitKind = 17;
  static constexpr float NoDiscrimination = 1000;

  // Clears the figures the run raises; the fault's other figures are overwritten at its end.
  explicit TProtFaultSurveyFault(TProtFaultResults &results);

  void CollectStage(TProtectionModule &module);
  // The last stage's figures and the cables' withstand, each cable's worst kept in the
  // collection (none: only the fault's largest figure).
  void Finish(TProtectionModule &module, int faultIndex, TWithstandReportColl_ProtAnalyser *withstand);

private:
  template <class TRecord> void CollectDevice(const TRecord &record, int blocks);
  void Count(int32_t status);

  TProtFaultResults &FResults;
  TElementColl FSaturated{10};
  TElementColl FFailedDirectional{10};
  float FFinishTime = 0;
  bool FCleared = false;
};

// Names the elements of a data state's faults from its element rows.
TFaultElementLookup MakeFaultElementLookup(int networkId, int stateId);

// The engine's set-up of a fault of the survey over the record's leading texts: the title made
// of the fault's type and location, and the fault's parameters.
void PackSurveyFault(const TProtFault &fault, galdric::TProtSetupRec &setup);

// Runs the faults of the list one after the other on the loaded module.
class TProtFaultSurveyRun {
public:
  // A fault's stages are bounded: an engine that reports further stages without end is stopped.
  static constexpr int StageLimit = 1000;

  TProtFaultSurveyRun(TProtectionModule &module, TProtFaultColl &faults, TWithstandReportColl_ProtAnalyser *withstand);

  // The set-up record's texts (network, data state, user, data change) and calculation mode.
  galdric::TProtSetupRec SetupTexts{};
  std::function<void()> StepProgress;
  // Called after each fault; true stops the run there with EStudyAbort.
  std::function<bool()> StopRequested;

  void Run();
  void RunFault(int index);

private:
  TProtectionModule &FModule;
  TProtFaultColl &FFaults;
  TWithstandReportColl_ProtAnalyser *FWithstand;
};
