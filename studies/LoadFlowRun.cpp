#include "studies/LoadFlowRun.h"

#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "netdb/WorkingSet.h"
#include "foundation/QelAppRegistry.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/ElementReaders.h"
#include "studies/LoadflowElements.h"
#include "studies/LoadflowModule.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"

namespace {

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
    : FTables(tables), FEngine(engine), FWriter(writer), FStudy(engine, tables, sink, writer) {}

void TLoadFlowRun::ReadSettings() { Settings = ReadLoadFlowSettings(FTables.NetworkId(), FTables.DataStateId()); }

int LoadFlowImpedanceDataLevel(TStudyTables &tables,
                               const std::function<void(int typeCode, const QString &name)> &lowElement) {
  constexpr int completeLevel = 3;
  int level = completeLevel;
  TTable &rows = tables.ElementLookupTable();
  const auto keyLevel = [&](int recNumber, const char *column) {
    return tables.ElementKeyValue(recNumber, column, completeLevel);
  };
  for (const int typeCode : {tcLine, tcCable, tcTransformer, tcSynchronousMachine}) {
    WalkKindRows(rows, typeCode, [&] {
      const int elementLevel = ReadImpedanceDataLevel(rows, typeCode, keyLevel, completeLevel);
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
  FStudy.RatingSel = Settings.RatingSelection;
  FStudy.AutoTapMode = Settings.AutoTap;
  FStudy.LoadWorkingDataSet = LoadWorkingDataSet;
  FStudy.FocusElement = FocusElement;
  return PassElementRecords(FStudy, rowWalked);
}

int32_t TLoadFlowRun::Solve() { return FEngine.SolveCalculation(); }

bool TLoadFlowRun::StoreElementResults(TTable &er) {
  FWriter.DiscardStudyResults(er, true);
  if (!::StoreElementResults(FStudy, er))
    return false;
  FWriter.MarkUnstoredResultsDiscarded(er);
  return true;
}
