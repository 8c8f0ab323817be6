#pragma once

#include <QString>

// The diagram windows and the main window sit above the network database layer. What the
// load, the save and the working-set operations ask of them goes through these two
// interfaces; the main window installs its side when it is created.

// One diagram window showing a network state.
class TNetworkStateWindow {
public:
  virtual ~TNetworkStateWindow() = default;
  // The change flags of the window: 1 graphics, 2 study results or set-up, 4 protection
  // devices and links, 8 switching and data state, 16 element data or a new network.
  virtual int ChangeFlags() const = 0;
  // Shows the stored results of a study run on the diagram (option: how they are shown).
  virtual void ShowResults(int studyType, int studySeq, int option) = 0;
  // Clears the diagram's results and opens the stored protection graph of a run.
  virtual void LoadProtectionGraph(int studySeq) = 0;
  // Queues a run of the study, which starts once the current event has finished.
  virtual void QueueStudyRun(int studyType, int studySeq) = 0;
  virtual void GiveFocus() = 0;
};

// The main window and the services of other subsystems it brings with it.
class TNetworkStateHost {
public:
  virtual ~TNetworkStateHost() = default;

  // The progress shown in the main window's status bar.
  virtual void ShowProgress(const QString &caption, int steps) = 0;
  virtual void StepProgress() = 0;
  virtual void HideProgress() = 0;

  virtual TNetworkStateWindow *ActiveDiagramWindow() const = 0;
  virtual void SetActiveDiagramWindow(TNetworkStateWindow *window) = 0;
  // Opens the state in a new diagram window and makes it the active one; none when no
  // window could be opened.
  virtual TNetworkStateWindow *Open(int networkId, int stateId, const QString &stateName,
                                    const QString &networkName) = 0;
  virtual void UpdateDiagramCaptions() = 0;
  // Clears the active window's change flags, closes it and leaves no window active.
  virtual void CloseActiveDiagramWindow() = 0;

  // The network data-entry dialog on a page; true when it was closed with OK.
  virtual bool EditNetworkData(int networkId, int stateId, int flag, int pageIndex) = 0;
  // Checks the library keys of the network's elements against its libraries, showing
  // what it finds; false when the network should not be opened.
  virtual bool CheckNetworkLibraryKeys(int networkId) = 0;
  // A text of the arc-flash study's own messages.
  virtual QString ArcFlashCommonMessage(int group, int number) = 0;
};

// The host in use; none until the main window installs one (tools and tests that load
// without windows).
TNetworkStateHost *NetworkStateHost();
// Installs a host (nullptr: none) and returns the one it replaces.
TNetworkStateHost *SetNetworkStateHost(TNetworkStateHost *host);
