#include "blox/core/RecObj.h"

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

std::vector<uint8_t> RecordBytes(const TRecObj &r, int from, int count) {
  return {r.Data() + from, r.Data() + from + count};
}

} // namespace

TEST(RecObj, NewRecordIsZerosAndAnEmptyFieldReadsAsEmptyText) {
  TRecObj r;
  EXPECT_EQ(RecordBytes(r, 0, RecObjSize), std::vector<uint8_t>(RecObjSize, 0));
  QString text = "old";
  r.GetChars(text, 12);
  EXPECT_EQ(text, "");
  EXPECT_EQ(r.Cursor(), 12);
}

TEST(RecObj, ValuesAreLittleEndianUnalignedAndReadBackInSequence) {
  TRecObj r;
  r.AddBase("B001", 0x01020304);
  r.AddI4(-2);
  r.AddChars("x", 1);
  r.AddR4(1.5);
  EXPECT_EQ(r.Cursor(), 17);
  const std::vector<uint8_t> expected{'B', '0', '0', '1', 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF,
                                      'x', 0x00, 0x00, 0xC0, 0x3F};
  EXPECT_EQ(RecordBytes(r, 0, 17), expected);
  QString tag;
  int32_t type = 0, i4 = 0;
  double r4 = 0;
  r.GetBase(tag, type);
  r.GetI4(i4);
  r.GetChars(tag, 1);
  r.GetR4(r4);
  EXPECT_EQ(type, 0x01020304);
  EXPECT_EQ(i4, -2);
  EXPECT_EQ(tag, "x");
  EXPECT_EQ(r4, 1.5);
  EXPECT_EQ(r.GetType(), 0x01020304);
  EXPECT_EQ(r.Cursor(), 8);
}

TEST(RecObj, TitlesFillTheirTwentyBytesWithoutTerminatorAndLongerOnesAreCut) {
  struct Case {
    QString Written, Read;
  } cases[] = {{"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
               {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRST"},
               {QString::fromUtf8("Mä"), QString::fromUtf8("Mä")}};
  for (const Case &c : cases) {
    TRecObj r;
    r.AddType(7);
    r.AddTitle(c.Written);
    EXPECT_EQ(r.Cursor(), 28);
    EXPECT_EQ(r.Data()[28], 0);
    QString title;
    r.GetTitle(title);
    EXPECT_EQ(title, c.Read);
    EXPECT_EQ(r.ReadI4(4), 7) << "the title must not touch the type";
  }
  TRecObj r;
  r.AddTitle(QString::fromUtf8("Mä"));
  EXPECT_EQ(RecordBytes(r, 8, 3), (std::vector<uint8_t>{'M', 0xE4, 0}));
}

TEST(RecObj, OperationsThatWouldPassTheEndChangeNothingAndSaySo) {
  struct Case {
    const char *Operation;
    int Cursor;
    std::function<void(TRecObj &)> Act;
  } cases[] = {
      {"AddI4", 253, [](TRecObj &r) { r.AddI4(1); }},
      {"GetI4", 253, [](TRecObj &r) { int32_t v = 9; r.GetI4(v); EXPECT_EQ(v, 9); }},
      {"GetI2", 255, [](TRecObj &r) { int32_t v = 9; r.GetI2(v); EXPECT_EQ(v, 9); }},
      {"AddR4", 253, [](TRecObj &r) { r.AddR4(1); }},
      {"GetR4", 254, [](TRecObj &r) { double v = 9; r.GetR4(v); EXPECT_EQ(v, 9); }},
      {"AddChars", 250, [](TRecObj &r) { r.AddChars("abcdefgh", 8); }},
      {"GetChars", 250, [](TRecObj &r) { QString v = "x"; r.GetChars(v, 8); EXPECT_EQ(v, "x"); }},
  };
  for (const Case &c : cases) {
    TRecordedMessageBoxes boxes;
    TRecObj r;
    r.AddLastI4(0x55555555); // cursor 256
    r.ResetCursor();
    for (int i = 0; i < c.Cursor; ++i) {
      QString skip;
      r.GetChars(skip, 1);
    }
    const TRecObj before = r;
    c.Act(r);
    EXPECT_TRUE(r == before) << c.Operation;
    EXPECT_EQ(r.Cursor(), c.Cursor) << c.Operation;
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Oversize problem in TRecObj.%1 : ").arg(c.Operation)});
  }
}

TEST(RecObj, TheTrailingValueIsAlwaysWrittenAtItsPlace) {
  TRecordedMessageBoxes boxes;
  TRecObj r;
  r.AddChars("", 253);
  r.AddLastI4(2);
  EXPECT_EQ(RecordBytes(r, 252, 4), (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(r.Cursor(), 256);
  int32_t last = 0;
  r.GetLastI4(last);
  EXPECT_EQ(last, 2);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST(RecObj, RealsReadBackAsTheirSixDigitDecimalValue) {
  struct Case {
    double Written, Read;
  } cases[] = {{0.1, 0.1}, {-3030.3, -3030.3}, {123456.7, 123457}, {0, 0}, {-0.000123456, -0.000123456},
               {2.5, 2.5}};
  for (const Case &c : cases) {
    TRecObj r;
    r.AddR4(c.Written);
    r.ResetCursor();
    double read = 99;
    r.GetR4(read);
    EXPECT_EQ(read, c.Read) << c.Written;
  }
}

TEST(RecObj, SingleToDoubleRoundsHalvesToEvenAndLeavesNonNumbersAlone) {
  EXPECT_EQ(SingleToDouble(1, 2.5f), 2.0);
  EXPECT_EQ(SingleToDouble(1, 3.5f), 4.0);
  TRecordedMessageBoxes boxes;
  EXPECT_TRUE(std::isinf(SingleToDouble(6, std::numeric_limits<float>::infinity())));
  EXPECT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts()[0].startsWith("Exception raised in SingleToDouble : "));
}

TEST(RecObj, TwoBytesOfOnesReadAsMinusOne) {
  TRecObj r;
  r.Data()[10] = 0xFF;
  r.Data()[11] = 0xFF;
  r.AddChars("", 10);
  int32_t v = 0;
  r.GetI2(v);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(r.Cursor(), 12);
}

TEST(RecObj, TitleTagsNameTheIndexOfTheOldBlockTitle) {
  struct Case {
    QString Label, Tag;
  } cases[] = {{"LAG  ", "B001"}, {"output", "B063"}, {"Output", "B063"}, {"SUMMATOR", "B008"},
               {"GEN. FLD. V.", "B026"}, {"Tangent", "B068"}, {"My Lag", "B000"}, {"", "B000"}};
  for (const Case &c : cases)
    EXPECT_EQ(TitleTag(c.Label), c.Tag) << c.Label;
  EXPECT_EQ(TitleFromIndex(0), "");
  EXPECT_EQ(TitleFromIndex(63), "OUTPUT");
  EXPECT_EQ(TitleFromIndex(69), "TitleIndexNotInRange");
  EXPECT_EQ(TitleFromIndex(-1), "TitleIndexNotInRange");
}

namespace {

TRecObj LegacyRecordWithReals(int32_t type, std::initializer_list<double> reals) {
  TRecObj r;
  r.AddBase("B001", type);
  r.AddI4(0);
  for (double v : reals)
    r.AddR4(v);
  return r;
}

std::vector<double> RealsOf(TRecObj r, int count) {
  std::vector<double> reals(count);
  r.ResetCursor();
  QString skip;
  r.GetChars(skip, 12);
  for (double &v : reals)
    r.GetR4(v);
  return reals;
}

} // namespace

TEST(RecObj, OldRecordsAreReorderedByKind) {
  struct Case {
    int32_t Type;
    std::vector<double> Expected;
    int32_t TypeAfter;
  } cases[] = {
      {1, {4, 3, 2, 1, 5}, 1},    {3, {4, 3, 2, 1, 5}, 3},  {2, {5, 4, 3, 2, 1}, 2}, {6, {5, 4, 3, 2, 1}, 6},
      {4, {3, 2, 1, 4, 5}, 4},    {5, {3, 2, 1, 4, 5}, 5},  {14, {2, 1, 3, 4, 5}, 14}, {7, {1, 2, 3, 4, 5}, 7},
  };
  for (const Case &c : cases) {
    TRecObj r = LegacyRecordWithReals(c.Type, {1, 2, 3, 4, 5});
    r.ReOrderLegacyRecord();
    EXPECT_EQ(RealsOf(r, 5), c.Expected) << c.Type;
    EXPECT_EQ(r.ReadI4(4), c.TypeAfter);
  }
}

TEST(RecObj, OldSaturationWithACurveBecomesASaturationCurve) {
  struct Case {
    double Third, Fourth;
    int32_t TypeAfter;
  } cases[] = {{0.5, 0, 32}, {0, 0.25, 32}, {0, 0, 24}};
  for (const Case &c : cases) {
    TRecObj r = LegacyRecordWithReals(24, {1, 2, c.Third, c.Fourth});
    r.ReOrderLegacyRecord();
    EXPECT_EQ(r.ReadI4(4), c.TypeAfter);
  }
}

TEST(RecObj, OldSummerInputsOfZeroBecomeNoInputAndBigSummersAreReported) {
  struct Case {
    int32_t Mark;
    size_t Boxes;
  } cases[] = {{0, 0}, {43981, 0}, {5, 1}};
  for (const Case &c : cases) {
    TRecordedMessageBoxes boxes;
    TRecObj r;
    r.AddBase("B008", 9);
    for (int32_t v : {0, 7, 0, 0, c.Mark})
      r.AddI4(v);
    r.ReOrderLegacyRecord();
    EXPECT_EQ(r.ReadI4(8), -70707);
    EXPECT_EQ(r.ReadI4(12), 7);
    EXPECT_EQ(r.ReadI4(16), -70707);
    EXPECT_EQ(r.ReadI4(20), -70707);
    EXPECT_EQ(r.ReadI4(24), c.Mark) << "the record is kept";
    ASSERT_EQ(boxes.Texts().size(), c.Boxes);
    if (c.Boxes) {
      EXPECT_EQ(boxes.Texts()[0], "Big summers cannot be imported");
    }
  }
}

TEST(RecObj, OldGraphicsRecordsAreRecognisedAndRead) {
  TRecObj r;
  r.Data()[4] = 5;
  const std::vector<std::pair<int, int16_t>> fields{{10, -12}, {12, 340}, {18, 17}, {28, 1}, {30, 2}};
  for (auto [offset, value] : fields) {
    r.Data()[offset] = uint8_t(value);
    r.Data()[offset + 1] = uint8_t(uint16_t(value) >> 8);
  }
  r.Data()[35] = 24;
  EXPECT_FALSE(r.IsAGraphicsRecord());
  std::memcpy(r.Data() + 248, "GDF", 4);
  EXPECT_TRUE(r.IsAGraphicsRecord());
  EXPECT_EQ(r.Cursor(), 252);
  EXPECT_FALSE(r.IsAGraphicsConnection());
  EXPECT_FALSE(r.IsAGraphicsOtherRecord());
  int32_t block, type, x, y, e1, e2;
  r.GetBlockGraphicsData(block, type, x, y, e1, e2);
  EXPECT_EQ(std::vector<int32_t>({block, type, x, y, e1, e2}), std::vector<int32_t>({17, 32, -12, 340, 1, 2}));
  r.Data()[35] = 9;
  r.GetBlockGraphicsData(block, type, x, y, e1, e2);
  EXPECT_EQ(type, 9);
  r.Data()[4] = 2;
  EXPECT_TRUE(r.IsAGraphicsConnection());
  r.Data()[4] = 3;
  EXPECT_TRUE(r.IsAGraphicsOtherRecord());
}

TEST(RecObj, DumpTextsFollowTheRecordKind) {
  TRecObj end;
  end.AddBase("", 22222);
  end.AddTitle("Lag 1");
  for (int32_t v : {10, 20, 30})
    end.AddI4(v);
  TRecObj connection;
  connection.AddBase("", 30303);
  for (int32_t v : {1, 2, 3, 4, 5, 6, -80808})
    connection.AddI4(v);
  TRecObj body;
  body.AddBase("", 74747);
  TRecObj head;
  head.AddBase("B001", 1);
  for (int32_t v : {-1, 2, 3, 4})
    head.AddI4(v);
  EXPECT_EQ(RecordDumpText(end), "22222,Lag 1,10,20,30");
  EXPECT_EQ(RecordDumpText(connection), "30303,1,2,3,4,5,6,-80808");
  EXPECT_EQ(RecordDumpText(body), "74747,Body dump not implemented");
  EXPECT_EQ(RecordDumpText(head), "1,-1,2,3,4");
}

TEST(RecObj, OutputsOfTheFirstRecordAreOneToThree) {
  TRecObj r;
  for (int32_t v : {0, 0, 0, 0, 0, 0, 0, 0, 4, 11, 12, 13})
    r.AddI4(v);
  TRecordedMessageBoxes boxes;
  EXPECT_EQ(r.GetOutputFromFirstRecord(1), 11);
  EXPECT_EQ(r.GetOutputFromFirstRecord(3), 13);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(r.GetOutputFromFirstRecord(4), 0);
  EXPECT_EQ(r.GetOutputFromFirstRecord(0), 0);
  ASSERT_EQ(boxes.Texts().size(), 2u);
  EXPECT_TRUE(boxes.Texts()[0].startsWith("Exception raised in TRecObj.GetOutputFromFirstRecord : "));
}

TEST(RecObj, PositionalValuesOutsideTheRecordAreRefused) {
  TRecObj r;
  r.WriteI4(RecObjSize - 4, 5);
  EXPECT_EQ(r.ReadI4(RecObjSize - 4), 5);
  EXPECT_THROW(r.ReadI4(RecObjSize - 3), ERecObj);
  EXPECT_THROW(r.WriteI4(-1, 0), ERecObj);
}
