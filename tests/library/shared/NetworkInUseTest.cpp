#include "library/shared/NetworkInUse.h"

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "tests/support/CatalogueFixture.h"

#include <QDir>
#include <QFile>
#include <sys/wait.h>
#include <unistd.h>

class NetworkInUseTest : public CatalogueTest {
protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteCatalogue("2\t3000\t36\tOpen by *.\n2\t3000\t37\tRegister error:\n2\t3000\t44\tThe register * : please *.\n");
    QDir().mkpath(Root() + "/nets");
    ProgramSettings.NetworkDBFile = Root() + "/nets/MyNets";
    SetNetworkUseIdentity("anna", "pc1");
  }
  void TearDown() override {
    SetNetworkUseIdentity(QString(), QString());
    ProgramSettings.NetworkDBFile = QString();
    CatalogueTest::TearDown();
  }
  std::vector<TNetworkUseEntry> Entries() {
    QFile f(NetworkUseFileName());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return LoadNetworkUseEntries(f.readAll());
  }
  void WriteEntries(const std::vector<TNetworkUseEntry> &entries) {
    QFile f(NetworkUseFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(SaveNetworkUseEntries(entries));
  }
  TRecordedMessageBoxes Boxes;
};

TEST_F(NetworkInUseTest, AnotherUsersEntryWarnsAndOwnEntriesDoNot) {
  EXPECT_FALSE(QFile::exists(NetworkUseFileName()));
  EXPECT_FALSE(RegisterNetworkInUse(12)); // the first registration creates the register
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Entries()[0].UserName, "anna");
  EXPECT_FALSE(RegisterNetworkInUse(12));
  EXPECT_EQ(Entries().size(), 1u);
  EXPECT_TRUE(Boxes.Texts().empty());

  SetNetworkUseIdentity("bob", "pc2");
  EXPECT_TRUE(RegisterNetworkInUse(12));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("Open by anna.")) << Boxes.Texts()[0];
  SetNetworkUseIdentity("ANNA", "PC1"); // names compare without regard to case
  EXPECT_FALSE(RegisterNetworkInUse(12));
}

TEST_F(NetworkInUseTest, UnsavedNetworksMakeNoEntry) {
  EXPECT_FALSE(RegisterNetworkInUse(900000));
  EXPECT_FALSE(QFile::exists(NetworkUseFileName()));
}

TEST_F(NetworkInUseTest, UnregisterRemovesOnlyOwnEntriesOfTheNetwork) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  WriteEntries({{12, now, "anna", "pc1"}, {12, now, "bob", "pc2"}, {13, now, "anna", "pc1"}});
  UnregisterNetworkInUse(12);
  const auto left = Entries();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].UserName, "bob");
  EXPECT_EQ(left[1].NetworkId, 13);
}

TEST_F(NetworkInUseTest, PurgeDropsOwnAndDayOldEntries) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  WriteEntries({{1, now.addSecs(-3600), "anna", "pc1"},      // own: goes
                {2, now.addDays(-2), "carl", "pc1"},          // two days old: goes
                {3, now.addSecs(-3 * 3600), "carl", "pc1"},   // this morning: stays
                {4, now.addSecs(-600), "bob", "pc2"}});       // another computer: stays
  PurgeNetworkUseEntries();
  const auto left = Entries();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].NetworkId, 3);
  EXPECT_EQ(left[1].NetworkId, 4);
}

TEST_F(NetworkInUseTest, AFolderThatCannotBeWrittenIsReportedAndMarksTheNetworkInUse) {
  // A folder nothing can be written into, whoever runs the test: a file in its place.
  QFile blocker(Root() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ProgramSettings.NetworkDBFile = Root() + "/blocked/MyNets";
  EXPECT_TRUE(RegisterNetworkInUse(12));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("is not writable")) << Boxes.Texts()[0];
  EXPECT_TRUE(Boxes.Texts()[0].contains("MyNets.NET is writeable"));
}

TEST_F(NetworkInUseTest, ADamagedRegisterIsAnErrorAndThePurgeStartsItAfresh) {
  QFile f(NetworkUseFileName());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QByteArray bytes = SaveNetworkUseEntries({{12, QDateTime::currentDateTimeUtc(), "bob", "pc2"}});
  f.write(bytes.left(bytes.size() - 2));
  f.close();
  EXPECT_TRUE(RegisterNetworkInUse(12));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("Register error:"));
  PurgeNetworkUseEntries();
  EXPECT_TRUE(Entries().empty());
}

TEST(NetworkUseLayoutTest, EntriesRoundTripByteExact) {
  const QDateTime stamp(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
  const QByteArray bytes = SaveNetworkUseEntries({{7, stamp, "u", "host"}});
  // "KNUR", version 1, count 1, id 7, 45352.5 days, then the names.
  const QByteArray expected = QByteArray("KNUR\x01\0\0\0\x01\0\0\0\x07\0\0\0", 16) +
                              QByteArray("\0\0\0\0\x10\x25\xE6\x40", 8) + QByteArray("\x01u\x04host", 7);
  EXPECT_EQ(bytes.toHex(), expected.toHex());
  const auto back = LoadNetworkUseEntries(bytes);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].TimeStamp, stamp);
  EXPECT_EQ(back[0].ComputerName, "host");
  QByteArray huge = bytes;
  huge[8] = '\x7F'; // a count no file could hold
  EXPECT_THROW(LoadNetworkUseEntries(huge), Exception);
}

// Two programs registering at the same time: the lock held from reading to writing keeps
// every entry of both.
TEST_F(NetworkInUseTest, TwoProcessesRegisteringAtOnceKeepAllEntries) {
  constexpr int PerProcess = 40;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  const bool inChild = child == 0;
  SetNetworkUseIdentity(inChild ? "bob" : "anna", inChild ? "pc2" : "pc1");
  int failures = 0;
  for (int i = 0; i < PerProcess; ++i)
    failures += RegisterNetworkInUse((inChild ? 1000 : 2000) + i) ? 1 : 0;
  if (inChild)
    _exit(failures);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(Entries().size(), size_t(2 * PerProcess));
}
