#pragma once

#include "protection/models/charts/QelLineChart.h"

// A line series in the graph options' line width.
class TKavroLineSeries : public TQelLineSeries {
public:
  explicit TKavroLineSeries(TQelLineChart *chart);
};

// A line chart in the graph options' axis width and background colour, with one series in
// the colour of the first graph line.
class TKavroLineChart : public TQelLineChart {
  Q_OBJECT
public:
  explicit TKavroLineChart(QWidget *owner);
  // The chart's own series; nullptr once the chart's series have been removed.
  TKavroLineSeries *LineSeries() const;

protected:
  int GetLineWidth() const override;
  QColor GetBackgroundColour() const override;
  void CreateSeries() override;

private:
  TKavroLineSeries *FSeries = nullptr;
};
