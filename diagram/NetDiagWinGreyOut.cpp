/*
 * Shows which parts of the network are isolated by greying them out. The analysis works on the
 * drawn records and leaves its result as a greyed-out bit in the element headers, while GreyState
 * in the viewing options says whether the display is on. Switching goes through
 * ToggleIsolatedAreas, which keeps bits, state, button and picture together.
 */
#include "diagram/GreyOutAnalysis.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ZoomWin.h"
#include "foundation/ElementTypes.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "shell/MainAppWin.h"

#include <QAction>

bool TNetDiagWin::IsolatedAreasShown() const {
  return FNetwork && FNetwork->ViewingOptions && FNetwork->ViewingOptions->GreyState;
}

void TNetDiagWin::RefreshGreyOut(bool repaint) {
  // The first test is also false without a network or viewing options, so FNetwork can be used
  // after it.
  if (!IsolatedAreasShown() || !FNetwork->DrawRecords)
    return;
  TGreyOutAnalysis().Run(*FNetwork->DrawRecords, *FHeaders, FShownStudyType == stProtectionCoordination);
  if (!repaint)
    return;
  if (FOverview)
    FOverview->update();
  PaintAndShow();
}

void TNetDiagWin::ToggleIsolatedAreas() {
  if (!FNetwork || !FNetwork->ViewingOptions)
    return;
  const bool shown = IsolatedAreasShown();
  if (shown)
    TGreyOutAnalysis::ClearGreyOut(*FHeaders);
  else if (FNetwork->DrawRecords)
    TGreyOutAnalysis().Run(*FNetwork->DrawRecords, *FHeaders, FShownStudyType == stProtectionCoordination);
  FNetwork->ViewingOptions->GreyState = !shown;
  if (FOverview)
    FOverview->update();
  if (QAction *button = FOwner.Command(QStringLiteral("SBut_IsolatedAreas")))
    button->setChecked(!shown);
  PaintAndShow();
  SetChangeFlag(ChangeFlags() | 1);
}

void TNetDiagWin::SetIsolatedAreasShown(bool shown) {
  // Asking for the state already shown does nothing, so the diagram is not marked as changed.
  if (shown != IsolatedAreasShown())
    ToggleIsolatedAreas();
}

bool TNetDiagWin::IsElementDeenergised(int32_t typeCode, int32_t seqNo) {
  const TElementHeaderRec *header = FHeaders->FindElement(typeCode, seqNo);
  if (!header)
    return false;
  // The greyed-out bits are filled in only while the display is on, so the query switches it on
  // and leaves it on.
  if (!IsolatedAreasShown())
    ToggleIsolatedAreas();
  if (header->DisplayFlags & dfGreyedOut)
    return true;
  if (typeCode < tcWinding1 || typeCode > tcWinding1 + 3 || !FNetwork->DrawRecords)
    return false;
  // A winding fed only through an open switch on it counts as de-energised although the
  // analysis leaves it live.
  const TDrawRecordCollection &drawn = *FNetwork->DrawRecords;
  // Relies on the records being grouped by typecode: the loop ends at the first one that is not a
  // switch. A negative start index becomes 0.
  for (int i = std::max(0, drawn.IndexOfFirstTypeCode(tcSwitch)); i < drawn.Count(); ++i) {
    const TDrawElementRec &rec = *drawn.GetItem(i);
    if (rec.Typecode != tcSwitch)
      break;
    if (rec.ParentTypecode != typeCode || rec.ParentSeqNo != seqNo)
      continue;
    const TElementHeaderRec *sw = FHeaders->FindElement(tcSwitch, rec.SeqNo);
    if (sw && !(sw->DisplayFlags & dfGreyedOut) && IsSwitchStatusOpen(sw->SymbolVariant))
      return true;
  }
  return false;
}
