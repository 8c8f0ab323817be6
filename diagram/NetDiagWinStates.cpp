// Moving a window to a data state or a network of its own before an edit that would reach
// states derived from the one shown.
#include "diagram/NetDiagWin.h"

#include "diagram/ResultsInvalidation.h"
#include "diagram/ZoomWin.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "shell/MainAppWin.h"

namespace {

// Child states are derived only in networks numbered below this. The value stands as it has
// always stood, although saved networks are numbered up to 899999, so a saved network from
// here on is refused too.
constexpr int ChildStateNetworkLimit = 90000;

} // namespace

bool TNetDiagWin::NewChildDataState() {
  if (NetworkID() >= ChildStateNetworkLimit) {
    BeepAndShowMessage(2, 2000, 47);
    return false;
  }
  if (!ConfirmDiscardChanges())
    return false;
  ClearDiagramResults(true);
  // A state that exists only in the working database has nothing derived from it yet.
  if (FStateId >= FirstWorkingId)
    return true;
  TWaitCursor cursor;
  try {
    int state = FStateId;
    // The loader has told why when it fails; the window stays on its state.
    if (!TNetworkStateLoader().CopyAsNewDataState(NetworkID(), state))
      return false;
    RenameState(NetworkID(), state, NetworkName(), FStateName);
    InvalidateAllStudyResults(*this);
    // One of the two calls that replace the flags: the user has settled the parent's changes
    // first, and the child state's copy is all there is to save.
    SetChangeFlag(ChangeFlagDataState);
    FOwner.UpdateDiagramCaptions();
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextArgs(5, 2000, 210, {}, {}, MessageOf(e));
    return false;
  }
}

bool TNetDiagWin::MakeStateNewNetwork() {
  if (!ConfirmDiscardChanges())
    return false;
  ClearDiagramResults(true);
  TWaitCursor cursor;
  try {
    int networkId = NetworkID();
    int stateId = FStateId;
    TNetworkStateLoader loader;
    if (!loader.CopyAsNewNetwork(networkId, stateId, true))
      return false;
    if (FOwner.WindowsShowingNetwork(NetworkID()) > 1 && !TakeOwnNetwork(networkId, stateId)) {
      loader.DiscardWorkingTables(networkId, stateId, true);
      return false;
    }
    RenameState(networkId, stateId, NetworkName(), FStateName);
    // The other call that replaces the flags: a detached state is a network never saved, and
    // that is all its flags say.
    SetChangeFlag(ChangeFlagNetwork);
    FOwner.UpdateDiagramCaptions();
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextArgs(5, 2000, 209, {}, {}, MessageOf(e));
    return false;
  }
}

// The other windows keep the network object they share; this one takes a copy of its drawn
// records under the new id, in a network slot of its own. False when the copy failed (the
// network has shown why).
bool TNetDiagWin::TakeOwnNetwork(int networkId, int stateId) {
  int slot = 0;
  if (!FOwner.FindFreeNetworkSlot(slot))
    throw Exception(QStringLiteral("Every network slot of the main window is taken"));
  auto network = std::make_unique<TNetwork>(slot, networkId);
  if (FNetwork->DrawRecords && !network->CopyDrawRecords(*FNetwork->DrawRecords))
    return false;
  network->NetworkName = FNetwork->NetworkName.left(40);
  network->Extent = FNetwork->Extent;
  network->RefreshSegments();
  // The copy's network row holds the key's place as last saved, and no load lists its
  // voltages: the key shows the copied busbars' voltages where the shared one stands now.
  TNetworkKey_VoltageLevel &key = *network->VoltageLevelKey;
  const TNetworkKey_VoltageLevel &shown = *FNetwork->VoltageLevelKey;
  key.Rebuild(WorkingTableName(TNetworkTableKind::ED, networkId, stateId));
  key.SetLeft(shown.GetLeft());
  key.SetTop(shown.GetTop());
  key.SetVisible(shown.Visible());
  FNetwork = network.get();
  NetworkSlots()[size_t(slot - 1)] = std::move(network);
  if (FOverview) {
    FOverview->ComputeScale();
    FOverview->FormPaint();
  }
  return true;
}

bool TNetDiagWin::ConfirmSharedDiagramEdit() {
  if (!HasOtherDataStates(FStateId))
    return true;
  if (MessageDialog(TMessageKind::Warning, GetMessageText(5, 2000, 205), mbOK | mbCancel, mbNone,
                    QStringLiteral("KAVRO")) != mbOK)
    return false;
  return MakeStateNewNetwork();
}
