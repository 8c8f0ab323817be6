#include "blox/core/RecObj.h"

#include <gtest/gtest.h>

TEST(RecObj, CursorWritesLittleEndianValuesInSequenceAndReadsThemBack) {
  TRecObj r;
  r.AddI4(0x01020304);
  r.AddI4(-2);
  EXPECT_EQ(r.Cursor(), 8);
  const uint8_t expected[8] = {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(r.Data(), expected, 8), 0);
  EXPECT_EQ(r.GetType(), -2); // bytes 4-7
  r.Clear();
  EXPECT_EQ(r.Cursor(), 0);
  EXPECT_EQ(r.GetI4(), 0);
}

TEST(RecObj, CursorStopsAtTheEndOfTheRecord) {
  TRecObj r;
  for (int i = 0; i < RecObjSize / 4; ++i)
    r.AddI4(i);
  try {
    r.AddI4(1);
    FAIL() << "no error for the 65th value";
  } catch (const ERecObj &e) {
    EXPECT_TRUE(e.Message().startsWith("Oversize problem in TRecObj.AddI4 : ")) << e.what();
  }
  EXPECT_EQ(r.ReadI4(RecObjSize - 4), RecObjSize / 4 - 1);
  EXPECT_THROW(r.ReadI4(RecObjSize - 3), ERecObj);
  EXPECT_THROW(r.WriteI4(-1, 0), ERecObj);
}

TEST(RecObj, EqualRecordsCompareByTheirBytesOnly) {
  TRecObj a, b;
  a.AddI4(7);
  b.WriteI4(0, 7);
  EXPECT_TRUE(a == b);
  b.Data()[255] = 1;
  EXPECT_FALSE(a == b);
}
