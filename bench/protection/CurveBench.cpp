// Operating times of protection curves as a grading graph asks for them: 1501 currents per
// curve, from the pick-up to twenty times setting, spaced evenly in logarithm. Timed for an
// equation curve (evaluated from its parsed form), an IEC standard inverse curve and a
// 50-point multi-point curve asked with rising and with falling currents. Each is printed
// beside the plain way of the same work: the formula written out in C++, and a binary search
// with log-log interpolation over the 50 points. Items per second are operating times.
#include "protection/models/core/Curve.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int GraphCurrents = 1501;
constexpr double BenchCs = 100;

std::vector<double> GraphCurrentsRising() {
  std::vector<double> currents(GraphCurrents);
  for (int k = 0; k < GraphCurrents; ++k)
    currents[size_t(k)] = BenchCs * std::pow(10.0, std::log10(1.01) + k * (std::log10(20 / 1.01) / (GraphCurrents - 1)));
  return currents;
}

std::vector<double> GraphCurrentsFalling() {
  std::vector<double> currents = GraphCurrentsRising();
  std::reverse(currents.begin(), currents.end());
  return currents;
}

void RunCurve(benchmark::State &state, TCurve &curve, const std::vector<double> &currents) {
  for (auto _ : state) {
    double sum = 0;
    for (double i : currents)
      sum += curve.OpTime(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(currents.size()));
}

template <typename F> void RunPlain(benchmark::State &state, const std::vector<double> &currents, F time) {
  for (auto _ : state) {
    double sum = 0;
    for (double i : currents)
      sum += time(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(currents.size()));
}

void BM_EquationCurve(benchmark::State &state) {
  TCurve_Equ curve;
  curve.SetEquation("TS * (19.61 / (M^2 - 1) + 0.491)");
  curve.SetCs(BenchCs);
  curve.SetTimeMultiplier(0.5f);
  RunCurve(state, curve, GraphCurrentsRising());
}

void BM_EquationPlain(benchmark::State &state) {
  RunPlain(state, GraphCurrentsRising(), [](double i) {
    const double m = std::clamp(i / BenchCs, 1.01, 20.0);
    return 0.5 * (19.61 / (std::pow(m, 2.0) - 1) + 0.491);
  });
}

void BM_IecCurve(benchmark::State &state) {
  TCurve_IecSI curve;
  curve.SetCs(BenchCs);
  curve.SetTimeMultiplier(0.5f);
  RunCurve(state, curve, GraphCurrentsRising());
}

void BM_IecPlain(benchmark::State &state) {
  RunPlain(state, GraphCurrentsRising(), [](double i) {
    const double m = std::min(i / BenchCs, 20.0);
    return 0.5 * 0.14 / (std::pow(m, 0.02) - 1);
  });
}

TMpCurveBlock FiftyPoints() {
  TMpCurveBlock block;
  block.Count = MpMaxPoints;
  for (int k = 0; k < MpMaxPoints; ++k) {
    const double m = std::pow(10.0, std::log10(1.01) + k * (std::log10(20 / 1.01) / (MpMaxPoints - 1)));
    block.X[k] = float(m);
    block.Y[k] = float(0.14 / (std::pow(m, 0.02) - 1));
  }
  return block;
}

void MultiPoint(benchmark::State &state, const std::vector<double> &currents) {
  TCurve_Mp curve;
  curve.SetLibraryPoints(FiftyPoints());
  curve.SetCs(BenchCs);
  curve.SetTimeMultiplier(0.5f);
  RunCurve(state, curve, currents);
}

void BM_MultiPointRising(benchmark::State &state) { MultiPoint(state, GraphCurrentsRising()); }

void BM_MultiPointFalling(benchmark::State &state) { MultiPoint(state, GraphCurrentsFalling()); }

void BM_MultiPointPlain(benchmark::State &state) {
  const TMpCurveBlock block = FiftyPoints();
  std::vector<double> logI(MpMaxPoints), logT(MpMaxPoints);
  for (int k = 0; k < MpMaxPoints; ++k) {
    logI[size_t(k)] = std::log10(BenchCs * block.X[k]);
    logT[size_t(k)] = std::log10(0.5 * block.Y[k]);
  }
  RunPlain(state, GraphCurrentsFalling(), [&](double i) {
    const double c = std::log10(i);
    if (c < logI.front())
      return NoOperationTime;
    if (c >= logI.back())
      return std::pow(10.0, logT.back());
    const size_t k = size_t(std::upper_bound(logI.begin(), logI.end(), c) - logI.begin());
    const double h = (logT[k] - logT[k - 1]) / (logI[k] - logI[k - 1]);
    return std::pow(10.0, logT[k - 1] + (c - logI[k - 1]) * h);
  });
}

} // namespace

BENCHMARK(BM_EquationCurve);
BENCHMARK(BM_EquationPlain);
BENCHMARK(BM_IecCurve);
BENCHMARK(BM_IecPlain);
BENCHMARK(BM_MultiPointRising);
BENCHMARK(BM_MultiPointFalling);
BENCHMARK(BM_MultiPointPlain);
BENCHMARK_MAIN();
