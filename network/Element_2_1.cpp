/*
 * Adapts the branch handling to polylines with a second result label and no symbol. Loading checks
 * the label positions once the base class has loaded the element, and drawing adds label 2 to the
 * base drawing. A drag erases, shifts and redraws the line together with the label at the moved
 * end. LineMoveAllowed decides what can be dragged, and FinishBranchMove completes the move.
 */
#include "network/Element_2_1.h"

#include "network/Element_2_2.h"
#include "network/Elements.h"

#include "foundation/ElementTypes.h"

#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <algorithm>

TElement_2_1::TElement_2_1(int32_t typecode) : TElement_2(typecode) { SetLibraryKeyCount(1); }

QRect TElement_2_1::GetBoundingRect(const TDrawElementRec &rec) const {
  if (!rec.PointList || rec.LineSections < 1)
    return {};
  const TPointList &points = *rec.PointList;
  QPoint low = points[1], high = points[1];
  for (int k = 2; k <= std::min(rec.LineSections, MaxLineSections); ++k) {
    low = QPoint(std::min(low.x(), points[size_t(k)].x()), std::min(low.y(), points[size_t(k)].y()));
    high = QPoint(std::max(high.x(), points[size_t(k)].x()), std::max(high.y(), points[size_t(k)].y()));
  }
  // The size is the plain difference of the corners: low (10, 20) and high (40, 60) give 30 by 40.
  return QRect(low, QSize(high.x() - low.x(), high.y() - low.y()));
}

bool TElement_2_1::LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                               TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  if (!TElement_2::LoadElement(ed, gr, extent, forceNew, headers, drawn, hotspots))
    return false;
  // Relies on the base load having put the record into drawn and left ed on the element's row.
  CheckResultLabelPosition(*drawn.FindElement(Typecode(), ed.FieldByName("SEQNO").AsInteger()));
  return true;
}

void TElement_2_1::CheckResultLabelPosition(TDrawElementRec &rec) {
  TElement_2::CheckResultLabelPosition(rec);
  // A negative coordinate counts as not placed, and one is enough to have the whole position
  // computed again.
  if (rec.ResX[1] < 0 || rec.ResY[1] < 0) {
    PositionLineResultLabel(rec, 2);
    rec.Changed = 1;
  }
}

bool TElement_2_1::MoveAllowed(const TDrawElementRec &rec, int32_t kind, const TDrawRecordCollection &drawn) const {
  return LineMoveAllowed(rec, kind, drawn);
}

void TElement_2_1::DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected,
                               const QPoint &origin, double zoom, QPainter &canvas) {
  TElement_2::DrawElement(rec, header, selected, origin, zoom, canvas);
  DrawResultLabels(rec, header, selected, 2, origin, zoom, canvas);
}

void TElement_2_1::DragElement(TDrawElementRec &rec, const TElementHeaderRec &header, const TCanvasView *overview,
                               const QPoint &origin, double zoom, QPainter &canvas, int dx, int dy,
                               const TMoveEntryRec &entry) {
  if (entry.MoveMode == hkIdentifierLabel)
    return TElement_2::DragElement(rec, header, overview, origin, zoom, canvas, dx, dy, entry);
  DrawOnBoth(rec, header, overview, origin, zoom, canvas);
  ShiftDraggedPart(rec, dx, dy, entry);
  OrientLine(rec);
  const int32_t k = entry.HotspotKind;
  // ShiftDraggedPart moves only points when an end is dragged, so the label there is shifted here:
  // slot 0 for the first end, slot 1 for the last.
  if (k == 1 || k == rec.LineSections + 1) {
    rec.ResX[size_t(k == 1 ? 0 : 1)] += dx;
    rec.ResY[size_t(k == 1 ? 0 : 1)] += dy;
  }
  DrawOnBoth(rec, header, overview, origin, zoom, canvas);
}

bool TElement_2_1::FinishMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                              TMoveEntryRec &entry, TMoveDrop &drop, THotspotCollection &hotspots) {
  return FinishBranchMove(drawn, headers, moves, entry, drop, hotspots);
}

bool TElement_2_1::CanDelete(const TElementKeyRec &key, int32_t netId, int32_t stateId,
                             const TDrawRecordCollection &drawn, QString &reason) const {
  const TDrawElementRec *rec = drawn.FindElement(key.Typecode, key.SeqNo);
  // An empty reason means that deletion is allowed. An element without a drawing record is looked
  // up with subtype 0.
  reason = ReferencedElementReason(BranchControllerColumns, key, rec ? GetSubtype(*rec) : 0, netId, stateId, drawn);
  return reason.isEmpty();
}
