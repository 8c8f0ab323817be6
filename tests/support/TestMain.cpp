#include "foundation/KavroFolders.h"
#include "tests/support/SecondCopy.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs with an application object, so widget and event-loop code
// behaves as in the program; the platform is offscreen unless the caller chose one. A test
// may start the program again as a second copy that runs one body and no test.
int main(int argc, char **argv) {
  Folders::SetNames(KavroFolderNames());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (const int code = RunSecondCopy(argc, argv); code >= 0)
    return code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
