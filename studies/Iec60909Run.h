#pragma once

#include "engines/tessik/TessikRecords.h"
#include "studies/ElementIEC909.h"

#include <QString>

#include <cstdint>
#include <functional>

class TIEC909Engine;
class TStudyMessageSink;
class TStudyResultWriter;
class TStudyTables;
class TTable;

// An IEC 60909 study's run on its engine, with no window: the set-up record, every live element
// of the kinds the engine takes read by the readers and passed as a record of its own, the
// solve, the busbar results stored by the result writer into the study's element-result rows,
// and the summary with the engine's listing and tables into its summary row. The IEC 60909
// dialog checks the set-up, shows progress and commits; it calls a run.
class TIec60909Run {
public:
  TIec60909Run(TStudyTables &tables, TStudyMessageSink &sink, TIEC909Engine &engine, TStudyResultWriter &writer);

  // The data state's line rating selection (1 winter, 2 spring and autumn, 3 summer).
  int RatingSelection = 1;
  // Told after each element row walked while passing, and each busbar result read.
  std::function<void()> RowWalked;
  std::function<void()> ResultRead;
  // Told the engine's listing once it is stored.
  std::function<void(const QString &listing)> ListingStored;

  // Gives the engine its set-up record; raises EStudyAbort with the engine's code when refused.
  void Setup(const TTkSetupData &setup);
  // Passes every live element, kind by kind in the engine's order; false, after the element's
  // message, at the first that cannot be read or passed.
  bool Pass();
  // Solves: the engine's answer.
  int32_t Solve();
  // Stores the busbar results; raises EStudyAbort saying why when they cannot be stored.
  void StoreResults(TTable &er);
  // Stores the summary row (keyed with the status given) with the engine's files and values;
  // false, after the message, when it cannot.
  bool StoreSummary(TTable &sr, int32_t statusCode);

private:
  TIEC909Engine &FEngine;
  TStudyResultWriter &FWriter;
  TStudyMessageSink &FSink;
  TIEC909StudyContext FContext;
};
