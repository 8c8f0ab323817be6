#include "foundation/ProgramSettings.h"
#include "office/core/qvRegistry.h"
#include "shell/Startup.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ProductKey = "SOFTWARE\\Qel Technology Ltd\\KAVRO";

void Touch(const QString &path) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
}

QString ReadText(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class StartupTest : public TempEnvTest {};

TEST_F(StartupTest, StageOneOnAFreshInstallation) {
  const TStartupReport report = StartupStage1();
  EXPECT_FALSE(report.Steps.isEmpty());

  TqvRegistry machine(pkLocalMachine, raRead);
  machine.SetCurSubKey(ProductKey);
  EXPECT_EQ(machine.ReadString("Main Directory", ""), DataDir() + "/");
  EXPECT_EQ(machine.ReadInteger("Test Permissions", 0), 1);
  EXPECT_EQ(machine.ReadInteger("ConfigDB Check Flag", 0), 2); // no configuration database yet
  EXPECT_EQ(ReadText(DataDir() + "/TestPermission.ini"), "[Test Permissions]\nPermission=1\n");

  TqvRegistry trace(pkCurrentUser, raRead);
  trace.SetCurSubKey("SOFTWARE\\Qel Technology Ltd\\APPMONITOR");
  EXPECT_TRUE(trace.ValueExists("kavro"));

  EXPECT_EQ(report.Settings.ShowGettingStartedTips, 1);
  EXPECT_EQ(report.Settings.TransientTimerInterval, 10);
  EXPECT_TRUE(QDir(ProgramSettings.WorkFolder).exists());
  EXPECT_EQ(ProgramSettings.GridXSpace, 20);
}

TEST_F(StartupTest, StartupValuesFromTheProductKey) {
  RegisterInstallation("KAVRO");
  {
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey(ProductKey);
    reg.WriteInteger("Transient Timer Interval", -3);
    reg.WriteInteger("Debug Control", 5);
    reg.WriteBoolean("Print Using Vectors", true);
  }
  const TStartupSettings s = StartupStage1().Settings;
  EXPECT_EQ(s.TransientTimerInterval, 10);
  EXPECT_EQ(s.DebugControl, 5);
  EXPECT_TRUE(s.PrintUsingVectors);
  EXPECT_EQ(s.ConvergenceControl, 1);
}

TEST_F(StartupTest, WorkFolderLosesOnlyTableFiles) {
  const QString folder = Root() + "/work-files";
  QDir().mkpath(folder + "/sub.db");
  const QStringList tables = {"ED000012.DB", "a.db", "a.PX", "a.mb", "a.VAL", "a.xg0", "a.Yg0"};
  const QStringList kept = {"notes.txt", "a.dbx", "KavroCom.csv"};
  for (const QString &name : tables + kept)
    Touch(folder + "/" + name);
  EXPECT_EQ(ClearWorkFolder(folder), tables.size());
  QStringList left = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  left.sort();
  QStringList expected = kept + QStringList{"sub.db"};
  expected.sort();
  EXPECT_EQ(left, expected);
}

TEST_F(StartupTest, MainFolderThatCannotBeWritten) {
  Touch(Root() + "/plain-file");
  const QString folder = Root() + "/plain-file/inside";
  RegisterInstallation("KAVRO");
  {
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey(ProductKey);
    reg.WriteString("Main Directory", folder);
  }
  try {
    TestFolderPermission("KAVRO");
    FAIL() << "no error";
  } catch (const EPermissions &e) {
    EXPECT_EQ(e.Message(), "Sorry, but you do not have sufficient rights to the application system folder (" + folder +
                               "). Please arrange for your system administrator to provide you with \"Full Control\" "
                               "of this folder.");
  }
}

TEST_F(StartupTest, ProductKeyThatCannotBeWritten) {
  RegisterInstallation("KAVRO");
  const QString registryFolder = DataDir() + "/registry";
  chmod(QFile::encodeName(registryFolder).constData(), 0500);
  if (geteuid() == 0) {
    chmod(QFile::encodeName(registryFolder).constData(), 0700);
    GTEST_SKIP() << "folder permissions do not bind the super-user";
  }
  EXPECT_THROW(TestRegistryPermission("KAVRO"), EPermissions);
  chmod(QFile::encodeName(registryFolder).constData(), 0700);
}

TEST_F(StartupTest, ProductNotInstalledIsNotAPermissionError) {
  try {
    TestRegistryPermission("KAVRO");
    FAIL() << "no error";
  } catch (const EPermissions &) {
    FAIL() << "reported as a permission error";
  } catch (const Exception &e) {
    EXPECT_TRUE(e.Message().contains("does not appear to be correctly installed"));
  }
}

TEST_F(StartupTest, DamagedUserSettingsStopTheStartAndAreKept) {
  const QString hive = ConfigDir() + "/registry/user.hive";
  QDir().mkpath(ConfigDir() + "/registry");
  {
    QFile f(hive);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#registry-hive 1\n[SOFTWARE]\n\"Cut");
  }
  try {
    StartupStage1();
    FAIL() << "no error";
  } catch (const Exception &e) {
    EXPECT_TRUE(e.Message().contains(hive)) << e.Message().toStdString();
  }
  EXPECT_EQ(ReadText(hive), "#registry-hive 1\n[SOFTWARE]\n\"Cut");
}
