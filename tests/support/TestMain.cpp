#include "foundation/KavroFolders.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs with an application object, so widget and event-loop code
// behaves as in the program; the platform is offscreen unless the caller chose one.
int main(int argc, char **argv) {
  Folders::SetNames(KavroFolderNames());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
