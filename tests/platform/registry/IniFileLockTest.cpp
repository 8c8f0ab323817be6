#include "platform/registry/IniFile.h"
#include "platform/registry/IniFileLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(IniFileLockTest, SecondChangeWaitsForTheFirstAndTheLockGoesAway) {
  QTemporaryDir dir;
  const QString ini = dir.path() + "/Grid_N.INI";
  {
    TIniFileLock first(ini);
    EXPECT_THROW(TIniFileLock(ini, 0), EIniFileError);
  }
  { TIniFileLock again(ini, 0); }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  EXPECT_THROW(TIniFileLock(dir.path() + "/missing/Grid_N.INI", 0), EIniFileError);
}

TEST(IniFileLockTest, ReadOnlyIsTheModeMark) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/Lib_L.INI";
  EXPECT_FALSE(TIniFileLock::IsReadOnly(path)); // no file
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_FALSE(TIniFileLock::IsReadOnly(path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  EXPECT_TRUE(TIniFileLock::IsReadOnly(path));
}
