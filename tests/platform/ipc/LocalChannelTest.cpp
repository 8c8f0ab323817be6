#include "platform/ipc/LocalChannel.h"
#include "platform/ipc/LocalChannelListener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Each test has a channel of its own, so tests never hear each other.
QString UniqueTitle() {
  static int n = 0;
  return QStringLiteral("Channel Test %1.%2").arg(getpid()).arg(++n);
}

struct TReceived {
  std::vector<std::pair<quint32, QByteArray>> Frames;
  void Connect(TLocalChannelListener &l) {
    QObject::connect(&l, &TLocalChannelListener::FrameReceived,
                     [this](quint32 tag, const QByteArray &data) { Frames.emplace_back(tag, data); });
  }
};

} // namespace

TEST(LocalChannelTest, FramesArriveWholeAndInOrder) {
  const QString title = UniqueTitle();
  TLocalChannelListener listener;
  ASSERT_TRUE(listener.Listen(title));
  TReceived got;
  got.Connect(listener);
  TLocalChannelSender sender(title);
  const std::vector<std::pair<quint32, QByteArray>> sent = {
      {3232, QByteArray(24002, 'a')}, {0, {}}, {0xffffffffu, QByteArray("\0\1\2", 3)}};
  for (const auto &[tag, data] : sent)
    EXPECT_TRUE(sender.Send(tag, data));
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.Frames.size() == sent.size(); }, 10000));
  EXPECT_EQ(got.Frames, sent);
}

TEST(LocalChannelTest, NoListenerDropsTheFrame) {
  TLocalChannelSender sender(UniqueTitle());
  EXPECT_FALSE(sender.Send(1, "line"));
  EXPECT_FALSE(sender.IsConnected());
}

TEST(LocalChannelTest, ListenerThatDoesNotReadNeverHoldsTheSender) {
  const QString title = UniqueTitle();
  TLocalChannelListener listener;
  ASSERT_TRUE(listener.Listen(title));
  TLocalChannelSender sender(title);
  const QByteArray big(24002, 'x');
  int dropped = 0;
  for (int i = 0; i < 2000; ++i) // far more than a socket holds; no event loop runs
    dropped += sender.Send(3232, big) ? 0 : 1;
  EXPECT_GT(dropped, 0);
  // What did go arrives as whole frames once the listener reads.
  TReceived got;
  got.Connect(listener);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !got.Frames.empty(); }, 10000));
  QCoreApplication::processEvents();
  for (const auto &f : got.Frames)
    EXPECT_EQ(f.second.size(), big.size());
}

TEST(LocalChannelTest, ListenerCommandsReachTheSender) {
  const QString title = UniqueTitle();
  TLocalChannelListener listener;
  ASSERT_TRUE(listener.Listen(title));
  TLocalChannelSender sender(title);
  std::vector<quint32> commands;
  sender.SetCommandHandler([&](quint32 tag, const QByteArray &) { commands.push_back(tag); });
  ASSERT_TRUE(sender.Send(1, "hello"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return listener.PeerCount() == 1; }, 10000));
  listener.SendToAll(0x812C, {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !commands.empty(); }, 10000));
  EXPECT_EQ(commands, std::vector<quint32>{0x812C});
}

TEST(LocalChannelTest, OneListenerPerChannel) {
  const QString title = UniqueTitle();
  TLocalChannelListener first, second;
  EXPECT_TRUE(first.Listen(title));
  EXPECT_FALSE(second.Listen(title));
  EXPECT_FALSE(second.Listen(QString(200, 'x'))); // too long for a socket name
}

TEST(LocalChannelTest, FramesAreTakenOnlyWhenWhole) {
  QByteArray stream = LocalChannel::Frame(7, "abc") + LocalChannel::Frame(8, "defg").left(10);
  std::vector<LocalChannel::TFrame> frames;
  ASSERT_TRUE(LocalChannel::TakeFrames(stream, frames));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Tag, 7u);
  EXPECT_EQ(frames[0].Data, "abc");
  EXPECT_EQ(stream.size(), 10); // the cut-off frame waits for the rest

  QByteArray huge = LocalChannel::Frame(9, {});
  huge[4] = '\xff'; huge[5] = '\xff'; huge[6] = '\xff'; huge[7] = '\x7f';
  EXPECT_FALSE(LocalChannel::TakeFrames(huge, frames));
}

TEST(LocalChannelTest, PeerOfAConnectedPairIsThisUser) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  EXPECT_EQ(LocalChannel::PeerUid(fds[0]), static_cast<long long>(getuid()));
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(LocalChannel::PeerUid(-1), -1);
}

// A listener in a thread of its own answers while the asking thread waits.
TEST(LocalChannelTest, RequestsAreAnsweredToTheirSenderOrTimeOut) {
  const QString title = UniqueTitle();
  QThread thread;
  auto *listener = new TLocalChannelListener;
  ASSERT_TRUE(listener->Listen(title));
  listener->SetRequestHandler([](quint32 tag, const QByteArray &data) -> std::optional<QByteArray> {
    if (tag == 2)
      return std::nullopt; // heard, never answered
    return "answer to " + data;
  });
  listener->moveToThread(&thread);
  QObject::connect(&thread, &QThread::finished, listener, &QObject::deleteLater);
  thread.start();
  EXPECT_EQ(LocalChannel::Request(title, 1, "status", 5000), std::optional<QByteArray>("answer to status"));
  QElapsedTimer waited;
  waited.start();
  EXPECT_EQ(LocalChannel::Request(title, 2, "close", 200), std::nullopt);
  EXPECT_LT(waited.elapsed(), 5000);
  EXPECT_EQ(LocalChannel::Request(UniqueTitle(), 1, "status", 5000), std::nullopt);
  thread.quit();
  thread.wait();
}
