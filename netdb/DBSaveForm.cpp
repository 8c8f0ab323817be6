#include "netdb/DBSaveForm.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkRowMarkers.h"
#include "foundation/ProgramSettings.h"
#include "foundation/StepRunner.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QStorageInfo>
#include <QVariant>

namespace {

using K = TNetworkTableKind;

constexpr int SaveContext = 2000;

// The running number in the names of the save's private connections.
std::atomic<int> ConnectionCounter{0};


// An element table of an unsaved network's state other than the base state: such a network
// keeps one per state it has, each under its state's own id.
bool IsOtherStateTable(const QString &name) {
  const std::optional<TWorkingTableIds> ids = ParseWorkingTableName(name);
  return ids && ids->StateId > BaseStateId;
}

constexpr TMessageRef SaveMessage(int number) { return {2, SaveContext, number}; }

void ShowSaveMessage(int number, const QString &arg1 = {}) {
  ShowStepFailure({0, SaveMessage(number), {}, arg1});
}

// Study types whose result form is kept closed for reuse, and those whose form is freed.
enum class TResultFormRelease { None, Close, Free };
TResultFormRelease ResultFormRelease(int studyType) {
  switch (studyType) {
  case 4: return TResultFormRelease::Close;
  case 3:
  case 8:
  case 9:
  case 101: return TResultFormRelease::Free;
  default: return TResultFormRelease::None;
  }
}

class THourglass {
public:
  THourglass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~THourglass() { QGuiApplication::restoreOverrideCursor(); }
  THourglass(const THourglass &) = delete;
  THourglass &operator=(const THourglass &) = delete;
};

} // namespace

TFreeSpace VolumeFreeSpace(const QString &folder) {
  const QStorageInfo storage(folder);
  if (!storage.isValid() || !storage.isReady())
    return {};
  return {storage.bytesAvailable(), storage.rootPath()};
}

TDBSaveForm::TDBSaveForm(TSaveHost &host, QObject *parent) : QObject(parent), FHost(host) {
  setObjectName(QStringLiteral("DBSaveForm"));
  FormCreate();
}

TDBSaveForm::~TDBSaveForm() {
  FThread.reset();
  CloseTables();
}

void TDBSaveForm::FormCreate() {
  FStamp.UserId = ProgramSettings.UserName.Text();
  FStamp.Today = QDate::currentDate();
  FFreeSpace = VolumeFreeSpace;
}

bool TDBSaveForm::SaveAs(TSaveWindow *window, int sourceNetwork, const QString &newStateName,
                         const QString &newNetworkName, int mode, int sourceState) {
  const THourglass hourglass;
  FWindow = window;
  if (window && (mode == smNewNetwork || mode == smNewDataState)) {
    switch (ResultFormRelease(window->ShownStudyType())) {
    case TResultFormRelease::Close: window->CloseResultForm(); break;
    case TResultFormRelease::Free: window->FreeResultForm(); break;
    case TResultFormRelease::None: break;
    }
    window->ClearDiagramResults();
  }
  const bool started = PrepareSave(sourceNetwork, sourceState, newStateName, newNetworkName, mode) &&
                       SetUpDatabases() && OpenTables() && StartSaveThread();
  if (started)
    return true;
  ShowSaveMessage(115, FErrorText);
  FormClose();
  return false;
}

bool TDBSaveForm::SaveToDatabase(TSaveWindow *window, int sourceNetwork, const QString &otherFolder,
                                 const QString &otherTablePrefix, const QString &newStateName,
                                 const QString &newNetworkName, int sourceState) {
  const THourglass hourglass;
  FWindow = window;
  FOtherFolder = otherFolder;
  FOtherName = QFileInfo(otherTablePrefix).fileName();
  const bool started = PrepareSave(sourceNetwork, sourceState, newStateName, newNetworkName, smOtherDatabase) &&
                       SetUpDatabases() && OpenTables() && StartSaveThread();
  if (started)
    return true;
  FormClose();
  return false;
}

bool TDBSaveForm::PrepareSave(int sourceNetwork, int sourceState, const QString &newStateName,
                              const QString &newNetworkName, int mode) {
  FMode = mode;
  FSourceNetwork = FWorkingNetwork = sourceNetwork;
  FSourceState = FWorkingState = sourceState;
  FNewStateName = newStateName;
  FNewNetworkName = newNetworkName;
  FWorkingFolder = TSession::Default().AliasPath(WorkingDBAlias);
  FTargetFolder = mode == smOtherDatabase ? FOtherFolder : ProgramSettings.NetDBPath.Text();
  FTargetName = mode == smOtherDatabase ? FOtherName : ProgramSettings.NetworkDB.Text();
  // Nothing is renamed or written before the space is known to be there.
  std::vector<TStep> steps = {
      {0, [this] { return FreeSpace(); }, SaveMessage(50)},
      // The working tables of the saved state must be readable before anything is renamed.
      RaisingStep(
          StepSavePrepare,
          [this] { FindLoadedState(TDatabase(FWorkingFolder), FSourceNetwork, FSourceState, StudyTypeNone, 0, 0); },
          SaveMessage(1)),
      RaisingStep(
          0,
          [this] {
            CheckSaveMode();
            FHost.ShowProgress(QStringLiteral("Saving network"), 10);
          },
          SaveMessage(24))};
  for (TStep &step : TargetSteps())
    steps.push_back(std::move(step));
  return Told(RunSteps(steps));
}

void TDBSaveForm::CheckSaveMode() const {
  if (FMode < smNewNetwork || FMode > smOtherDatabase)
    throw EDBSave(QStringLiteral("Unknown save mode %1").arg(FMode));
  if (FWorkingFolder.isEmpty() || !QFileInfo(FWorkingFolder).isDir())
    throw EDBSave(QStringLiteral("The working folder is not set up"));
  // Ids from 900000 exist only in the working database: such a network or state is
  // saved as a new one, never over itself.
  if ((FMode == smInPlace && (IsWorkingId(FSourceNetwork) || IsWorkingId(FSourceState))) ||
      (FMode == smNewDataState && IsWorkingId(FSourceNetwork)))
    throw EDBSave(QStringLiteral("Network %1, data state %2 has never been saved; save it as a new %3")
                      .arg(FSourceNetwork)
                      .arg(FSourceState)
                      .arg(FMode == smInPlace && !IsWorkingId(FSourceNetwork) ? QStringLiteral("data state")
                                                                              : QStringLiteral("network")));
}

// The target ids of each mode, and the working tables renamed to them.
std::vector<TStep> TDBSaveForm::TargetSteps() {
  const TStep rename{0, [this] { return RenameWorkingTables(); }};
  switch (FMode) {
  case smNewNetwork:
    return {RaisingStep(
                0,
                [this] {
                  FHost.CloseStudyForms(FSourceNetwork, FSourceState);
                  SeparateSharedNetwork();
                },
                SaveMessage(24)),
            RaisingStep(0, [this] { AllocateNetworkId(); }, SaveMessage(18)), rename};
  case smNewDataState:
    return {RaisingStep(
                0,
                [this] {
                  FTargetNetwork = FSourceNetwork;
                  AllocateStateId();
                },
                SaveMessage(18)),
            rename};
  case smInPlace:
    return {RaisingStep(0, [this] {
      FTargetNetwork = FSourceNetwork;
      FTargetState = FSourceState;
    })};
  default:
    return {RaisingStep(0, [this] { AllocateNetworkId(); }, SaveMessage(18))};
  }
}

bool TDBSaveForm::Told(const Result<void> &outcome) {
  if (outcome)
    return true;
  const TStepFailure &failure = outcome.Failure();
  Fail(StepFailureText(failure));
  if (failure.Step != 0)
    FFailedStep = failure.Step;
  ShowStepFailure(failure);
  return false;
}

bool TDBSaveForm::CheckFreeSpace() { return Told(RunSteps({{0, [this] { return FreeSpace(); }, SaveMessage(50)}})); }

Result<void> TDBSaveForm::FreeSpace() {
  const TDatabase working(FWorkingFolder);
  qint64 needed = 0;
  for (const K kind : {K::ED, K::ER}) {
    const QString name = WorkingTableName(kind, FSourceNetwork, FSourceState);
    if (working.TableExists(name))
      needed += working.TableSize(name);
  }
  needed *= 2;
  const TFreeSpace free = FFreeSpace(FTargetFolder);
  if (free.Bytes < 0) {
    TStepFailure unreadable{0, SaveMessage(49)};
    unreadable.Beep = true;
    return unreadable;
  }
  if (needed < free.Bytes)
    return {};
  return TStepFailure{0, SaveMessage(48), {free.Volume, QString::number(needed - free.Bytes)}};
}

// A new network shown in more than one window: the saved window first gets a copy of its
// own, so the other windows keep the network as it was loaded.
void TDBSaveForm::SeparateSharedNetwork() {
  if (!FWindow || FHost.WindowsShowingNetwork(FSourceNetwork) <= 1)
    return;
  if (!FWindow->MakeStateNewNetwork())
    throw EDBSave(QStringLiteral("The window's network could not be separated from the other windows"));
  FSourceNetwork = FWorkingNetwork = FWindow->NetworkID();
  FSourceState = FWorkingState = FWindow->DataStateID();
}

void TDBSaveForm::AllocateNetworkId() {
  TTable headers(TDatabase(FTargetFolder), TargetName(K::NT));
  headers.SetReadOnly(true);
  headers.Open();
  headers.Last();
  int id = headers.IsEmpty() ? FirstSavedId : headers.FieldByName(QStringLiteral("NETID")).AsInteger() + 1;
  const TDatabase working(FWorkingFolder);
  while (working.TableExists(WorkingTableName(TNetworkTableKind::NT, id)))
    ++id;
  if (!IsSavedNetworkId(id))
    throw EDBSave(QStringLiteral("The network database has no free network id left"));
  FTargetNetwork = id;
  FTargetState = BaseStateId;
}

void TDBSaveForm::AllocateStateId() {
  TTable headers(TDatabase(FTargetFolder), TargetName(K::NT));
  headers.SetReadOnly(true);
  headers.Open();
  headers.SetRange({FTargetNetwork}, {FTargetNetwork});
  headers.Last();
  int id = headers.IsEmpty() ? BaseStateId + 1 : headers.FieldByName(QStringLiteral("STATEID")).AsInteger() + 1;
  const TDatabase working(FWorkingFolder);
  while (working.TableExists(WorkingTableName(TNetworkTableKind::ED, FTargetNetwork, id)))
    ++id;
  if (id > LastSavedId)
    throw EDBSave(QStringLiteral("Network %1 has no free data state id left").arg(FTargetNetwork));
  FTargetState = id;
}

QStringList TDBSaveForm::WorkingTablesToRename() const {
  const TDatabase working(FWorkingFolder);
  QStringList names;
  if (FMode == smNewNetwork) {
    names << WorkingTableName(TNetworkTableKind::NT, FSourceNetwork) << WorkingTableName(TNetworkTableKind::GR, FSourceNetwork)
          << WorkingTableName(TNetworkTableKind::VO, FSourceNetwork) << WorkingTableName(TNetworkTableKind::TX, FSourceNetwork);
    if (IsWorkingId(FSourceNetwork))
      names << working.TableNames(WorkingTablePattern(K::ED, FSourceNetwork));
    else
      names << WorkingTableName(TNetworkTableKind::ED, FSourceNetwork, FSourceState);
  } else {
    names << WorkingTableName(TNetworkTableKind::ED, FSourceNetwork, FSourceState);
  }
  for (const K kind : {K::SS, K::SR, K::ER})
    names << WorkingTableName(kind, FSourceNetwork, FSourceState);
  names.removeDuplicates();
  QStringList existing;
  for (const QString &name : names)
    if (working.TableExists(name))
      existing << name;
  return existing;
}

// A working table takes the target's network id, and its state's id too unless the network
// was never saved: every state of such a network keeps its id.
QString TDBSaveForm::RenamedTableName(const QString &name) const {
  const std::optional<TWorkingTableIds> ids = ParseWorkingTableName(name);
  if (!ids)
    throw EDBSave(QStringLiteral("%1 is not the name of a working table").arg(name));
  const int state = IsWorkingId(FSourceNetwork) ? ids->StateId : FTargetState;
  return WorkingTableName(ids->Kind, FTargetNetwork, state);
}

Result<void> TDBSaveForm::RenameWorkingTables() {
  const TDatabase working(FWorkingFolder);
  for (const QString &name : WorkingTablesToRename()) {
    QString renamed = name;
    try {
      renamed = RenamedTableName(name);
      working.RenameTable(name, renamed);
      FRenamed.emplace_back(name, renamed);
    } catch (const std::exception &e) {
      // The failure is told before the names already changed are restored, whose own
      // failures follow it.
      ShowStepFailure({0, SaveMessage(19), {renamed, name}, MessageOf(e)});
      RestoreWorkingTableNames();
      return TStepFailure{0, {}, {}, MessageOf(e)};
    }
  }
  FWorkingNetwork = FTargetNetwork;
  FWorkingState = FTargetState;
  return {};
}

void TDBSaveForm::RestoreWorkingTableNames() {
  const TDatabase working(FWorkingFolder);
  for (auto it = FRenamed.rbegin(); it != FRenamed.rend(); ++it) {
    try {
      working.RenameTable(it->second, it->first);
    } catch (const std::exception &e) {
      ShowStepFailure({0, SaveMessage(19), {it->first, it->second}, MessageOf(e)});
    }
  }
  FRenamed.clear();
  FWorkingNetwork = FSourceNetwork;
  FWorkingState = FSourceState;
}

bool TDBSaveForm::SetUpDatabases() {
  return Told(RunSteps({RaisingStep(0, [this] { ConnectDatabases(); }, SaveMessage(25))}));
}

void TDBSaveForm::ConnectDatabases() {
  for (const QString &folder : {FWorkingFolder, FTargetFolder})
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
      throw EDBSave(QStringLiteral("The database folder %1 does not exist").arg(folder));
  FWorkingDB = std::make_unique<TDatabase>(FWorkingFolder, &TSession::Default(),
                                           QStringLiteral("DB%1").arg(++ConnectionCounter));
  FTargetDB = std::make_unique<TDatabase>(FTargetFolder, &TSession::Default(),
                                          QStringLiteral("DB%1").arg(++ConnectionCounter));
}

QString TDBSaveForm::WorkingName(K kind) const {
  return WorkingTableName(kind, FWorkingNetwork, FWorkingState);
}

QString TDBSaveForm::TargetName(K kind) const {
  return FTargetName + QLatin1Char('_') + NetworkTableKindCode(kind) + QStringLiteral(".DB");
}

// Every table caches its updates, so that nothing reaches a file before the whole save
// has succeeded. A copy into another database leaves the working tables alone. Each side's
// tables open on one connection of that side, the one they write through.
bool TDBSaveForm::OpenTables() {
  TStep open = RaisingStep(0, [this] { OpenTablePairs(); }, SaveMessage(20));
  open.CleanUp = [this] { CloseTables(); };
  return Told(RunSteps({open}));
}

void TDBSaveForm::OpenTablePairs() {
  for (K kind : NetworkTableKinds) {
    const int i = int(kind);
    const bool optional = kind == K::SS || kind == K::SR || kind == K::ER || kind == K::VO;
    const QString workingName = WorkingName(kind);
    if (optional && !FWorkingDB->TableExists(workingName))
      continue;
    FWorkingTables[i] = std::make_unique<TTable>(*FWorkingDB, workingName);
    FTargetTables[i] = std::make_unique<TTable>(*FTargetDB, TargetName(kind));
    if (FMode == smOtherDatabase) {
      FWorkingTables[i]->SetReadOnly(true);
      FWorkingTables[i]->Open();
    } else {
      FWorkingTables[i]->SetCachedUpdates(true);
    }
    FTargetTables[i]->SetCachedUpdates(true);
    // The save finds target rows by their keys and writes them whole: the cursor reads the
    // keys alone, which makes each of its reads a small statement instead of one of every field.
    FTargetTables[i]->SetReadFieldsOnDemand(true);
  }
  std::vector<TTable *> working, targets;
  for (size_t i = 0; i < FTargetTables.size(); ++i) {
    if (FWorkingTables[i] && !FWorkingTables[i]->Active())
      working.push_back(FWorkingTables[i].get());
    if (FTargetTables[i])
      targets.push_back(FTargetTables[i].get());
  }
  ShareCachedUpdates(working);
  ShareCachedUpdates(targets);
  if (FMode == smNewNetwork && IsWorkingId(FSourceNetwork)) {
    for (const QString &name : FWorkingDB->TableNames(WorkingTablePattern(K::ED, FWorkingNetwork))) {
      if (!IsOtherStateTable(name))
        continue;
      auto table = std::make_unique<TTable>(*FWorkingDB, name);
      table->SetReadOnly(true);
      table->Open();
      FOtherStateElements.push_back(std::move(table));
    }
  }
}

bool TDBSaveForm::StartSaveThread() {
  return Told(RunSteps({RaisingStep(0, [this] { StartThread(); }, SaveMessage(21))}));
}

void TDBSaveForm::StartThread() {
  for (K kind : {K::NT, K::GR, K::TX, K::ED})
    if (!FWorkingTables[size_t(kind)] || !FTargetTables[size_t(kind)])
      throw EDBSave(QStringLiteral("The %1 tables of the save are not open").arg(NetworkTableKindCode(kind)));
  TSaveJob job;
  job.Mode = FMode;
  job.SourceNetwork = FSourceNetwork;
  job.SourceState = FSourceState;
  job.TargetNetwork = FTargetNetwork;
  job.TargetState = FTargetState;
  job.NewStateName = FNewStateName;
  job.NewNetworkName = FNewNetworkName;
  job.Stamp = FStamp;
  for (size_t i = 0; i < FWorkingTables.size(); ++i) {
    job.Working[i] = FWorkingTables[i].get();
    job.Target[i] = FTargetTables[i].get();
  }
  for (const auto &table : FOtherStateElements)
    job.OtherStateElements.push_back(table.get());
  job.RowObserver = FRowObserver;
  FThread = std::make_unique<TDBUpdateThread>(std::move(job), FHost, this, [this] { SaveThreadTerminated(); });
  ++SaveRunningCount;
}

void TDBSaveForm::SaveThreadTerminated() {
  FThread->wait();
  // While another save runs, the progress display and the explorer are its own: this save
  // still finishes its work (its windows and working tables must follow it), but leaves them.
  FOtherSaveRunning = --SaveRunningCount > 0;
  CloseTables();
  switch (FThread->Outcome()) {
  case TSaveOutcome::Saved:
    FinishSave();
    break;
  case TSaveOutcome::CopyBehind:
    // The network database holds the save: whatever becomes of the working copy, the
    // window's changes are saved.
    FSaved = true;
    if (CatchUpWorkingCopy())
      FinishSave();
    break;
  case TSaveOutcome::NotSaved:
    RestoreWorkingTableNames();
    break;
  case TSaveOutcome::Unknown:
    RestoreWorkingTableNames();
    ShowErrorMessage(QStringLiteral("The network database could not be read after its commit failed: the network may "
                                    "have been saved. Look for it in the database explorer before saving it again."));
    break;
  }
  FormClose();
}

void TDBSaveForm::FinishSave() {
  FSaved = true;
  FHost.StepProgress();
  // Each piece of the work after the save is told when it fails; the others still run.
  if (FMode == smNewNetwork)
    Told(RunSteps({RaisingStep(0, [this] { RemoveOtherStateRows(); }, SaveMessage(37))}));
  Told(RunSteps({RaisingStep(
      0,
      [this] {
        if (FMode != smOtherDatabase)
          FHost.RenumberWindows(FSourceNetwork, FSourceState, FNewStateName, FNewNetworkName, FTargetState,
                                FTargetNetwork);
        if (!FOtherSaveRunning)
          FHost.RefreshExplorer();
      },
      SaveMessage(27))}));
  if (FMode == smNewNetwork && IsWorkingId(FSourceNetwork))
    Told(RunSteps({RaisingStep(0, [this] { DeleteOtherStateTables(); }, SaveMessage(26))}));
}

// The network database holds the save, but the working copy could not take its marks: its
// rows still carry the change marks of before (some of them taken, after a second failure).
// Saved in place, the same rows are written again, which changes nothing. A new network or
// data state saved again would be saved a second time: its working copy is made again from
// the network database, as a start of the program makes it, when no other window shares the
// network's working tables. True when the windows may follow the save.
bool TDBSaveForm::CatchUpWorkingCopy() {
  if (FMode == smInPlace) {
    ShowErrorMessage(QStringLiteral("The network was saved, but its working copy could not be marked as saved: the next "
                                    "save writes the same changes again."));
    return true;
  }
  FRenamed.clear();
  const QString reopen = QStringLiteral("The network was saved as network %1, data state %2, but its working copy could "
                                        "not follow. Close the network's windows without saving and open it again from "
                                        "the database.")
                             .arg(FTargetNetwork)
                             .arg(FTargetState);
  const bool shared = FHost.WindowsShowingNetwork(FSourceNetwork) > 1;
  try {
    DeleteStaleWorkingTables(shared);
  } catch (const std::exception &e) {
    ShowErrorMessage(reopen + QLatin1Char('\n') + MessageOf(e));
    return false;
  }
  if (shared) {
    ShowErrorMessage(reopen);
    return false;
  }
  int network = FTargetNetwork;
  if (!TNetworkStateLoader().LoadNetworkState(network, FTargetState, 0, 0, 0)) {
    ShowErrorMessage(reopen);
    return false;
  }
  return true;
}

// The working tables the save left behind its network database: those of the saved state,
// and those of its network too when no other window shares them.
void TDBSaveForm::DeleteStaleWorkingTables(bool stateOnly) {
  const TDatabase working(FWorkingFolder);
  for (K kind : NetworkTableKinds) {
    if (stateOnly && !IsStateKeyedKind(kind))
      continue;
    const QString name = WorkingTableName(kind, FTargetNetwork, FTargetState);
    if (working.TableExists(name))
      working.DeleteTable(name);
  }
}

// The working tables of the new network keep only the saved state.
void TDBSaveForm::RemoveOtherStateRows() {
  const TDatabase working(FWorkingFolder);
  const auto removeRows = [&](const QString &name, const std::function<bool(TTable &)> &other) {
    if (!working.TableExists(name))
      return;
    TTable table(working, name);
    table.Open();
    table.First();
    while (!table.Eof()) {
      if (other(table))
        table.Delete();
      else
        table.Next();
    }
  };
  const auto stateOf = [](TTable &t) { return t.FieldByName(QStringLiteral("STATEID")).AsInteger(); };
  const auto recTypeOf = [](TTable &t) { return t.FieldByName(QStringLiteral("RECTYPE")).AsInteger(); };
  const int state = FTargetState;
  removeRows(WorkingTableName(TNetworkTableKind::NT, FTargetNetwork),
             [&](TTable &t) { return recTypeOf(t) == RecTypeDataState && stateOf(t) != state; });
  removeRows(WorkingTableName(TNetworkTableKind::TX, FTargetNetwork),
             [&](TTable &t) { return recTypeOf(t) >= RecTypeStateText && stateOf(t) != state; });
  removeRows(WorkingTableName(TNetworkTableKind::SS, FTargetNetwork, FTargetState),
             [&](TTable &t) { return stateOf(t) != state; });
}

// Once their rows are saved with the new network, the other states' working element
// tables of an unsaved network are no longer needed.
void TDBSaveForm::DeleteOtherStateTables() {
  const TDatabase working(FWorkingFolder);
  for (const QString &name : working.TableNames(WorkingTablePattern(K::ED, FTargetNetwork)))
    if (IsOtherStateTable(name))
      working.DeleteTable(name);
}

void TDBSaveForm::CloseTables() {
  for (auto &table : FWorkingTables)
    table.reset();
  for (auto &table : FTargetTables)
    table.reset();
  FOtherStateElements.clear();
}

void TDBSaveForm::FormClose() {
  if (FClosed)
    return;
  FClosed = true;
  CloseTables();
  if (!FSaved)
    RestoreWorkingTableNames();
  FWorkingDB.reset();
  FTargetDB.reset();
  if (!FOtherSaveRunning)
    FHost.HideProgress();
  emit SaveEnded(FSaved);
}

void TDBSaveForm::Fail(const QString &text) { FErrorText = text; }
