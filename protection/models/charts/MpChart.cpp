#include "protection/models/charts/MpChart.h"

#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"
#include "platform/charts/ChartAxis.h"
#include "protection/models/core/MpCurveData.h"


namespace {

void ApplyMpAxisScale(TChartAxis &axis, const TMpChartAxisScale &scale) {
  axis.SetMinMax(scale.Minimum, scale.Maximum);
  axis.SetIncrement(scale.Increment);
  axis.Title = scale.Title;
}

} // namespace

TMpChart::TMpChart(QWidget *panel, std::unique_ptr<TMpChartData> data) : TKavroLineChart(panel), FData(std::move(data)) {
  FData->SetChart(this);
  SetChartAxes();
  LegendVisible = false;
}

TMpChart::~TMpChart() { FData->SetChart(nullptr); }

TMpChart *TMpChart::CreateWithData(QWidget *panel, std::unique_ptr<TMpChartData> data, const QString &fieldName,
                                   TDataSet &row) {
  auto *chart = new TMpChart(panel, std::move(data));
  chart->LoadFromDataSet(row, fieldName);
  return chart;
}

void TMpChart::LoadFromDataSet(TDataSet &row, const QString &fieldName) {
  FData->LoadFromField(row, fieldName);
  Refresh();
}

void TMpChart::SetChartAxes() {
  const TMpChartAxes axes = FData->GetChartAxes();
  ApplyMpAxisScale(BottomAxis(), axes.Bottom);
  ApplyMpAxisScale(LeftAxis(), axes.Left);
  update();
}

void TMpChart::FillSeries() {
  TLineSeries &series = *LineSeries();
  series.Clear();
  for (int i = 0; i < FData->GetCount(); ++i)
    series.AddXY(FData->GetX(i), FData->GetY(i));
  update();
}

void TMpChart::Refresh() {
  SetChartAxes();
  FillSeries();
}

void TMpChart::Clear() {
  FData->Clear();
  LineSeries()->Clear();
  update();
}

QStringList TMpChart::ExportCsvLines() const {
  const QString rule = QStringLiteral("!===========================================");
  QStringList lines{rule, QStringLiteral("! Multi-point curve data."), QStringLiteral("! Each line represents a single point of..."),
                    QStringLiteral("!    ") + FData->XAxis().Caption + QStringLiteral(", ") + FData->YAxis().Caption, rule};
  for (int i = 0; i < FData->GetCount(); ++i)
    lines << FData->XText(i) + ListSeparator() + FData->YText(i);
  return lines;
}

void TMpChart::ExportCsv() {
  ExportChartLines(this, QStringLiteral("Export Chart Data"), QString(), ExportCsvLines());
}
