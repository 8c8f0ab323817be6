#include "foundation/BlobRoutines.h"
#include "tests/support/Throws.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

QString Repeat(char c, int n) { return QString(n, QChar(c)); }

} // namespace

TEST(BlobRoutines, StringAtAnOffsetIsCountCharactersAndZero) {
  QByteArray blob(20, '\x55');
  EXPECT_EQ(WriteStringToBlob(blob, "abc", 10), 8);
  EXPECT_EQ(blob.mid(10, 8), Hex("0400000061626300"));
  EXPECT_EQ(blob.size(), 20);
  QString text;
  EXPECT_EQ(ReadStringFromBlob(blob, text, 10), 8);
  EXPECT_EQ(text, "abc");
}

struct StringCase {
  const char *Name;
  QString Text;
  QByteArray Count; // the four count bytes written
  int Size;         // bytes written and read back
};

void PrintTo(const StringCase &c, std::ostream *os) { *os << c.Name; }

class BlobStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(BlobStringTest, WritesAndReadsBackWhole) {
  const StringCase &c = GetParam();
  QByteArray blob;
  EXPECT_EQ(WriteStringToBlob(blob, c.Text, 0), c.Size);
  EXPECT_EQ(blob.size(), c.Size);
  EXPECT_EQ(blob.left(4), c.Count);
  QString back = "not cleared";
  EXPECT_EQ(ReadStringFromBlob(blob, back, 0), c.Size);
  EXPECT_EQ(back, c.Text);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, BlobStringTest,
    ::testing::Values(StringCase{"Empty", "", Hex("00000000"), 4},
                      StringCase{"OneCharacter", "x", Hex("02000000"), 6},
                      StringCase{"Longest", Repeat('z', 256), Hex("01010000"), 261},
                      StringCase{"Windows1252", QString::fromUtf16(u"\u20AC5 \u00B0C"),
                                 Hex("06000000"), 10}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(BlobRoutines, StringCharactersAreWindows1252) {
  QByteArray blob;
  WriteStringToBlob(blob, QString::fromUtf16(u"\u20AC\u00E9"), 0);
  EXPECT_EQ(blob, Hex("03000000" "80E9" "00"));
}

TEST(BlobRoutines, StringOfMoreThan256CharactersIsRefusedAndNothingWritten) {
  QByteArray blob("keep");
  EXPECT_EQ(ThrownMessage<EBlobRoutines>([&] { WriteStringToBlob(blob, Repeat('z', 257), 0); }),
            "WriteStringToBlob: String too long.");
  EXPECT_EQ(blob, QByteArray("keep"));
}

struct StringReadCase {
  const char *Name;
  QByteArray Blob;
  int Offset;
  QString Text;
  int Consumed;
};

void PrintTo(const StringReadCase &c, std::ostream *os) { *os << c.Name; }

class BlobStringReadTest : public ::testing::TestWithParam<StringReadCase> {};

TEST_P(BlobStringReadTest, ReadsWhatIsStored) {
  const StringReadCase &c = GetParam();
  QString text = "not cleared";
  EXPECT_EQ(ReadStringFromBlob(c.Blob, text, c.Offset), c.Consumed);
  EXPECT_EQ(text, c.Text);
}

INSTANTIATE_TEST_SUITE_P(
    StoredBytes, BlobStringReadTest,
    ::testing::Values(
        // a count above 257 is not a string: only the count is passed over
        StringReadCase{"CountAbove257", Hex("2C010000") + QByteArray(300, 'a'), 0, "", 4},
        StringReadCase{"NegativeCount", Hex("FFFFFFFF61"), 0, "", 4},
        StringReadCase{"AtTheEnd", Hex("0400000061626300"), 8, "", 0},
        StringReadCase{"CountCutShort", Hex("0400"), 0, "", 2},
        // the text ends at the first zero byte, the count says how much is consumed
        StringReadCase{"ZeroInside", Hex("05000000610062630078"), 0, "a", 9}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(BlobRoutines, StringCountBeyondTheEndIsADamagedBlob) {
  const QByteArray blob = Hex("0A000000616263"); // ten characters promised, three present
  QString text;
  EXPECT_EQ(ThrownMessage<EBlobRoutines>([&] { ReadStringFromBlob(blob, text, 0); }),
            "StringFromBlob: Unable to read String");
}

TEST(BlobRoutines, FixedSizeValuesAreLittleEndianAndPacked) {
  QByteArray blob;
  int offset = 0;
  offset += WriteBooleanToBlob(blob, true, offset);
  offset += WriteIntegerToBlob(blob, -2, offset);
  offset += WriteSingleToBlob(blob, 1.5f, offset);
  offset += WriteBooleanToBlob(blob, false, offset);
  EXPECT_EQ(offset, 10);
  EXPECT_EQ(blob, Hex("01" "FEFFFFFF" "0000C03F" "00"));

  bool b = false;
  int32_t i = 0;
  float f = 0;
  offset = 0;
  offset += ReadBooleanFromBlob(blob, b, offset);
  offset += ReadIntegerFromBlob(blob, i, offset);
  offset += ReadSingleFromBlob(blob, f, offset);
  EXPECT_EQ(offset, 9);
  EXPECT_TRUE(b);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(f, 1.5f);
}

TEST(BlobRoutines, AnyNonZeroByteReadsAsTrue) {
  bool b = false;
  EXPECT_EQ(ReadBooleanFromBlob(Hex("7F"), b, 0), 1);
  EXPECT_TRUE(b);
}

struct ShortReadCase {
  const char *Name;
  std::function<void(const QByteArray &)> Read;
  const char *Message;
};

void PrintTo(const ShortReadCase &c, std::ostream *os) { *os << c.Name; }

class BlobShortReadTest : public ::testing::TestWithParam<ShortReadCase> {};

TEST_P(BlobShortReadTest, RaisesItsMessage) {
  const QByteArray blob = Hex("010203"); // read at offset 1: two bytes remain
  EXPECT_EQ(ThrownMessage<EBlobRoutines>([&] { GetParam().Read(blob); }), GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BlobShortReadTest,
    ::testing::Values(
        ShortReadCase{"Boolean",
                      [](const QByteArray &blob) { bool v; ReadBooleanFromBlob(blob, v, 3); },
                      "ReadBooleanFromBlob: Unable to read Boolean"},
        ShortReadCase{"Integer",
                      [](const QByteArray &blob) { int32_t v; ReadIntegerFromBlob(blob, v, 1); },
                      "ReadIntegerFromBlob: Unable to read Integer"},
        ShortReadCase{"Single",
                      [](const QByteArray &blob) { float v; ReadSingleFromBlob(blob, v, 1); },
                      "ReadSingleFromBlob: Unable to read Single"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(BlobRoutines, WritingPastTheEndGrowsTheBlobWithZeros) {
  QByteArray blob = Hex("AA");
  EXPECT_EQ(WriteIntegerToBlob(blob, 0x01020304, 3), 4);
  EXPECT_EQ(blob, Hex("AA0000" "04030201"));
  EXPECT_EQ(BlobSize(blob), 7);
}

TEST(BlobRoutines, BytesReadStopAtTheEndAndAdvanceByTheRequest) {
  const QByteArray blob = Hex("0102030405");
  char buffer[8] = {};
  int offset = 3;
  EXPECT_EQ(ReadBlobBytesAdvance(blob, buffer, 8, offset), 2);
  EXPECT_EQ(offset, 11);
  EXPECT_EQ(QByteArray(buffer, 2), Hex("0405"));
  EXPECT_EQ(ReadBlobBytes(blob, buffer, 4, 5), 0);
  EXPECT_EQ(ReadBlobBytes(blob, buffer, 4, -1), 0);

  QByteArray out;
  offset = 2;
  EXPECT_EQ(WriteBlobBytesAdvance(out, "xy", 2, offset), 2);
  EXPECT_EQ(offset, 4);
  EXPECT_EQ(out, QByteArray("\0\0xy", 4));
}

TEST(BlobRoutines, TagRecordLayout) {
  QByteArray blob;
  int offset = 0;
  WriteBlobTag(blob, "TElementColl", 1, offset);
  EXPECT_EQ(offset, 56);
  QByteArray expected(56, '\0');
  expected[0] = 12;
  expected.replace(1, 12, "TElementColl");
  expected[52] = 1;
  EXPECT_EQ(blob, expected);
}

struct TagCase {
  const char *Name;
  QString Written;
  QString Expected;
  bool Found;
};

void PrintTo(const TagCase &c, std::ostream *os) { *os << c.Name; }

class BlobTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(BlobTagTest, MatchesTheExactName) {
  const TagCase &c = GetParam();
  QByteArray blob;
  int offset = 4;
  WriteBlobTag(blob, c.Written, 7, offset);
  int32_t value = -1;
  offset = 4;
  EXPECT_EQ(ReadBlobTag(blob, c.Expected, value, offset), c.Found);
  EXPECT_EQ(offset, c.Found ? 60 : 4);
  EXPECT_EQ(value, c.Found ? 7 : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BlobTagTest,
    ::testing::Values(TagCase{"Same", "TElementColl", "TElementColl", true},
                      TagCase{"OtherCase", "TElementColl", "TElementcoll", false},
                      TagCase{"Prefix", "TElementColl", "TElement", false},
                      TagCase{"Empty", "", "", true},
                      // a long name is cut to 50 characters, so it no longer matches itself
                      TagCase{"LongName", Repeat('n', 60), Repeat('n', 60), false},
                      TagCase{"LongNameCut", Repeat('n', 60), Repeat('n', 50), true}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(BlobRoutines, TagCutShortOrDamagedIsNotFound) {
  QByteArray blob;
  int offset = 0;
  WriteBlobTag(blob, "Tag", 1, offset);
  int32_t value = 0;
  offset = 0;
  EXPECT_FALSE(ReadBlobTag(blob.left(55), "Tag", value, offset));
  blob[0] = char(200); // a length past the name field
  EXPECT_FALSE(ReadBlobTag(blob, "Tag", value, offset));
  EXPECT_EQ(offset, 0);
}

struct DifferCase {
  const char *Name;
  QByteArray A, B;
  bool Differ;
};

void PrintTo(const DifferCase &c, std::ostream *os) { *os << c.Name; }

class BlobsDifferTest : public ::testing::TestWithParam<DifferCase> {};

TEST_P(BlobsDifferTest, ComparesContents) {
  EXPECT_EQ(BlobsDiffer(GetParam().A, GetParam().B), GetParam().Differ);
  EXPECT_EQ(BlobsDiffer(GetParam().B, GetParam().A), GetParam().Differ);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, BlobsDifferTest,
    ::testing::Values(DifferCase{"BothEmpty", {}, {}, false},
                      DifferCase{"OneEmpty", Hex("00"), {}, true},
                      DifferCase{"Same", Hex("010203"), Hex("010203"), false},
                      DifferCase{"LastByte", Hex("010203"), Hex("010204"), true},
                      DifferCase{"Longer", Hex("0102"), Hex("010200"), true}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(BlobRoutines, CountThatCannotFitIsADamagedBlob) {
  const QByteArray blob(12, '\0');
  EXPECT_NO_THROW(CheckBlobCount(blob, 2, 4, 4, "List"));  // 8 bytes after offset 4
  EXPECT_NO_THROW(CheckBlobCount(blob, 0, 4, 12, "List"));
  EXPECT_THROW(CheckBlobCount(blob, 3, 4, 4, "List"), EBlobRoutines);
  EXPECT_THROW(CheckBlobCount(blob, -1, 4, 0, "List"), EBlobRoutines);
  EXPECT_THROW(CheckBlobCount(blob, 0x7FFFFFFF, 8, 0, "List"), EBlobRoutines);
  const QString thrown =
      ThrownMessage<EBlobRoutines>([&] { CheckBlobCount(blob, 1000, 8, 4, "TSomething.LoadFromBlob"); });
  EXPECT_TRUE(thrown.startsWith("TSomething.LoadFromBlob: Damaged blob")) << thrown;
}
