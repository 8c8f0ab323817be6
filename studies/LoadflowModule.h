#pragma once

#include "engines/vostrel/Vostrel.h"
#include "studies/CalculationModule.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

class TDataSet;

// The first and last solve statuses of a load flow that stopped or failed but left results
// worth looking at.
constexpr int32_t LfDiagnosticStatusFirst = 21001;
constexpr int32_t LfDiagnosticStatusLast = 21044;
// The run's status code of such a load flow.
constexpr int LfStatusDiagnostic = -1;
constexpr int LfStatusSolved = 0;

// The run's status code for the engine's solve status: diagnostic statuses become
// LfStatusDiagnostic, every other status stands as it is.
int LoadflowStatusCode(int32_t solveStatus);
// Whether a run with this status code goes on to store its results.
bool LoadflowResultsStored(int statusCode);

// Where the engine left the result block of a solved load flow.
struct TLfTdfBlock {
  int32_t Mode = 0; // 1 in memory, 2 in the file named
  const uint8_t *Block = nullptr;
  QString FileName;
  int32_t Size = 0;
};

struct TLfFileNames {
  QString Listing;
  QString ResultsExport;
  QString DataExport;
};

// How one value of a result record is stored in its element-result row.
// Connection is stored as CONNECTION; a ConnectionFlag of 1 sets its bit value 2.
enum class TLfSlotKind : uint8_t { Seqno, IntVal, RealVal, Models, Connection, ConnectionFlag };
struct TLfResultSlot {
  TLfSlotKind Kind;
  int Column; // n of INTVALn or REALVALn
  size_t Offset;
};
using TLfResultSlots = std::span<const TLfResultSlot>;

// The result slots of each kind, in the engine's order.
TLfResultSlots LfBusbarResultSlots();
TLfResultSlots LfBranchResultSlots();
TLfResultSlots LfWindingResultSlots();
TLfResultSlots LfTapResultSlots();
TLfResultSlots LfIndMachineResultSlots();
TLfResultSlots LfSyncMachineResultSlots();
TLfResultSlots LfShuntResultSlots();
TLfResultSlots LfBusSectionResultSlots();
TLfResultSlots LfWtgResultSlots();

// Writes the values of a result record into the element-result row being edited: integers and
// reals into their columns, the dynamic-model lists as the row's models (EXTRADATA, empty when
// the record has none).
void StoreResultSlots(TDataSet &row, const void *record, TLfResultSlots slotTable);
// The name of the result row's column INTVALn or REALVALn (prefix "INTVAL" or "REALVAL").
QString ResultValueColumn(const char *prefix, int n);
// Writes the summary's eighteen values into the load-flow summary row being edited; texts keep
// their trailing blanks.
void StoreSummaryResults(TDataSet &row, const TLfSummaryResult &summary);

// Binds the load-flow engine and makes one typed call per entry point; an error code from the
// engine raises ECalculationModule with the call's context.
class TLoadflowModule : public TCalculationModule {
public:
  void SetupCalculation(const TLfSetupData &setup);
  void LoadBusbarData(const TLfBusbarData &record);
  void LoadLineData(const TLfLineCableData &record);
  void LoadCableData(const TLfLineCableData &record);
  void LoadSeriesElementData(const TLfSeriesElementData &record);
  void LoadTapData(const TLfTapData &record);
  void LoadTxData(const TLfTxData &record);
  void LoadIndMachineData(const TLfIndMachineData &record);
  void LoadInfiniteGeneratorData(const TLfInfiniteGeneratorData &record);
  void LoadSyncMachineData(const TLfSyncMachineData &record);
  void LoadShuntData(const TLfShuntData &record);
  void LoadWtgData(const TLfWtgData &record);
  void LoadBusSectionData(const TLfBusSectionData &record);
  // The engine's solve status; 1 when the engine left it as it was given.
  int32_t SolveCalculation();
  TLfTdfBlock GetTDFBlock();
  TLfFileNames GetFileNames();
  // The next result of a kind, nullptr when all have been handed out; the engine keeps them.
  const TLfSummaryResult *GetSummaryResults();
  const TLfBusbarResult *GetBusbarResult();
  const TLfBranchResult *GetLineResult();
  const TLfBranchResult *GetCableResult();
  const TLfBranchResult *GetSeriesElementResult();
  const TLfTapResult *GetTapResult();
  const TLfTxResult *GetTxResult();
  const TLfIndMachineResult *GetIndMachineResult();
  const TLfSyncMachineResult *GetSyncMachineResult();
  const TLfShuntResult *GetShuntResult();
  const TLfWtgResult *GetWtgResult();
  const TLfBusSectionResult *GetBusSectionResult();

protected:
  friend class TCalculationModule;
  // The engine is libvostrel.so; tests bind an engine of their own.
  explicit TLoadflowModule(QString dllName = QStringLiteral("libvostrel.so")) : FDllName(std::move(dllName)) {}
  void BindEntryPoints() override;
  QString GetDllName() const override { return FDllName; }

private:
  QString FDllName;
  template <class TRecord> void Pass(void (*entry)(const TRecord *, int32_t *), const TRecord &record,
                                     const char *context);
  template <class TResult> const TResult *Fetch(void (*entry)(TResult **, int32_t *), const char *context);

  decltype(&::SetupCalculation) FSetupCalculation = nullptr;
  decltype(&::LoadBusbarData) FLoadBusbarData = nullptr;
  decltype(&::LoadLineData) FLoadLineData = nullptr;
  decltype(&::LoadCableData) FLoadCableData = nullptr;
  decltype(&::LoadSeriesElementData) FLoadSeriesElementData = nullptr;
  decltype(&::LoadTapData) FLoadTapData = nullptr;
  decltype(&::LoadTxData) FLoadTxData = nullptr;
  decltype(&::LoadIndMachineData) FLoadIndMachineData = nullptr;
  decltype(&::LoadInfiniteGeneratorData) FLoadInfiniteGeneratorData = nullptr;
  decltype(&::LoadSyncMachineData) FLoadSyncMachineData = nullptr;
  decltype(&::LoadShuntData) FLoadShuntData = nullptr;
  decltype(&::LoadWtgData) FLoadWtgData = nullptr;
  decltype(&::LoadBusSectionData) FLoadBusSectionData = nullptr;
  decltype(&::SolveCalculation) FSolveCalculation = nullptr;
  decltype(&::GetTDFBlock) FGetTDFBlock = nullptr;
  decltype(&::GetFileNames) FGetFileNames = nullptr;
  decltype(&::GetSummaryResults) FGetSummaryResults = nullptr;
  decltype(&::GetBusbarResult) FGetBusbarResult = nullptr;
  decltype(&::GetLineResult) FGetLineResult = nullptr;
  decltype(&::GetCableResult) FGetCableResult = nullptr;
  decltype(&::GetSeriesElementResult) FGetSeriesElementResult = nullptr;
  decltype(&::GetTapResult) FGetTapResult = nullptr;
  decltype(&::GetTxResult) FGetTxResult = nullptr;
  decltype(&::GetIndMachineResult) FGetIndMachineResult = nullptr;
  decltype(&::GetSyncMachineResult) FGetSyncMachineResult = nullptr;
  decltype(&::GetShuntResult) FGetShuntResult = nullptr;
  decltype(&::GetWtgResult) FGetWtgResult = nullptr;
  decltype(&::GetBusSectionResult) FGetBusSectionResult = nullptr;
};
