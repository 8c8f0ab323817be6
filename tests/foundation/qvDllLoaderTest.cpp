/*
 * Exercises TqvDllLoader against small test libraries in the program folder. The constructor
 * checks name and folder and loads the library, ProcAddress then finds routines in it, and
 * failures of either step arrive as EqvDllLoader with the full text checked here. The last test
 * also passes a TKavroMonitor and reads the trace file it leaves.
 */
#include "foundation/qvDllLoader.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Folders.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
const QString TestLib = QStringLiteral("libkavrotestlib.so");

QString ProgramFolderSlash() {
  return QDir::cleanPath(Folders::ProgramFolder()) + QLatin1Char('/');
}

// Returns the message of a failed construction, or an empty text if the library loads, so an
// unexpected success shows up as a mismatch.
QString FailureOf(const QString &name, const QString &folder) {
  try {
    TqvDllLoader loader(name, folder);
  } catch (const EqvDllLoader &e) {
    return e.Message();
  }
  return {};
}
} // namespace

class qvDllLoaderTest : public TempEnvTest {};

TEST_F(qvDllLoaderTest, BindsARoutineOfALibraryInTheProgramFolder) {
  // An empty folder means the program folder, and a trailing slash makes no difference: all three
  // forms give the same DllPath.
  for (const QString &folder : {QString(), Folders::ProgramFolder(), ProgramFolderSlash()}) {
    TqvDllLoader loader(TestLib, folder);
    EXPECT_EQ(loader.DllPath(), ProgramFolderSlash());
    // ProcAddress gives an untyped address, so this cast must match the real signature of
    // AddNumbers; the compiler cannot check it.
    auto add = reinterpret_cast<int (*)(int, int)>(loader.ProcAddress("AddNumbers"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 40), 42);
  }
}

TEST_F(qvDllLoaderTest, FailuresNameTheFileAndTheRoutine) {
  const QString dir = ProgramFolderSlash();
  const struct {
    QString Name;
    QString Folder;
    QString Expected;
  } cases[] = {
      {"libnothere.so", {}, "Cannot locate Dll (" + dir + "libnothere.so)"},
      {"libkavrobroken.so", {}, "Error loading Dll (" + dir + "libkavrobroken.so)"},
      // Never from another folder, nor by a name that climbs out of the program folder.
      {TestLib, Root(), "Dll folder is not the program folder (" + Root() + "/" + TestLib + ")"},
      {TestLib, "bin", "Dll folder is not the program folder (bin/" + TestLib + ")"},
      {"../bin/" + TestLib, {}, "Invalid Dll name (../bin/" + TestLib + ")"},
      {"", {}, "Invalid Dll name ()"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FailureOf(c.Name, c.Folder), c.Expected) << c.Name;

  // A missing routine is found only after a successful load, so the loader is built outside the
  // checked call.
  TqvDllLoader loader(TestLib);
  EXPECT_EQ(ThrownMessage<EqvDllLoader>([&] { loader.ProcAddress("SubtractNumbers"); }),
            dir + TestLib + ": Error locating routine (SubtractNumbers)");
}

TEST_F(qvDllLoaderTest, CompletedBindingTracesItsLoadTimeOnce) {
  qputenv("KavroServerInstall", "yes");
  qputenv("KavroTempPath", Root().toLocal8Bit());
  {
    // The monitor is declared before the loader that holds its address, so it is destroyed after
    // it. Both are gone before the trace is read.
    TKavroMonitor monitor("loadertest");
    TqvDllLoader loader(TestLib, {}, &monitor);
    EXPECT_FALSE(loader.AllRoutinesLoaded());
    loader.ProcAddress("AddNumbers");
    loader.SetAllRoutinesLoaded(true);
    EXPECT_TRUE(loader.AllRoutinesLoaded());
  }
  qunsetenv("KavroServerInstall");
  qunsetenv("KavroTempPath");
  QFile trace(Root() + "/MonitorInterface_loadertest.mon");
  ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromLatin1(trace.readAll()).split('\n', Qt::SkipEmptyParts);
  // Exactly one line is expected, although the loader is both marked complete and destroyed.
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(QRegularExpression("^libkavrotestlib\\.so load time: 0 days, \\d\\d:\\d\\d:\\d\\d\\.\\d+$")
                  .match(lines[0])
                  .hasMatch())
      << lines[0];
}
