/*
 * Paints the graph's mouse cursors with QPainter into small square pictures and keeps them in one
 * table by number. LoadGraphCursors fills the table, with DrawGraphCursor preparing the picture
 * and painter for the shape each lambda draws. GraphCursor then only looks numbers up. The
 * pictures pass through QPixmap, so the Qt GUI application object must exist before loading.
 */
#include "protection/models/core/GraphCursors.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

#include <functional>
#include <map>

namespace {

constexpr int GraphCursorSize = 32;

// The static inside the function is built on first use, so the table does not depend on the
// start-up order of other globals.
std::map<int, QCursor> &GraphCursorTable() {
  static std::map<int, QCursor> table;
  return table;
}

// Black outlines on white, drawn without smoothing so the picture stays two-coloured.
QCursor DrawGraphCursor(int hotX, int hotY, const std::function<void(QPainter &)> &draw) {
  QImage image(GraphCursorSize, GraphCursorSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is turned into a pixmap.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    draw(painter);
  }
  return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

// An arrow head of the four-way and two-way cursors, tip at (x, y), pointing by (dx, dy).
void GraphCursorHead(QPainter &p, int x, int y, int dx, int dy) {
  // (px, py) is the direction turned by a quarter. A tip at (1, 10) pointing by (-1, 0) gets its
  // back corners at (5, 6) and (5, 14).
  const int px = -dy, py = dx;
  const QPoint pts[3] = {{x, y}, {x - 4 * dx + 4 * px, y - 4 * dy + 4 * py}, {x - 4 * dx - 4 * px, y - 4 * dy - 4 * py}};
  p.setBrush(Qt::black);
  p.drawPolygon(pts, 3);
  // Shapes drawn after a head, such as the two squares of crGraphMoveGroup, rely on the white
  // brush.
  p.setBrush(Qt::white);
}

void GraphCursorFourWay(QPainter &p, int cx, int cy, int reach) {
  p.drawLine(cx - reach, cy, cx + reach, cy);
  p.drawLine(cx, cy - reach, cx, cy + reach);
  GraphCursorHead(p, cx - reach, cy, -1, 0);
  GraphCursorHead(p, cx + reach, cy, 1, 0);
  GraphCursorHead(p, cx, cy - reach, 0, -1);
  GraphCursorHead(p, cx, cy + reach, 0, 1);
}

void GraphCursorLens(QPainter &p, bool plus) {
  QPen thick(Qt::black, 3);
  thick.setCapStyle(Qt::FlatCap);
  p.setPen(thick);
  p.drawLine(12, 12, 20, 20);
  // Back to the thin pen, or the lens and its sign would be drawn three pixels wide.
  p.setPen(QPen(Qt::black, 1));
  p.drawEllipse(QPoint(7, 7), 6, 6);
  p.drawLine(4, 7, 10, 7);
  if (plus)
    p.drawLine(7, 4, 7, 10);
}

void GraphCursorHand(QPainter &p, bool open) {
  if (open) {
    // Fingers start at x 9, 13, 17 and 21; the outer two begin three pixels lower.
    for (int finger = 0; finger < 4; ++finger)
      p.drawRect(9 + 4 * finger, 5 + (finger == 0 || finger == 3 ? 3 : 0), 3, 12);
    p.drawRect(4, 15, 4, 7);  // thumb
  } else {
    for (int finger = 0; finger < 4; ++finger)
      p.drawRect(9 + 4 * finger, 11, 3, 5);
  }
  // Drawn last, so the white palm covers the lower ends of the open fingers.
  p.drawRoundedRect(QRect(8, 16, 17, 11), 3, 3);
}

} // namespace

void LoadGraphCursors() {
  std::map<int, QCursor> &table = GraphCursorTable();
  if (!table.empty())
    return;
  // The hot spot given to DrawGraphCursor has to match the drawing: here the cross lines meet at
  // (10, 10).
  table.emplace(crGraphDefault, DrawGraphCursor(10, 10, [](QPainter &p) {
                  p.drawLine(10, 0, 10, 20);
                  p.drawLine(0, 10, 20, 10);
                  p.drawRect(8, 8, 4, 4);
                }));
  table.emplace(crGraphMove, DrawGraphCursor(10, 10, [](QPainter &p) { GraphCursorFourWay(p, 10, 10, 9); }));
  table.emplace(crGraphSizeEW, DrawGraphCursor(15, 15, [](QPainter &p) {
                  p.drawLine(4, 15, 26, 15);
                  GraphCursorHead(p, 4, 15, -1, 0);
                  GraphCursorHead(p, 26, 15, 1, 0);
                }));
  table.emplace(crGraphSizeNS, DrawGraphCursor(14, 15, [](QPainter &p) {
                  p.drawLine(14, 4, 14, 26);
                  GraphCursorHead(p, 14, 4, 0, -1);
                  GraphCursorHead(p, 14, 26, 0, 1);
                }));
  table.emplace(crGraphZoomIn, DrawGraphCursor(7, 7, [](QPainter &p) { GraphCursorLens(p, true); }));
  table.emplace(crGraphZoomOut, DrawGraphCursor(7, 7, [](QPainter &p) { GraphCursorLens(p, false); }));
  table.emplace(crGraphMoveGroup, DrawGraphCursor(10, 10, [](QPainter &p) {
                  GraphCursorFourWay(p, 10, 10, 9);
                  p.drawRect(20, 20, 6, 6);
                  p.drawRect(23, 23, 6, 6);
                }));
  table.emplace(crGraphNoEntry, DrawGraphCursor(10, 10, [](QPainter &p) {
                  QPen thick(Qt::black, 3);
                  p.setPen(thick);
                  // Without a brush the inside of the ring stays transparent.
                  p.setBrush(Qt::NoBrush);
                  p.drawEllipse(QPoint(10, 10), 8, 8);
                  p.drawLine(5, 5, 15, 15);
                }));
  table.emplace(crGraphHandOpen, DrawGraphCursor(16, 16, [](QPainter &p) { GraphCursorHand(p, true); }));
  table.emplace(crGraphHandClosed, DrawGraphCursor(16, 16, [](QPainter &p) { GraphCursorHand(p, false); }));
}

bool GraphCursorsLoaded() { return !GraphCursorTable().empty(); }

QCursor GraphCursor(int number) {
  const std::map<int, QCursor> &table = GraphCursorTable();
  // A lookup with find adds no entry; an added one would make the table look loaded and stop
  // LoadGraphCursors from filling it.
  const auto found = table.find(number);
  return found == table.end() ? QCursor(Qt::ArrowCursor) : found->second;
}
