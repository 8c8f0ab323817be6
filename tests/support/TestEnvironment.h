#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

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

// The environment variable that names the folder a batch of tests keeps its fixtures' files in.
inline constexpr char FixtureFilesVariable[] = "KAVRO_TEST_FIXTURE_FILES";

// The files a fixture makes alike for every test of it (its databases with their tables and
// rows) under a folder: made once in a batch of tests, in the folder the batch keeps them in,
// and copied into each test's folder, since copying the files costs a fraction of making the
// tables again; each test still starts from files of its own that it may change freely. `make`
// makes the files under the folder it is given and stores no path of it in them; `kind` names
// what it makes, one name for one set of files. A run outside a batch makes them in place.
void MakeFixtureFiles(const QString &kind, const QString &folder, const std::function<void(const QString &)> &make);

// What every test of a fixture reads alike from the program's own files into the program's
// caches (its pictures, say), which no test can tell from reading it itself: a batch of tests
// reads it once, before its first test, so that each test's process finds it read. A fixture's
// header adds its reading with an inline variable (`inline const bool X = ReadForEveryTest(f);`);
// a run outside a batch reads as each test asks.
bool ReadForEveryTest(void (*reading)());
// Runs the readings added, with an empty home folder as each test has.
void RunReadingsForEveryTest();
