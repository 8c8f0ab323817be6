#pragma once

#include <cstdint>
#include <memory>

class QPainter;
class QPen;
class QPoint;

// A thick solid pen with mitred joins and flat ends, selected into a canvas for as long as
// it lives; the pen it replaced is put back when it goes.
class TKavroSolidPen {
public:
  // The colour is a stored colour value, red in the low byte.
  TKavroSolidPen(QPainter &canvas, int32_t colour, int width);
  ~TKavroSolidPen();
  TKavroSolidPen(const TKavroSolidPen &) = delete;
  TKavroSolidPen &operator=(const TKavroSolidPen &) = delete;

  // From (x1, y1) to (x2, y2); the arguments come in the order the callers have always
  // passed them.
  void Line(int x1, int y1, int y2, int x2);
  // Through points 0 to lastIndex.
  void Polygon(const QPoint *points, int lastIndex);

private:
  QPainter &FCanvas;
  std::unique_ptr<QPen> FPrevious;
};
