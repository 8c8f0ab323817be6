#include "netdb/DBSaveForm.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkRowMarkers.h"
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
constexpr const char *WorkingAlias = "WorkingDB";

// The running number in the names of the save's private connections.
std::atomic<int> ConnectionCounter{0};

QString IdText(int id) { return IntToStrZeroPad(id, 6); }

void ShowSaveMessage(int number, const QString &arg1 = {}, const QString &arg2 = {}, const QString &extra = {}) {
  ShowMessageTextArgs(2, SaveContext, number, arg1, arg2, extra);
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

TFreeSpace DriveFreeSpace(const QString &folder) {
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
  FFreeSpace = DriveFreeSpace;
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
  SaveFailureCount = 1;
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
  SaveFailureCount = 1;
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
  FWorkingFolder = TSession::Default().AliasPath(QString::fromLatin1(WorkingAlias));
  FTargetFolder = mode == smOtherDatabase ? FOtherFolder : ProgramSettings.NetDBPath.Text();
  FTargetName = mode == smOtherDatabase ? FOtherName : ProgramSettings.NetworkDB.Text();
  // Nothing is renamed or written before the space is known to be there.
  if (!CheckFreeSpace())
    return false;
  try {
    if (mode < smNewNetwork || mode > smOtherDatabase)
      throw EDBSave(QStringLiteral("Unknown save mode %1").arg(mode));
    if (FWorkingFolder.isEmpty() || !QFileInfo(FWorkingFolder).isDir())
      throw EDBSave(QStringLiteral("The working folder is not set up"));
    // Ids from 900000 exist only in the working database: such a network or state is
    // saved as a new one, never over itself.
    if ((mode == smInPlace && (IsWorkingId(sourceNetwork) || IsWorkingId(sourceState))) ||
        (mode == smNewDataState && IsWorkingId(sourceNetwork)))
      throw EDBSave(QStringLiteral("Network %1, data state %2 has never been saved; save it as a new %3")
                        .arg(sourceNetwork)
                        .arg(sourceState)
                        .arg(mode == smInPlace && !IsWorkingId(sourceNetwork) ? QStringLiteral("data state")
                                                                                : QStringLiteral("network")));
    FHost.ShowProgress(QStringLiteral("Saving network"), 10);
    switch (mode) {
    case smNewNetwork:
      FHost.CloseStudyForms(FSourceNetwork, FSourceState);
      SeparateSharedNetwork();
      return AllocateNetworkId() && RenameWorkingTables();
    case smNewDataState:
      FTargetNetwork = FSourceNetwork;
      return AllocateStateId() && RenameWorkingTables();
    case smInPlace:
      FTargetNetwork = FSourceNetwork;
      FTargetState = FSourceState;
      return true;
    default:
      return AllocateNetworkId();
    }
  } catch (const std::exception &e) {
    Fail(QString::fromUtf8(e.what()));
    ShowSaveMessage(24, FErrorText);
    return false;
  }
}

bool TDBSaveForm::CheckFreeSpace() {
  try {
    const TDatabase working(FWorkingFolder);
    qint64 needed = 0;
    for (const char *kind : {"ED", "ER"}) {
      const QString name = MakeStateTableName(QString::fromLatin1(kind), FSourceNetwork, FSourceState);
      if (working.TableExists(name))
        needed += working.TableSize(name);
    }
    needed *= 2;
    const TFreeSpace free = FFreeSpace(FTargetFolder);
    if (free.Bytes < 0) {
      Fail(QStringLiteral("The free space of %1 could not be read").arg(FTargetFolder));
      BeepAndShowMessage(2, SaveContext, 49);
      return false;
    }
    if (needed < free.Bytes)
      return true;
    Fail(QStringLiteral("Not enough free space on %1").arg(free.Volume));
    ShowSaveMessage(48, free.Volume, QString::number(needed - free.Bytes));
    return false;
  } catch (const std::exception &e) {
    Fail(QString::fromUtf8(e.what()));
    ShowSaveMessage(50, FErrorText);
    return false;
  }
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

bool TDBSaveForm::AllocateNetworkId() {
  try {
    TTable headers(TDatabase(FTargetFolder), TargetName(K::NT));
    headers.SetReadOnly(true);
    headers.Open();
    headers.Last();
    int id = headers.IsEmpty() ? FirstSavedId : headers.FieldByName(QStringLiteral("NETID")).AsInteger() + 1;
    const TDatabase working(FWorkingFolder);
    while (working.TableExists(MakeNetworkTableName(id)))
      ++id;
    if (!IsSavedNetworkId(id))
      throw EDBSave(QStringLiteral("The network database has no free network id left"));
    FTargetNetwork = id;
    FTargetState = BaseStateId;
    return true;
  } catch (const std::exception &e) {
    Fail(QString::fromUtf8(e.what()));
    ShowSaveMessage(18, FErrorText);
    return false;
  }
}

bool TDBSaveForm::AllocateStateId() {
  try {
    TTable headers(TDatabase(FTargetFolder), TargetName(K::NT));
    headers.SetReadOnly(true);
    headers.Open();
    headers.SetRange({FTargetNetwork}, {FTargetNetwork});
    headers.Last();
    int id = headers.IsEmpty() ? BaseStateId + 1 : headers.FieldByName(QStringLiteral("STATEID")).AsInteger() + 1;
    const TDatabase working(FWorkingFolder);
    while (working.TableExists(MakeStateTableName(QStringLiteral("ED"), FTargetNetwork, id)))
      ++id;
    if (id > LastSavedId)
      throw EDBSave(QStringLiteral("Network %1 has no free data state id left").arg(FTargetNetwork));
    FTargetState = id;
    return true;
  } catch (const std::exception &e) {
    Fail(QString::fromUtf8(e.what()));
    ShowSaveMessage(18, FErrorText);
    return false;
  }
}

QStringList TDBSaveForm::WorkingTablesToRename() const {
  const TDatabase working(FWorkingFolder);
  QStringList names;
  if (FMode == smNewNetwork) {
    names << MakeNetworkTableName(FSourceNetwork) << MakeGraphicsTableName(FSourceNetwork)
          << MakeViewingOptionsTableName(FSourceNetwork) << MakeTextTableName(FSourceNetwork);
    if (IsWorkingId(FSourceNetwork))
      names << working.TableNames(QStringLiteral("ED") + IdText(FSourceNetwork) + QStringLiteral("??????.DB"));
    else
      names << MakeStateTableName(QStringLiteral("ED"), FSourceNetwork, FSourceState);
  } else {
    names << MakeStateTableName(QStringLiteral("ED"), FSourceNetwork, FSourceState);
  }
  for (const char *kind : {"SS", "SR", "ER"})
    names << MakeStateTableName(QString::fromLatin1(kind), FSourceNetwork, FSourceState);
  names.removeDuplicates();
  QStringList existing;
  for (const QString &name : names)
    if (working.TableExists(name))
      existing << name;
  return existing;
}

// Characters 3 to 8 of a working table name are its network id, 9 to 14 its state id.
QString TDBSaveForm::RenamedTableName(const QString &name) const {
  QString renamed = name;
  renamed.replace(2, 6, IdText(FTargetNetwork));
  if (name.size() > 12 && !IsWorkingId(FSourceNetwork))
    renamed.replace(8, 6, IdText(FTargetState));
  return renamed;
}

bool TDBSaveForm::RenameWorkingTables() {
  const TDatabase working(FWorkingFolder);
  for (const QString &name : WorkingTablesToRename()) {
    const QString renamed = RenamedTableName(name);
    try {
      working.RenameTable(name, renamed);
      FRenamed.emplace_back(name, renamed);
    } catch (const std::exception &e) {
      Fail(QString::fromUtf8(e.what()));
      ShowSaveMessage(19, renamed, name, FErrorText);
      RestoreWorkingTableNames();
      return false;
    }
  }
  FWorkingNetwork = FTargetNetwork;
  FWorkingState = FTargetState;
  return true;
}

void TDBSaveForm::RestoreWorkingTableNames() {
  const TDatabase working(FWorkingFolder);
  for (auto it = FRenamed.rbegin(); it != FRenamed.rend(); ++it) {
    try {
      working.RenameTable(it->second, it->first);
    } catch (const std::exception &e) {
      ShowSaveMessage(19, it->first, it->second, QString::fromUtf8(e.what()));
    }
  }
  FRenamed.clear();
  FWorkingNetwork = FSourceNetwork;
  FWorkingState = FSourceState;
}

bool TDBSaveForm::SetUpDatabases() {
  try {
    for (const QString &folder : {FWorkingFolder, FTargetFolder})
      if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw EDBSave(QStringLiteral("The database folder %1 does not exist").arg(folder));
    FWorkingDB = std::make_unique<TDatabase>(FWorkingFolder, &TSession::Default(),
                                             QStringLiteral("DB%1").arg(++ConnectionCounter));
    FTargetDB = std::make_unique<TDatabase>(FTargetFolder, &TSession::Default(),
                                            QStringLiteral("DB%1").arg(++ConnectionCounter));
    return true;
  } catch (const std::exception &e) {
    Fail(QString::fromUtf8(e.what()));
    ShowSaveMessage(25, FErrorText);
    return false;
  }
}

QString TDBSaveForm::WorkingName(K kind) const {
  const QString code = NetworkTableKindCode(kind);
  if (IsStateKeyedKind(kind))
    return MakeStateTableName(code, FWorkingNetwork, FWorkingState);
  return code + IdText(FWorkingNetwork) + QStringLiteral(".DB");
}

QString TDBSaveForm::TargetName(K kind) const {
  return FTargetName + QLatin1Char('_') + NetworkTableKindCode(kind) + QStringLiteral(".DB");
}

// Every table caches its updates, so that nothing reaches a file before the whole save
// has succeeded. A copy into another database leaves the working tables alone.
bool TDBSaveForm::OpenTables() {
  try {
    for (K kind : NetworkTableKinds) {
      const int i = int(kind);
      const bool optional = kind == K::SS || kind == K::SR || kind == K::ER || kind == K::VO;
      const QString workingName = WorkingName(kind);
      if (optional && !FWorkingDB->TableExists(workingName))
        continue;
      FWorkingTables[i] = std::make_unique<TTable>(*FWorkingDB, workingName);
      FTargetTables[i] = std::make_unique<TTable>(*FTargetDB, TargetName(kind));
      if (FMode == smOtherDatabase)
        FWorkingTables[i]->SetReadOnly(true);
      else
        FWorkingTables[i]->SetCachedUpdates(true);
      FTargetTables[i]->SetCachedUpdates(true);
      FWorkingTables[i]->Open();
      FTargetTables[i]->Open();
    }
    if (FMode == smNewNetwork && IsWorkingId(FSourceNetwork)) {
      const QString pattern = QStringLiteral("ED") + IdText(FWorkingNetwork) + QStringLiteral("??????.DB");
      for (const QString &name : FWorkingDB->TableNames(pattern)) {
        if (name.mid(8, 6) <= QStringLiteral("000000"))
          continue;
        auto table = std::make_unique<TTable>(*FWorkingDB, name);
        table->SetReadOnly(true);
        table->Open();
        FOtherStateElements.push_back(std::move(table));
      }
    }
    return true;
  } catch (const std::exception &e) {
    Fail(QString::fromUtf8(e.what()));
    CloseTables();
    ShowSaveMessage(20, FErrorText);
    return false;
  }
}

bool TDBSaveForm::StartSaveThread() {
  try {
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
    SaveFailureCount = 0;
    FThread = std::make_unique<TDBUpdateThread>(std::move(job), FHost, this, [this] { SaveThreadTerminated(); });
    ++SaveRunningCount;
    return true;
  } catch (const std::exception &e) {
    Fail(QString::fromUtf8(e.what()));
    ShowSaveMessage(21, FErrorText);
    return false;
  }
}

void TDBSaveForm::SaveThreadTerminated() {
  FThread->wait();
  --SaveRunningCount;
  CloseTables();
  if (SaveFailureCount == 0) {
    FSaved = true;
    FHost.StepProgress();
    try {
      if (FMode == smNewNetwork)
        RemoveOtherStateRows();
      if (FMode != smOtherDatabase)
        FHost.RenumberWindows(FSourceNetwork, FSourceState, FNewStateName, FNewNetworkName, FTargetState,
                              FTargetNetwork);
      FHost.RefreshExplorer();
    } catch (const std::exception &e) {
      ShowSaveMessage(27, QString::fromUtf8(e.what()));
    }
    DeleteOtherStateTables();
  } else {
    // The database may hold the save while the working copy is not marked: the window
    // keeps its names and marks, so nothing it holds is lost.
    if (FThread->WorkingCopyUnmarked())
      ShowSaveMessage(27, QStringLiteral("the working copy could not be marked as saved"));
    RestoreWorkingTableNames();
  }
  FormClose();
}

// The working tables of the new network keep only the saved state.
void TDBSaveForm::RemoveOtherStateRows() {
  try {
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
    removeRows(MakeNetworkTableName(FTargetNetwork),
               [&](TTable &t) { return recTypeOf(t) == RecTypeDataState && stateOf(t) != state; });
    removeRows(MakeTextTableName(FTargetNetwork),
               [&](TTable &t) { return recTypeOf(t) >= RecTypeStateText && stateOf(t) != state; });
    removeRows(MakeStateTableName(QStringLiteral("SS"), FTargetNetwork, FTargetState),
               [&](TTable &t) { return stateOf(t) != state; });
  } catch (const std::exception &e) {
    ShowSaveMessage(37, QString::fromUtf8(e.what()));
  }
}

// Once their rows are saved with the new network, the other states' working element
// tables of an unsaved network are no longer needed.
void TDBSaveForm::DeleteOtherStateTables() {
  if (FMode != smNewNetwork || !IsWorkingId(FSourceNetwork))
    return;
  try {
    const TDatabase working(FWorkingFolder);
    const QString pattern = QStringLiteral("ED") + IdText(FTargetNetwork) + QStringLiteral("??????.DB");
    for (const QString &name : working.TableNames(pattern))
      if (name.mid(8, 6) > QStringLiteral("000000"))
        working.DeleteTable(name);
  } catch (const std::exception &e) {
    ShowSaveMessage(26, QString::fromUtf8(e.what()));
  }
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
  FHost.HideProgress();
  emit SaveEnded(FSaved);
  deleteLater();
}

void TDBSaveForm::Fail(const QString &text) { FErrorText = text; }
