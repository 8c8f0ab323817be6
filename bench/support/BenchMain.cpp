#include "bench/support/BenchMain.h"

#include "foundation/KavroFolders.h"
#include "platform/base/Folders.h"
#include "platform/base/StartupPolicy.h"

#include <QApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>

int RunKavroBenchmarks(int argc, char **argv, const std::function<void()> &setUp) {
  // Measured as the program runs.
  ApplyStartupPolicy();
  Folders::SetNames(KavroFolderNames());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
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
