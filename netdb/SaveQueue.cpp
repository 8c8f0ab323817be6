#include "netdb/SaveQueue.h"

#include "netdb/DBSaveForm.h"
#include "netdb/DBUpdateThread.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkIds.h"

namespace {

// The explorer modes in which it saves or deletes networks itself.
bool ExplorerChangesDatabase(int mode) { return mode >= 3 && mode <= 8; }

constexpr int ChoiceNone = 0;
constexpr int ChoiceNewNetwork = 1;
constexpr int ChoiceNewDataState = 2;

} // namespace

TSaveQueue::TSaveQueue(TSaveHost &host) : FHost(host) {}

TSaveQueue::~TSaveQueue() = default;

void TSaveQueue::QueueWindowSave(TSaveWindow *window) {
  FEntries.push_back({window, TEntryState::Queued});
  window->SetCaption(window->Caption() + QStringLiteral(" SAVING "));
  window->SetEnabled(false);
}

void TSaveQueue::ProcessSaveQueue() {
  if (FStarting || SaveRunningCount != 0 || FEntries.empty() || ExplorerChangesDatabase(FHost.ExplorerMode()))
    return;
  TEntry &head = FEntries.front();
  TSaveWindow &window = *head.Window;
  if (head.State == TEntryState::Queued) {
    if (SaveQueuedWindow(window)) {
      head.State = TEntryState::Started;
    } else {
      FEntries.pop_front();
      FOutcome.reset();
      GiveBack(window);
    }
    return;
  }
  // No save runs; the head window's save has ended once it has told its outcome (a save
  // that ends shows its messages before it tells). A failed save left the network database
  // and the window's working copy as they were: the window stays open with its changes.
  if (!FOutcome || *FOutcome == TOutcome::Pending)
    return;
  const bool saved = *FOutcome == TOutcome::Saved;
  FEntries.pop_front();
  FForm.reset();
  FOutcome.reset();
  if (!saved) {
    GiveBack(window);
    return;
  }
  window.ClearChangeFlags();
  window.Close();
  if (FHost.Closing() && FEntries.empty())
    FHost.CloseMainWindow();
}

std::function<void(bool saved)> TSaveQueue::OutcomeReceiver() {
  FOutcome = std::make_shared<TOutcome>(TOutcome::Pending);
  return [outcome = FOutcome](bool saved) { *outcome = saved ? TOutcome::Saved : TOutcome::NotSaved; };
}

// A main window waiting to close no longer does: the user has the window back to decide.
void TSaveQueue::GiveBack(TSaveWindow &window) {
  window.SetEnabled(true);
  window.SetCaption(window.NetworkName().trimmed() + QStringLiteral(" : ") + window.DataStateName().trimmed());
  window.Show();
  FHost.CancelClosing();
}

TSaveQueue::TSaveChoice TSaveQueue::ChooseSave(TSaveWindow &window) {
  const int net = window.NetworkID();
  const int state = window.DataStateID();
  const int flags = window.ChangeFlags();
  // Never saved: only a save as a new network or state gives it ids of the database.
  if (IsWorkingId(net))
    return {false, ChoiceNewNetwork};
  if (flags < ChangeFlagDataState)
    return IsWorkingId(state) ? TSaveChoice{false, ChoiceNewDataState} : TSaveChoice{true, ChoiceNone};
  if (flags < ChangeFlagNetwork)
    return IsWorkingId(state) || window.StateHasDependants(state) ? TSaveChoice{false, ChoiceNewDataState}
                                                                   : TSaveChoice{true, ChoiceNone};
  return IsWorkingId(state) || window.HasOtherDataStates(state) ? TSaveChoice{false, ChoiceNewNetwork}
                                                                : TSaveChoice{true, ChoiceNone};
}

bool TSaveQueue::SaveQueuedWindow(TSaveWindow &window) {
  FStarting = true;
  struct TClear {
    bool &Flag;
    ~TClear() { Flag = false; }
  } clear{FStarting};
  try {
    if (!window.SaveDiagramGraphics())
      return false;
    const TSaveChoice choice = ChooseSave(window);
    if (choice.InPlace) {
      FForm = std::make_unique<TDBSaveForm>(FHost);
      QObject::connect(FForm.get(), &TDBSaveForm::SaveEnded, FForm.get(), OutcomeReceiver());
      const bool started =
          FForm->SaveAs(&window, window.NetworkID(), QString(), QString(), smInPlace, window.DataStateID());
      if (!started)
        FForm.reset();
      return started;
    }
    if (!window.SaveDiagramGraphics())
      return false;
    return FHost.ShowSaveNetworkAsDialog(window, choice.DialogChoice, OutcomeReceiver());
  } catch (const std::exception &) {
    // Each step has reported its own failure.
    return false;
  }
}
