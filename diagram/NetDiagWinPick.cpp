#include "diagram/NetDiagWin.h"

#include "diagram/ZoomWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "network/Network.h"

#include <QApplication>

namespace {

// The kinds named in the prompt: each kind's name followed by a comma, or "element," for a
// set of more than three kinds.
QString PickPromptKinds(const TElementKindSet &types) {
  QString list;
  int count = 0;
  for (int32_t tc = tcBusbar; tc <= tcWinding4; ++tc)
    if (KindSetHas(types, tc)) {
      list += ElementTypeName(tc, 0) + QLatin1Char(',');
      ++count;
    }
  return count > 3 ? QStringLiteral("element,") : list;
}

qint64 PickDistanceSquared(QPoint a, QPoint b) {
  const qint64 dx = a.x() - b.x(), dy = a.y() - b.y();
  return dx * dx + dy * dy;
}

} // namespace

void TNetDiagWin::StartElementPick(QWidget *caller, TPickCallback callback, bool chooseEnd, bool energisedOnly,
                                   const TElementKindSet &types) {
  setEnabled(true);
  if (FOverview)
    FOverview->setEnabled(true);
  SetMode(ModePick);
  FPickCallback = std::move(callback);
  FPickCaller = caller;
  FPickTypes = types;
  FPickChooseEnd = chooseEnd;
  FPickEnergisedOnly = energisedOnly;
  SetPromptText(QStringLiteral("Select ") + PickPromptKinds(types) +
                QStringLiteral(" press <Esc> or mouse right button to finish"));
  FPickGreyWasShown = !energisedOnly || IsolatedAreasShown();
  if (!FPickGreyWasShown)
    SetIsolatedAreasShown(true);
  setFocus();
}

bool TNetDiagWin::CanPickHitItem() {
  if (!FHitItem || !KindSetHas(FPickTypes, FHitItem->Typecode))
    return false;
  if (FPickEnergisedOnly && IsElementDeenergised(FHitItem->Typecode, FHitItem->SeqNo)) {
    ShowStatus(GetMessageText(1, 0, 4002));
    return false;
  }
  return true;
}

void TNetDiagWin::PickClick() {
  const bool finishing = FMode == ModePickCancelled;
  if (!finishing && !CanPickHitItem()) {
    QApplication::beep();
    return;
  }
  // The callback may start another pick, so the one running is called through a copy.
  const TPickCallback callback = FPickCallback;
  uint8_t result = finishing ? 1 : 0;
  if (finishing) {
    if (callback)
      result = callback(0, 0, false);
  } else {
    const TDiagramItemRef hit = *FHitItem;
    const int32_t code = FPickChooseEnd && HasBranchEnds(hit.Typecode) ? NearerBranchEnd() : hit.Typecode;
    if (callback)
      result = callback(code, hit.SeqNo, true);
  }
  if (result == 0) {
    SetMode(ModePick);
    return;
  }
  if (result != 1)
    return;
  SetMode(FPreviousMode);
  if (FPickCaller) {
    FPickCaller->activateWindow();
    FPickCaller->setFocus();
  }
  if (FPickEnergisedOnly && !FPickGreyWasShown)
    SetIsolatedAreasShown(false);
  SetPromptText(QString());
}

int32_t TNetDiagWin::NearerBranchEnd() const {
  const int32_t tc = FHitItem ? FHitItem->Typecode : 0;
  const TDrawElementRec *rec =
      FHitItem && FNetwork->DrawRecords ? FNetwork->DrawRecords->FindElement(tc, FHitItem->SeqNo) : nullptr;
  if (!rec || !rec->PointList)
    return EndTypecode(tc, 2);
  const int32_t last = rec->LineSections;
  if (FHitItem->HotspotKind == 1)
    return EndTypecode(tc, 1);
  if (FHitItem->HotspotKind == last + 1)
    return EndTypecode(tc, 2);
  const TPointList &points = *rec->PointList;
  return PickDistanceSquared(FPickPoint, points[0]) < PickDistanceSquared(FPickPoint, points[size_t(last)])
             ? EndTypecode(tc, 1)
             : EndTypecode(tc, 2);
}
