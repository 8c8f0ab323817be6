#pragma once

#include "network/Element_1.h"

// The handler of wind turbine generators: a circle with "WT" on its busbar.
class TWindTurbineGen : public TElement_1 {
public:
  explicit TWindTurbineGen(int32_t typecode);

  const TConnectionBlockRec &GetSymbolBlock(const TDrawElementRec &rec,
                                            const TElementHeaderRec &header) const override {
    return SymbolBlock(0);
  }
  void DrawSymbol(const TConnectionBlockRec &block, int direction, const QPoint &origin, const QPoint &endPoint,
                  double zoom, QPainter &canvas, const TDrawElementRec &rec, int variant) override;
};
