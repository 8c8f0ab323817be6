#include "transient/forms/TSGraphData.h"

#include "foundation/Utils.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void PutSingle(QByteArray &bytes, int offset, float value) {
  qToLittleEndian(value, bytes.data() + offset);
}
void PutInt(QByteArray &bytes, int offset, int32_t value) { qToLittleEndian(value, bytes.data() + offset); }
float GetSingle(const char *p) { return qFromLittleEndian<float>(p); }
int32_t GetInt(const char *p) { return qFromLittleEndian<int32_t>(p); }

} // namespace

QByteArray EncodeStoredGraph(const TTSPlotScales &scales, const std::vector<TTSStepRec> &steps) {
  QByteArray bytes(TSGraphHeaderSize + qsizetype(steps.size()) * TSStepRecordSize, '\0');
  for (int i = 0; i < TSGraphPlotSlots; ++i) {
    PutSingle(bytes, 8 * i, scales[i].Offset);
    PutSingle(bytes, 8 * i + 4, scales[i].Multiplier);
  }
  int at = TSGraphHeaderSize;
  for (const TTSStepRec &s : steps) {
    PutSingle(bytes, at, s.Time);
    PutInt(bytes, at + 4, s.StepNo);
    PutSingle(bytes, at + 8, s.StepLength);
    for (int i = 0; i < TSGraphPlotSlots; ++i)
      PutSingle(bytes, at + 12 + 4 * i, s.Values[i]);
    PutInt(bytes, at + 52, s.EventMarker);
    at += TSStepRecordSize;
  }
  return bytes;
}

void DecodeStoredGraph(const QByteArray &blob, int count, TTSPlotScales &scales, std::vector<TTSStepRec> &steps) {
  if (count < 0)
    throw ETSGraphData(QStringLiteral("The stored graph gives a negative number of steps (%1).").arg(count));
  if (blob.size() < TSGraphHeaderSize || (blob.size() - TSGraphHeaderSize) / TSStepRecordSize < count)
    throw ETSGraphData(QStringLiteral("The stored graph holds %1 bytes, too few for %2 steps.").arg(blob.size()).arg(count));
  const char *p = blob.constData();
  for (int i = 0; i < TSGraphPlotSlots; ++i)
    scales[i] = {GetSingle(p + 8 * i), GetSingle(p + 8 * i + 4)};
  steps.clear();
  steps.reserve(size_t(count));
  p += TSGraphHeaderSize;
  for (int n = 0; n < count; ++n, p += TSStepRecordSize) {
    TTSStepRec &s = steps.emplace_back();
    s.Time = GetSingle(p);
    s.StepNo = GetInt(p + 4);
    s.StepLength = GetSingle(p + 8);
    for (int i = 0; i < TSGraphPlotSlots; ++i)
      s.Values[i] = GetSingle(p + 12 + 4 * i);
    s.EventMarker = GetInt(p + 52);
  }
}

TTSGraphGeometry::TTSGraphGeometry(const TTSAxes &axes, const QRectF &rect, double scale)
    : FAxes(axes), FRect(rect), FScale(scale) {
  const double xRange = axes.XMax - axes.XMin, yRange = axes.YMax - axes.YMin;
  FXScale = xRange != 0 ? (rect.width() - 80 * scale) / xRange : 0;
  FYScale = yRange != 0 ? (rect.height() - 60 * scale) / yRange : 0;
}

double TTSGraphGeometry::ValueToY(double v) const {
  if (v < FAxes.YMin)
    return 0;
  return (std::min(v, FAxes.YMax) - FAxes.YMin) * FYScale;
}

int TTSGraphGeometry::PixelX(double t) const {
  return int(std::lround(FRect.left() + 60 * FScale + TimeToX(t)));
}

int TTSGraphGeometry::PixelY(double v) const {
  return int(std::lround(FRect.top() + FRect.height() - 40 * FScale - ValueToY(v)));
}

int TTSGraphGeometry::PixelWidth() const { return int(std::lround(TimeToX(FAxes.XMax))); }
int TTSGraphGeometry::PixelHeight() const { return int(std::lround(ValueToY(FAxes.YMax))); }

double TTSGraphGeometry::XTolerance() const {
  const int w = PixelWidth();
  return w > 0 ? std::fabs(FAxes.XMax - FAxes.XMin) * 2 / w : 0;
}

double TTSGraphGeometry::YTolerance() const {
  const int h = PixelHeight();
  return h > 0 ? std::fabs(FAxes.YMax - FAxes.YMin) * 2 / h : 0;
}

size_t FirstStepAtOrAfter(const std::vector<TTSStepRec> &steps, double t, size_t from) {
  if (from >= steps.size())
    return steps.size();
  const auto it = std::partition_point(steps.begin() + ptrdiff_t(from), steps.end(),
                                       [t](const TTSStepRec &s) { return s.DrawnTime() < t; });
  return size_t(it - steps.begin());
}

std::optional<TTSHoverHit> HoverHit(const std::vector<TTSStepRec> &steps, int plotCount, double t, double v,
                                    double xTolerance, double yTolerance) {
  const size_t b = FirstStepAtOrAfter(steps, t, 1);
  if (b >= steps.size())
    return std::nullopt;
  const TTSStepRec &A = steps[b - 1], &B = steps[b];
  const double tA = A.DrawnTime(), tB = B.DrawnTime();
  if (tA == tB)
    return std::nullopt;
  for (int i = 0; i < plotCount && i < TSGraphPlotSlots; ++i) {
    const double a = A.Values[i], bv = B.Values[i];
    const double vt = a + (t - tA) * (bv - a) / (tB - tA);
    const double tv = a == bv ? -t : tA + (v - a) * (tB - tA) / (bv - a);
    if (std::fabs(v - vt) < yTolerance || std::fabs(t - tv) < xTolerance)
      return TTSHoverHit{i, vt};
  }
  return std::nullopt;
}

TTSLeftEdgeValues ValuesAtLeftEdge(const std::vector<TTSStepRec> &steps, int plotCount, double xMin) {
  TTSLeftEdgeValues edge;
  if (steps.empty())
    return edge;
  const int n = std::clamp(plotCount, 0, TSGraphPlotSlots);
  const auto it = std::find_if(steps.begin(), steps.end(),
                               [xMin](const TTSStepRec &s) { return FloatGreaterOrEqual(s.DrawnTime(), xMin); });
  if (it == steps.end()) {
    edge.AllBefore = true;
    return edge;
  }
  edge.Values.resize(size_t(n));
  if (it == steps.begin() || FloatsEqual(it->DrawnTime(), xMin, 0)) {
    for (int i = 0; i < n; ++i)
      edge.Values[size_t(i)] = it->Values[i];
    return edge;
  }
  const TTSStepRec &a = *(it - 1), &b = *it;
  const double ta = a.DrawnTime(), tb = b.DrawnTime();
  for (int i = 0; i < n; ++i)
    edge.Values[size_t(i)] =
        tb == ta ? b.Values[i] : a.Values[i] + (xMin - ta) * (double(b.Values[i]) - a.Values[i]) / (tb - ta);
  return edge;
}

std::vector<TTSValueLabel> PlaceValueLabels(const std::vector<double> &yPixels, const QRectF &rect, double scale,
                                            const std::function<double(const QString &)> &textWidth,
                                            double textHeight) {
  std::vector<TTSValueLabel> labels;
  const double right = rect.left() + 20 * scale;
  for (size_t i = 0; i < yPixels.size(); ++i) {
    const QString digit = QString::number(int(i));
    const double w = textWidth(LabelPlotNumbers(digit).join(QString()));
    labels.push_back({digit, QRectF(right - w, yPixels[i] - textHeight / 2, w, textHeight)});
  }
  for (size_t i = 1; i < labels.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      if (labels[j].Digits.isEmpty() || !labels[j].Rect.intersects(labels[i].Rect))
        continue;
      labels[j].Digits += labels[i].Digits;
      QRectF &r = labels[j].Rect;
      r.setLeft(r.left() - textWidth(QLatin1Char(',') + LabelPlotNumbers(labels[i].Digits).join(QString())));
      if (r.left() < rect.left())
        r.moveLeft(rect.left());
      labels[i].Digits.clear();
      break;
    }
  return labels;
}

QStringList LabelPlotNumbers(const QString &digits) {
  QStringList numbers;
  for (const QChar c : digits)
    numbers << (c == QLatin1Char('9') ? QStringLiteral("10") : QString::number(c.digitValue() + 1));
  return numbers;
}

TTSPlotScale RescalePlot(std::vector<TTSStepRec> &steps, int plot, const TTSPlotScale &old, double newMin,
                         double newMax, double yMin, double yMax) {
  if (plot < 0 || plot >= TSGraphPlotSlots || yMax == yMin)
    throw ETSGraphData(QStringLiteral("The plot or the Y axis cannot be rescaled."));
  const double multiplier = (newMax - newMin) / (yMax - yMin);
  const double offset = newMin - yMin * multiplier;
  if (multiplier == 0)
    throw ETSGraphData(QStringLiteral("The plot's range is empty."));
  for (TTSStepRec &s : steps)
    s.Values[plot] = float((double(old.Multiplier) * s.Values[plot] + old.Offset - offset) / multiplier);
  return {float(offset), float(multiplier)};
}

void AppendCurvesPoints(const std::vector<TTSStepRec> &steps, int plotCount, const TTSGraphGeometry &geometry,
                        size_t first, size_t last, std::vector<std::vector<QPointF>> &points) {
  last = std::min(last, steps.size());
  const int n = std::clamp(plotCount, 0, TSGraphPlotSlots);
  points.resize(size_t(n));
  std::array<size_t, TSGraphPlotSlots> lo{}, hi{};
  std::array<float, TSGraphPlotSlots> vLo{}, vHi{};
  size_t i = first;
  while (i < last) {
    const int column = geometry.PixelX(steps[i].DrawnTime());
    // The column's steps end where the drawn x passes it: found by halving, the cost of a column
    // its logarithm, whatever the number of steps in it.
    const size_t end = size_t(std::partition_point(steps.begin() + ptrdiff_t(i) + 1, steps.begin() + ptrdiff_t(last),
                                                   [&](const TTSStepRec &s) {
                                                     return geometry.PixelX(s.DrawnTime()) <= column;
                                                   }) -
                              steps.begin());
    // Every plot's lowest and highest values in one walk of the column's steps (the mapping onto
    // the box keeps their order).
    for (int p = 0; p < n; ++p) {
      lo[size_t(p)] = hi[size_t(p)] = i;
      vLo[size_t(p)] = vHi[size_t(p)] = steps[i].Values[size_t(p)];
    }
    for (size_t k = i + 1; k < end; ++k) {
      const TTSStepRec &s = steps[k];
      for (int p = 0; p < n; ++p) {
        const float v = s.Values[size_t(p)];
        if (v < vLo[size_t(p)]) {
          vLo[size_t(p)] = v;
          lo[size_t(p)] = k;
        } else if (v > vHi[size_t(p)]) {
          vHi[size_t(p)] = v;
          hi[size_t(p)] = k;
        }
      }
    }
    for (int p = 0; p < n; ++p) {
      const size_t order[4] = {i, std::min(lo[size_t(p)], hi[size_t(p)]), std::max(lo[size_t(p)], hi[size_t(p)]),
                               end - 1};
      size_t previous = size_t(-1);
      for (const size_t k : order) {
        if (k == previous)
          continue;
        previous = k;
        points[size_t(p)].emplace_back(column, geometry.PixelY(steps[k].Values[size_t(p)]));
      }
    }
    i = end;
  }
}

void AppendCurvePoints(const std::vector<TTSStepRec> &steps, int plot, const TTSGraphGeometry &geometry, size_t first,
                       size_t last, std::vector<QPointF> &points) {
  std::vector<std::vector<QPointF>> all;
  AppendCurvesPoints(steps, plot + 1, geometry, first, last, all);
  points.insert(points.end(), all[size_t(plot)].begin(), all[size_t(plot)].end());
}

QString AxisRangeText(double xMax, int xTicks, QChar sep) {
  return QStringLiteral("0") + sep + FloatToGeneral5(xMax) + sep + QString::number(xTicks);
}

QString YAxisRangeText(double yMin, double yMax, int yTicks, const QString &yTitle, QChar sep) {
  return FloatToGeneral5(yMin) + sep + FloatToGeneral5(yMax) + sep + QString::number(yTicks) + sep + yTitle;
}

QString PlotCsvLine(const TTSExportPlot &plot, QChar sep) {
  return plot.ElementType + sep + plot.ElementName + sep + plot.QuantityName + sep +
         FloatToGeneral5(plot.Scale.Offset) + sep + FloatToGeneral5(plot.Scale.Multiplier);
}

QString StepCsvLine(const TTSStepRec &step, int plotCount, QChar sep) {
  QString line = QString::number(step.StepNo) + sep + FloatToGeneral5(step.Time) + sep;
  for (int i = 0; i < plotCount && i < TSGraphPlotSlots; ++i)
    line += FloatToGeneral5(step.Values[i]) + sep;
  return line;
}

QStringList GraphDataLines(const QStringList &header, const std::vector<TTSExportPlot> &plots,
                           const std::vector<TTSStepRec> &steps, QChar sep) {
  QStringList lines = header;
  lines << QString::number(plots.size());
  for (const TTSExportPlot &plot : plots)
    lines << PlotCsvLine(plot, sep);
  lines << QString::number(steps.empty() ? 0 : int(steps.size()) - 1);
  for (size_t i = 1; i < steps.size(); ++i)
    lines << StepCsvLine(steps[i], int(plots.size()), sep);
  return lines;
}
