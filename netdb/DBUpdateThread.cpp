#include "netdb/DBUpdateThread.h"

#include "foundation/MessageBoxes.h"
#include "foundation/NetworkRowMarkers.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QMetaObject>
#include <QVariant>
#include <map>
#include <tuple>

std::atomic<int> SaveRunningCount{0};

namespace {

using K = TNetworkTableKind;

int KindIndex(K kind) { return int(kind); }

// The leading key columns a target row is found by: all but RECTYPE for the element-like
// kinds (a row whose RECTYPE changed still finds its old target row), NETID and SEQNO for
// texts, the whole key for headers and viewing options.
int TargetKeyColumns(K kind) {
  switch (kind) {
  case K::NT: return 3;
  case K::GR: return 4;
  case K::TX: return 2;
  case K::ED: return 4;
  case K::SS: return 4;
  case K::SR: return 5;
  case K::ER: return 8;
  case K::VO: return 2;
  }
  return 0;
}

QString PhaseText(K kind) {
  switch (kind) {
  case K::NT: return QStringLiteral("Saving headers");
  case K::GR: return QStringLiteral("Saving graphics");
  case K::TX: return QStringLiteral("Saving text");
  case K::ED: return QStringLiteral("Saving data");
  default: return QStringLiteral("Saving ") + NetworkTableDisplayName(kind);
  }
}

int IntOf(TTable &table, const char *field, int otherwise = 0) {
  TField *f = table.FindField(QString::fromLatin1(field));
  return f ? f->AsInteger() : otherwise;
}

void SetIfPresent(TTable &table, const char *field, const QVariant &value) {
  if (TField *f = table.FindField(QString::fromLatin1(field)))
    f->SetValue(value);
}

bool HasChangeId(K kind) { return kind == K::NT || kind == K::GR || kind == K::TX || kind == K::ED || kind == K::VO; }

} // namespace

TDBUpdateThread::TDBUpdateThread(TSaveJob job, TSaveHost &host, QObject *ui, std::function<void()> terminated)
    : FJob(std::move(job)), FHost(host), FUi(ui) {
  connect(this, &QThread::finished, ui, std::move(terminated), Qt::QueuedConnection);
  start();
}

TDBUpdateThread::~TDBUpdateThread() { wait(); }

void TDBUpdateThread::run() { FOutcome = Execute(); }

TSaveOutcome TDBUpdateThread::Execute() {
  try {
    ShareUpdates();
    FindOriginalState();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return TSaveOutcome::NotSaved;
  }
  for (K kind : NetworkTableKinds)
    if (FJob.Working[KindIndex(kind)] && !RunPhase(kind))
      return TSaveOutcome::NotSaved;
  if (!FJob.OtherStateElements.empty() && !CopyOtherStateElementData())
    return TSaveOutcome::NotSaved;
  return ApplyAll();
}

// Each database's tables write through one connection, so that the apply commits what the
// phases wrote instead of writing every row a second time: the network database's in one
// transaction over all its files. The save form opens them so; tables opened on their own
// connections are shared here.
void TDBUpdateThread::ShareUpdates() {
  std::vector<TTable *> targets;
  std::vector<TTable *> working;
  Sides(targets, working);
  ShareCachedUpdates(targets);
  ShareCachedUpdates(working);
}

// The set-ups kept by a new network are those of the saved state, except for an unsaved
// data state (900000), whose element table holds the rows of its whole chain: the set-ups
// then belong to the latest state of that chain.
void TDBUpdateThread::FindOriginalState() {
  FKeptState = FJob.SourceState;
  if (FJob.SourceState != FirstWorkingId || (FJob.Mode != smNewNetwork && FJob.Mode != smOtherDatabase))
    return;
  // One network in key order: the last row has the largest state id.
  TTable &elements = *FJob.Working[KindIndex(K::ED)];
  elements.SetIndexName(QString());
  elements.Last();
  if (!elements.IsEmpty())
    FKeptState = IntOf(elements, "STATEID");
}

// Whether a working row is one of the phase's: a row of the saved network and, for study results
// saved as a new network or data state, of the saved state; an element row saved as a new data
// state or in place only when it is marked.
bool TDBUpdateThread::Selected(K kind, const TRowFacts &row, int net) const {
  if (net != FJob.SourceNetwork)
    return false;
  const bool byState = (kind == K::SR || kind == K::ER) && (FJob.Mode == smNewNetwork || FJob.Mode == smNewDataState);
  if (byState && row.StateId != FJob.SourceState)
    return false;
  if (kind == K::ED && (FJob.Mode == smNewDataState || FJob.Mode == smInPlace))
    return row.Control != 0;
  return true;
}

TDBUpdateThread::TRowAction TDBUpdateThread::Decide(K kind, const TRowFacts &row) const {
  using A = TRowAction;
  const int mode = FJob.Mode;
  const bool deleted = row.Control == ControlDeleted;
  const bool changed = row.Control != ControlUnchanged;
  // In place and as a new data state, only marked rows matter; -1 removes the row from the
  // network database too when the target already has it.
  const A inPlace = deleted ? A::DropBoth : (changed ? A::Write : A::Nothing);
  switch (kind) {
  case K::NT: {
    const bool networkRow = row.RecType == RecTypeNetwork;
    const bool savedState = row.RecType == RecTypeDataState && row.StateId == FJob.SourceState;
    if (!networkRow && !savedState)
      return mode == smNewNetwork ? A::DropWorking : A::Nothing;
    switch (mode) {
    case smNewNetwork: return A::Append;
    case smNewDataState: return networkRow ? A::Overwrite : A::Append;
    case smInPlace: return A::WriteExisting;
    default: return A::Copy;
    }
  }
  case K::GR:
    if (mode == smNewNetwork)
      return deleted ? A::DropWorking : A::Append;
    if (mode == smOtherDatabase)
      return deleted ? A::Nothing : A::Copy;
    return inPlace;
  case K::TX: {
    const bool stateLevel = row.RecType == RecTypeStateText || row.RecType == RecTypeResultsText;
    const bool ofSource = stateLevel && row.StateId == FJob.SourceState;
    switch (mode) {
    case smNewNetwork: return deleted || (stateLevel && !ofSource) ? A::DropWorking : A::Append;
    case smNewDataState:
      if (deleted)
        return A::DropWorking;
      return ofSource || changed ? A::Write : A::Nothing;
    case smInPlace: return inPlace;
    default: return !deleted && (row.RecType == RecTypeNetworkText || ofSource) ? A::Copy : A::Nothing;
    }
  }
  case K::ED:
    // A state's element table in the network database holds what differs from its
    // ancestors: a deletion is kept as the state's own deleted row, since removing a row
    // found by key would remove an ancestor's row from every state that inherits it.
    switch (mode) {
    case smNewNetwork: return deleted ? A::DropWorking : A::Append;
    case smNewDataState: return deleted ? A::StoreDeletion : A::Append;
    case smInPlace: return deleted ? A::StoreDeletion : A::Write;
    default: return deleted ? A::Nothing : A::Copy;
    }
  case K::SS:
  case K::SR:
  case K::ER:
    switch (mode) {
    case smNewNetwork:
    case smNewDataState:
      if (deleted || (kind == K::SS && row.StateId != FKeptState))
        return A::DropWorking;
      return A::Append;
    case smInPlace: return inPlace;
    default: return kind == K::SS && row.StateId == FKeptState && !deleted ? A::Copy : A::Nothing;
    }
  case K::VO:
    switch (mode) {
    case smNewNetwork: return A::Append;
    case smOtherDatabase: return A::Copy;
    default: return A::OverwriteOrAppend;
    }
  }
  return A::Nothing;
}

bool TDBUpdateThread::RunPhase(K kind) {
  TTable &working = *FJob.Working[KindIndex(kind)];
  TTable &target = *FJob.Target[KindIndex(kind)];
  // Study results do not go into another database.
  if (FJob.Mode == smOtherDatabase && (kind == K::SR || kind == K::ER))
    return true;
  try {
    // Both tables stay in key order, without a range or a filter, as the form opened them:
    // target rows are found by their keys, and the phase's working rows are picked from one
    // scan in key order, instead of the cursor being moved to a selection and back again.
    if (!target.IndexName().isEmpty())
      target.SetIndexName(QString());
    if (!working.IndexName().isEmpty() || working.Filtered()) {
      working.SetFiltered(false);
      working.SetIndexName(QString());
    }
    // A written row may change its key or leave the selection, so the rows are taken
    // first and each is visited exactly once, by bookmark; rows with nothing to do are not
    // visited.
    struct TPlannedRow {
      qint64 Bookmark;
      TRowFacts Facts;
    };
    FMarkers = TMarkerFields(working);
    std::vector<TPlannedRow> rows;
    working.ScanIntegers(
        {QStringLiteral("CONTROL"), QStringLiteral("RECTYPE"), QStringLiteral("STATEID"), QStringLiteral("NETID")},
        [&](qint64 bookmark, const std::vector<int> &v) {
          const TRowFacts facts{v[0], v[1], v[2]};
          if (Selected(kind, facts, v[3]))
            rows.push_back({bookmark, facts});
        });
    ShowPhase(PhaseText(kind), int(rows.size()), kind == K::VO);
    // Appended rows are gathered and copied together between the other actions, which keep
    // their order among them; each row is told once it has been dealt with.
    std::vector<TRowCopy> appends;
    std::vector<TFieldAssignment> preparations;
    // A preparation follows from a row's facts alone: rows of the same facts share one.
    std::map<std::tuple<int, int, int>, int> preparationOfFacts;
    int dealt = 0;
    int told = 0;
    const auto tell = [&] {
      while (told < dealt) {
        StepProgress();
        ++told;
        if (FJob.RowObserver)
          FJob.RowObserver(kind, told);
      }
    };
    const auto copyAppends = [&] {
      if (!appends.empty())
        CopyRows(working, target, appends, preparations, true);
      appends.clear();
      tell();
    };
    for (const TPlannedRow &row : rows) {
      const TRowAction action = Decide(kind, row.Facts);
      if (action == TRowAction::Append) {
        const auto facts = std::make_tuple(row.Facts.Control, row.Facts.RecType, row.Facts.StateId);
        auto same = preparationOfFacts.find(facts);
        if (same == preparationOfFacts.end()) {
          preparations.push_back(Preparation(kind, row.Facts));
          same = preparationOfFacts.emplace(facts, int(preparations.size()) - 1).first;
        }
        appends.push_back({row.Bookmark, same->second});
      } else if (action != TRowAction::Nothing) {
        copyAppends();
        working.GotoBookmark(row.Bookmark);
        Perform(kind, action, row.Facts, working, target);
      }
      ++dealt;
      if (appends.empty())
        tell();
    }
    copyAppends();
    FlushProgress();
    return true;
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return false;
  }
}

void TDBUpdateThread::Perform(K kind, TRowAction action, const TRowFacts &facts, TTable &working, TTable &target) {
  switch (action) {
  case TRowAction::Nothing:
  case TRowAction::Append: // copied together by RunPhase
    break;
  case TRowAction::DropWorking:
    working.Delete();
    break;
  case TRowAction::DropBoth:
    if (FindTargetRow(kind, working, target))
      target.Delete();
    working.Delete();
    break;
  case TRowAction::Write:
    PrepareRow(kind, facts, working);
    if (FindTargetRow(kind, working, target))
      target.Edit();
    else
      target.Append();
    CopyRowAndPost(working, target);
    break;
  case TRowAction::WriteExisting:
    if (!FindTargetRow(kind, working, target))
      break;
    PrepareRow(kind, facts, working);
    target.Edit();
    CopyRowAndPost(working, target);
    break;
  case TRowAction::Overwrite:
    if (!FindTargetRow(kind, working, target))
      break;
    target.Edit();
    CopyRowAndPost(working, target);
    break;
  case TRowAction::OverwriteOrAppend:
    if (FindTargetRow(kind, working, target))
      target.Edit();
    else
      target.Append();
    CopyRowAndPost(working, target);
    break;
  case TRowAction::Copy:
    target.Append();
    target.CopyFieldsFrom(working);
    SetCopiedColumns(kind, target, facts);
    target.Post();
    break;
  case TRowAction::StoreDeletion:
    PrepareRow(kind, facts, working);
    StoreDeletion(working, target);
    break;
  }
}

// The working row is prepared (saved state's id, stamps) but not posted: posting would move
// it out of the phase's selection before it is deleted.
void TDBUpdateThread::StoreDeletion(TTable &working, TTable &target) {
  const QVariantList element{FJob.TargetNetwork, FJob.TargetState,
                             working.FieldByName(QStringLiteral("TYPECODE")).Value(),
                             working.FieldByName(QStringLiteral("SEQNO")).Value(),
                             working.FieldByName(QStringLiteral("PHASE")).Value()};
  while (target.FindKey(element))
    target.Delete();
  // The base state has no ancestor whose row it would have to hide.
  if (FJob.TargetState != BaseStateId) {
    target.Append();
    target.CopyFieldsFrom(working);
    SetIfPresent(target, "RECTYPE", RecTypeDeleted);
    target.Post();
  }
  working.Cancel();
  working.Delete();
}

TDBUpdateThread::TMarkerFields::TMarkerFields(TTable &working)
    : RecType(working.FindField(QStringLiteral("RECTYPE"))), StateId(working.FindField(QStringLiteral("STATEID"))),
      Control(working.FindField(QStringLiteral("CONTROL"))), NetId(working.FindField(QStringLiteral("NETID"))),
      PState(working.FindField(QStringLiteral("PSTATE"))), Version(working.FindField(QStringLiteral("VERSION"))),
      RecDate(working.FindField(QStringLiteral("RECDATE"))), ChangeId(working.FindField(QStringLiteral("CHANGE_ID"))) {}

TFieldAssignment TDBUpdateThread::Preparation(K kind, const TRowFacts &row) const {
  const TMarkerFields &m = FMarkers;
  TFieldAssignment values;
  const auto set = [&values](TField *field, const QVariant &value) {
    if (field)
      values.emplace_back(field->Index(), value);
  };
  const QVariant targetState(FJob.TargetState);
  switch (FJob.Mode) {
  case smNewNetwork:
    set(m.NetId, FJob.TargetNetwork);
    if (kind != K::GR && kind != K::VO)
      set(m.StateId, targetState);
    break;
  case smNewDataState:
    if (kind == K::NT || kind == K::ED || kind == K::SS || kind == K::SR || kind == K::ER)
      set(m.StateId, targetState);
    // State and results texts of the saved state go with it to the new state, as its
    // study runs do.
    if (kind == K::TX && row.StateId == FJob.SourceState &&
        (row.RecType == RecTypeStateText || row.RecType == RecTypeResultsText))
      set(m.StateId, targetState);
    if (kind == K::NT && !IsWorkingId(FJob.SourceState))
      set(m.PState, FJob.SourceState);
    break;
  case smInPlace:
    // Rows inherited from ancestor states become rows of the saved state.
    if (kind == K::ED)
      set(m.StateId, targetState);
    break;
  default:
    break;
  }
  if (kind == K::NT || kind == K::VO) {
    set(m.Version, FJob.Stamp.DataVersion);
  } else {
    if (row.Control == ControlChanged)
      set(m.Version, FJob.Stamp.DataVersion);
    set(m.Control, ControlUnchanged);
  }
  set(m.RecDate, FJob.Stamp.Today);
  if (HasChangeId(kind))
    set(m.ChangeId, FJob.Stamp.UserId);
  return values;
}

void TDBUpdateThread::PrepareRow(K kind, const TRowFacts &row, TTable &working) {
  working.Edit();
  for (const auto &[field, value] : Preparation(kind, row))
    working.Fields(field).SetValue(value);
}

bool TDBUpdateThread::FindTargetRow(K kind, TTable &working, TTable &target) {
  QVariantList key;
  const int columns = TargetKeyColumns(kind);
  for (int i = 0; i < columns; ++i)
    key << working.Fields(i).Value();
  return target.FindKey(key);
}

void TDBUpdateThread::CopyRowAndPost(TTable &working, TTable &target) {
  target.CopyFieldsFrom(working);
  target.Post();
  if (working.State() == TDataSetState::dsEdit)
    working.Post();
}

// A copy into another database takes the new ids; rows there carry no change mark.
void TDBUpdateThread::SetCopiedColumns(K kind, TTable &target, const TRowFacts &row) {
  SetIfPresent(target, "NETID", FJob.TargetNetwork);
  SetIfPresent(target, "CONTROL", ControlUnchanged);
  switch (kind) {
  case K::NT:
    if (row.RecType == RecTypeNetwork) {
      SetIfPresent(target, "NAME", FJob.NewNetworkName);
    } else {
      SetIfPresent(target, "NAME", FJob.NewStateName);
      SetIfPresent(target, "STATEID", FJob.TargetState);
      SetIfPresent(target, "PSTATE", BaseStateId);
    }
    break;
  case K::TX:
    if (row.RecType > RecTypeNetworkText)
      SetIfPresent(target, "STATEID", FJob.TargetState);
    break;
  case K::ED:
  case K::SS:
    SetIfPresent(target, "STATEID", FJob.TargetState);
    break;
  default:
    break;
  }
}

// The rows of the other states of an unsaved network go into the target element table
// with the network's new id, in the same transaction as the rest of the save.
bool TDBUpdateThread::CopyOtherStateElementData() {
  TTable &target = *FJob.Target[KindIndex(K::ED)];
  try {
    TFieldAssignment newNetwork;
    if (TField *netId = target.FindField(QStringLiteral("NETID")))
      newNetwork.emplace_back(netId->Index(), FJob.TargetNetwork);
    for (TTable *source : FJob.OtherStateElements) {
      std::vector<TRowCopy> rows;
      source->ScanIntegers({}, [&rows](qint64 bookmark, const std::vector<int> &) { rows.push_back({bookmark, 0}); });
      CopyRows(*source, target, rows, {newNetwork}, false);
    }
    return true;
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return false;
  }
}

// The tables the save writes in the database saved to, and those of the working copy it
// marks as saved (none when copying into another database).
void TDBUpdateThread::Sides(std::vector<TTable *> &targets, std::vector<TTable *> &working) const {
  for (size_t i = 0; i < FJob.Target.size(); ++i) {
    if (FJob.Target[i])
      targets.push_back(FJob.Target[i]);
    if (FJob.Working[i] && FJob.Mode != smOtherDatabase)
      working.push_back(FJob.Working[i]);
  }
}

// The network database decides: its files commit in one transaction, then the working copy
// takes the marks of the save. A commit the disk reported as failed may still have been
// made, whole: the network database is read again to tell, since saving again after a save
// that was made would write the network a second time. The working copy that cannot take
// its marks is tried once more: its changes are still pending, and a disk that failed once
// often takes them the second time.
TSaveOutcome TDBUpdateThread::ApplyAll() {
  std::vector<TTable *> targets;
  std::vector<TTable *> working;
  Sides(targets, working);
  QString failure;
  try {
    ApplyUpdates(targets, working);
    return TSaveOutcome::Saved;
  } catch (const ECopyBehind &) {
    return MarkWorkingCopy() ? TSaveOutcome::Saved : TSaveOutcome::CopyBehind;
  } catch (const std::exception &e) {
    failure = QString::fromUtf8(e.what());
    const auto *engine = dynamic_cast<const EDBEngineError *>(&e);
    // Another user's lock refuses a commit before any file is written.
    if (engine && engine->Kind() == TDBErrorKind::Locked) {
      ShowError(failure);
      return TSaveOutcome::NotSaved;
    }
  }
  // The connection that failed may still hold the files' locks and its journal: the network
  // database is read again only once the save's own tables have let go of it. Reading again
  // may itself meet the failing disk (a journal to be rolled back is written back as it is
  // read): a few tries.
  ReleaseTargets();
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      if (TargetHoldsSave())
        return MarkWorkingCopy() ? TSaveOutcome::Saved : TSaveOutcome::CopyBehind;
      ShowError(failure);
      return TSaveOutcome::NotSaved;
    } catch (const std::exception &) {
    }
  }
  ShowError(failure);
  return TSaveOutcome::Unknown;
}

// Whether the network database holds the header row the save added: the row of the new
// network, or of the new data state. Their ids were free when the save took them, so the
// row is there only when the save's commit was made. A save in place adds no such row, and
// saving it again writes the same rows again: it counts as not made.
bool TDBUpdateThread::TargetHoldsSave() {
  QVariantList header;
  switch (FJob.Mode) {
  case smNewNetwork:
  case smOtherDatabase: header = {FJob.TargetNetwork, BaseStateId, RecTypeNetwork}; break;
  case smNewDataState: header = {FJob.TargetNetwork, FJob.TargetState, RecTypeDataState}; break;
  default: return false;
  }
  const TTable &written = *FJob.Target[KindIndex(K::NT)];
  // Not read-only: a journal the failed commit left is rolled back by the first reader.
  TTable headers(written.Database(), written.TableName());
  headers.Open();
  return headers.FindKey(header);
}

// The network database's tables give up what they did not write and are closed: closing
// drops a table's cached updates without reading its rows again, as cancelling them would.
void TDBUpdateThread::ReleaseTargets() {
  for (TTable *table : FJob.Target)
    if (table && table->Active())
      table->Close();
}

// Applies the working copy's marks alone (none to apply when copying into another database).
bool TDBUpdateThread::MarkWorkingCopy() {
  std::vector<TTable *> targets;
  std::vector<TTable *> working;
  Sides(targets, working);
  if (working.empty())
    return true;
  ReleaseTargets();
  try {
    ApplyUpdates(working);
    return true;
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return false;
  }
}

void TDBUpdateThread::ShowPhase(const QString &text, int rows, bool keepText) {
  FlushProgress();
  TSaveHost *host = &FHost;
  const QString label = keepText ? QString() : text;
  QMetaObject::invokeMethod(FUi, [host, label, rows] { host->ResetProgress(label, rows); }, Qt::QueuedConnection);
}

// One queued call per row would flood the user-interface thread's queue on large tables:
// the steps are gathered and sent at most every few milliseconds.
void TDBUpdateThread::StepProgress() {
  ++FPendingSteps;
  if (!FLastProgress.isValid() || FLastProgress.elapsed() >= ProgressIntervalMs)
    FlushProgress();
}

void TDBUpdateThread::FlushProgress() {
  if (FPendingSteps == 0)
    return;
  TSaveHost *host = &FHost;
  const int steps = FPendingSteps;
  FPendingSteps = 0;
  FLastProgress.start();
  QMetaObject::invokeMethod(
      FUi,
      [host, steps] {
        for (int i = 0; i < steps; ++i)
          host->StepProgress();
      },
      Qt::QueuedConnection);
}

void TDBUpdateThread::ShowError(const QString &text) {
  QMetaObject::invokeMethod(FUi, [text] { ShowErrorMessage(text); }, Qt::QueuedConnection);
}
