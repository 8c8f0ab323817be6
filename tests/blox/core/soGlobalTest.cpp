#include "blox/core/soGlobal.h"

#include "blox/core/laColls.h"

#include <QAbstractSocket>

#include <gtest/gtest.h>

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
