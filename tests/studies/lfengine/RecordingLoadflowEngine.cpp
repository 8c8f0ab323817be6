// A load-flow engine for the study tests: it keeps a deep copy of every record passed to it and
// hands back the results a test gives it.
#include "tests/support/RecordingLoadflowEngine.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<TLfRecordedCall> &LfRecorded() {
  static std::vector<TLfRecordedCall> calls;
  return calls;
}
TLfCannedResults *&LfCanned() {
  static TLfCannedResults *canned = nullptr;
  return canned;
}
std::map<std::string, size_t> &LfHandedOut() {
  static std::map<std::string, size_t> counts;
  return counts;
}

template <class T> std::vector<uint8_t> LfBytes(const T *p, size_t size = sizeof(T)) {
  const auto *b = reinterpret_cast<const uint8_t *>(p);
  return std::vector<uint8_t>(b, b + size);
}

int32_t LfFailure(const char *entry) {
  if (!LfCanned())
    return 0;
  const auto found = LfCanned()->Failures.find(entry);
  return found == LfCanned()->Failures.end() ? 0 : found->second;
}

TLfRecordedCall &LfRecord(const char *entry, std::vector<uint8_t> bytes, int32_t *errorCode) {
  *errorCode = LfFailure(entry);
  LfRecorded().push_back({entry, std::move(bytes), {}});
  return LfRecorded().back();
}

template <class T> void LfPart(TLfRecordedCall &call, const std::string &name, const T *p, size_t size = sizeof(T)) {
  if (p)
    call.Parts[name] = LfBytes(p, size);
}

void LfCableParts(TLfRecordedCall &call, const std::string &prefix, const TLfLineCableData *cable) {
  LfPart(call, prefix + "cable", cable);
}

void LfWindingParts(TLfRecordedCall &call, const std::string &prefix, const TLfTxData &tx) {
  for (int w = 0; w < 4; ++w) {
    const TLfWindingData *winding = tx.Windings[w];
    if (!winding)
      continue;
    const std::string name = prefix + "winding" + std::to_string(w + 1);
    LfPart(call, name, winding);
    LfPart(call, name + ".earth", winding->NeutralEarth);
    LfCableParts(call, name + ".", winding->Cable);
  }
}

void LfMachineParts(TLfRecordedCall &call, const std::string &prefix, const TLfIndMachineData &m) {
  LfCableParts(call, prefix, m.Cable);
  LfPart(call, prefix + "curve1", m.Curve1);
  LfPart(call, prefix + "curve2", m.Curve2);
}

void LfModelParts(TLfRecordedCall &call, const TLfModelList *models) {
  if (models)
    call.Parts["models"] = LfBytes(models->Records, size_t(models->Count) * LfModelRecordSize);
}

template <class T> void LfHandOut(const char *entry, T **record, int32_t *errorCode) {
  *errorCode = LfFailure(entry);
  *record = nullptr;
  LfRecorded().push_back({entry, {}, {}});
  if (!LfCanned())
    return;
  const auto &list = LfCanned()->Results[entry];
  size_t &next = LfHandedOut()[entry];
  if (next < list.size())
    *record = static_cast<T *>(list[next++]);
}

} // namespace

#define LF_RECORDING_EXPORT extern "C" __attribute__((visibility("default")))

LF_RECORDING_EXPORT void RecordedLoadflowCalls(const std::vector<TLfRecordedCall> **calls, int32_t *errorCode) {
  *calls = &LfRecorded();
  *errorCode = 0;
}

// Starts a new run: the calls recorded so far are forgotten and results come from canned.
LF_RECORDING_EXPORT void UseCannedResults(TLfCannedResults **canned, int32_t *errorCode) {
  LfCanned() = *canned;
  LfRecorded().clear();
  LfHandedOut().clear();
  *errorCode = 0;
}

void CalculationCleanUp(int32_t *error) { LfRecord("CalculationCleanUp", {}, error); }
void SetupCalculation(const TLfSetupData *setup, int32_t *error) {
  LfRecord("SetupCalculation", LfBytes(setup), error);
}
void LoadBusbarData(const TLfBusbarData *r, int32_t *error) { LfRecord("LoadBusbarData", LfBytes(r), error); }
void LoadLineData(const TLfLineCableData *r, int32_t *error) { LfRecord("LoadLineData", LfBytes(r), error); }
void LoadCableData(const TLfLineCableData *r, int32_t *error) { LfRecord("LoadCableData", LfBytes(r), error); }
void LoadSeriesElementData(const TLfSeriesElementData *r, int32_t *error) {
  LfRecord("LoadSeriesElementData", LfBytes(r), error);
}
void LoadTapData(const TLfTapData *r, int32_t *error) { LfRecord("LoadTapData", LfBytes(r), error); }
void LoadTxData(const TLfTxData *r, int32_t *error) {
  LfWindingParts(LfRecord("LoadTxData", LfBytes(r), error), "", *r);
}
void LoadIndMachineData(const TLfIndMachineData *r, int32_t *error) {
  LfMachineParts(LfRecord("LoadIndMachineData", LfBytes(r), error), "", *r);
}
void LoadInfiniteGeneratorData(const TLfInfiniteGeneratorData *r, int32_t *error) {
  LfRecord("LoadInfiniteGeneratorData", LfBytes(r), error);
}
void LoadSyncMachineData(const TLfSyncMachineData *r, int32_t *error) {
  TLfRecordedCall &call = LfRecord("LoadSyncMachineData", LfBytes(r), error);
  LfPart(call, "earth", r->NeutralEarth);
  LfCableParts(call, "", r->Cable);
  LfPart(call, "transformer", r->Transformer);
  if (r->Transformer)
    LfWindingParts(call, "transformer.", *r->Transformer);
}
void LoadShuntData(const TLfShuntData *r, int32_t *error) {
  TLfRecordedCall &call = LfRecord("LoadShuntData", LfBytes(r), error);
  if (r->Kind == 21)
    LfPart(call, "block", r->FurnaceBlock, LfFurnaceBlockSize);
  else if (r->ExtParams && r->ExtParamCount > 0)
    LfPart(call, "params", r->ExtParams, sizeof(TLfExtParam) * size_t(r->ExtParamCount));
  LfModelParts(call, r->Models);
}
void LoadWtgData(const TLfWtgData *r, int32_t *error) {
  TLfRecordedCall &call = LfRecord("LoadWtgData", LfBytes(r), error);
  if (r->WindCurve)
    call.Parts["windcurve"] = LfBytes(r->WindCurve->Points, sizeof(TLfWindPoint) * size_t(r->WindCurve->Count));
  if (r->Machine) {
    LfPart(call, "machine", r->Machine);
    LfMachineParts(call, "machine.", *r->Machine);
  }
  LfModelParts(call, r->Models);
  if (r->ExtParams && r->ExtParamCount > 0)
    LfPart(call, "params", r->ExtParams, sizeof(TLfExtParam) * size_t(r->ExtParamCount));
}
void LoadBusSectionData(const TLfBusSectionData *r, int32_t *error) {
  LfRecord("LoadBusSectionData", LfBytes(r), error);
}
void SolveCalculation(int32_t *status) {
  LfRecorded().push_back({"SolveCalculation", {}, {}});
  if (LfCanned() && LfCanned()->SetsSolveStatus)
    *status = LfCanned()->SolveStatus;
}
void GetTDFBlock(int32_t *mode, const uint8_t **block, const char **fileName, int32_t *size, int32_t *error) {
  LfRecord("GetTDFBlock", {}, error);
  const TLfCannedResults *canned = LfCanned();
  *mode = canned ? canned->TdfMode : 1;
  *block = canned && !canned->TdfBlock.empty() ? canned->TdfBlock.data() : nullptr;
  *fileName = canned ? canned->TdfFileName.c_str() : "";
  *size = canned ? int32_t(canned->TdfBlock.size()) : 0;
}
void GetFileNames(const char **listing, const char **resultsExport, const char **dataExport, int32_t *error) {
  LfRecord("GetFileNames", {}, error);
  const TLfCannedResults *canned = LfCanned();
  *listing = canned ? canned->Listing.c_str() : "";
  *resultsExport = canned ? canned->ResultsExport.c_str() : "";
  *dataExport = canned ? canned->DataExport.c_str() : "";
}
void GetSummaryResults(TLfSummaryResult **r, int32_t *error) { LfHandOut("GetSummaryResults", r, error); }
void GetBusbarResult(TLfBusbarResult **r, int32_t *error) { LfHandOut("GetBusbarResult", r, error); }
void GetLineResult(TLfBranchResult **r, int32_t *error) { LfHandOut("GetLineResult", r, error); }
void GetCableResult(TLfBranchResult **r, int32_t *error) { LfHandOut("GetCableResult", r, error); }
void GetSeriesElementResult(TLfBranchResult **r, int32_t *error) { LfHandOut("GetSeriesElementResult", r, error); }
void GetTapResult(TLfTapResult **r, int32_t *error) { LfHandOut("GetTapResult", r, error); }
void GetTxResult(TLfTxResult **r, int32_t *error) { LfHandOut("GetTxResult", r, error); }
void GetIndMachineResult(TLfIndMachineResult **r, int32_t *error) { LfHandOut("GetIndMachineResult", r, error); }
void GetSyncMachineResult(TLfSyncMachineResult **r, int32_t *error) { LfHandOut("GetSyncMachineResult", r, error); }
void GetShuntResult(TLfShuntResult **r, int32_t *error) { LfHandOut("GetShuntResult", r, error); }
void GetWtgResult(TLfWtgResult **r, int32_t *error) { LfHandOut("GetWtgResult", r, error); }
void GetBusSectionResult(TLfBusSectionResult **r, int32_t *error) { LfHandOut("GetBusSectionResult", r, error); }
