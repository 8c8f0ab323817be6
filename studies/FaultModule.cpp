#include "studies/FaultModule.h"

// The fault engine's entries share their C names with the load-flow engine's, so this unit
// stands outside the unity batches and never sees the other engine's header.
#include "engines/quindar/Quindar.h"
#include "studies/CalculationModule.h"

#include <utility>

namespace {

TFaultEngineFactory &FaultEngineFactory() {
  static TFaultEngineFactory factory;
  return factory;
}

// libquindar.so bound through the calculation module: loaded for one run.
class TFaultModule : public TCalculationModule, public TFaultEngine {
public:
  int32_t SetupCalculation(const TQfSetupData &setup) override { return CallEntry(FSetupCalculation, &setup); }
  void PassTDFBlock(TDataSet &summaryResults) override {
    PassCommonDataToCalculation(summaryResults, FPassTDFBlock);
  }
  int32_t ChangeImpedance(int32_t seqNo, float resistance, float reactance) override {
    return CallEntry(FChangeImpedance, &seqNo, &resistance, &reactance);
  }
  int32_t SolveCalculation() override { return CallEntry(FSolveCalculation); }
  int32_t GetFileNames(QString &listing, QString &csv) override {
    const char *listingName = nullptr;
    const char *csvName = nullptr;
    const int32_t code = CallEntry(FGetFileNames, &listingName, &csvName);
    listing = listingName ? QString::fromLocal8Bit(listingName) : QString();
    csv = csvName ? QString::fromLocal8Bit(csvName) : QString();
    return code;
  }
  int32_t GetSummaryResults(TQfSummaryResult *&record) override { return FetchEntry(FGetSummaryResults, record); }
  int32_t GetBusbarResult(TQfBusbarResult *&record) override { return FetchEntry(FGetBusbarResult, record); }
  int32_t GetBranchResult(int typeCode, TQfBranchResult *&record) override {
    switch (typeCode) {
    case 2:
      return FetchEntry(FGetLineResult, record);
    case 3:
      return FetchEntry(FGetCableResult, record);
    case 14:
      return FetchEntry(FGetSeriesElementResult, record);
    default:
      return FetchEntry(FGetBusSectionResult, record);
    }
  }
  int32_t GetTxResult(TQfTxResult *&record) override { return FetchEntry(FGetTxResult, record); }
  int32_t GetOnePortResult(int typeCode, TQfOnePortResult *&record) override {
    switch (typeCode) {
    case 7:
      return FetchEntry(FGetIndMachineResult, record);
    case 8:
      return FetchEntry(FGetSyncMachineResult, record);
    case 9:
      return FetchEntry(FGetShuntResult, record);
    default:
      return FetchEntry(FGetWtgResult, record);
    }
  }
  int32_t GetNeutralEarthResult(TQfNeutralEarthResult *&record) override {
    return FetchEntry(FGetNeutralEarthResult, record);
  }
  int32_t CleanUp() override { return CallEntry(FCalculationCleanUp); }

protected:
  friend class TCalculationModule;
  TFaultModule() = default;
  QString GetDllName() const override { return QStringLiteral("libquindar.so"); }
  void BindEntryPoints() override {
    TCalculationModule::BindEntryPoints();
    // Bound in the order the engine lists them.
    Bind(FCalculationCleanUp, "CalculationCleanUp");
    Bind(FSetupCalculation, "SetupCalculation");
    Bind(FPassTDFBlock, "PassTDFBlock");
    Bind(FChangeImpedance, "ChangeImpedance");
    Bind(FSolveCalculation, "SolveCalculation");
    Bind(FGetFileNames, "GetFileNames");
    Bind(FGetSummaryResults, "GetSummaryResults");
    Bind(FGetBusbarResult, "GetBusbarResult");
    Bind(FGetLineResult, "GetLineResult");
    Bind(FGetCableResult, "GetCableResult");
    Bind(FGetSeriesElementResult, "GetSeriesElementResult");
    Bind(FGetTxResult, "GetTxResult");
    Bind(FGetIndMachineResult, "GetIndMachineResult");
    Bind(FGetSyncMachineResult, "GetSyncMachineResult");
    Bind(FGetShuntResult, "GetShuntResult");
    Bind(FGetBusSectionResult, "GetBusSectionResult");
    Bind(FGetNeutralEarthResult, "GetNeutralEarthResult");
    Bind(FGetWtgResult, "GetWtgResult");
  }

private:
  decltype(&::CalculationCleanUp) FCalculationCleanUp = nullptr;
  decltype(&::SetupCalculation) FSetupCalculation = nullptr;
  TPassTDFBlock FPassTDFBlock = nullptr;
  decltype(&::ChangeImpedance) FChangeImpedance = nullptr;
  decltype(&::SolveCalculation) FSolveCalculation = nullptr;
  decltype(&::GetFileNames) FGetFileNames = nullptr;
  decltype(&::GetSummaryResults) FGetSummaryResults = nullptr;
  decltype(&::GetBusbarResult) FGetBusbarResult = nullptr;
  decltype(&::GetLineResult) FGetLineResult = nullptr;
  decltype(&::GetCableResult) FGetCableResult = nullptr;
  decltype(&::GetSeriesElementResult) FGetSeriesElementResult = nullptr;
  decltype(&::GetTxResult) FGetTxResult = nullptr;
  decltype(&::GetIndMachineResult) FGetIndMachineResult = nullptr;
  decltype(&::GetSyncMachineResult) FGetSyncMachineResult = nullptr;
  decltype(&::GetShuntResult) FGetShuntResult = nullptr;
  decltype(&::GetBusSectionResult) FGetBusSectionResult = nullptr;
  decltype(&::GetNeutralEarthResult) FGetNeutralEarthResult = nullptr;
  decltype(&::GetWtgResult) FGetWtgResult = nullptr;
};

} // namespace

void SetFaultEngineFactory(TFaultEngineFactory AFactory) { FaultEngineFactory() = std::move(AFactory); }

std::unique_ptr<TFaultEngine> CreateFaultEngine() {
  return CreateEngine<TFaultEngine, TFaultModule>(FaultEngineFactory());
}
