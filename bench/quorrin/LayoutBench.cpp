// The coordinate calculator on generated networks of 2,000 and 20,000 busbars (radial, meshed,
// with islands), in the first pass (every busbar placed) and the second (every third busbar
// left to place around the others), beside the plain way in the same run: the same busbars in
// a square grid in list order, each branch one straight section. Only the layout is timed; the
// network is generated before. Each run reports the busbar pairs whose rectangles overlap,
// counted with a sweep, which must be 0 for the layout. Items per second are busbars per second.

#include "bench/quorrin/LayoutNetworks.h"
#include "bench/support/BenchRun.h"
#include "engines/quorrin/Layout.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace quorrin;

namespace {

TNetworkShape shapeOf(const benchmark::State &state) { return TNetworkShape(state.range(0)); }

void finish(benchmark::State &state, const TNetworkLists &net) {
  state.SetItemsProcessed(int64_t(state.iterations()) * net.BusbarCount());
  state.counters["busbars"] = double(net.BusbarCount());
  state.counters["overlaps"] = double(CountOverlappingBusbars(net.Rects));
}

void BM_LayoutFirstPass(benchmark::State &state) {
  TNetworkLists net = GenerateNetwork(shapeOf(state), int32_t(state.range(1)));
  for (auto _ : state) {
    const TLayoutResult result = Layout(net, 0);
    benchmark::DoNotOptimize(result.PairCount);
  }
  finish(state, net);
}

void BM_LayoutSecondPass(benchmark::State &state) {
  TNetworkLists net = GenerateNetwork(shapeOf(state), int32_t(state.range(1)));
  Layout(net, 0);
  std::vector<TRect> given = net.Rects;
  for (size_t b = 2; b < given.size(); b += 3)
    given[b] = TRect{0, 0, 0, 0};
  for (auto _ : state) {
    state.PauseTiming();
    net.Rects = given;
    state.ResumeTiming();
    const TLayoutResult result = Layout(net, 1);
    benchmark::DoNotOptimize(result.PairCount);
  }
  finish(state, net);
}

void BM_PlainGrid(benchmark::State &state) {
  TNetworkLists net = GenerateNetwork(shapeOf(state), int32_t(state.range(1)));
  for (auto _ : state) {
    PlaceOnGrid(net);
    benchmark::DoNotOptimize(net.Rects.data());
  }
  finish(state, net);
}

void sizes(benchmark::internal::Benchmark *b) {
  b->ArgNames({"shape", "busbars"});
  for (int shape : {int(TNetworkShape::Radial), int(TNetworkShape::Meshed), int(TNetworkShape::Islands)})
    for (int size : {2000, 20000})
      b->Args({shape, size});
  b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_LayoutFirstPass)->Apply(sizes);
BENCHMARK(BM_LayoutSecondPass)->Apply(sizes);
BENCHMARK(BM_PlainGrid)->Apply(sizes);

int main(int argc, char **argv) { return RunBenchmarks(argc, argv); }
