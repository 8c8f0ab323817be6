#pragma once

#include "netdb/core/NetworkTableSet.h"

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <array>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

class TSaveHost;
class TField;
class TTable;
class QVariant;
using TFieldAssignment = std::vector<std::pair<int, QVariant>>;

// The save threads running (raised and lowered on the user-interface thread only).
extern std::atomic<int> SaveRunningCount;

// How a save thread ended, as far as the network database and the working copy are concerned.
enum class TSaveOutcome {
  NotSaved,    // the network database and the working copy are as they were
  Saved,       // both hold the save
  CopyBehind,  // the network database holds the save; the working copy could not follow and
               // still carries the change marks of before (or, after a second failure, some)
  Unknown,     // the network database's commit failed and could not be read again: it holds
               // the save whole or not at all; the working copy is as it was
};

// The four ways a network state is saved back.
enum TSaveMode {
  smNewNetwork = 1,    // as a new network of the current database, state 0
  smNewDataState = 2,  // as a new data state of its network
  smInPlace = 3,       // over the state it was loaded from
  smOtherDatabase = 4, // as a new network of another database; the working copy is left alone
};

// What every written row is stamped with.
struct TSaveStamp {
  double DataVersion = 0;
  QString UserId;
  QDate Today;
};

// Called after each working row a phase has dealt with (the kind and the row's number
// from 1); what it raises fails the phase like any other error.
using TSaveRowObserver = std::function<void(TNetworkTableKind kind, int row)>;

// Everything a save thread works on. The tables are open and belong to the save form;
// a working table that does not exist (SS, SR, ER, VO) is null, and so is its target.
// Every table caches its updates: the thread applies them only when every phase has
// succeeded, the network database's in one transaction over its files first, then the
// working copy's marks.
struct TSaveJob {
  int Mode = smInPlace;
  int SourceNetwork = 0;
  int SourceState = 0;
  int TargetNetwork = 0;
  int TargetState = 0;
  QString NewStateName;
  QString NewNetworkName;
  TSaveStamp Stamp;
  // In the order of NetworkTableKinds.
  std::array<TTable *, 8> Working{};
  std::array<TTable *, 8> Target{};
  // Element tables of the other states of an unsaved network, whose rows go into the
  // target element table with the network's new id (new network only).
  std::vector<TTable *> OtherStateElements;
  TSaveRowObserver RowObserver;
};

// The program's only worker thread: copies the rows of a working network state into its
// network database, phase by phase. It reaches the user interface only through queued
// calls on `ui` (phase start, progress step, the error box).
class TDBUpdateThread : public QThread {
  Q_OBJECT
public:
  // Starts the thread at once; `terminated` runs on `ui`'s thread after the thread's work
  // has ended, and is in place before the work begins.
  TDBUpdateThread(TSaveJob job, TSaveHost &host, QObject *ui, std::function<void()> terminated);
  ~TDBUpdateThread() override;
  // What the save came to; read once the thread has finished.
  TSaveOutcome Outcome() const { return FOutcome; }

protected:
  void run() override;

private:
  // What becomes of one working row.
  enum class TRowAction {
    Nothing,
    DropWorking,       // removed from the working table only
    DropBoth,          // removed from the target when found there, and from the working table
    Append,            // stamped and appended to the target
    Write,             // stamped and written over the target row found by key, else appended
    WriteExisting,     // stamped and written over the target row found by key, if any
    Overwrite,         // written over the target row found by key, if any, unstamped
    OverwriteOrAppend, // written over the target row found by key, else appended, unstamped
    Copy,              // copied to the target with its new ids; the working row is left alone
    StoreDeletion,     // stamped and stored as the saved state's own deleted row in place of
                       // that state's rows of the element; removed from the working table
  };
  struct TRowFacts {
    int Control = 0;
    int RecType = 0;
    int StateId = 0;
  };

  // The working table's fields a written row is marked in, found once for each phase
  // (nullptr where the table has none).
  struct TMarkerFields {
    TMarkerFields() = default;
    explicit TMarkerFields(TTable &working);
    TField *RecType = nullptr;
    TField *StateId = nullptr;
    TField *Control = nullptr;
    TField *NetId = nullptr;
    TField *PState = nullptr;
    TField *Version = nullptr;
    TField *RecDate = nullptr;
    TField *ChangeId = nullptr;
  };

  TSaveOutcome Execute();
  void ShareUpdates();
  void Sides(std::vector<TTable *> &targets, std::vector<TTable *> &working) const;
  void FindOriginalState();
  bool RunPhase(TNetworkTableKind kind);
  bool CopyOtherStateElementData();
  TSaveOutcome ApplyAll();
  bool TargetHoldsSave();
  bool MarkWorkingCopy();
  void ReleaseTargets();
  bool Selected(TNetworkTableKind kind, const TRowFacts &row, int net) const;
  TRowAction Decide(TNetworkTableKind kind, const TRowFacts &row) const;
  void Perform(TNetworkTableKind kind, TRowAction action, const TRowFacts &facts, TTable &working, TTable &target);
  TFieldAssignment Preparation(TNetworkTableKind kind, const TRowFacts &row) const;
  void PrepareRow(TNetworkTableKind kind, const TRowFacts &row, TTable &working);
  bool FindTargetRow(TNetworkTableKind kind, TTable &working, TTable &target);
  void StoreDeletion(TTable &working, TTable &target);
  void CopyRowAndPost(TTable &working, TTable &target);
  void SetCopiedColumns(TNetworkTableKind kind, TTable &target, const TRowFacts &row);
  void ShowPhase(const QString &text, int rows, bool keepText);
  void StepProgress();
  void FlushProgress();
  void ShowError(const QString &text);

  TSaveJob FJob;
  TSaveOutcome FOutcome = TSaveOutcome::NotSaved;
  TMarkerFields FMarkers; // of the phase running
  TSaveHost &FHost;
  QObject *FUi;
  int FKeptState = 0;
  // Twenty updates a second move a progress bar smoothly; a slow or busy machine then still
  // sends few calls.
  static constexpr int ProgressIntervalMs = 50;
  QElapsedTimer FLastProgress;
  int FPendingSteps = 0;
};
