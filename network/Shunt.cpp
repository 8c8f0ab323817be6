#include "network/Shunt.h"

#include "network/ElementDraw.h"
#include "network/ElementPaste.h"

#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int CapacitorGap = 8;

// The angle of a pixel seen from the centre of the rectangle, counterclockwise from three
// o'clock, turned into the ellipse's own parameter so that Qt's arc meets the radial.
double EllipseAngle(const QRectF &box, const QPointF &p) {
  const QPointF c = box.center();
  const double theta = std::atan2(-(p.y() - c.y()), p.x() - c.x());
  const double a = box.width() / 2, b = box.height() / 2;
  return std::atan2(a * std::sin(theta), b * std::cos(theta)) * 180 / std::numbers::pi;
}

// The arc of the ellipse inscribed in the box counterclockwise from the radial through the
// first point to the radial through the second, as the Windows arc call draws it.
void DrawShuntArc(QPainter &canvas, const QRect &box, const QPoint &from, const QPoint &to) {
  const QRectF ellipse(box);
  const double start = EllipseAngle(ellipse, from);
  double span = EllipseAngle(ellipse, to) - start;
  while (span <= 0)
    span += 360;
  canvas.drawArc(ellipse, RoundHalfEven(start * 16), RoundHalfEven(span * 16));
}

void DrawClosed(QPainter &canvas, const std::vector<QPoint> &corners) {
  for (size_t i = 0; i < corners.size(); ++i)
    canvas.drawLine(corners[i], corners[(i + 1) % corners.size()]);
}

void ReadShuntKind(TElementHeaderRec &header, TTable &ed) {
  header.Subtype = ed.FieldByName("INTVAL3").AsInteger();
  header.SymbolVariant = ed.FieldByName("INTVAL2").AsInteger();
  header.Controlled = header.Subtype == TShunt::ControlledShuntModel ? 1 : 0;
}

} // namespace

TShunt::TShunt(int32_t typecode) : TElement_1(typecode, KindCount) { SetLibraryKeyCount(1); }

void TShunt::LoadExtraData(TElementHeaderRec &header, TTable &ed, TTable &gr) { ReadShuntKind(header, ed); }

bool TShunt::LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                         TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  if (!TElement_1::LoadElement(ed, gr, extent, forceNew, headers, drawn, hotspots))
    return false;
  drawn.FindElement(Typecode(), ed.FieldByName("SEQNO").AsInteger())->ModelKind = ed.FieldByName("INTVAL3").AsInteger();
  if (forceNew && ed.FieldByName("VERSION").AsFloat() < ScalingFactorsVersion) {
    ed.Edit();
    ed.FieldByName("REALVAL1").SetAsFloat(1.0);
    ed.FieldByName("REALVAL2").SetAsFloat(1.0);
    ed.FieldByName("VERSION").SetAsFloat(ConfigVersion);
    ed.FieldByName("CONTROL").SetAsInteger(1);
    ed.Post();
  }
  return true;
}

const TConnectionBlockRec &TShunt::GetSymbolBlock(const TDrawElementRec &rec, const TElementHeaderRec &header) const {
  return SymbolBlock(std::clamp(header.SymbolVariant, 0, KindCount - 1));
}

bool TShunt::ReadKind(TTable &ed, const TElementKeyRec &key, TElementHeaderRec &header, TDrawElementRec &rec) {
  if (!ed.Locate(QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE"), {key.Typecode, key.SeqNo, 0, 0}))
    return false;
  ReadShuntKind(header, ed);
  rec.ModelKind = header.Subtype;
  return true;
}

void TShunt::Rename(TElementLinkRec &link, const QString &name, TTable &ed, THotspotCollection &hotspots) {
  if (link.DrawRec && link.Header)
    ReadKind(ed, {link.Typecode, link.SeqNo, 0, 0}, *link.Header, *link.DrawRec);
  TElement_1::Rename(link, name, ed, hotspots);
}

void TShunt::AfterEdit(TTable &ed, TTable &gr, const TElementKeyRec &key, bool &redraw, const QString &newName,
                       THeaderCollection &headers, TDrawRecordCollection &drawn) {
  TElement_1::AfterEdit(ed, gr, key, redraw, newName, headers, drawn);
  TElementHeaderRec *header = headers.FindElement(key.Typecode, key.SeqNo);
  TDrawElementRec *rec = drawn.FindElement(key.Typecode, key.SeqNo);
  if (!header || !rec)
    return;
  const int32_t variant = header->SymbolVariant;
  if (!ReadKind(ed, key, *header, *rec))
    return;
  rec->Busbar2 = ed.FieldByName("BUSBAR2").AsInteger();
  redraw = header->SymbolVariant != variant;
}

bool TShunt::RemapBusbars(TTable &ed, TPasteContext &context) {
  const auto value = [&](const char *field) { return int32_t(ed.FieldByName(field).AsInteger()); };
  const int32_t busbar = RemapSeqNo(tcBusbar, value("BUSBAR1"), *context.Map);
  if (busbar == 0) {
    ShowPasteMessage(23, value("TYPECODE"), value("SEQNO"));
    return false;
  }
  ed.FieldByName("BUSBAR1").SetAsInteger(busbar);
  if (value("INTVAL3") != ControlledShuntModel)
    return true;
  if (const int32_t controlled = RemapSeqNo(tcBusbar, value("BUSBAR2"), *context.Map); controlled > 0)
    ed.FieldByName("BUSBAR2").SetAsInteger(controlled);
  if (const int32_t controller = RemapSeqNo(value("INTVAL6"), value("INTVAL5"), *context.Map); controller >= 1)
    ed.FieldByName("INTVAL5").SetAsInteger(controller);
  return true;
}

void TShunt::DrawSymbol(const TConnectionBlockRec &block, int direction, const QPoint &origin,
                        const QPoint &endPoint, double zoom, QPainter &canvas, const TDrawElementRec &rec,
                        int variant) {
  const QRect pixels = SymbolPixels(block, direction, endPoint, origin, zoom);
  const int L = pixels.left(), T = pixels.top(), R = pixels.left() + pixels.width(), B = pixels.top() + pixels.height();
  const QPoint e = ToPixel(endPoint, origin, zoom);
  const int Ex = e.x(), Ey = e.y();
  const int Xm = L + RoundHalfEven(zoom * (block.Width / 2)), Ym = T + RoundHalfEven(zoom * (block.Height / 2));
  const int d = direction;
  const bool vertical = d == 0 || d == 1 || d == 3;
  // A point given in units from the attach point.
  const auto unit = [&](int dx, int dy) { return ToPixel(endPoint + QPoint(dx, dy), origin, zoom); };
  canvas.save();
  QPen pen = canvas.pen();
  pen.setWidth(std::max(RoundHalfEven(zoom), 1));
  canvas.setPen(pen);
  canvas.setBrush(Qt::NoBrush);
  switch (variant) {
  case 0:
  case 4:
    DrawClosed(canvas, {{L, T}, {R, T}, {R, B}, {L, B}});
    DrawCentredText(canvas, pixels, block, variant == 0 ? QStringLiteral("PQ") : QStringLiteral("Z"), 8, zoom);
    break;
  case 1: {
    const auto lines = [&](QPoint a, QPoint b, QPoint c) {
      canvas.drawLine(a, b);
      canvas.drawLine(b, c);
    };
    switch (d) {
    case 2:
      DrawShuntArc(canvas, pixels, {L, Ey}, {Xm, T});
      lines({Xm, T}, {Xm, Ey}, {R, Ey});
      break;
    case 3:
      DrawShuntArc(canvas, pixels, {Ex, T}, {R, Ym});
      lines({R, Ym}, {Ex, Ym}, {Ex, B});
      break;
    case 4:
      DrawShuntArc(canvas, pixels, {R, Ey}, {Xm, B});
      lines({Xm, B}, {Xm, Ey}, {L, Ey});
      break;
    default:
      DrawShuntArc(canvas, pixels, {Ex, B}, {L, Ym});
      lines({L, Ym}, {Ex, Ym}, {Ex, T});
      break;
    }
    break;
  }
  case 2: {
    const int gap = RoundHalfEven(zoom * CapacitorGap);
    if (vertical) {
      for (int y : {Ey, Ey + (d == 3 ? -gap : gap)})
        canvas.drawLine(L, y, R, y);
    } else {
      for (int x : {Ex, Ex + (d == 2 ? -gap : gap)})
        canvas.drawLine(x, T, x, B);
    }
    break;
  }
  case 3:
    if (vertical) {
      const int far = d == 3 ? T : B;
      DrawClosed(canvas, {{unit(-4, 0).x(), Ey}, {unit(4, 0).x(), Ey}, {unit(4, 0).x(), far}, {unit(-4, 0).x(), far}});
    } else {
      const int far = d == 2 ? L : R;
      DrawClosed(canvas, {{Ex, unit(0, -4).y()}, {far, unit(0, -4).y()}, {far, unit(0, 4).y()}, {Ex, unit(0, 4).y()}});
    }
    break;
  case 5:
    if (vertical)
      DrawClosed(canvas, {unit(-6, 0), unit(6, 0), unit(0, d == 3 ? -10 : 10)});
    else
      DrawClosed(canvas, {unit(0, 6), unit(0, -6), unit(d == 2 ? -10 : 10, 0)});
    break;
  default:
    break;
  }
  canvas.restore();
}

void TShunt::DrawSymbolAdditions(const TDrawElementRec &rec, const TElementHeaderRec &header,
                                 const TConnectionBlockRec &block, int direction, const QPoint &origin, double zoom,
                                 QPainter &canvas) {
  if (!header.Controlled || !block.Images[0])
    return;
  const QPoint topLeft = SymbolTopLeft(block, direction, LastPoint(rec));
  const QPoint tail(topLeft.x() - 3, topLeft.y() + block.Height + 3);
  const QPoint tip(topLeft.x() + block.Width + 3, topLeft.y() - 3);
  const auto line = [&](const QPoint &a, const QPoint &b) {
    canvas.drawLine(ToPixel(a, origin, zoom), ToPixel(b, origin, zoom));
  };
  line(tail, tip);
  line(tip, tip - QPoint(5, 0));
  line(tip, tip + QPoint(0, 5));
}
