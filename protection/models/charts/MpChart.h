#pragma once

#include "protection/models/charts/KavroLineChart.h"

#include <memory>

class TDataSet;
class TMpChartData;

// A line chart showing one multi-point curve; the chart data sets its axes and owns the
// points.
class TMpChart : public TKavroLineChart {
  Q_OBJECT
public:
  TMpChart(QWidget *panel, std::unique_ptr<TMpChartData> data);
  ~TMpChart() override;
  // A chart whose data is read from the field of the row.
  static TMpChart *CreateWithData(QWidget *panel, std::unique_ptr<TMpChartData> data, const QString &fieldName,
                                  TDataSet &row);

  TMpChartData &ChartData() const { return *FData; }
  void LoadFromDataSet(TDataSet &row, const QString &fieldName);
  // Axes from the chart data, then its points into the series.
  void Refresh();
  void Clear();
  void SetChartAxes();
  void FillSeries();

  // The header lines and one "x<separator>y" line per point.
  QStringList ExportCsvLines() const;
  void ExportCsv();
  void SaveChartDataAsCsv() override { ExportCsv(); }

private:
  std::unique_ptr<TMpChartData> FData;
};
