#include "transient/forms/TSGraphDraw.h"

#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "network/core/SpecialLineDraw.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>

namespace {

QFont GraphFont(double size) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(std::max(1.0, size));
  return font;
}

// A polyline through the points, solid or dashed.
void DrawPolyline(QPainter &canvas, const std::vector<QPointF> &points, const QColor &colour, double width,
                  int dashLength) {
  if (points.size() < 2)
    return;
  QPen pen(colour);
  pen.setWidthF(width);
  canvas.setPen(pen);
  if (dashLength <= 0) {
    canvas.drawPolyline(points.data(), int(points.size()));
    return;
  }
  TSpecialLineDraw dashes;
  dashes.BeginDashedLine(&canvas, dashLength, colour);
  for (size_t i = 1; i < points.size(); ++i)
    dashes.DrawDashedLinePts(points[i - 1].toPoint(), points[i].toPoint());
}

void DrawAxes(QPainter &canvas, const TTSGraphPicture &graph, const TTSGraphStyle &style, const TTSGraphGeometry &g,
              const std::vector<TTSValueLabel> &labels) {
  const QRectF &r = g.Rect();
  const double s = g.Scale(), L = r.left(), T = r.top(), W = r.width(), H = r.height();
  const TTSAxes &axes = g.Axes();
  canvas.setFont(GraphFont(8 * s));
  const QFontMetricsF fm(canvas.font(), canvas.device());
  QPen axisPen(Qt::black);
  axisPen.setWidthF(std::clamp(style.AxisWidth, 1, 3) * s);
  canvas.setPen(axisPen);
  const double xAxisY = T + H - 40 * s, yAxisX = L + 60 * s;
  canvas.drawLine(QPointF(L + 50 * s, xAxisY), QPointF(L + W - 10 * s, xAxisY));
  canvas.drawLine(QPointF(yAxisX, T + 10 * s), QPointF(yAxisX, T + H - 30 * s));
  canvas.drawText(QPointF(L + W - 10 * s - fm.horizontalAdvance(graph.XTitle), T + H - 16 * s + fm.ascent()),
                  graph.XTitle);
  canvas.drawText(QPointF(yAxisX - fm.horizontalAdvance(graph.YTitle), T + fm.ascent()), graph.YTitle);
  const QPen tickPen(Qt::black, 1), gridPen(Qt::gray, 1);
  const double ymaxY = g.PixelY(axes.YMax), xmaxX = g.PixelX(axes.XMax);
  for (int p = 1; p <= axes.XTicks; ++p) {
    const double t = axes.XMin + (axes.XMax - axes.XMin) / axes.XTicks * p;
    const double x = g.PixelX(t);
    const QString text = FloatToGeneral5(t);
    canvas.setPen(tickPen);
    canvas.drawText(QPointF(x - fm.horizontalAdvance(text) / 2, T + H - 30 * s + fm.ascent()), text);
    canvas.drawLine(QPointF(x, T + H - 35 * s), QPointF(x, xAxisY));
    canvas.setPen(gridPen);
    canvas.drawLine(QPointF(x, xAxisY), QPointF(x, ymaxY));
  }
  for (int p = 1; p <= axes.YTicks; ++p) {
    const double v = axes.YMin + (axes.YMax - axes.YMin) / axes.YTicks * p;
    const double y = g.PixelY(v);
    const QString text = FloatToGeneral5(v);
    const QRectF box(L + 50 * s - fm.horizontalAdvance(text), y - fm.height() / 2, fm.horizontalAdvance(text), fm.height());
    canvas.setPen(tickPen);
    if (std::none_of(labels.begin(), labels.end(),
                     [&](const TTSValueLabel &l) { return !l.Digits.isEmpty() && l.Rect.intersects(box); }))
      canvas.drawText(QPointF(box.left(), box.top() + fm.ascent()), text);
    canvas.drawLine(QPointF(L + 55 * s, y), QPointF(yAxisX, y));
    canvas.setPen(gridPen);
    canvas.drawLine(QPointF(yAxisX, y), QPointF(xmaxX, y));
  }
}

void DrawCurves(QPainter &canvas, const TTSGraphPicture &graph, const TTSGraphStyle &style, const TTSGraphGeometry &g,
                const TTSLeftEdgeValues &edge, bool bw) {
  const std::vector<TTSStepRec> &steps = *graph.Steps;
  if (steps.size() < 2)
    return;
  const QRectF &r = g.Rect();
  const double s = g.Scale();
  const double width = std::clamp(style.LineWidth, 1, 3) * s;
  for (size_t i = 0; i < edge.Values.size(); ++i) {
    const double y = g.PixelY(edge.Values[i]);
    DrawPolyline(canvas, {QPointF(r.left() + 40 * s, y), QPointF(r.left() + 60 * s + g.TimeToX(0), y)},
                 TSCurveColour(style, int(i), bw), width, TSCurveDashLength(style, int(i), bw));
  }
  canvas.save();
  canvas.setClipRect(QRectF(QPointF(r.left() + 60 * s, r.top() + 10 * s), QPointF(r.right() - 10 * s, r.top() + r.height() - 40 * s)));
  const TTSAxes &axes = g.Axes();
  const size_t from = FirstStepAtOrAfter(steps, axes.XMin);
  const size_t first = from > 0 ? from - 1 : 0;
  const size_t last = std::min(steps.size(), FirstStepAtOrAfter(steps, axes.XMax, from) + 1);
  std::vector<std::vector<QPointF>> points;
  AppendCurvesPoints(steps, graph.PlotCount(), g, first, last, points);
  for (int i = 0; i < graph.PlotCount(); ++i)
    DrawPolyline(canvas, points[size_t(i)], TSCurveColour(style, i, bw), width, TSCurveDashLength(style, i, bw));
  canvas.restore();
}

void DrawEventLines(QPainter &canvas, const TTSGraphPicture &graph, const TTSGraphGeometry &g) {
  if (!graph.ShowEventLines)
    return;
  const QRectF &r = g.Rect();
  const double s = g.Scale();
  canvas.save();
  canvas.setClipRect(QRectF(QPointF(r.left() + 60 * s, r.top() + 10 * s), QPointF(r.right() - 10 * s, r.top() + r.height() - 30 * s)));
  canvas.setPen(QPen(Qt::black, 1));
  TSpecialLineDraw dashes;
  for (const TTSStepRec &step : *graph.Steps) {
    if (step.EventMarker <= 0)
      continue;
    const int x = g.PixelX(step.DrawnTime());
    dashes.BeginDashedLine(&canvas, int(std::lround(10 * s)), Qt::black);
    dashes.DrawDashedLine(x, int(std::lround(r.top() + 10 * s)), x, int(std::lround(r.top() + r.height() - 30 * s)));
  }
  canvas.restore();
}

void DrawValueLabels(QPainter &canvas, const TTSGraphStyle &style, const TTSGraphGeometry &g,
                     const std::vector<TTSValueLabel> &labels, bool bw) {
  const QRectF &r = g.Rect();
  const double s = g.Scale();
  canvas.save();
  canvas.setClipRect(QRectF(QPointF(r.left(), r.top() + 10 * s), QPointF(r.left() + 60 * s, r.bottom())));
  canvas.setFont(GraphFont(8 * s));
  const QFontMetricsF fm(canvas.font(), canvas.device());
  for (const TTSValueLabel &label : labels) {
    if (label.Digits.isEmpty())
      continue;
    double x = label.Rect.left();
    const double baseline = label.Rect.top() + fm.ascent();
    const QStringList numbers = LabelPlotNumbers(label.Digits);
    for (int k = 0; k < numbers.size(); ++k) {
      if (k > 0) {
        canvas.setPen(Qt::black);
        canvas.drawText(QPointF(x, baseline), QStringLiteral(","));
        x += fm.horizontalAdvance(QLatin1Char(','));
      }
      const int plot = label.Digits[k].digitValue();
      canvas.setPen(bw ? QColor(Qt::black) : ColourToQColor(style.Lines[size_t(plot)]));
      canvas.drawText(QPointF(x, baseline), numbers[k]);
      x += fm.horizontalAdvance(numbers[k]);
    }
  }
  canvas.restore();
}

} // namespace

TTSGraphStyle TSGraphStyleFromSettings() {
  TTSGraphStyle style;
  style.Background = ProgramSettings.GraphBgColour;
  for (int i = 0; i < TSGraphPlotSlots; ++i)
    style.Lines[size_t(i)] = ProgramSettings.GraphLineColours[size_t(i)];
  style.LineWidth = std::clamp(int(ProgramSettings.GraphLineWidth), 1, 3);
  style.AxisWidth = std::clamp(int(ProgramSettings.GraphAxisWidth), 1, 3);
  style.MonoLineStyle = ProgramSettings.MonoLineStyle;
  return style;
}

QColor TSCurveColour(const TTSGraphStyle &style, int plot, bool blackAndWhite) {
  const TColor colour = style.Lines[size_t(std::clamp(plot, 0, TSGraphPlotSlots - 1))];
  if (!blackAndWhite)
    return ColourToQColor(colour);
  return style.MonoLineStyle == 1 ? ColourToQColor(ColourToGrey(colour)) : QColor(Qt::black);
}

int TSCurveDashLength(const TTSGraphStyle &style, int plot, bool blackAndWhite) {
  return blackAndWhite && style.MonoLineStyle != 1 ? 4 * plot + 1 : 0;
}

TTSDrawOutcome DrawTSGraph(QPainter &canvas, const TTSGraphPicture &graph, const TTSGraphStyle &style,
                           const QRectF &rect, double scale, bool blackAndWhite) {
  TTSDrawOutcome outcome;
  outcome.Geometry = TTSGraphGeometry(graph.Axes, rect, scale);
  const TTSGraphGeometry &g = outcome.Geometry;
  static const std::vector<TTSStepRec> none;
  TTSGraphPicture drawn = graph;
  if (!drawn.Steps)
    drawn.Steps = &none;
  const TTSLeftEdgeValues edge = ValuesAtLeftEdge(*drawn.Steps, drawn.PlotCount(), graph.Axes.XMin);
  outcome.LeftEdgeAllBefore = edge.AllBefore;
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, false);
  canvas.setFont(GraphFont(8 * scale));
  {
    const QFontMetricsF fm(canvas.font(), canvas.device());
    std::vector<double> y;
    for (const double v : edge.Values)
      y.push_back(g.PixelY(v));
    outcome.Labels = PlaceValueLabels(
        y, rect, scale, [&fm](const QString &text) { return fm.horizontalAdvance(text); }, fm.height());
  }
  DrawAxes(canvas, drawn, style, g, outcome.Labels);
  DrawCurves(canvas, drawn, style, g, edge, blackAndWhite);
  DrawEventLines(canvas, drawn, g);
  DrawValueLabels(canvas, style, g, outcome.Labels, blackAndWhite);
  canvas.restore();
  return outcome;
}

void DrawLatestSegments(QPainter &canvas, const TTSGraphPicture &graph, const TTSGraphStyle &style,
                        const TTSGraphGeometry &geometry) {
  const std::vector<TTSStepRec> &steps = *graph.Steps;
  if (steps.size() < 3)
    return;
  const QRectF &r = geometry.Rect();
  canvas.save();
  canvas.setClipRect(QRectF(QPointF(r.left() + 60, r.top() + 10), QPointF(r.right() - 10, r.top() + r.height() - 40)));
  std::vector<QPointF> points;
  for (int i = 0; i < graph.PlotCount(); ++i) {
    points.clear();
    for (size_t k = steps.size() - 3; k < steps.size(); ++k)
      points.emplace_back(geometry.PixelX(steps[k].DrawnTime()), geometry.PixelY(steps[k].Values[size_t(i)]));
    DrawPolyline(canvas, points, TSCurveColour(style, i, false), std::clamp(style.LineWidth, 1, 3), 0);
  }
  canvas.restore();
}

void DrawTSGraphLegend(QPainter &canvas, const TTSGraphPicture &graph, const TTSGraphStyle &style, bool oneColumn,
                       const QRectF &rect, double scale, bool blackAndWhite, const QPicture *eventList) {
  double g = 1;
  QRectF legend = rect;
  QRectF pictureArea;
  if (eventList) {
    g = 0.6;
    if (oneColumn) {
      legend.setHeight(rect.height() * 0.6);
      pictureArea = QRectF(rect.left(), legend.bottom(), rect.width(), rect.height() - legend.height());
    } else {
      legend.setWidth(rect.width() * 0.6);
      pictureArea = QRectF(legend.right(), rect.top(), rect.width() - legend.width(), rect.height());
    }
    pictureArea.adjust(10 * scale, 10 * scale, -10 * scale, -10 * scale);
  }
  canvas.save();
  canvas.setFont(GraphFont(std::lround(8 * scale * g)));
  const QFontMetricsF fm(canvas.font(), canvas.device());
  const double A = fm.boundingRect(QStringLiteral("A")).height() + std::lround(2 * scale * g);
  const int n = graph.PlotCount();
  const double L = legend.left(), T = legend.top(), width = legend.width(), height = legend.height();
  const double columnWidth = oneColumn ? width : std::round(width / 3);
  const int perColumn = oneColumn ? std::max(n, 1) : std::max((n + 2) / 3, 1);
  const double r = std::round((height - perColumn * 4 * A) / (perColumn + 1));
  const double x0 = oneColumn ? L + width / 25 : L + columnWidth / 10;
  double x = x0, y = T + r;
  int inColumn = 0, column = 0;
  for (int i = 0; i < n; ++i) {
    if (inColumn == perColumn) {
      inColumn = 0;
      ++column;
      x = x0 + column * columnWidth;
      y = T + r;
    }
    const TTSGraphPlotInfo &plot = graph.Plots[size_t(i)];
    canvas.setPen(Qt::black);
    double line = y + fm.ascent();
    canvas.drawText(QPointF(x, line), QString::number(i + 1) + QLatin1Char(':'));
    const double sampleLeft = x + fm.horizontalAdvance(QStringLiteral("10: "));
    const double sampleRight = L + (column + 1) * columnWidth - columnWidth / 10;
    DrawPolyline(canvas, {QPointF(sampleLeft, y + A / 2), QPointF(sampleRight, y + A / 2)},
                 TSCurveColour(style, i, blackAndWhite), std::clamp(style.LineWidth, 1, 3) * scale,
                 TSCurveDashLength(style, i, blackAndWhite));
    canvas.setPen(Qt::black);
    if (plot.TypeCode >= 1 && plot.TypeCode <= 44) {
      line += A;
      const QString name = plot.ElementName.trimmed().isEmpty() ? QStringLiteral("(un-named)") : plot.ElementName.trimmed();
      canvas.drawText(QPointF(x, line), plot.ElementType + QStringLiteral(": ") + name);
    }
    line += A;
    canvas.drawText(QPointF(x, line), plot.QuantityName);
    line += A;
    canvas.drawText(QPointF(x, line), QStringLiteral("Offset: ") + FormatRealTrimmed(3, plot.Scale.Offset) +
                                          QStringLiteral("  Multiplier: ") + FormatRealTrimmed(3, plot.Scale.Multiplier));
    y += 4 * A + r;
    ++inColumn;
  }
  if (eventList && !pictureArea.isEmpty()) {
    const QRect bounds = eventList->boundingRect();
    if (bounds.width() > 0 && bounds.height() > 0) {
      const double fit = std::min(pictureArea.width() / bounds.width(), pictureArea.height() / bounds.height());
      canvas.translate(pictureArea.topLeft());
      canvas.scale(fit, fit);
      canvas.translate(-bounds.topLeft());
      canvas.drawPicture(0, 0, *eventList);
    }
  }
  canvas.restore();
}
