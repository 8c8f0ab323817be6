#include "network/Network.h"

#include "network/Busbar.h"
#include "network/Element.h"
#include "network/Elements.h"

#include "foundation/ElementTypes.h"

#include <QPainter>

namespace {

// Where an attached element meets the busbar.
QPoint ThicknessAttachPoint(const TDrawElementRec &rec, int32_t busbar) {
  const bool hasLine = rec.PointList && !rec.PointList->empty();
  const QPoint first = hasLine ? rec.PointList->front() : QPoint(rec.SymbolX, rec.SymbolY);
  const QPoint last = hasLine ? (*rec.PointList)[size_t(std::max(rec.LineSections, 0))] : first;
  switch (rec.Typecode) {
  case tcLine:
  case tcCable:
  case tcBusSection:
  case tcSeriesElement:
    return rec.Busbar1 == busbar ? first : last;
  case tcTapChanger:
  case tcSwitch:
  case tcProtectionDevice:
    return {rec.SymbolX, rec.SymbolY};
  default:
    return rec.Typecode >= tcWinding1 && rec.Typecode <= tcWinding4 ? last : first;
  }
}

// How far an attached element follows the bar's edge: q is the bar's vertical half-change, o
// its horizontal one; a square bar has both, a horizontal one only q, a vertical one only o.
QPoint ThicknessOffset(const TDrawElementRec &bar, QPoint p, int32_t q, int32_t o) {
  const int32_t x = bar.SymbolX, y = bar.SymbolY, w = bar.Width, h = bar.Height;
  if (o != 0 && q != 0) {
    if (p.y() == y + q)
      return {0, -q};
    if (p.y() == y + h - q)
      return {0, q};
    return p.x() == x + o - w / 2 ? QPoint(-o, 0) : QPoint(o, 0);
  }
  if (o != 0) {
    if (p.x() < x)
      return {-o, 0};
    return p.y() == y || p.y() == y + h ? QPoint() : QPoint(o, 0);
  }
  if (p.y() < y)
    return {0, -q};
  return p.x() == x || p.x() == x + w ? QPoint() : QPoint(0, q);
}

} // namespace

void TNetwork::ChangeBusbarThickness(const THeaderCollection &headers, const TMoveCollection &moves,
                                     const QPoint &origin, double zoom, QPainter &canvas, int32_t thickness) {
  auto *busbars = dynamic_cast<TBusbar *>(ElementHandler(tcBusbar));
  if (!busbars || !DrawRecords || moves.Count() == 0)
    return;
  TDrawElementRec *bar = DrawRecords->FindElement(tcBusbar, moves.GetItem(0)->SeqNo);
  const TElementHeaderRec *barHeader = bar ? headers.FindElement(tcBusbar, bar->SeqNo) : nullptr;
  if (!bar || !barHeader)
    return;
  int32_t q = 0, o = 0;
  const TCanvasView view{&canvas, origin, zoom};
  busbars->SetThickness(*bar, *barHeader, q, o, thickness, &view);
  for (int i = 1; i < moves.Count(); ++i) {
    const TMoveEntryRec &entry = *moves.GetItem(i);
    TDrawElementRec *rec = DrawRecords->FindElement(entry.Typecode, entry.SeqNo);
    const TElementHeaderRec *header = headers.FindElement(entry.Typecode, entry.SeqNo);
    TElement *handler = ElementHandler(entry.Typecode);
    if (!rec || !header || !handler)
      continue;
    const QPoint step = ThicknessOffset(*bar, ThicknessAttachPoint(*rec, bar->SeqNo), q, o);
    if (!step.isNull())
      handler->DragElement(*rec, *header, nullptr, origin, zoom, canvas, step.x(), step.y(), entry);
  }
}
