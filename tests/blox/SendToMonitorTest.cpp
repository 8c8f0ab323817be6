#include "blox/SendToMonitor.h"

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "platform/ipc/LocalChannelListener.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Monitor titles of this test alone, so that a monitor of the machine or another test
// never sees its lines.
QString BloxMonitorTestTitle(const char *which) {
  return QStringLiteral("Blox test %1 %2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(which));
}

struct TMonitorHandleReset {
  ~TMonitorHandleReset() { SetMainWindowHandle(0); }
};

} // namespace

TEST(SendToMonitor, BuffersAreFiveHundredAndTwelveBytesAndTooLongLinesAreReplaced) {
  struct Case {
    QString Text;
    QByteArray Start;
  } cases[] = {{QString(511, 'a'), QByteArray(511, 'a')},
               {QString(512, 'a'), "Message string too long for buffer"},
               {QString::fromUtf8("Mä"), "M\xE4"},
               {QString(), QByteArray()}};
  for (const Case &c : cases) {
    const QByteArray buffer = TBloxMonitorLink::Buffer(c.Text);
    ASSERT_EQ(buffer.size(), TBloxMonitorLink::BufferSize);
    EXPECT_EQ(buffer.left(c.Start.size()), c.Start);
    EXPECT_EQ(buffer.mid(c.Start.size()), QByteArray(buffer.size() - c.Start.size(), '\0'));
  }
}

TEST(SendToMonitor, TheFirstMonitorThatListensTakesTheLine) {
  TRecordedMessageBoxes boxes;
  TMonitorHandleReset reset;
  TLocalChannelListener first, second;
  ASSERT_TRUE(first.Listen(BloxMonitorTestTitle("first")));
  ASSERT_TRUE(second.Listen(BloxMonitorTestTitle("second")));
  QSignalSpy firstLines(&first, &TLocalChannelListener::FrameReceived);
  QSignalSpy secondLines(&second, &TLocalChannelListener::FrameReceived);
  TBloxMonitorLink link(BloxMonitorTestTitle("first"), BloxMonitorTestTitle("second"));
  SetMainWindowHandle(1);
  link.Send("one");
  ASSERT_TRUE(firstLines.wait(5000));
  EXPECT_EQ(firstLines[0][0].toUInt(), 3232u);
  EXPECT_EQ(firstLines[0][1].toByteArray(), TBloxMonitorLink::Buffer("one"));
  QTest::qWait(50);
  EXPECT_EQ(secondLines.size(), 0);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST(SendToMonitor, TheSecondMonitorTakesLinesOnlyOnceTheMainWindowExists) {
  TRecordedMessageBoxes boxes;
  TMonitorHandleReset reset;
  TLocalChannelListener second;
  ASSERT_TRUE(second.Listen(BloxMonitorTestTitle("only second")));
  QSignalSpy lines(&second, &TLocalChannelListener::FrameReceived);
  TBloxMonitorLink link(BloxMonitorTestTitle("absent"), BloxMonitorTestTitle("only second"));
  link.Send("early");
  link.Send("early again");
  EXPECT_EQ(boxes.Texts(), (std::vector<QString>{" UMain window handle not available for Blox Monitor write : early",
                                                 " UMain window handle not available for Blox Monitor write : early again"}));
  SetMainWindowHandle(42);
  link.Send("late");
  ASSERT_TRUE(lines.wait(5000));
  EXPECT_EQ(lines[0][1].toByteArray(), TBloxMonitorLink::Buffer("late"));
  EXPECT_EQ(boxes.Texts().size(), 2u);
}

TEST(SendToMonitor, NoMonitorNoLine) {
  TRecordedMessageBoxes boxes;
  TBloxMonitorLink link(BloxMonitorTestTitle("none 1"), BloxMonitorTestTitle("none 2"));
  link.Send("lost");
  EXPECT_TRUE(boxes.Texts().empty());
}
