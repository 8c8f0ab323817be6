/*
 * Carries one IEC 60909 run from set-up record to stored results, without any window. The calls
 * belong in the order Setup, Pass, Solve, StoreResults, StoreSummary, all before the engine's
 * CleanUp, because the result records belong to the engine. The element adapters share one
 * context, which receives the rating selection in Setup and the progress callback in StoreResults.
 */
#include "studies/Iec60909Run.h"

#include "foundation/ElementTypes.h"
#include "platform/tables/Table.h"
#include "studies/IEC909Module.h"
#include "studies/StudyMessageSink.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"

#include <array>
#include <cstring>
#include <memory>

namespace {

// The kinds passed to the engine, in its order; wind turbine generators are left out.
constexpr int IecPassedKinds[] = {tcBusbar,           tcLine,               tcCable, tcSeriesElement, tcTransformer,
                                  tcInductionMachine, tcSynchronousMachine, tcShunt, tcBusSection};

} // namespace

TIec60909Run::TIec60909Run(TStudyTables &tables, TStudyMessageSink &sink, TIEC909Engine &engine,
                           TStudyResultWriter &writer)
    : FEngine(engine), FWriter(writer), FSink(sink), FContext(engine, tables, sink, writer) {}

void TIec60909Run::Setup(const TTkSetupData &setup) {
  // Copied at this moment: a rating selection changed after Setup no longer reaches the adapters.
  FContext.RatingSel = RatingSelection;
  if (const int32_t code = FEngine.SetupCalculation(setup); code != 0)
    throw EStudyAbort(QStringLiteral("SetupCalculation returned code %1").arg(code));
}

bool TIec60909Run::Pass() {
  TTable &rows = FContext.ElementDataTable();
  for (const int typeCode : IecPassedKinds) {
    // One adapter serves all rows of its kind. A row that cannot be read is not passed, and the
    // first failure ends the run's passing, leaving the later kinds unwalked.
    const std::unique_ptr<TElementIEC909> adapter = CreateElementIEC909(typeCode, FContext);
    const bool passed = WalkKindRows(
        rows, typeCode, [&] { return adapter->LoadElementData(rows) && adapter->PassElementData(); },
        [this] {
          if (RowWalked)
            RowWalked();
        });
    if (!passed)
      return false;
  }
  return true;
}

int32_t TIec60909Run::Solve() { return FEngine.SolveCalculation(); }

void TIec60909Run::StoreResults(TTable &er) {
  // ResultRead is copied here, so it must be assigned before this call.
  FContext.ResultRead = ResultRead;
  TBBIEC909 busbars(FContext);
  // A positive LastError is the engine's own code and is quoted; otherwise the failure lay in
  // storing.
  if (!busbars.GetResults(er, tcBusbar))
    throw EStudyAbort(busbars.LastError() > 0 ? QStringLiteral("GetBusbarResult returned code %1").arg(busbars.LastError())
                                              : QStringLiteral("The busbar results could not be stored."));
}

bool TIec60909Run::StoreSummary(TTable &sr, int32_t statusCode) {
  // The row stays in edit from here until Post, and both failure exits below cancel it, so no
  // partly filled summary is kept.
  FWriter.EditSummaryRow(sr, statusCode);
  QString listing, firstCsv, secondCsv;
  if (const int32_t code = FEngine.GetFileNames(listing, firstCsv, secondCsv); code != 0) {
    FSink.Tell(StudyMessageText(2, 59, QString::number(code)));
    sr.Cancel();
    return false;
  }
  LoadResultFile(sr, listing, QStringLiteral("LISTING_1"));
  if (ListingStored)
    ListingStored(listing);
  LoadResultFile(sr, firstCsv, QStringLiteral("CSVLIST_1"));
  LoadResultFile(sr, secondCsv, QStringLiteral("CSVLIST_2"));
  TTkSummaryResult *summary = nullptr;
  // Code 0 with a null record counts as a failure too, since the values are read through the
  // pointer next.
  if (FEngine.GetSummaryResult(summary) != 0 || !summary) {
    FSink.Tell(StudyMessageText(2, 69));
    sr.Cancel();
    return false;
  }
  const std::array<int32_t, 1> integers{summary->IntVal1};
  std::array<float, 7> reals{};
  // Copies seven floats, so RealVal must hold at least that many.
  std::memcpy(reals.data(), summary->RealVal, sizeof reals);
  SetSummaryValues(sr, integers, reals);
  sr.Post();
  return true;
}
