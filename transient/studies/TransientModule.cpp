#include "transient/studies/TransientModule.h"

// The transient engine's entries share their C names with the load-flow engine's, so this unit
// stands outside the unity batches and never sees the other engine's header.
#include "engines/orvane/Orvane.h"
#include "foundation/ElementTypes.h"
#include "network/StudyData.h"
#include "platform/tables/Table.h"
#include "studies/DynamicReaders.h"
#include "studies/ElementReaders.h"
#include "studies/ElementStudyContext.h"
#include "transient/studies/TransientFacade.h"

#include <utility>

// The engine's entries, bound in the engine's order.
struct TTransientModule::TEntries {
  decltype(&::SetupCalculation) SetupCalculation = nullptr;
  decltype(&::InitialiseVariables) InitialiseVariables = nullptr;
  decltype(&::LoadCtrShuntData) LoadCtrShuntData = nullptr;
  decltype(&::InitialiseShunts) InitialiseShunts = nullptr;
  decltype(&::LoadIndMachineData) LoadIndMachineData = nullptr;
  decltype(&::LoadSyncMachineData) LoadSyncMachineData = nullptr;
  decltype(&::LoadWtgData) LoadWtgData = nullptr;
  decltype(&::InitialiseMachines) InitialiseMachines = nullptr;
  decltype(&::LoadCbData) LoadCbData = nullptr;
  decltype(&::LoadPlotParameters) LoadPlotParameters = nullptr;
  decltype(&::GetLegendInfo) GetLegendInfo = nullptr;
  decltype(&::GetStartingValues) GetStartingValues = nullptr;
  decltype(&::PassTransientTDFBlock) PassTransientTDFBlock = nullptr;
  decltype(&::InitialiseCalculation) InitialiseCalculation = nullptr;
  decltype(&::LoadEvents) LoadEvents = nullptr;
  decltype(&::GetPlotValues) GetPlotValues = nullptr;
  decltype(&::GetSummaryResults) GetSummaryResults = nullptr;
  decltype(&::GetBusbarResult) GetBusbarResult = nullptr;
  decltype(&::GetLineResult) GetLineResult = nullptr;
  decltype(&::GetCableResult) GetCableResult = nullptr;
  decltype(&::GetTxResult) GetTxResult = nullptr;
  decltype(&::GetWtgResult) GetWtgResult = nullptr;
  decltype(&::GetShuntResult) GetShuntResult = nullptr;
  decltype(&::GetSeriesElementResult) GetSeriesElementResult = nullptr;
  decltype(&::GetIndMachineResult) GetIndMachineResult = nullptr;
  decltype(&::GetSyncMachineResult) GetSyncMachineResult = nullptr;
  decltype(&::GetBusSectionResult) GetBusSectionResult = nullptr;
  decltype(&::GetFileNames) GetFileNames = nullptr;
};

TTransientModule::TTransientModule(TElementStudyContext &study, QString dllName)
    : TLoadflowDependentCalculationModule(study), FDllName(std::move(dllName)), FEntries(std::make_unique<TEntries>()) {}

TTransientModule::~TTransientModule() = default;

void TTransientModule::BindEntryPoints() {
  TLoadflowDependentCalculationModule::BindEntryPoints();
  TEntries &e = *FEntries;
  Bind(e.SetupCalculation, "SetupCalculation");
  Bind(e.InitialiseVariables, "InitialiseVariables");
  Bind(e.LoadCtrShuntData, "LoadCtrShuntData");
  Bind(e.InitialiseShunts, "InitialiseShunts");
  Bind(e.LoadIndMachineData, "LoadIndMachineData");
  Bind(e.LoadSyncMachineData, "LoadSyncMachineData");
  Bind(e.LoadWtgData, "LoadWtgData");
  Bind(e.InitialiseMachines, "InitialiseMachines");
  Bind(e.LoadCbData, "LoadCbData");
  Bind(e.LoadPlotParameters, "LoadPlotParameters");
  Bind(e.GetLegendInfo, "GetLegendInfo");
  Bind(e.GetStartingValues, "GetStartingValues");
  // Bound so that an engine without it is refused; never called.
  Bind(e.PassTransientTDFBlock, "PassTransientTDFBlock");
  Bind(e.InitialiseCalculation, "InitialiseCalculation");
  Bind(e.LoadEvents, "LoadEvents");
  Bind(e.GetPlotValues, "GetPlotValues");
  Bind(e.GetSummaryResults, "GetSummaryResults");
  Bind(e.GetBusbarResult, "GetBusbarResult");
  Bind(e.GetLineResult, "GetLineResult");
  Bind(e.GetCableResult, "GetCableResult");
  Bind(e.GetTxResult, "GetTxResult");
  Bind(e.GetWtgResult, "GetWtgResult");
  Bind(e.GetShuntResult, "GetShuntResult");
  Bind(e.GetSeriesElementResult, "GetSeriesElementResult");
  Bind(e.GetIndMachineResult, "GetIndMachineResult");
  Bind(e.GetSyncMachineResult, "GetSyncMachineResult");
  Bind(e.GetBusSectionResult, "GetBusSectionResult");
  Bind(e.GetFileNames, "GetFileNames");
}

void TTransientModule::SetupCalculation(TTransientSetupRec setup) {
  PassLoadflowResults();
  CheckError(CallEntry(FEntries->SetupCalculation, &setup), QStringLiteral("Error in SetupCalculation"));
  CheckError(CallEntry(FEntries->InitialiseVariables), QStringLiteral("Error in InitialiseVariables"));
}

void TTransientModule::ForEachElementOfType(int typeCode, const std::function<void()> &loader) {
  WalkKindRows(Study().ElementDataTable(), typeCode, [&] {
    loader();
    return true;
  });
}

void TTransientModule::LoadControlledShunt() {
  TTable &row = Study().ElementDataTable();
  if (!IsControlledShuntRow(row))
    return;
  const auto packed = PackControlledShunt(ReadControlledShunt(Study(), row));
  CheckError(CallEntry(FEntries->LoadCtrShuntData, &packed->Data), QStringLiteral("Error loading controlled shunt data."));
}

void TTransientModule::LoadIndMachine() {
  const auto packed = PackDynamicInductionMachine(ReadDynamicInductionMachine(Study(), Study().ElementDataTable()));
  CheckError(CallEntry(FEntries->LoadIndMachineData, &packed->Data),
             QStringLiteral("Error loading induction machine data."));
}

void TTransientModule::LoadSyncMachine() {
  TTable &row = Study().ElementDataTable();
  if (IsInfeedRow(row))
    return;
  const auto packed = PackDynamicSyncMachine(ReadDynamicSyncMachine(Study(), row), Study().Messages());
  CheckError(CallEntry(FEntries->LoadSyncMachineData, &packed->Data),
             QStringLiteral("Error loading synchronous machine data."));
}

void TTransientModule::LoadWtg() {
  const auto packed = PackDynamicWindTurbine(ReadDynamicWindTurbine(Study(), Study().ElementDataTable()));
  CheckError(CallEntry(FEntries->LoadWtgData, &packed->Data), QStringLiteral("Error loading wind turbine."));
}

void TTransientModule::LoadSwitch() {
  TTSSwitchRec record{};
  PackSwitch(ReadSwitch(Study(), Study().ElementDataTable()), record);
  CheckError(CallEntry(FEntries->LoadCbData, &record), QStringLiteral("Error whilst loading switch data"));
}

void TTransientModule::LoadData() {
  ForEachElementOfType(tcShunt, [this] { LoadControlledShunt(); });
  ForEachElementOfType(tcInductionMachine, [this] { LoadIndMachine(); });
  ForEachElementOfType(tcSynchronousMachine, [this] { LoadSyncMachine(); });
  ForEachElementOfType(tcWindTurbineGenerator, [this] { LoadWtg(); });
  CheckError(CallEntry(FEntries->InitialiseMachines), QStringLiteral("Error initialising machines."));
  CheckError(CallEntry(FEntries->InitialiseShunts), QStringLiteral("Error initialising shunts."));
  ForEachElementOfType(tcSwitch, [this] { LoadSwitch(); });
  SetLoaded(true);
}

void TTransientModule::CheckDataLoaded(const char *operation) const {
  if (!Loaded())
    throw ECalculationModule(QStringLiteral("TTransientModule.") + QLatin1String(operation) +
                             QStringLiteral(": load data first"));
}

void TTransientModule::LoadPlotsAndSetOffsetAndMultiplier(TTransientPlotColl &plots, float yMin, float yMax) {
  CheckDataLoaded("LoadPlotsAndSetOffsetAndMultiplier");
  {
    const auto packed = PackPlots(plots, yMin, yMax);
    CheckError(CallEntry(FEntries->LoadPlotParameters, &packed->Data), QStringLiteral("Error loading the plot parameters"));
  }
  TTSLegendRec *legend = nullptr;
  CheckError(CallEntry(FEntries->GetLegendInfo, &legend), QStringLiteral("Error getting the legend information"));
  // An engine that answers without a legend has not mapped the plots.
  if (!legend && plots.Count() > 0)
    throw ECalculationModule(QStringLiteral("Error getting the legend information"));
  for (int i = 0; i < plots.Count(); ++i)
    plots.SetOffsetAndMultiplier(i, legend[i].Offset, legend[i].Multiplier);
}

void TTransientModule::Initialise() {
  CheckDataLoaded("Initialise");
  CheckError(CallEntry(FEntries->InitialiseCalculation), QStringLiteral("Error initialising calculation"));
}

void TTransientModule::LoadChanges(const TTransientChangeColl &events) {
  CheckDataLoaded("LoadChanges");
  const auto packed = PackEvents(events, [this](const TTsEventCurveKey &key) {
    return ReadTimeVariantCurve(Study(), key.Library, key.KeyCode);
  });
  CheckError(CallEntry(FEntries->LoadEvents, &packed->Data), QStringLiteral("Error loading events."));
}

const TTSStepValuesRec *TTransientModule::GetStartingValues() {
  TTSStepValuesRec *values = nullptr;
  CheckError(CallEntry(FEntries->GetStartingValues, &values), QStringLiteral("Error getting start plot values"));
  return values;
}

int32_t TTransientModule::GetPlotValues(const TTSStepValuesRec *&values, bool &finished) {
  int32_t done = 0;
  TTSStepValuesRec *step = nullptr;
  const int32_t code = CallEntry(FEntries->GetPlotValues, &done, &step);
  values = step;
  finished = done == 1;
  return code;
}

#define TS_FETCH(Entry, Record, Context)                                                                              \
  const Record *TTransientModule::Entry() {                                                                          \
    Record *record = nullptr;                                                                                        \
    CheckError(FetchEntry(FEntries->Entry, record), QStringLiteral(Context));                                        \
    return record;                                                                                                   \
  }

TS_FETCH(GetSummaryResults, TTSSummaryResultRec, "Error getting summary results")
TS_FETCH(GetBusbarResult, TTSBusbarResultRec, "Error getting busbar results")
TS_FETCH(GetLineResult, TTSBranchResultRec, "Error getting line results")
TS_FETCH(GetCableResult, TTSBranchResultRec, "Error getting cable results")
TS_FETCH(GetSeriesElementResult, TTSBranchResultRec, "Error getting series element results")
TS_FETCH(GetTxResult, TTSTxResultRec, "Error getting transformer results")
TS_FETCH(GetIndMachineResult, TTSIndMachineResultRec, "Error getting induction machine results")
TS_FETCH(GetSyncMachineResult, TTSSyncMachineResultRec, "Error getting synchronous machine results")
TS_FETCH(GetShuntResult, TTSShuntResultRec, "Error getting shunt results")
TS_FETCH(GetWtgResult, TTSWtgResultRec, "Error getting wind turbine results")
TS_FETCH(GetBusSectionResult, TTSBusSectionResultRec, "Error getting bus section results")

#undef TS_FETCH

TTransientFileNames TTransientModule::GetFileNames() {
  const char *listing = nullptr;
  const char *csv = nullptr;
  CheckError(CallEntry(FEntries->GetFileNames, &listing, &csv), QStringLiteral("Error getting filesname"));
  return {listing ? QString::fromLocal8Bit(listing) : QString(), csv ? QString::fromLocal8Bit(csv) : QString()};
}
