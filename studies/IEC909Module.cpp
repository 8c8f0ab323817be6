#include "studies/IEC909Module.h"

// The IEC 60909 engine's entries share their C names with the other engines', so this unit
// stands outside the unity batches and never sees their headers.
#include "engines/tessik/Tessik.h"
#include "studies/CalculationModule.h"

#include <utility>

namespace {

TIEC909EngineFactory &IEC909EngineFactory() {
  static TIEC909EngineFactory factory;
  return factory;
}

// libtessik.so bound through the calculation module: loaded for one run.
class TIEC909Module : public TCalculationModule, public TIEC909Engine {
public:
  int32_t SetupCalculation(const TTkSetupData &setup) override { return CallEntry(FSetupCalculation, &setup); }
  int32_t LoadBusbarData(const TTkBusbarData &record) override { return CallEntry(FLoadBusbarData, &record); }
  int32_t LoadLineData(const TTkLineCableData &record) override { return CallEntry(FLoadLineData, &record); }
  int32_t LoadCableData(const TTkLineCableData &record) override { return CallEntry(FLoadCableData, &record); }
  int32_t LoadSeriesElementData(const TTkSeriesElementData &record) override {
    return CallEntry(FLoadSeriesElementData, &record);
  }
  int32_t LoadTxData(const TTkTxData &record) override { return CallEntry(FLoadTxData, &record); }
  int32_t LoadIndMachineData(const TTkIndMachineData &record) override { return CallEntry(FLoadIndMachineData, &record); }
  int32_t LoadInfiniteGeneratorData(const TTkInfiniteGeneratorData &record) override {
    return CallEntry(FLoadInfiniteGeneratorData, &record);
  }
  int32_t LoadSyncMachineData(const TTkSyncMachineData &record) override {
    return CallEntry(FLoadSyncMachineData, &record);
  }
  int32_t LoadShuntData(const TTkShuntData &record) override { return CallEntry(FLoadShuntData, &record); }
  int32_t LoadBusSectionData(const TTkBusSectionData &record) override { return CallEntry(FLoadBusSectionData, &record); }
  int32_t SolveCalculation() override { return CallEntry(FSolveCalculation); }
  int32_t GetFileNames(QString &listing, QString &firstCsv, QString &secondCsv) override {
    const char *names[3] = {nullptr, nullptr, nullptr};
    const int32_t code = CallEntry(FGetFileNames, &names[0], &names[1], &names[2]);
    QString *const targets[] = {&listing, &firstCsv, &secondCsv};
    for (int i = 0; i < 3; ++i)
      *targets[i] = names[i] ? QString::fromLocal8Bit(names[i]) : QString();
    return code;
  }
  int32_t GetSummaryResult(TTkSummaryResult *&record) override { return FetchEntry(FGetSummaryResult, record); }
  int32_t GetBusbarResult(TTkBusbarResult *&record) override { return FetchEntry(FGetBusbarResult, record); }
  int32_t CleanUp() override { return CallEntry(FCalculationCleanUp); }

protected:
  friend class TCalculationModule;
  TIEC909Module() = default;
  QString GetDllName() const override { return QStringLiteral("libtessik.so"); }
  void BindEntryPoints() override {
    TCalculationModule::BindEntryPoints();
    // Bound in the order the engine lists them.
    Bind(FCalculationCleanUp, "CalculationCleanUp");
    Bind(FSetupCalculation, "SetupCalculation");
    Bind(FLoadBusbarData, "LoadBusbarData");
    Bind(FLoadLineData, "LoadLineData");
    Bind(FLoadCableData, "LoadCableData");
    Bind(FLoadSeriesElementData, "LoadSeriesElementData");
    Bind(FLoadTxData, "LoadTxData");
    Bind(FLoadIndMachineData, "LoadIndMachineData");
    Bind(FLoadInfiniteGeneratorData, "LoadInfiniteGeneratorData");
    Bind(FLoadSyncMachineData, "LoadSyncMachineData");
    Bind(FLoadShuntData, "LoadShuntData");
    Bind(FLoadBusSectionData, "LoadBusSectionData");
    Bind(FSolveCalculation, "SolveCalculation");
    Bind(FGetFileNames, "GetFileNames");
    Bind(FGetSummaryResult, "GetSummaryResult");
    Bind(FGetBusbarResult, "GetBusbarResult");
  }

private:
  decltype(&::CalculationCleanUp) FCalculationCleanUp = nullptr;
  decltype(&::SetupCalculation) FSetupCalculation = nullptr;
  decltype(&::LoadBusbarData) FLoadBusbarData = nullptr;
  decltype(&::LoadLineData) FLoadLineData = nullptr;
  decltype(&::LoadCableData) FLoadCableData = nullptr;
  decltype(&::LoadSeriesElementData) FLoadSeriesElementData = nullptr;
  decltype(&::LoadTxData) FLoadTxData = nullptr;
  decltype(&::LoadIndMachineData) FLoadIndMachineData = nullptr;
  decltype(&::LoadInfiniteGeneratorData) FLoadInfiniteGeneratorData = nullptr;
  decltype(&::LoadSyncMachineData) FLoadSyncMachineData = nullptr;
  decltype(&::LoadShuntData) FLoadShuntData = nullptr;
  decltype(&::LoadBusSectionData) FLoadBusSectionData = nullptr;
  decltype(&::SolveCalculation) FSolveCalculation = nullptr;
  decltype(&::GetFileNames) FGetFileNames = nullptr;
  decltype(&::GetSummaryResult) FGetSummaryResult = nullptr;
  decltype(&::GetBusbarResult) FGetBusbarResult = nullptr;
};

} // namespace

void SetIEC909EngineFactory(TIEC909EngineFactory AFactory) { IEC909EngineFactory() = std::move(AFactory); }

std::unique_ptr<TIEC909Engine> CreateIEC909Engine() {
  return CreateEngine<TIEC909Engine, TIEC909Module>(IEC909EngineFactory());
}
