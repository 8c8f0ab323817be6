#include "tests/support/TestEnvironment.h"

#include <QDir>

void TempEnvTest::SetUp() {
  ASSERT_TRUE(FDir.isValid());
  QDir().mkpath(DataDir());
  QDir().mkpath(ConfigDir());
  qputenv("KAVRO_DATA_DIR", DataDir().toLocal8Bit());
  qputenv("KAVRO_CONFIG_DIR", ConfigDir().toLocal8Bit());
  qputenv("KAVRO_WORK_DIR", WorkDir().toLocal8Bit());
}

void TempEnvTest::TearDown() {
  qunsetenv("KAVRO_DATA_DIR");
  qunsetenv("KAVRO_CONFIG_DIR");
  qunsetenv("KAVRO_WORK_DIR");
}
