#include "office/foundation/qvRegistry.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

class qvRegistryTest : public TempEnvTest {};

TEST_F(qvRegistryTest, AbsentValuesGiveTheDefaultOtherTypesRaise) {
  TqvRegistry reg(pkCurrentUser, raAll);
  reg.SetCurSubKey("SOFTWARE\\Test");
  reg.WriteString("Text", "abc");
  reg.WriteBoolean("Flag", true);
  EXPECT_EQ(reg.ReadInteger("Missing", 42), 42);
  EXPECT_EQ(reg.ReadString("Missing", "dflt"), "dflt");
  EXPECT_EQ(reg.ReadFloat("Missing", 2.5), 2.5);
  EXPECT_TRUE(reg.ReadBoolean("Missing", true));
  EXPECT_TRUE(reg.ReadBinary("Missing").isEmpty());
  EXPECT_TRUE(reg.ReadBoolean("flag", false));
  EXPECT_EQ(reg.ReadInteger("Flag", 0), 1); // a Boolean is kept as an integer
  EXPECT_THROW(reg.ReadInteger("Text", 0), ERegistryException);
  EXPECT_THROW(reg.ReadBoolean("Text", false), ERegistryException);
}

TEST_F(qvRegistryTest, NameListsKeepTheirFirstKey) {
  TqvRegistry reg(pkCurrentUser, raAll);
  reg.SetCurSubKey("SOFTWARE\\First");
  reg.WriteInteger("One", 1);
  reg.SetCurSubKey("SOFTWARE\\Second");
  reg.WriteInteger("Two", 2);
  reg.CreateKey("Child");
  reg.SetCurSubKey("SOFTWARE\\First");
  EXPECT_EQ(reg.ValueNames(), QStringList{"One"});
  EXPECT_TRUE(reg.SubKeyNames().isEmpty());
  reg.SetCurSubKey("SOFTWARE\\Second");
  EXPECT_EQ(reg.ValueNames(), QStringList{"One"});
  EXPECT_TRUE(reg.SubKeyNames().isEmpty());
}

TEST_F(qvRegistryTest, KeyExistsLeavesNoKeyOpen) {
  TqvRegistry reg(pkLocalMachine, raAll);
  reg.SetCurSubKey("SOFTWARE\\Open");
  EXPECT_EQ(reg.CurSubKey(), "SOFTWARE\\Open");
  EXPECT_TRUE(reg.KeyExists("SOFTWARE\\Open"));
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_EQ(reg.CurSubKey(), "");
  EXPECT_FALSE(reg.KeyExists("Open")); // from the root, not from the key open before
}

TEST_F(qvRegistryTest, KeyThatCannotBeOpenedGivesDefaultsAndRefusesWrites) {
  TqvRegistry reg(pkCurrentUser, raRead);
  reg.SetCurSubKey("SOFTWARE\\Nowhere");
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_EQ(reg.ReadInteger("Any", 7), 7);
  EXPECT_THROW(reg.WriteInteger("Any", 1), ERegistryException);
}

TEST_F(qvRegistryTest, EachScopeHasItsHiveInItsFolder) {
  const std::vector<std::pair<TqvRegistryPrimaryKey, QString>> cases = {
      {pkLocalMachine, DataDir() + "/registry/machine.hive"},
      {pkRoot, DataDir() + "/registry/classes.hive"},
      {pkUsers, DataDir() + "/registry/users.hive"},
      {pkCurrentUser, ConfigDir() + "/registry/user.hive"},
  };
  for (const auto &[key, file] : cases) {
    {
      TqvRegistry reg(key, raAll);
      reg.SetCurSubKey("SOFTWARE\\Where");
      reg.WriteInteger("Here", 1);
    }
    EXPECT_TRUE(QFile::exists(file)) << file;
  }
}
