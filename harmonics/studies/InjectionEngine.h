#pragma once

#include "engines/common/CalculationEntries.h"
#include "engines/humbrel/HumbrelRecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TDataSet;

// The harmonic injection engine as its study calls it: one call per entry point, each
// answering the engine's error code (0 done). Records handed out stay the engine's until its
// clean-up.
class TInjectionEngine {
public:
  virtual ~TInjectionEngine() = default;
  // Hands over the load-flow result block of the summary row the data set stands on; raises
  // when the block cannot be read or the engine refuses it.
  virtual void PassTDFBlock(TDataSet &summaryResults) = 0;
  virtual int32_t SetupCalculation(const TInjectionSetupRec &setup) = 0;
  virtual int32_t LoadTxData(const TTxHarmonicRec &record) = 0;
  virtual int32_t LoadInjection(const TInjectionLoadRec &record) = 0;
  virtual int32_t SolveCalculation() = 0;
  // The harmonic numbers of the solved run: their count and the engine's array of them.
  virtual void GetHarmonicNumbers(int32_t &count, float *&harmonics) = 0;
  // Each result entry hands out the next record, or nil once all are handed out.
  virtual int32_t GetInjectionResult(TInjectionSourceResult *&record) = 0;
  virtual int32_t GetBusbarResult(TInjectionBusbarResult *&record) = 0;
  // A line (2), cable (3) or series element (14).
  virtual int32_t GetBranchResult(int typeCode, TInjectionBranchResult *&record) = 0;
  virtual int32_t GetTxResult(TInjectionTxResult *&record) = 0;
  // An induction machine (7), synchronous machine (8), shunt (9) or wind turbine (15).
  virtual int32_t GetElementResult(int typeCode, TInjectionElementResult *&record) = 0;
  virtual int32_t GetFileNames(QString &listing, QString &csv) = 0;
};

// The entries of the engine library as the study binds them by name (Humbrel.h declares them;
// their C names are other engines' too, so the study holds them by type).
struct THumbrelEntries {
  TPassTDFBlock PassTDFBlock = nullptr;
  void (*SetupCalculation)(const TInjectionSetupRec *setup, int32_t *error) = nullptr;
  void (*LoadTxData)(const TTxHarmonicRec *record, int32_t *error) = nullptr;
  void (*LoadInjection)(const TInjectionLoadRec *record, int32_t *error) = nullptr;
  void (*SolveCalculation)(int32_t *error) = nullptr;
  void (*GetHarmonicNumbers)(int32_t *count, float **harmonics) = nullptr;
  void (*GetInjectionResult)(TInjectionSourceResult **record, int32_t *error) = nullptr;
  void (*GetBusbarResult)(TInjectionBusbarResult **record, int32_t *error) = nullptr;
  void (*GetLineResult)(TInjectionBranchResult **record, int32_t *error) = nullptr;
  void (*GetCableResult)(TInjectionBranchResult **record, int32_t *error) = nullptr;
  void (*GetSeriesElementResult)(TInjectionBranchResult **record, int32_t *error) = nullptr;
  void (*GetTxResult)(TInjectionTxResult **record, int32_t *error) = nullptr;
  void (*GetIndMachineResult)(TInjectionElementResult **record, int32_t *error) = nullptr;
  void (*GetSyncMachineResult)(TInjectionElementResult **record, int32_t *error) = nullptr;
  void (*GetShuntResult)(TInjectionElementResult **record, int32_t *error) = nullptr;
  void (*GetWtgResult)(TInjectionElementResult **record, int32_t *error) = nullptr;
  void (*GetFileNames)(const char **listing, const char **csv, int32_t *error) = nullptr;
};

// The entry names in the order the study binds them, after the block's.
inline constexpr const char *HumbrelEntryNames[] = {
    "SetupCalculation",    "LoadTxData",           "LoadInjection",   "SolveCalculation",
    "GetHarmonicNumbers",  "GetInjectionResult",   "GetBusbarResult", "GetLineResult",
    "GetCableResult",      "GetSeriesElementResult", "GetTxResult",   "GetIndMachineResult",
    "GetSyncMachineResult", "GetShuntResult",      "GetWtgResult",    "GetFileNames"};

// The engine reached through its bound entries; the library stays its binder's.
std::unique_ptr<TInjectionEngine> MakeHumbrelEngine(const THumbrelEntries &entries);
// Binds every entry through the lookup of an entry's address by its name.
THumbrelEntries BindHumbrelEntries(const std::function<void *(const char *name)> &address);

// A test binds an engine of its own to every injection run while it is set; an empty factory
// gives the engine library back.
using TInjectionEngineFactory = std::function<std::unique_ptr<TInjectionEngine>()>;
void SetInjectionEngineFactory(TInjectionEngineFactory factory);
const TInjectionEngineFactory &InjectionEngineFactory();
