#include "blox/Client.h"

#include "blox/core/ModelExchangeServer.h"
#include "blox/core/laColls.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace {

constexpr int LinkWaitMs = 60000;

// Stands between Blox and Kavro and passes on what each sends: a byte at a time, or gathered
// for a few milliseconds so that lines sent one after the other arrive as one.
class TLinkRelay : public QObject {
public:
  enum TMode { OneByte, Joined };
  TLinkRelay(quint16 serverPort, TMode mode) : FServerPort(serverPort), FMode(mode) {
    FListener.listen(QHostAddress::LocalHost, 0);
    connect(&FListener, &QTcpServer::newConnection, this, [this] {
      FDown = FListener.nextPendingConnection();
      FDown->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      FUp = new QTcpSocket(this);
      FUp->connectToHost(QHostAddress(QHostAddress::LocalHost), FServerPort);
      connect(FDown, &QTcpSocket::readyRead, this, [this] { FToUp += FDown->readAll(); Schedule(); });
      connect(FUp, &QTcpSocket::readyRead, this, [this] { FToDown += FUp->readAll(); Schedule(); });
      connect(FUp, &QTcpSocket::connected, this, [this] {
        FUp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Schedule();
      });
    });
  }
  quint16 Port() const { return FListener.serverPort(); }

private:
  void Schedule() {
    if (FScheduled)
      return;
    FScheduled = true;
    QTimer::singleShot(FMode == OneByte ? 0 : 5, this, [this] { Pump(); });
  }
  void Pump() {
    FScheduled = false;
    if (!FUp || FUp->state() != QAbstractSocket::ConnectedState)
      return;
    const qsizetype chunk = FMode == OneByte ? 1 : std::numeric_limits<qsizetype>::max();
    PassOn(FToUp, FUp, chunk);
    PassOn(FToDown, FDown, chunk);
    if (!FToUp.isEmpty() || !FToDown.isEmpty())
      Schedule();
  }
  static void PassOn(QByteArray &bytes, QTcpSocket *to, qsizetype chunk) {
    if (bytes.isEmpty())
      return;
    const QByteArray part = bytes.left(chunk);
    bytes.remove(0, part.size());
    to->write(part);
    to->flush();
  }

  quint16 FServerPort;
  TMode FMode;
  QTcpServer FListener;
  QPointer<QTcpSocket> FDown;
  QPointer<QTcpSocket> FUp;
  QByteArray FToUp, FToDown;
  bool FScheduled = false;
};

TBloxRecCollection LinkModel(int count, uint8_t seed) {
  TBloxRecCollection records;
  for (int i = 0; i < count; ++i) {
    TRecObj r;
    for (int b = 0; b < RecObjSize; ++b)
      r.Data()[b] = uint8_t(seed + i * 31 + b); // zero bytes included
    records.Add(r);
  }
  return records;
}

QByteArray LinkBytes(const TBloxRecCollection &records) {
  QByteArray bytes;
  for (int i = 0; i < records.Count(); ++i)
    bytes.append(reinterpret_cast<const char *>(records.Item(i).Data()), RecObjSize);
  return bytes;
}

// Runs the event loop until done, waking at least every few milliseconds to ask, as a relay
// passing on a byte at a time needs.
bool LinkWaitUntil(const std::function<bool()> &done) { return WaitUntil(done, LinkWaitMs, 5); }

// Kavro's end and Blox's end of a link, each with its own records.
class ClientLinkTest : public ::testing::Test {
protected:
  void Start(quint16 port) {
    FClient = std::make_unique<TClientForm>(port, FToken);
    FClient->Exchange().SetRecords(&FBloxRecords);
    FClient->Exchange().Events().ModelReceived = [this] { ++FBloxModels; };
  }
  void MakeServer(int recordsToSend) {
    FServer = std::make_unique<TModelExchangeServer>(FToken);
    FServer->Exchange().SetRecords(&FKavroRecords);
    FServer->SetRecordsToSend(recordsToSend);
    FServer->Exchange().Events().ModelReceived = [this] { ++FKavroModels; };
  }
  // Connects at once rather than on the first tick of the retry timer.
  void Connect() {
    FClient->Timer1Timer();
    ASSERT_TRUE(LinkWaitUntil([&] { return FServer->Exchange().State() == ssWaitingForCommand; }));
  }

  QString FToken = TModelExchangeServer::NewToken();
  TBloxRecCollection FKavroRecords, FBloxRecords;
  std::unique_ptr<TModelExchangeServer> FServer;
  std::unique_ptr<TClientForm> FClient;
  int FKavroModels = 0, FBloxModels = 0;
  TRecordedMessageBoxes FBoxes;
};

} // namespace

TEST_F(ClientLinkTest, ModelsTravelWholeEachWayHoweverTheBytesArrive) {
  // Through a relay, every frame and line is split alike whatever the model's size: a dozen
  // records (numbers of one and two digits) meet every split a relay makes, which a byte at a
  // time over hundreds of records would only repeat.
  struct Case {
    const char *Name;
    std::optional<TLinkRelay::TMode> Relay;
    int Records;
  } cases[] = {{"direct", std::nullopt, 300},
               {"one byte at a time", TLinkRelay::OneByte, 12},
               {"joined", TLinkRelay::Joined, 12}};
  for (const Case &c : cases) {
    FKavroRecords = LinkModel(c.Records, 1);
    FBloxRecords = TBloxRecCollection();
    FKavroModels = FBloxModels = 0;
    MakeServer(c.Records);
    ASSERT_TRUE(FServer->Listen(0));
    std::unique_ptr<TLinkRelay> relay;
    if (c.Relay)
      relay = std::make_unique<TLinkRelay>(FServer->Port(), *c.Relay);
    Start(relay ? relay->Port() : FServer->Port());
    Connect();

    FServer->SendModelToClient("AVR-123456");
    ASSERT_TRUE(LinkWaitUntil([&] { return FBloxModels == 1; })) << c.Name;
    EXPECT_EQ(LinkBytes(FBloxRecords), LinkBytes(FKavroRecords)) << c.Name;
    EXPECT_EQ(FClient->Exchange().LibraryKey(), "AVR-123456");
    EXPECT_EQ(FClient->Exchange().State(), ssWaitingForCommand);
    ASSERT_TRUE(LinkWaitUntil([&] { return FServer->Exchange().State() == ssWaitingForCommand; })) << c.Name;

    FBloxRecords = LinkModel(c.Records, 77);
    ASSERT_TRUE(FClient->SendModelToServer());
    ASSERT_TRUE(LinkWaitUntil([&] { return FKavroModels == 1; })) << c.Name;
    EXPECT_EQ(LinkBytes(FKavroRecords), LinkBytes(FBloxRecords)) << c.Name;
    ASSERT_TRUE(LinkWaitUntil([&] { return FClient->Exchange().State() == ssWaitingForCommand; })) << c.Name;
    EXPECT_TRUE(FClient->Exchange().Log().Contains("Finished sending model"));
    EXPECT_EQ(FServer->Exchange().State(), ssWaitingForCommand);
    EXPECT_FALSE(FClient->Exchange().Stopped());
    EXPECT_TRUE(FBoxes.Texts().empty()) << c.Name << ": " << FBoxes.Texts()[0];
    FClient.reset();
  }
}

TEST_F(ClientLinkTest, StrangersAreRefusedWhileATransferGoesOn) {
  FKavroRecords = LinkModel(300, 5);
  MakeServer(300);
  ASSERT_TRUE(FServer->Listen(0));
  TLinkRelay relay(FServer->Port(), TLinkRelay::Joined);
  Start(relay.Port());
  Connect();
  FServer->SendModelToClient("GOV1");
  ASSERT_TRUE(LinkWaitUntil([&] { return FBloxRecords.Count() > 10; }));

  QTcpSocket second, tokenless;
  for (QTcpSocket *s : {&second, &tokenless})
    s->connectToHost(QHostAddress(QHostAddress::LocalHost), FServer->Port());
  ASSERT_TRUE(second.waitForConnected(LinkWaitMs) && tokenless.waitForConnected(LinkWaitMs));
  second.write(ClientReadyLine.toLatin1() + " " + FToken.toLatin1() + '\0');
  tokenless.write(ClientReadyLine.toLatin1() + '\0');
  ASSERT_TRUE(LinkWaitUntil([&] {
    return second.state() == QAbstractSocket::UnconnectedState && tokenless.state() == QAbstractSocket::UnconnectedState;
  }));

  ASSERT_TRUE(LinkWaitUntil([&] { return FBloxModels == 1; }));
  EXPECT_EQ(LinkBytes(FBloxRecords), LinkBytes(FKavroRecords));
  EXPECT_TRUE(FBoxes.Texts().empty());
}

TEST_F(ClientLinkTest, AnEmptyModelIsAnsweredAtOnceAndLeavesBloxsRecordsAlone) {
  FBloxRecords = LinkModel(1, 9);
  MakeServer(0);
  ASSERT_TRUE(FServer->Listen(0));
  Start(FServer->Port());
  Connect();
  FServer->SendModelToClient("AVR1");
  ASSERT_TRUE(LinkWaitUntil([&] { return FClient->Exchange().State() == ssWaitingForCommand; }));
  ASSERT_TRUE(LinkWaitUntil([&] { return FServer->Exchange().State() == ssWaitingForCommand; }));
  EXPECT_EQ(FBloxRecords.Count(), 1);
  EXPECT_EQ(FBloxModels, 0);
}

TEST_F(ClientLinkTest, BadLibraryKeysStopBlox) {
  for (const QString &key : {QString(), QStringLiteral("ABCDEFGHIJKLM")}) {
    FBoxes.Clear();
    MakeServer(3);
    ASSERT_TRUE(FServer->Listen(0));
    Start(FServer->Port());
    Connect();
    FServer->SendModelToClient(key);
    ASSERT_TRUE(LinkWaitUntil([&] { return FClient->Exchange().Stopped(); })) << key;
    EXPECT_EQ(FClient->Exchange().State(), ssProblemEcountered);
    ASSERT_FALSE(FBoxes.Texts().empty());
    EXPECT_EQ(FBoxes.Texts()[0], QStringLiteral("Invalid library key name in ProcessFirstRecord: \"%1\"").arg(key));
    ASSERT_TRUE(LinkWaitUntil([&] { return FServer->Exchange().Log().Contains(ClientProblemsLine); }));
  }
}

TEST_F(ClientLinkTest, AFrameOutOfOrderStopsBloxWithBothProblemLines) {
  QTcpServer kavro;
  ASSERT_TRUE(kavro.listen(QHostAddress::LocalHost, 0));
  Start(kavro.serverPort());
  FClient->Timer1Timer();
  ASSERT_TRUE(kavro.waitForNewConnection(LinkWaitMs));
  QTcpSocket *link = kavro.nextPendingConnection();
  QByteArray received;
  const auto waitFor = [&](const QByteArray &text) {
    return LinkWaitUntil([&] {
      received += link->readAll();
      return received.contains(text);
    });
  };
  ASSERT_TRUE(waitFor(FToken.toLatin1()));
  link->write(QByteArray("Number of records = ,2,AVR1") + '\0');
  ASSERT_TRUE(waitFor("Ready to receive record no.1"));
  QByteArray frame(RecObjSize, 'x');
  frame += QByteArray("2").leftJustified(ModelFrameSize - RecObjSize, '\0');
  link->write(frame);
  ASSERT_TRUE(waitFor(ClientProblemsLine.toLatin1()));
  EXPECT_TRUE(received.endsWith(ReadProblemLine.toLatin1() + '\0' + ClientProblemsLine.toLatin1() + '\0'));
  EXPECT_EQ(FBloxRecords.Count(), 0);
  EXPECT_EQ(FBoxes.Texts(), (std::vector<QString>{"Record number mismatch in ReceiveModeReeciveMessage : 1 <> 2",
                                                  "Failed to receive model - please close this application"}));
}

TEST_F(ClientLinkTest, BloxRetriesSilentlyUntilKavroListens) {
  quint16 port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  Start(port);
  ASSERT_TRUE(LinkWaitUntil([&] { return FClient->ConnectAttempts() >= 2; }));
  QTest::qWait(100);
  EXPECT_TRUE(FClient->Exchange().Log().Contains("Failed to connect - is Server active ?"));
  EXPECT_TRUE(FBoxes.Texts().empty());

  MakeServer(0);
  ASSERT_TRUE(FServer->Listen(port));
  ASSERT_TRUE(LinkWaitUntil([&] { return FServer->Exchange().State() == ssWaitingForCommand; }));
  EXPECT_TRUE(FClient->Exchange().Log().Contains("Connected to Server"));
  EXPECT_TRUE(FBoxes.Texts().empty());
}

TEST_F(ClientLinkTest, AProblemOfKavroBetweenTransfersEndsBloxsLink) {
  QTcpServer kavro;
  ASSERT_TRUE(kavro.listen(QHostAddress::LocalHost, 0));
  Start(kavro.serverPort());
  FClient->Exchange().SetState(ssWaitingForCommand);
  FClient->Timer1Timer();
  ASSERT_TRUE(kavro.waitForNewConnection(LinkWaitMs));
  QTcpSocket *link = kavro.nextPendingConnection();
  link->write(SenderProblemsLine.toLatin1() + '\0');
  ASSERT_TRUE(LinkWaitUntil([&] { return FClient->Exchange().State() == ssTerminated; }));
  EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{"AbortBloxEvent not implemented"});

  link->write(QByteArray("anything") + '\0');
  ASSERT_TRUE(LinkWaitUntil([&] { return FClient->Exchange().State() == ssProblemEcountered; }));
  EXPECT_TRUE(FClient->Exchange().Log().Contains("Error Eso1000 : Unexpected message in State : ssTerminated"));
  EXPECT_TRUE(FClient->Exchange().Log().Contains("Line = anything"));
}

TEST_F(ClientLinkTest, SendingAndEndingNeedTheLink) {
  Start(1);
  EXPECT_FALSE(FClient->SendModelToServer());
  FClient->Terminate();
  EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{"Socket not active - cannot send model"});

  MakeServer(0);
  ASSERT_TRUE(FServer->Listen(0));
  bool ended = false;
  FServer->Exchange().Events().Terminated = [&] { ended = true; };
  Start(FServer->Port());
  Connect();
  FClient->Terminate();
  ASSERT_TRUE(LinkWaitUntil([&] { return ended; }));
  EXPECT_EQ(FServer->Exchange().State(), ssTerminated);
}
