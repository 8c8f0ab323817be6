#pragma once

#include "studies/LfStudyContext.h"
#include "studies/LoadflowFacade.h"
#include "studies/model/StudyNetwork.h"
#include "studies/model/StudySettings.h"

#include <QString>

#include <functional>

class TLoadflowModule;
class TStudyMessageSink;
class TStudyResultWriter;
class TStudyTables;
class TTable;

// The program's part of a load flow's set-up: who runs it and the program's choices; the
// network's impedance data level and its last change are the caller's.
TLoadFlowRunInfo ProgramRunInfo();

// The lowest impedance data level of the data state's live lines, cables, transformer windings
// and library-modelled synchronous machines; 3 when none is lower. Each element below 3 is told
// to lowElement (type code, element name) when one is given.
int LoadFlowImpedanceDataLevel(TStudyTables &tables,
                               const std::function<void(int typeCode, const QString &name)> &lowElement = {});

// A load flow over the typed study network of a data state, with no window: the settings read
// once, the engine's records packed by the load-flow facade, the engine's results stored by the
// result writer. The load-flow dialog keeps its settings, run button, progress and messages and
// calls a run; a test or another study runs one on its own.
class TLoadFlowRun {
public:
  TLoadFlowRun(TStudyTables &tables, TStudyMessageSink &sink, TLoadflowModule &engine, TStudyResultWriter &writer);

  // The data state's settings, read once; raises EStudySettingsMissing when its row is missing.
  void ReadSettings();
  TLoadFlowSettings Settings;
  TLoadFlowRunInfo Info;

  // Brings a failed element into view; none in a run without a diagram.
  std::function<void(int typeCode, int seqNo)> FocusElement;
  // Makes the working tables of another data state (the parent's, for fixed taps) when missing.
  std::function<bool(int networkId, int stateId)> LoadWorkingDataSet;

  // Sets the engine up from the settings and the run's information and passes every live
  // element; rowWalked is told after each row walked. False, after the failing element's
  // message, when an element cannot be read or passed.
  bool Pass(const std::function<void()> &rowWalked = {});
  // Solves: the engine's answer.
  int32_t Solve();
  // Stores the engine's element results in the element-result table through the writer: the
  // study's earlier rows the results take over are overwritten, the rest marked out of date,
  // all within the caller's transaction on the table. False, after the message, when a kind
  // cannot be stored.
  bool StoreElementResults(TTable &er);

  // Writes the data state's load-flow summary row (keyed with the status given) from the solved
  // engine: its result block, listing and export files and summary values. False, after saying
  // where, when it cannot.
  bool StoreSummary(TTable &sr, int32_t statusCode);

  // The network as it was read and passed.
  const TStudyNetwork &Network() const { return FStudy.Network; }

private:
  TStudyTables &FTables;
  TStudyMessageSink &FSink;
  TLoadflowModule &FEngine;
  TStudyResultWriter &FWriter;
  TLfStudyContext FStudy;
};
