#include "network/Switch.h"

#include "network/ElementDraw.h"
#include "network/Elements.h"
#include "network/ProtDevList.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "network/core/HotspotCollection.h"
#include "network/core/SegmentColl.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/Transaction.h"

#include <QPainter>
#include <QVariant>

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// The status value of each kind when open; closed is one more.
constexpr std::array<int32_t, 7> SwitchBaseStatus = {0, 2, 6, 8, 10, 12, 14};
// How far a decoration or the join point stands from the switch's busbar end.
constexpr int SwitchGap = 8;
constexpr int ShuntTripWidth = 12;
constexpr int TripUnitWidth = 16;
// A bend within this distance of the join point that is level with it becomes the join point.
constexpr int JoinSnapDistance = 24;

const QString SwitchKeyFields = QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE");

bool AlongX(int direction) { return direction == 1 || direction == 3; }

QPoint AttachOffset(const TConnectionBlockRec &block, int direction) {
  if (direction < 1 || direction > 4)
    return {};
  return {block.AttachX[size_t(direction - 1)], block.AttachY[size_t(direction - 1)]};
}

// A step of n units along the decorations of a switch pointing in the direction.
QPoint DecorationStep(int direction, int n) { return AlongX(direction) ? QPoint(n, 0) : QPoint(0, n); }

int32_t IntegerOrZero(TTable &table, const char *field) {
  const TField &f = table.FieldByName(field);
  return f.IsNull() ? 0 : int32_t(f.AsInteger());
}

// Locates the live row of a breaker's trip unit (0 phase, 1 earth), or a removed one; raises
// when there is none.
int32_t LocateTripUnit(TTable &ed, int32_t breakerSeqNo, int index) {
  for (int32_t subclass = 17; subclass <= 19; ++subclass)
    for (int32_t rectype : {0, -1})
      if (ed.Locate(QStringLiteral("TYPECODE;PARENTTC;PARENTSEQ;INTVAL4;INTVAL1;RECTYPE"),
                    {tcProtectionDevice, tcSwitch, breakerSeqNo, index, subclass, rectype}))
        return int32_t(ed.FieldByName("SEQNO").AsInteger());
  throw EElement(QStringLiteral("TCbNetTripUnit.LocateElement: Unable to find trip unit: CbSeqNo %1: ElemInd %2")
                     .arg(breakerSeqNo)
                     .arg(index));
}

} // namespace

TSwitch::TSwitch(int32_t typecode) : TElement_3(typecode, StatusBlockCount) { SetLibraryKeyCount(1); }

bool TSwitch::IsBreakerRecord(TTable &ed) { return IsBreakerSwitchType(IntegerOrZero(ed, "INTVAL3")); }

int32_t TSwitch::StatusValue(int32_t kind, int32_t state) {
  const int32_t base = kind >= 0 && kind < int32_t(SwitchBaseStatus.size()) ? SwitchBaseStatus[size_t(kind)] : 0;
  return base + (state & 1);
}

void TSwitch::SetSwitchStateBit(int32_t state, uint16_t &status) {
  status = uint16_t((status & 0xFFFE) | (state & 1));
}

const TConnectionBlockRec &TSwitch::StatusBlock(const TElementHeaderRec &header) const {
  return TElement::SymbolBlock(std::clamp(header.SymbolVariant, 0, StatusBlockCount - 1));
}

void TSwitch::ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) {
  rec.Subtype = rec.ModelKind = IntegerOrZero(ed, "INTVAL3");
  rec.Orientation = uint8_t(gr.FieldByName("ORIENTATION").AsInteger());
  const bool breaker = IsBreakerSwitchType(rec.Subtype);
  rec.AvrFlag = breaker && IntegerOrZero(ed, "INTVAL4") == 1 ? 1 : 0;
  rec.GovernorFlag = breaker && IntegerOrZero(ed, "INTVAL5") > 0 ? 1 : 0;
}

bool TSwitch::LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                          TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  const bool removed = ed.FieldByName("RECTYPE").AsInteger() < 0;
  TElementHeaderRec *header = ReadElementHeader(headers, ed, gr);
  header->SymbolVariant = StatusValue(IntegerOrZero(ed, "INTVAL3"), IntegerOrZero(ed, "INTVAL1"));
  TDrawElementRec *rec = drawn.FindElement(header->Typecode, header->SeqNo);
  if (!rec || forceNew) {
    auto fresh = std::make_unique<TDrawElementRec>();
    ReadDrawRecord(*fresh, ed, gr);
    CheckResultLabelPosition(*fresh);
    rec = InsertSizedRecord(std::move(fresh), StatusBlock(*header), drawn, extent);
  }
  ReadLabelFlags(*header, gr);
  header->SymbolHidden = removed ? 1 : 0;
  if (!removed)
    AddSymbolHotspots(*rec, *header, rec->Orientation, header->SymbolVariant, hotspots);
  if (ed.FieldByName("INTVAL3").IsNull()) {
    ed.Edit();
    ed.FieldByName("INTVAL3").SetAsInteger(0);
    ed.FieldByName("CONTROL").SetAsInteger(1);
    ed.Post();
  }
  return true;
}

int TSwitch::DecorationWidth(const TDrawElementRec &rec) {
  return (rec.AvrFlag ? ShuntTripWidth : 0) + (rec.GovernorFlag ? TripUnitWidth : 0);
}

void TSwitch::DrawSwitch(TDrawElementRec &rec, const TElementHeaderRec &header, bool print, bool flag,
                         const QPoint &origin, double zoom, QPainter &canvas) {
  SymbolBlock = header.SymbolVariant;
  SymbolDirection = rec.Orientation;
  const bool breaker = IsBreakerSwitchType(rec.Subtype);
  if (print) {
    // The switch symbols and the breaker decorations exist only as images, so a switch is
    // printed from its images even when the other symbols go as vectors.
    bool &vectors = ElementDrawState().PrintUsingVectors;
    const bool keep = vectors;
    vectors = false;
    TElement_3::PrintElement(rec, header, flag, origin, zoom, canvas);
    vectors = keep;
  } else {
    TElement_3::DrawElement(rec, header, flag, origin, zoom, canvas);
  }
  if (header.SymbolHidden)
    return;
  const bool decorated = breaker && DecorationWidth(rec) > 0;
  const int d = rec.Orientation;
  if (decorated) {
    const int width = RoundHalfEven(zoom);
    if (header.SymbolVariant % 2 == 0 && width > 0) {
      const int x = rec.SymbolX, y = rec.SymbolY;
      const std::array<std::pair<QPoint, QPoint>, 4> bars = {
          std::pair{QPoint(x + 8, y + 2), QPoint(x + 8, y + 25)}, {QPoint(x - 2, y + 8), QPoint(x - 25, y + 8)},
          {QPoint(x + 8, y - 2), QPoint(x + 8, y - 25)}, {QPoint(x + 2, y + 8), QPoint(x + 25, y + 8)}};
      if (d >= 1 && d <= 4) {
        canvas.save();
        if (!print)
          canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen pen(QColor::fromRgb(
            ColourToRgb(print ? (flag ? 0 : GetElementColour(header)) : ScreenPenColour(header, flag))));
        pen.setWidth(width);
        pen.setCapStyle(Qt::FlatCap);
        canvas.setPen(pen);
        const auto &[from, to] = bars[size_t(d - 1)];
        canvas.drawLine(ToPixel(from, origin, zoom), ToPixel(to, origin, zoom));
        canvas.restore();
      }
    }
    QPoint at = Position(rec);
    const auto image = [&](int block) {
      if (print)
        PrintSymbolImage(TElement::SymbolBlock(block), d, flag, header, origin, at, zoom, canvas, rec);
      else
        DrawSymbolImage(TElement::SymbolBlock(block), d, flag, header, origin, at, zoom, canvas, rec);
    };
    if (rec.AvrFlag) {
      image(ShuntTripBlock);
      at += DecorationStep(d, ShuntTripWidth);
    }
    if (rec.GovernorFlag)
      image(TripUnitBlock);
  }
  const TConnectionBlockRec &tripUnit = TElement::SymbolBlock(TripUnitBlock);
  if (print) {
    DrawCross(rec, header, tripUnit, flag, origin, zoom, canvas);
  } else if (decorated) {
    DrawMarkerSymbol(rec, header, StatusBlock(header), origin, zoom, canvas);
    DrawCross(rec, header, tripUnit, false, origin, zoom, canvas);
  }
}

void TSwitch::PrintElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool black, const QPoint &origin,
                           double zoom, QPainter &canvas) {
  DrawSwitch(rec, header, true, black, origin, zoom, canvas);
}

void TSwitch::DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, const QPoint &origin,
                          double zoom, QPainter &canvas) {
  DrawSwitch(rec, header, false, selected, origin, zoom, canvas);
}

void TSwitch::PositionResultLabels(TDrawElementRec &rec) {
  if (!IsBreakerSwitchType(rec.Subtype))
    return TElement_3::PositionResultLabels(rec);
  const TConnectionBlockRec &b2 = TElement::SymbolBlock(2);
  const int d = rec.Orientation;
  QPoint label;
  if (AlongX(d)) {
    label = QPoint(rec.SymbolX + int(std::lround(1.5 * DocMarkerImage().width())) + b2.Width / 2 + 28, rec.SymbolY);
    if (d == 3)
      label.ry() -= b2.Height;
  } else {
    label = QPoint(rec.SymbolX, rec.SymbolY + b2.Height / 2 + 28);
    if (d == 2)
      label.rx() -= b2.Width;
  }
  rec.ResX[0] = label.x();
  rec.ResY[0] = label.y();
}

QPoint TSwitch::GetDrawOffset(const TDrawElementRec &rec, const TConnectionBlockRec &block) const {
  return Position(rec) + AttachOffset(block, rec.Orientation);
}

QPoint TSwitch::GetSecondDrawOffset(const TDrawElementRec &rec, const TConnectionBlockRec &block) const {
  const int d = rec.Orientation;
  QPoint p = Position(rec);
  if (rec.AvrFlag)
    p += DecorationStep(d, ShuntTripWidth);
  const int w = block.Width, h = block.Height;
  const int w0 = TElement::SymbolBlock(0).Width, h0 = TElement::SymbolBlock(0).Height;
  switch (d) {
  case 1: return {p.x() + (w + w0) / 2, p.y() + h / 2};
  case 2: return {p.x() - w / 2, p.y() + (h + h0) / 2};
  case 4: return {p.x() + w / 2, p.y() + (h + h0) / 2};
  default: return {p.x() + (w + w0) / 2, p.y() - h / 2};
  }
}

void TSwitch::AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int direction, int block,
                                THotspotCollection &hotspots) const {
  TElement::AddSymbolHotspots(rec, header, direction, block, hotspots);
  if (!IsBreakerSwitchType(rec.Subtype))
    return;
  QPoint p = Position(rec) + AttachOffset(TElement::SymbolBlock(ShuntTripBlock), direction);
  const bool alongX = AlongX(direction);
  const auto decoration = [&](int32_t kind, int block, int reach) {
    const TConnectionBlockRec &b = TElement::SymbolBlock(block);
    const QPoint far = alongX ? QPoint(p.x() + reach + 1, p.y() + b.Height + 1) : QPoint(p.x() + b.Width + 1, p.y() + reach + 1);
    hotspots.SetHotspot(rec.Typecode, rec.SeqNo, kind, p.x() - 1, p.y() - 1, far.x(), far.y());
  };
  if (rec.AvrFlag) {
    decoration(hkShuntTrip, ShuntTripBlock, ShuntTripWidth);
    p += DecorationStep(direction, ShuntTripWidth);
  }
  if (rec.GovernorFlag)
    decoration(hkTripUnit, TripUnitBlock, TripUnitWidth);
}

void TSwitch::DrawExtraMarkers(const TDrawElementRec &rec, const TElementHeaderRec &header,
                               const TDrawRecordCollection &drawn, const THeaderCollection &headers,
                               const QPoint &origin, double zoom, QPainter &canvas) {
  const TConnectionBlockRec &block = StatusBlock(header);
  const int widen = IsBreakerSwitchType(rec.Subtype) ? DecorationWidth(rec) : 0;
  if (widen == 0)
    return DrawSymbolMarkers(block, rec.Orientation, origin, Position(rec), zoom, canvas);
  const QPoint tl = GetDrawOffset(rec, block);
  const QPoint size = QPoint(block.Width, block.Height) + DecorationStep(rec.Orientation, widen);
  for (const QPoint &corner : {tl, tl + QPoint(size.x(), 0), tl + QPoint(0, size.y()), tl + size})
    DrawLineMarker(corner, origin, zoom, canvas);
}

void TSwitch::BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count) {
  TElement::BuildPopupMenu(table, window, count);
  if (count + 1 < PopupMenuEntries) {
    TPopupMenuEntry &entry = table[size_t(++count)];
    entry.Caption = QStringLiteral("Switch In/Out");
    entry.Enabled = entry.Visible = 1;
    entry.Handler = window.SwitchInOutClick;
  }
  table[2].Enabled = 0;
  AddProtectionLinkMenu(table, window);
}

TElementLinkRec *TSwitch::NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click) {
  TElementLinkRec *link = TElement_3::NewElement(adds, key, click);
  const int32_t kind = key.Subtype;
  link->Header->SymbolVariant = StatusValue(kind, 1);
  const TConnectionBlockRec &block = StatusBlock(*link->Header);
  TDrawElementRec &rec = *link->DrawRec;
  rec.Width = block.Width;
  rec.Height = block.Height;
  rec.Subtype = rec.ModelKind = kind;
  link->PlacementStage = 0;
  return link;
}

bool TSwitch::GetConnectedBusbar(const TDrawRecordCollection &drawn, int32_t &busbar,
                                 const TElementKeyRec &selection) const {
  return GetConnectedBusbar(drawn, nullptr, busbar, selection);
}

bool TSwitch::GetConnectedBusbar(const TDrawRecordCollection &drawn, const THeaderCollection *headers,
                                 int32_t &busbar, const TElementKeyRec &selection) const {
  if (!TElement_3::GetConnectedBusbar(drawn, busbar, selection))
    return false;
  for (int i = drawn.IndexOfFirstTypeCode(tcSwitch); i >= 0 && i < drawn.Count() && drawn.GetItem(i)->Typecode == tcSwitch;
       ++i) {
    const TDrawElementRec &fitted = *drawn.GetItem(i);
    if (fitted.ParentTypecode != selection.Typecode || fitted.ParentSeqNo != selection.SeqNo || fitted.Busbar1 != busbar)
      continue;
    const TElementHeaderRec *header = headers ? headers->FindElement(fitted.Typecode, fitted.SeqNo) : nullptr;
    if (header && header->SymbolHidden)
      continue;
    ShowInfoMessage(QStringLiteral("A switch is already fitted at this location."));
    return false;
  }
  return true;
}

bool TSwitch::AcceptDrop(TElementLinkRec &link, TPlacingClick &click) {
  if (!link.DrawRec || !link.Header)
    return false;
  DrawPlacing(link, click);
  bool placed = false;
  int32_t busbar = 0;
  TDrawElementRec *parent = click.Drawn && click.Hit.Typecode != 0
                                ? click.Drawn->FindElement(click.Hit.Typecode, click.Hit.SeqNo)
                                : nullptr;
  if (parent && GetConnectedBusbar(*click.Drawn, click.Headers, busbar, click.Hit)) {
    TDrawElementRec &rec = *link.DrawRec;
    rec.ParentTypecode = parent->Typecode;
    rec.ParentSeqNo = parent->SeqNo;
    rec.Busbar1 = click.FirstEndBusbar = busbar;
    if (click.Headers)
      if (const TElementHeaderRec *parentHeader = click.Headers->FindElement(parent->Typecode, parent->SeqNo))
        link.Header->Colour = parentHeader->Colour;
    static const THeaderCollection noHeaders;
    PlaceOnParent(rec, *click.Drawn, click.Headers ? *click.Headers : noHeaders, 0);
    placed = true;
  }
  DrawPlacing(link, click);
  return placed;
}

void TSwitch::PlaceOnParent(TDrawElementRec &rec, TDrawRecordCollection &drawn, const THeaderCollection &headers,
                            int mode) {
  TDrawElementRec *parent = drawn.FindElement(rec.ParentTypecode, rec.ParentSeqNo);
  if (!parent || !parent->PointList || parent->LineSections < 1)
    return;
  DeviceCount = TProtDevList::CreateForDevice(rec, headers, drawn)->Count();
  const int n = std::min(parent->LineSections, MaxLineSections);
  TPointList &points = *parent->PointList;
  const bool end1 = !IsWinding(parent->Typecode) && rec.Busbar1 == parent->Busbar1;
  const QPoint e = end1 ? points[0] : points[size_t(n)];
  const int neighbour = end1 ? 1 : n - 1;
  const QPoint nb = points[size_t(neighbour)];
  const int w = rec.Width, h = rec.Height;
  const bool horizontal = std::abs(e.y() - nb.y()) < std::abs(e.x() - nb.x());
  // The line leaves the busbar towards the neighbour: sign is the step away from the busbar.
  const int sign = horizontal ? (nb.x() < e.x() ? -1 : 1) : (nb.y() < e.y() ? -1 : 1);
  const int beyond = DeviceCount == 0 ? SwitchGap : (horizontal ? w : h);
  const int reach = (w + SwitchGap) + beyond;
  const QPoint axis = horizontal ? QPoint(sign, 0) : QPoint(0, sign);
  rec.SymbolX = e.x() + axis.x() * SwitchGap;
  rec.SymbolY = e.y() + axis.y() * SwitchGap;
  rec.Orientation = uint8_t(horizontal ? (sign < 0 ? 2 : 4) : (sign < 0 ? 3 : 1));
  const QPoint join = e + axis * reach;
  if (DeviceCount == 0 || mode == 1)
    JoinPoint = join;
  // Distance from the busbar end along the segment.
  const auto out = [&](const QPoint &p) { return horizontal ? sign * (p.x() - e.x()) : sign * (p.y() - e.y()); };
  const auto setOut = [&](QPoint &p, int distance) {
    (horizontal ? p.rx() : p.ry()) = (horizontal ? e.x() : e.y()) + sign * distance;
  };
  // Only bends move; an end on a busbar or at a winding stays.
  if (neighbour > 0 && neighbour < n && out(nb) < reach) {
    QPoint &moved = points[size_t(neighbour)];
    setOut(moved, reach + SwitchGap);
    if (end1 && n > 2) {
      QPoint &next = points[2];
      const bool level = horizontal ? next.y() == moved.y() : next.x() == moved.x();
      if (level && out(next) <= out(moved))
        setOut(next, out(moved) + 4);
    }
    MarkModified(*parent);
  }
  rec.Changed = 1;
  if (mode == 1)
    DeviceCount = 0;
}

void TSwitch::JoinParentLine(const TDrawElementRec &rec, TDrawElementRec &parent, const THeaderCollection &headers,
                             THotspotCollection &hotspots, TSegmentColl *segments) {
  if (DeviceCount != 0 || !parent.PointList || parent.LineSections < 1)
    return;
  TElement *handler = ElementHandler(parent.Typecode);
  if (handler)
    handler->DeleteLinePointHits(parent, hotspots);
  TPointList &points = *parent.PointList;
  int &n = parent.LineSections;
  const bool end1 = !IsWinding(parent.Typecode) && rec.Busbar1 == parent.Busbar1;
  const auto near = [&](const QPoint &p) {
    return std::abs(p.x() - JoinPoint.x()) <= JoinSnapDistance && std::abs(p.y() - JoinPoint.y()) <= JoinSnapDistance &&
           (p.x() == JoinPoint.x() || p.y() == JoinPoint.y());
  };
  const int bend = end1 ? 1 : n - 1;
  bool atStart = false;
  if (n > 1 && near(points[size_t(bend)])) {
    points[size_t(bend)] = JoinPoint;
  } else if (n < MaxLineSections) {
    const int at = end1 ? 1 : n;
    for (int k = n + 1; k > at; --k)
      points[size_t(k)] = points[size_t(k - 1)];
    points[size_t(at)] = JoinPoint;
    ++n;
    atStart = end1;
  }
  if (segments)
    segments->RefreshElementSegments(parent);
  AddLinePointHotspots(parent, hotspots);
  const TElementHeaderRec *header = headers.FindElement(parent.Typecode, parent.SeqNo);
  if (handler && header)
    handler->MarkModified(parent, *header, hotspots, atStart);
  else
    MarkModified(parent);
}

void TSwitch::OnRenamed(TElementLinkRec &link, TDrawRecordCollection &drawn, int mode, THeaderCollection &headers) {
  if (link.DrawRec)
    PlaceOnParent(*link.DrawRec, drawn, headers, mode);
}

void TSwitch::RenameDependents(TElementLinkRec &link, TDrawRecordCollection &drawn, THotspotCollection &hotspots,
                               THeaderCollection &headers) {
  if (!link.DrawRec)
    return;
  // The network refreshes the segments of the parent after its passes.
  if (TDrawElementRec *parent = drawn.FindElement(link.DrawRec->ParentTypecode, link.DrawRec->ParentSeqNo))
    JoinParentLine(*link.DrawRec, *parent, headers, hotspots, nullptr);
}

void TSwitch::SetBusbarField(const TElementKeyRec &key, TTable &ed, int n, int32_t seqNo) {
  TElement_3::SetBusbarField(key, ed, 1, seqNo);
}

bool TSwitch::DeleteRecords(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                            TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  const TDrawElementRec *rec = drawn.FindElement(key.Typecode, key.SeqNo);
  const bool breaker = rec ? IsBreakerSwitchType(rec->Subtype)
                           : ed.Locate(QStringLiteral("TYPECODE;SEQNO"), {key.Typecode, key.SeqNo}) && IsBreakerRecord(ed);
  std::vector<TElementKeyRec> tripUnits;
  {
    TTransaction work(TTransaction::Join, {&ed, &gr});
    if (!RetireElementRows(key, ed, gr, drawn))
      return false;
    for (int index = 0; breaker && index < 2; ++index) {
      const TElementKeyRec unit{tcProtectionDevice, LocateTripUnit(ed, key.SeqNo, index)};
      // The trip units go with their breaker; one removed before has no live rows left.
      if (RetiredOrRaise(unit, RetireRows(unit, ed, gr, -1, true)))
        tripUnits.push_back(unit);
    }
    work.Commit();
  }
  DropRecords(key, headers, drawn, hotspots);
  for (const TElementKeyRec &unit : tripUnits)
    DropRecords(unit, headers, drawn, hotspots);
  return true;
}

int32_t TSwitch::GetStatusValue(TTable &ed) const { return IntegerOrZero(ed, "INTVAL3"); }

void TSwitch::SwitchInOut(const TElementKeyRec &key, TElementHeaderRec &header, TTable &ed) {
  uint16_t status = uint16_t(header.SymbolVariant);
  const int32_t state = (status & 1) ? 0 : 1;
  if (!ed.Locate(SwitchKeyFields, {key.Typecode, key.SeqNo, 0, 0}))
    throw EElement(QStringLiteral("TSwitch.SwitchInOut: no data row for %1 %2").arg(key.Typecode).arg(key.SeqNo));
  ed.Edit();
  ed.FieldByName("INTVAL1").SetAsInteger(state);
  ed.FieldByName("CONTROL").SetAsInteger(1);
  ed.Post();
  SetSwitchStateBit(state, status);
  header.SymbolVariant = status;
}
