// Costs of printing the generated diagram of 20,000 elements to an A4 PDF at 600 pixels per
// inch with border and title block: on one sheet, and on 16 sheets (4 by 4) with connector
// labels. Each print is timed whole; beside it stand the plain way, a QPainter drawing the same
// busbars and lines as rectangles and polylines on the same sheets (plain_ms), and the
// connector-label phase alone (labels_ms), with the elements that reached a handler on the
// first sheet and the labels given.
#include "bench/diagram/GeneratedDiagram.h"
#include "diagram/NetworkPrinting.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygon>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int Resolution = 600;

std::unique_ptr<QPdfWriter> Writer(const QString &fileName) {
  auto writer = std::make_unique<QPdfWriter>(fileName);
  writer->setResolution(Resolution);
  writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  return writer;
}

TPrintLayout Layout(int pagesIndex) {
  const QSize sheet = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()).paintRectPixels(Resolution).size();
  const QPoint extent = Diagram().Extent();
  return LayOutPrint(sheet, poPortrait, pagesIndex, {0, 0, extent.x() + 30, extent.y() + 30});
}

// The same elements drawn plainly, sheet by sheet, every element on every sheet.
void PlainPrint(const TPrintLayout &layout, const QString &fileName) {
  auto writer = Writer(fileName);
  writer->setPageOrientation(layout.Sheet == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
  QPainter canvas(writer.get());
  for (int page = 1; page <= layout.PageCount; ++page) {
    const TEdges &d = layout.Pages[size_t(page - 1)].Diagram;
    canvas.save();
    canvas.scale(layout.Scale, layout.Scale);
    canvas.translate(-d.Left, -d.Top);
    canvas.setPen(QPen(Qt::black, 0));
    Diagram().Network.DrawRecords->Walk(
        [&](TDrawElementRec &rec) {
          if (rec.Typecode == tcBusbar) {
            canvas.fillRect(QRect(rec.SymbolX, rec.SymbolY, rec.Width, rec.Height), Qt::black);
            return;
          }
          QPolygon line;
          for (int k = 0; k <= rec.LineSections; ++k)
            line << (*rec.PointList)[size_t(k)];
          canvas.drawPolyline(line);
        },
        true);
    canvas.restore();
    if (page < layout.PageCount)
      writer->newPage();
  }
}

void BM_PrintDiagram(benchmark::State &state) {
  TRecordedMessageBoxes boxes;
  TGeneratedDiagram &d = Diagram();
  const int pagesIndex = int(state.range(0));
  const TPrintLayout layout = Layout(pagesIndex);
  TNetworkPrintOptions options;
  options.ConnectorLabels = pagesIndex > 0;
  QTemporaryDir folder;
  const TNetworkDrawing drawing = d.Drawing();
  int labels = 0;
  for (auto _ : state) {
    auto writer = Writer(folder.filePath("print.pdf"));
    writer->setPageOrientation(layout.Sheet == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    TNetworkPrintJob job(drawing, d.Headers, d.Links, layout, options);
    job.Print(*writer);
    labels = job.Labels().Count();
  }
  TNetworkPrintJob measured(drawing, d.Headers, d.Links, layout, options);
  state.counters["pages"] = layout.PageCount;
  state.counters["labels"] = labels;
  state.counters["labels_ms"] = WallMs([&] {
    for (int page = 1; page <= layout.PageCount; ++page)
      benchmark::DoNotOptimize(measured.PageCrossings(page));
  });
  const QRect first = measured.VisibleOnPage(1);
  int reached = 0;
  d.Network.DrawRecords->Walk([&](TDrawElementRec &rec) { reached += MayShowIn(rec, &first) ? 1 : 0; }, true);
  state.counters["elements_sheet1"] = reached;
  state.counters["plain_ms"] = WallMs([&] { PlainPrint(layout, folder.filePath("plain.pdf")); });
}
// One sheet, and 16 sheets (4 by 4) with connector labels.
BENCHMARK(BM_PrintDiagram)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
