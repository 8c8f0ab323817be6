#include "foundation/KavroInfo.h"
#include "foundation/QelAppRegistry.h"
#include "office/foundation/FileVersions.h"
#include "tests/support/ProductKey.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {

// The product information of a program file placed in the test's own folder.
class TTestKavroInfo : public TKavroInfo {
public:
  TTestKavroInfo(const QString &exe, bool withVersions) : TKavroInfo(withVersions), FExe(exe) { Refresh(); }
  QString GetExeName() const override { return FExe; }

private:
  QString FExe;
};

} // namespace

class KavroInfoTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    FHome = qgetenv("HOME");
    FXdgConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", (Root() + "/home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (Root() + "/home/.config").toLocal8Bit());
    QDir().mkpath(Root() + "/home/Documents");
    FExe = Root() + "/bin/kavro";
    QDir().mkpath(Root() + "/bin");
    QFile f(FExe);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(VersionBlockStart) + "\\\\VarFileInfo\\\\Translation=080904E4\n" +
            "\\\\StringFileInfo\\\\080904E4\\\\FileVersion=2026.12.13.4711\n" + VersionBlockEnd);
  }
  void TearDown() override {
    qputenv("HOME", FHome);
    if (FXdgConfig.isEmpty())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", FXdgConfig);
    TempEnvTest::TearDown();
  }
  void Install(const QString &mainDirectory) {
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey(ProductKey);
    reg.WriteString("Main Directory", mainDirectory);
    reg.WriteString("Configuration Directory", mainDirectory + "/Configuration");
    reg.WriteString("User Directory", Root() + "/users");
    reg.WriteString("Release Note Server", "notes.example");
  }
  QByteArray FHome, FXdgConfig;
  QString FExe;
};

TEST_F(KavroInfoTest, FoldersOfAnInstalledProduct) {
  Install("/opt/kavro");
  TTestKavroInfo info(FExe, false);
  ASSERT_TRUE(info.Installed());
  const struct {
    const char *Name;
    QString Got, Expected;
  } cases[] = {
      {"InstallFolder", info.InstallFolder(), "/opt/kavro/"},
      {"NetworksFolder", info.NetworksFolder(), "/opt/kavro/Networks/"},
      {"TabulonTemplateFolder", info.TabulonTemplateFolder(), "/opt/kavro/Template/Tabulon/"},
      {"PythonExamplesFolder", info.PythonExamplesFolder(), "/opt/kavro/Python/Examples/"},
      {"BackupFolder", info.BackupFolder(), "/opt/kavro/Backup/"},
      {"ManualsFolder", info.ManualsFolder(), "/opt/kavro/Manuals/"},
      {"ManufacturerBitmapFolder", info.ManufacturerBitmapFolder(), "/opt/kavro/Configuration/ManufacturerBitmaps/"},
      {"UserFolder", info.UserFolder(), Root() + "/users/"},
      {"FaqFolder", info.FaqFolder(), ""},
      {"ReleaseNoteServer", info.ReleaseNoteServer(), "notes.example"},
      {"UserProjectFolder", info.UserProjectFolder(), Root() + "/home/Documents/KAVRO Projects/"},
      {"UserPythonScriptsFolder", info.UserPythonScriptsFolder(),
       Root() + "/home/Documents/KAVRO Projects/Python Scripts/"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.Got, c.Expected) << c.Name;
  EXPECT_TRUE(QDir(info.UserPythonScriptsFolder()).exists());
  EXPECT_TRUE(info.WorkingFolder().endsWith("/WORK/"));
  EXPECT_EQ(info.ShareTimeoutRetryCount(), 4);
  EXPECT_NE(info.KavroReg(), nullptr);
}

TEST_F(KavroInfoTest, NotInstalledLeavesTheFoldersEmpty) {
  Install("");
  TTestKavroInfo info(FExe, false); // the program file is there, the folder setting is not
  EXPECT_FALSE(info.Installed());
  EXPECT_EQ(info.NetworksFolder(), "");
  EXPECT_EQ(info.TemplateFolder(), "");
  EXPECT_EQ(info.KavroReg(), nullptr);
}

TEST_F(KavroInfoTest, MissingProductKeyLeavesTheObjectUsable) {
  TTestKavroInfo info(FExe, true);
  EXPECT_FALSE(info.Installed());
  EXPECT_EQ(info.InstallFolder(), "");
  EXPECT_EQ(info.VersionNumber(), "");
  EXPECT_EQ(info.RPCServerName1(), "");
}

TEST_F(KavroInfoTest, VersionsAreCutToTenCharacters) {
  Install(Root());
  TTestKavroInfo info(FExe, true);
  EXPECT_EQ(info.VersionNumber(), "2026.12.13");
  EXPECT_EQ(info.VersionNumbers().Graphics, "2026.12.13");
  EXPECT_EQ(info.VersionNumbers().Vostrel, "<<<?>>>"); // no such engine here
}

TEST(KavroInfo, EnginesAreFoundByTheirLibraryFileNames) {
  EXPECT_TRUE(TKavroInfo::EngineFileName("Vostrel").endsWith("/libvostrel.so"));
  EXPECT_TRUE(TKavroInfo::EngineFileName("Morvit2").endsWith("/libmorvit2.so"));
}
