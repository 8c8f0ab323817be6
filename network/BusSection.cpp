#include "network/BusSection.h"

#include "network/ElementDraw.h"
#include "network/Elements.h"

#include "foundation/ElementTypes.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ShortStringLength = 255;
constexpr int32_t LabelGap = 4;

// The header keeps the bus section's INTVAL1: 1 closed, anything else open. The symbol blocks
// are drawn by position, block 1 closed and block 0 open, so that the diagram tells the two
// apart at a glance.
int StatusBlockIndex(const TElementHeaderRec &header) { return header.SymbolVariant == 1 ? 1 : 0; }

QPoint Midpoint(const QPoint &a, const QPoint &b) {
  return {int(std::nearbyint((a.x() + b.x()) / 2.0)), int(std::nearbyint((a.y() + b.y()) / 2.0))};
}

} // namespace

TBusSection::TBusSection(int32_t typecode) : TElement_2_2(typecode, 2) {}

bool TBusSection::LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                              TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  if (!TElement_2_2::LoadElement(ed, gr, extent, forceNew, headers, drawn, hotspots))
    return false;
  TDrawElementRec &rec = *drawn.FindElement(Typecode(), ed.FieldByName("SEQNO").AsInteger());
  const TElementHeaderRec &header = *headers.FindElement(rec.Typecode, rec.SeqNo);
  rec.Width = SymbolBlock(0).Width;
  rec.Height = SymbolBlock(0).Height;
  PlaceSymbol(rec, header);
  CheckResultLabelPosition(rec);
  AddSymbolHotspots(rec, header, 0, 0, hotspots);
  return true;
}

void TBusSection::AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int direction,
                                    int block, THotspotCollection &hotspots) const {
  const TConnectionBlockRec &b = SymbolBlock(0);
  hotspots.SetHotspot(rec.Typecode, rec.SeqNo, hkSymbol, rec.SymbolX - 1, rec.SymbolY - 1, rec.SymbolX + b.Width + 1,
                      rec.SymbolY + b.Height + 1);
}

void TBusSection::PlaceSymbol(TDrawElementRec &rec, const TElementHeaderRec &header) {
  const int32_t s = rec.SymbolSegment;
  if (!rec.PointList || s < 1 || s > rec.LineSections)
    return;
  const TConnectionBlockRec &b = SymbolBlock(0);
  const QPoint centre = Midpoint((*rec.PointList)[size_t(s - 1)], (*rec.PointList)[size_t(s)]);
  rec.SymbolX = centre.x() - b.Width / 2;
  rec.SymbolY = centre.y() - b.Height / 2;
}

void TBusSection::PositionResultLabels(TDrawElementRec &rec) {
  const TConnectionBlockRec &b = SymbolBlock(0);
  if (!rec.PointList)
    return;
  const int direction = GetDirection(*rec.PointList, std::clamp((rec.LineSections + 1) / 2, 0, MaxLineSections));
  if (direction == 1 || direction == 3) {
    rec.ResX[0] = rec.SymbolX + b.Width + LabelGap;
    rec.ResY[0] = rec.SymbolY;
  } else {
    rec.ResX[0] = rec.SymbolX;
    rec.ResY[0] = rec.SymbolY + b.Height + LabelGap;
  }
}

void TBusSection::DragNewElement(TElementLinkRec &link, int dx, int dy, const TCanvasView *overview,
                                 const QPoint &origin, double zoom, QPainter &canvas) {
  if (link.Subtype != ProtLinkSubtype)
    return TElement_2_2::DragNewElement(link, dx, dy, overview, origin, zoom, canvas);
  DragProtectionLink(link, dx, dy, overview, origin, zoom, canvas);
}

QPoint TBusSection::GetConnectionPoint(const TDrawElementRec &rec) const {
  return {rec.SymbolX + rec.Width / 2, rec.SymbolY + rec.Height / 2};
}

bool TBusSection::CanDelete(const TElementKeyRec &key, const TDrawRecordCollection &drawn, TTable &ed,
                            QString &reason) const {
  for (int i = drawn.IndexOfFirstTypeCode(tcSynchronousMachine);
       i >= 0 && i < drawn.Count() && drawn.GetItem(i)->Typecode == tcSynchronousMachine; ++i) {
    const TDrawElementRec &machine = *drawn.GetItem(i);
    if (!machine.AvrFlag && !machine.GovernorFlag)
      continue;
    if (!ed.Locate(QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE"), {tcSynchronousMachine, machine.SeqNo, 0, 0}))
      continue;
    if (ed.FieldByName("INTVAL14").AsInteger() != key.SeqNo)
      continue;
    reason = (QStringLiteral("Unable to delete bus section as is it is the synchronising switch for synchronous "
                             "machine with ID ") +
              ed.FieldByName("ELEMENT_NAME").AsString())
                 .left(ShortStringLength);
    return false;
  }
  return true;
}

bool TBusSection::DeleteElement(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                                TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  return DeleteWithDependents({tcProtectionDevice}, key, ed, gr, headers, drawn, hotspots) &&
         MarkChildrenDeleted(ed, gr, key);
}

void TBusSection::BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count) {
  TElement_2_2::BuildPopupMenu(table, window, count);
  AddProtectionLinkMenu(table, window);
}

void TBusSection::ScaleElement(TDrawElementRec &rec, THeaderCollection &headers, THotspotCollection &hotspots,
                               double fx, double fy) {
  TElement_2_2::ScaleElement(rec, headers, hotspots, fx, fy);
  if (const TElementHeaderRec *header = headers.FindElement(rec.Typecode, rec.SeqNo)) {
    PlaceSymbol(rec, *header);
    AddSymbolHotspots(rec, *header, 0, 0, hotspots);
  }
}

void TBusSection::DrawSymbol(const TConnectionBlockRec &block, int direction, const QPoint &origin,
                             const QPoint &endPoint, double zoom, QPainter &canvas, const TDrawElementRec &rec,
                             int variant) {
  const QRect r = ToPixelRect(QPoint(rec.SymbolX, rec.SymbolY), block.Width, block.Height, origin, zoom);
  QPen pen = canvas.pen();
  pen.setWidth(std::max(RoundHalfEven(zoom), 1));
  canvas.setPen(pen);
  canvas.setBrush(Qt::NoBrush);
  if (variant != 1)
    canvas.drawEllipse(r);
  const QPoint a = ToPixel(QPoint(rec.SymbolX + 3, rec.SymbolY + 3), origin, zoom);
  const QPoint b = ToPixel(QPoint(rec.SymbolX + block.Width - 3, rec.SymbolY + block.Height - 3), origin, zoom);
  canvas.drawLine(a, b);
  canvas.drawLine(QPoint(b.x(), a.y()), QPoint(a.x(), b.y()));
}

void TBusSection::DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected,
                              const QPoint &origin, double zoom, QPainter &canvas) {
  const TConnectionBlockRec &block = SymbolBlock(StatusBlockIndex(header));
  DrawSymbolImage(block, 0, selected, header, origin, GetConnectionPoint(rec), zoom, canvas, rec);
  TElement_2_2::DrawElement(rec, header, selected, origin, zoom, canvas);
}

void TBusSection::PrintElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool black,
                               const QPoint &origin, double zoom, QPainter &canvas) {
  TElement_2_2::PrintElement(rec, header, black, origin, zoom, canvas);
  const TConnectionBlockRec &block = SymbolBlock(StatusBlockIndex(header));
  if (!ElementDrawState().PrintUsingVectors) {
    PrintSymbolImage(block, 0, black, header, origin, GetConnectionPoint(rec), zoom, canvas, rec);
    return;
  }
  canvas.save();
  QPen pen(QColor::fromRgb(ColourToRgb(black ? 0 : GetElementColour(header))));
  canvas.setPen(pen);
  DrawSymbol(block, 0, origin, GetConnectionPoint(rec), zoom, canvas, rec, 0);
  canvas.restore();
}

void TBusSection::DrawExtraMarkers(const TDrawElementRec &rec, const TElementHeaderRec &header,
                                   const TDrawRecordCollection &drawn, const THeaderCollection &headers,
                                   const QPoint &origin, double zoom, QPainter &canvas) {
  DrawSymbolMarkers(SymbolBlock(0), 0, origin, GetConnectionPoint(rec), zoom, canvas);
}

void TBusSection::AdjustAfterDrag(TDrawElementRec &rec, const TElementHeaderRec &header, int dx, int dy,
                                  const TMoveEntryRec &entry) {
  const QPoint before(rec.SymbolX, rec.SymbolY);
  PlaceSymbol(rec, header);
  rec.ResX[0] += rec.SymbolX - before.x();
  rec.ResY[0] += rec.SymbolY - before.y();
}
