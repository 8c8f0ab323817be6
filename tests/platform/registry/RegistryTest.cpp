#include "platform/registry/Hive.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

QByteArray ReadHiveFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file the way another program would: a new file renamed over the old.
void ReplaceFile(const QString &path, const QByteArray &text) {
  QFile f(path + ".other");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  f.close();
  ASSERT_EQ(rename(QFile::encodeName(path + ".other").constData(), QFile::encodeName(path).constData()), 0);
}

} // namespace

class RegistryTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    FUserHive = ConfigDir() + "/user.hive";
    TRegistry::ConfigureHive(TRegistryRoot::CurrentUser, FUserHive);
    TRegistry::ConfigureHive(TRegistryRoot::LocalMachine, DataDir() + "/machine.hive");
  }
  void TearDown() override {
    TRegistry::ConfigureHive(TRegistryRoot::CurrentUser, {});
    TRegistry::ConfigureHive(TRegistryRoot::LocalMachine, {});
    TempEnvTest::TearDown();
  }
  QString FUserHive;
};

TEST_F(RegistryTest, TypedValuesSurviveTheFile) {
  QByteArray allBytes;
  for (int i = 0; i < 256; ++i)
    allBytes += static_cast<char>(i);
  const QString awkward = QString::fromUtf8("quote \" back\\slash\nline\ttab \x01 \xc3\xa9\xe2\x82\xac =:[]");
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test", true));
    reg.WriteString("Text", awkward);
    reg.WriteString("", "default value");
    reg.WriteString("Empty", "");
    reg.WriteInteger("Min", std::numeric_limits<qint32>::min());
    reg.WriteInteger("Max", std::numeric_limits<qint32>::max());
    reg.WriteBool("Flag", true);
    reg.WriteFloat("Tenth", 0.1);
    reg.WriteFloat("Huge", -1e300);
    reg.WriteFloat("Infinite", HUGE_VAL);
    reg.WriteDate("When", 46000.75);
    reg.WriteBinaryData("Bytes", allBytes);
    reg.WriteBinaryData("NoBytes", {});
  }
  // What is read back comes from the file, not from the tree that wrote it.
  const std::unique_ptr<TRegKeyNode> root = HiveFormat::Read(ReadHiveFile(FUserHive), FUserHive);
  TRegKeyNode *key = root->FindSubKey("software")->FindSubKey("TEST");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->FindValue("Text")->Text, awkward);
  EXPECT_EQ(key->FindValue("")->Text, "default value");
  EXPECT_EQ(key->FindValue("Empty")->Type, TRegDataType::String);
  EXPECT_EQ(key->FindValue("Min")->Int, std::numeric_limits<qint32>::min());
  EXPECT_EQ(key->FindValue("Max")->Int, std::numeric_limits<qint32>::max());
  EXPECT_EQ(key->FindValue("Flag")->Int, 1);
  EXPECT_EQ(key->FindValue("Tenth")->Real, 0.1);
  EXPECT_EQ(key->FindValue("Huge")->Real, -1e300);
  EXPECT_EQ(key->FindValue("Infinite")->Real, HUGE_VAL);
  EXPECT_EQ(key->FindValue("When")->Type, TRegDataType::Date);
  EXPECT_EQ(key->FindValue("When")->Real, 46000.75);
  EXPECT_EQ(key->FindValue("Bytes")->Bytes, allBytes);
  EXPECT_EQ(key->FindValue("NoBytes")->Type, TRegDataType::Binary);
}

TEST_F(RegistryTest, AwkwardKeyNamesSurviveTheFile) {
  TRegKeyNode root;
  const QStringList names = {"per%cent", "brackets [x]", "new\nline", " spaced ", "\xc3\xa9t\xc3\xa9"};
  for (const QString &n : names)
    root.SubKey("Top")->SubKey(n);
  const std::unique_ptr<TRegKeyNode> back = HiveFormat::Read(HiveFormat::Write(root), "x");
  for (const QString &n : names)
    EXPECT_NE(back->FindSubKey("Top")->FindSubKey(n), nullptr) << n;
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirCase) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\MixedCase\\Child", true));
  reg.WriteInteger("LevelOne", 1);
  reg.WriteInteger("LEVELONE", 2); // the same value
  EXPECT_EQ(reg.GetValueNames(), QStringList{"LevelOne"});
  EXPECT_EQ(reg.ReadInteger("levelone"), 2);
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\mixedcase\\CHILD"));
  ASSERT_TRUE(reg.OpenKey("\\software", false));
  EXPECT_EQ(reg.GetKeyNames(), QStringList{"MixedCase"});
}

TEST_F(RegistryTest, ReadsOfMissingAndOtherTypedValues) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Types", true));
  reg.WriteString("Text", "12");
  reg.WriteInteger("Number", 12);
  reg.WriteFloat("Real", 1.5);
  EXPECT_EQ(reg.ReadString("Missing"), "");
  struct Case {
    const char *What;
    std::function<void()> Read;
  };
  const std::vector<Case> cases = {
      {"integer of a string", [&] { reg.ReadInteger("Text"); }},
      {"string of an integer", [&] { reg.ReadString("Number"); }},
      {"date of a float", [&] { reg.ReadDate("Real"); }},
      {"float of an integer", [&] { reg.ReadFloat("Number"); }},
      {"binary of a string", [&] { reg.ReadBinaryData("Text"); }},
      {"missing integer", [&] { reg.ReadInteger("Missing"); }},
      {"missing float", [&] { reg.ReadFloat("Missing"); }},
  };
  for (const Case &c : cases)
    EXPECT_THROW(c.Read(), ERegistryException) << c.What;
  EXPECT_EQ(reg.GetDataType("Real"), TRegDataType::Float);
  EXPECT_EQ(reg.GetDataType("Missing"), TRegDataType::None);
}

TEST_F(RegistryTest, KeysAndValuesAreCreatedAndDeleted) {
  TRegistry reg;
  ASSERT_FALSE(reg.OpenKey("A\\B", false));
  ASSERT_TRUE(reg.CreateKey("A\\B\\C"));
  ASSERT_TRUE(reg.OpenKey("A", false));
  EXPECT_TRUE(reg.KeyExists("B\\C")); // relative to the open key
  EXPECT_TRUE(reg.OpenKey("B", false));
  EXPECT_EQ(reg.CurrentPath(), "A\\B");
  reg.WriteString("V", "x");
  EXPECT_TRUE(reg.DeleteValue("v"));
  EXPECT_FALSE(reg.ValueExists("V"));
  EXPECT_FALSE(reg.DeleteValue("V"));
  EXPECT_TRUE(reg.DeleteKey("\\A\\B"));
  EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
  EXPECT_TRUE(reg.KeyExists("\\A"));
}

TEST_F(RegistryTest, ReadAccessAndClosedKeyRefuseWrites) {
  TRegistry reg;
  EXPECT_THROW(reg.WriteInteger("Loose", 1), ERegistryException);
  EXPECT_FALSE(reg.ValueExists("Loose"));
  TRegistry reader(TRegistryRoot::CurrentUser, TRegistryAccess::Read);
  EXPECT_FALSE(reader.OpenKey("Never", true));
  ASSERT_TRUE(reg.CreateKey("Present"));
  ASSERT_TRUE(reader.OpenKey("Present", false));
  EXPECT_THROW(reader.WriteString("X", "y"), ERegistryException);
  EXPECT_FALSE(reader.DeleteKey("\\Present"));
}

TEST_F(RegistryTest, RootsAreSeparateFiles) {
  {
    TRegistry machine(TRegistryRoot::LocalMachine);
    ASSERT_TRUE(machine.OpenKey("Software\\Where", true));
    machine.WriteString("Root", "machine");
  }
  TRegistry user;
  EXPECT_FALSE(user.KeyExists("Software\\Where"));
  EXPECT_TRUE(QFile::exists(DataDir() + "/machine.hive"));
  EXPECT_THROW(TRegistry(TRegistryRoot::Users).KeyExists("X"), ERegistryException); // no file given
}

TEST_F(RegistryTest, WritesLeaveOneWholeFileOfTheUser) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Atomic", true));
    reg.WriteInteger("N", 7);
    reg.CloseKey();
  }
  EXPECT_EQ(QDir(ConfigDir()).entryList(QDir::Files), QStringList{"user.hive"});
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(FUserHive).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, ChangesOfAnotherProgramAreKept) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Shared", true));
  reg.WriteInteger("Mine", 1);
  reg.CloseKey();

  TRegKeyNode other;
  TRegValue theirs;
  theirs.Name = "Theirs";
  theirs.Type = TRegDataType::Integer;
  theirs.Int = 2;
  other.SubKey("Software")->SubKey("Shared")->Values.push_back(theirs);
  ReplaceFile(FUserHive, HiveFormat::Write(other)); // it did not see "Mine"

  ASSERT_TRUE(reg.OpenKey("Software\\Shared", false));
  EXPECT_EQ(reg.ReadInteger("Theirs"), 2);
  reg.WriteInteger("Later", 3);
  ReplaceFile(FUserHive, HiveFormat::Write(other)); // and writes again meanwhile
  reg.CloseKey();

  ASSERT_TRUE(reg.OpenKey("Software\\Shared", false));
  EXPECT_EQ(reg.ReadInteger("Theirs"), 2);
  EXPECT_EQ(reg.ReadInteger("Later"), 3);
}

TEST_F(RegistryTest, DamagedFilesAreReportedAndKept) {
  const std::vector<std::pair<const char *, QByteArray>> cases = {
      {"not a hive", "hello\n"},
      {"cut off", "#registry-hive 1\n[A]\n\"x\"=dword:1\n"},
      {"value before key", "#registry-hive 1\n\"x\"=dword:1\n#end\n"},
      {"unknown type", "#registry-hive 1\n[A]\n\"x\"=qword:1\n#end\n"},
      {"integer too big", "#registry-hive 1\n[A]\n\"x\"=dword:2147483648\n#end\n"},
      {"bad hex", "#registry-hive 1\n[A]\n\"x\"=hex:0g\n#end\n"},
      {"open quote", "#registry-hive 1\n[A]\n\"x\"=sz:\"abc\n#end\n"},
      {"twice", "#registry-hive 1\n[A]\n\"x\"=dword:1\n\"X\"=dword:2\n#end\n"},
      {"text after end", "#registry-hive 1\n[A]\n#end\nmore\n"},
      {"unclosed key", "#registry-hive 1\n[A\n#end\n"},
  };
  for (const auto &[what, text] : cases) {
    const QString file = Root() + "/" + what + ".hive";
    ReplaceFile(file, text);
    TRegistry::ConfigureHive(TRegistryRoot::Users, file);
    TRegistry reg(TRegistryRoot::Users);
    try {
      reg.OpenKey("A", true);
      ADD_FAILURE() << what << ": no error";
    } catch (const ERegistryException &e) {
      EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(file))) << what;
    }
    EXPECT_EQ(ReadHiveFile(file), text) << what;
  }
  TRegistry::ConfigureHive(TRegistryRoot::Users, {});
}
