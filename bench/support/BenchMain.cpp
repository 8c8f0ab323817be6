#include "bench/support/BenchMain.h"

#include "bench/support/BenchRun.h"
#include "foundation/KavroFolders.h"
#include "platform/base/Folders.h"

#include <QApplication>

int RunKavroBenchmarks(int argc, char **argv, const std::function<void()> &setUp) {
  Folders::SetNames(KavroFolderNames());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return RunBenchmarks(argc, argv, setUp);
}
