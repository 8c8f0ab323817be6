#pragma once

#include "protection/models/charts/QelChart.h"

class TBarSeries;

// The common chart with one bar series: bars 3 pixels wide, no outline, in the colour the
// concrete chart gives; a bar under the mouse shows the chart's hint for it.
class TQelBarChart : public TQelChart {
  Q_OBJECT
public:
  explicit TQelBarChart(QWidget *owner);
  TBarSeries &Bars() const { return *FBars; }

protected:
  virtual QColor GetBarColour() const = 0;
  // The hint of the bar at the index.
  virtual void BarClickHint(int index);
  void SeriesClick(TLineSeries &series, int index) override;
  void Initialise() override;

private:
  TBarSeries *FBars = nullptr;
};

// A bar chart in the graph options' axis width, background colour and first bar colour.
class TKavroBarChart : public TQelBarChart {
  Q_OBJECT
public:
  using TQelBarChart::TQelBarChart;

protected:
  int GetLineWidth() const override;
  QColor GetBackgroundColour() const override;
  QColor GetBarColour() const override;
};
