#include "network/core/SpecialLineDraw.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include <algorithm>
#include <cstdlib>

namespace {

struct TDashState {
  QPainter *Canvas = nullptr;
  int DashLength = 1;
  int Counter = 1;
  bool PenDown = true;
  QPoint Last;
};

TDashState DashState;

void DashedLineStep(int32_t px, int32_t py) {
  if (DashState.Counter % DashState.DashLength == 0) {
    const QPoint p(px, py);
    if (DashState.PenDown && DashState.Canvas)
      DashState.Canvas->drawLine(DashState.Last, p);
    DashState.Last = p;
    DashState.PenDown = !DashState.PenDown;
  }
  ++DashState.Counter;
}

// Visits every pixel from the start towards the end, the end itself excluded, one step along
// the longer axis at a time.
void StepAlongLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t dx = int64_t(x2) - x1;
  const int64_t dy = int64_t(y2) - y1;
  const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
  for (int64_t i = 0; i < steps; ++i) {
    // d * i / steps rounded half away from zero, in integers, so a line steps through the same
    // pixels whichever way it runs.
    const auto along = [&](int64_t d) {
      return int32_t((2 * d * i + (d < 0 ? -steps : steps)) / (2 * steps));
    };
    DashedLineStep(int32_t(x1 + along(dx)), int32_t(y1 + along(dy)));
  }
}

} // namespace

void TSpecialLineDraw::BeginDashedLine(QPainter *canvas, int dashLength, const QColor &colour) {
  DashState.Canvas = canvas;
  if (canvas) {
    QPen pen = canvas->pen();
    pen.setColor(colour);
    canvas->setPen(pen);
  }
  // A dash shorter than one pixel would divide by zero; it draws as one-pixel dashes.
  DashState.DashLength = std::max(dashLength, 1);
  DashState.PenDown = true;
  DashState.Counter = 1;
  FFirstPointPending = true;
}

void TSpecialLineDraw::DrawDashedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (FFirstPointPending) {
    DashState.Last = QPoint(x1, y1);
    FFirstPointPending = false;
  }
  StepAlongLine(x1, y1, x2, y2);
}

void TSpecialLineDraw::DrawDashedLinePts(const QPoint &p1, const QPoint &p2) {
  DrawDashedLine(p1.x(), p1.y(), p2.x(), p2.y());
}

void TSpecialLineDraw::MoveDashedLineTo(const QPoint &p) { DashState.Last = p; }
