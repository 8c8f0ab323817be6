#pragma once

#include "engines/tessik/TessikRecords.h"
#include "studies/IEC909Module.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One record the engine was given, copied with the records it references, since those are
// freed once the call returns. Parts are named by the reference that led to them ("winding1",
// "winding1.earth", "transformer.winding2", "cable", ...).
struct TIecRecordedCall {
  QString Entry;
  std::vector<char> Bytes;
  std::map<std::string, std::vector<char>> Parts;

  template <class T> T As() const { return Copy<T>(Bytes); }
  template <class T> T PartAs(const std::string &name) const { return Copy<T>(Parts.at(name)); }
  bool Has(const std::string &name) const { return Parts.count(name) > 0; }

private:
  template <class T> static T Copy(const std::vector<char> &bytes) {
    T value{};
    std::memcpy(&value, bytes.data(), std::min(sizeof value, bytes.size()));
    return value;
  }
};

// What a recording IEC 60909 engine was told and hands out; shared with the test, which keeps
// it after the study has freed the engine.
struct TRecordedIEC909Run {
  QStringList Calls;
  TTkSetupData Setup{};
  std::vector<TIecRecordedCall> Records;
  // The busbar records handed out in turn, each with its code; then nil with code 0.
  std::vector<std::pair<int32_t, TTkBusbarResult>> Busbars;
  TTkSummaryResult Summary{};
  QString Listing, FirstCsv, SecondCsv;
  // The entry that answers with FailCode.
  QString FailingEntry;
  int32_t FailCode = 9;

  std::vector<TIecRecordedCall> RecordsOf(const QString &entry) const {
    std::vector<TIecRecordedCall> found;
    for (const TIecRecordedCall &call : Records)
      if (call.Entry == entry)
        found.push_back(call);
    return found;
  }
};

// An engine in the test's own process that records every record it is passed.
class TRecordingIEC909Engine : public TIEC909Engine {
public:
  explicit TRecordingIEC909Engine(std::shared_ptr<TRecordedIEC909Run> run) : FRun(std::move(run)) {}

  int32_t SetupCalculation(const TTkSetupData &setup) override {
    FRun->Setup = setup;
    return Answer("SetupCalculation");
  }
  int32_t LoadBusbarData(const TTkBusbarData &r) override { return Record("LoadBusbarData", r); }
  int32_t LoadLineData(const TTkLineCableData &r) override { return Record("LoadLineData", r); }
  int32_t LoadCableData(const TTkLineCableData &r) override { return Record("LoadCableData", r); }
  int32_t LoadSeriesElementData(const TTkSeriesElementData &r) override { return Record("LoadSeriesElementData", r); }
  int32_t LoadTxData(const TTkTxData &r) override {
    TIecRecordedCall call = Call("LoadTxData", r);
    AddTransformer(call, r, "");
    return Keep(std::move(call));
  }
  int32_t LoadIndMachineData(const TTkIndMachineData &r) override {
    TIecRecordedCall call = Call("LoadIndMachineData", r);
    AddPart(call, "cable", r.Cable);
    return Keep(std::move(call));
  }
  int32_t LoadInfiniteGeneratorData(const TTkInfiniteGeneratorData &r) override {
    return Record("LoadInfiniteGeneratorData", r);
  }
  int32_t LoadSyncMachineData(const TTkSyncMachineData &r) override {
    TIecRecordedCall call = Call("LoadSyncMachineData", r);
    AddPart(call, "earth", r.NeutralEarth);
    AddPart(call, "cable", r.Cable);
    if (r.Transformer) {
      AddPart(call, "transformer", r.Transformer);
      AddTransformer(call, *r.Transformer, "transformer.");
    }
    return Keep(std::move(call));
  }
  int32_t LoadShuntData(const TTkShuntData &r) override { return Record("LoadShuntData", r); }
  int32_t LoadBusSectionData(const TTkBusSectionData &r) override { return Record("LoadBusSectionData", r); }
  int32_t SolveCalculation() override { return Answer("SolveCalculation"); }
  int32_t GetFileNames(QString &listing, QString &firstCsv, QString &secondCsv) override {
    listing = FRun->Listing;
    firstCsv = FRun->FirstCsv;
    secondCsv = FRun->SecondCsv;
    return Answer("GetFileNames");
  }
  int32_t GetSummaryResult(TTkSummaryResult *&record) override {
    const int32_t code = Answer("GetSummaryResult");
    record = code == 0 ? &FRun->Summary : nullptr;
    return code;
  }
  int32_t GetBusbarResult(TTkBusbarResult *&record) override {
    const int32_t code = Answer("GetBusbarResult");
    record = nullptr;
    if (code != 0 || FNext >= FRun->Busbars.size())
      return code;
    auto &[busbarCode, result] = FRun->Busbars[FNext++];
    record = &result;
    return busbarCode;
  }
  int32_t CleanUp() override {
    FRun->Calls << QStringLiteral("CalculationCleanUp");
    return 0;
  }

private:
  int32_t Answer(const QString &entry) {
    FRun->Calls << entry;
    return entry == FRun->FailingEntry ? FRun->FailCode : 0;
  }
  template <class T> TIecRecordedCall Call(const char *entry, const T &record) {
    TIecRecordedCall call;
    call.Entry = QLatin1String(entry);
    call.Bytes.assign(reinterpret_cast<const char *>(&record), reinterpret_cast<const char *>(&record) + sizeof record);
    return call;
  }
  template <class T> static void AddPart(TIecRecordedCall &call, const std::string &name, const T *part) {
    if (part)
      call.Parts[name].assign(reinterpret_cast<const char *>(part), reinterpret_cast<const char *>(part) + sizeof *part);
  }
  static void AddTransformer(TIecRecordedCall &call, const TTkTxData &tx, const std::string &prefix) {
    for (int w = 0; w < 4; ++w) {
      const TTkWindingData *winding = tx.Windings[w];
      if (!winding)
        continue;
      const std::string name = prefix + "winding" + std::to_string(w + 1);
      AddPart(call, name, winding);
      AddPart(call, name + ".earth", winding->NeutralEarth);
      AddPart(call, name + ".cable", winding->Cable);
    }
  }
  int32_t Keep(TIecRecordedCall call) {
    const QString entry = call.Entry;
    FRun->Records.push_back(std::move(call));
    return Answer(entry);
  }
  template <class T> int32_t Record(const char *entry, const T &record) { return Keep(Call(entry, record)); }

  std::shared_ptr<TRecordedIEC909Run> FRun;
  size_t FNext = 0;
};

// Binds the recording engine to every IEC 60909 run while it lives.
class TRecordingIEC909EngineBinding {
public:
  TRecordingIEC909EngineBinding() : Run(std::make_shared<TRecordedIEC909Run>()) {
    SetIEC909EngineFactory([run = Run] { return std::make_unique<TRecordingIEC909Engine>(run); });
  }
  ~TRecordingIEC909EngineBinding() { SetIEC909EngineFactory({}); }
  TRecordingIEC909EngineBinding(const TRecordingIEC909EngineBinding &) = delete;
  TRecordingIEC909EngineBinding &operator=(const TRecordingIEC909EngineBinding &) = delete;

  std::shared_ptr<TRecordedIEC909Run> Run;
};
