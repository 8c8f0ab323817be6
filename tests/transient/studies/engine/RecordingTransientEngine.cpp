// A transient engine for the transient study tests: it keeps a deep copy of every record passed
// to it and hands back what a test gives it.
#include "engines/orvane/Orvane.h"
#include "tests/support/RecordingTransientEngine.h"

namespace {

std::vector<TTsRecordedCall> &Recorded() {
  static std::vector<TTsRecordedCall> calls;
  return calls;
}
TTsCannedResults *&Canned() {
  static TTsCannedResults *canned = nullptr;
  return canned;
}
std::map<std::string, size_t> &HandedOut() {
  static std::map<std::string, size_t> counts;
  return counts;
}

std::vector<uint8_t> Bytes(const void *p, size_t size) {
  const auto *b = static_cast<const uint8_t *>(p);
  return std::vector<uint8_t>(b, b + size);
}

TTsRecordedCall &Record(const char *entry, std::vector<uint8_t> bytes, int32_t *error) {
  *error = 0;
  if (Canned()) {
    const auto found = Canned()->Failures.find(entry);
    if (found != Canned()->Failures.end())
      *error = found->second;
  }
  Recorded().push_back({entry, std::move(bytes), {}});
  return Recorded().back();
}
template <class T> TTsRecordedCall &Record(const char *entry, const T *record, int32_t *error) {
  return Record(entry, Bytes(record, sizeof(T)), error);
}

void Part(TTsRecordedCall &call, const std::string &name, const void *p, size_t size) {
  if (p)
    call.Parts[name] = Bytes(p, size);
}
void ModelParts(TTsRecordedCall &call, const std::string &name, const TLfModelList *models) {
  if (models)
    Part(call, name, models->Records, size_t(models->Count) * LfModelRecordSize);
}
void ParamParts(TTsRecordedCall &call, const TLfExtParam *params, int32_t count) {
  Part(call, "params", params, sizeof(TLfExtParam) * size_t(count));
}
void MechLoadParts(TTsRecordedCall &call, const TTSMechLoadRec *load) {
  Part(call, "mechload", load, sizeof *load);
  if (load)
    Part(call, "mechload.curve", load->Curve, sizeof(TLfCurveBlock));
}
void ControllerParts(TTsRecordedCall &call, const std::string &name, const TTSModelBlocksRec *blocks,
                     const TLfModelList *models) {
  Part(call, name + ".blocks", blocks, sizeof *blocks);
  if (blocks)
    Part(call, name + ".records", blocks->Records, size_t(blocks->Count) * TsBlockRecordSize);
  ModelParts(call, name + ".models", models);
}

template <class T> void HandOut(const char *entry, T **record, int32_t *error) {
  Record(entry, std::vector<uint8_t>{}, error);
  *record = nullptr;
  if (!Canned())
    return;
  const auto &list = Canned()->Results[entry];
  size_t &next = HandedOut()[entry];
  if (next < list.size())
    *record = static_cast<T *>(list[next++]);
}

} // namespace

#define TS_RECORDING_EXPORT extern "C" __attribute__((visibility("default")))

TS_RECORDING_EXPORT void RecordedTransientCalls(const std::vector<TTsRecordedCall> **calls, int32_t *error) {
  *calls = &Recorded();
  *error = 0;
}

// Starts a new run: the calls recorded so far are forgotten and answers come from canned.
TS_RECORDING_EXPORT void UseCannedResults(TTsCannedResults **canned, int32_t *error) {
  Canned() = *canned;
  Recorded().clear();
  HandedOut().clear();
  *error = 0;
}

void CalculationCleanUp(int32_t *error) { Record("CalculationCleanUp", std::vector<uint8_t>{}, error); }
void PassTDFBlock(int32_t *, uint8_t **block, const char **, int32_t *size, int32_t *error) {
  Record("PassTDFBlock", Bytes(*block, size_t(*size)), error);
}
void SetupCalculation(const TTransientSetupRec *r, int32_t *error) {
  TTsRecordedCall &call = Record("SetupCalculation", r, error);
  Part(call, "times", r->OutputTimes, sizeof(float) * size_t(r->OutputTimeCount));
  Part(call, "branches", r->Branches, sizeof(TTSBranchRec) * size_t(r->BranchCount));
}
void InitialiseVariables(int32_t *error) { Record("InitialiseVariables", std::vector<uint8_t>{}, error); }
void LoadCtrShuntData(const TTSCtrlShuntRec *r, int32_t *error) {
  TTsRecordedCall &call = Record("LoadCtrShuntData", r, error);
  ModelParts(call, "models", r->Models);
  ParamParts(call, r->ExtParams, r->ExtParamCount);
}
void InitialiseShunts(int32_t *error) { Record("InitialiseShunts", std::vector<uint8_t>{}, error); }
void LoadIndMachineData(const TTSIndMachineRec *r, int32_t *error) {
  TTsRecordedCall &call = Record("LoadIndMachineData", r, error);
  Part(call, "curve1", r->Curve1, sizeof(TLfCurveBlock));
  Part(call, "curve2", r->Curve2, sizeof(TLfCurveBlock));
  MechLoadParts(call, r->MechLoad);
}
void LoadSyncMachineData(const TTSSyncMachineRec *r, int32_t *error) {
  TTsRecordedCall &call = Record("LoadSyncMachineData", r, error);
  ControllerParts(call, "avr", r->AvrBlocks, r->AvrModels);
  ControllerParts(call, "governor", r->GovernorBlocks, r->GovernorModels);
  Part(call, "curve1", r->Curve1, sizeof(TLfCurveBlock));
  Part(call, "curve2", r->Curve2, sizeof(TLfCurveBlock));
  MechLoadParts(call, r->MechLoad);
}
void LoadWtgData(const TTSWtgRec *r, int32_t *error) {
  TTsRecordedCall &call = Record("LoadWtgData", r, error);
  if (r->WindCurve)
    Part(call, "windcurve", r->WindCurve->Points, sizeof(TLfWindPoint) * size_t(r->WindCurve->Count));
  ModelParts(call, "models", r->Models);
  ParamParts(call, r->ExtParams, r->ExtParamCount);
}
void InitialiseMachines(int32_t *error) { Record("InitialiseMachines", std::vector<uint8_t>{}, error); }
void LoadCbData(const TTSSwitchRec *r, int32_t *error) { Record("LoadCbData", r, error); }
void LoadPlotParameters(const TTSPlotListRec *r, int32_t *error) {
  TTsRecordedCall &call = Record("LoadPlotParameters", r, error);
  Part(call, "plots", r->Plots, sizeof(TTSPlotRec) * size_t(r->Count));
}
void GetLegendInfo(TTSLegendRec **legend, int32_t *error) {
  Record("GetLegendInfo", std::vector<uint8_t>{}, error);
  *legend = Canned() && !Canned()->Legend.empty() ? Canned()->Legend.data() : nullptr;
}
void GetStartingValues(TTSStepValuesRec **values, int32_t *error) {
  Record("GetStartingValues", std::vector<uint8_t>{}, error);
  *values = Canned() ? &Canned()->Start : nullptr;
}
void PassTransientTDFBlock(int32_t *, uint8_t **, const char **, int32_t *, int32_t *error) {
  Record("PassTransientTDFBlock", std::vector<uint8_t>{}, error);
}
void InitialiseCalculation(int32_t *error) { Record("InitialiseCalculation", std::vector<uint8_t>{}, error); }
void LoadEvents(const TTSEventListRec *r, int32_t *error) {
  TTsRecordedCall &call = Record("LoadEvents", r, error);
  for (int i = 0; i < r->Count; ++i) {
    const std::string name = "event" + std::to_string(i + 1);
    Part(call, name, r->Events[i].Stored, TsEventBytes);
    Part(call, name + ".curve", r->Events[i].Curve, sizeof(TLfCurveBlock));
  }
}
void GetPlotValues(int32_t *finished, TTSStepValuesRec **values, int32_t *error) {
  Record("GetPlotValues", std::vector<uint8_t>{}, error);
  *finished = Canned() ? Canned()->Finished : 0;
  *values = Canned() ? &Canned()->Step : nullptr;
}
void GetSummaryResults(TTSSummaryResultRec **record, int32_t *error) {
  Record("GetSummaryResults", std::vector<uint8_t>{}, error);
  *record = Canned() ? &Canned()->Summary : nullptr;
}
void GetBusbarResult(TTSBusbarResultRec **r, int32_t *error) { HandOut("GetBusbarResult", r, error); }
void GetLineResult(TTSBranchResultRec **r, int32_t *error) { HandOut("GetLineResult", r, error); }
void GetCableResult(TTSBranchResultRec **r, int32_t *error) { HandOut("GetCableResult", r, error); }
void GetTxResult(TTSTxResultRec **r, int32_t *error) { HandOut("GetTxResult", r, error); }
void GetWtgResult(TTSWtgResultRec **r, int32_t *error) { HandOut("GetWtgResult", r, error); }
void GetShuntResult(TTSShuntResultRec **r, int32_t *error) { HandOut("GetShuntResult", r, error); }
void GetSeriesElementResult(TTSBranchResultRec **r, int32_t *error) { HandOut("GetSeriesElementResult", r, error); }
void GetIndMachineResult(TTSIndMachineResultRec **r, int32_t *error) { HandOut("GetIndMachineResult", r, error); }
void GetSyncMachineResult(TTSSyncMachineResultRec **r, int32_t *error) { HandOut("GetSyncMachineResult", r, error); }
void GetBusSectionResult(TTSBusSectionResultRec **r, int32_t *error) { HandOut("GetBusSectionResult", r, error); }
void GetFileNames(const char **listing, const char **csv, int32_t *error) {
  Record("GetFileNames", std::vector<uint8_t>{}, error);
  *listing = Canned() ? Canned()->Listing.c_str() : "";
  *csv = Canned() ? Canned()->Csv.c_str() : "";
}
