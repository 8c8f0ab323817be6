// Cut and Delete of one element: the questions about the data states that would see the
// removal, the removal itself and what the window and the other windows of the network do after.
#include "diagram/NetDiagWin.h"

#include "diagram/FrameOps.h"
#include "diagram/PropertyPopups.h"
#include "diagram/ResultsInvalidation.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "netdb/SaveClients.h"
#include "network/Network.h"
#include "network/ProtectionDevice.h"
#include "network/core/ElementColl.h"

#include <memory>

namespace {

// The change flag a removal of the kind sets; switches, tap changers and other kinds reach the
// protection results, which go out of date.
int RemovalChangeFlag(int typeCode) {
  switch (typeCode) {
  case tcTapChanger:
  case tcSwitch:
    return ChangeFlagDataState;
  case tcProtectionDevice:
    return ChangeFlagProtection;
  case tcText:
    return ChangeFlagGraphics;
  default:
    return ChangeFlagNetwork;
  }
}

} // namespace

bool TNetDiagWin::CheckStateBeforeRemoval(int typeCode) {
  if (typeCode == tcProtectionDevice || typeCode == tcText)
    return true;
  if (typeCode == tcTapChanger || typeCode == tcSwitch) {
    if (!AskDependantStatesQuestion(typeCode))
      return false;
  } else if (HasOtherDataStates(FStateId) &&
             (!ConfirmYesNo(GetMessageText(5, 2000, 207)) || !MakeStateNewNetwork())) {
    return false;
  }
  ClearDiagramResults(true);
  return true;
}

bool TNetDiagWin::RemoveHitElement() {
  if (!FHitItem || !FNetwork->DrawRecords)
    return false;
  const TElementKeyRec key = *FHitItem;
  const bool sitsOnParent = key.Typecode == tcSwitch || key.Typecode == tcProtectionDevice;
  TElementKeyRec parent{};
  if (sitsOnParent)
    if (const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(key.Typecode, key.SeqNo))
      parent = {rec->ParentTypecode, rec->ParentSeqNo, 0, 0};
  const std::vector<int> popups = PopupsOfDrawnElements(NetworkID());
  if (!FNetwork->DeleteElement(FStateId, key, *FHeaders, *FHotspots, *FProtLinks))
    return false;
  ClosePopupsOfRemovedElements(popups);
  FSelectedItem.reset();
  if (key.Typecode == tcProtectionDevice)
    UpdateProtectionGroups(*FHeaders, *FNetwork->DrawRecords, *FHotspots);
  if (key.Typecode != tcText)
    InvalidateProtectionResults(*this);
  if (sitsOnParent && parent.Typecode > 0 && FNetwork->DrawRecords->FindElement(parent.Typecode, parent.SeqNo))
    FSelectedItem = std::make_unique<TDiagramItemRef>(parent);
  const int flag = RemovalChangeFlag(key.Typecode);
  SetChangeFlag(FChangeFlags | flag);
  RefreshGreyOut(true);
  PaintAndShow();
  for (TNetDiagWin *other : OtherWindowsOfNetwork(*this, FOwner))
    other->RemoveDeletedHeaders(NetworkID(), flag);
  return true;
}

// The word of the question is the command's own; a cut copies before anything goes, and a copy
// that fails removes nothing.
void TNetDiagWin::RemoveHitElementAsked(bool cut) {
  if (!FHitItem)
    return;
  TElementKeyRec key = *FHitItem;
  if (!FNetwork->ConfirmElementRemoval(key, *FHeaders, cut ? QStringLiteral("Cut") : QStringLiteral("Delete")))
    return;
  // A data form left open would show, and could save, an element that is gone.
  if (key.Typecode != tcText)
    CloseElementDataForms();
  // The network may have asked which of stacked devices is meant.
  FHitItem = std::make_unique<TDiagramItemRef>(key);
  if (!CheckStateBeforeRemoval(key.Typecode))
    return;
  if (cut) {
    try {
      CopyElementToClipboard(true);
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
      return;
    }
  }
  RemoveHitElement();
}

void TNetDiagWin::CutClick() { RemoveHitElementAsked(true); }

void TNetDiagWin::DeleteClick() { RemoveHitElementAsked(false); }
