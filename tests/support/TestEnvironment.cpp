#include "tests/support/TestEnvironment.h"

#include "foundation/KavroFolders.h"

#include <QDir>

void TempEnvTest::SetUp() {
  ASSERT_TRUE(FDir.isValid());
  QDir().mkpath(DataDir());
  QDir().mkpath(ConfigDir());
  const Folders::TNames names = KavroFolderNames();
  qputenv(names.DataVariable, DataDir().toLocal8Bit());
  qputenv(names.ConfigVariable, ConfigDir().toLocal8Bit());
  qputenv(names.WorkVariable, WorkDir().toLocal8Bit());
}

void TempEnvTest::TearDown() {
  const Folders::TNames names = KavroFolderNames();
  qunsetenv(names.DataVariable);
  qunsetenv(names.ConfigVariable);
  qunsetenv(names.WorkVariable);
}
