#pragma once
// The transient stability engine's facade: packs the engine's records from the typed dynamic
// elements and the study's lists, in one place. A packed record owns everything it references
// until it is freed; the engine copies what it keeps.

#include "engines/orvane/OrvaneRecords.h"
#include "studies/DynamicPacking.h"
#include "studies/model/DynamicElements.h"
#include "studies/model/TransientSettings.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TStudyMessageSink;
class TTransientChangeColl;
class TTransientPlotColl;

// What a run adds to the study's settings: the names of its network and data state, who runs it
// and the network's latest change.
struct TTransientRunInfo {
  QString NetworkName;
  QString DataStateName;
  QString UserId;
  QString ChangeId;
  QString ChangeDate;  // dd-nnn-yyyy
  int32_t CalculationMode = 0;
};

struct TTsPackedSetup {
  TTransientSetupRec Data{};
  std::vector<float> Times;
  std::vector<TTSBranchRec> Branches;
};
// The set-up record, built in set-up mode. The output times go only with output options 3 and
// 5, at most as many as the times list holds; the listed branches only when branch flows are
// written.
std::unique_ptr<TTsPackedSetup> PackTransientSetup(const TTransientSettings &settings, const TTransientRunInfo &run);

// Rearranges a block record of a model (256 bytes) in place into the word order the engine reads
// for its block type; stored -70707 values become 0. A block type the engine does not know is
// told to the sink as an issue of "ReOrderBloxRecord" and the record is left as it is.
void ReOrderBloxRecord(uint8_t *record, TStudyMessageSink &sink);

struct TTsPackedBlocks {
  TTSModelBlocksRec Data{};
  std::vector<uint8_t> Bytes;
};
// A current model's header and blocks, each block rearranged, cut to the engine's record size;
// a legacy model's records as stored.
std::unique_ptr<TTsPackedBlocks> PackModelBlocks(const TStudyModelBlocks &blocks, TStudyMessageSink &sink);

struct TTsPackedShunt {
  TTSCtrlShuntRec Data{};
  std::unique_ptr<TLfPackedModels> Models;
  std::vector<TLfExtParam> Params;
};
struct TTsPackedMechLoad {
  TTSMechLoadRec Data{};
  std::unique_ptr<TLfCurveBlock> Curve;
};
struct TTsPackedIndMachine {
  TTSIndMachineRec Data{};
  std::unique_ptr<TLfCurveBlock> Curve1, Curve2;
  std::unique_ptr<TTsPackedMechLoad> Load;
};
struct TTsPackedController {
  std::unique_ptr<TTsPackedBlocks> Blocks;
  std::unique_ptr<TLfPackedModels> Models;
};
struct TTsPackedSyncMachine {
  TTSSyncMachineRec Data{};
  TTsPackedController Avr, Governor;
  std::unique_ptr<TLfCurveBlock> Curve1, Curve2;
  std::unique_ptr<TTsPackedMechLoad> Load;
};
struct TTsPackedWindTurbine {
  TTSWtgRec Data{};
  std::unique_ptr<TLfPackedWindCurve> Wind;
  std::unique_ptr<TLfPackedModels> Models;
  std::vector<TLfExtParam> Params;
};

std::unique_ptr<TTsPackedShunt> PackControlledShunt(const TStudyDynamicShunt &s);
std::unique_ptr<TTsPackedIndMachine> PackDynamicInductionMachine(const TStudyDynamicInductionMachine &m);
std::unique_ptr<TTsPackedSyncMachine> PackDynamicSyncMachine(const TStudyDynamicSyncMachine &m, TStudyMessageSink &sink);
std::unique_ptr<TTsPackedWindTurbine> PackDynamicWindTurbine(const TStudyDynamicWindTurbine &t);
void PackSwitch(const TStudySwitch &s, TTSSwitchRec &r);

struct TTsPackedPlots {
  TTSPlotListRec Data{};
  std::vector<TTSPlotRec> Plots;
};
// One plot record per plot in list order, labelled with its quantity name.
std::unique_ptr<TTsPackedPlots> PackPlots(const TTransientPlotColl &plots, float yMin, float yMax);

// The key of the time-variant function a torque-variation event of an induction machine names.
struct TTsEventCurveKey {
  int32_t Library = 0;
  int32_t KeyCode = 0;
};
struct TTsPackedEvents {
  TTSEventListRec Data{};
  std::vector<TTSEventRec> Events;
  std::vector<std::unique_ptr<TLfCurveBlock>> Curves;
};
// The key an event's curve comes from: only an induction machine's torque variation by a
// time-variant function has one.
std::optional<TTsEventCurveKey> EventCurveKey(const uint8_t *event);
// One event record per event in list order; curveOf reads the curve of each event that has one.
std::unique_ptr<TTsPackedEvents> PackEvents(const TTransientChangeColl &events,
                                            const std::function<TStudyCurve(const TTsEventCurveKey &)> &curveOf);
