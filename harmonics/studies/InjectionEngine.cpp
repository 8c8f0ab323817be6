#include "harmonics/studies/InjectionEngine.h"

// The engine's entries share their C names with the other engines': this unit stands outside
// the unity batches and checks the study's entry types against the engine's declarations.
#include "engines/humbrel/Humbrel.h"
#include "platform/base/Exception.h"
#include "studies/CalculationModule.h"

#include <type_traits>
#include <utility>

static_assert(std::is_same_v<decltype(THumbrelEntries::SetupCalculation), decltype(&::SetupCalculation)> &&
                  std::is_same_v<decltype(THumbrelEntries::LoadTxData), decltype(&::LoadTxData)> &&
                  std::is_same_v<decltype(THumbrelEntries::LoadInjection), decltype(&::LoadInjection)> &&
                  std::is_same_v<decltype(THumbrelEntries::SolveCalculation), decltype(&::SolveCalculation)> &&
                  std::is_same_v<decltype(THumbrelEntries::GetHarmonicNumbers), decltype(&::GetHarmonicNumbers)> &&
                  std::is_same_v<decltype(THumbrelEntries::GetInjectionResult), decltype(&::GetInjectionResult)> &&
                  std::is_same_v<decltype(THumbrelEntries::GetBusbarResult), decltype(&::GetBusbarResult)> &&
                  std::is_same_v<decltype(THumbrelEntries::GetLineResult), decltype(&::GetLineResult)> &&
                  std::is_same_v<decltype(THumbrelEntries::GetTxResult), decltype(&::GetTxResult)> &&
                  std::is_same_v<decltype(THumbrelEntries::GetShuntResult), decltype(&::GetShuntResult)> &&
                  std::is_same_v<decltype(THumbrelEntries::GetFileNames), decltype(&::GetFileNames)>,
              "the study binds the engine's entries by their own types");

namespace {

template <class TEntry, class... TArgs> int32_t CallHumbrel(TEntry entry, TArgs... args) {
  int32_t code = 0;
  entry(args..., &code);
  return code;
}

template <class TRecord> int32_t NextRecord(void (*entry)(TRecord **, int32_t *), TRecord *&record) {
  record = nullptr;
  return CallHumbrel(entry, &record);
}

class THumbrelEngine : public TInjectionEngine {
public:
  explicit THumbrelEngine(const THumbrelEntries &entries) : FEntries(entries) {}

  void PassTDFBlock(TDataSet &summaryResults) override {
    TCalculationModule::PassCommonDataToCalculation(summaryResults, FEntries.PassTDFBlock);
  }
  int32_t SetupCalculation(const TInjectionSetupRec &setup) override {
    return CallHumbrel(FEntries.SetupCalculation, &setup);
  }
  int32_t LoadTxData(const TTxHarmonicRec &record) override { return CallHumbrel(FEntries.LoadTxData, &record); }
  int32_t LoadInjection(const TInjectionLoadRec &record) override {
    return CallHumbrel(FEntries.LoadInjection, &record);
  }
  int32_t SolveCalculation() override { return CallHumbrel(FEntries.SolveCalculation); }
  void GetHarmonicNumbers(int32_t &count, float *&harmonics) override {
    count = 0;
    harmonics = nullptr;
    FEntries.GetHarmonicNumbers(&count, &harmonics);
  }
  int32_t GetInjectionResult(TInjectionSourceResult *&record) override {
    return NextRecord(FEntries.GetInjectionResult, record);
  }
  int32_t GetBusbarResult(TInjectionBusbarResult *&record) override {
    return NextRecord(FEntries.GetBusbarResult, record);
  }
  int32_t GetBranchResult(int typeCode, TInjectionBranchResult *&record) override {
    switch (typeCode) {
    case 2:
      return NextRecord(FEntries.GetLineResult, record);
    case 3:
      return NextRecord(FEntries.GetCableResult, record);
    default:
      return NextRecord(FEntries.GetSeriesElementResult, record);
    }
  }
  int32_t GetTxResult(TInjectionTxResult *&record) override { return NextRecord(FEntries.GetTxResult, record); }
  int32_t GetElementResult(int typeCode, TInjectionElementResult *&record) override {
    switch (typeCode) {
    case 7:
      return NextRecord(FEntries.GetIndMachineResult, record);
    case 8:
      return NextRecord(FEntries.GetSyncMachineResult, record);
    case 9:
      return NextRecord(FEntries.GetShuntResult, record);
    default:
      return NextRecord(FEntries.GetWtgResult, record);
    }
  }
  int32_t GetFileNames(QString &listing, QString &csv) override {
    const char *listingName = nullptr;
    const char *csvName = nullptr;
    const int32_t code = CallHumbrel(FEntries.GetFileNames, &listingName, &csvName);
    listing = listingName ? QString::fromLocal8Bit(listingName) : QString();
    csv = csvName ? QString::fromLocal8Bit(csvName) : QString();
    return code;
  }

private:
  THumbrelEntries FEntries;
};

TInjectionEngineFactory &InjectionEngineFactorySlot() {
  static TInjectionEngineFactory factory;
  return factory;
}

} // namespace

std::unique_ptr<TInjectionEngine> MakeHumbrelEngine(const THumbrelEntries &entries) {
  return std::make_unique<THumbrelEngine>(entries);
}

THumbrelEntries BindHumbrelEntries(const std::function<void *(const char *name)> &address) {
  THumbrelEntries e;
  const auto bind = [&](auto &entry, const char *name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(address(name));
    if (!entry)
      throw Exception(QStringLiteral("The harmonic injection engine lacks its entry %1.").arg(QLatin1String(name)));
  };
  bind(e.PassTDFBlock, PassTDFBlockName);
  bind(e.SetupCalculation, HumbrelEntryNames[0]);
  bind(e.LoadTxData, HumbrelEntryNames[1]);
  bind(e.LoadInjection, HumbrelEntryNames[2]);
  bind(e.SolveCalculation, HumbrelEntryNames[3]);
  bind(e.GetHarmonicNumbers, HumbrelEntryNames[4]);
  bind(e.GetInjectionResult, HumbrelEntryNames[5]);
  bind(e.GetBusbarResult, HumbrelEntryNames[6]);
  bind(e.GetLineResult, HumbrelEntryNames[7]);
  bind(e.GetCableResult, HumbrelEntryNames[8]);
  bind(e.GetSeriesElementResult, HumbrelEntryNames[9]);
  bind(e.GetTxResult, HumbrelEntryNames[10]);
  bind(e.GetIndMachineResult, HumbrelEntryNames[11]);
  bind(e.GetSyncMachineResult, HumbrelEntryNames[12]);
  bind(e.GetShuntResult, HumbrelEntryNames[13]);
  bind(e.GetWtgResult, HumbrelEntryNames[14]);
  bind(e.GetFileNames, HumbrelEntryNames[15]);
  return e;
}

void SetInjectionEngineFactory(TInjectionEngineFactory factory) { InjectionEngineFactorySlot() = std::move(factory); }

const TInjectionEngineFactory &InjectionEngineFactory() { return InjectionEngineFactorySlot(); }
