#pragma once

#include <QString>

class QWidget;
class TNetworkStateWindow;
class TSaveHost;
class TSaveWindow;

// What the database explorer and the database dialogs ask of the main window that lies above
// them: its diagram windows, its progress display, the current network database, its queued
// action and its Network Explorer button. The main window installs itself as the host.
class TExplorerHost {
public:
  virtual ~TExplorerHost() = default;

  // Whether the network is shown in a diagram window, and whether one of those has unsaved
  // changes.
  virtual bool IsNetworkOpen(int networkId) const = 0;
  virtual bool IsNetworkModified(int networkId) const = 0;
  // The active diagram window, with the network state and the study it shows; null when
  // none is active.
  struct TShownStudy {
    int NetworkId = 0;
    int StateId = 0;
    int StudyType = 0;
    int StudySeq = 0;
  };
  virtual TNetworkStateWindow *ActiveDiagramWindow(TShownStudy &shown) const = 0;

  virtual void BeginProgress(const QString &text, int steps) = 0;
  virtual void StepProgress() = 0;
  virtual void EndProgress() = 0;

  // Makes the database current; false, the previous one current still, when it cannot be.
  virtual bool OpenNetworkDatabase(const QString &name, const QString &folder) = 0;
  // Queues one of the main window's actions (1 zips the current database).
  virtual void SetActionTimerEnabled(int action) = 0;
  // The Network Explorer button pressed and its menu item checked while the explorer is open.
  virtual void SetExplorerButtonDown(bool down) = 0;
  // What a save from the explorer's save dialogs asks of the main window.
  virtual TSaveHost &SaveHost() = 0;
  // The export form of a network state of a database; false when it is not available.
  virtual bool ShowNetworkExport(int networkId, int stateId, const QString &databaseName, const QString &folder) = 0;
  // The window the explorer's dialogs are shown over.
  virtual QWidget *MainWidget() = 0;
};

// The host in use; none until the main window installs one.
TExplorerHost *ExplorerHost();
// Installs a host (nullptr: none) and returns the one it replaces.
TExplorerHost *SetExplorerHost(TExplorerHost *host);
