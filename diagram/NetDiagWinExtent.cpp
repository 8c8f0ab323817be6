/*
 * Keeps the diagram's extent, the window's scroll bars and the clickable hot spots in step with
 * what is drawn. Hot spots are rebuilt from the network's drawn records through the handler of
 * each element type, and the extent is then taken from the hot spots, the summary box and the
 * voltage level key. The order is therefore records, hot spots, extent, painting, as scaling the
 * diagram shows. The extent belongs to the network, so windows showing the same network share it.
 */
#include "diagram/NetDiagWin.h"

#include "foundation/MessageBoxes.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/core/ElementColl.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"

#include <algorithm>
#include <cmath>

namespace {

// Room left beyond the rightmost and lowest item, so that nothing sits on the window's edge.
constexpr int DiagramExtentMargin = 30;
// Where the search for the top-left of the drawn items starts.
constexpr int DrawnExtentStart = 999999;

} // namespace

void TNetDiagWin::RecalcDiagramExtent() {
  QPoint extent = FHotspots->GetExtent();
  if (FSummaryPanel && !FSummaryPanel->isHidden()) {
    // The panel's size is in screen pixels while its position is in diagram units, so the size is
    // divided by the zoom. A panel 300 pixels wide at zoom 1.5 covers 200 units; placed at x = 100
    // it ends at 300, and the stored extent is at least 330 with the margin.
    const QPoint boxEnd = FSummaryBoxPos + QPoint(int(std::lround(FSummaryPanel->width() / FView.Zoom)),
                                                  int(std::lround(FSummaryPanel->height() / FView.Zoom)));
    extent = {std::max(extent.x(), boxEnd.x()), std::max(extent.y(), boxEnd.y())};
  }
  if (VoltageLevelKeyShown()) {
    const TNetworkKey &key = *FNetwork->VoltageLevelKey;
    extent = {std::max(extent.x(), key.Right()), std::max(extent.y(), key.Bottom())};
  }
  FNetwork->Extent = extent + QPoint(DiagramExtentMargin, DiagramExtentMargin);
  UpdateScrollBars();
}

// Without any item the top-left stays at the search's start, beyond the extent: there is
// nothing to print.
QRect TNetDiagWin::GetDrawnExtent() const {
  int left = DrawnExtentStart, top = DrawnExtentStart;
  for (int i = 0; i < FHotspots->Count(); ++i) {
    const THotspotRec &spot = FHotspots->GetItem(i);
    left = std::min(left, spot.Left);
    top = std::min(top, spot.Top);
  }
  if (VoltageLevelKeyShown()) {
    left = std::min(left, FNetwork->VoltageLevelKey->GetLeft());
    top = std::min(top, FNetwork->VoltageLevelKey->GetTop());
  }
  if (FSummaryPanel && !FSummaryPanel->isHidden()) {
    left = std::min(left, FSummaryBoxPos.x());
    top = std::min(top, FSummaryBoxPos.y());
  }
  // Only the top-left is searched for here. The other corner is the stored extent, margin
  // included, so RecalcDiagramExtent must have run since the last change.
  return QRect(QPoint(left, top), QPoint(FNetwork->Extent.x(), FNetwork->Extent.y()));
}

void TNetDiagWin::UpdateHotSpots(const TDrawElementRec &rec) {
  const TElementHeaderRec *header = FHeaders->FindElement(rec.Typecode, rec.SeqNo);
  TElement *handler = header ? ElementHandler(rec.Typecode) : nullptr;
  if (!handler)
    return;
  // The old spots go first; otherwise a moved element could still be hit at its former place.
  handler->DeleteHotspots({rec.Typecode, rec.SeqNo, rec.Subtype, hkSymbol}, *FHotspots);
  handler->RefreshHotspots(rec, *header, *FHotspots);
}

void TNetDiagWin::LoadElementRows(TTable &elements, TTable &graphics) {
  // The current row's typecode picks the handler; a row whose type has none is skipped.
  TElement *handler = ElementHandler(int32_t(elements.FieldByName(QStringLiteral("TYPECODE")).AsInteger()));
  if (handler && FNetwork->DrawRecords)
    handler->LoadElement(elements, graphics, FNetwork->Extent, false, *FHeaders, *FNetwork->DrawRecords, *FHotspots);
}

void TNetDiagWin::UpdateAllHotSpots() {
  if (!FNetwork->DrawRecords)
    return;
  try {
    // An exception ends the walk, so records not yet reached keep their previous hot spots.
    FNetwork->DrawRecords->Walk([this](TDrawElementRec &rec) { UpdateHotSpots(rec); }, true);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.UpdateAllHotSpots"), QStringLiteral("Error updating hotspots"),
                         MessageOf(e));
  }
}

// Scaling moves the shared drawn records, so every window on the network rebuilds its own hot
// spots from them; a failure leaves the diagram as far as it got.
void TNetDiagWin::ScaleDiagram(float fx, float fy) {
  try {
    FNetwork->ScaleDiagram(*FHeaders, *FHotspots, fx, fy);
    FNetwork->SaveGraphics(*FHeaders);
    // Needs the hot spots as scaled above, since the extent is measured from them.
    RecalcDiagramExtent();
    SetChangeFlag(FChangeFlags | ChangeFlagGraphics);
    PaintAndShow();
    for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot) {
      auto *other = dynamic_cast<TNetDiagWin *>(FOwner.GetDiagramWindow(slot));
      if (!other || other == this || other->FNetwork != FNetwork)
        continue;
      // The extent was already renewed through the shared network, so the other window needs only
      // its hot spots and scroll bars. Errors in its hot spots are caught inside that call and do
      // not stop the remaining windows.
      other->UpdateAllHotSpots();
      other->UpdateScrollBars();
      other->SetChangeFlag(other->FChangeFlags | ChangeFlagGraphics);
      other->PaintAndShow();
    }
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.ScaleDiagram"), QStringLiteral("Error scaling diagram"),
                         MessageOf(e));
  }
}

void TNetDiagWin::None() { ShowInfoMessage(QStringLiteral("This function is not yet implemented in KAVRO.")); }
