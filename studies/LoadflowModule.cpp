/*
 * Wraps the load-flow engine's C-style entries in typed methods and copies its result records into
 * table rows. BindEntryPoints fills the entry pointers and has to run before the other methods;
 * then come the set-up, the element records, the solve and the result getters. Inputs go through
 * Pass and plain result records through Fetch, which turn the engine's error code into a
 * CheckError call. Slot tables pair each result field's offset with its column, so that one
 * StoreResultSlots serves the different record types.
 */
#include "studies/LoadflowModule.h"

#include "blox/core/RecObj.h"
#include "network/Simulation.h"
#include "platform/base/CodePage.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

#include <array>
#include <cstring>
#include <memory>

// Folds the diagnostic range, both ends included, into the single LfStatusDiagnostic and returns
// other values unchanged.
int LoadflowStatusCode(int32_t solveStatus) {
  if (solveStatus >= LfDiagnosticStatusFirst && solveStatus <= LfDiagnosticStatusLast)
    return LfStatusDiagnostic;
  return solveStatus;
}

// Expects the folded code from LoadflowStatusCode, since a raw diagnostic status need not equal
// LfStatusDiagnostic. A diagnostic run counts as having results, just as a solved one does.
bool LoadflowResultsStored(int statusCode) {
  return statusCode == LfStatusSolved || statusCode == LfStatusDiagnostic;
}

// --- Result slotTable -----------------------------------------------------------------------------

#define LF_SEQNO(T) {TLfSlotKind::Seqno, 0, offsetof(T, Seqno)}
// The number is used twice, pasted into the member name and kept as the column: LF_INT(B, 1) reads
// IntVal1 of the busbar result and targets INTVAL1. Field and column therefore cannot drift apart.
#define LF_INT(T, n) {TLfSlotKind::IntVal, n, offsetof(T, IntVal##n)}
#define LF_REAL(T, n) {TLfSlotKind::RealVal, n, offsetof(T, RealVal##n)}
// The column is 0 because models go to EXTRADATA and not to a numbered column.
#define LF_MODELS(T) {TLfSlotKind::Models, 0, offsetof(T, Models)}

namespace {

using B = TLfBusbarResult;
// Each entry carries its own offset and column, so RealVal17 standing between 3 and 4 still lands
// in REALVAL17. The order sets the sequence of writes, not the layout.
const TLfResultSlot LfBusbarSlotTable[] = {
    LF_SEQNO(B),     LF_REAL(B, 1),  LF_REAL(B, 2),  LF_REAL(B, 3),  LF_REAL(B, 17), LF_REAL(B, 4),
    LF_REAL(B, 5),   LF_REAL(B, 6),  LF_REAL(B, 7),  LF_REAL(B, 8),  LF_REAL(B, 9),  LF_REAL(B, 10),
    LF_REAL(B, 11),  LF_REAL(B, 12), LF_REAL(B, 13), LF_REAL(B, 14), LF_REAL(B, 15), LF_REAL(B, 16),
    LF_REAL(B, 18),  LF_REAL(B, 19), LF_REAL(B, 20), LF_REAL(B, 21), LF_INT(B, 1)};

using L = TLfBranchResult;
// Serves lines, cables and series elements alike, as their three getters return the same
// TLfBranchResult.
const TLfResultSlot LfBranchSlotTable[] = {
    LF_SEQNO(L),    LF_REAL(L, 1),  LF_REAL(L, 2),  LF_REAL(L, 9),  LF_REAL(L, 3),  LF_REAL(L, 13),
    LF_REAL(L, 11), LF_REAL(L, 7),  LF_INT(L, 1),   LF_REAL(L, 4),  LF_REAL(L, 5),  LF_REAL(L, 10),
    LF_REAL(L, 6),  LF_REAL(L, 14), LF_REAL(L, 12), LF_REAL(L, 8),  LF_INT(L, 2),   LF_REAL(L, 15),
    LF_REAL(L, 16), LF_REAL(L, 17), LF_REAL(L, 18), LF_INT(L, 3)};

using W = TLfWindingResult;
// Windings have no SEQNO slot, so storing one leaves the row's SEQNO as the caller set it.
const TLfResultSlot LfWindingSlotTable[] = {
    LF_REAL(W, 1), LF_REAL(W, 2), LF_REAL(W, 6),  LF_REAL(W, 3),  LF_REAL(W, 7), LF_REAL(W, 8), LF_REAL(W, 5),
    LF_INT(W, 1),  LF_REAL(W, 4), LF_REAL(W, 9),  LF_REAL(W, 10), LF_INT(W, 2),  LF_REAL(W, 11)};

using T = TLfTapResult;
// INTVAL1 has no slot here, so a store leaves that column untouched.
const TLfResultSlot LfTapSlotTable[] = {LF_SEQNO(T), LF_INT(T, 2), LF_REAL(T, 1), LF_INT(T, 3)};

using M = TLfIndMachineResult;
const TLfResultSlot LfIndMachineSlotTable[] = {
    LF_SEQNO(M),   LF_REAL(M, 2), LF_REAL(M, 3),  LF_REAL(M, 7), LF_REAL(M, 5), LF_REAL(M, 8),
    LF_REAL(M, 9), LF_REAL(M, 6), LF_INT(M, 1),   LF_REAL(M, 4), LF_REAL(M, 10), LF_REAL(M, 1),
    LF_INT(M, 2),  LF_REAL(M, 11), LF_REAL(M, 12)};

using G = TLfSyncMachineResult;
const TLfResultSlot LfSyncMachineSlotTable[] = {
    LF_SEQNO(G),   LF_REAL(G, 1), LF_REAL(G, 2), LF_REAL(G, 6), LF_REAL(G, 4),  LF_REAL(G, 7), LF_REAL(G, 8),
    LF_REAL(G, 5), LF_INT(G, 1),  LF_REAL(G, 3), LF_REAL(G, 9), LF_INT(G, 2),   LF_REAL(G, 10), LF_REAL(G, 11)};

using S = TLfShuntResult;
// The last slot is a pointer to a model list, not a number, and takes the separate path through
// AddLfModels. Wind turbine results have one too.
const TLfResultSlot LfShuntSlotTable[] = {
    LF_SEQNO(S),   LF_REAL(S, 1), LF_REAL(S, 2), LF_REAL(S, 5), LF_REAL(S, 3), LF_REAL(S, 6), LF_REAL(S, 7),
    LF_REAL(S, 4), LF_INT(S, 1),  LF_REAL(S, 8), LF_REAL(S, 9), LF_INT(S, 2),  LF_MODELS(S)};

using BS = TLfBusSectionResult;
const TLfResultSlot LfBusSectionSlotTable[] = {
    LF_SEQNO(BS),   LF_REAL(BS, 1), LF_REAL(BS, 2), LF_REAL(BS, 4), LF_REAL(BS, 3),
    LF_REAL(BS, 5), LF_REAL(BS, 6), LF_REAL(BS, 7), LF_INT(BS, 1),  LF_INT(BS, 2)};

using WT = TLfWtgResult;
const TLfResultSlot LfWtgSlotTable[] = {
    LF_SEQNO(WT),   LF_REAL(WT, 1), LF_REAL(WT, 2), LF_REAL(WT, 3), LF_REAL(WT, 4), LF_REAL(WT, 5),
    LF_REAL(WT, 6), LF_REAL(WT, 7), LF_MODELS(WT),  LF_REAL(WT, 8), LF_INT(WT, 2),  LF_INT(WT, 1)};

} // namespace

#undef LF_SEQNO
#undef LF_INT
#undef LF_REAL
#undef LF_MODELS

// Nothing checks that a table suits the record it is used with: StoreResultSlots takes an untyped
// pointer, so a caller must pair each of these with its own result type.
TLfResultSlots LfBusbarResultSlots() { return LfBusbarSlotTable; }
TLfResultSlots LfBranchResultSlots() { return LfBranchSlotTable; }
TLfResultSlots LfWindingResultSlots() { return LfWindingSlotTable; }
TLfResultSlots LfTapResultSlots() { return LfTapSlotTable; }
TLfResultSlots LfIndMachineResultSlots() { return LfIndMachineSlotTable; }
TLfResultSlots LfSyncMachineResultSlots() { return LfSyncMachineSlotTable; }
TLfResultSlots LfShuntResultSlots() { return LfShuntSlotTable; }
TLfResultSlots LfBusSectionResultSlots() { return LfBusSectionSlotTable; }
TLfResultSlots LfWtgResultSlots() { return LfWtgSlotTable; }

namespace {

// Copying the bytes avoids reading through a cast pointer, with its alignment and aliasing rules.
// TValue decides how many bytes are read, so it must match the member's type at that offset.
template <class TValue> TValue LfSlotValue(const void *record, size_t offset) {
  TValue value;
  std::memcpy(&value, static_cast<const uint8_t *>(record) + offset, sizeof value);
  return value;
}

void AddLfModels(TSimulationColl &models, const TLfModelList *list) {
  // A null list or a count of zero or less adds nothing.
  if (!list || list->Count <= 0)
    return;
  TqvBaseColl records(list->Count, NoMaximumItems);
  for (int i = 0; i < list->Count; ++i) {
    auto record = std::make_unique<TRecObj>();
    // The model bytes are copied out of the engine's memory into a record the collection owns.
    // Each source record must hold at least LfModelRecordSize bytes.
    std::memcpy(record->Data(), list->Records[i], LfModelRecordSize);
    records.AddItem(std::move(record));
  }
  models.AddFromRecords(&records);
}

} // namespace

// The name of INTVALn or REALVALn, made once for the columns a result row has: a store of
// many rows looks the same few names up again and again.
QString ResultValueColumn(const char *prefix, int n) {
  // The arrays have one extra place so that n indexes them directly; place 0 stays empty.
  constexpr int columns = 36;
  // A function-local static is initialised once, on the first call, and the language makes that
  // thread-safe.
  static const auto names = [] {
    std::array<std::array<QString, columns + 1>, 2> made;
    for (int i = 1; i <= columns; ++i) {
      made[0][size_t(i)] = QStringLiteral("INTVAL") + QString::number(i);
      made[1][size_t(i)] = QStringLiteral("REALVAL") + QString::number(i);
    }
    return made;
  }();
  // Numbers outside 1 to 36 are still answered, at the cost of building the name: "REALVAL" and 40
  // give REALVAL40.
  if (n < 1 || n > columns)
    return QLatin1String(prefix) + QString::number(n);
  // Only the first letter of the prefix is looked at: "REALVAL" with 17 picks made[1][17], and a
  // prefix not starting with R gets an INTVAL name. A third prefix would need its own table.
  return names[prefix[0] == 'R' ? 1 : 0][size_t(n)];
}

// Sets fields of the current row and no more: putting the row into an editable state before and
// posting it afterwards are the caller's part.
void StoreResultSlots(TDataSet &row, const void *record, TLfResultSlots slotTable) {
  TSimulationColl models;
  for (const TLfResultSlot &slot : slotTable) {
    switch (slot.Kind) {
    case TLfSlotKind::Seqno:
      row.FieldByName(QStringLiteral("SEQNO")).SetAsInteger(LfSlotValue<int32_t>(record, slot.Offset));
      break;
    case TLfSlotKind::IntVal:
      row.FieldByName(ResultValueColumn("INTVAL", slot.Column)).SetAsInteger(LfSlotValue<int32_t>(record, slot.Offset));
      break;
    case TLfSlotKind::RealVal:
      row.FieldByName(ResultValueColumn("REALVAL", slot.Column)).SetAsFloat(LfSlotValue<float>(record, slot.Offset));
      break;
    case TLfSlotKind::Models:
      // Models are gathered here and written after the loop, since they share one field.
      AddLfModels(models, LfSlotValue<const TLfModelList *>(record, slot.Offset));
      break;
    case TLfSlotKind::Connection:
      row.FieldByName(QStringLiteral("CONNECTION")).SetAsInteger(LfSlotValue<int32_t>(record, slot.Offset));
      break;
    case TLfSlotKind::ConnectionFlag:
      // A flag of exactly 1 adds bit 2 to the connection already in the row: 1 becomes 3, and 3
      // stays 3. The Connection slot must come earlier in the table, as its plain assignment would
      // wipe the bit.
      if (LfSlotValue<int32_t>(record, slot.Offset) == 1) {
        TField &connection = row.FieldByName(QStringLiteral("CONNECTION"));
        connection.SetAsInteger(connection.AsInteger() | 2);
      }
      break;
    }
  }
  // Runs for every record, including those whose table has no models slot; the collection is then
  // saved empty.
  models.Save(row.FieldByName(QStringLiteral("EXTRADATA")));
}

void StoreSummaryResults(TDataSet &row, const TLfSummaryResult &summary) {
  const std::pair<int, float> reals[] = {
      {1, summary.RealVal1},   {2, summary.RealVal2},  {3, summary.RealVal3},  {4, summary.RealVal4},
      {5, summary.RealVal5},   {6, summary.RealVal6},  {7, summary.RealVal7},  {8, summary.RealVal8},
      {9, summary.RealVal9},   {10, summary.RealVal10}, {11, summary.RealVal11}, {12, summary.RealVal12},
      {13, summary.RealVal13}};
  for (const auto &[column, value] : reals)
    row.FieldByName(QStringLiteral("REALVAL%1").arg(column)).SetAsFloat(value);
  // The char arrays decay to pointers in these pairs and lose their length.
  const std::pair<int, const char *> texts[] = {
      {1, summary.TextVal1}, {2, summary.TextVal2}, {3, summary.TextVal3}, {4, summary.TextVal4}};
  // The width is taken from the TextVal1 member because sizeof text would give the size of a
  // pointer. It is applied to the four texts alike, so they must stay equally wide.
  for (const auto &[column, text] : texts)
    row.FieldByName(QStringLiteral("TEXTVAL%1").arg(column)).SetAsString(FromWindows1252(text, sizeof summary.TextVal1));
  row.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(summary.IntVal1);
}

// --- The module -------------------------------------------------------------------------------

void TLoadflowModule::BindEntryPoints() {
  // The inherited entries are bound first, then the load flow's own.
  TCalculationModule::BindEntryPoints();
  // The decltype takes the signature from the member, so a changed member type carries through
  // here. The quoted name is the part the language cannot check: it has to match the engine's
  // entry exactly.
  FSetupCalculation = BindEntry<decltype(FSetupCalculation)>("SetupCalculation");
  FLoadBusbarData = BindEntry<decltype(FLoadBusbarData)>("LoadBusbarData");
  FLoadLineData = BindEntry<decltype(FLoadLineData)>("LoadLineData");
  FLoadCableData = BindEntry<decltype(FLoadCableData)>("LoadCableData");
  FLoadSeriesElementData = BindEntry<decltype(FLoadSeriesElementData)>("LoadSeriesElementData");
  FLoadTapData = BindEntry<decltype(FLoadTapData)>("LoadTapData");
  FLoadTxData = BindEntry<decltype(FLoadTxData)>("LoadTxData");
  FLoadIndMachineData = BindEntry<decltype(FLoadIndMachineData)>("LoadIndMachineData");
  FLoadInfiniteGeneratorData = BindEntry<decltype(FLoadInfiniteGeneratorData)>("LoadInfiniteGeneratorData");
  FLoadSyncMachineData = BindEntry<decltype(FLoadSyncMachineData)>("LoadSyncMachineData");
  FLoadShuntData = BindEntry<decltype(FLoadShuntData)>("LoadShuntData");
  FLoadWtgData = BindEntry<decltype(FLoadWtgData)>("LoadWtgData");
  FLoadBusSectionData = BindEntry<decltype(FLoadBusSectionData)>("LoadBusSectionData");
  FSolveCalculation = BindEntry<decltype(FSolveCalculation)>("SolveCalculation");
  FGetTDFBlock = BindEntry<decltype(FGetTDFBlock)>("GetTDFBlock");
  FGetFileNames = BindEntry<decltype(FGetFileNames)>("GetFileNames");
  FGetSummaryResults = BindEntry<decltype(FGetSummaryResults)>("GetSummaryResults");
  FGetBusbarResult = BindEntry<decltype(FGetBusbarResult)>("GetBusbarResult");
  FGetLineResult = BindEntry<decltype(FGetLineResult)>("GetLineResult");
  FGetCableResult = BindEntry<decltype(FGetCableResult)>("GetCableResult");
  FGetSeriesElementResult = BindEntry<decltype(FGetSeriesElementResult)>("GetSeriesElementResult");
  FGetTapResult = BindEntry<decltype(FGetTapResult)>("GetTapResult");
  FGetTxResult = BindEntry<decltype(FGetTxResult)>("GetTxResult");
  FGetIndMachineResult = BindEntry<decltype(FGetIndMachineResult)>("GetIndMachineResult");
  FGetSyncMachineResult = BindEntry<decltype(FGetSyncMachineResult)>("GetSyncMachineResult");
  FGetShuntResult = BindEntry<decltype(FGetShuntResult)>("GetShuntResult");
  FGetWtgResult = BindEntry<decltype(FGetWtgResult)>("GetWtgResult");
  FGetBusSectionResult = BindEntry<decltype(FGetBusSectionResult)>("GetBusSectionResult");
}

// The common path for engine inputs. The error code starts at 0, so an entry that does not write
// it reports 0. CheckError receives the context text, which names the entry in question.
template <class TRecord>
void TLoadflowModule::Pass(void (*entry)(const TRecord *, int32_t *), const TRecord &record, const char *context) {
  int32_t errorCode = 0;
  entry(&record, &errorCode);
  CheckError(errorCode, QString::fromLatin1(context));
}

// The counterpart of Pass for results: the engine supplies the address and nothing is copied here.
// The error is checked before the pointer is returned. A pointer the entry leaves unset comes back
// as null without an error, so callers must allow for null.
template <class TResult>
const TResult *TLoadflowModule::Fetch(void (*entry)(TResult **, int32_t *), const char *context) {
  TResult *result = nullptr;
  int32_t errorCode = 0;
  entry(&result, &errorCode);
  CheckError(errorCode, QString::fromLatin1(context));
  return result;
}

// This and the Load methods below differ just in entry, record type and context text. Each lends
// its record to the engine for the length of the call.
void TLoadflowModule::SetupCalculation(const TLfSetupData &setup) {
  Pass(FSetupCalculation, setup, "Error in SetupCalculation");
}
void TLoadflowModule::LoadBusbarData(const TLfBusbarData &record) {
  Pass(FLoadBusbarData, record, "Error in LoadBusbarData");
}
void TLoadflowModule::LoadLineData(const TLfLineCableData &record) {
  Pass(FLoadLineData, record, "Error in LoadLineData");
}
void TLoadflowModule::LoadCableData(const TLfLineCableData &record) {
  Pass(FLoadCableData, record, "Error in LoadCableData");
}
void TLoadflowModule::LoadSeriesElementData(const TLfSeriesElementData &record) {
  Pass(FLoadSeriesElementData, record, "Error in LoadSeriesElementData");
}
void TLoadflowModule::LoadTapData(const TLfTapData &record) { Pass(FLoadTapData, record, "Error in LoadTapData"); }
void TLoadflowModule::LoadTxData(const TLfTxData &record) { Pass(FLoadTxData, record, "Error in LoadTXData"); }
void TLoadflowModule::LoadIndMachineData(const TLfIndMachineData &record) {
  Pass(FLoadIndMachineData, record, "Error in LoadIndMachineData");
}
void TLoadflowModule::LoadInfiniteGeneratorData(const TLfInfiniteGeneratorData &record) {
  Pass(FLoadInfiniteGeneratorData, record, "Error in LoadInfiniteGeneratorData");
}
void TLoadflowModule::LoadSyncMachineData(const TLfSyncMachineData &record) {
  Pass(FLoadSyncMachineData, record, "Error in LoadSyncMachineData");
}
void TLoadflowModule::LoadShuntData(const TLfShuntData &record) {
  Pass(FLoadShuntData, record, "Error in LoadShuntData");
}
void TLoadflowModule::LoadWtgData(const TLfWtgData &record) { Pass(FLoadWtgData, record, "Error in LoadWtgData"); }
void TLoadflowModule::LoadBusSectionData(const TLfBusSectionData &record) {
  Pass(FLoadBusSectionData, record, "Error in LoadBusSectionData");
}

// Unlike the other calls, this one has no error code and does not go through CheckError: a failed
// solve comes back as a status, which LoadflowStatusCode and LoadflowResultsStored interpret.
int32_t TLoadflowModule::SolveCalculation() {
  // An engine that never sets the status leaves 1, which no rule reads as solved.
  int32_t status = 1;
  FSolveCalculation(&status);
  return status;
}

namespace {
// Engine file names are decoded with the system's local 8-bit encoding, whereas the summary texts
// above are read as Windows-1252. A null name becomes an empty string.
QString LfEngineText(const char *text) { return text ? QString::fromLocal8Bit(text) : QString(); }
} // namespace

// Has more outputs than Fetch can take, so it makes the call itself. The file name is converted
// into a string of its own, while the block is handed on as the engine's pointer together with its
// size.
TLfTdfBlock TLoadflowModule::GetTDFBlock() {
  int32_t mode = 0;
  const uint8_t *block = nullptr;
  const char *fileName = nullptr;
  int32_t size = 0;
  int32_t errorCode = 0;
  FGetTDFBlock(&mode, &block, &fileName, &size, &errorCode);
  CheckError(errorCode, QStringLiteral("Error in GetTDFBlock"));
  return {mode, block, LfEngineText(fileName), size};
}

// The order of the three addresses is the entry's contract: listing, results export, data export.
// Being of one type, swapped arguments would still compile.
TLfFileNames TLoadflowModule::GetFileNames() {
  const char *listing = nullptr;
  const char *resultsExport = nullptr;
  const char *dataExport = nullptr;
  int32_t errorCode = 0;
  FGetFileNames(&listing, &resultsExport, &dataExport, &errorCode);
  CheckError(errorCode, QStringLiteral("Error in GetFileNames"));
  return {LfEngineText(listing), LfEngineText(resultsExport), LfEngineText(dataExport)};
}

const TLfSummaryResult *TLoadflowModule::GetSummaryResults() {
  return Fetch(FGetSummaryResults, "Error in GetSummaryResults");
}
// The getters take no element number, so which element a result belongs to is read from the record
// itself, through the Seqno slot where its table has one.
const TLfBusbarResult *TLoadflowModule::GetBusbarResult() { return Fetch(FGetBusbarResult, "Error in GetBusbarResult"); }
const TLfBranchResult *TLoadflowModule::GetLineResult() { return Fetch(FGetLineResult, "Error in GetlineResult"); }
const TLfBranchResult *TLoadflowModule::GetCableResult() { return Fetch(FGetCableResult, "Error in GetCableResult"); }
const TLfBranchResult *TLoadflowModule::GetSeriesElementResult() {
  return Fetch(FGetSeriesElementResult, "Error in GetSeriesElementResult");
}
const TLfTapResult *TLoadflowModule::GetTapResult() { return Fetch(FGetTapResult, "Error in GetTapChangerResult"); }
const TLfTxResult *TLoadflowModule::GetTxResult() { return Fetch(FGetTxResult, "Error in GetTxResult"); }
const TLfIndMachineResult *TLoadflowModule::GetIndMachineResult() {
  return Fetch(FGetIndMachineResult, "Error in GetIndMachineResult");
}
const TLfSyncMachineResult *TLoadflowModule::GetSyncMachineResult() {
  return Fetch(FGetSyncMachineResult, "Error in GetSynchMachineResult");
}
const TLfShuntResult *TLoadflowModule::GetShuntResult() { return Fetch(FGetShuntResult, "Error in GetShuntResult"); }
const TLfWtgResult *TLoadflowModule::GetWtgResult() { return Fetch(FGetWtgResult, "Error in GetWtgResult"); }
const TLfBusSectionResult *TLoadflowModule::GetBusSectionResult() {
  return Fetch(FGetBusSectionResult, "Error in GetBusSectionResult");
}
