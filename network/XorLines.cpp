#include "network/XorLines.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The image a canvas paints when its pixels may be written directly, else none.
QImage *XorLinesTarget(QPainter &canvas) {
  if (!canvas.isActive() || canvas.hasClipping() || canvas.opacity() != 1.0 ||
      canvas.deviceTransform().type() != QTransform::TxNone)
    return nullptr;
  QPaintDevice *device = canvas.device();
  const QPaintEngine *engine = canvas.paintEngine();
  if (!device || device->devType() != QInternal::Image || !engine || engine->type() != QPaintEngine::Raster)
    return nullptr;
  auto *image = static_cast<QImage *>(device);
  // A shared image would be copied by writing to it, away from the buffer the canvas paints.
  const bool direct = image->format() == QImage::Format_RGB32 && image->isDetached() && image->devicePixelRatio() == 1.0;
  return direct ? image : nullptr;
}

class TXorPixels {
public:
  TXorPixels(QImage &image, uint32_t rgb)
      : FBits(image.bits()), FStride(image.bytesPerLine()), FWidth(image.width()), FHeight(image.height()),
        FRgb(rgb & 0xFFFFFFu) {}

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void Flip(int x, int y) {
    if (x >= 0 && y >= 0 && x < FWidth && y < FHeight)
      reinterpret_cast<uint32_t *>(FBits + qsizetype(y) * FStride)[x] ^= FRgb;
  }

private:
  uchar *FBits;
  qsizetype FStride;
  int FWidth, FHeight;
  uint32_t FRgb;
};

// The travel of a segment along its axis, so that a turn straight back is told from a turn
// onto the other axis.
enum class TXorDirection { None, Down, Up, Right, Left };

TXorDirection Reverse(TXorDirection direction) {
  switch (direction) {
  case TXorDirection::Down: return TXorDirection::Up;
  case TXorDirection::Up: return TXorDirection::Down;
  case TXorDirection::Right: return TXorDirection::Left;
  case TXorDirection::Left: return TXorDirection::Right;
  case TXorDirection::None: break;
  }
  return TXorDirection::None;
}

// Steps a polyline as the raster engine's one-pixel stroker does with flat caps: a segment
// covers the pixels from its lower end up to, not including, its higher one; a segment that
// turns straight back also covers the pixel where it turns; a first pixel the previous segment
// already drew is left out, and a corner the two would leave open is filled. Segments are first
// cut to one pixel beyond the image on each side; one wholly beyond that, or cut short at its
// end, leaves the next nothing to join to.
class TXorPolyline {
public:
  explicit TXorPolyline(TXorPixels &pixels) : FPixels(pixels) {}

  void Segment(const QPoint &a, const QPoint &b) {
    // A segment of no length counts as a row, as the engine takes it.
    const bool horizontal = a.y() == b.y();
    int from = horizontal ? a.x() : a.y(), to = horizontal ? b.x() : b.y();
    const int across = horizontal ? a.y() : a.x();
    const int reach = horizontal ? FPixels.Width() : FPixels.Height();
    const int acrossReach = horizontal ? FPixels.Height() : FPixels.Width();
    if (across < -1 || across > acrossReach + 1 || !CutToReach(from, to, reach)) {
      FJoinable = false;
      return;
    }
    const bool backwards = to < from;
    const TXorDirection direction = horizontal ? (backwards ? TXorDirection::Left : TXorDirection::Right)
                                               : (backwards ? TXorDirection::Up : TXorDirection::Down);
    int low = std::min(from, to), high = std::max(from, to);
    if (FDirection == Reverse(direction) && backwards)
      ++high;
    if (low == high)
      return;
    const auto at = [&](int t) { return horizontal ? QPoint(t, across) : QPoint(across, t); };
    QPoint first = at(low), last = at(high - 1);
    if (backwards)
      std::swap(first, last);
    if (FJoinable) {
      const int dx = std::abs(FLast.x() - first.x()), dy = std::abs(FLast.y() - first.y());
      if (first == FLast)
        (backwards ? high : low) += backwards ? -1 : 1;
      else if (FDirection != direction && ((dx != 0 && dy != 0) || dx > 1 || dy > 1))
        (backwards ? high : low) += backwards ? 1 : -1;
    }
    // At least one pixel, even where leaving out a repeated first pixel left none.
    int t = low;
    do {
      const QPoint p = at(t);
      FPixels.Flip(p.x(), p.y());
    } while (++t < high);
    FDirection = direction;
    FLast = last;
    FJoinable = true;
  }

private:
  // Cuts a segment along an axis to [-1, reach + 1]; false when nothing of it is left.
  bool CutToReach(int &from, int &to, int reach) {
    const int lowest = -1, highest = reach + 1;
    if (from < lowest) {
      if (to <= lowest)
        return false;
      from = lowest;
    } else if (from > highest) {
      if (to >= highest)
        return false;
      from = highest;
    }
    if (to < lowest || to > highest) {
      FJoinable = false;
      to = std::clamp(to, lowest, highest);
    }
    return true;
  }

  TXorPixels &FPixels;
  TXorDirection FDirection = TXorDirection::None;
  QPoint FLast;
  bool FJoinable = false;
};

bool OnAnAxis(const QPoint &a, const QPoint &b) { return a.x() == b.x() || a.y() == b.y(); }

} // namespace

bool XorAxisPolyline(QPainter &canvas, const QPoint *points, int count, uint32_t rgb) {
  if (count < 2 || points[0] == points[count - 1])
    return false;
  QImage *image = XorLinesTarget(canvas);
  if (!image)
    return false;
  for (int k = 1; k < count; ++k)
    if (!OnAnAxis(points[k - 1], points[k]))
      return false;
  TXorPixels pixels(*image, rgb);
  TXorPolyline line(pixels);
  for (int k = 1; k < count; ++k)
    line.Segment(points[k - 1], points[k]);
  return true;
}

bool XorAxisLine(QPainter &canvas, const QPoint &from, const QPoint &to, int width, uint32_t rgb) {
  if (!OnAnAxis(from, to) || width < 1)
    return false;
  QImage *image = XorLinesTarget(canvas);
  if (!image || !image->rect().contains(from))
    return false;
  // A line of no length is a dot at a pixel's width and nothing when wider.
  if (from == to) {
    if (width == 1)
      TXorPixels(*image, rgb).Flip(from.x(), from.y());
    return true;
  }
  // Along the line from its lower end up to, not including, its higher one; across it, width
  // pixels from half the width (rounded down) before the line.
  const bool horizontal = from.y() == to.y();
  const int across = (horizontal ? from.y() : from.x()) - width / 2;
  const int low = horizontal ? std::min(from.x(), to.x()) : std::min(from.y(), to.y());
  const int high = horizontal ? std::max(from.x(), to.x()) : std::max(from.y(), to.y());
  const QRect band = horizontal ? QRect(low, across, high - low, width) : QRect(across, low, width, high - low);
  if (!image->rect().contains(band))
    return false;
  TXorPixels pixels(*image, rgb);
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x)
      pixels.Flip(x, y);
  return true;
}
