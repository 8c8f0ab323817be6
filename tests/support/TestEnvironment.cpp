#include "tests/support/TestEnvironment.h"

#include "foundation/KavroFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <vector>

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

namespace {
// Copies every file and folder under one folder to the same place under another, in place of
// any file of the same name there.
void CopyFolder(const QString &from, const QString &to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString target = to + path.mid(from.size());
    if (it.fileInfo().isDir()) {
      if (!QDir().mkpath(target))
        throw std::runtime_error(("fixture folder not made: " + target).toStdString());
      continue;
    }
    // A set-up run again over the same folder gets the files fresh, as making them would.
    if (QFileInfo::exists(target) && !QFile::remove(target))
      throw std::runtime_error(("fixture file not replaced: " + target).toStdString());
    QFile source(path);
    if (!source.copy(target))
      throw std::runtime_error(
          ("fixture file not copied to " + target + " (" + source.errorString() + ", " +
           (QFileInfo::exists(target) ? "the file is there already" : "no file there") + ")")
              .toStdString());
  }
}
} // namespace

void MakeFixtureFiles(const QString &kind, const QString &folder, const std::function<void(const QString &)> &make) {
  const QString kept = qEnvironmentVariable(FixtureFilesVariable);
  if (kept.isEmpty()) {
    make(folder);
    return;
  }
  const QString made = kept + QLatin1Char('/') + kind;
  if (!QFileInfo::exists(made)) {
    // Made under another name and renamed: a test that fails while making them leaves no
    // half-made files for the next.
    const QString part = made + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    QDir(part).removeRecursively();
    QDir().mkpath(part);
    make(part);
    if (::testing::Test::HasFatalFailure()) {
      QDir(part).removeRecursively();
      return;
    }
    // Kept for the next tests only once whole; a test whose copy cannot be kept makes its own.
    if (!QDir().rename(part, made)) {
      QDir(part).removeRecursively();
      make(folder);
      return;
    }
  }
  CopyFolder(made, folder);
}

namespace {
std::vector<void (*)()> &ReadingsForEveryTest() {
  static std::vector<void (*)()> readings;
  return readings;
}
} // namespace

bool ReadForEveryTest(void (*reading)()) {
  ReadingsForEveryTest().push_back(reading);
  return true;
}

void RunReadingsForEveryTest() {
  if (ReadingsForEveryTest().empty())
    return;
  // What a reading finds under the home folder (icon themes, the user's data folders) is what a
  // test finds under its own, empty, one.
  const bool hadHome = qEnvironmentVariableIsSet("HOME");
  const QByteArray home = qgetenv("HOME");
  const QTemporaryDir empty;
  if (empty.isValid())
    qputenv("HOME", empty.path().toLocal8Bit());
  for (void (*reading)() : ReadingsForEveryTest())
    reading();
  if (hadHome)
    qputenv("HOME", home);
  else
    qunsetenv("HOME");
}
