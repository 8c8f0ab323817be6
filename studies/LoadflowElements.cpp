/*
 * Feeds a data state's elements to the load-flow engine and later stores the engine's results,
 * both driven by the one kind order. Each kind gets an adapter that builds and passes its records;
 * tap changers alone are read through a query instead of the element table.
 */
#include "studies/LoadflowElements.h"

#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "studies/ElementLFlow.h"
#include "studies/LfStudyContext.h"
#include "studies/TransformerLFlow.h"

namespace {

// The order in which the engine takes the kinds and hands back their results.
constexpr int LfKindOrder[] = {tcBusbar,           tcLine,             tcCable, tcSeriesElement,
                               tcTapChanger,       tcTransformer,      tcInductionMachine,
                               tcSynchronousMachine, tcShunt,          tcBusSection, tcWindTurbineGenerator};

// The short circuit keeps a record that could not be built from reaching the engine.
bool LfBuildAndPass(TElementLFlow &adapter, TDataSet &row) { return adapter.BuildRecord(row) && adapter.PassRecord(); }

// Tap changers come from their own query: the live rows of tap changers none of whose rows is
// deleted.
bool LfPassTapChangers(TLfStudyContext &study, const std::function<void()> &rowWalked) {
  const QString table = SqlIdentifier(study.ElementTableName());
  TQuery query(WorkingDBAlias);
  // Say number 7 has rows of RECTYPE 0 and -1, and number 8 only a row of RECTYPE 0: the subquery
  // lists 7, so 8 alone is returned.
  query.SetSQL(QStringList{QStringLiteral("SELECT *"), QStringLiteral("FROM ") + table,
                           QStringLiteral("WHERE (TYPECODE=%1)").arg(tcTapChanger), QStringLiteral("AND (RECTYPE=0)"),
                           QStringLiteral("AND (SEQNO NOT IN (SELECT SEQNO FROM %1 WHERE (TYPECODE=%2) AND (RECTYPE=-1)))")
                               .arg(table)
                               .arg(tcTapChanger)});
  query.Open();
  TTapChangerLFlow adapter(study);
  for (query.First(); !query.Eof(); query.Next()) {
    if (!adapter.BuildTapChanger(query) || !adapter.PassRecord())
      return false;
    if (rowWalked)
      rowWalked();
  }
  return true;
}

bool LfPassKind(TLfStudyContext &study, int typeCode, const std::function<void()> &rowWalked) {
  if (typeCode == tcTapChanger)
    return LfPassTapChangers(study, rowWalked);
  // One adapter serves all rows of the kind, and the callback reads whichever row the walk stands
  // on.
  const auto adapter = CreateElementLFlow(typeCode, study);
  TTable &rows = study.ElementDataTable();
  return WalkKindRows(rows, typeCode, [&] { return LfBuildAndPass(*adapter, rows); }, rowWalked);
}

} // namespace

bool PassElementRecords(TLfStudyContext &study, const std::function<void()> &rowWalked) {
  if (!CheckParentLoadflow(study))
    return false;
  for (const int typeCode : LfKindOrder)
    if (!LfPassKind(study, typeCode, rowWalked))
      return false;
  return true;
}

// Tap changers need no special path here. Kinds stored before a failure are not taken back, so the
// caller must discard them.
bool StoreElementResults(TLfStudyContext &study, TTable &er) {
  for (const int typeCode : LfKindOrder)
    if (!CreateElementLFlow(typeCode, study)->StoreResults(er, typeCode))
      return false;
  return true;
}
