#pragma once

#include "foundation/StepRunner.h"
#include "netdb/core/NetworkTableSet.h"

#include <QString>
#include <functional>
#include <vector>

class TDatabase;
class TNetworkStateWindow;

// The steps of a load, a new network and a working-table deletion. The code of the step
// that failed is kept by the loader (Told); the new-network path shows it.
inline constexpr int StepPrepareElementTable = 2001;
inline constexpr int StepTemplateFileFirst = 2002; // inside a template copy, per file
inline constexpr int StepNetworkTemplate = 2006;
inline constexpr int StepNetworkRow = 2007;
inline constexpr int StepStateRow = 2008;
inline constexpr int StepGraphicsTemplate = 2009;
inline constexpr int StepTextTemplate = 2011;
inline constexpr int StepTextRows = 2012;
inline constexpr int StepSetupTemplate = 2014;
inline constexpr int StepSetupRows = 2015;
inline constexpr int StepViewingTemplate = 2016;
inline constexpr int StepViewingRows = 2017;
inline constexpr int StepSummaryTemplate = 2018;
inline constexpr int StepElementResultsTemplate = 2020;
inline constexpr int StepNewNetworkTemplate = 2030; // NT; then GR, TX, ED, VO, SS
inline constexpr int StepNewNetworkOpen = 2036;
inline constexpr int StepNewNetworkRow = 2037;
inline constexpr int StepNewStateRow = 2038;
inline constexpr int StepDeleteFileFirst = 2100; // deleting the files of a working table
inline constexpr int StepSavePrepare = 2100;     // a save finding what is loaded

// The study type asked with a load: none, load flow, the arc-flash study, the stored
// protection graph; a run of type 5 loads the element results of all its stages.
inline constexpr int StudyTypeNone = 0;
inline constexpr int StudyTypeLoadFlow = 1;
inline constexpr int StudyTypeAllStages = 5;
inline constexpr int StudyTypeArcFlash = 9;
inline constexpr int StudyTypeProtectionGraph = 99;

// What of a network state the working database holds: the network (its NT table with the
// network row), the state (the network, the state row and its ED table) and a stored study
// run (the state and the run's summary row in its SR table), in a working database. Errors
// of the tables raise.
struct TLoadedState {
  bool Network = false;
  bool State = false;
  bool Results = false;
};
TLoadedState FindLoadedState(const TDatabase &working, int networkId, int stateId, int studyType, int studySeq,
                             int studyStage);

// True while a loader exists (a load, a new network, a copy or a deletion of working
// tables is under way); the main window disables its menus meanwhile.
bool LoadFlag();

// Working sets that exist in no network database take ids from 900000 upward: the first
// that no working table of the working database claims.

// The first network id with no working NT table.
int FirstFreeWorkingNetworkId(const TDatabase &working);
// The first data-state id of a network with no working ED table of the network and id.
int FirstFreeWorkingStateId(const TDatabase &working, int networkId);

// Copies a network and one of its data states from the current network database into the
// working database, kind by kind, and makes the working sets that exist in no network
// database yet (a new network, a state copied as a new network or as a new data state).
// A loader lives for one operation. The load's progress goes to the main window's status
// bar through the network-state host, and to whatever a subclass shows (the load form).
//
// Every operation runs a table of steps; a failure is told with a message of the catalogue,
// its step code noted, and the operation returns false: callers fail without a second
// message.
class TNetworkStateLoader {
public:
  TNetworkStateLoader();
  virtual ~TNetworkStateLoader();
  TNetworkStateLoader(const TNetworkStateLoader &) = delete;
  TNetworkStateLoader &operator=(const TNetworkStateLoader &) = delete;

  // Loads a network state with a stored study run (study type 0: none). Network 0 and
  // state 0 make a new network instead and hand back its id.
  bool LoadNetworkState(int &networkId, int stateId, int studyStage, int studySeq, int studyType);
  // The names of the loaded network and state from the working NT table; empty when missing.
  void GetNames(QString &networkName, QString &stateName);
  // Deletes the working tables of a state, with those of its network when asked.
  // Each one that cannot be deleted is told; false when any could not.
  bool DiscardWorkingTables(int networkId, int stateId, bool withNetwork);

  // Records the ids and the study, finds what is loaded already and, in create mode 1,
  // makes the working element table of a state that is not loaded.
  bool Prepare(int networkId, int stateId, int createMode, int studyStage, int studySeq, int studyType);

  // A new empty network in the working database; its id is left in NetworkId().
  bool CreateNewNetwork();
  // A working copy of a loaded state as the base state of a new network; on success the
  // arguments hold the new network id and state 0.
  bool CopyAsNewNetwork(int &networkId, int &stateId, bool keepElementResults);
  // A working copy of a loaded state as a new child state of its network; on success the
  // argument holds the new state id.
  bool CopyAsNewDataState(int networkId, int &stateId);

  int NetworkId() const { return FNetworkId; }
  int StateId() const { return FStateId; }
  const QString &NetworkText() const { return FNetworkText; }
  const QString &StateText() const { return FStateText; }
  int StudyType() const { return FStudyType; }
  int StudySeq() const { return FStudySeq; }
  int StudyStage() const { return FStudyStage; }
  bool NetworkLoaded() const { return FNetworkLoaded; }
  bool StateLoaded() const { return FStateLoaded; }
  bool ResultsLoaded() const { return FResultsLoaded; }
  int FailedStep() const { return FFailedStep; }

protected:
  // The load's progress: a caption and a step count, each step done, the end. These tell the
  // network-state host; a subclass that shows the progress itself calls them too.
  virtual void ShowProgress(const QString &caption, int steps);
  virtual void StepProgress();
  virtual void HideProgress();

private:
  void SetIds(int networkId, int stateId);
  // Notes the step of a failure and tells it; true when there was none.
  bool Told(const Result<void> &outcome);
  // The copy of a template and of a working table, failing with `step` as the value the
  // public operations show.
  Result<void> CopyTemplate(TNetworkTableKind kind, const QString &networkText, const QString &stateText, int step);
  Result<void> CopyWorkingTable(TNetworkTableKind kind, int fromNetwork, int fromState, int toNetwork, int toState);
  Result<void> DeleteWorkingTable(TNetworkTableKind kind, int networkId, int stateId);
  Result<void> PrepareElementTable(int createMode);
  // A kind's working table made from its template and filled: left as it stands when it is
  // there and keepWhenPresent says so.
  Result<void> LoadKind(TNetworkTableKind kind, bool keepWhenPresent, const QString &stateText, int templateStep,
                        const std::function<Result<void>(const QString &name)> &fill);
  Result<void> LoadNetworkRows();
  Result<void> LoadGraphics();
  Result<void> LoadText();
  Result<void> LoadElementData();
  Result<void> LoadStudySetups();
  Result<void> LoadViewingOptions();
  Result<void> LoadStudyResults();
  Result<void> LoadElementResults();
  std::vector<TStep> NewNetworkSteps();
  std::vector<TStep> NewNetworkRekeySteps(int newId, int stateId, bool keepElementResults);

  int FNetworkId = 0;
  int FStateId = 0;
  QString FNetworkText;
  QString FStateText;
  int FStudyType = 0;
  int FStudySeq = 0;
  int FStudyStage = 0;
  bool FNetworkLoaded = false;
  bool FStateLoaded = false;
  bool FResultsLoaded = false;
  int FFailedStep = 0;
};

// Loads a network state and shows it in a diagram window: a new one, or in mode 2 the
// window given; a stored study run of the state is shown on it or offered for a re-run.
// Returns whether the load succeeded.
bool OpenNetworkState(int networkId, int stateId, int studyType, TNetworkStateWindow *window, int mode,
                      int studySeq);
// Deletes the working tables of a state (and of its network when asked) through a loader
// of its own.
void DiscardNetworkState(int networkId, int stateId, bool withNetwork);
// Deletes every table file in the working folder (start-up and shut-down).
void ClearWorkingFolder();
// Points the aliases of the network, working and configuration databases at their folders
// (start-up); a configuration folder that is missing ends the program.
bool ConnectDatabaseComponents();
