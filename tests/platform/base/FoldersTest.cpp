#include "platform/base/Exception.h"
#include "platform/base/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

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
