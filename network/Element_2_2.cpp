/*
 * Keeps a symbol on one segment of a branch polyline while the line is loaded, placed, edited,
 * dragged and saved. SymbolSegment counts from 1, so segment s runs from points[s - 1] to
 * points[s]; the STYLE field stores it. Edits of the points run in the base class first, then the
 * segment number is corrected, the symbol placed again where needed and its hotspot rebuilt.
 */
#include "network/Element_2_2.h"

#include "network/Elements.h"

#include "foundation/ElementTypes.h"

#include "network/core/DiagramCollections.h"
#include "network/core/HotspotCollection.h"
#include "network/core/SegmentColl.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <algorithm>

namespace {

// Counts from 1 and takes the later of two middle segments: 1, 2, 3 and 4 sections give 1, 2, 2
// and 3.
int32_t MiddleSegment(int32_t sections) { return sections / 2 + 1; }

} // namespace

// End points can always be dragged. A segment can be dragged only at an end with a device, where
// it stands for the end point, and only if the line has two or more sections. Join points stay:
// with four sections and a device at the first end, kind 2 is refused and kind 3 allowed.
bool LineMoveAllowed(const TDrawElementRec &rec, int32_t kind, const TDrawRecordCollection &drawn) {
  const int32_t n = rec.LineSections;
  if (kind == 1 || kind == n + 1)
    return true;
  const bool deviceAtFirst = HasDeviceAtBusbar(rec.Busbar1, rec, drawn);
  const bool deviceAtLast = HasDeviceAtBusbar(rec.Busbar2, rec, drawn);
  if (kind > SegmentHotspotBase) {
    if (n < 2)
      return false;
    return (kind == SegmentHotspotBase + 1 && deviceAtFirst) || (kind == SegmentHotspotBase + n && deviceAtLast);
  }
  if (kind >= 2 && kind <= n)
    return !((kind == 2 && deviceAtFirst) || (kind == n && deviceAtLast));
  return true;
}

TElement_2_2::TElement_2_2(int32_t typecode, int symbolBlockCount) : TElement_2(typecode, symbolBlockCount) {}

void TElement_2_2::LoadLineArray(TDrawElementRec &rec, TTable &ed, TTable &gr) {
  // The base load comes first because the stored segment is checked against LineSections. A null
  // STYLE becomes 0 and gives the middle segment, as does 5 on a line of three sections.
  TElement_2::LoadLineArray(rec, ed, gr);
  const TField &style = gr.FieldByName("STYLE");
  const int32_t segment = style.IsNull() ? 0 : style.AsInteger();
  // A stored segment the line does not have would put the symbol off the line.
  rec.SymbolSegment = segment >= 1 && segment <= rec.LineSections ? segment : MiddleSegment(rec.LineSections);
}

void TElement_2_2::SaveGraphicsRecord(TTable &gr, const TDrawElementRec &rec, int32_t netId,
                                      const TElementHeaderRec &header) {
  TElement_2::SaveGraphicsRecord(gr, rec, netId, header);
  gr.FieldByName("STYLE").SetAsInteger(rec.SymbolSegment);
}

void TElement_2_2::CentreSymbolSegment(TDrawElementRec &rec) { rec.SymbolSegment = MiddleSegment(rec.LineSections); }

TElementLinkRec *TElement_2_2::NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click) {
  TElementLinkRec *link = TElement_2::NewElement(adds, key, click);
  link->DrawRec->SymbolSegment = 1;
  link->Header->SymbolVariant = key.Subtype;
  PlaceSymbol(*link->DrawRec, *link->Header);
  return link;
}

// Dragging the symbol shifts both points of its segment, so an end segment is refused: it would
// pull an end off its busbar. With three sections the middle segment touches both join points, so
// a device at either end blocks it. On longer lines only segments 2 and n - 1 touch one; with n =
// 5, segment 3 is free.
bool TElement_2_2::MoveAllowed(const TDrawElementRec &rec, int32_t kind, const TDrawRecordCollection &drawn) const {
  if (kind != hkSymbol)
    return LineMoveAllowed(rec, kind, drawn);
  const int32_t n = rec.LineSections, s = rec.SymbolSegment;
  if (n <= 1 || s <= 1 || s >= n)
    return false;
  const bool deviceAtFirst = HasDeviceAtBusbar(rec.Busbar1, rec, drawn);
  const bool deviceAtLast = HasDeviceAtBusbar(rec.Busbar2, rec, drawn);
  if (n == 3)
    return !deviceAtFirst && !deviceAtLast;
  if (s == 2)
    return !deviceAtFirst;
  if (s == n - 1)
    return !deviceAtLast;
  return true;
}

void TElement_2_2::ClampMoveOffset(const TDrawElementRec &rec, int &dx, int &dy, const TMoveEntryRec &entry) const {
  const int32_t s = rec.SymbolSegment;
  if (entry.HotspotKind != hkSymbol || !rec.PointList || s < 1 || s > rec.LineSections)
    return TElement_2::ClampMoveOffset(rec, dx, dy, entry);
  // Each pass can only tighten the limit, so both points stay at zero or above: x values 20 and 60
  // cut dx = -40 to -20.
  for (const QPoint &p : {(*rec.PointList)[size_t(s - 1)], (*rec.PointList)[size_t(s)]}) {
    dx = std::max(dx, -p.x());
    dy = std::max(dy, -p.y());
  }
}

void TElement_2_2::RefreshSymbolHotspot(TDrawElementRec &rec, const TElementHeaderRec &header,
                                        THotspotCollection &hotspots) const {
  OrientLine(rec);
  AddSymbolHotspots(rec, header, rec.PointList ? GetDirection(*rec.PointList, rec.SymbolSegment) : 0,
                    header.SymbolVariant, hotspots);
}

void TElement_2_2::MarkModified(TDrawElementRec &rec, const TElementHeaderRec &header, THotspotCollection &hotspots,
                                bool pointAtStart) {
  TElement_2::MarkModified(rec, header, hotspots, pointAtStart);
  hotspots.RemoveHotspot(rec.Typecode, rec.SeqNo, hkSymbol);
  // A point added at the start raises the segment numbers by one, so the symbol's number rises
  // too, but not past the last segment.
  if (pointAtStart)
    rec.SymbolSegment = std::min(rec.SymbolSegment + 1, std::max(rec.LineSections, 1));
  PlaceSymbol(rec, header);
  RefreshSymbolHotspot(rec, header, hotspots);
}

void TElement_2_2::AddLineSegment(TDrawElementRec &rec, const TElementKeyRec &key, TTable &gr,
                                  THotspotCollection &hotspots, const TDrawRecordCollection &drawn) {
  // Copied because the base call changes the list, and the search below needs the old order.
  const TPointList before = rec.PointList ? *rec.PointList : TPointList{};
  TElement_2::AddLineSegment(rec, key, gr, hotspots, drawn);
  // The new point is the first that differs from the list before.
  int q = 1;
  // Going from A, B, C to A, X, B, C stops at q = 1. If no inner point differs, q ends at
  // LineSections.
  while (q < rec.LineSections && (*rec.PointList)[size_t(q)] == before[size_t(q)])
    ++q;
  TElementHeaderRec header;
  header.SymbolVariant = rec.Subtype;
  SymbolSegmentAfterAdd(rec, header, q);
  RefreshSymbolHotspot(rec, header, hotspots);
}

void TElement_2_2::InsertLinePoint(TDrawElementRec &rec, const QPoint &point, TTable &gr, int index, int32_t kind,
                                   THotspotCollection &hotspots, const TDrawRecordCollection &drawn) {
  const int32_t sections = rec.LineSections;
  TElement_2::InsertLinePoint(rec, point, gr, index, kind, hotspots, drawn);
  // An unchanged section count means that no point was inserted, so the symbol's segment is still
  // right.
  if (rec.LineSections == sections)
    return;
  TElementHeaderRec header;
  header.SymbolVariant = rec.Subtype;
  SymbolSegmentAfterInsert(rec, header, index);
  RefreshSymbolHotspot(rec, header, hotspots);
}

void TElement_2_2::DeleteLinePoint(TDrawElementRec &rec, const TElementHeaderRec &header, TTable &gr, int32_t kind,
                                   THotspotCollection &hotspots) {
  TElement_2::DeleteLinePoint(rec, header, gr, kind, hotspots);
  SymbolSegmentAfterDelete(rec, header, kind - 1);
  RefreshSymbolHotspot(rec, header, hotspots);
}

// Point q splits the old segment q in two. With the symbol on segment 2, q = 1 only renumbers it
// to 3, q = 2 puts it on the second part, now 3, and q = 3 keeps 2 but places it again.
void TElement_2_2::SymbolSegmentAfterAdd(TDrawElementRec &rec, const TElementHeaderRec &header, int q) {
  const int32_t s = rec.SymbolSegment;
  if (q < s) {
    ++rec.SymbolSegment;
  } else if (q == s) {
    ++rec.SymbolSegment;
    PlaceSymbol(rec, header);
  } else if (q == s + 1) {
    PlaceSymbol(rec, header);
  }
}

void TElement_2_2::SymbolSegmentAfterInsert(TDrawElementRec &rec, const TElementHeaderRec &header, int i) {
  const int32_t s = rec.SymbolSegment;
  if (i < s) {
    ++rec.SymbolSegment;
  } else if (i == s && rec.PointList) {
    const TPointList &points = *rec.PointList;
    const QPoint start = points[size_t(s - 1)], end = points[size_t(s + 1)];
    const QPoint middle((start.x() + end.x()) / 2, (start.y() + end.y()) / 2);
    const TSegment firstHalf(start.x(), start.y(), middle.x(), middle.y(), {rec.Typecode, rec.SeqNo});
    const QPoint inserted = points[size_t(i)];
    // The symbol goes to the longer part. Between (0, 0) and (100, 0), a point at (30, 0) lies on
    // the first half, so the symbol moves to the second part, 70 long; a point at (80, 0) leaves
    // it on the first, 80 long.
    if (firstHalf.HitTest(inserted.x(), inserted.y()))
      ++rec.SymbolSegment;
  }
  PlaceSymbol(rec, header);
}

// Deleting point k joins segments k and k + 1. With the symbol on segment 3, k = 1 renumbers it to
// 2, k = 2 removes its start and puts it on the joined segment 2, and k = 3 removes its end and
// leaves it on the joined segment 3.
void TElement_2_2::SymbolSegmentAfterDelete(TDrawElementRec &rec, const TElementHeaderRec &header, int k) {
  const int32_t s = rec.SymbolSegment;
  if (k < s - 1) {
    --rec.SymbolSegment;
  } else if (k == s - 1) {
    rec.SymbolSegment = std::max(s - 1, 1);
    PlaceSymbol(rec, header);
  } else if (k == s) {
    PlaceSymbol(rec, header);
  }
  rec.SymbolSegment = std::clamp(rec.SymbolSegment, 1, std::max(rec.LineSections, 1));
}

void TElement_2_2::DragElement(TDrawElementRec &rec, const TElementHeaderRec &header, const TCanvasView *overview,
                               const QPoint &origin, double zoom, QPainter &canvas, int dx, int dy,
                               const TMoveEntryRec &entry) {
  if (entry.MoveMode == hkIdentifierLabel)
    return TElement_2::DragElement(rec, header, overview, origin, zoom, canvas, dx, dy, entry);
  DrawOnBoth(rec, header, overview, origin, zoom, canvas);
  ShiftDraggedPart(rec, dx, dy, entry);
  OrientLine(rec);
  // Runs on the shifted and oriented line but before the second drawing, so that the image on
  // screen matches the record with which the next call erases it.
  AdjustAfterDrag(rec, header, dx, dy, entry);
  DrawOnBoth(rec, header, overview, origin, zoom, canvas);
}

bool TElement_2_2::FinishMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                              TMoveEntryRec &entry, TMoveDrop &drop, THotspotCollection &hotspots) {
  return FinishBranchMove(drawn, headers, moves, entry, drop, hotspots);
}
