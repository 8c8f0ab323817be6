#pragma once

#include <cstdint>

class QPainter;
class QPoint;

// Exclusive-or lines written straight into the pixels of a screen image, pixel for pixel as
// the canvas's raster engine would draw them with an opaque pen of flat caps. The raster
// engine combines by exclusive-or through its generic path, which hands every run of more
// than about a hundred pixels to a thread pool and waits for it; on a diagram of thousands of
// lines those hand-offs cost several times the drawing. Each routine draws only what it can
// reproduce exactly: lines along the axes on an untransformed, unclipped, opaque canvas on a
// 32-bit image. Otherwise it draws nothing and answers false, and the caller draws through the
// canvas as before.

// A one-pixel polyline through the points, which may lie off the image: open (its last point
// differs from its first), every segment horizontal or vertical.
bool XorAxisPolyline(QPainter &canvas, const QPoint *points, int count, uint32_t rgb);
// One line of the width between two points on a row or a column, wholly on the image.
bool XorAxisLine(QPainter &canvas, const QPoint &from, const QPoint &to, int width, uint32_t rgb);
