/*
 * Places, draws, moves and deletes elements that run as a polyline between two busbars. Placing
 * starts in NewElement and goes on through DragNewElement for mouse movement and AcceptDrop for
 * clicks, with its progress kept in the link's BranchValues. Moving starts in SnapshotForMove,
 * which fills a move entry; ShiftDraggedPart and FinishBranchMove then work from the hotspot kind
 * in that entry. Screen drawing is exclusive-or, so points and colour may change only between an
 * erasing and a redrawing pass.
 */
#include "network/Element_2.h"

#include "network/ElementDraw.h"
#include "network/Elements.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "network/core/HitCollection.h"
#include "network/core/SegmentColl.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QPainter>
#include <QVariant>

#include <algorithm>

namespace {

constexpr int32_t NewLineLength = 50;

// The value of the busbar row's column; false when the busbar has no row.
bool BusbarValue(TTable &busbars, int32_t seqNo, const char *column, double &value) {
  // Locate makes the found row the current one and the read below depends on that, so nothing may
  // move the table in between.
  if (!busbars.Locate(QStringLiteral("TYPECODE;SEQNO"), {tcBusbar, seqNo}))
    return false;
  value = busbars.FieldByName(column).AsFloat();
  return true;
}

// Whether both busbars have rows and equal values in the column.
bool BusbarsAgree(TTable *busbars, int32_t first, int32_t second, const char *column) {
  double a = 0, b = 0;
  return busbars && BusbarValue(*busbars, first, column, a) && BusbarValue(*busbars, second, column, b) &&
         FloatsEqual(a, b, 0);
}

// Why a branch whose first end is on busbar first cannot end on busbar second; empty when it
// can. A busbar without a row cannot show that it matches, so it is refused as well.
QString ConnectionRefusal(TTable *busbars, int32_t first, int32_t second) {
  if (first == second)
    return QStringLiteral("Cannot connect both ends of element to the same busbar.");
  if (!BusbarsAgree(busbars, first, second, "REALVAL1"))
    return QStringLiteral("Both ends of the element must be connected to busbars of the same voltage.");
  if (!BusbarsAgree(busbars, first, second, "REALVAL2"))
    return QStringLiteral("Both ends of the element must be connected to busbars of the same frequency.");
  return {};
}

// Both parent fields must match: elements are keyed by type code and sequence number together, so
// the number alone could belong to another type.
bool IsFittedDevice(const TDrawElementRec &device, const TDrawElementRec &rec) {
  return (device.Typecode == tcSwitch || device.Typecode == tcProtectionDevice) &&
         device.ParentTypecode == rec.Typecode && device.ParentSeqNo == rec.SeqNo;
}

// The result labels take three consecutive kinds from hkResultLabel1. SnapshotBranch uses this
// test to spot drags that leave the polyline and its devices in place.
bool IsLabelOrMarker(int32_t kind) {
  return (kind >= hkResultLabel1 && kind < hkResultLabel1 + 3) || kind == hkDocumentMarker ||
         kind == hkWithstandSymbol;
}

} // namespace

TElement_2::TElement_2(int32_t typecode, int symbolBlockCount) : TElement(typecode, symbolBlockCount) {}

// A click at (100, 200) gives points (100, 200) and (100, 250), as y grows downwards in Qt.
TElementLinkRec *TElement_2::NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click) {
  TElementLinkRec *link = TElement::NewElement(adds, key, click);
  TDrawElementRec &rec = *link->DrawRec;
  rec.PointList.emplace();
  rec.LineSections = 1;
  (*rec.PointList)[0] = click;
  (*rec.PointList)[1] = click + QPoint(0, NewLineLength);
  return link;
}

void TElement_2::DragNewElement(TElementLinkRec &link, int dx, int dy, const TCanvasView *overview,
                                const QPoint &origin, double zoom, QPainter &canvas) {
  if (!link.DrawRec || !link.Header || !link.DrawRec->PointList)
    return;
  // Erasing needs the points as they were last drawn, so it comes before they are shifted.
  EraseBeforeDrag(link, overview, origin, zoom, canvas);
  TDrawElementRec &rec = *link.DrawRec;
  TPointList &points = *rec.PointList;
  const QPoint shift(dx, dy);
  if (link.BranchValues[FirstEndValue]) {
    points[size_t(std::clamp(link.BranchValues[CurrentPointValue], 0, MaxLineSections))] += shift;
    CentreSymbolSegment(rec);
  } else {
    points[0] += shift;
    points[1] += shift;
  }
  PlaceSymbol(rec, *link.Header);
  DrawOnBoth(rec, *link.Header, overview, origin, zoom, canvas);
}

// Connect may change both the points and the header's colour, so the old image is erased before it
// runs and the new one drawn after. Without a canvas the click still takes effect on the records.
bool TElement_2::AcceptDrop(TElementLinkRec &link, TPlacingClick &click) {
  if (!link.DrawRec || !link.Header)
    return false;
  const bool drawing = click.View.Canvas != nullptr;
  const auto redraw = [&] {
    if (drawing)
      DrawOnBoth(*link.DrawRec, *link.Header, click.Overview, click.View.Origin, click.View.Zoom, *click.View.Canvas);
  };
  redraw();
  const bool placed = Connect(link, click);
  redraw();
  return placed;
}

// Works in three stages: connect the first end, add points, connect the second end. From the first
// connection on, current and LineSections rise together, so both give the index of the loose last
// point. True comes back only from the click that connects the second end.
bool TElement_2::Connect(TElementLinkRec &link, TPlacingClick &click) {
  TDrawElementRec &rec = *link.DrawRec;
  if (!rec.PointList) {
    rec.PointList.emplace();
    rec.LineSections = 1;
  }
  TPointList &points = *rec.PointList;
  int32_t &current = link.BranchValues[CurrentPointValue];
  int32_t &firstEnd = link.BranchValues[FirstEndValue];
  const bool onBusbar = IsBusbarBodyHit(click.Hit);
  if (!firstEnd) {
    if (!onBusbar)
      return false;
    link.Header->Colour = click.Headers ? GetBusbarColour(click.Hit.SeqNo, *click.Headers) : 0;
    rec.LineSections = 1;
    points[0] = points[1] = click.Point;
    current = 1;
    rec.Busbar1 = click.FirstEndBusbar = click.Hit.SeqNo;
    firstEnd = 1;
    return false;
  }
  if (!onBusbar) {
    // Below the maximum, current + 1 is at most MaxLineSections, so the write below stays inside
    // the point list.
    if (rec.LineSections >= MaxLineSections) {
      ShowInfoMessage(QStringLiteral("The maximum number of segments has been reached you must now connect the "
                                     "element to a busbar."));
      return false;
    }
    // The loose point stays where the last drag left it and a new one starts at the click: with
    // one section, points[2] is set and current and LineSections both become 2.
    points[size_t(current + 1)] = click.Point;
    ++current;
    ++rec.LineSections;
    return false;
  }
  const QString refusal = ConnectionRefusal(click.ElementTable, rec.Busbar1, click.Hit.SeqNo);
  if (!refusal.isEmpty()) {
    ShowInfoMessage(refusal);
    return false;
  }
  // The loose point itself becomes the second end, so the closing click adds no section.
  points[size_t(rec.LineSections)] = click.Point;
  rec.Busbar2 = click.SecondEndBusbar = click.Hit.SeqNo;
  StraightenLine(points, rec.LineSections, true, 0);
  if (click.Drawn)
    SnapToBusbar(rec, *click.Drawn);
  // Comes last because straightening and snapping can still move the points that the symbol
  // position is computed from.
  PlaceSymbol(rec, *link.Header);
  return true;
}

void TElement_2::SnapToBusbar(TDrawElementRec &rec, const TDrawRecordCollection &drawn) {
  if (!rec.PointList || rec.LineSections < 1)
    return;
  if (const TDrawElementRec *first = drawn.FindElement(tcBusbar, rec.Busbar1))
    SnapPointToBusbar(rec, 0, *first);
  if (const TDrawElementRec *second = drawn.FindElement(tcBusbar, rec.Busbar2))
    SnapPointToBusbar(rec, rec.LineSections, *second);
}

// Segments are numbered from 1, so segment 1 touches the first busbar and segment LineSections the
// second. On a line of one section both tests apply, and a device at either end is enough to
// refuse.
bool TElement_2::CanInsertLinePoint(const TDrawElementRec &rec, int32_t kind, int index,
                                    const TDrawRecordCollection &drawn) const {
  const bool nextToDevice = (index == 1 && HasDeviceAtBusbar(rec.Busbar1, rec, drawn)) ||
                            (index == rec.LineSections && HasDeviceAtBusbar(rec.Busbar2, rec, drawn));
  if (nextToDevice)
    ShowInfoMessage(QStringLiteral("A point cannot be inserted in this segment as it contains a switch or protection "
                                   "device."));
  return !nextToDevice;
}

void TElement_2::PositionResultLabels(TDrawElementRec &rec) {
  PositionLineResultLabel(rec, 1);
  PositionLineResultLabel(rec, 2);
}

// Finds the position being dragged and raises the offset so that neither coordinate falls below
// zero. At (30, 80), dx = -50 becomes -30 while dy = -50 stays; moves right and down are not
// limited. Point kinds count from 1, so kind k means points[k - 1].
void TElement_2::ClampMoveOffset(const TDrawElementRec &rec, int &dx, int &dy, const TMoveEntryRec &entry) const {
  const int32_t kind = entry.HotspotKind;
  QPoint at;
  if (kind >= hkResultLabel1 && kind < hkResultLabel1 + 3)
    at = QPoint(rec.ResX[size_t(kind - hkResultLabel1)], rec.ResY[size_t(kind - hkResultLabel1)]);
  else if (kind == hkDocumentMarker || kind == hkWithstandSymbol)
    at = QPoint(rec.ResX[0], rec.ResY[0]);
  else if (rec.PointList && kind >= 1 && kind <= std::min(rec.LineSections, MaxLineSections) + 1)
    at = (*rec.PointList)[size_t(kind - 1)];
  else
    return TElement::ClampMoveOffset(rec, dx, dy, entry);
  dx = std::max(dx, -at.x());
  dy = std::max(dy, -at.y());
}

void TElement_2::BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count) {
  TElement::BuildPopupMenu(table, window, count);
  AddLinePointMenuItems(table, window, count);
}

void TElement_2::DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected,
                             const QPoint &origin, double zoom, QPainter &canvas) {
  const int32_t colour = ScreenPenColour(header, selected);
  // The painter code is the fallback for when XorLineArray returns false. Exclusive-or removes a
  // line only if the second pass hits the same pixels in the same colour, so smoothing is switched
  // off.
  if (!XorLineArray(rec, header, FDashedLine, colour, origin, zoom, canvas)) {
    canvas.save();
    canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    UseLinePen(canvas, colour);
    DrawLineArray(rec, header, FDashedLine, origin, zoom, canvas);
    canvas.restore();
  }
  DrawResultLabels(rec, header, selected, 1, origin, zoom, canvas);
  DrawDocMarker(rec, header, TRasterOp::SrcInvert, InverseGlyph(), DocMarkerImage(), origin, zoom, canvas);
  DrawWithstandSymbol(rec, header, TRasterOp::SrcInvert, WithstandImage(), origin, zoom, canvas);
}

void TElement_2::PrintElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool black,
                              const QPoint &origin, double zoom, QPainter &canvas) {
  canvas.save();
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  UseLinePen(canvas, black ? 0 : GetElementColour(header));
  DrawLineArray(rec, header, FDashedLine, origin, zoom, canvas);
  canvas.restore();
  PrintDocMarker(rec, header, black, origin, zoom, canvas);
  DrawWithstandSymbol(rec, header, TRasterOp::SrcCopy, WithstandPrintImage(), origin, zoom, canvas);
}

// With three sections, segment 1 becomes kind 1 and segment 3 becomes kind 4, while segment 2
// comes back unchanged. With one section the first test wins and gives kind 1.
int32_t TElement_2::DraggedPoint(const TDrawElementRec &rec, int32_t kind) {
  if (kind == SegmentHotspotBase + 1)
    return 1;
  if (kind == SegmentHotspotBase + rec.LineSections)
    return rec.LineSections + 1;
  return kind;
}

// The point next to an end with a fitted device is the device's join point: kind 2 at the first
// busbar, kind n at the second. Dragging the end sets MoveMode, so that ShiftDraggedPart takes the
// join point along, and snapshots the devices too. Dragging the join point itself is refused.
bool TElement_2::SnapshotBranch(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                                const TElementKeyRec &key, int32_t point, THotspotCollection &hotspots) {
  TDrawElementRec *rec = drawn.FindElement(key.Typecode, key.SeqNo);
  if (!rec)
    return false;
  // The element has no hotspots during the move; FinishBranchMove builds them again from the final
  // points.
  DeleteHotspots(key, hotspots);
  TMoveEntryRec *entry = HoldMoveEntry(moves, drawn, headers, *rec, point);
  if (!entry)
    return false;
  if (IsLabelOrMarker(point) || point == hkIdentifierLabel)
    return true;
  const int32_t n = rec->LineSections;
  std::vector<TElementKeyRec> followers;
  bool allowed = true;
  drawn.Walk(
      [&](TDrawElementRec &device) {
        if (!IsFittedDevice(device, *rec))
          return;
        if (device.Busbar1 == rec->Busbar1) {
          if (point == 1) {
            entry->MoveMode = 1;
            followers.push_back({device.Typecode, device.SeqNo, device.Subtype, 1});
          } else if (point == 2) {
            allowed = false;
          }
        } else if (device.Busbar1 == rec->Busbar2) {
          if (point == n + 1) {
            entry->MoveMode = 2;
            followers.push_back({device.Typecode, device.SeqNo, device.Subtype, 1});
          } else if (point == n) {
            allowed = false;
          }
        }
      },
      true);
  // The handlers are given the same drawing collection, so they run after the walk over it has
  // ended. A device type without a handler is passed over.
  for (const TElementKeyRec &device : followers)
    if (TElement *handler = ElementHandler(device.Typecode))
      handler->SnapshotForMove(drawn, headers, moves, device, hotspots);
  return allowed;
}

bool TElement_2::FinishBranchMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                                  TMoveEntryRec &entry, TMoveDrop &drop, THotspotCollection &hotspots) {
  TDrawElementRec *rec = drawn.FindElement(entry.Typecode, entry.SeqNo);
  if (!rec || !rec->PointList)
    return false;
  const int32_t n = rec->LineSections, k = entry.HotspotKind;
  if (drop.ConnectRequested && (k == 1 || k == n + 1)) {
    // The dropped end must match the busbar at the other end, not the one it leaves. Dropping it
    // back on its own busbar takes the same checks but records no change of connection.
    const int32_t other = k == 1 ? rec->Busbar2 : rec->Busbar1;
    if (!IsBusbarBodyHit(drop.Target) || drop.Target.SeqNo == other ||
        !BusbarsAgree(drop.ElementTable, other, drop.Target.SeqNo, "REALVAL1")) {
      ShowErrorText(QStringLiteral("Cannot finish move yet."));
      return false;
    }
    int32_t &end = k == 1 ? rec->Busbar1 : rec->Busbar2;
    if (end != drop.Target.SeqNo) {
      end = drop.Target.SeqNo;
      drop.ChangedEnd = k == 1 ? 1 : 2;
      drop.ConnectionChanged = true;
    }
  }
  // The points beside fitted devices are their join points and stay where the devices are.
  const int start = HasDeviceAtBusbar(rec->Busbar1, *rec, drawn) ? 1 : 0;
  const int last = HasDeviceAtBusbar(rec->Busbar2, *rec, drawn) ? n - 1 : n;
  StraightenLine(*rec->PointList, last, true, start);
  // The devices, segments, symbol and hotspots are updated from the record, so all of this has to
  // follow the straightening or they would keep outdated positions.
  MoveAttachedDevices(*rec, drawn, moves, entry);
  OrientLine(*rec);
  if (drop.Segments)
    drop.Segments->RefreshElementSegments(*rec);
  if (const TElementHeaderRec *header = headers.FindElement(rec->Typecode, rec->SeqNo)) {
    PlaceSymbol(*rec, *header);
    RefreshHotspots(*rec, *header, hotspots);
  }
  rec->Changed = 1;
  drop.Changed = true;
  return true;
}

void TElement_2::ShiftDraggedPart(TDrawElementRec &rec, int dx, int dy, const TMoveEntryRec &entry) {
  if (!rec.PointList)
    return;
  TPointList &points = *rec.PointList;
  const int32_t n = std::clamp(rec.LineSections, 1, MaxLineSections), k = entry.HotspotKind;
  const QPoint shift(dx, dy);
  const auto label = [&](int index) {
    rec.ResX[size_t(index)] += dx;
    rec.ResY[size_t(index)] += dy;
  };
  // A mode set by SnapshotBranch outranks the hotspot kind: the end and its join point shift by
  // the same offset, so the section holding the device keeps its length and direction.
  if (entry.MoveMode == 1) {
    points[0] += shift;
    points[1] += shift;
  } else if (entry.MoveMode == 2) {
    points[size_t(n)] += shift;
    points[size_t(n - 1)] += shift;
  } else if (k >= hkResultLabel1 && k < hkResultLabel1 + 3) {
    label(k - hkResultLabel1);
  } else if (k == hkDocumentMarker || k == hkWithstandSymbol) {
    // The document marker and the withstand symbol share slot 0 with result label 1, so dragging
    // one of them shifts the position of all three.
    label(0);
  } else if (k == hkSymbol && rec.SymbolSegment >= 1 && rec.SymbolSegment <= n) {
    points[size_t(rec.SymbolSegment - 1)] += shift;
    points[size_t(rec.SymbolSegment)] += shift;
  } else if (k >= 1 && k <= n + 1) {
    points[size_t(k - 1)] += shift;
  }
}

// Child rows are marked only after the dependent deletion has succeeded; a failure there returns
// false and leaves them unmarked.
bool TElement_2::DeleteElement(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                               TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  return DeleteWithDependents({tcSwitch, tcProtectionDevice}, key, ed, gr, headers, drawn, hotspots) &&
         MarkChildrenDeleted(ed, gr, key);
}

void TElement_2::AddConnectionHits(THitCollection &hits, int32_t childTypecode, const THeaderCollection &headers,
                                   const TDrawRecordCollection &drawn, const TElementKeyRec &key) const {
  const TDrawElementRec *rec = drawn.FindElement(key.Typecode, key.SeqNo);
  if (!rec)
    return;
  // The fitted element's subtype rides along as the payload.
  for (int32_t busbar : {rec->Busbar1, rec->Busbar2})
    if (const TDrawElementRec *child =
            FindChildAtBusbar(childTypecode, rec->Typecode, headers, drawn, busbar, rec->SeqNo))
      hits.AddHit(child->Typecode, child->SeqNo, 0, child->Subtype);
}

// MoveAllowed is asked about the hotspot as it was hit, before DraggedPoint turns an end segment
// into its end point, because segments and points follow different rules.
bool TElement_2::SnapshotForMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                                 const TElementKeyRec &key, THotspotCollection &hotspots) {
  const TDrawElementRec *rec = drawn.FindElement(key.Typecode, key.SeqNo);
  if (!rec || !MoveAllowed(*rec, key.HotspotKind, drawn))
    return false;
  return SnapshotBranch(drawn, headers, moves, key, DraggedPoint(*rec, key.HotspotKind), hotspots);
}
