#pragma once

#include <cstdint>

class QColor;
class QPainter;
class QPoint;

// Draws lines as dashes of a given length in pixels by stepping along them pixel by pixel.
// The dash pattern runs on from one line to the next, across the corners of a polyline, so the
// dash state is shared by every drawer: dashed lines are drawn on the user-interface thread,
// one at a time.
class TSpecialLineDraw {
public:
  // Sets the canvas and its pen colour and the dash length, and starts a new dashed line with
  // the pen down at its first point.
  void BeginDashedLine(QPainter *canvas, int dashLength, const QColor &colour);
  // Steps from (x1, y1) towards (x2, y2), visiting every pixel but the end point.
  void DrawDashedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void DrawDashedLinePts(const QPoint &p1, const QPoint &p2);
  // Moves on without drawing, for a piece that lies outside the clip area.
  void MoveDashedLineTo(const QPoint &p);

private:
  bool FFirstPointPending = false;
};
