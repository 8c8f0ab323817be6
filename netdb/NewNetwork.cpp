// The working-set operations of the load form: a new empty network, a state copied as a
// new network, a state copied as a new child data state.
#include "netdb/NewNetwork.h"

#include "foundation/MessageTable.h"
#include "netdb/DBLoadForm.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkRowMarkers.h"
#include "netdb/core/NetworkTemplates.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"

#include <QDate>

namespace {

using K = TNetworkTableKind;

// Raised inside an operation once its step has shown why it failed.
KAVRO_EXCEPTION(EQuietAbort, Exception)

} // namespace

int FirstFreeWorkingNetworkId(const TDatabase &working) {
  return FirstFreeWorkingId([&](int id) { return working.TableExists(WorkingTableName(K::NT, id, 0)); });
}

int FirstFreeWorkingStateId(const TDatabase &working, int networkId) {
  return FirstFreeWorkingId(
      [&](int id) { return working.TableExists(WorkingTableName(K::ED, networkId, id)); });
}

bool TDBLoadForm::CopyNewNetworkTemplates() {
  struct TTemplateStep {
    K Kind;
    int Code;
  };
  static constexpr TTemplateStep Steps[] = {
      {K::NT, StepNewNetworkTemplate},     {K::GR, StepNewNetworkTemplate + 1},
      {K::TX, StepNewNetworkTemplate + 2}, {K::ED, StepNewNetworkTemplate + 3},
      {K::VO, StepNewNetworkTemplate + 4}, {K::SS, StepNewNetworkTemplate + 5},
      {K::SR, StepSummaryTemplate},        {K::ER, StepElementResultsTemplate}};
  for (const TTemplateStep &step : Steps) {
    const QString state = IsStateKeyedKind(step.Kind) ? FStateText : QString();
    if (!NoteFailedStep(CopyTableFiles(step.Kind, FNetworkText, state), step.Code))
      return false;
  }
  return true;
}

void TDBLoadForm::AppendNewNetworkRows() {
  FFailedStep = StepNewNetworkOpen;
  TTable rows(WorkingDatabase(), WorkingTableName(K::NT, FNetworkId, FStateId));
  rows.SetExclusive(true);
  rows.Open();
  const std::pair<int, int> newRows[] = {{RecTypeNetwork, StepNewNetworkRow}, {RecTypeDataState, StepNewStateRow}};
  for (const auto &[recType, step] : newRows) {
    FFailedStep = step;
    rows.Append();
    rows.FieldByName(QStringLiteral("NETID")).SetAsInteger(FNetworkId);
    rows.FieldByName(QStringLiteral("STATEID")).SetAsInteger(BaseStateId);
    rows.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(recType);
    rows.FieldByName(QStringLiteral("START_ID")).SetAsString(CurrentUserId());
    rows.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(CurrentUserId());
    rows.FieldByName(QStringLiteral("VERSION")).SetAsFloat(CurrentDataVersion());
    rows.Post();
  }
}

void TDBLoadForm::AddNewViewingOptions() {
  TTable options(WorkingDatabase(), WorkingTableName(K::VO, FNetworkId, FStateId));
  options.SetExclusive(true);
  options.Open();
  options.First();
  if (options.IsEmpty())
    options.Append();
  else
    options.Edit();
  options.FieldByName(QStringLiteral("NETID")).SetAsInteger(FNetworkId);
  options.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(RecTypeLive);
  options.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(CurrentUserId());
  options.FieldByName(QStringLiteral("VERSION")).SetAsFloat(CurrentDataVersion());
  // A new network starts with no result items chosen.
  options.FieldByName(QStringLiteral("RES_SELECTION")).SetAsBytes(QByteArray());
  options.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
  options.Post();
}

bool TDBLoadForm::CreateNewNetwork() {
  FFailedStep = 0;
  try {
    SetIds(FirstFreeWorkingNetworkId(WorkingDatabase()), BaseStateId);
  } catch (const std::exception &e) {
    ShowMessageTextArgs(2, 2000, 14, QString::number(FFailedStep), {}, MessageOf(e));
    return false;
  }
  try {
    if (!CopyNewNetworkTemplates())
      throw EQuietAbort(QString());
    AppendNewNetworkRows();
    TTable elements(WorkingDatabase(), WorkingTableName(K::ED, FNetworkId, FStateId));
    elements.SetExclusive(true);
    elements.SetIndexFieldNames(QStringLiteral("NetID;StateID;Typecode;Seqno;Phase;RecType"));
    elements.Open();
    MakeElementIndexUnique(elements);
    elements.Close();
    AddNewViewingOptions();
    return true;
  } catch (const EQuietAbort &) {
  } catch (const std::exception &e) {
    ShowMessageTextArgs(2, 2000, 14, QString::number(FFailedStep), {}, MessageOf(e));
  }
  DiscardWorkingTables(FNetworkId, FStateId, true);
  return false;
}

bool TDBLoadForm::CopyAsNewNetwork(int &networkId, int &stateId, bool keepElementResults) {
  int newId = 0;
  try {
    newId = FirstFreeWorkingNetworkId(WorkingDatabase());
  } catch (const std::exception &e) {
    ShowMessageTextArgs(2, 2000, 32, {}, {}, MessageOf(e));
    return false;
  }
  for (K kind : {K::NT, K::GR, K::ED, K::TX, K::VO, K::SS, K::SR, K::ER})
    if (!CopyWorkingTableFiles(kind, networkId, stateId, newId, BaseStateId))
      return false;
  // Each table is re-keyed with one statement, so a row never meets its own new key.
  const auto table = [&](K kind) { return WorkingTableName(kind, newId, BaseStateId); };
  const std::vector<std::pair<QString, int>> newIdOnly = {{QStringLiteral("NewID"), newId}};
  int stage = 32;
  try {
    ExecWorkingStatement(QStringLiteral("DELETE FROM \"%1\" WHERE RECTYPE = 2 AND STATEID <> :State"), table(K::NT),
                {{QStringLiteral("State"), stateId}});
    ExecWorkingStatement(QStringLiteral("UPDATE \"%1\" SET NETID = :NewID, STATEID = 0, PSTATE = 0"), table(K::NT), newIdOnly);
    stage = 33;
    ExecWorkingStatement(QStringLiteral("UPDATE \"%1\" SET NETID = :NewID"), table(K::GR), newIdOnly);
    stage = 34;
    ExecWorkingStatement(QStringLiteral("UPDATE \"%1\" SET NETID = :NewID"), table(K::VO), newIdOnly);
    stage = 35;
    ExecWorkingStatement(QStringLiteral("DELETE FROM \"%1\" WHERE (RECTYPE = 2 AND STATEID <> :State) OR RECTYPE = 3"),
                table(K::TX), {{QStringLiteral("State"), stateId}});
    ExecWorkingStatement(QStringLiteral("UPDATE \"%1\" SET NETID = :NewID, STATEID = 0"), table(K::TX), newIdOnly);
    // The element rows keep the state ids of the copied state's chain.
    ExecWorkingStatement(QStringLiteral("UPDATE \"%1\" SET NETID = :NewID"), table(K::ED), newIdOnly);
    ExecWorkingStatement(QStringLiteral("DELETE FROM \"%1\" WHERE STATEID <> :State"), table(K::SS),
                {{QStringLiteral("State"), stateId}});
    ExecWorkingStatement(QStringLiteral("UPDATE \"%1\" SET NETID = :NewID, STATEID = 0"), table(K::SS), newIdOnly);
    if (keepElementResults)
      ExecWorkingStatement(QStringLiteral("UPDATE \"%1\" SET NETID = :NewID, STATEID = 0"), table(K::ER), newIdOnly);
    else
      ExecWorkingStatement(QStringLiteral("DELETE FROM \"%1\""), table(K::ER), {});
    ExecWorkingStatement(QStringLiteral("UPDATE \"%1\" SET NETID = :NewID, STATEID = 0"), table(K::SR), newIdOnly);
  } catch (const std::exception &e) {
    ShowMessageTextArgs(2, 2000, stage, {}, {}, MessageOf(e));
    return false;
  }
  networkId = newId;
  stateId = BaseStateId;
  return true;
}

bool TDBLoadForm::CopyAsNewDataState(int networkId, int &stateId) {
  try {
    const TDatabase working = WorkingDatabase();
    const int newState = FirstFreeWorkingStateId(working, networkId);
    for (K kind : {K::ED, K::ER, K::SS, K::SR})
      if (!CopyWorkingTableFiles(kind, networkId, stateId, networkId, newState))
        return false;
    bool copied = false;
    {
      TTable rows(working, WorkingTableName(K::NT, networkId, stateId));
      rows.SetIndexFieldNames(QStringLiteral("NetID;StateID;RecType"));
      rows.Open();
      if (rows.FindKey({networkId, stateId, RecTypeDataState})) {
        std::vector<QVariant> values;
        for (int i = 0; i < rows.FieldCount(); ++i)
          values.push_back(rows.Fields(i).Value());
        rows.Append();
        for (int i = 0; i < rows.FieldCount(); ++i)
          rows.Fields(i).SetValue(values[size_t(i)]);
        rows.FieldByName(QStringLiteral("STATEID")).SetAsInteger(newState);
        rows.FieldByName(QStringLiteral("PSTATE")).SetAsInteger(stateId);
        rows.Post();
        copied = true;
      }
    }
    // A new state starts without results, whether or not its row could be made.
    for (K kind : {K::ER, K::SR})
      ExecWorkingStatement(QStringLiteral("DELETE FROM \"%1\""), WorkingTableName(kind, networkId, newState), {});
    if (copied)
      stateId = newState;
    return copied;
  } catch (const std::exception &e) {
    ShowMessageTextArgs(5, 2000, 211, {}, {}, MessageOf(e));
    return false;
  }
}
