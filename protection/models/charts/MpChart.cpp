#include "protection/models/charts/MpChart.h"

#include "foundation/MessageBoxes.h"
#include "office/core/DelimitedString.h"
#include "platform/charts/ChartAxis.h"
#include "protection/models/core/MpCurveData.h"

#include <QFileDialog>
#include <QSaveFile>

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

void TMpChart::WriteExportCsv(const QString &fileName) const {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    throw Exception(QStringLiteral("Unable to write %1: %2").arg(fileName, file.errorString()));
  for (const QString &line : ExportCsvLines())
    file.write((line + QLatin1Char('\n')).toUtf8());
  if (!file.commit())
    throw Exception(QStringLiteral("Unable to write %1: %2").arg(fileName, file.errorString()));
}

void TMpChart::ExportCsv() {
  QFileDialog dialog(this, QStringLiteral("Export Chart Data"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.setNameFilter(QStringLiteral("CSV (Comma delimited) Files (*.csv)"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const QString fileName = dialog.selectedFiles().first();
  WriteExportCsv(fileName);
  ShowInfoMessage(QStringLiteral("Export Complete\n%1").arg(fileName));
}
