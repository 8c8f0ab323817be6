#pragma once

#include "harmonics/studies/InjectionEngine.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// What a recording injection engine hands out and what it was told; shared with the test (or
// benchmark), which keeps it after the study has let the engine go. Every harmonic block of a
// record holds, at harmonic i (0-based), magnitude base + i and angle -i.
struct TRecordedInjectionRun {
  QStringList Calls;
  TInjectionSetupRec Setup{};
  std::vector<TTxHarmonicRec> Transformers;
  std::vector<TInjectionLoadRec> Sources;
  // The spectrum of each source loaded, as it was handed over.
  std::vector<std::vector<TInjectionSpectrumEntry>> Spectra;

  std::vector<float> Harmonics;
  // Sequence numbers by the type code of their result kind (1 busbars, 2, 3, 14 branches, 4
  // transformers with their winding count, 7, 8, 9, 15 elements, 0 injection sources as type
  // code and number).
  std::vector<std::pair<int32_t, int32_t>> SourceResults;
  std::map<int32_t, std::vector<int32_t>> Results;
  std::map<int32_t, int32_t> TxWindings;
  QString Listing, Csv;
  // The entry that answers with FailCode ("SetupCalculation", "GetFileNames", ...).
  QString FailingEntry;
  int32_t FailCode = 7;

  void Fill(int h) {
    Harmonics.clear();
    for (int i = 0; i < h; ++i)
      Harmonics.push_back(float(5 + 2 * i));
  }
};

// An engine in the test's own process: it records each call and hands out records of the
// numbers it was given.
class TRecordingInjectionEngine : public TInjectionEngine {
public:
  explicit TRecordingInjectionEngine(std::shared_ptr<TRecordedInjectionRun> run) : FRun(std::move(run)) {}

  void PassTDFBlock(TDataSet &) override { FRun->Calls << QStringLiteral("PassTDFBlock"); }
  int32_t SetupCalculation(const TInjectionSetupRec &setup) override {
    FRun->Setup = setup;
    return Answer("SetupCalculation");
  }
  int32_t LoadTxData(const TTxHarmonicRec &record) override {
    FRun->Transformers.push_back(record);
    return Answer("LoadTxData");
  }
  int32_t LoadInjection(const TInjectionLoadRec &record) override {
    FRun->Sources.push_back(record);
    FRun->Spectra.emplace_back(record.Spectrum, record.Spectrum + record.Count);
    return Answer("LoadInjection");
  }
  int32_t SolveCalculation() override { return Answer("SolveCalculation"); }
  void GetHarmonicNumbers(int32_t &count, float *&harmonics) override {
    FRun->Calls << QStringLiteral("GetHarmonicNumbers");
    count = int32_t(FRun->Harmonics.size());
    harmonics = FRun->Harmonics.data();
    FPairs.clear();
    FItems.clear();
    for (size_t i = 0; i < FRun->Harmonics.size(); ++i)
      FItems.push_back({float(i) / 1000, -float(i), float(i), float(i) / 10});
  }
  int32_t GetInjectionResult(TInjectionSourceResult *&record) override {
    record = nullptr;
    if (const int32_t code = Answer("GetInjectionResult"))
      return code;
    if (FNextSource < FRun->SourceResults.size()) {
      const auto [typeCode, seqNo] = FRun->SourceResults[FNextSource++];
      FSource = {seqNo, typeCode, 1.5f, Pairs(float(seqNo))};
      record = &FSource;
    }
    return 0;
  }
  int32_t GetBusbarResult(TInjectionBusbarResult *&record) override {
    record = nullptr;
    if (const int32_t code = Answer("GetBusbarResult"))
      return code;
    if (const int32_t *seqNo = Next(1)) {
      FBusbar = {*seqNo, 2.5f, 3.5f, 4.5f, FItems.data()};
      record = &FBusbar;
    }
    return 0;
  }
  int32_t GetBranchResult(int typeCode, TInjectionBranchResult *&record) override {
    record = nullptr;
    if (const int32_t code = Answer(typeCode == 2 ? "GetLineResult" : typeCode == 3 ? "GetCableResult" : "GetSeriesElementResult"))
      return code;
    if (const int32_t *seqNo = Next(typeCode)) {
      FBranch = {*seqNo, 1, 2, Pairs(10), 3, 4, Pairs(20)};
      record = &FBranch;
    }
    return 0;
  }
  int32_t GetTxResult(TInjectionTxResult *&record) override {
    record = nullptr;
    if (const int32_t code = Answer("GetTxResult"))
      return code;
    if (const int32_t *seqNo = Next(4)) {
      FTx = {*seqNo, {}};
      FWindings.assign(size_t(FRun->TxWindings[*seqNo]), TInjectionWinding{});
      for (size_t w = 0; w < FWindings.size(); ++w) {
        FWindings[w] = {float(w + 1), 0.5f, 1.25f, 100, 90, Pairs(float(100 * (w + 1)))};
        FTx.Windings[w] = &FWindings[w];
      }
      record = &FTx;
    }
    return 0;
  }
  int32_t GetElementResult(int typeCode, TInjectionElementResult *&record) override {
    record = nullptr;
    const char *entry = typeCode == 7 ? "GetIndMachineResult" : typeCode == 8 ? "GetSyncMachineResult"
                        : typeCode == 9 ? "GetShuntResult" : "GetWtgResult";
    if (const int32_t code = Answer(entry))
      return code;
    if (const int32_t *seqNo = Next(typeCode)) {
      FElement = {*seqNo, 0.75f, Pairs(float(typeCode))};
      record = &FElement;
    }
    return 0;
  }
  int32_t GetFileNames(QString &listing, QString &csv) override {
    listing = FRun->Listing;
    csv = FRun->Csv;
    return Answer("GetFileNames");
  }

private:
  int32_t Answer(const char *entry) {
    if (FRun->Calls.isEmpty() || FRun->Calls.back() != QLatin1String(entry))
      FRun->Calls << QLatin1String(entry);
    return FRun->FailingEntry == QLatin1String(entry) ? FRun->FailCode : 0;
  }
  const int32_t *Next(int32_t kind) {
    const std::vector<int32_t> &numbers = FRun->Results[kind];
    size_t &next = FNext[kind];
    return next < numbers.size() ? &numbers[next++] : nullptr;
  }
  // A block of the run's harmonics: magnitude base + i, angle -i; made once for each base and
  // kept until the engine goes, as an engine keeps the blocks it hands out.
  TInjectionPair *Pairs(float base) {
    auto &pairs = FPairs[base];
    if (pairs.empty())
      for (size_t i = 0; i < FRun->Harmonics.size(); ++i)
        pairs.push_back({base + float(i), -float(i)});
    return pairs.data();
  }

  std::shared_ptr<TRecordedInjectionRun> FRun;
  std::map<float, std::vector<TInjectionPair>> FPairs;
  std::vector<TInjectionBusbarItem> FItems;
  std::vector<TInjectionWinding> FWindings;
  std::map<int32_t, size_t> FNext;
  size_t FNextSource = 0;
  TInjectionSourceResult FSource{};
  TInjectionBusbarResult FBusbar{};
  TInjectionBranchResult FBranch{};
  TInjectionTxResult FTx{};
  TInjectionElementResult FElement{};
};

// Binds the recording engine to every injection run while it lives.
class TRecordingInjectionEngineBinding {
public:
  TRecordingInjectionEngineBinding() : Run(std::make_shared<TRecordedInjectionRun>()) {
    SetInjectionEngineFactory([run = Run] { return std::make_unique<TRecordingInjectionEngine>(run); });
  }
  ~TRecordingInjectionEngineBinding() { SetInjectionEngineFactory({}); }
  TRecordingInjectionEngineBinding(const TRecordingInjectionEngineBinding &) = delete;
  TRecordingInjectionEngineBinding &operator=(const TRecordingInjectionEngineBinding &) = delete;

  std::shared_ptr<TRecordedInjectionRun> Run;
};
