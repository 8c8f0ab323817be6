/*
 * Runs a load flow on its engine and stores what it gives, without a window of its own. Pass hands
 * over the settings and then the elements, Solve calculates, and StoreElementResults and
 * StoreSummary write the result rows. The settings must be in place before Pass, which copies them
 * into the context shared by the element adapters. A separate check, LoadFlowImpedanceDataLevel,
 * walks the same kind of element rows without needing an engine.
 */
#include "studies/LoadFlowRun.h"

#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "netdb/WorkingSet.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/StepRunner.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/ElementReaders.h"
#include "studies/LoadflowElements.h"
#include "studies/LoadflowModule.h"
#include "studies/StudyMessageSink.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"

namespace {

// The longest path of a result block file the engine may name.
constexpr int LfTdfPathLimit = 150;

// Ties one of the engine's file names, by pointer to member, to the summary column that takes the
// file's content and the text shown when it cannot be read.
struct TLfResultFile {
  QString TLfFileNames::*Name;
  const char *Column;
  const char *Failure;
};
const TLfResultFile LfResultFiles[] = {
    {&TLfFileNames::Listing, "Listing_1", "Error saving listing file"},
    {&TLfFileNames::ResultsExport, "CSVList_1", "Error saving results export file"},
    {&TLfFileNames::DataExport, "CSVList_2", "Error saving data export file"},
};


// The program option of the solution method, its default 1 when the installation's key cannot
// be read (start-up has already reported that).
int LfConvergenceMethod() {
  try {
    return TKavroRegistry().ReadInteger(QStringLiteral("Convergence Control"), 1);
  } catch (const std::exception &) {
    return 1;
  }
}

} // namespace

TLoadFlowRunInfo ProgramRunInfo() {
  TLoadFlowRunInfo info;
  info.UserId = CurrentUserId();
  info.CalculationMode = CalculationMode;
  info.ConvergenceMethod = LfConvergenceMethod();
  return info;
}

TLoadFlowRun::TLoadFlowRun(TStudyTables &tables, TStudyMessageSink &sink, TLoadflowModule &engine,
                           TStudyResultWriter &writer)
    : FTables(tables), FSink(sink), FEngine(engine), FWriter(writer), FStudy(engine, tables, sink, writer) {}

// Replaces Settings with the values stored for the network and data state, so a change made to
// Settings beforehand is lost; call it before Pass.
void TLoadFlowRun::ReadSettings() { Settings = ReadLoadFlowSettings(FTables.NetworkId(), FTables.DataStateId()); }

int LoadFlowImpedanceDataLevel(TStudyTables &tables,
                               const std::function<void(int typeCode, const QString &name)> &lowElement) {
  constexpr int completeLevel = 3;
  // Starts at the complete level and only ever falls, so a network with none of these kinds counts
  // as complete. A line at level 2 and a transformer at level 1 give 1, and both are reported
  // through lowElement.
  int level = completeLevel;
  TTable &rows = tables.ElementLookupTable();
  const auto keyLevel = [&](int recNumber, const char *column) {
    return tables.ElementKeyValue(recNumber, column, completeLevel);
  };
  for (const int typeCode : {tcLine, tcCable, tcTransformer, tcSynchronousMachine}) {
    WalkKindRows(rows, typeCode, [&] {
      const int elementLevel = ReadImpedanceDataLevel(rows, typeCode, keyLevel, completeLevel);
      // Both exits return true so that the walk goes on: every low element is to be reported, not
      // just the first.
      if (elementLevel >= completeLevel)
        return true;
      level = std::min(level, elementLevel);
      if (lowElement)
        lowElement(typeCode, rows.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString());
      return true;
    });
  }
  return level;
}

bool TLoadFlowRun::Pass(const std::function<void()> &rowWalked) {
  FEngine.SetupCalculation(PackSetup(Settings, Info));
  // The adapters read these from the context, so they are set before the first element is passed.
  FStudy.RatingSel = Settings.RatingSelection;
  FStudy.AutoTapMode = Settings.AutoTap;
  FStudy.LoadWorkingDataSet = LoadWorkingDataSet;
  FStudy.FocusElement = FocusElement;
  return PassElementRecords(FStudy, rowWalked);
}

int32_t TLoadFlowRun::Solve() { return FEngine.SolveCalculation(); }

bool TLoadFlowRun::StoreElementResults(TTable &er) {
  // The earlier results are discarded first, and the rows that got no new result are marked last,
  // once storing has succeeded. A failure in between returns without that marking.
  FWriter.DiscardStudyResults(er, true);
  // The leading :: picks the free function; the member of the same name would hide it.
  if (!::StoreElementResults(FStudy, er))
    return false;
  FWriter.MarkUnstoredResultsDiscarded(er);
  return true;
}

bool TLoadFlowRun::StoreSummary(TTable &sr, int32_t statusCode) {
  // A failure with a text of its own is shown as it stands; any other through the
  // advise-issue box, with the code of its step.
  bool toldByText = false;
  // Marks the failure as one whose text is shown unchanged. The step number 0 is not used for such
  // a failure, because the branch at the end shows only the text.
  const auto ownText = [&toldByText](const QString &text) {
    toldByText = true;
    return Result<void>(TStepFailure(0, {}, {}, text));
  };
  // Declared outside the steps because step 1 fills it and step 2 checks its mode.
  TLfTdfBlock tdf;
  const Result<void> filled = RunSteps({
      TStep(
          1,
          [&]() -> Result<void> {
            // Storing a study again edits its existing summary row; a new row is appended only
            // when the key is not found.
            if (sr.FindKey({FWriter.Key.NetworkId, FWriter.Key.DataStateId, FWriter.Key.StudyType, FWriter.Key.StudySeq,
                            FWriter.Key.StudyStage}))
              sr.Edit();
            else
              sr.Append();
            tdf = FEngine.GetTDFBlock();
            TField &tdfData = sr.FieldByName(QStringLiteral("TDFDATA"));
            // Mode 1 gives the block in memory. The column is cleared first, so a block of size 0
            // leaves it empty, while a positive size with a null pointer is a failure.
            if (tdf.Mode == 1) {
              tdfData.Clear();
              if (tdf.Size > 0) {
                if (!tdf.Block)
                  return ownText(QStringLiteral("Error saving TDF data "));
                tdfData.WriteBlob(0, QByteArray(reinterpret_cast<const char *>(tdf.Block), tdf.Size));
              }
              // Compares what the column now holds with the engine's size, so a block stored short
              // fails the step.
              if (tdfData.BlobSize() < tdf.Size)
                return ownText(QStringLiteral("Error saving TDF data "));
            } else if (tdf.Mode == 2) {
              // Mode 2 names a file instead, and its whole content becomes the column's value. Any
              // other mode passes through this step untouched and is refused by step 2.
              const std::optional<QByteArray> block = ReadEngineResultFile(tdf.FileName, LfTdfPathLimit);
              if (!block)
                return ownText(QStringLiteral("TDF data file ") + tdf.FileName + QStringLiteral(" not found."));
              tdfData.SetAsBytes(*block);
            }
            return {};
          },
          {}, [&sr] { sr.Cancel(); }),
      RaisingStep(2,
                  [&] {
                    if (tdf.Mode != 1 && tdf.Mode != 2)
                      throw Exception(QStringLiteral("The engine gave its result block in mode ") +
                                      QString::number(tdf.Mode) + '.');
                  }),
      TStep(5,
            [&]() -> Result<void> {
              const TLfFileNames names = FEngine.GetFileNames();
              for (const TLfResultFile &file : LfResultFiles) {
                const QString &name = names.*file.Name;
                // An empty name means that there is no such file to store, and its column is left
                // alone. A named file that is missing or empty fails the step with that file's own
                // text.
                if (name.isEmpty())
                  continue;
                const std::optional<QByteArray> content = ReadEngineResultFile(name);
                if (!content || content->isEmpty())
                  return ownText(QLatin1String(file.Failure));
                sr.FieldByName(QLatin1String(file.Column)).SetAsBytes(*content);
              }
              return {};
            }),
      RaisingStep(9,
                  [&] {
                    const TLfSummaryResult *summary = FEngine.GetSummaryResults();
                    if (!summary)
                      throw Exception(QStringLiteral("The engine gave no summary."));
                    // Values first, then keys and status, then Post: the row is written only after
                    // the block, the files and the summary have all been taken in.
                    StoreSummaryResults(sr, *summary);
                    FWriter.SetSummaryResultKeys(sr, statusCode);
                    sr.Post();
                  }),
  });
  if (filled)
    return true;
  // A missing listing file shows just its own text. A missing summary, raised in step 9, goes to
  // the advise-issue box with errcode (9) and the exception's text.
  if (toldByText)
    FSink.Fail(filled.Failure().Text);
  else
    FSink.AdviseIssue(QStringLiteral("TLoadFlowForm.FillSummaryRecord"),
                      QStringLiteral("Error saving listing/result files: errcode (%1)").arg(filled.Failure().Step),
                      filled.Failure().Text);
  return false;
}
