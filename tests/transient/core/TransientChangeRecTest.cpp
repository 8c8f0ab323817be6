#include "transient/core/TransientChangeRec.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstring>

TEST(TransientChangeRecTest, FieldsSitAtTheirOffsetsLittleEndian) {
  TTransientChangeRec rec;
  rec.SetSeqNo(0x01020304);
  rec.SetTypeCode(8);
  rec.SetTime(1.5f);
  rec.SetKind(3);
  rec.SetElementName("G1");
  rec.SetCaption("Start");
  const QByteArray bytes = rec.ToBytes();
  ASSERT_EQ(bytes.size(), 198);
  const struct {
    int Offset;
    QByteArray Expected;
  } cases[] = {
      {0, QByteArray("\x04\x03\x02\x01", 4)},
      {4, QByteArray("\x08\x00\x00\x00", 4)},
      {8, QByteArray("\x00\x00\xc0\x3f", 4)}, // 1.5 as a single
      {12, QByteArray("\x03\x00\x00\x00", 4)},
      {144, QByteArray("\x02G1\x00", 4)},
      {157, QByteArray("\x05Start\x00", 7)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(bytes.mid(c.Offset, c.Expected.size()), c.Expected) << c.Offset;
}

TEST(TransientChangeRecTest, TextsAreCutToTheirFieldsAndReadBackInWindows1252) {
  TTransientChangeRec rec;
  rec.SetElementName("Motor Feeder 12A");
  rec.SetCaption(QString("Café ") + QString(50, 'x'));
  EXPECT_EQ(rec.ElementName(), "Motor Feeder");
  EXPECT_EQ(rec.Caption(), QString("Café ") + QString(35, 'x'));
  EXPECT_EQ(uint8_t(rec.ToBytes()[157 + 4]), 0xe9);
}

TEST(TransientChangeRecTest, BytesRoundTripAndAWrongSizeIsRefused) {
  QByteArray bytes(198, '\0');
  for (int i = 0; i < bytes.size(); ++i)
    bytes[i] = char(i * 7);
  bytes[144] = char(200); // a length beyond the field reads as the whole field
  const TTransientChangeRec rec = TTransientChangeRec::FromBytes(bytes);
  EXPECT_EQ(rec.ToBytes(), bytes);
  EXPECT_EQ(rec.ElementName().size(), 12);
  EXPECT_THROW(TTransientChangeRec::FromBytes(bytes.left(197)), ETransientChangeRec);
  EXPECT_THROW(TTransientChangeRec::FromBytes(bytes + 'x'), ETransientChangeRec);
}
