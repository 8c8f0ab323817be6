// The library print report of every key of a generated library of 20,000 and 40,000 keys (the
// tests' fixture library of every kind repeated: curves, machines, transformers, protection
// devices with their curve charts, multi-stage devices, breakers), its pages generated and
// written as a PDF (report_ms). Beside it the plain way of the same pages: the report's rows
// read once and walked once, each row laid out by its section onto a sheet and drawn on a
// QPdfWriter, a new page whenever one fills (plain_ms). The export window's .csv and .xml
// export of the same keys is timed beside (csv_ms, xml_ms).
#include "bench/support/BenchMain.h"
#include "bench/support/GeneratedKeyLibrary.h"
#include "components/reports/FrmPdfSave.h"
#include "components/reports/LibPrintSheet.h"
#include "interchange/export/LibExport.h"
#include "interchange/export/NetExportToFile.h"
#include "library/manager/LibPrintSections.h"
#include "library/manager/LibPrinting.h"
#include "platform/tables/Query.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

const TGeneratedKeyLibrary &Library(int count) {
  static std::map<int, std::unique_ptr<TGeneratedKeyLibrary>> made;
  auto &library = made[count];
  if (!library)
    library = std::make_unique<TGeneratedKeyLibrary>(count);
  return *library;
}

QList<int> KeyIds(const TGeneratedKeyLibrary &library) {
  QList<int> ids;
  for (int i = 0; i < library.Keys.Count(); ++i)
    ids << library.Keys.GetItem(i)->KeyId;
  return ids;
}

double Ms(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

// The report written as a PDF through its own save form, answered at once.
double ReportMs(const TGeneratedKeyLibrary &library, const QList<int> &ids) {
  const QString file = library.Dir.path() + "/report.pdf";
  TModalDialogAnswerer answerer([&file](QDialog &dialog) {
    if (auto *form = qobject_cast<TFrm_PdfSave *>(&dialog)) {
      form->Ed_FileName->setText(file);
      form->Cbo_PostSaveAction->setCurrentIndex(psaNothing);
      form->But_OK->click();
    }
  });
  QElapsedTimer timer;
  timer.start();
  PrintLibraryKeys("Gen", library.Folder(), ids, 2, nullptr);
  return Ms(timer);
}

// The plain way: the rows walked once, each laid out and drawn where the last one ended.
double PlainMs(const TGeneratedKeyLibrary &library, const QList<int> &ids) {
  QElapsedTimer timer;
  timer.start();
  TQuery rows{TDatabase(library.Folder())};
  OpenLibraryReportRows(rows, "Gen", ids);
  TLibPrintContext context("Gen", library.Folder());
  QPdfWriter pdf(library.Dir.path() + "/plain.pdf");
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setResolution(72);
  QPainter painter(&pdf);
  const double pageHeight = pdf.height() / TLibPrintSheet::PointsPerPixel;
  double y = 0;
  int drawn = 0;
  for (rows.First(); !rows.Eof(); rows.Next())
    for (const TLibPrintSection &section : LibPrintSections()) {
      if (!section.Takes(rows))
        continue;
      TLibPrintSheet sheet;
      section.Layout(context, rows, sheet);
      const double height = sheet.Height > 0 ? sheet.Height : sheet.ContentHeight();
      if (y + height > pageHeight && y > 0) {
        pdf.newPage();
        y = 0;
      }
      painter.save();
      painter.scale(TLibPrintSheet::PointsPerPixel, TLibPrintSheet::PointsPerPixel);
      sheet.Print(painter, QRectF(0, y, TLibPrintSheet::PageWidth, height));
      painter.restore();
      y += height;
      ++drawn;
    }
  painter.end();
  if (drawn == 0)
    std::fprintf(stderr, "the plain walk drew no row\n");
  return Ms(timer);
}

double ExportMs(const TGeneratedKeyLibrary &library, const char *ext) {
  QElapsedTimer timer;
  timer.start();
  TLibExport exporter("Gen", library.Folder());
  RegisterLibraryExporters(exporter);
  exporter.ExportKeys(library.Dir.path() + "/keys." + ext, library.Keys, nullptr, {true, true, false, false});
  return Ms(timer);
}

void BM_LibraryReport(benchmark::State &state) {
  const TGeneratedKeyLibrary &library = Library(int(state.range(0)));
  const QList<int> ids = KeyIds(library);
  TRecordedMessageBoxes boxes;
  double report = 0, plain = 0, csv = 0, xml = 0;
  for (auto _ : state) {
    report += ReportMs(library, ids);
    state.PauseTiming();
    plain += PlainMs(library, ids);
    csv += ExportMs(library, "csv");
    xml += ExportMs(library, "xml");
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["keys"] = library.Keys.Count();
  state.counters["report_ms"] = report / runs;
  state.counters["plain_ms"] = plain / runs;
  state.counters["report_vs_plain"] = report / plain;
  state.counters["csv_ms"] = csv / runs;
  state.counters["xml_ms"] = xml / runs;
}
BENCHMARK(BM_LibraryReport)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
