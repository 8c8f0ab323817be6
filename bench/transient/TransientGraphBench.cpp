// A stored transient graph of 360,000 steps (3600 s at 0.01 s) x 10 plots: reading it back,
// painting it into a 1280 x 800 box, 1,000 hovers, a rescale and the export's lines, each beside
// the plain way of the same work in the same run: a paint through every step, a hover that walks
// the steps from the start.
#include "bench/support/BenchMain.h"
#include "transient/forms/TSGraphData.h"
#include "transient/forms/TSGraphDraw.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace {

constexpr int BenchSteps = 360000;
constexpr int BenchPlots = 10;

// Each plot a damped swing of its own period around 0.5 on the axis.
const std::vector<TTSStepRec> &Steps() {
  static const std::vector<TTSStepRec> steps = [] {
    std::vector<TTSStepRec> s(BenchSteps);
    for (int n = 0; n < BenchSteps; ++n) {
      TTSStepRec &r = s[size_t(n)];
      r.Time = n == 0 ? -1.0f : float(n * 0.01);
      r.StepNo = n;
      r.StepLength = 0.01f;
      for (int p = 0; p < BenchPlots; ++p)
        r.Values[size_t(p)] = float(0.5 + 0.4 * std::exp(-n * 1e-5) * std::sin(n * 0.01 * (1 + p) * 0.7));
      r.EventMarker = n % 36000 == 0 ? 1 : 0;
    }
    return s;
  }();
  return steps;
}

const QByteArray &Stored() {
  static const QByteArray blob = EncodeStoredGraph(TTSPlotScales{}, Steps());
  return blob;
}

TTSGraphPicture Picture(const std::vector<TTSStepRec> &steps) {
  TTSGraphPicture p;
  p.Steps = &steps;
  p.Axes = {0, 3600, 0, 1.2, 10, 12};
  p.XTitle = "Time (s)";
  p.YTitle = "Voltage (pu)";
  for (int i = 0; i < BenchPlots; ++i)
    p.Plots.push_back({1, "Busbar", QString("B%1").arg(i), "Voltage (pu)", {0, 1}});
  return p;
}

TTSGraphStyle Style() {
  TTSGraphStyle s;
  for (int i = 0; i < BenchPlots; ++i)
    s.Lines[size_t(i)] = 0x202020 * (i + 1);
  return s;
}

void BM_LoadStoredSteps(benchmark::State &state) {
  for (auto _ : state) {
    TTSPlotScales scales{};
    std::vector<TTSStepRec> steps;
    DecodeStoredGraph(Stored(), BenchSteps, scales, steps);
    benchmark::DoNotOptimize(steps.data());
  }
}
BENCHMARK(BM_LoadStoredSteps)->Unit(benchmark::kMillisecond);

// The plain way: the records copied as they lie, no field read on its own.
void BM_LoadStoredStepsPlainCopy(benchmark::State &state) {
  for (auto _ : state) {
    std::vector<TTSStepRec> steps(BenchSteps);
    static_assert(sizeof(TTSStepRec) == TSStepRecordSize);
    std::memcpy(steps.data(), Stored().constData() + TSGraphHeaderSize, size_t(BenchSteps) * TSStepRecordSize);
    benchmark::DoNotOptimize(steps.data());
  }
}
BENCHMARK(BM_LoadStoredStepsPlainCopy)->Unit(benchmark::kMillisecond);

void BM_Paint(benchmark::State &state) {
  const TTSGraphPicture picture = Picture(Steps());
  const TTSGraphStyle style = Style();
  QImage image(1280, 800, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawTSGraph(painter, picture, style, QRectF(0, 0, 1280, 800), 1, false);
  }
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);

// The plain way: a polyline through every step of every plot.
void BM_PaintPlainPolyline(benchmark::State &state) {
  const TTSGraphGeometry g({0, 3600, 0, 1.2, 10, 12}, QRectF(0, 0, 1280, 800), 1);
  QImage image(1280, 800, QImage::Format_RGB32);
  std::vector<QPointF> points(BenchSteps);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int p = 0; p < BenchPlots; ++p) {
      for (int n = 0; n < BenchSteps; ++n)
        points[size_t(n)] = QPointF(g.PixelX(Steps()[size_t(n)].DrawnTime()), g.PixelY(Steps()[size_t(n)].Values[size_t(p)]));
      painter.drawPolyline(points.data(), int(points.size()));
    }
  }
}
BENCHMARK(BM_PaintPlainPolyline)->Unit(benchmark::kMillisecond);

void BM_Hover1000(benchmark::State &state) {
  const TTSGraphGeometry g({0, 3600, 0, 1.2, 10, 12}, QRectF(0, 0, 1280, 800), 1);
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i)
      benchmark::DoNotOptimize(HoverHit(Steps(), BenchPlots, 3.6 * i, 0.6, g.XTolerance(), g.YTolerance()));
}
BENCHMARK(BM_Hover1000)->Unit(benchmark::kMillisecond);

// The plain way: the first step at or after the pointer found by walking from the start.
void BM_Hover1000PlainScan(benchmark::State &state) {
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) {
      const double t = 3.6 * i;
      size_t b = 1;
      while (b < Steps().size() && Steps()[b].DrawnTime() < t)
        ++b;
      benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_Hover1000PlainScan)->Unit(benchmark::kMillisecond);

void BM_Rescale(benchmark::State &state) {
  std::vector<TTSStepRec> steps = Steps();
  for (auto _ : state)
    for (int p = 0; p < BenchPlots; ++p)
      RescalePlot(steps, p, {0, 1}, 0, 1, 0, 1.2);
}
BENCHMARK(BM_Rescale)->Unit(benchmark::kMillisecond);

void BM_ExportLines(benchmark::State &state) {
  std::vector<TTSExportPlot> plots(BenchPlots, {"Busbar", "B", "Voltage (pu)", {0, 1}});
  for (auto _ : state) {
    const QStringList lines = GraphDataLines({"h"}, plots, Steps(), ',');
    if (lines.size() != 1 + 1 + BenchPlots + 1 + BenchSteps - 1)
      std::exit(1);
  }
}
BENCHMARK(BM_ExportLines)->Unit(benchmark::kMillisecond);

// The plain way: each line printed by snprintf into one byte buffer.
void BM_ExportLinesPlainPrintf(benchmark::State &state) {
  for (auto _ : state) {
    QByteArray out;
    out.reserve(64 * 1024 * 1024);
    char line[512];
    for (size_t n = 1; n < Steps().size(); ++n) {
      const TTSStepRec &r = Steps()[n];
      int at = std::snprintf(line, sizeof line, "%d,%.5g,", r.StepNo, double(r.Time));
      for (int p = 0; p < BenchPlots; ++p)
        at += std::snprintf(line + at, sizeof line - size_t(at), "%.5g,", double(r.Values[size_t(p)]));
      out.append(line, at).append('\n');
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ExportLinesPlainPrintf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
