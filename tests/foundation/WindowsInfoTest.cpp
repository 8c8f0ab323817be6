/*
 * Checks TWindowsInfo in two groups. Tests on TempEnvTest build an object inside a temporary
 * environment and look at its folders, version text and system values. The others mostly give
 * static functions fixed texts, so a rule can be followed from input to result, while the process
 * check looks for the running test program itself.
 */
#include "foundation/WindowsInfo.h"

#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

class WindowsInfoTest : public TempEnvTest {};

TEST_F(WindowsInfoTest, WorkFoldersLieInThePrivateFolder) {
  const TWindowsInfo info;
  EXPECT_EQ(info.TempFolder(), WorkDir() + "/");
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  EXPECT_EQ(info.AppTempFolder(), WorkDir() + "/{" + program + "}");
  EXPECT_TRUE(QDir(info.AppTempFolder()).exists());
  // The mask leaves only the read bits of group and others, so zero means neither can list the
  // work folder; other permission bits are not compared.
  EXPECT_EQ(QFileInfo(WorkDir()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST_F(WindowsInfoTest, FoldersEndWithTheSeparatorOrAreEmpty) {
  const TWindowsInfo info;
  // A folder may be empty, but one that is present must end with the slash, so a file name can be
  // appended directly.
  for (const QString &folder : {info.Desktop(), info.MyDocumentsFolder(), info.MyPicturesFolder(),
                                info.FontsFolder(), info.UserProgramsFolder(), info.AllUsersProgramsFolder(),
                                info.ProgramFilesFolder(), info.SystemFolder(), info.WindowsFolder()})
    EXPECT_TRUE(folder.isEmpty() || folder.endsWith('/')) << folder;
  EXPECT_TRUE(info.VersionNumber().startsWith(" Version "));
  EXPECT_EQ(info.InternetExplorerMajorVersion(), 0);
  EXPECT_EQ(info.OperatingSystem(), osUnknown);
}

TEST(WindowsInfoRules, WorkFolderNameOfAProgram) {
  // The ending goes even when doubled, so "a.exe.exe" gives "{a}", but its case counts: "TOOL.EXE"
  // stays whole.
  const struct {
    const char *Program, *Folder;
  } cases[] = {{"Tool.exe", "{Tool}"}, {"kavro", "{kavro}"}, {"a.exe.exe", "{a}"}, {"TOOL.EXE", "{TOOL.EXE}"}};
  for (const auto &c : cases)
    EXPECT_EQ(TWindowsInfo::AppTempFolderName(c.Program), QString(c.Folder)) << c.Program;
}

TEST(WindowsInfoRules, MajorVersionOfAVersionText) {
  // Text before the first dot is the number. Without a dot the result is -2, with a dot but no
  // number before it -1, so 0 remains a real version.
  const struct {
    const char *Version;
    int Major;
  } cases[] = {{"11.0.9600", 11}, {"abc", -2}, {"x.1", -1}, {"0.0", 0}, {"", -2}};
  for (const auto &c : cases)
    EXPECT_EQ(TWindowsInfo::MajorVersionOf(c.Version), c.Major) << c.Version;
}

TEST(WindowsInfoRules, DefaultRouteMeansConnected) {
  const QString heading = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
  EXPECT_TRUE(TWindowsInfo::HasDefaultRoute(heading + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\n"
                                                      "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"));
  EXPECT_FALSE(TWindowsInfo::HasDefaultRoute(heading + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"));
  // This route differs from the accepted one only in Flags, 0002 for 0003: a zero destination is
  // not enough when the lowest bit is clear.
  EXPECT_FALSE(TWindowsInfo::HasDefaultRoute(heading + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t0\t00000000\n"));
  EXPECT_FALSE(TWindowsInfo::HasDefaultRoute(""));
}

TEST(WindowsInfoRules, ProcessRunningMatchesNameOrPathIgnoringCase) {
  const QString path = QCoreApplication::applicationFilePath();
  // The test program is certain to be running, so its own name must be found.
  EXPECT_TRUE(TWindowsInfo::ProcessRunning(QFileInfo(path).fileName().toUpper()));
  EXPECT_TRUE(TWindowsInfo::ProcessRunning(path));
  EXPECT_FALSE(TWindowsInfo::ProcessRunning("no-such-program-4711"));
}

TEST(WindowsInfoRules, OperatingSystemTexts) {
  EXPECT_EQ(OperatingSystemText(osUnknown), "Unknown");
  EXPECT_EQ(OperatingSystemText(osXP64), "XP");
  EXPECT_EQ(OperatingSystemText(osServer2012_R2), "Server 2012 R2");
  EXPECT_EQ(OperatingSystemText(os10), "10");
}
