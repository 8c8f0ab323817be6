#include "library/core/DosLibRecords.h"

#include "tests/support/DosRecordBytes.h"

#include <gtest/gtest.h>

TEST(DosBytesTest, ReadsLittleEndianValuesWrittenByHand) {
  // 1.0f is 3F800000, 13.5f 41580000; -2 as a 2-byte integer FEFF; 70000 is 00011170.
  const QByteArray bytes = QByteArray::fromHex("0000803f00005841feff70110100");
  const TDosBytes r(bytes);
  EXPECT_EQ(r.Single(0), 1.0f);
  EXPECT_EQ(r.Single(4), 13.5f);
  EXPECT_EQ(r.Int16(8), -2);
  EXPECT_EQ(r.Int32(10), 70000);
  EXPECT_EQ(r.Word(4), 0x41580000u);
}

TEST(DosBytesTest, RefusesReadsOutsideTheRecord) {
  const TDosBytes r(TDosRecordBytes(128).Bytes());
  EXPECT_NO_THROW(r.Word(124));
  EXPECT_THROW(r.Word(125), EDosLibRecord);
  EXPECT_THROW(r.Int16(127), EDosLibRecord);
  EXPECT_THROW(r.Word(-4), EDosLibRecord);
}

TEST(DosKeyDescriptorTest, ReadsTheLengthPrefixedWindows1252NameAndTypeCode) {
  QByteArray bytes(24, '\0');
  bytes[0] = 4;
  bytes[1] = 'X';
  bytes[2] = 'I';
  bytes[3] = char(0xC9); // É in Windows-1252
  bytes[4] = '1';
  bytes[5] = 'Z'; // beyond the length: not part of the name
  const QByteArray tail = TDosRecordBytes(8).Int32(0, 11).Int32(4, -3).Bytes();
  bytes.replace(16, 8, tail);
  const TDosKeyDescriptor key = ReadDosKeyDescriptor(TDosBytes(bytes));
  EXPECT_EQ(key.Name, QString::fromUtf8("XIÉ1"));
  EXPECT_EQ(key.TypeCode, 11);
  EXPECT_EQ(key.Extra, -3);
}

TEST(DosKeyDescriptorTest, RefusesANameLongerThanItsPlaceOrAShortDescriptor) {
  QByteArray bytes(24, '\0');
  bytes[0] = 16;
  EXPECT_THROW(ReadDosKeyDescriptor(TDosBytes(bytes)), EDosLibRecord);
  EXPECT_THROW(ReadDosKeyDescriptor(TDosBytes(QByteArray(23, '\0'))), EDosLibRecord);
}

TEST(DosLibFileTest, RefusesAFileOfPartRecords) {
  EXPECT_THROW(TDosLibFile(QByteArray(200, '\0')), EDosLibRecord);
  EXPECT_EQ(TDosLibFile(QByteArray(256, '\0')).RecordCount(), 2);
  EXPECT_THROW(TDosLibFile(QByteArray(256, '\0')).Record(2), EDosLibRecord);
}

TEST(NextDosLibRecordTest, FollowsOnlyLinksToRecordsOfTheFile) {
  const TDosLibFile file(DosLibFileBytes({TDosRecordBytes().Value(0, 1), TDosRecordBytes().Value(0, 2),
                                          TDosRecordBytes().Value(0, 3)}));
  struct TCase {
    int32_t Link;
    bool Continues;
    float FirstValue;
  };
  const TCase cases[] = {{0, false, 9}, {-5, false, 9}, {4, false, 9}, {1, true, 1}, {3, true, 3}};
  for (const TCase &c : cases) {
    TDosBytes record(TDosRecordBytes().Value(0, 9).Link(c.Link).Bytes());
    EXPECT_EQ(NextDosLibRecord(record, file), c.Continues) << c.Link;
    EXPECT_EQ(record.Single(0), c.FirstValue) << c.Link;
  }
}

TEST(DosRecordChainTest, ReadsValueByValueAcrossLinkedRecords) {
  // Record 1 links to 2; the walk starts at record 1's value 29 and reads on into record 2.
  const std::vector<TDosRecordBytes> records = {TDosRecordBytes().Value(29, 1).Value(30, 2).Link(2),
                                                TDosRecordBytes().Value(0, 3)};
  const TDosLibFile file(DosLibFileBytes(records));
  TDosRecordChain chain(file, TDosBytes(TDosRecordBytes().Link(1).Bytes()));
  ASSERT_TRUE(chain.Follow());
  chain.SeekValue(29);
  EXPECT_EQ(WordSingle(chain.NextWord()), 1.0f);
  EXPECT_EQ(WordSingle(chain.NextWord()), 2.0f);
  EXPECT_EQ(WordSingle(chain.NextWord()), 3.0f);
  EXPECT_EQ(chain.Record().Single(0), 3.0f);
}

TEST(DosRecordChainTest, AWalkThatMeetsARecordTwiceOrRunsOutIsDamage) {
  // Records 1 and 2 link to each other.
  const TDosLibFile loop(DosLibFileBytes({TDosRecordBytes().Link(2), TDosRecordBytes().Link(1)}));
  TDosRecordChain chain(loop, TDosBytes(TDosRecordBytes().Link(1).Bytes()));
  EXPECT_TRUE(chain.Follow());
  EXPECT_TRUE(chain.Follow());
  EXPECT_THROW(chain.Follow(), EDosLibRecord);

  const TDosLibFile single(DosLibFileBytes({TDosRecordBytes()}));
  TDosRecordChain end(single, TDosBytes(TDosRecordBytes().Link(1).Bytes()));
  ASSERT_TRUE(end.Follow());
  end.SeekValue(30);
  EXPECT_NO_THROW(end.NextWord());
  EXPECT_THROW(end.NextWord(), EDosLibRecord);
}
