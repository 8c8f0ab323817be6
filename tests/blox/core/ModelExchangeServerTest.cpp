#include "blox/core/ModelExchangeServer.h"

#include "blox/core/laColls.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RawExchangePeer.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

constexpr int ExchangeWaitMs = RawExchangeWaitMs;

class ModelExchangeServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    FServer = std::make_unique<TModelExchangeServer>(FToken);
    FServer->Exchange().SetRecords(&FRecords);
    ASSERT_TRUE(FServer->Listen(0));
  }
  // A peer that has greeted as Blox does.
  std::unique_ptr<TRawPeer> Greeted() {
    auto peer = std::make_unique<TRawPeer>(FServer->Port());
    peer->Send(RawLine(ClientReadyLine + " " + FToken));
    EXPECT_TRUE(QTest::qWaitFor([&] { return FServer->Exchange().State() == ssWaitingForCommand; }, ExchangeWaitMs));
    return peer;
  }
  bool WaitForState(TSocketState state) {
    return QTest::qWaitFor([&] { return FServer->Exchange().State() == state; }, ExchangeWaitMs);
  }

  QString FToken = TModelExchangeServer::NewToken();
  TBloxRecCollection FRecords;
  std::unique_ptr<TModelExchangeServer> FServer;
  TRecordedMessageBoxes FBoxes;
};

} // namespace

TEST_F(ModelExchangeServerTest, OnlyTheGreetingWithTheTokenMakesThePeer) {
  TRawPeer stranger(FServer->Port());
  stranger.Send(RawLine(ClientReadyLine));
  EXPECT_TRUE(stranger.WaitForClose());
  TRawPeer wrongToken(FServer->Port());
  wrongToken.Send(RawLine(ClientReadyLine + " " + TModelExchangeServer::NewToken()));
  EXPECT_TRUE(wrongToken.WaitForClose());
  EXPECT_FALSE(FServer->HasPeer());
  EXPECT_EQ(FServer->Exchange().State(), ssWaitingForClient);

  auto blox = Greeted();
  TRawPeer second(FServer->Port());
  second.Send(RawLine(ClientReadyLine + " " + FToken));
  EXPECT_TRUE(second.WaitForClose()) << "a second client is refused";
  EXPECT_TRUE(FServer->HasPeer());
  EXPECT_TRUE(FBoxes.Texts().empty());
}

TEST_F(ModelExchangeServerTest, AGreetingOfTheTokenWithoutTheReadyLineIsAProblem) {
  TRawPeer peer(FServer->Port());
  peer.Send(RawLine("Hello " + FToken));
  EXPECT_TRUE(peer.WaitFor(SenderProblemsLine));
  EXPECT_EQ(FServer->Exchange().State(), ssProblemEcountered);
  EXPECT_TRUE(FServer->Exchange().Log().Contains("Problem recognising above message - terminating"));
}

TEST_F(ModelExchangeServerTest, OpeningLinesWithAnUnusableCountAreRefused) {
  struct Case {
    const char *Count;
  } cases[] = {{"-1"}, {"10000000"}, {"ten"}, {"99999999999"}};
  for (const Case &c : cases) {
    SetUp();
    auto blox = Greeted();
    blox->Send(RawLine(QStringLiteral("Number of records = ,%1,AVR1").arg(c.Count)));
    ASSERT_TRUE(blox->WaitFor(SenderProblemsLine)) << c.Count;
    EXPECT_TRUE(blox->Received().contains(RawLine(ReadProblemLine) + RawLine(SenderProblemsLine))) << c.Count;
    EXPECT_EQ(FServer->Exchange().State(), ssProblemEcountered);
    EXPECT_EQ(FServer->Exchange().RecordsExpected(), -1);
    EXPECT_TRUE(FServer->Exchange().Log().Contains(QStringLiteral("Problem reading number in first record : \"%1\"").arg(c.Count)));
  }
}

TEST_F(ModelExchangeServerTest, TheLargestCountIsAccepted) {
  auto blox = Greeted();
  blox->Send(RawLine("Number of records = ,9999999,AVR1"));
  ASSERT_TRUE(blox->WaitFor(ReadyToReceiveRecordLine + "1"));
  EXPECT_EQ(FServer->Exchange().State(), ssReceivingModel);
  EXPECT_EQ(FServer->Exchange().RecordsExpected(), 9999999);
}

TEST_F(ModelExchangeServerTest, LibraryKeysOfNoneOrMoreThanTwelveCharactersAreRefused) {
  for (const QString &key : {QString(), QStringLiteral("ABCDEFGHIJKLM")}) {
    SetUp();
    auto blox = Greeted();
    blox->Send(RawLine("Number of records = ,2," + key));
    ASSERT_TRUE(blox->WaitFor(SenderProblemsLine)) << key;
    EXPECT_EQ(FServer->Exchange().State(), ssProblemEcountered);
    EXPECT_EQ(FBoxes.Texts().back(), QStringLiteral("Invalid library key name in ProcessFirstRecord: \"%1\"").arg(key));
  }
}

TEST_F(ModelExchangeServerTest, AnOpeningLineOfTooFewFieldsIsReportedAndLeavesTheStateAlone) {
  auto blox = Greeted();
  blox->Send(RawLine("Number of records = ,2"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !FBoxes.Texts().empty(); }, ExchangeWaitMs));
  EXPECT_TRUE(FBoxes.Texts()[0].startsWith("Index exceeds maximum value")) << FBoxes.Texts()[0];
  EXPECT_EQ(FServer->Exchange().State(), ssReadyToReceiveModel);
}

TEST_F(ModelExchangeServerTest, DamagedFramesEndTheTransferWithBothProblemLinesAndAreNotStored) {
  struct Case {
    const char *Name;
    QByteArray Sent;
    QString LogLine;
  } cases[] = {
      {"out of order", RawFrame(7, "2"), "Record number mismatch in ReceiveModeReeciveMessage : 1 <> 2"},
      {"no number", RawFrame(7, ""), "Problem reading record number: \"\""},
      {"bad number", RawFrame(7, "1x"), "Problem reading record number: \"1x\""},
      {"problem line", RawLine(ClientProblemsLine), "Problem reading record number: \"\""},
  };
  for (const Case &c : cases) {
    SetUp();
    FBoxes.Clear();
    auto blox = Greeted();
    blox->Send(RawLine("Number of records = ,3,AVR1"));
    ASSERT_TRUE(blox->WaitFor(ReadyToReceiveRecordLine + "1")) << c.Name;
    blox->Send(c.Sent);
    ASSERT_TRUE(blox->WaitFor(SenderProblemsLine)) << c.Name;
    EXPECT_TRUE(blox->Received().endsWith(RawLine(ReadProblemLine) + RawLine(SenderProblemsLine))) << c.Name;
    EXPECT_EQ(FRecords.Count(), 0) << c.Name;
    EXPECT_TRUE(FServer->Exchange().Log().Contains(c.LogLine)) << c.Name;
    EXPECT_TRUE(FServer->Exchange().Stopped());
    // Later traffic is read and dropped.
    blox->Send(RawFrame(7, "1") + RawLine(ClientEndSocketLine));
    QTest::qWait(50);
    EXPECT_EQ(FRecords.Count(), 0) << c.Name;
    EXPECT_EQ(FServer->Exchange().State(), ssProblemEcountered) << c.Name;
  }
}

TEST_F(ModelExchangeServerTest, RequestsForRecordsThatAreNotThereGetAnEmptyFrame) {
  TRecObj r;
  r.AddI4(5);
  FRecords.Add(r);
  FServer->SetRecordsToSend(1);
  auto blox = Greeted();
  FServer->SendModelToClient("AVR1");
  ASSERT_TRUE(blox->WaitFor("Number of records = ,1,AVR1"));
  for (const char *k : {"0", "2", "-1"})
    blox->Send(RawLine(ReadyToReceiveRecordLine + k));
  ASSERT_TRUE(QTest::qWaitFor([&] { return FBoxes.Texts().size() == 3; }, ExchangeWaitMs));
  EXPECT_EQ(FBoxes.Texts()[1], "Problem in BloxGetRecord: (RecNum = 2 > = (Count = 1)");
  ASSERT_TRUE(blox->WaitForBytes(RawLine("Number of records = ,1,AVR1").size() + 3 * ModelFrameSize));
  EXPECT_EQ(blox->Received().right(3 * ModelFrameSize), QByteArray(3 * ModelFrameSize, '\0'));
}

TEST_F(ModelExchangeServerTest, SendingNeedsAPeer) {
  FServer->SendModelToClient("AVR1");
  EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{"No client socket available"});
  EXPECT_EQ(FServer->Exchange().State(), ssProblemEcountered);
}

TEST_F(ModelExchangeServerTest, TheEndOfTheLinkIsLoggedAndLaterLinesToo) {
  bool terminated = false;
  FServer->Exchange().Events().Terminated = [&] { terminated = true; };
  auto blox = Greeted();
  blox->Send(RawLine(ClientEndSocketLine));
  ASSERT_TRUE(WaitForState(ssTerminated));
  EXPECT_TRUE(terminated);
  blox->Send(RawLine("late"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return FServer->Exchange().Log().Contains("Terminated but received line : late"); },
                              ExchangeWaitMs));
}


TEST(ModelExchangeServer, PeersAreFoundInTheKernelsTableOfOpenConnections) {
  const QByteArray table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:1C20 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
      "   1: 0100007F:D431 0100007F:1C20 06 00000000:00000000 03:00000AAA 00000000     0        0 0 3\n"
      "   2: 0100007F:D432 0100007F:1C20 01 00000000:00000000 00:00000000 00000000  1001        0 7 1\n"
      "   3: 0100007F:1C20 0100007F:D432 01 00000000:00000000 00:00000000 00000000  1000        0 8 1\n";
  EXPECT_EQ(LoopbackPeerUid(table, 0xD432, 7200), 1001);
  EXPECT_EQ(LoopbackPeerUid(table, 0xD431, 7200), -1) << "a closed connection is no peer";
  EXPECT_EQ(LoopbackPeerUid(table, 0xD433, 7200), -1);
  EXPECT_EQ(LoopbackPeerUid(QByteArray(), 0xD432, 7200), -1);

  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QTcpSocket client;
  client.connectToHost(QHostAddress(QHostAddress::LocalHost), server.serverPort());
  ASSERT_TRUE(client.waitForConnected(5000));
  QFile proc("/proc/net/tcp");
  if (!proc.open(QIODevice::ReadOnly))
    GTEST_SKIP() << "no kernel table of TCP sockets";
  EXPECT_EQ(LoopbackPeerUid(proc.readAll(), client.localPort(), server.serverPort()), (long long)getuid());
}
