#include "network/TrWinding.h"
#include "network/NeutralEarthRows.h"

#include "network/ElementDraw.h"
#include "network/ElementPaste.h"
#include "network/Elements.h"
#include "network/Transformer.h"
#include "network/ViewingOptions.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "network/core/HotspotCollection.h"
#include "network/core/SegmentColl.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <array>

namespace {

// Circle centres in the layout square before turning, by number of windings (2 to 4).
constexpr std::array<std::array<QPoint, 4>, 3> WindingLayout = {{
    {{{24, 18}, {24, 30}, {}, {}}},
    {{{24, 18}, {18, 30}, {30, 30}, {}}},
    {{{24, 18}, {12, 30}, {24, 30}, {36, 30}}},
}};

// The direction bits of a winding's neutral lead and earth by number of windings (2 to 4),
// winding (1 to 4) and orientation (0 to 3).
constexpr std::array<std::array<std::array<int32_t, 4>, 4>, 3> NeutralDirectionBits = {{
    {{{68, 2080, 68, 2080}, {68, 2080, 68, 2080}, {}, {}}},
    {{{132, 2080, 4100, 2080}, {528, 136, 68, 2080}, {68, 2080, 528, 264}, {}}},
    {{{132, 2080, 4100, 2080}, {528, 264, 68, 2080}, {272, 136, 1040, 264}, {68, 2080, 528, 136}}},
}};

constexpr int32_t NeutralImpedanceBit = 2;
constexpr int NeutralLeadLength = 12;
// A slanting neutral lead runs this far along each axis.
constexpr int NeutralLeadSlant = 8;

enum TConnectionKind { ckNone, ckStarEarthed, ckStar, ckDelta, ckZigzag, ckZigzagEarthed };

int WindingsIndex(int n) { return std::clamp(n, 2, 4) - 2; }

bool IsLabelOrMarkerKind(int32_t kind) {
  return (kind >= hkResultLabel1 && kind < hkResultLabel1 + 3) || kind == hkDocumentMarker ||
         kind == hkWithstandSymbol;
}

bool IsFittedTo(const TDrawElementRec &device, const TDrawElementRec &rec) {
  return device.ParentTypecode == rec.Typecode && device.ParentSeqNo == rec.SeqNo;
}

bool HasTapChanger(const TDrawElementRec &rec, const TDrawRecordCollection &drawn) {
  for (int i = drawn.IndexOfFirstTypeCode(tcTapChanger);
       i >= 0 && i < drawn.Count() && drawn.GetItem(i)->Typecode == tcTapChanger; ++i)
    if (IsFittedTo(*drawn.GetItem(i), rec))
      return true;
  return false;
}

// The direction of a neutral lead from the style's bits.
QPoint NeutralLeadStep(int32_t style) {
  const int l = NeutralLeadLength, s = NeutralLeadSlant;
  constexpr std::array<int32_t, 6> bits = {64, 128, 256, 512, 1024, 2048};
  const std::array<QPoint, 6> steps = {QPoint(l, 0), QPoint(s, -s), QPoint(-s, -s),
                                       QPoint(-l, 0), QPoint(-s, s), QPoint(0, l)};
  for (size_t i = 0; i < bits.size(); ++i)
    if (style & bits[i])
      return steps[i];
  return {s, s};
}

TEarthAxis NeutralEarthAxis(int32_t style) {
  if (style & 8)
    return TEarthAxis::Up;
  if (style & 16)
    return TEarthAxis::Left;
  if (style & 32)
    return TEarthAxis::Down;
  return TEarthAxis::Right;
}

void ShiftPoint(TDrawElementRec &rec, int index, int dx, int dy) { (*rec.PointList)[size_t(index)] += QPoint(dx, dy); }

} // namespace

TTrWinding::TTrWinding(int32_t typecode) : TElement(typecode, 0) {}

QPoint TTrWinding::LayoutCentre(int n, int winding, int o) {
  const QPoint p = WindingLayout[size_t(WindingsIndex(n))][size_t(std::clamp(winding, 1, 4) - 1)];
  switch (o & 3) {
  case 1: return {LayoutSize - p.y(), p.x()};
  case 2: return {LayoutSize - p.x(), LayoutSize - p.y()};
  case 3: return {p.y(), LayoutSize - p.x()};
  default: return p;
  }
}

QPoint TTrWinding::WindingSide(int winding, int o) {
  constexpr std::array<QPoint, 4> up = {QPoint(0, -1), QPoint(1, 0), QPoint(0, 1), QPoint(-1, 0)};
  const QPoint side = up[size_t(o & 3)];
  return winding == 1 ? side : -side;
}

QPoint TTrWinding::CircleCentre(const TDrawElementRec &rec) {
  return QPoint(rec.SymbolX, rec.SymbolY) + QPoint(rec.WindingOffsetX, rec.WindingOffsetY);
}

QPoint TTrWinding::ConnectionPoint(const TDrawElementRec &rec) {
  return CircleCentre(rec) + ConnectionDistance * WindingSide(rec.Typecode - 40, rec.Orientation);
}

void TTrWinding::SetLayout(TDrawElementRec &rec, int orientation, int windings) {
  rec.Orientation = uint8_t(orientation & 3);
  rec.WindingCount = uint8_t(std::clamp(windings, 2, 4));
  const QPoint offset = LayoutCentre(rec.WindingCount, rec.Typecode - 40, rec.Orientation);
  rec.WindingOffsetX = offset.x();
  rec.WindingOffsetY = offset.y();
  rec.Width = rec.Height = 2 * CircleRadius;
}

int32_t TTrWinding::UpdateNeutralEarthingStyle(TTable &ed, int n, int orientation, const TElementHeaderRec &header) {
  const bool shown = n <= 2   ? ProgramSettings.Show2WindingNeutrals
                     : n == 3 ? ProgramSettings.Show3WindingNeutrals
                              : ProgramSettings.Show4WindingNeutrals;
  if (!shown)
    return 0;
  // Exactly one live neutral earth.
  const TNeutralEarthRow *live = nullptr;
  const std::vector<TNeutralEarthRow> rows = TNeutralEarthRows::Find(ed, header.Typecode, header.SeqNo);
  for (const TNeutralEarthRow &row : rows)
    if (row.RecType == 0) {
      if (live)
        return 0;
      live = &row;
    }
  if (!live)
    return 0;
  const int winding = std::clamp(header.Typecode - 40, 1, 4);
  return (live->Impedance ? 2 : 1) +
         NeutralDirectionBits[size_t(WindingsIndex(n))][size_t(winding - 1)][size_t(orientation & 3)];
}

bool TTrWinding::LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                             TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  if (ed.FieldByName("RECTYPE").AsInteger() < 0 || !AcceptsLineSections(ed, gr))
    return false;
  TElementHeaderRec *header = ReadElementHeader(headers, ed, gr);
  const int32_t seqNo = header->SeqNo;
  const TDrawElementRec *transformer = drawn.FindElement(tcTransformer, seqNo);
  TDrawElementRec *rec = drawn.FindElement(Typecode(), seqNo);
  if (!rec || forceNew) {
    auto fresh = std::make_unique<TDrawElementRec>();
    ReadDrawRecord(*fresh, ed, gr);
    LoadLineArray(*fresh, ed, gr);
    SetLayout(*fresh, transformer ? transformer->Orientation : 0, transformer ? transformer->WindingCount : 2);
    const QPoint origin = (*fresh->PointList)[0] - ConnectionDistance * WindingSide(WindingNumber(), fresh->Orientation) -
                          QPoint(fresh->WindingOffsetX, fresh->WindingOffsetY);
    fresh->SymbolX = origin.x();
    fresh->SymbolY = origin.y();
    for (int k = 0; k <= DrawnLineSections(*fresh); ++k) {
      const QPoint &p = (*fresh->PointList)[size_t(k)];
      extent.setX(std::max(extent.x(), p.x() + 1));
      extent.setY(std::max(extent.y(), p.y() + 1));
    }
    CheckResultLabelPosition(*fresh);
    rec = drawn.Replace(std::move(fresh));
  }
  const TField &resultShown = gr.FieldByName("RESULT_SHOWN");
  header->ResultsHidden = !resultShown.IsNull() && !resultShown.AsBoolean() ? 1 : 0;
  header->IdentifierHidden = 1;
  TElementHeaderRec *transformerHeader = headers.FindElement(tcTransformer, seqNo);
  if (WindingNumber() == 1 && transformerHeader)
    transformerHeader->Colour = header->Colour;
  header->NeutralEarthing = UpdateNeutralEarthingStyle(ed, rec->WindingCount, rec->Orientation, *header);
  AddLinePointHotspots(*rec, hotspots);
  AddResultHotspots(*rec, *header, hotspots);
  TTransformer::FitBoxToWindings(drawn, seqNo);
  if (TElement *handler = ElementHandler(tcTransformer); handler && transformer && transformerHeader)
    handler->AddSymbolHotspots(*transformer, *transformerHeader, 0, 0, hotspots);
  return true;
}

void TTrWinding::DrawWindingPicture(const TDrawElementRec &rec, const TElementHeaderRec &header,
                                    const QPoint &origin, double zoom, QPainter &canvas) {
  DrawLineArray(rec, header, DrawingSettings.CableStyle && header.DashedConnection, origin, zoom, canvas);
  QPen pen = canvas.pen();
  pen.setWidth(std::max(RoundHalfEven(zoom), 1));
  pen.setStyle(Qt::SolidLine);
  canvas.setPen(pen);
  canvas.setBrush(Qt::NoBrush);
  const QPoint centre = CircleCentre(rec);
  const auto px = [&](const QPoint &units) { return ToPixel(centre + units, origin, zoom); };
  const auto line = [&](QPoint a, QPoint b) { canvas.drawLine(px(a), px(b)); };
  if (rec.PointList)
    canvas.drawLine(px(CircleRadius * WindingSide(WindingNumber(), rec.Orientation)),
                    ToPixel((*rec.PointList)[0], origin, zoom));
  canvas.drawEllipse(ToPixelRect(centre - QPoint(CircleRadius, CircleRadius), 2 * CircleRadius, 2 * CircleRadius,
                                 origin, zoom));
  const auto earthSign = [&](QPoint at) {
    line(at, at + QPoint(0, 5));
    line(at + QPoint(-2, 6), at + QPoint(2, 6));
    line(at + QPoint(-1, 8), at + QPoint(1, 8));
    canvas.drawPoint(px(at + QPoint(0, 10)));
  };
  const auto neutral = [&](QPoint starPoint) {
    const int32_t style = header.NeutralEarthing;
    if (style == 0) {
      earthSign(starPoint);
      return;
    }
    const QPoint end = NeutralLeadStep(style);
    line({}, end);
    DrawNeutralEarthSymbol(canvas, px(end), NeutralEarthAxis(style), style & NeutralImpedanceBit, zoom);
  };
  const auto star = [&] {
    line({0, -7}, {0, -1});
    line({0, -1}, {-6, 4});
    line({0, -1}, {6, 4});
  };
  const auto zigzag = [&] {
    for (auto [a, b] : {std::pair{QPoint(0, -3), QPoint(-3, -6)}, {QPoint(-3, 0), QPoint(-6, 3)},
                        {QPoint(3, 3), QPoint(6, 0)}}) {
      line({}, a);
      line(a, b);
    }
  };
  switch (header.SymbolVariant) {
  case ckStar:
    star();
    break;
  case ckStarEarthed:
    star();
    neutral({0, -1});
    break;
  case ckDelta:
    line({0, -6}, {-5, 4});
    line({-5, 4}, {5, 4});
    line({5, 4}, {0, -6});
    break;
  case ckZigzag:
    zigzag();
    break;
  case ckZigzagEarthed:
    zigzag();
    neutral({});
    break;
  default:
    break;
  }
}

void TTrWinding::PrintElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool black,
                              const QPoint &origin, double zoom, QPainter &canvas) {
  canvas.save();
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  canvas.setPen(QColor::fromRgb(ColourToRgb(black ? 0 : GetElementColour(header))));
  DrawWindingPicture(rec, header, origin, zoom, canvas);
  canvas.restore();
}

void TTrWinding::DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected,
                             const QPoint &origin, double zoom, QPainter &canvas) {
  canvas.save();
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  canvas.setRenderHint(QPainter::Antialiasing, false);
  canvas.setPen(QColor::fromRgb(ColourToRgb(ScreenPenColour(header, selected))));
  DrawWindingPicture(rec, header, origin, zoom, canvas);
  canvas.restore();
  DrawResultLabels(rec, header, selected, 1, origin, zoom, canvas);
}

void TTrWinding::PositionResultLabels(TDrawElementRec &rec) {
  // Beside the busbar end, as a branch's label at its last point.
  const std::array<int32_t, 3> keptX = rec.ResX, keptY = rec.ResY;
  PositionLineResultLabel(rec, 2);
  const QPoint label(rec.ResX[1], rec.ResY[1]);
  rec.ResX = keptX;
  rec.ResY = keptY;
  if (rec.PointList && rec.LineSections >= 1) {
    rec.ResX[0] = label.x();
    rec.ResY[0] = label.y();
  }
}

void TTrWinding::DrawExtraMarkers(const TDrawElementRec &rec, const TElementHeaderRec &header,
                                  const TDrawRecordCollection &drawn, const THeaderCollection &headers,
                                  const QPoint &origin, double zoom, QPainter &canvas) {
  const QPoint c = CircleCentre(rec);
  const int r = CircleRadius;
  for (const QPoint &corner : {c + QPoint(-r, -r), c + QPoint(r, -r), c + QPoint(-r, r), c + QPoint(r, r)})
    DrawLineMarker(corner, origin, zoom, canvas);
}

void TTrWinding::BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count) {
  TElement::BuildPopupMenu(table, window, count);
  AddLinePointMenuItems(table, window, count);
}

bool TTrWinding::IsInnerLinePoint(const TDrawElementRec &rec, const TElementKeyRec &selection,
                                  const TDrawRecordCollection &drawn) const {
  const int k = selection.HotspotKind, n = rec.LineSections;
  if (k <= 1 || k >= n + 1)
    return false;
  return !(k == n && HasDeviceAtBusbar(rec.Busbar1, rec, drawn));
}

bool TTrWinding::CanInsertLinePoint(const TDrawElementRec &rec, int32_t kind, int index,
                                    const TDrawRecordCollection &drawn) const {
  if (index != rec.LineSections || !HasDeviceAtBusbar(rec.Busbar1, rec, drawn))
    return true;
  ShowInfoMessage(QStringLiteral("A point cannot be insert in this segment as it contains a switch or protection "
                                 "device."));
  return false;
}

bool TTrWinding::MoveAllowed(const TDrawElementRec &rec, int32_t kind, const TDrawRecordCollection &drawn) const {
  if (kind == 1 || kind >= SegmentHotspotBase)
    return false;
  return !(kind == rec.LineSections && HasDeviceAtBusbar(rec.Busbar1, rec, drawn));
}

bool TTrWinding::SnapshotForMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                                 const TElementKeyRec &key, THotspotCollection &hotspots) {
  const TDrawElementRec *rec = drawn.FindElement(key.Typecode, key.SeqNo);
  if (!rec)
    return false;
  const int32_t n = rec->LineSections;
  int32_t kind = key.HotspotKind;
  if (kind == 1 || (kind > SegmentHotspotBase && kind < SegmentHotspotBase + n))
    return false;
  if (kind == SegmentHotspotBase + n)
    kind = n + 1;
  DeleteHotspots(key, hotspots);
  TMoveEntryRec *entry = HoldMoveEntry(moves, drawn, headers, *rec, kind);
  if (IsLabelOrMarkerKind(kind))
    return true;
  std::vector<TElementKeyRec> followers;
  bool allowed = true;
  drawn.Walk(
      [&](TDrawElementRec &child) {
        if (!IsFittedTo(child, *rec))
          return;
        if (child.Typecode == tcTapChanger && (kind == n + 1 || kind == hkSymbol))
          followers.push_back({child.Typecode, child.SeqNo, child.Subtype, kind});
        if (child.Typecode != tcSwitch && child.Typecode != tcProtectionDevice)
          return;
        if (kind == n + 1) {
          entry->MoveMode = 1;
          followers.push_back({child.Typecode, child.SeqNo, child.Subtype, 1});
        } else if (kind == n) {
          allowed = false;
        }
      },
      true);
  for (const TElementKeyRec &follower : followers)
    if (TElement *handler = ElementHandler(follower.Typecode))
      handler->SnapshotForMove(drawn, headers, moves, follower, hotspots);
  return allowed;
}

void TTrWinding::DragElement(TDrawElementRec &rec, const TElementHeaderRec &header, const TCanvasView *overview,
                             const QPoint &origin, double zoom, QPainter &canvas, int dx, int dy,
                             const TMoveEntryRec &entry) {
  DrawOnBoth(rec, header, overview, origin, zoom, canvas);
  const int n = DrawnLineSections(rec), k = entry.HotspotKind;
  const auto label = [&] {
    rec.ResX[0] += dx;
    rec.ResY[0] += dy;
  };
  if (IsLabelOrMarkerKind(k)) {
    label();
  } else if (rec.PointList && entry.MoveMode == 1) {
    ShiftPoint(rec, n, dx, dy);
    if (n > 1)
      ShiftPoint(rec, n - 1, dx, dy);
    label();
  } else if (rec.PointList && k == hkSymbol) {
    for (int p = 0; p <= n; ++p)
      ShiftPoint(rec, p, dx, dy);
    rec.SymbolX += dx;
    rec.SymbolY += dy;
    label();
  } else if (rec.PointList && k >= 1 && k <= n + 1) {
    ShiftPoint(rec, k - 1, dx, dy);
    if (k == n + 1)
      label();
  }
  DrawOnBoth(rec, header, overview, origin, zoom, canvas);
}

void TTrWinding::ClampMoveOffset(const TDrawElementRec &rec, int &dx, int &dy, const TMoveEntryRec &entry) const {
  const int k = entry.HotspotKind;
  if (IsLabelOrMarkerKind(k) || !rec.PointList || k < 0 || k > DrawnLineSections(rec) + 1)
    return TElement::ClampMoveOffset(rec, dx, dy, entry);
  const QPoint &p = (*rec.PointList)[size_t(k == hkSymbol ? 0 : k - 1)];
  dx = std::max(dx, -p.x());
  dy = std::max(dy, -p.y());
}

bool TTrWinding::BusbarUsedByOtherWinding(const TDrawElementRec &rec, int32_t busbar,
                                          const TDrawRecordCollection &drawn) {
  for (int32_t code = tcWinding1; code <= tcWinding4; ++code)
    if (const TDrawElementRec *other = drawn.FindElement(code, rec.SeqNo);
        code != rec.Typecode && other && other->Busbar1 == busbar)
      return true;
  return false;
}

void TTrWinding::CheckWindingVoltage(TTable &ed, int32_t windingCode, int32_t seqNo, int32_t busbar) {
  const double v = BusbarVoltage(ed, busbar);
  double rated = 0;
  if (!ed.Locate(QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE"), {tcTransformer, seqNo, 0, 0}) ||
      !FirstKeyLibraryValue(ed, windingCode - 40, "REALVAL2", rated))
    return;
  if (rated < 0.8 * v || rated > 1.2 * v)
    ShowErrorMessage(GetMessageText(5, 8012, 94));
}

bool TTrWinding::FinishMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                            TMoveEntryRec &entry, TMoveDrop &drop, THotspotCollection &hotspots) {
  TDrawElementRec *rec = drawn.FindElement(entry.Typecode, entry.SeqNo);
  TElementHeaderRec *header = headers.FindElement(entry.Typecode, entry.SeqNo);
  if (!rec || !header || !rec->PointList)
    return false;
  const int n = DrawnLineSections(*rec);
  if (entry.HotspotKind == n + 1) {
    const int32_t target = drop.Target.SeqNo;
    if (!IsBusbarBodyHit(drop.Target))
      return false;
    for (int32_t code = tcWinding1; code <= tcWinding4; ++code)
      if (code != rec->Typecode && drop.ElementTable &&
          drop.ElementTable->Locate(QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE"), {code, rec->SeqNo, 0, 0}) &&
          drop.ElementTable->FieldByName("BUSBAR1").AsInteger() == target)
        return false;
    if (target != rec->Busbar1) {
      rec->Busbar1 = target;
      header->Colour = GetBusbarColour(target, headers);
      drop.ChangedEnd = 1;
      drop.ConnectionChanged = true;
      if (drop.ElementTable)
        CheckWindingVoltage(*drop.ElementTable, rec->Typecode, rec->SeqNo, target);
    }
  }
  StraightenLine(*rec->PointList, HasDeviceAtBusbar(rec->Busbar1, *rec, drawn) ? n - 1 : n, false, 0);
  MoveAttachedDevices(*rec, drawn, moves, entry);
  if (drop.Segments)
    drop.Segments->RefreshElementSegments(*rec);
  DeleteHotspots({rec->Typecode, rec->SeqNo, 0, 0}, hotspots);
  AddLinePointHotspots(*rec, hotspots);
  AddResultHotspots(*rec, *header, hotspots);
  rec->Changed = 1;
  drop.Changed = true;
  return true;
}

void TTrWinding::SnapToBusbar(TDrawElementRec &rec, const TDrawRecordCollection &drawn) {
  if (const TDrawElementRec *busbar = drawn.FindElement(tcBusbar, rec.Busbar1))
    SnapPointToBusbar(rec, DrawnLineSections(rec), *busbar);
}

TElementLinkRec *TTrWinding::NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click) {
  TElementLinkRec *link = TElement::NewElement(adds, key, click);
  TDrawElementRec &rec = *link->DrawRec;
  SetLayout(rec, 0, key.Subtype);
  const QPoint origin = click - QPoint(LayoutSize / 2, LayoutSize / 2);
  rec.SymbolX = origin.x();
  rec.SymbolY = origin.y();
  rec.ParentTypecode = tcTransformer;
  rec.ParentSeqNo = key.SeqNo;
  rec.PointList.emplace();
  rec.LineSections = 0;
  (*rec.PointList)[0] = ConnectionPoint(rec);
  link->Header->SymbolVariant = rec.WindingCount;
  link->Header->IdentifierHidden = 1;
  link->PlacementStage = TTransformer::BodyStage;
  return link;
}

void TTrWinding::TurnNewElement(TElementLinkRec &link, int orientation) {
  if (!link.DrawRec || !link.DrawRec->PointList)
    return;
  TDrawElementRec &rec = *link.DrawRec;
  SetLayout(rec, orientation, rec.WindingCount);
  (*rec.PointList)[0] = ConnectionPoint(rec);
}

void TTrWinding::DragNewElement(TElementLinkRec &link, int dx, int dy, const TCanvasView *overview,
                                const QPoint &origin, double zoom, QPainter &canvas) {
  if (!link.DrawRec || !link.Header || !link.DrawRec->PointList)
    return;
  TDrawElementRec &rec = *link.DrawRec;
  EraseBeforeDrag(link, overview, origin, zoom, canvas);
  if (rec.LineSections == 0) {
    rec.SymbolX += dx;
    rec.SymbolY += dy;
    ShiftPoint(rec, 0, dx, dy);
    rec.ResX[0] += dx;
    rec.ResY[0] += dy;
  } else {
    ShiftPoint(rec, std::clamp(link.BranchValues[0], 1, MaxLineSections), dx, dy);
  }
  DrawOnBoth(rec, *link.Header, overview, origin, zoom, canvas);
}

bool TTrWinding::AcceptDrop(TElementLinkRec &link, TPlacingClick &click) {
  if (!link.DrawRec || !link.Header || !link.DrawRec->PointList)
    return false;
  TDrawElementRec &rec = *link.DrawRec;
  TPointList &points = *rec.PointList;
  const bool drawing = click.View.Canvas != nullptr;
  const auto redraw = [&] {
    if (drawing)
      DrawOnBoth(rec, *link.Header, click.Overview, click.View.Origin, click.View.Zoom, *click.View.Canvas);
  };
  int32_t &current = link.BranchValues[0];
  redraw();
  bool connected = false;
  if (rec.LineSections == 0) {
    rec.LineSections = 1;
    points[0] = points[1] = ConnectionPoint(rec);
    current = 1;
  } else if (!IsBusbarBodyHit(click.Hit)) {
    if (rec.LineSections >= MaxLineSections) {
      ShowInfoMessage(QStringLiteral("The maximum number of line segments has been reached you must now connect the "
                                     "transformer winding to a busbar"));
    } else {
      points[size_t(current)] = click.Point;
      points[size_t(current + 1)] = click.Point;
      ++current;
      ++rec.LineSections;
    }
  } else if (click.Drawn && BusbarUsedByOtherWinding(rec, click.Hit.SeqNo, *click.Drawn)) {
    ShowInfoMessage(QStringLiteral("Cannot attach two transformer windings to the same busbar."));
  } else {
    points[size_t(rec.LineSections)] = click.Point;
    rec.Busbar1 = click.FirstEndBusbar = click.Hit.SeqNo;
    link.Header->Colour = click.Headers ? GetBusbarColour(click.Hit.SeqNo, *click.Headers) : 0;
    StraightenLine(points, rec.LineSections, true, 0);
    if (click.Drawn)
      SnapToBusbar(rec, *click.Drawn);
    connected = true;
  }
  redraw();
  return connected;
}

void TTrWinding::Rename(TElementLinkRec &link, const QString &name, TTable &ed, THotspotCollection &hotspots) {
  TElement::Rename(link, name, ed, hotspots);
  if (link.Header && ed.Locate(QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE"), {link.Typecode, link.SeqNo, 0, 0}))
    link.Header->SymbolVariant = ed.FieldByName("INTVAL1").AsInteger();
}

void TTrWinding::AfterEdit(TTable &ed, TTable &gr, const TElementKeyRec &key, bool &redraw, const QString &newName,
                           THeaderCollection &headers, TDrawRecordCollection &drawn) {
  try {
    TElement::AfterEdit(ed, gr, key, redraw, newName, headers, drawn);
    if (TDrawElementRec *transformer = drawn.FindElement(tcTransformer, key.SeqNo))
      transformer->Name = newName.left(DrawNameLength);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TTrWinding.AfterEdit"), QStringLiteral("Error updating identifier."),
                         QString::fromUtf8(e.what()));
  }
}

bool TTrWinding::DeleteElement(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                               TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  return DeleteWithDependents({tcTapChanger, tcSwitch, tcProtectionDevice}, key, ed, gr, headers, drawn, hotspots) &&
         MarkChildrenDeleted(ed, gr, key);
}

void TTrWinding::ScaleElement(TDrawElementRec &rec, THeaderCollection &headers, THotspotCollection &hotspots,
                              double fx, double fy) {
  DeleteHotspots({rec.Typecode, rec.SeqNo, 0, 0}, hotspots);
  const auto scaled = [](int32_t v, double f) { return RoundHalfEven(v * f); };
  if (rec.PointList)
    for (int k = 0; k <= DrawnLineSections(rec); ++k) {
      QPoint &p = (*rec.PointList)[size_t(k)];
      p = QPoint(scaled(p.x(), fx), scaled(p.y(), fy));
    }
  rec.ResX[0] = scaled(rec.ResX[0], fx);
  rec.ResY[0] = scaled(rec.ResY[0], fy);
  // The circle centre is scaled as a point, and the layout keeps its shape around it.
  const int ox = rec.WindingOffsetX, oy = rec.WindingOffsetY;
  const int kx = LayoutSize / 2 - ox, ky = LayoutSize / 2 - oy;
  rec.SymbolX = scaled(rec.SymbolX + ox, fx) - ox + RoundHalfEven((fx - 1) * kx);
  rec.SymbolY = scaled(rec.SymbolY + oy, fy) - oy + RoundHalfEven((fy - 1) * ky);
  if (rec.PointList)
    (*rec.PointList)[0] = ConnectionPoint(rec);
  AddLinePointHotspots(rec, hotspots);
  if (const TElementHeaderRec *header = headers.FindElement(rec.Typecode, rec.SeqNo))
    AddResultHotspots(rec, *header, hotspots);
  rec.Changed = 1;
}

void TTrWinding::AddLineSegment(TDrawElementRec &rec, const TElementKeyRec &key, TTable &gr,
                                THotspotCollection &hotspots, const TDrawRecordCollection &drawn) {
  if (!rec.PointList)
    return;
  const int n = rec.LineSections;
  if (n >= MaxLineSections) {
    ShowInfoMessage(QStringLiteral("Unable to add another segment as it will exceed the maximum number of %1")
                        .arg(MaxLineSections));
    return;
  }
  int a = std::max(key.HotspotKind, 1);
  if (a == 1 && HasTapChanger(rec, drawn))
    a = 2;
  if (HasDeviceAtBusbar(rec.Busbar1, rec, drawn)) {
    if (a >= n)
      a = n - 1;
  } else if (a >= n + 1) {
    a = n;
  }
  if (a < 1)
    return;
  TPointList &points = *rec.PointList;
  for (int k = n; k >= a; --k)
    points[size_t(k + 1)] = points[size_t(k)];
  const QPoint before = points[size_t(a - 1)], after = points[size_t(a + 1)];
  points[size_t(a)] = QPoint((before.x() + after.x()) / 2, (before.y() + after.y()) / 2);
  ++rec.LineSections;
  SaveLineArray(gr, rec);
  DeleteHotspots({rec.Typecode, rec.SeqNo, 0, 0}, hotspots);
  AddLinePointHotspots(rec, hotspots);
}

bool TTrWinding::LoadPastedElement(TTable &destEd, TTable &destGr, TPasteContext &context, THeaderCollection &headers,
                                   TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  try {
    const QPoint d = context.Offset;
    const auto shift = [&](const char *field, int by) {
      TField &f = destGr.FieldByName(field);
      f.SetAsInteger(int32_t(f.AsInteger()) + by);
    };
    destGr.Edit();
    QByteArray points = destGr.FieldByName("LINEARRAY").AsBytes();
    for (int k = 0; k <= destGr.FieldByName("LINESECTIONS").AsInteger() && (k + 1) * 8 <= points.size(); ++k) {
      int32_t x = 0, y = 0;
      ReadIntegerFromBlob(points, x, k * 8);
      ReadIntegerFromBlob(points, y, k * 8 + 4);
      WriteIntegerToBlob(points, x + d.x(), k * 8);
      WriteIntegerToBlob(points, y + d.y(), k * 8 + 4);
    }
    destGr.FieldByName("LINEARRAY").SetAsBytes(points);
    shift("XCOORD", d.x());
    shift("YCOORD", d.y());
    shift("RESXCOORD", d.x());
    shift("RESYCOORD", d.y());
    destGr.Post();
    QPoint extent;
    if (!LoadElement(destEd, destGr, extent, true, headers, drawn, hotspots))
      return false;
    if (TDrawElementRec *rec = drawn.FindElement(Typecode(), int32_t(destGr.FieldByName("SEQNO").AsInteger())))
      rec->Changed = 1;
    return true;
  } catch (const std::exception &) {
    if (destGr.State() != TDataSetState::dsBrowse)
      destGr.Cancel();
    return false;
  }
}
