#pragma once

#include "engines/quindar/QuindarRecords.h"
#include "studies/FaultModule.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

// What a recording fault engine hands out and what it was told; shared with the test, which
// keeps it after the study has freed the engine.
struct TRecordedFaultRun {
  QStringList Calls;
  TQfSetupData Setup{};
  std::vector<TQfBusbarResult> Busbars;
  std::vector<TQfBranchResult> Lines;
  std::vector<TQfTxResult> Transformers;
  std::vector<TQfOnePortResult> Machines; // synchronous machines
  std::vector<TQfNeutralEarthResult> NeutralEarths;
  TQfSummaryResult Summary{};
  QString Listing, Csv;
  // The entry ("GetLineResult", "GetSummaryResults", ...) that answers with FailCode.
  QString FailingEntry;
  int32_t FailCode = 6;
  // The entry that raises an error instead of answering, as a broken engine binding would.
  QString RaisingEntry;
  // Told at the solve, before any result is handed out.
  std::function<void()> AtSolve;
  // Told each entry's name as it is called, before it answers: a test spoils what the study
  // is about to use (the table the results go to, say) at a chosen step.
  std::function<void(const QString &entry)> BeforeAnswer;
};

// An engine in the test's own process: it records each call and hands out the records it
// was given, then nil.
class TRecordingFaultEngine : public TFaultEngine {
public:
  explicit TRecordingFaultEngine(std::shared_ptr<TRecordedFaultRun> run) : FRun(std::move(run)) {}

  int32_t SetupCalculation(const TQfSetupData &setup) override {
    FRun->Setup = setup;
    return Answer("SetupCalculation");
  }
  void PassTDFBlock(TDataSet &) override { FRun->Calls << QStringLiteral("PassTDFBlock"); }
  int32_t ChangeImpedance(int32_t seqNo, float r, float x) override {
    return Answer(QStringLiteral("ChangeImpedance %1 %2 %3").arg(seqNo).arg(r).arg(x));
  }
  int32_t SolveCalculation() override {
    if (FRun->AtSolve)
      FRun->AtSolve();
    return Answer("SolveCalculation");
  }
  int32_t GetFileNames(QString &listing, QString &csv) override {
    listing = FRun->Listing;
    csv = FRun->Csv;
    return Answer("GetFileNames");
  }
  int32_t GetSummaryResults(TQfSummaryResult *&record) override {
    record = &FRun->Summary;
    return Answer("GetSummaryResults");
  }
  int32_t GetBusbarResult(TQfBusbarResult *&record) override { return Next("GetBusbarResult", FRun->Busbars, FBusbar, record); }
  int32_t GetBranchResult(int typeCode, TQfBranchResult *&record) override {
    if (typeCode == 2)
      return Next("GetLineResult", FRun->Lines, FLine, record);
    record = nullptr;
    return Answer(QStringLiteral("GetBranchResult %1").arg(typeCode));
  }
  int32_t GetTxResult(TQfTxResult *&record) override { return Next("GetTxResult", FRun->Transformers, FTx, record); }
  int32_t GetOnePortResult(int typeCode, TQfOnePortResult *&record) override {
    if (typeCode == 8)
      return Next("GetSyncMachineResult", FRun->Machines, FMachine, record);
    record = nullptr;
    return Answer(QStringLiteral("GetOnePortResult %1").arg(typeCode));
  }
  int32_t GetNeutralEarthResult(TQfNeutralEarthResult *&record) override {
    return Next("GetNeutralEarthResult", FRun->NeutralEarths, FNeutralEarth, record);
  }
  int32_t CleanUp() override {
    FRun->Calls << QStringLiteral("CalculationCleanUp");
    return 0;
  }

private:
  int32_t Answer(const QString &call) {
    FRun->Calls << call;
    const QString entry = call.section(QLatin1Char(' '), 0, 0);
    if (FRun->BeforeAnswer)
      FRun->BeforeAnswer(entry);
    if (entry == FRun->RaisingEntry)
      throw std::runtime_error("the engine's call failed");
    return entry == FRun->FailingEntry ? FRun->FailCode : 0;
  }
  template <class TRecord>
  int32_t Next(const char *entry, std::vector<TRecord> &records, size_t &next, TRecord *&record) {
    const int32_t code = Answer(QLatin1String(entry));
    record = code == 0 && next < records.size() ? &records[next++] : nullptr;
    return code;
  }

  std::shared_ptr<TRecordedFaultRun> FRun;
  size_t FBusbar = 0, FLine = 0, FTx = 0, FMachine = 0, FNeutralEarth = 0;
};

// Binds the recording engine to every fault run while it lives.
class TRecordingFaultEngineBinding {
public:
  TRecordingFaultEngineBinding() : Run(std::make_shared<TRecordedFaultRun>()) {
    SetFaultEngineFactory([run = Run] { return std::make_unique<TRecordingFaultEngine>(run); });
  }
  ~TRecordingFaultEngineBinding() { SetFaultEngineFactory({}); }
  TRecordingFaultEngineBinding(const TRecordingFaultEngineBinding &) = delete;
  TRecordingFaultEngineBinding &operator=(const TRecordingFaultEngineBinding &) = delete;

  std::shared_ptr<TRecordedFaultRun> Run;
};
