#pragma once

#include "engines/quindar/QuindarRecords.h"
#include "studies/model/StudySettings.h"

#include <QString>

#include <cstdint>
#include <functional>

class TDataSet;
class TFaultEngine;
class TStudyMessageSink;
class TStudyResultWriter;
class TStudyTables;
class TTable;

// A fault study's run on the fault engine, with no window: the engine is given the load flow's
// result block and the set-up record, the machines' impedances under the reactance option, and
// solves; every kind of result it hands back is stored by the result writer into the study's
// element-result rows, and the summary with the engine's listing and table into its summary
// row. The fault dialog checks the set-up and the network's capability, shows progress and
// commits; it calls a run.
class TFaultRun {
public:
  TFaultRun(TStudyTables &tables, TStudyMessageSink &sink, TFaultEngine &engine, TStudyResultWriter &writer,
            const TFaultSettings &settings);

  // Told after each step of the run (the result block, the set-up, the solve and each kind).
  std::function<void()> StepDone;
  // Told as each phase ends: "passing", "solve", "storing", "summary".
  std::function<void(const char *phase)> PhaseEnded;
  // Told the engine's listing once it is stored.
  std::function<void(const QString &listing)> ListingStored;

  // Runs on the engine and stores into the tables; the load flow's summary row gives the result
  // block. False, after the message, at the first step that fails; the engine's clean-up is the
  // caller's.
  bool Run(TDataSet &loadFlowSummary, const TQfSetupData &setup, TTable &sr, TTable &er);
  // The engine's answer to the solve.
  int32_t StatusCode = 0;

private:
  void Step() const;
  void Phase(const char *phase) const;
  bool ApplyReactanceOption();
  bool Solve();
  bool GetFileNames(TTable &sr);
  bool GetSummaryResults(TTable &sr);
  bool GetBusbarResults(TTable &er);
  bool GetBranchResults(TTable &er, int typeCode);
  bool GetTxResults(TTable &er);
  bool ReadWindingResults(TTable &er, const TQfTxResult &record);
  bool WriteWindingInternalResults(TTable &er, const TQfTxResult &record);
  bool GetOnePortResults(TTable &er, int typeCode);
  bool GetNeutralEarthResults(TTable &er);

  TStudyTables &FTables;
  TStudyMessageSink &FSink;
  TFaultEngine &FEngine;
  TStudyResultWriter &FWriter;
  TFaultSettings FSettings;
};
