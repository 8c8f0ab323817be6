#include "bench/support/BenchRun.h"

#include "platform/base/StartupPolicy.h"

#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>

int RunBenchmarks(int argc, char **argv, const std::function<void()> &setUp) {
  // Measured as the program runs.
  ApplyStartupPolicy();
  std::printf("Machine: %d cores\n", QThread::idealThreadCount());
  if (setUp)
    setUp();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
