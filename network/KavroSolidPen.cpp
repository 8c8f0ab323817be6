#include "network/KavroSolidPen.h"

#include "network/ElementDraw.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPoint>

TKavroSolidPen::TKavroSolidPen(QPainter &canvas, int32_t colour, int width)
    : FCanvas(canvas), FPrevious(std::make_unique<QPen>(canvas.pen())) {
  QPen pen(QBrush(QColor::fromRgb(ColourToRgb(colour))), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  SetPenWidth(FCanvas, pen, width);
  FCanvas.setPen(pen);
}

TKavroSolidPen::~TKavroSolidPen() { FCanvas.setPen(*FPrevious); }

void TKavroSolidPen::Line(int x1, int y1, int y2, int x2) { FCanvas.drawLine(x1, y1, x2, y2); }

void TKavroSolidPen::Polygon(const QPoint *points, int lastIndex) {
  if (lastIndex >= 0)
    FCanvas.drawPolygon(points, lastIndex + 1);
}
