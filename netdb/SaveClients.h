#pragma once

#include <QString>

#include <functional>

// What saving a network state asks of the windows around it. The diagram window whose
// network is saved and the main window with its explorer implement these; the save form,
// its thread and the save queue reach them only through here.

// The change flags of a diagram window, as bits.
inline constexpr int ChangeFlagGraphics = 1;
inline constexpr int ChangeFlagStudies = 2;
inline constexpr int ChangeFlagProtection = 4;
inline constexpr int ChangeFlagDataState = 8;  // switching and data-state changes
inline constexpr int ChangeFlagNetwork = 16;   // element data or a new network

// The diagram window whose network state is saved.
class TSaveWindow {
public:
  virtual ~TSaveWindow() = default;

  virtual int NetworkID() const = 0;
  virtual int DataStateID() const = 0;
  virtual QString NetworkName() const = 0;
  virtual QString DataStateName() const = 0;

  virtual int ChangeFlags() const = 0;
  virtual void ClearChangeFlags() = 0;
  // Writes the window's headers, texts and viewing options into its working tables;
  // false after the window has reported why it could not.
  virtual bool SaveDiagramGraphics() = 0;

  // The study whose results the window shows, and its result form: some study types
  // keep the form closed for reuse, others have it freed.
  virtual int ShownStudyType() const = 0;
  virtual void CloseResultForm() = 0;
  virtual void FreeResultForm() = 0;
  virtual void ClearDiagramResults() = 0;

  // Makes the window's state the base state of a new unsaved network that only this
  // window shows; afterwards NetworkID and DataStateID name the copy. False after the
  // window has reported why it could not.
  virtual bool MakeStateNewNetwork() = 0;
  // Whether other states were derived from the state, and whether the network has states
  // other than it (a failure to tell counts as yes).
  virtual bool StateHasDependants(int stateId) = 0;
  virtual bool HasOtherDataStates(int stateId) = 0;

  virtual QString Caption() const = 0;
  virtual void SetCaption(const QString &caption) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void Show() = 0;
  virtual void Close() = 0;
};

// The main window and the database explorer, as a save uses them.
class TSaveHost {
public:
  virtual ~TSaveHost() = default;

  // How many of the main window's diagram windows show the network.
  virtual int WindowsShowingNetwork(int networkId) const = 0;
  // Closes the open study forms that belong to the network state.
  virtual void CloseStudyForms(int networkId, int stateId) = 0;

  // The main window's progress display: shown with a text and a number of steps, reset
  // to a new text and maximum (an empty text keeps the label), stepped, hidden.
  virtual void ShowProgress(const QString &text, int steps) = 0;
  virtual void ResetProgress(const QString &text, int maximum) = 0;
  virtual void StepProgress() = 0;
  virtual void HideProgress() = 0;

  // Moves the open windows of the saved state to the ids and names it got.
  virtual void RenumberWindows(int sourceNetwork, int sourceState, const QString &newStateName,
                               const QString &newNetworkName, int targetState, int targetNetwork) = 0;
  virtual void RefreshExplorer() = 0;
  // The mode the database explorer is open in; 0 when it is closed.
  virtual int ExplorerMode() const = 0;
  // The explorer's save-as dialog for the window's network and state with a choice
  // preselected (0, 1 new network, 2 new data state); true when a save was started, which
  // calls ended with its outcome once it has ended.
  virtual bool ShowSaveNetworkAsDialog(TSaveWindow &window, int choice, std::function<void(bool saved)> ended) = 0;

  // The main window's closing flag: set when it waits for the save queue to close it.
  virtual bool Closing() const = 0;
  virtual void CancelClosing() = 0;
  virtual void CloseMainWindow() = 0;
};
