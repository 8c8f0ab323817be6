#pragma once

#include "engines/orvane/OrvaneRecords.h"
#include "studies/LoadflowDependentModule.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TTransientChangeColl;
class TTransientPlotColl;

struct TTransientFileNames {
  QString Listing;
  QString Csv;
};

// Binds the transient stability engine and drives one run on it: the set-up after the load
// flow's result block, every dynamic element of the data state, the plots and the events, then
// the steps and the results. Each element is read, packed and passed on its own and its record
// freed at once, whether the engine took it or not. An error code from the engine raises
// ECalculationModule with the call's context; the plot values' code goes back to the caller.
class TTransientModule : public TLoadflowDependentCalculationModule {
public:
  ~TTransientModule() override;

  // The load flow's result block, the set-up and the engine's variables.
  void SetupCalculation(TTransientSetupRec setup);
  // Controlled shunts; induction and synchronous machines (grid infeeds left out) and wind
  // turbines, then the machines' and the shunts' initialisation; switches. Sets Loaded.
  void LoadData();
  // Passes the plots and keeps in each the engine's offset and multiplier of its range.
  void LoadPlotsAndSetOffsetAndMultiplier(TTransientPlotColl &plots, float yMin, float yMax);
  void Initialise();
  // Passes the events; also after a pause in which they changed.
  void LoadChanges(const TTransientChangeColl &events);

  const TTSStepValuesRec *GetStartingValues();
  // The engine's code, unchecked: the caller decides what each means.
  int32_t GetPlotValues(const TTSStepValuesRec *&values, bool &finished);
  const TTSSummaryResultRec *GetSummaryResults();
  // The next result of a kind, nullptr when all have been handed out; the engine keeps them.
  const TTSBusbarResultRec *GetBusbarResult();
  const TTSBranchResultRec *GetLineResult();
  const TTSBranchResultRec *GetCableResult();
  const TTSBranchResultRec *GetSeriesElementResult();
  const TTSTxResultRec *GetTxResult();
  const TTSIndMachineResultRec *GetIndMachineResult();
  const TTSSyncMachineResultRec *GetSyncMachineResult();
  const TTSShuntResultRec *GetShuntResult();
  const TTSWtgResultRec *GetWtgResult();
  const TTSBusSectionResultRec *GetBusSectionResult();
  TTransientFileNames GetFileNames();

protected:
  friend class TCalculationModule;
  // The engine is liborvane.so; tests bind an engine of their own.
  explicit TTransientModule(TElementStudyContext &study, QString dllName = QStringLiteral("liborvane.so"));
  void BindEntryPoints() override;
  QString GetDllName() const override { return FDllName; }

private:
  struct TEntries;

  // Calls the loader on every live row of the kind, in sequence-number order.
  void ForEachElementOfType(int typeCode, const std::function<void()> &loader);
  void LoadControlledShunt();
  void LoadIndMachine();
  void LoadSyncMachine();
  void LoadWtg();
  void LoadSwitch();
  void CheckDataLoaded(const char *operation) const;

  QString FDllName;
  std::unique_ptr<TEntries> FEntries;
};
