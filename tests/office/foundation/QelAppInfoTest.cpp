#include "foundation/Utils.h"
#include "office/foundation/QelAppInfo.h"
#include "office/foundation/qvRegistry.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// A program of the suite described by its program file and registry key.
class TTestAppInfo : public TQelAppInfo {
public:
  explicit TTestAppInfo(QString exe) : TQelAppInfo(true), FExe(std::move(exe)) { Initialise(); }
  QString GetMainWindowClass() const override { return "TTestMainWin"; }
  QString GetProductName() const override { return "TESTAPP"; }
  QString GetExeName() const override { return FExe; }
  QString GetRegKeyName() const override { return "TESTAPP"; }

private:
  QString FExe;
};

class TRecordingShell : public TShellService {
public:
  TRecordingShell() { FPrevious = SetShellService(this); }
  ~TRecordingShell() override { SetShellService(FPrevious); }
  bool StartProgram(const QString &program, const QStringList &arguments, const QString &folder) override {
    Started << program + " in " + folder + " with " + arguments.join(' ');
    return true;
  }
  bool OpenUrl(const QUrl &) override { return false; }
  QStringList Started;

private:
  TShellService *FPrevious = nullptr;
};

} // namespace

class QelAppInfoTest : public TempEnvTest {};

TEST_F(QelAppInfoTest, SettingsThatCannotBeReadLeaveTheObjectUsable) {
  TTestAppInfo info(Root() + "/missing");
  EXPECT_EQ(info.InstallFolder(), "");
  EXPECT_EQ(info.VersionNumber(), "");
  EXPECT_FALSE(info.Installed());
  EXPECT_FALSE(info.IsRunning());
  EXPECT_NO_THROW(info.Close()); // not running: nothing to do
  EXPECT_THROW(info.Start(), EInOutError);
}

TEST_F(QelAppInfoTest, InstalledProgramStartsInItsFolder) {
  {
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey("SOFTWARE\\Qel Technology Ltd\\TESTAPP");
    reg.WriteString("Main Directory", Root());
    reg.WriteString("BuildNumber", "123");
  }
  const QString exe = QStandardPaths::findExecutable("true");
  TTestAppInfo info(exe);
  EXPECT_EQ(info.BuildNumber(), "123");
  EXPECT_TRUE(info.Installed());
  EXPECT_EQ(info.VersionNumber(), "<<<?>>>"); // a program file without a version block
  EXPECT_EQ(info.Copyright(), QString(14, '?'));
  TRecordingShell shell;
  info.Start();
  EXPECT_EQ(shell.Started, QStringList{exe + " in " + Root() + "/ with "});
}

TEST_F(QelAppInfoTest, RunningProgramIsFoundAndClosed) {
  // A program file of the test's own, so that no other process can be taken for it.
  const QString sleep = Root() + "/testapp";
  ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable("sleep"), sleep));
  ASSERT_TRUE(QFile::setPermissions(sleep, QFile::ReadOwner | QFile::ExeOwner));
  QProcess child;
  child.start(sleep, {"60"});
  ASSERT_TRUE(child.waitForStarted());
  TTestAppInfo info(sleep);
  EXPECT_EQ(info.Handle(), child.processId());
  info.Close();
  EXPECT_TRUE(child.waitForFinished(10000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit); // ended by the signal
}
