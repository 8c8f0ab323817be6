// The work of a grading graph while the engineer changes settings. A ten-stage relay (IEC,
// equation and 50-point curves in turn) traced into its combined characteristic, plain and as
// screen points, beside the plain way of the same trace: the stages' formulas and a binary
// search over the 50 points written out in C++. One step of a spin button of the setting
// panel, beside setting the value and recomputing the device directly. One paint of a graph
// of ten multi-stage relays into an image, beside drawing their already computed points; and
// a sweep of 1501 currents through a table-defined device graph's TimeAtCurrent, beside a
// binary search with log-log interpolation.
#include "bench/support/BenchMain.h"
#include "components/qvUpDown.h"
#include "foundation/KavroFolders.h"
#include "protection/models/Frm_MsControlPanel.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/PgGraph.h"
#include "protection/models/core/PgGrid.h"
#include "tests/support/MsNetDeviceFixture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int Currents = 1501;

TMpCurveBlock FiftyPoints() {
  TMpCurveBlock block;
  block.Count = MpMaxPoints;
  for (int k = 0; k < MpMaxPoints; ++k) {
    block.X[k] = float(1.05 * std::pow(20 / 1.05, k / 49.0));
    block.Y[k] = float(0.14 / (std::pow(double(block.X[k]), 0.02) - 1));
  }
  return block;
}

// Ten stages picking up at 1 to 10 times the rating, their curves IEC, equation and
// 50-point in turn.
std::unique_ptr<TMsNetDevice_Relay> TenStageRelay() {
  std::vector<TMsStageSpec> specs;
  const int types[] = {ctIecSI, ctEquation, ctMultiPoint};
  for (int s = 0; s < 10; ++s) {
    TMsStageSpec spec{QStringLiteral("S%1").arg(s + 1), types[s % 3]};
    spec.CsMin = 0.5f;
    spec.CsMax = 20;
    spec.CsStep = 0.5f;
    spec.CsDefault = float(s + 1);
    spec.TsDefault = 0.1f * float(10 - s);
    specs.push_back(spec);
  }
  auto library = MakeLibraryDevice(specs);
  for (int s = 0; s < 10; ++s) {
    TCurve &curve = library->GetStage(s)->GetCurve(0)->Curve();
    if (s % 3 == 1)
      static_cast<TCurve_Equ &>(curve).SetEquation("TS * (19.61 / (M^2 - 1) + 0.491)");
    else if (s % 3 == 2)
      static_cast<TCurve_Mp &>(curve).SetLibraryPoints(FiftyPoints());
  }
  auto relay = std::make_unique<TMsNetDevice_Relay>();
  relay->SetupFromLibraryDevice(std::move(library));
  relay->SetRating(100);
  relay->CalculateCharacteristic2();
  return relay;
}

void BM_CalculateCharacteristic2(benchmark::State &state) {
  auto relay = TenStageRelay();
  for (auto _ : state)
    relay->CalculateCharacteristic2();
  state.SetItemsProcessed(state.iterations() * Currents);
}

void BM_CalculateScreenCharacteristic(benchmark::State &state) {
  auto relay = TenStageRelay();
  relay->SetPlotScales(200, -200, -100, 300);
  for (auto _ : state)
    relay->CalculateScreenCharacteristic();
  state.SetItemsProcessed(state.iterations() * Currents);
}

// The same trace written out: at each current the smallest of the ten stages' times.
void BM_CharacteristicPlain(benchmark::State &state) {
  const TMpCurveBlock block = FiftyPoints();
  std::vector<double> logM(MpMaxPoints), logT(MpMaxPoints);
  for (int k = 0; k < MpMaxPoints; ++k) {
    logM[size_t(k)] = std::log10(block.X[k]);
    logT[size_t(k)] = std::log10(block.Y[k]);
  }
  const auto stageTime = [&](int s, double current) {
    const double pickup = 100.0 * (s + 1), ts = 0.1 * (10 - s), m = current / pickup;
    if (m < 1.01)
      return 1e6;
    const double mm = std::min(m, 20.0);
    if (s % 3 == 0)
      return ts * 0.14 / (std::pow(mm, 0.02) - 1);
    if (s % 3 == 1)
      return ts * (19.61 / (mm * mm - 1) + 0.491);
    const double c = std::log10(m);
    if (c < logM.front())
      return 1e6;
    if (c >= logM.back())
      return ts * std::pow(10.0, logT.back());
    const size_t k = size_t(std::upper_bound(logM.begin(), logM.end(), c) - logM.begin());
    return ts * std::pow(10.0, logT[k - 1] + (c - logM[k - 1]) * (logT[k] - logT[k - 1]) / (logM[k] - logM[k - 1]));
  };
  std::vector<double> times(Currents);
  for (auto _ : state) {
    const double low = std::log10(100.0), step = (std::log10(20000.0) - low) / (Currents - 1);
    for (int i = 0; i < Currents; ++i) {
      const double current = std::pow(10.0, low + i * step);
      double best = 1e6;
      for (int s = 0; s < 10; ++s)
        best = std::min(best, stageTime(s, current));
      times[size_t(i)] = best;
    }
    benchmark::DoNotOptimize(times.data());
  }
  state.SetItemsProcessed(state.iterations() * Currents);
}

// One click of stage 1's current-setting spin button of an open panel whose host redraws by
// recomputing the device.
void BM_SpinButtonStep(benchmark::State &state) {
  auto relay = TenStageRelay();
  QWidget host;
  host.resize(300, 600);
  TFrm_MsControlPanel *panel =
      ShowSettingsPanel(*relay, &host, false, {}, [&relay] { relay->CalculateCharacteristic2(); });
  panel->Tim_LoadCollTimer();
  auto *spin = panel->findChild<TqvUpDown *>(QStringLiteral("Ud_Cs1"));
  bool up = true;
  for (auto _ : state) {
    if (spin->Position() == spin->Max() || spin->Position() == spin->Min())
      up = !up;
    spin->StepOnce(up ? btNext : btPrev);
  }
  panel->But_CancelClick();
  QApplication::processEvents();
}

void BM_SpinButtonStepPlain(benchmark::State &state) {
  auto relay = TenStageRelay();
  TMsSetting &setting = relay->GetStage(0)->GetCurve()->CurrentSetting();
  setting.BuildValueList();
  int position = setting.Position(relay->GetStage(0)->Cs());
  int direction = 1;
  for (auto _ : state) {
    if (position + direction < 0 || position + direction >= setting.GetValueCount())
      direction = -direction;
    position += direction;
    relay->GetStage(0)->SetCs(setting.GetValue(position));
    relay->CalculateCharacteristic2();
  }
}

// Ten multi-stage relays, five of ten stages and five of three, on one graph.
struct TTenDeviceGraph {
  TTenDeviceGraph() : Image(1000, 700, QImage::Format_RGB32), Grid(&Image) {
    for (int d = 0; d < 10; ++d) {
      std::unique_ptr<TMsNetDevice_Relay> relay = d % 2 == 0 ? TenStageRelay() : MakeNetRelay(ThreeStageRelaySpec());
      relay->SeqNo = d + 1;
      relay->BusbarVoltage = 11;
      relay->SetRating(float(50 * (d + 1)));
      Devices.AddItem(std::move(relay));
      List.AddDevice(pgdkMultiStage, 11, d + 1);
    }
  }
  void Paint() {
    QPainter painter(&Image);
    Grid.CalculateScales(0);
    Grid.FillBackground(Image.rect(), painter);
    Grid.CalculateMargins(Image.rect(), painter, 1);
    Grid.DrawAxesAndGrid(painter, false, 1);
    Grid.DrawCurves(painter);
    Grid.DrawLabels(Image.width(), painter, false, 1);
  }
  QImage Image;
  TpgGrid Grid;
  TMsNetDeviceColl Devices{10};
  TPGDeviceColl List;
};

void BM_PaintTenDevices(benchmark::State &state) {
  TInstalledGraphSettings settings;
  TTenDeviceGraph graph;
  graph.Grid.LoadDevices(nullptr, nullptr, nullptr, graph.List, {}, &graph.Devices, nullptr, 11);
  for (auto _ : state)
    graph.Paint();
}

// The same picture from points already computed: the frame and grid, then one polyline a curve.
void BM_PaintTenDevicesPlain(benchmark::State &state) {
  TInstalledGraphSettings settings;
  TTenDeviceGraph graph;
  graph.Grid.LoadDevices(nullptr, nullptr, nullptr, graph.List, {}, &graph.Devices, nullptr, 11);
  graph.Paint();
  std::vector<QPolygon> curves;
  for (int d = 0; d < 10; ++d) {
    QPolygon line;
    const TMsCharacteristic &points = graph.Devices.GetDevice(d)->Characteristic();
    for (int k = 0; k < points.Count(); ++k)
      line << QPoint(points.Point(k).X, points.Point(k).Y);
    curves.push_back(line);
  }
  for (auto _ : state) {
    QPainter painter(&graph.Image);
    graph.Grid.FillBackground(graph.Image.rect(), painter);
    graph.Grid.DrawAxesAndGrid(painter, false, 1);
    painter.setClipRect(graph.Grid.PlotRect());
    for (const QPolygon &line : curves)
      painter.drawPolyline(line);
  }
}

// A fuse graph of 50 points in amperes.
void FiftyPointFuse(TpgGraph &graph) {
  const TMpCurveBlock block = FiftyPoints();
  std::vector<double> currents(MpMaxPoints), times(MpMaxPoints);
  for (int k = 0; k < MpMaxPoints; ++k) {
    currents[size_t(k)] = 100.0 * block.X[k];
    times[size_t(k)] = block.Y[k];
  }
  graph.Subclass = 11;
  graph.CurveMode = 0;
  graph.SetStoredPoints(MpMaxPoints, currents.data(), times.data());
}

std::vector<double> SweepCurrents() {
  std::vector<double> currents(Currents);
  for (int i = 0; i < Currents; ++i)
    currents[size_t(i)] = 100 * std::pow(10.0, i * std::log10(25.0) / (Currents - 1));
  return currents;
}

void BM_TimeAtCurrentSweep(benchmark::State &state) {
  TpgGraph graph;
  FiftyPointFuse(graph);
  const std::vector<double> currents = SweepCurrents();
  for (auto _ : state) {
    double sum = 0;
    for (double i : currents)
      sum += graph.TimeAtCurrent(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Currents);
}

void BM_TimeAtCurrentSweepPlain(benchmark::State &state) {
  const TMpCurveBlock block = FiftyPoints();
  std::vector<double> logI(MpMaxPoints), logT(MpMaxPoints);
  for (int k = 0; k < MpMaxPoints; ++k) {
    logI[size_t(k)] = std::log10(100.0 * block.X[k]);
    logT[size_t(k)] = std::log10(block.Y[k]);
  }
  const std::vector<double> currents = SweepCurrents();
  for (auto _ : state) {
    double sum = 0;
    for (double i : currents) {
      const double c = std::log10(i);
      if (c < logI.front())
        sum += 1e6;
      else if (c >= logI.back())
        sum += std::pow(10.0, logT.back());
      else {
        const size_t k = size_t(std::upper_bound(logI.begin(), logI.end(), c) - logI.begin());
        sum += std::pow(10.0, logT[k - 1] + (c - logI[k - 1]) * (logT[k] - logT[k - 1]) / (logI[k] - logI[k - 1]));
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Currents);
}

} // namespace

BENCHMARK(BM_CalculateCharacteristic2);
BENCHMARK(BM_CalculateScreenCharacteristic);
BENCHMARK(BM_CharacteristicPlain);
BENCHMARK(BM_SpinButtonStep);
BENCHMARK(BM_SpinButtonStepPlain);
BENCHMARK(BM_PaintTenDevices);
BENCHMARK(BM_PaintTenDevicesPlain);
BENCHMARK(BM_TimeAtCurrentSweep);
BENCHMARK(BM_TimeAtCurrentSweepPlain);

// The graph's headings come from the message catalogue the build writes beside the programs.
int main(int argc, char **argv) {
  return RunKavroBenchmarks(argc, argv, [] {
    qputenv(KavroFolderNames().DataVariable, (QCoreApplication::applicationDirPath() + "/../data").toLocal8Bit());
  });
}
