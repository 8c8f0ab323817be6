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
  int32_t SetupCalculation(const TTkSetupData &setup) override { return Call(FSetupCalculation, &setup); }
  int32_t LoadBusbarData(const TTkBusbarData &record) override { return Call(FLoadBusbarData, &record); }
  int32_t LoadLineData(const TTkLineCableData &record) override { return Call(FLoadLineData, &record); }
  int32_t LoadCableData(const TTkLineCableData &record) override { return Call(FLoadCableData, &record); }
  int32_t LoadSeriesElementData(const TTkSeriesElementData &record) override {
    return Call(FLoadSeriesElementData, &record);
  }
  int32_t LoadTxData(const TTkTxData &record) override { return Call(FLoadTxData, &record); }
  int32_t LoadIndMachineData(const TTkIndMachineData &record) override { return Call(FLoadIndMachineData, &record); }
  int32_t LoadInfiniteGeneratorData(const TTkInfiniteGeneratorData &record) override {
    return Call(FLoadInfiniteGeneratorData, &record);
  }
  int32_t LoadSyncMachineData(const TTkSyncMachineData &record) override {
    return Call(FLoadSyncMachineData, &record);
  }
  int32_t LoadShuntData(const TTkShuntData &record) override { return Call(FLoadShuntData, &record); }
  int32_t LoadBusSectionData(const TTkBusSectionData &record) override { return Call(FLoadBusSectionData, &record); }
  int32_t SolveCalculation() override { return Call(FSolveCalculation); }
  int32_t GetFileNames(QString &listing, QString &firstCsv, QString &secondCsv) override {
    const char *names[3] = {nullptr, nullptr, nullptr};
    const int32_t code = Call(FGetFileNames, &names[0], &names[1], &names[2]);
    QString *const targets[] = {&listing, &firstCsv, &secondCsv};
    for (int i = 0; i < 3; ++i)
      *targets[i] = names[i] ? QString::fromLocal8Bit(names[i]) : QString();
    return code;
  }
  int32_t GetSummaryResult(TTkSummaryResult *&record) override { return Fetch(FGetSummaryResult, record); }
  int32_t GetBusbarResult(TTkBusbarResult *&record) override { return Fetch(FGetBusbarResult, record); }
  int32_t CleanUp() override { return Call(FCalculationCleanUp); }

protected:
  friend class TCalculationModule;
  TIEC909Module() = default;
  QString GetDllName() const override { return QStringLiteral("libtessik.so"); }
  void BindEntryPoints() override {
    TCalculationModule::BindEntryPoints();
    // Bound in the order the engine lists them.
    FCalculationCleanUp = BindEntry<decltype(FCalculationCleanUp)>("CalculationCleanUp");
    FSetupCalculation = BindEntry<decltype(FSetupCalculation)>("SetupCalculation");
    FLoadBusbarData = BindEntry<decltype(FLoadBusbarData)>("LoadBusbarData");
    FLoadLineData = BindEntry<decltype(FLoadLineData)>("LoadLineData");
    FLoadCableData = BindEntry<decltype(FLoadCableData)>("LoadCableData");
    FLoadSeriesElementData = BindEntry<decltype(FLoadSeriesElementData)>("LoadSeriesElementData");
    FLoadTxData = BindEntry<decltype(FLoadTxData)>("LoadTxData");
    FLoadIndMachineData = BindEntry<decltype(FLoadIndMachineData)>("LoadIndMachineData");
    FLoadInfiniteGeneratorData = BindEntry<decltype(FLoadInfiniteGeneratorData)>("LoadInfiniteGeneratorData");
    FLoadSyncMachineData = BindEntry<decltype(FLoadSyncMachineData)>("LoadSyncMachineData");
    FLoadShuntData = BindEntry<decltype(FLoadShuntData)>("LoadShuntData");
    FLoadBusSectionData = BindEntry<decltype(FLoadBusSectionData)>("LoadBusSectionData");
    FSolveCalculation = BindEntry<decltype(FSolveCalculation)>("SolveCalculation");
    FGetFileNames = BindEntry<decltype(FGetFileNames)>("GetFileNames");
    FGetSummaryResult = BindEntry<decltype(FGetSummaryResult)>("GetSummaryResult");
    FGetBusbarResult = BindEntry<decltype(FGetBusbarResult)>("GetBusbarResult");
  }

private:
  template <class TEntry, class... TArgs> static int32_t Call(TEntry entry, TArgs... args) {
    int32_t code = 0;
    entry(args..., &code);
    return code;
  }
  template <class TRecord> static int32_t Fetch(void (*entry)(TRecord **, int32_t *), TRecord *&record) {
    record = nullptr;
    int32_t code = 0;
    entry(&record, &code);
    return code;
  }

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
  if (IEC909EngineFactory())
    return IEC909EngineFactory()();
  return TCalculationModule::Create<TIEC909Module>();
}
