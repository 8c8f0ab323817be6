// Costs of the de-energised-area analysis on generated networks of 2,000 and 20,000 elements
// (busbars, branches with switches and protection devices, transformers, machines and loads),
// beside a plain breadth-first search over the same network (plain_bfs_ms). The energisation
// test of a single element runs the same analysis.
#include "diagram/GreyOutAnalysis.h"
#include "tests/support/GeneratedSupplyNetwork.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void BM_GreyOutAnalysis(benchmark::State &state) {
  TGeneratedSupplyNetwork net(int(state.range(0)), 17);
  for (auto _ : state)
    TGreyOutAnalysis().Run(net.Records, net.Headers, true);
  state.counters["headers"] = double(net.Headers.Count());
  const auto start = std::chrono::steady_clock::now();
  const auto grey = net.DeenergisedByPlainSearch(true);
  state.counters["plain_bfs_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["grey"] = double(grey.size());
}
BENCHMARK(BM_GreyOutAnalysis)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
