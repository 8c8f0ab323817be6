/*
 * Paints two kinds of small picture in memory with QPainter and returns them as QImage values, so
 * no image files are needed. Both public functions start from a white canvas made by one helper.
 * The slope picture draws axes and the composite curve first, then adds marks for the requested
 * kind, so those marks lie on top. The setting type picture is a base line with ticks, a bar or a
 * dot. No state is kept between calls.
 */
#include "libraryforms/records/MsDevicePictures.h"

#include <QPainter>
#include <QPainterPath>

#include <initializer_list>

namespace {

constexpr int SlopeWidth = 160;
constexpr int SlopeHeight = 120;
// The plot inside the slope picture, in pixels: the time axis on the left, current below.
constexpr QPoint Origin(22, 100);
// Both limits must stay inside the 160 x 120 canvas, since anything drawn beyond it is lost.
constexpr int PlotRight = 150;
constexpr int PlotTop = 10;

const QColor CurveColour(0, 0, 160);
const QColor ReferenceColour(160, 0, 0);

QImage BlankPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so the fill must come before any drawing.
  picture.fill(Qt::white);
  return picture;
}

void DrawAxes(QPainter &canvas) {
  canvas.setPen(QPen(Qt::black, 1));
  canvas.drawLine(Origin, QPoint(Origin.x(), PlotTop));
  canvas.drawLine(Origin, QPoint(PlotRight, Origin.y()));
  // The letters sit in the margins that Origin leaves: 22 pixels on the left and 20 below.
  canvas.drawText(QRect(2, PlotTop, 18, 14), Qt::AlignCenter, QStringLiteral("t"));
  canvas.drawText(QRect(PlotRight - 14, Origin.y() + 2, 14, 14), Qt::AlignCenter, QStringLiteral("I"));
}

// Fills the dot with the pen's colour, so the caller must set the pen first. The brush is cleared
// afterwards, or later shapes would be filled too.
void DrawDot(QPainter &canvas, QPoint at, const QString &text) {
  canvas.setBrush(canvas.pen().color());
  canvas.drawEllipse(at, 2, 2);
  canvas.setBrush(Qt::NoBrush);
  canvas.drawText(at + QPoint(5, -3), text);
}

// The composite: the slope from the top of the pick-up down to where it meets the definite
// time, then the definite time on to the right.
void DrawComposite(QPainter &canvas, int pickupX, QPoint slopeTop, QPoint breakaway) {
  canvas.setPen(QPen(CurveColour, 2));
  QPainterPath path(QPointF(pickupX, PlotTop));
  path.lineTo(pickupX, slopeTop.y());
  path.lineTo(slopeTop);
  path.lineTo(breakaway);
  // The line stops 4 pixels short of the end of the current axis.
  path.lineTo(PlotRight - 4, breakaway.y());
  canvas.drawPath(path);
}

void DrawReference(QPainter &canvas, QPoint from, QPoint to) {
  canvas.setPen(QPen(ReferenceColour, 1, Qt::DashLine));
  canvas.drawLine(from, to);
}

} // namespace

QImage ReferenceLinePicture(TReferenceLinePicture kind) {
  QImage picture = BlankPicture(SlopeWidth, SlopeHeight);
  QPainter canvas(&picture);
  canvas.setRenderHint(QPainter::Antialiasing);
  QFont font = canvas.font();
  font.setPixelSize(9);
  canvas.setFont(font);
  DrawAxes(canvas);
  constexpr int PickupX = 40;
  const QPoint slopeTop(PickupX, 30);
  const QPoint breakaway(110, 78);
  // The curve sets its own pen, so each case below has to choose its pen again before it draws or
  // writes.
  DrawComposite(canvas, PickupX, slopeTop, breakaway);
  switch (kind) {
  case TReferenceLinePicture::None:
    canvas.setPen(QPen(ReferenceColour, 1));
    DrawDot(canvas, slopeTop, QStringLiteral("C1, T1"));
    DrawDot(canvas, breakaway + QPoint(0, 0), QString());
    canvas.drawText(breakaway + QPoint(-10, 14), QStringLiteral("C2, T2"));
    break;
  case TReferenceLinePicture::Current:
    DrawReference(canvas, QPoint(Origin.x(), slopeTop.y()), slopeTop);
    canvas.drawText(QPoint(Origin.x() + 2, slopeTop.y() - 3), QStringLiteral("T1"));
    break;
  case TReferenceLinePicture::CurrentComposite:
    DrawReference(canvas, QPoint(Origin.x(), slopeTop.y()), slopeTop);
    canvas.drawText(QPoint(Origin.x() + 2, slopeTop.y() - 3), QStringLiteral("T1 x TS"));
    // This line runs 8 pixels below the definite-time part of the curve, at y = 78 + 8 = 86, so
    // the two can be told apart.
    DrawReference(canvas, QPoint(Origin.x(), breakaway.y() + 8), QPoint(PlotRight - 4, breakaway.y() + 8));
    canvas.drawText(QPoint(PlotRight - 18, breakaway.y() + 18), QStringLiteral("Tf"));
    break;
  case TReferenceLinePicture::Time:
    DrawReference(canvas, QPoint(breakaway.x(), Origin.y()), breakaway);
    canvas.drawText(QPoint(breakaway.x() - 6, Origin.y() - 4), QStringLiteral("C2"));
    break;
  }
  return picture;
}

QImage SettingTypePicture(int settingType) {
  constexpr int Width = 44;
  constexpr int Height = 14;
  QImage picture = BlankPicture(Width, Height);
  QPainter canvas(&picture);
  canvas.setPen(QPen(CurveColour, 1));
  // With a height of 14 the base line is at y = 11, and ticks rise from there to y = 3.
  const int base = Height - 3;
  const auto ticks = [&](std::initializer_list<int> xs) {
    for (int x : xs)
      canvas.drawLine(x, base, x, 3);
  };
  canvas.drawLine(2, base, Width - 3, base);
  switch (settingType) {
  case 0: // ranges of different steps, one after the other
    ticks({3, 5, 7, 9, 11, 15, 19, 23, 27, 34, 41});
    break;
  case 1:
    ticks({3, 8, 13, 18, 23, 28, 33, 38});
    break;
  case 2:
    canvas.fillRect(QRect(3, 4, Width - 6, base - 4), CurveColour);
    break;
  case 3:
  case 4:
    ticks({3, 6, 12, 14, 24, 31, 40});
    break;
  // Values outside 0 to 4 get the single dot and tick, so an unknown type still yields a picture.
  default:
    canvas.setBrush(CurveColour);
    canvas.drawEllipse(QPoint(Width / 2, base - 4), 3, 3);
    ticks({Width / 2});
    break;
  }
  return picture;
}
