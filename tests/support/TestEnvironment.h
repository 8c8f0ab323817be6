#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A test that runs with the installation, user and work folders of its own in a fresh
// temporary folder, so it never touches the real ones nor sees another test's files.
class TempEnvTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  QString Root() const { return FDir.path(); }
  QString DataDir() const { return FDir.path() + "/data"; }
  QString ConfigDir() const { return FDir.path() + "/config"; }
  QString WorkDir() const { return FDir.path() + "/work"; }

private:
  QTemporaryDir FDir;
};
