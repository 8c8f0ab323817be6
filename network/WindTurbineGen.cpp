#include "network/WindTurbineGen.h"

TWindTurbineGen::TWindTurbineGen(int32_t typecode) : TElement_1(typecode, 1) { SetLibraryKeyCount(4); }

void TWindTurbineGen::DrawSymbol(const TConnectionBlockRec &block, int direction, const QPoint &origin,
                                 const QPoint &endPoint, double zoom, QPainter &canvas, const TDrawElementRec &rec,
                                 int variant) {
  DrawMachineCircle(block, direction, origin, endPoint, zoom, canvas, QStringLiteral("WT"));
}
