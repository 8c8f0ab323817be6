#pragma once

#include "network/core/CableCaptions.h"

#include "network/Element_2_1.h"

class TqvMessagesLookupList;

// The handler of cables: drawn dashed when the network's cable style asks for it, with the
// marker symbol in place of the first decoration below the document marker.
class TCable : public TElement_2_1 {
public:
  explicit TCable(int32_t typecode);

  QPoint GetDrawOffset(const TDrawElementRec &rec, const TConnectionBlockRec &block) const override;
  // Dashed or solid as the network's cable style was last published, then the marker symbol.
  void DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, const QPoint &origin,
                   double zoom, QPainter &canvas) override;
};

// "Length (unit):" for the length unit id of the product's unit names (context 5 of the
// lookup lists); "Length:" for a unit without a name.
QString GetLengthCaption(int32_t unitId);
QString GetLengthCaption(int32_t unitId, const TqvMessagesLookupList &units);
