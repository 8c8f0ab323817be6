#pragma once

#include <deque>
#include <functional>
#include <memory>

class TDBSaveForm;
class TSaveHost;
class TSaveWindow;

// Diagram windows closed with "save": each is queued, marked and disabled, and saved one
// at a time from the main window's timer, which calls ProcessSaveQueue on every tick. A
// window is closed only once its save has ended well, in place or through the save-as
// dialog; one whose save could not start or failed is given back to the user, open and with
// its changes, and a main window waiting to close stays open.
class TSaveQueue {
public:
  explicit TSaveQueue(TSaveHost &host);
  ~TSaveQueue();
  TSaveQueue(const TSaveQueue &) = delete;
  TSaveQueue &operator=(const TSaveQueue &) = delete;

  // The window's close query calls this after the user chose to save.
  void QueueWindowSave(TSaveWindow *window);
  void ProcessSaveQueue();

  bool IsEmpty() const { return FEntries.empty(); }
  int Count() const { return int(FEntries.size()); }
  // True while a queued window's save is being started.
  bool Starting() const { return FStarting; }

  // The save a window's change flags call for: in place (0), or the save-as dialog with
  // its choice preselected (0 none, 1 new network, 2 new data state) when the window's
  // network or state has never been saved, or when an in-place save would change states
  // that depend on the saved one.
  struct TSaveChoice {
    bool InPlace = true;
    int DialogChoice = 0;
  };
  static TSaveChoice ChooseSave(TSaveWindow &window);

private:
  // A window leaves the queue when its save has ended or could not start.
  enum class TEntryState { Queued, Started };
  struct TEntry {
    TSaveWindow *Window;
    TEntryState State;
  };
  // The outcome of the head window's save, told by the save when it has ended.
  enum class TOutcome { Pending, Saved, NotSaved };
  bool SaveQueuedWindow(TSaveWindow &window);
  std::function<void(bool saved)> OutcomeReceiver();
  void GiveBack(TSaveWindow &window);

  TSaveHost &FHost;
  std::deque<TEntry> FEntries;
  // The save form of the window being saved, until its save has ended.
  std::unique_ptr<TDBSaveForm> FForm;
  // Shared with the save, which may end after the queue has gone.
  std::shared_ptr<TOutcome> FOutcome;
  bool FStarting = false;
};
