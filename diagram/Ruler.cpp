/*
 * Works out and draws the two rulers of a diagram window as semi-transparent images over its top
 * and left edges. ApplyOptions must come first, since it stores the units, font and colour and
 * derives the thickness from them. Paint then calls RenderRuler once for each direction, which
 * asks RulerTicks for the marks and draws them with their labels. RulerTicks converts each pixel
 * through RulerScaleValue, the same conversion that sizes the thickness.
 */
#include "diagram/Ruler.h"

#include "components/foundation/ColourConversions.h"
#include "foundation/ProgramSettings.h"
#include "office/foundation/KavroMonitor.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <optional>

namespace {

int RulerRound(double value) { return int(std::lround(value)); }

// Units 2 and 3 count in tenths of what is labelled, so 250 millimetres reads 25 and 120 tenths of
// an inch reads 12.
QString RulerLabel(int value, int units) { return QString::number(units >= 2 ? value / 10 : value); }

} // namespace

int RulerScaleValue(double v, int units, double pixelsPerInch) {
  switch (units) {
  case 1:
  case 2:
    // The co-ordinate is rounded before the conversion as well as after it: at 96 pixels per inch,
    // 100.3 becomes 100, then 26.46, then 26.
    return RulerRound(RulerRound(v) / pixelsPerInch * 25.4);
  case 3:
    return RulerRound(RulerRound(v) / pixelsPerInch * 10);
  default:
    return RulerRound(v);
  }
}

std::vector<TRulerTick> RulerTicks(int units, double zoom, int origin, int from, int to, double pixelsPerInch) {
  std::vector<TRulerTick> ticks;
  if (zoom <= 0.5)
    return ticks;
  const int longLength = units == 0 ? 12 : 8;
  const int longStep = units == 3 ? 120 : 100;
  std::optional<int> previous;
  for (int h = from; h < to; ++h) {
    const int r = RulerScaleValue((h + origin) / zoom, units, pixelsPerInch);
    // Zoomed in, neighbouring pixels can share a value and only the first gets the tick: at zoom 2
    // and origin 0, pixels 41 and 42 both give 21, so the tick stands at 41.
    if (previous == r)
      continue;
    previous = r;
    TRulerTick tick{h, r % 2 == 0 ? 5 : 0, QString(), false};
    if (r % longStep == 0)
      tick = {h, longLength, RulerLabel(r, units), true};
    else if (r % 10 == 0)
      tick = {h, 8, units == 0 ? QString() : RulerLabel(r, units), false};
    if (tick.Length > 0)
      ticks.push_back(tick);
  }
  return ticks;
}

// The ruler is as thick as the widest label it may show, the diagram's height at ten times.
void TRuler::ApplyOptions(const TRulerOptions &options, int extentHeight, double pixelsPerInch) {
  FAlpha = TransparencyToAlpha(options.Transparency);
  FUnits = options.Units;
  FColour = options.Colour;
  FFontName = options.FontName;
  FFontSize = options.FontSize;
  FPixelsPerInch = pixelsPerInch;
  FShown = options.Visible;
  QFont font(FFontName);
  font.setPointSize(FFontSize);
  // Needs the units, font and resolution stored above, so it stays last.
  FThickness = QFontMetrics(font).horizontalAdvance(
                   RulerLabel(RulerScaleValue(10.0 * extentHeight, FUnits, FPixelsPerInch), FUnits)) +
               20;
}

QImage TRuler::RenderRuler(bool horizontal, int length, int origin, double zoom) const {
  QImage bitmap(horizontal ? QSize(length, FThickness) : QSize(FThickness, length), QImage::Format_ARGB32_Premultiplied);
  const QColor background = ColourToQColor(FColour);
  bitmap.fill(background);
  // Ticks start one thickness in, which keeps the corner where the two rulers meet free of marks.
  const std::vector<TRulerTick> ticks = RulerTicks(FUnits, zoom, origin, FThickness, length, FPixelsPerInch);
  if (ticks.empty())
    return bitmap;
  QPainter canvas(&bitmap);
  const QColor ink = ColourToQColor(ContrastingTextColour(FColour));
  canvas.setPen(ink);
  QFont font(FFontName);
  font.setPointSize(FFontSize);
  for (const TRulerTick &tick : ticks) {
    const QPoint from = horizontal ? QPoint(tick.Position, 0) : QPoint(0, tick.Position);
    const QPoint to = horizontal ? QPoint(tick.Position, tick.Length) : QPoint(tick.Length, tick.Position);
    canvas.drawLine(from, to);
    if (tick.Label.isEmpty())
      continue;
    font.setBold(tick.Bold);
    canvas.setFont(font);
    const QFontMetrics metrics(font);
    const int at = tick.Length + (horizontal ? 1 : 3);
    const int width = metrics.horizontalAdvance(tick.Label);
    if (horizontal)
      canvas.drawText(tick.Position - width / 2, at + metrics.ascent(), tick.Label);
    else
      canvas.drawText(at, tick.Position + metrics.ascent() / 2, tick.Label);
  }
  return bitmap;
}

void TRuler::Paint(QPainter &canvas, QSize client, QPoint origin, double zoom) const {
  if (!FShown)
    return;
  KavroMonitor().SendSingle(QStringLiteral("DrawHorizontalRule"), float(zoom), 1);
  canvas.save();
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  canvas.setOpacity(FAlpha / 255.0);
  // RulerTicks adds the origin to a pixel before dividing by the zoom, so the diagram origin is
  // scaled to pixels here.
  canvas.drawImage(0, 0, RenderRuler(true, client.width(), RulerRound(origin.x() * zoom), zoom));
  canvas.drawImage(0, 0, RenderRuler(false, client.height(), RulerRound(origin.y() * zoom), zoom));
  canvas.restore();
}
