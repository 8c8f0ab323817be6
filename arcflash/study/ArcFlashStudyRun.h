#pragma once

#include "engines/galdric/GaldricRecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TArcFlashFaultColl_Main;
class TArcFlashFault_Main;
class TProtectionModule;

// The arc-flash study's three protection cases at a busbar: the bolted fault, the 100 % arcing
// current and the reduced arcing current.
enum TArcFlashCase : int32_t { afcBolted = 0, afcArcing = 1, afcReducedArcing = 2 };

// What a case hands its fault: whether the protection cleared it, whether the fault current
// changed while devices operated, the clearance time (s), the first stage's current (kA) and
// whether a device's result carried the current-limiting mark.
struct TArcFlashCaseResult {
  bool Cleared = false;
  bool CurrentChanged = false;
  double Time = 0;
  double Current = 0;
  bool DeviceMark = false;
};

// The study's settings every case's set-up record carries: the texts of the network, data state,
// user and data change, the calculation mode, the reactance option and the motors.
struct TArcFlashRunSettings {
  galdric::TProtSetupRec Base{};
  bool ApplyToSimpleModel = false;
  bool DisconnectShunts = true;
};

// What the engine's records take of a fault location.
struct TArcFlashCaseLocation {
  int32_t SeqNo = 0;
  QString BusbarID;
  int EquipmentType = 0;
  double RatedKV = 0;
  double GapMm = 0;
  static TArcFlashCaseLocation Of(const TArcFlashFault_Main &AFault);
};

// --- The engine's records ---
// The enclosure constant of the arcing current equation: open configurations (types 0 and 1)
// -0.153, every other type -0.097.
float ArcingCurrentConstant(int AEquipmentType);
galdric::TProtSetupRec ArcFlashSetupRecord(const TArcFlashRunSettings &ASettings, const TArcFlashCaseLocation &ALocation);
galdric::TArcFlashDataRec ArcFlashDataRecord(const TArcFlashCaseLocation &ALocation, TArcFlashCase ACase, bool AShunts);

// --- The run ---
// Beyond this many stages a case is stopped: an engine that always reports another stage.
inline constexpr int ArcFlashStageLimit = 1000;

// One case of the fault through the module: set up, stages run until the fault is cleared or
// nothing operates, the engine's files closed and its connectivity restored. An engine code
// raises ECalculationModule.
TArcFlashCaseResult RunArcFlashCase(TProtectionModule &AModule, const TArcFlashRunSettings &ASettings,
                                    const TArcFlashCaseLocation &ALocation, TArcFlashCase ACase, bool AShunts);
// True when a fuse result of kind 5, 6 or 7 flags a sub-record with bit 1 or 4.
bool ArcFlashDeviceMarkSeen(TProtectionModule &AModule);
// The three cases of every location in order, bolted first, each result handed on; AStep is
// called before each location.
using TArcFlashCaseSink = std::function<void(size_t ALocation, TArcFlashCase ACase, const TArcFlashCaseResult &AResult)>;
void RunArcFlashCases(TProtectionModule &AModule, const TArcFlashRunSettings &ASettings,
                      const std::vector<TArcFlashCaseLocation> &ALocations, const TArcFlashCaseSink &AResult,
                      const std::function<void()> &AStep = {});
// The same over the faults of the list, each case's result handed to its fault.
void RunArcFlashFaults(TProtectionModule &AModule, const TArcFlashRunSettings &ASettings, TArcFlashFaultColl_Main &AList,
                       const std::function<void()> &AStep = {});
