#pragma once

#include "engines/humbrel/HumbrelRecords.h"
#include "platform/base/Exception.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class TDataSet;
class TInjectionEngine;
class TStudyMessageSink;
class TStudyResultWriter;
class TTable;

// A transformer's factor K data the engine refused.
KAVRO_EXCEPTION(EFrm_StudyMainInjection, Exception)

// What a harmonic injection run hands the engine besides the load flow's block.
struct TInjectionRunInput {
  TInjectionSetupRec Setup{};
  std::vector<TTxHarmonicRec> Transformers;
  std::vector<TInjectionLoadRec> Sources;
  // The winding count of each transformer of the data state, by sequence number.
  std::map<int32_t, int32_t> WindingCounts;
};

// A harmonic injection study's run on its engine, with no window: the load flow's block, the
// set-up, the transformers' factor K data and the sources handed over, the solve, the summary
// row with the harmonic numbers, one element-result row per result record, and the listing
// and CSV. Every failure is told, naming the entry and its code, and raises EStudyAbort (a
// transformer's refused data raises EFrm_StudyMainInjection): the caller's transaction on the
// result tables then keeps the earlier results and none of this run's.
class TInjectionStudyRun {
public:
  static constexpr int Steps = 17;

  TInjectionStudyRun(TStudyMessageSink &sink, TInjectionEngine &engine, TStudyResultWriter &writer);

  // Told after each of the run's steps.
  std::function<void()> StepDone;

  void Run(TDataSet &loadFlowSummary, const TInjectionRunInput &input, TTable &sr, TTable &er);

  // H of the last run: the number of harmonic numbers.
  int32_t HarmonicCount = 0;
  // The element-result rows stored.
  int RowsStored = 0;

private:
  void Step() const;
  [[noreturn]] void Stop(const QString &text);
  void CheckEntry(const char *entry, int32_t code);
  void StoreHarmonicNumbers(TTable &sr);
  void StoreResults(TTable &er, const std::map<int32_t, int32_t> &windingCounts);
  void StoreFiles(TTable &sr);
  // Stores the values (integers or reals by their bits) by the descriptors' columns and the
  // harmonic block into EXTRADATA, and posts the row.
  void StoreRow(TTable &er, int typeCode, int seqNo, std::initializer_list<std::pair<int32_t, int32_t>> integers,
                std::initializer_list<float> reals, const QByteArray &extra);

  TStudyMessageSink &FSink;
  TInjectionEngine &FEngine;
  TStudyResultWriter &FWriter;
};
