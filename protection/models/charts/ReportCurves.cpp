#include "protection/models/charts/ReportCurves.h"

#include "foundation/KavroGlobal.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "protection/models/core/MpCurveData.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int IdmtPoints = 50;

void SetReportAxis(TChartAxis &axis, const TLibPrintAxis &given) {
  axis.Title = given.Title;
  axis.SetLogarithmic(false);
  axis.SetMinMax(given.Minimum, given.Maximum);
  if (given.Logarithmic)
    axis.SetLogarithmic(true);
  axis.SetIncrement(given.Increment);
  axis.MinorTickCount = given.MinorTicks;
  axis.MinorGridVisible = given.MinorTicks > 0;
  if (given.DottedGrid)
    axis.GridPen.setStyle(Qt::DotLine);
}

} // namespace

void TLibPrintCurves::Draw(TChart &chart) const {
  chart.RemoveAllSeries();
  SetReportAxis(chart.BottomAxis(), Bottom);
  SetReportAxis(chart.LeftAxis(), Left);
  for (const auto &points : Series) {
    auto *series = chart.AddSeries(std::make_unique<TLineSeries>(&chart));
    series->LinePen = QPen(Qt::black, 1);
    for (const QPointF &p : points)
      series->AddXY(p.x(), p.y());
  }
}

void TLibPrintCurves::FitAxes() {
  double xMin = 999999, xMax = -999999, yMin = 999999, yMax = -999999;
  for (const auto &series : Series)
    for (const QPointF &p : series) {
      xMin = std::min(xMin, p.x());
      xMax = std::max(xMax, p.x());
      yMin = std::min(yMin, p.y());
      yMax = std::max(yMax, p.y());
    }
  if (xMin > xMax)
    return;
  const auto widen = [](TLibPrintAxis &axis, double minimum, double maximum) {
    if (axis.Logarithmic) {
      axis.Minimum = minimum > 0 ? DecadeBelow(minimum) : 0.01;
      axis.Maximum = maximum > 0 ? DecadeAbove(maximum) : 10 * axis.Minimum;
      // Points on one whole decade still span one.
      if (axis.Maximum <= axis.Minimum)
        axis.Maximum = 10 * axis.Minimum;
    } else {
      axis.Minimum = std::min(0.0, minimum);
      axis.Maximum = maximum > axis.Minimum ? maximum : axis.Minimum + 1;
    }
  };
  widen(Bottom, xMin, xMax);
  widen(Left, yMin, yMax);
}

bool IsPlottablePoint(double current, double time) {
  return std::isfinite(current) && std::isfinite(time) && current > 0 && time > 0;
}

std::vector<QPointF> IdmtCurve(double k, double n, double minimum, double maximum) {
  std::vector<QPointF> points;
  if (minimum <= 0 || maximum <= minimum)
    return points;
  const double step = std::log10(maximum / minimum) / IdmtPoints;
  for (int i = 0; i < IdmtPoints; ++i) {
    const double m = std::pow(10.0, std::log10(minimum) + i * step);
    const double t = k / (std::pow(m, n) - 1);
    if (IsPlottablePoint(m, t))
      points.emplace_back(m, t);
  }
  return points;
}

std::vector<QPointF> CurveBlockPoints(const TMpCurveBlock &block) {
  std::vector<QPointF> points;
  if (block.Count < 0 || block.Count > MpMaxPoints)
    return points;
  for (int i = 0; i < block.Count; ++i)
    points.emplace_back(block.X[i], block.Y[i]);
  return points;
}

TLibPrintCurves MultiPointCurve(TDataSet &row, std::unique_ptr<TMpChartData> data) {
  data->LoadFromField(row, QStringLiteral("EXTRADATA1"));
  TLibPrintCurves curves;
  const TMpChartAxes axes = data->GetChartAxes();
  curves.Bottom = {axes.Bottom.Title, false, axes.Bottom.Minimum, axes.Bottom.Maximum, axes.Bottom.Increment, 0, false};
  curves.Left = {axes.Left.Title, false, axes.Left.Minimum, axes.Left.Maximum, axes.Left.Increment, 0, false};
  for (TLibPrintAxis *axis : {&curves.Bottom, &curves.Left})
    if (axis->Maximum <= axis->Minimum)
      axis->Maximum = axis->Minimum + 1;
  std::vector<QPointF> points;
  for (const TMpPoint &p : data->Points())
    points.emplace_back(p.X, p.Y);
  curves.Series.push_back(std::move(points));
  return curves;
}
