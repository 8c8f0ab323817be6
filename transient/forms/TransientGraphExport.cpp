#include "transient/forms/TransientGraph.h"

#include "components/listings/StudyResultsHandOver.h"
#include "diagram/NetDiagWin.h"
#include "foundation/MessageBoxes.h"
#include "platform/base/CodePage.h"
#include "platform/officefiles/Workbook.h"
#include "shell/MainAppWin.h"

#include <QLocale>

namespace {

// The list separator of the workbook's CSV sheets.
constexpr QChar ListSeparator = QLatin1Char(',');

// One scatter chart of every plot against time on the data sheet: the plot lines start on row 10 (after eight header lines and the plot count),
// the steps after the step-count line; time in column 2, plot i in column 3 + i.
void AddPlotCharts(TWorksheet &data, int plotCount, int stepCount, const QString &yTitle) {
  if (plotCount <= 0 || stepCount <= 0)
    return;
  const int firstStepRow = 10 + plotCount + 1;
  const int lastStepRow = firstStepRow + stepCount - 1;
  TWorkbookScatterChart chart;
  chart.Row = 2;
  chart.Column = 3 + plotCount + 1;
  chart.Title = data.DisplayText(6, 1);
  chart.XAxisTitle = QStringLiteral("Time (s)");
  chart.YAxisTitle = yTitle;
  for (int i = 0; i < plotCount; ++i) {
    TWorkbookScatterSeries series;
    series.Name = QString::number(i + 1) + QStringLiteral(": ") + data.DisplayText(10 + i, 2) + QStringLiteral(" ") +
                  data.DisplayText(10 + i, 3);
    series.X = {firstStepRow, 2, lastStepRow, 2};
    series.Y = {firstStepRow, 3 + i, lastStepRow, 3 + i};
    chart.Series.push_back(series);
  }
  data.AddScatterChart(chart);
}

} // namespace

void ExportTransientGraph(TTSGraphForm &form) {
  TNetDiagWin *window = nullptr;
  for (QWidget *w = form.parentWidget(); w && !window; w = w->parentWidget())
    window = dynamic_cast<TNetDiagWin *>(w);
  try {
    bool goAhead = false, askAfterRun = false;
    bool ranBefore = window ? window->MainWindow().ExcelReportState : false;
    CheckExcelReportRequirements(ranBefore, 12, goAhead, askAfterRun);
    if (!goAhead)
      return;
    const QStringList lines = form.ExportLines(ListSeparator);
    const int plotCount = form.Picture().PlotCount();
    const int stepCount = form.Steps().empty() ? 0 : int(form.Steps().size()) - 1;
    const QString yTitle = form.Picture().YTitle;
    RunGraphExcelReport(
        QStringLiteral("TransientGraph.xlsx"), QStringLiteral("TransientGraphData.csv"),
        ToWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")),
        [&](TWorkbook &, TWorksheet &data) { AddPlotCharts(data, plotCount, stepCount, yTitle); }, askAfterRun,
        ranBefore);
    if (window)
      window->MainWindow().ExcelReportState = ranBefore;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TTSGraphForm.TBut_OpenGraphsInExcelClick"), QString(), MessageOf(e));
  }
}
