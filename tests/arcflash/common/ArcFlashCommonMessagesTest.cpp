#include "arcflash/common/ArcFlashCommonMessages.h"

#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/Throws.h"

#include <QFile>
#include <gtest/gtest.h>

TEST_F(ArcFlashMessagesTest, AMissingKeyGivesTheNotFoundText) {
  WriteMessages("1\t14\tJ/cm²\n");
  EXPECT_EQ(GetArcFlashCommonMessage(1, 14), "J/cm²");
  EXPECT_EQ(GetArcFlashCommonMessage(1, 9999), "<< Common Message [1, 9999] not found >>");
}

TEST_F(ArcFlashMessagesTest, AMissingTableNamesItsPath) {
  const QString message = ThrownMessage<EArcFlashCommonMessages>([] { GetArcFlashCommonMessage(1, 14); });
  EXPECT_EQ(message, "Common Messages Table does not exist: " + TablePath());
}

TEST_F(ArcFlashMessagesTest, AnUnreadableTableIsCorrupted) {
  EnsureFolderExists(GetConfigurationFolder());
  QFile file(TablePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a table at all, just some bytes that fill a page of the file ...");
  file.close();
  const QString message = ThrownMessage<EArcFlashCommonMessages>([] { GetArcFlashCommonMessage(1, 14); });
  EXPECT_TRUE(message.startsWith("Common Messages Table is corrupted: ")) << message;
}

// The table is read once: a text asked for again is the one first read, even when the file
// has changed since.
TEST_F(ArcFlashMessagesTest, TheTableIsReadOnce) {
  WriteMessages("1\t15\tcal/cm²\n");
  EXPECT_EQ(GetArcFlashCommonMessage(1, 15), "cal/cm²");
  ASSERT_TRUE(QFile::remove(TablePath()));
  EXPECT_EQ(GetArcFlashCommonMessage(1, 15), "cal/cm²");
}

TEST_F(ArcFlashMessagesTest, TheSourceRefusesMalformedAndRepeatedLines) {
  EXPECT_TRUE(ThrownMessage<EArcFlashCommonMessages>([this] { WriteMessages("1\tx\ttext\n"); })
                  .contains("line 1: expected group, number and text"));
  EXPECT_TRUE(ThrownMessage<EArcFlashCommonMessages>([this] { WriteMessages("1\t2\ta\n\n1\t2\tb\n"); })
                  .contains("line 3: message (1, 2) is given twice"));
}

// Every number the arc-flash units ask for is in the shipped table.
TEST_F(ArcFlashMessagesTest, TheShippedTableHoldsEveryNumberUsed) {
  InstallShippedMessages();
  std::vector<std::pair<int, int>> keys = {{1, 14}, {1, 15}, {1, 23}, {1, 172}, {2, 3}};
  auto addRange = [&keys](int group, int from, int to) {
    for (int n = from; n <= to; ++n)
      keys.emplace_back(group, n);
  };
  addRange(1, 40, 47);
  addRange(1, 130, 141);
  addRange(1, 150, 161);
  addRange(1, 20150, 20155);
  addRange(1, 20180, 20182);
  addRange(2, 13, 19);
  addRange(3, 0, 2);
  addRange(4, 0, 1);
  addRange(9, 1, 3);
  for (const auto &[group, number] : keys)
    EXPECT_FALSE(GetArcFlashCommonMessage(group, number).startsWith("<<")) << group << "/" << number;
}
