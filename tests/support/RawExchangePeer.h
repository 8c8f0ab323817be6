#pragma once

#include "blox/core/RecObj.h"
#include "blox/core/soGlobal.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

// A peer of Kavro's model server that speaks the exchange by hand, to send what the real
// ends never would.
constexpr int RawExchangeWaitMs = 5000;

inline QByteArray RawLine(const QString &text) { return text.toLatin1() + '\0'; }

inline QByteArray RawFrame(uint8_t fill, const QByteArray &number) {
  QByteArray frame(RecObjSize, char(fill));
  frame += number;
  frame += QByteArray(ModelFrameSize - frame.size(), '\0');
  return frame;
}

class TRawPeer {
public:
  explicit TRawPeer(quint16 port) {
    FSocket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    EXPECT_TRUE(FSocket.waitForConnected(RawExchangeWaitMs));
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
        RawExchangeWaitMs);
  }
  bool WaitForBytes(qsizetype count) {
    return QTest::qWaitFor(
        [&] {
          FReceived += FSocket.readAll();
          return FReceived.size() >= count;
        },
        RawExchangeWaitMs);
  }
  bool WaitForClose() {
    return QTest::qWaitFor([&] { return FSocket.state() == QAbstractSocket::UnconnectedState; }, RawExchangeWaitMs);
  }
  const QByteArray &Received() const { return FReceived; }

private:
  QTcpSocket FSocket;
  QByteArray FReceived;
};
