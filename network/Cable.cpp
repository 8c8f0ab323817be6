/*
 * Draws a cable by way of the inherited element drawing, with the line style set beforehand and a
 * marker from symbol block 0 added afterwards, and builds the caption of a length field from a
 * looked-up unit name.
 */
#include "network/Cable.h"

#include "network/ViewingOptions.h"

#include "foundation/MessagesLookupList.h"
#include "foundation/QelAppRegistry.h"

#include <QImage>

namespace {

constexpr int LengthUnitContext = 5;

} // namespace

TCable::TCable(int32_t typecode) : TElement_2_1(typecode) {}

void TCable::DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, const QPoint &origin,
                         double zoom, QPainter &canvas) {
  SetDashedLine(DrawingSettings.CableStyle);
  TElement_2_1::DrawElement(rec, header, selected, origin, zoom, canvas);
  DrawMarkerSymbol(rec, header, SymbolBlock(0), origin, zoom, canvas);
}

QPoint TCable::GetDrawOffset(const TDrawElementRec &rec, const TConnectionBlockRec &block) const {
  const QImage &marker = DocMarkerImage();
  // With a marker image 16 wide and 16 high and a positive DocListState, the offset is 22 left of
  // ResX[0] and 17 below ResY[0]; otherwise it stays level with ResY[0].
  const int32_t below = rec.DocListState > 0 ? marker.height() + 1 : 0;
  return {rec.ResX[0] - marker.width() - 6, rec.ResY[0] + below};
}

QString GetLengthCaption(int32_t unitId) {
  return GetLengthCaption(unitId, TqvMessagesLookupList(LengthUnitContext, QString::fromLatin1(TKavroRegistry::ProductKeyName)));
}

QString GetLengthCaption(int32_t unitId, const TqvMessagesLookupList &units) {
  const QString unit = units.GetTextById(unitId);
  return unit.isEmpty() ? QStringLiteral("Length:") : QStringLiteral("Length (") + unit + QStringLiteral("):");
}

