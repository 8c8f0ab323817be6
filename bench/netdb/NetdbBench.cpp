// The network database layer's benchmarks: loading a network state into the working
// database and saving it back, each on a generated network database. The load form is a
// dialog, so the program runs with an application object on the offscreen platform.
#include "foundation/KavroFolders.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
  Folders::SetNames(KavroFolderNames());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
