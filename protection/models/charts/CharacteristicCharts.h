#pragma once

#include <memory>

class TChart;
class TLineSeries;
class TMsCharacteristic;
class TWithstandCurve;

// Characteristics on the chart layer's report charts; the model's characteristics know no
// chart.

// The characteristic's points, current against time, as the series' points.
void FillCharacteristicSeries(const TMsCharacteristic &characteristic, TLineSeries &series);
// Draws the withstand characteristic on a report chart the caller keeps alive for as long as
// the chart draws; an undefined characteristic disables the chart. A chart that should own
// the characteristic is given it by HandWithstandToChart.
void DrawWithstandOnChart(TWithstandCurve &curve, TChart &chart);
// The chart shares the characteristic: it stays valid for every later drawing of the chart
// and goes with the chart.
void HandWithstandToChart(std::shared_ptr<TWithstandCurve> curve, TChart &chart);
