#include "blox/core/soGlobal.h"

#include "blox/core/ModelExchangeServer.h"
#include "blox/core/laColls.h"
#include "foundation/MessageBoxes.h"

#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int ExchangeWaitMs = 5000;

QByteArray Line(const QString &text) { return text.toLatin1() + '\0'; }

QByteArray Frame(uint8_t fill, const QByteArray &number) {
  QByteArray frame(RecObjSize, char(fill));
  frame += number;
  frame += QByteArray(ModelFrameSize - frame.size(), '\0');
  return frame;
}

// A peer that speaks the exchange by hand, to send what the real ends never would.
class TRawPeer {
public:
  explicit TRawPeer(quint16 port) {
    FSocket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    EXPECT_TRUE(FSocket.waitForConnected(ExchangeWaitMs));
  }
  void Send(const QByteArray &bytes) {
    FSocket.write(bytes);
    FSocket.flush();
  }
  // True once the peer has sent the text.
  bool WaitFor(const QString &text) {
    return QTest::qWaitFor(
        [&] {
          FReceived += FSocket.readAll();
          return FReceived.contains(text.toLatin1());
        },
        ExchangeWaitMs);
  }
  bool WaitForBytes(qsizetype count) {
    return QTest::qWaitFor(
        [&] {
          FReceived += FSocket.readAll();
          return FReceived.size() >= count;
        },
        ExchangeWaitMs);
  }
  bool WaitForClose() {
    return QTest::qWaitFor([&] { return FSocket.state() == QAbstractSocket::UnconnectedState; }, ExchangeWaitMs);
  }
  const QByteArray &Received() const { return FReceived; }

private:
  QTcpSocket FSocket;
  QByteArray FReceived;
};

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
    peer->Send(Line(ClientReadyLine + " " + FToken));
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
  stranger.Send(Line(ClientReadyLine));
  EXPECT_TRUE(stranger.WaitForClose());
  TRawPeer wrongToken(FServer->Port());
  wrongToken.Send(Line(ClientReadyLine + " " + TModelExchangeServer::NewToken()));
  EXPECT_TRUE(wrongToken.WaitForClose());
  EXPECT_FALSE(FServer->HasPeer());
  EXPECT_EQ(FServer->Exchange().State(), ssWaitingForClient);

  auto blox = Greeted();
  TRawPeer second(FServer->Port());
  second.Send(Line(ClientReadyLine + " " + FToken));
  EXPECT_TRUE(second.WaitForClose()) << "a second client is refused";
  EXPECT_TRUE(FServer->HasPeer());
  EXPECT_TRUE(FBoxes.Texts().empty());
}

TEST_F(ModelExchangeServerTest, AGreetingOfTheTokenWithoutTheReadyLineIsAProblem) {
  TRawPeer peer(FServer->Port());
  peer.Send(Line("Hello " + FToken));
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
    blox->Send(Line(QStringLiteral("Number of records = ,%1,AVR1").arg(c.Count)));
    ASSERT_TRUE(blox->WaitFor(SenderProblemsLine)) << c.Count;
    EXPECT_TRUE(blox->Received().contains(Line(ReadProblemLine) + Line(SenderProblemsLine))) << c.Count;
    EXPECT_EQ(FServer->Exchange().State(), ssProblemEcountered);
    EXPECT_EQ(FServer->Exchange().RecordsExpected(), -1);
    EXPECT_TRUE(FServer->Exchange().Log().Contains(QStringLiteral("Problem reading number in first record : \"%1\"").arg(c.Count)));
  }
}

TEST_F(ModelExchangeServerTest, TheLargestCountIsAccepted) {
  auto blox = Greeted();
  blox->Send(Line("Number of records = ,9999999,AVR1"));
  ASSERT_TRUE(blox->WaitFor(ReadyToReceiveRecordLine + "1"));
  EXPECT_EQ(FServer->Exchange().State(), ssReceivingModel);
  EXPECT_EQ(FServer->Exchange().RecordsExpected(), 9999999);
}

TEST_F(ModelExchangeServerTest, LibraryKeysOfNoneOrMoreThanTwelveCharactersAreRefused) {
  for (const QString &key : {QString(), QStringLiteral("ABCDEFGHIJKLM")}) {
    SetUp();
    auto blox = Greeted();
    blox->Send(Line("Number of records = ,2," + key));
    ASSERT_TRUE(blox->WaitFor(SenderProblemsLine)) << key.toStdString();
    EXPECT_EQ(FServer->Exchange().State(), ssProblemEcountered);
    EXPECT_EQ(FBoxes.Texts().back(), QStringLiteral("Invalid library key name in ProcessFirstRecord: \"%1\"").arg(key));
  }
}

TEST_F(ModelExchangeServerTest, AnOpeningLineOfTooFewFieldsIsReportedAndLeavesTheStateAlone) {
  auto blox = Greeted();
  blox->Send(Line("Number of records = ,2"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !FBoxes.Texts().empty(); }, ExchangeWaitMs));
  EXPECT_TRUE(FBoxes.Texts()[0].startsWith("Index exceeds maximum value")) << FBoxes.Texts()[0].toStdString();
  EXPECT_EQ(FServer->Exchange().State(), ssReadyToReceiveModel);
}

TEST_F(ModelExchangeServerTest, DamagedFramesEndTheTransferWithBothProblemLinesAndAreNotStored) {
  struct Case {
    const char *Name;
    QByteArray Sent;
    QString LogLine;
  } cases[] = {
      {"out of order", Frame(7, "2"), "Record number mismatch in ReceiveModeReeciveMessage : 1 <> 2"},
      {"no number", Frame(7, ""), "Problem reading record number: \"\""},
      {"bad number", Frame(7, "1x"), "Problem reading record number: \"1x\""},
      {"problem line", Line(ClientProblemsLine), "Problem reading record number: \"\""},
  };
  for (const Case &c : cases) {
    SetUp();
    FBoxes.Clear();
    auto blox = Greeted();
    blox->Send(Line("Number of records = ,3,AVR1"));
    ASSERT_TRUE(blox->WaitFor(ReadyToReceiveRecordLine + "1")) << c.Name;
    blox->Send(c.Sent);
    ASSERT_TRUE(blox->WaitFor(SenderProblemsLine)) << c.Name;
    EXPECT_TRUE(blox->Received().endsWith(Line(ReadProblemLine) + Line(SenderProblemsLine))) << c.Name;
    EXPECT_EQ(FRecords.Count(), 0) << c.Name;
    EXPECT_TRUE(FServer->Exchange().Log().Contains(c.LogLine)) << c.Name;
    EXPECT_TRUE(FServer->Exchange().Stopped());
    // Later traffic is read and dropped.
    blox->Send(Frame(7, "1") + Line(ClientEndSocketLine));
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
    blox->Send(Line(ReadyToReceiveRecordLine + k));
  ASSERT_TRUE(QTest::qWaitFor([&] { return FBoxes.Texts().size() == 3; }, ExchangeWaitMs));
  EXPECT_EQ(FBoxes.Texts()[1], "Problem in BloxGetRecord: (RecNum = 2 > = (Count = 1)");
  ASSERT_TRUE(blox->WaitForBytes(Line("Number of records = ,1,AVR1").size() + 3 * ModelFrameSize));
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
  blox->Send(Line(ClientEndSocketLine));
  ASSERT_TRUE(WaitForState(ssTerminated));
  EXPECT_TRUE(terminated);
  blox->Send(Line("late"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return FServer->Exchange().Log().Contains("Terminated but received line : late"); },
                              ExchangeWaitMs));
}

TEST(soGlobal, StateNamesAndSocketErrorNumbers) {
  EXPECT_EQ(SocketStateName(ssProblemEcountered), "ssProblemEcountered");
  EXPECT_EQ(SocketStateName(ssAborted), "ssAborted");
  EXPECT_EQ(WinSockErrorCode(QAbstractSocket::ConnectionRefusedError), 10061);
  EXPECT_EQ(WinSockErrorCode(QAbstractSocket::SocketAddressNotAvailableError), 10049);
  EXPECT_EQ(WinSockErrorCode(QAbstractSocket::RemoteHostClosedError), 10054);
}

TEST(soGlobal, RecordFramesCarryTheRecordAndItsNumber) {
  TBloxRecCollection records;
  for (int i = 0; i < 12; ++i) {
    TRecObj r;
    r.Data()[0] = uint8_t(i);
    r.Data()[255] = 0xEE;
    records.Add(r);
  }
  QByteArray buffer;
  BloxGetRecord(records, buffer, 12);
  ASSERT_EQ(buffer.size(), ModelFrameBufferSize);
  EXPECT_EQ(uint8_t(buffer[0]), 11);
  EXPECT_EQ(uint8_t(buffer[255]), 0xEE);
  EXPECT_EQ(buffer.mid(256, 3), QByteArray("12\0", 3));
  TBloxRecCollection received;
  BloxPutRecord(received, buffer);
  EXPECT_TRUE(received.Item(0) == records.Item(11));
}
