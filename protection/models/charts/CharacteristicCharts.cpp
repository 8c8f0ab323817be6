#include "protection/models/charts/CharacteristicCharts.h"

#include "platform/charts/Chart.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/WithstandCurve.h"

void FillCharacteristicSeries(const TMsCharacteristic &characteristic, TLineSeries &series) {
  series.Clear();
  for (int i = 0; i < characteristic.Count(); ++i)
    series.AddXY(characteristic.Point(i).Current, characteristic.Point(i).Time);
}

void DrawWithstandOnChart(TWithstandCurve &curve, TChart &chart) {
  if (!curve.Defined) {
    chart.setEnabled(false);
    return;
  }
  curve.SetPlot(chart.ChartRect(), curve.MinCurrent(), curve.MaxCurrent(), curve.MinTime(), curve.MaxTime());
  curve.BuildPoints();
  chart.setEnabled(true);
  while (chart.SeriesCount() < 2)
    chart.AddSeries(std::make_unique<TLineSeries>(&chart));
  FillCharacteristicSeries(curve.Characteristic(), *chart.Series(0));
  chart.BottomAxis().SetMinMax(curve.MinCurrent(), curve.MaxCurrent());
  chart.LeftAxis().SetMinMax(curve.MinTime(), curve.MaxTime());
  const TMsCharacteristic *marker = curve.ChartMarker();
  if (!marker)
    return;
  FillCharacteristicSeries(*marker, *chart.Series(1));
  chart.OnAfterDraw = [&curve, &chart](QPainter &painter) { curve.DrawChartTexts(painter, chart.ChartRect()); };
}

void HandWithstandToChart(std::shared_ptr<TWithstandCurve> curve, TChart &chart) {
  DrawWithstandOnChart(*curve, chart);
  // The chart's own hook holds the characteristic, so every later drawing finds it alive and
  // it goes with the chart; nothing frees itself while the chart paints.
  auto hook = std::move(chart.OnAfterDraw);
  chart.OnAfterDraw = [curve, hook](QPainter &painter) {
    if (hook)
      hook(painter);
  };
}
