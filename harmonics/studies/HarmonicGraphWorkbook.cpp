#include "harmonics/studies/HarmonicGraphWorkbook.h"

#include "components/listings/StudyResultsHandOver.h"
#include "platform/base/Exception.h"
#include "platform/officefiles/Workbook.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

constexpr int ChartRows = 20;

// The sheet a file of the work folder is put on (a sheet's name holds at most 31 characters).
QString SheetOf(const char *AFile) { return QFileInfo(QLatin1String(AFile)).completeBaseName().left(31); }

// The text of a cell without the quotes the export puts round a busbar's name.
QString Unquoted(const TWorksheet &ASheet, int ARow, int AColumn) {
  const TWorkbookCell *cell = ASheet.FindCell(ARow, AColumn);
  if (!cell)
    return {};
  QString text = cell->Text.trimmed();
  if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
    text = text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
  return text.trimmed();
}

int LastRow(const TWorksheet &ASheet) {
  int last = 0;
  for (const auto &[key, cell] : ASheet.Cells())
    last = std::max(last, key.first);
  return last;
}

int LastColumn(const TWorksheet &ASheet, int ARow) {
  int last = 0;
  for (const auto &[key, cell] : ASheet.Cells())
    if (key.first == ARow && cell.Kind != TWorkbookCell::ckEmpty)
      last = std::max(last, key.second);
  return last;
}

// The busbars the graph shows, from the coms file's sheet: the injection busbar, then the
// transfer busbars.
QStringList GraphCurveNames(const TWorksheet &ACom) {
  QStringList names;
  for (int row = 1; row <= LastRow(ACom); ++row) {
    const QString key = Unquoted(ACom, row, 1);
    if (key == QLatin1String("Injection Busbar:") || key == QLatin1String("Transfer Busbars:"))
      for (int column = 2; column <= LastColumn(ACom, row); ++column)
        if (const QString name = Unquoted(ACom, row, column); !name.isEmpty())
          names << name;
  }
  return names;
}

QString UnitsOf(const TWorksheet &ACom) {
  for (int row = 1; row <= LastRow(ACom); ++row)
    if (Unquoted(ACom, row, 1) == QLatin1String("Units:"))
      return Unquoted(ACom, row, 2);
  return {};
}

} // namespace

void WriteHarmonicGraphComsFile(const QString &AFileName, const QStringList &ALines) {
  QSaveFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    throw Exception(QStringLiteral("The file ") + AFileName + QStringLiteral(" cannot be written: ") +
                    file.errorString());
  QTextStream out(&file);
  for (const QString &line : ALines)
    out << line << '\n';
  out.flush();
  if (out.status() != QTextStream::Ok || !file.commit())
    throw Exception(QStringLiteral("The file ") + AFileName + QStringLiteral(" cannot be written."));
}

void AddHarmonicGraphCharts(TWorkbook &ABook) {
  const int magnitudes = ABook.SheetIndex(SheetOf(HarmonicGraphFiles[0]));
  const int com = ABook.SheetIndex(SheetOf(HarmonicGraphFiles[3]));
  if (magnitudes < 0 || com < 0)
    return;
  TWorksheet &sheet = ABook.Sheet(magnitudes);
  const QStringList curves = GraphCurveNames(ABook.Sheet(com));
  const QString units = UnitsOf(ABook.Sheet(com));
  const int rows = LastRow(sheet);
  const int points = LastColumn(sheet, 1) - 1;
  if (points < 1)
    return;
  int chartRow = rows + 2;
  for (const QString &curve : curves)
    for (int row = 2; row <= rows; ++row) {
      if (Unquoted(sheet, row, 1) != curve)
        continue;
      TWorkbookScatterChart chart;
      chart.Row = chartRow;
      chart.Column = 2;
      chart.Title = curve;
      chart.XAxisTitle = QStringLiteral("Harmonic Number");
      chart.YAxisTitle = QStringLiteral("Impedance (") + units + QLatin1Char(')');
      chart.Series.push_back({curve, {1, 2, 1, points + 1}, {row, 2, row, points + 1}});
      sheet.AddScatterChart(chart);
      chartRow += ChartRows;
      break;
    }
}

void RunHarmonicGraphWorkbook(bool AAskAfterRun, bool &AReportRanOk) {
  TExcelReportFiles files;
  for (const char *file : HarmonicGraphFiles)
    files.CsvFileNames << QLatin1String(file);
  files.Finish = &AddHarmonicGraphCharts;
  RunExcelReport(QStringLiteral("HarmonicGraph.xltx"), QString(), AAskAfterRun, AReportRanOk, files);
}
