#pragma once

#include "engines/quindar/QuindarRecords.h"

#include <cstdint>

// The fault engine's entry points, in the order the study binds them. Each takes its
// arguments by address and ends with the address of an error code, which the caller sets to 0
// and the engine leaves non-zero on failure (the codes are in ResultColumns.md). Records
// passed in belong to the caller; records, texts and blocks the engine returns stay the
// engine's until CalculationCleanUp, which frees every one of them.

#define QUINDAR_EXPORT extern "C" __attribute__((visibility("default")))

QUINDAR_EXPORT void CalculationCleanUp(int32_t *error);
QUINDAR_EXPORT void SetupCalculation(const TQfSetupData *setup, int32_t *error);
// The load-flow result block: mode 1 (in memory), the block, a file name (unused), its size.
QUINDAR_EXPORT void PassTDFBlock(int32_t *mode, uint8_t **block, const char **fileName, int32_t *size,
                                 int32_t *error);
// A synchronous machine's positive- and negative-sequence impedance for this run: R and X per
// unit on the machine's rating.
QUINDAR_EXPORT void ChangeImpedance(const int32_t *seqno, const float *resistance, const float *reactance,
                                    int32_t *error);
QUINDAR_EXPORT void SolveCalculation(int32_t *error);
// Paths of the listing and the CSV file (NUL-terminated) in the run's private folder.
QUINDAR_EXPORT void GetFileNames(const char **listing, const char **csv, int32_t *error);
QUINDAR_EXPORT void GetSummaryResults(TQfSummaryResult **record, int32_t *error);
// Each hands out the next result of its kind, nil when all have been handed out.
QUINDAR_EXPORT void GetBusbarResult(TQfBusbarResult **record, int32_t *error);
QUINDAR_EXPORT void GetLineResult(TQfBranchResult **record, int32_t *error);
QUINDAR_EXPORT void GetCableResult(TQfBranchResult **record, int32_t *error);
QUINDAR_EXPORT void GetSeriesElementResult(TQfBranchResult **record, int32_t *error);
QUINDAR_EXPORT void GetTxResult(TQfTxResult **record, int32_t *error);
QUINDAR_EXPORT void GetIndMachineResult(TQfOnePortResult **record, int32_t *error);
QUINDAR_EXPORT void GetSyncMachineResult(TQfOnePortResult **record, int32_t *error);
QUINDAR_EXPORT void GetShuntResult(TQfOnePortResult **record, int32_t *error);
QUINDAR_EXPORT void GetBusSectionResult(TQfBranchResult **record, int32_t *error);
QUINDAR_EXPORT void GetNeutralEarthResult(TQfNeutralEarthResult **record, int32_t *error);
QUINDAR_EXPORT void GetWtgResult(TQfOnePortResult **record, int32_t *error);
