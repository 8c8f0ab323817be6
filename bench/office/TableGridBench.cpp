// Costs of a results table grid of 30 columns at 5,000, 10,000 and 20,000 rows (the last the
// size of a large study's results; the fill and the save also at 50,000), each phase timed on
// its own so that its growth with the rows reads across the sizes:
// - fill: every cell written through the grid's accessors (SetCellAsString for the name
//   column, SetCellAsFloat for the others), beside the plain way: the same texts formatted
//   into a vector of strings (plain_ms), both after one untimed fill;
// - scroll and draw: the window (1280 by 800) drawn at ten places down the table, beside
//   drawing the same cells' texts straight from a vector of strings (plain_ms), with the
//   number of cells the grid painted per drawing;
// - save: the table written as CSV, JSON and XML (csv_ms, json_ms, xml_ms), beside writing
//   the plain vector as semicolon-separated lines (plain_csv_ms) and through QJsonDocument
//   as one object per row (plain_json_ms).
#include "bench/support/BenchMain.h"
#include "foundation/KavroFolders.h"
#include "foundation/Utils.h"
#include "office/qvTableGrid.h"
#include "platform/base/Folders.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int GridBenchColumns = 30;
const QSize GridBenchWindow(1280, 800);

double GridBenchWallMs(const std::function<void()> &AWork) {
  const auto start = std::chrono::steady_clock::now();
  AWork();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TqvTableGridConfig GridBenchConfig() {
  TqvTableGridConfig config(GridBenchColumns, 1, TableGridNoIDColumn, clBtnFace);
  config.Title.Visible = true;
  config.Title.Text = QStringLiteral("Busbar results (kV)");
  for (int col = 0; col < GridBenchColumns; ++col) {
    config.ColumnInfo(col).Width = 70;
    config.HeadingCellInfo(col, 0).Text = col == 0 ? QStringLiteral("Busbar") : QStringLiteral("Value %1 (kA)").arg(col);
  }
  return config;
}

double GridBenchValue(int ARow, int ACol) { return ARow * 0.731 + ACol * 1.37; }

// A grid on a window of the benchmark's size, not filled.
struct TGridBenchWindow {
  QWidget Form;
  TqvTableGrid *Grid;
  explicit TGridBenchWindow(int ARows) {
    Form.resize(GridBenchWindow);
    Grid = new TqvTableGrid(&Form, GridBenchConfig(), 96);
    Grid->SetNumberOfRows(ARows);
  }
};

void GridBenchFill(TqvTableGrid &AGrid) {
  for (int row = AGrid.FixedRows(); row < AGrid.RowCount(); ++row) {
    AGrid.SetCellAsString(0, row, QStringLiteral("Bus %1").arg(row));
    for (int col = 1; col < GridBenchColumns; ++col)
      AGrid.SetCellAsFloat(col, row, GridBenchValue(row, col));
  }
}

std::vector<QString> GridBenchPlainTexts(int ARows) {
  std::vector<QString> texts;
  texts.reserve(std::size_t(ARows) * GridBenchColumns);
  for (int row = 0; row < ARows; ++row) {
    texts.push_back(QStringLiteral("Bus %1").arg(row));
    for (int col = 1; col < GridBenchColumns; ++col)
      texts.push_back(FormatRealTrimmed(3, GridBenchValue(row, col)));
  }
  return texts;
}

void BM_Fill(benchmark::State &state) {
  const int rows = int(state.range(0));
  // The first fill of this size grows the process's heap into memory the system has not handed
  // it before, which costs more than the fill itself on some machines; the plain way, timed
  // after the grid is gone, would find that memory ready. So one fill first, untimed, and both
  // ways are timed on a heap that has held the table.
  {
    TGridBenchWindow warm(rows);
    GridBenchFill(*warm.Grid);
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<TGridBenchWindow>(rows);
    state.ResumeTiming();
    GridBenchFill(*window->Grid);
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  state.counters["plain_ms"] = GridBenchWallMs([&] { benchmark::DoNotOptimize(GridBenchPlainTexts(rows)); });
}
BENCHMARK(BM_Fill)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Counts the cells the grid paints.
class TGridBenchCountingGrid : public TqvTableGrid {
public:
  using TqvTableGrid::TqvTableGrid;
  long Painted = 0;

protected:
  void DrawCell(QPainter &APainter, int ACol, int ARow, const QRect &ARect) override {
    ++Painted;
    TqvTableGrid::DrawCell(APainter, ACol, ARow, ARect);
  }
};

void BM_ScrollAndDraw(benchmark::State &state) {
  const int rows = int(state.range(0));
  QWidget form;
  form.resize(GridBenchWindow);
  auto *grid = new TGridBenchCountingGrid(&form, GridBenchConfig(), 96);
  grid->SetNumberOfRows(rows);
  GridBenchFill(*grid);
  form.show();
  QImage image(grid->viewport()->size(), QImage::Format_RGB32);
  for (auto _ : state)
    for (int place = 0; place < 10; ++place) {
      grid->SetTopRow(grid->FixedRows() + place * rows / 10);
      grid->viewport()->render(&image);
    }
  state.counters["cells_per_drawing"] = double(grid->Painted) / (10.0 * double(state.iterations()));

  const std::vector<QString> texts = GridBenchPlainTexts(rows);
  const int visibleRows = GridBenchWindow.height() / 18 + 1;
  const int visibleCols = GridBenchWindow.width() / 71 + 1;
  state.counters["plain_ms"] = GridBenchWallMs([&] {
    for (int place = 0; place < 10; ++place) {
      QPainter painter(&image);
      const int top = place * rows / 10;
      for (int r = 0; r < visibleRows && top + r < rows; ++r)
        for (int c = 0; c < visibleCols; ++c) {
          const QRect cell(c * 71, r * 18, 70, 17);
          painter.fillRect(cell, Qt::white);
          painter.drawText(cell, Qt::AlignCenter, texts[std::size_t(top + r) * GridBenchColumns + c]);
        }
    }
  });
}
BENCHMARK(BM_ScrollAndDraw)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State &state) {
  const int rows = int(state.range(0));
  QTemporaryDir dir;
  TGridBenchWindow window(rows);
  GridBenchFill(*window.Grid);
  double csv = 0, json = 0, xml = 0;
  for (auto _ : state) {
    csv += GridBenchWallMs([&] { window.Grid->SaveDelimitedFile(dir.filePath("t.csv"), QStringLiteral(";")); });
    json += GridBenchWallMs([&] { window.Grid->WriteJsonFile(dir.filePath("t.json")); });
    xml += GridBenchWallMs([&] { window.Grid->WriteXmlFile(dir.filePath("t.xml")); });
  }
  const double n = double(state.iterations());
  state.counters["csv_ms"] = csv / n;
  state.counters["json_ms"] = json / n;
  state.counters["xml_ms"] = xml / n;
  const std::vector<QString> texts = GridBenchPlainTexts(rows);
  // The plain JSON: the same texts as an array of one object per row, keyed by column, through
  // QJsonDocument.
  QStringList keys;
  for (int col = 0; col < GridBenchColumns; ++col)
    keys << QStringLiteral("Column %1").arg(col + 1);
  state.counters["plain_json_ms"] = GridBenchWallMs([&] {
    QJsonArray array;
    for (int row = 0; row < rows; ++row) {
      QJsonObject object;
      for (int col = 0; col < GridBenchColumns; ++col)
        object.insert(keys[col], texts[std::size_t(row) * GridBenchColumns + col]);
      array.append(object);
    }
    QFile file(dir.filePath("plain.json"));
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(array).toJson());
  });
  state.counters["plain_csv_ms"] = GridBenchWallMs([&] {
    QFile file(dir.filePath("plain.csv"));
    file.open(QIODevice::WriteOnly);
    QTextStream out(&file);
    for (int row = 0; row < rows; ++row) {
      for (int col = 0; col < GridBenchColumns; ++col)
        out << (col ? ";\"" : "\"") << texts[std::size_t(row) * GridBenchColumns + col] << '"';
      out << "\r\n";
    }
  });
}
BENCHMARK(BM_Save)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
