#pragma once

#include "foundation/StepRunner.h"
#include "netdb/DBUpdateThread.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/base/Exception.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDatabase;
class TSaveHost;
class TSaveWindow;
class TTable;

KAVRO_EXCEPTION(EDBSave, Exception)

// The free space of the volume holding a folder, and the volume's name for messages.
// Bytes is negative when the space could not be read.
struct TFreeSpace {
  qint64 Bytes = -1;
  QString Volume;
};
using TFreeSpaceQuery = std::function<TFreeSpace(const QString &folder)>;
// The file system's answer.
TFreeSpace VolumeFreeSpace(const QString &folder);

// The hidden form that saves a network state from the working database back into a
// network database. It prepares the save on the user-interface thread (target ids, the
// renamed working tables, two private connections and their sixteen tables), starts the
// save thread, and finishes when the thread has ended; then it closes and says so. Its owner
// frees it after that (never from inside SaveEnded: the form is still finishing then).
// A save that fails before the network database's commit leaves the network database and
// the working copy (its rows, their change marks and the working table names) as they were.
// The network database's commit decides: once it is made, the save counts as made, and a
// working copy that cannot follow it is made again from the network database (or the user
// is told to open the network again), so that saving again never saves it twice.
class TDBSaveForm : public QObject {
  Q_OBJECT
public:
  explicit TDBSaveForm(TSaveHost &host, QObject *parent = nullptr);
  ~TDBSaveForm() override;

  // Modes 1 to 3 into the current network database. True when the save thread was
  // started; the rows are in place when the form has closed.
  bool SaveAs(TSaveWindow *window, int sourceNetwork, const QString &newStateName, const QString &newNetworkName,
              int mode, int sourceState);
  // Mode 4: a copy as a new network of the database whose tables are
  // otherFolder/otherName + "_NT.DB" and so on.
  bool SaveToDatabase(TSaveWindow *window, int sourceNetwork, const QString &otherFolder, const QString &otherName,
                      const QString &newStateName, const QString &newNetworkName, int sourceState);

  // What written rows are stamped with: the data version, the user and today. By
  // default the program settings' user, data version 0 and the day of the save.
  void SetStamp(const TSaveStamp &stamp) { FStamp = stamp; }
  void SetFreeSpaceQuery(TFreeSpaceQuery query) { FFreeSpace = std::move(query); }
  void SetRowObserver(TSaveRowObserver observer) { FRowObserver = std::move(observer); }

  int TargetNetwork() const { return FTargetNetwork; }
  int TargetState() const { return FTargetState; }
  // The step code of a failed step that records one; 0 when none has.
  int FailedStep() const { return FFailedStep; }

  // The save steps, in the order SaveAs runs them; each shows its own message.
  bool PrepareSave(int sourceNetwork, int sourceState, const QString &newStateName, const QString &newNetworkName,
                   int mode);
  bool CheckFreeSpace();
  bool SetUpDatabases();
  bool OpenTables();
  bool StartSaveThread();
  // Closes the tables and connections, hides the progress and ends the save.
  void FormClose();
  bool Closed() const { return FClosed; }
  // Whether the save was made: its rows are in the network database.
  bool Saved() const { return FSaved; }

signals:
  // The save has ended (true when its rows are in place).
  void SaveEnded(bool saved);

private:
  void FormCreate();
  // Notes and tells a failed step, keeping its text for the save's own message; true when
  // there was none.
  bool Told(const Result<void> &outcome);
  Result<void> FreeSpace();
  void CheckSaveMode() const;
  std::vector<TStep> TargetSteps();
  void ConnectDatabases();
  void OpenTablePairs();
  void StartThread();
  void SeparateSharedNetwork();
  void AllocateNetworkId();
  void AllocateStateId();
  Result<void> RenameWorkingTables();
  void RestoreWorkingTableNames();
  QStringList WorkingTablesToRename() const;
  QString RenamedTableName(const QString &name) const;
  void SaveThreadTerminated();
  void FinishSave();
  bool CatchUpWorkingCopy();
  void DeleteStaleWorkingTables(bool stateOnly);
  void RemoveOtherStateRows();
  void DeleteOtherStateTables();
  void CloseTables();
  QString WorkingName(TNetworkTableKind kind) const;
  QString TargetName(TNetworkTableKind kind) const;
  void Fail(const QString &text);

  TSaveHost &FHost;
  TSaveWindow *FWindow = nullptr;
  int FMode = 0;
  int FSourceNetwork = 0;
  int FSourceState = 0;
  int FTargetNetwork = 0;
  int FTargetState = 0;
  // The ids naming the working tables the thread reads: the target ids once the tables
  // are renamed, the source ids when nothing is renamed.
  int FWorkingNetwork = 0;
  int FWorkingState = 0;
  QString FNewStateName;
  QString FNewNetworkName;
  QString FTargetFolder;
  QString FTargetName;
  QString FOtherFolder;
  QString FOtherName;
  QString FWorkingFolder;
  QString FErrorText;
  TSaveStamp FStamp;
  TFreeSpaceQuery FFreeSpace;
  TSaveRowObserver FRowObserver;
  std::vector<std::pair<QString, QString>> FRenamed; // (old, new)
  std::unique_ptr<TDatabase> FWorkingDB;
  std::unique_ptr<TDatabase> FTargetDB;
  std::array<std::unique_ptr<TTable>, 8> FWorkingTables;
  std::array<std::unique_ptr<TTable>, 8> FTargetTables;
  std::vector<std::unique_ptr<TTable>> FOtherStateElements;
  std::unique_ptr<TDBUpdateThread> FThread;
  int FFailedStep = 0;
  bool FSaved = false;
  bool FClosed = false;
  bool FOtherSaveRunning = false;
};
