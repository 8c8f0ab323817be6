#include "platform/base/Exception.h"
#include "platform/base/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

class FoldersTest : public TempEnvTest {};

TEST_F(FoldersTest, EnvironmentMovesEachFolder) {
  EXPECT_EQ(Folders::InstallDataFolder(), DataDir());
  EXPECT_EQ(Folders::UserConfigFolder(), ConfigDir());
  EXPECT_EQ(Folders::UserWorkFolder(), WorkDir());
}

TEST_F(FoldersTest, PrivateFolderIsCreatedOwnerOnly) {
  Folders::EnsurePrivateFolder(WorkDir());
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(WorkDir()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NO_THROW(Folders::EnsurePrivateFolder(WorkDir())); // an existing private folder is fine
}

TEST_F(FoldersTest, PrivateFolderRefusesLinksAndOpenFolders) {
  QDir().mkpath(Root() + "/elsewhere");
  ASSERT_TRUE(QFile::link(Root() + "/elsewhere", WorkDir()));
  EXPECT_THROW(Folders::EnsurePrivateFolder(WorkDir()), Exception);

  const QString open = Root() + "/open";
  QDir().mkpath(open);
  chmod(QFile::encodeName(open).constData(), 0755);
  EXPECT_THROW(Folders::EnsurePrivateFolder(open), Exception);
}

// The layer knows no program: the folders and variables are those the program named, and a
// program that named none is told so rather than handed a folder of no one's.
TEST_F(FoldersTest, FoldersFollowTheNamesTheProgramGave) {
  const Folders::TNames kept = Folders::Names();
  const QByteArray keptXdg = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", (Root() + "/xdgdata").toLocal8Bit());
  qputenv("OTHER_CONFIG_DIR", (Root() + "/elsewhere").toLocal8Bit());
  Folders::SetNames({"OTHER_DATA_DIR", "OTHER_CONFIG_DIR", "OTHER_WORK_DIR", QStringLiteral("other")});
  EXPECT_EQ(Folders::InstallDataFolder(), Root() + "/xdgdata/other");
  EXPECT_EQ(Folders::UserConfigFolder(), Root() + "/elsewhere");
  EXPECT_TRUE(Folders::UserWorkFolder().endsWith(QStringLiteral("/other-%1").arg(getuid())));
  Folders::SetNames({});
  EXPECT_THROW(Folders::InstallDataFolder(), Exception);
  Folders::SetNames(kept);
  keptXdg.isEmpty() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", keptXdg);
  qunsetenv("OTHER_CONFIG_DIR");
}
