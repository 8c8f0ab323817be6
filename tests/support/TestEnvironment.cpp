#include "tests/support/TestEnvironment.h"

#include "foundation/KavroFolders.h"

#include <QDir>

namespace {
// The home folder of the user who runs the tests, given back after each test.
QByteArray &RunnersHome() {
  static QByteArray home;
  return home;
}
} // namespace

void TempEnvTest::SetUp() {
  ASSERT_TRUE(FDir.isValid());
  QDir().mkpath(DataDir());
  QDir().mkpath(ConfigDir());
  const Folders::TNames names = KavroFolderNames();
  qputenv(names.DataVariable, DataDir().toLocal8Bit());
  qputenv(names.ConfigVariable, ConfigDir().toLocal8Bit());
  qputenv(names.WorkVariable, WorkDir().toLocal8Bit());
  // What the program puts in the user's own folders (documents) lands in the test's folder.
  RunnersHome() = qgetenv("HOME");
  QDir().mkpath(Root() + "/home");
  qputenv("HOME", (Root() + "/home").toLocal8Bit());
}

void TempEnvTest::TearDown() {
  const Folders::TNames names = KavroFolderNames();
  qunsetenv(names.DataVariable);
  qunsetenv(names.ConfigVariable);
  qunsetenv(names.WorkVariable);
  qputenv("HOME", RunnersHome());
}
