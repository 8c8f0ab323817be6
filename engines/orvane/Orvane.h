#pragma once

#include "engines/orvane/OrvaneRecords.h"

#include <cstdint>

// The transient stability engine's entry points, shared by the program and the engine. Every
// entry takes its arguments by address and ends with the address of a 32-bit error code, which
// the caller sets to 0 and the engine leaves non-zero on failure. The names are the load-flow
// engine's for several entries: a unit includes one engine's entries only.

#define ORVANE_EXPORT extern "C" __attribute__((visibility("default")))

ORVANE_EXPORT void CalculationCleanUp(int32_t *error);
// The result block of the data state's load flow (engines/common/CalculationEntries.h).
ORVANE_EXPORT void PassTDFBlock(int32_t *mode, uint8_t **block, const char **fileName, int32_t *size, int32_t *error);
ORVANE_EXPORT void SetupCalculation(const TTransientSetupRec *setup, int32_t *error);
ORVANE_EXPORT void InitialiseVariables(int32_t *error);
ORVANE_EXPORT void LoadCtrShuntData(const TTSCtrlShuntRec *record, int32_t *error);
ORVANE_EXPORT void InitialiseShunts(int32_t *error);
ORVANE_EXPORT void LoadIndMachineData(const TTSIndMachineRec *record, int32_t *error);
ORVANE_EXPORT void LoadSyncMachineData(const TTSSyncMachineRec *record, int32_t *error);
ORVANE_EXPORT void LoadWtgData(const TTSWtgRec *record, int32_t *error);
ORVANE_EXPORT void InitialiseMachines(int32_t *error);
ORVANE_EXPORT void LoadCbData(const TTSSwitchRec *record, int32_t *error);
ORVANE_EXPORT void LoadPlotParameters(const TTSPlotListRec *record, int32_t *error);
// One legend entry per plot passed, in the order passed.
ORVANE_EXPORT void GetLegendInfo(TTSLegendRec **legend, int32_t *error);
ORVANE_EXPORT void GetStartingValues(TTSStepValuesRec **values, int32_t *error);
// Bound with the others; the program never calls it.
ORVANE_EXPORT void PassTransientTDFBlock(int32_t *mode, uint8_t **block, const char **fileName, int32_t *size,
                                         int32_t *error);
ORVANE_EXPORT void InitialiseCalculation(int32_t *error);
ORVANE_EXPORT void LoadEvents(const TTSEventListRec *record, int32_t *error);
// finished is 1 once the simulation has reached its end time; the code 4569 says the step was
// reduced too often.
ORVANE_EXPORT void GetPlotValues(int32_t *finished, TTSStepValuesRec **values, int32_t *error);
ORVANE_EXPORT void GetSummaryResults(TTSSummaryResultRec **record, int32_t *error);
// Each Get...Result hands out the next result of its kind, nil when all have been handed out.
ORVANE_EXPORT void GetBusbarResult(TTSBusbarResultRec **record, int32_t *error);
ORVANE_EXPORT void GetLineResult(TTSBranchResultRec **record, int32_t *error);
ORVANE_EXPORT void GetCableResult(TTSBranchResultRec **record, int32_t *error);
ORVANE_EXPORT void GetTxResult(TTSTxResultRec **record, int32_t *error);
ORVANE_EXPORT void GetWtgResult(TTSWtgResultRec **record, int32_t *error);
ORVANE_EXPORT void GetShuntResult(TTSShuntResultRec **record, int32_t *error);
ORVANE_EXPORT void GetSeriesElementResult(TTSBranchResultRec **record, int32_t *error);
ORVANE_EXPORT void GetIndMachineResult(TTSIndMachineResultRec **record, int32_t *error);
ORVANE_EXPORT void GetSyncMachineResult(TTSSyncMachineResultRec **record, int32_t *error);
ORVANE_EXPORT void GetBusSectionResult(TTSBusSectionResultRec **record, int32_t *error);
// Paths of the listing and the CSV file the engine wrote (NUL-terminated).
ORVANE_EXPORT void GetFileNames(const char **listing, const char **csv, int32_t *error);
