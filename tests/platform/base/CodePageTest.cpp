#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

struct CodePageCase {
  QByteArray Bytes;
  QString Text;
};

void PrintTo(const CodePageCase &c, std::ostream *os) { *os << c.Bytes.toHex().constData(); }

class CodePageTest : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageTest, ConvertsBothWays) {
  const CodePageCase &c = GetParam();
  EXPECT_EQ(FromWindows1252(c.Bytes), c.Text);
  EXPECT_EQ(ToWindows1252(c.Text), c.Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, CodePageTest,
    ::testing::Values(CodePageCase{"abc", "abc"},
                      CodePageCase{"\x80", QString(QChar(0x20AC))},           // euro sign
                      CodePageCase{"\x8A\x9F", QString::fromUtf16(u"\u0160\u0178")},
                      CodePageCase{"\x96\x97", QString::fromUtf16(u"\u2013\u2014")},
                      CodePageCase{"\xB0\xE9\xFF", QString::fromUtf16(u"\u00B0\u00E9\u00FF")},
                      CodePageCase{"\x81\x8D\x8F\x90\x9D", // undefined bytes survive
                                   QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")}));

TEST(CodePage, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
  EXPECT_EQ(ToWindows1252(QString::fromUtf16(u"a\u03A9b")), QByteArray("a?b"));
  EXPECT_EQ(ToWindows1252(QString::fromUtf16(u"\U0001F600")), QByteArray("?"));
  EXPECT_EQ(ToWindows1252(QString(QChar(0xD800)) + "a" + QChar(0xDC00)), QByteArray("?a?")); // halves of broken pairs
  EXPECT_EQ(ToWindows1252(QString(QChar(0x0080))), QByteArray("?")); // a C1 control the page maps elsewhere
}

TEST(CodePage, EveryByteSurvivesARoundTrip) {
  QByteArray all;
  for (int b = 0; b < 256; ++b)
    all.append(char(b));
  EXPECT_EQ(ToWindows1252(FromWindows1252(all)), all);
}

// The ASCII start of a text is taken eight characters at a time: a character above ASCII
// ends it wherever it stands, in a block of eight or after one, and characters whose low byte
// alone would pass for ASCII (U+0141, U+FF41) end it too.
TEST(CodePage, TheAsciiPrefixEndsAtTheFirstOtherCharacter) {
  const QString ascii = QStringLiteral("abcdefghijklmnopqrstuvw\x7F");
  char out[32];
  ASSERT_EQ(CopyAsciiPrefix(out, ascii), ascii.size());
  EXPECT_EQ(QByteArray(out, ascii.size()), ascii.toLatin1());
  for (const char16_t other : {u'\u0080', u'\u00FF', u'\u0100', u'\u0141', u'\uFF41'})
    for (const qsizetype at : {0, 1, 7, 8, 9, 15, 16, 23}) {
      QString text = ascii;
      text[at] = QChar(other);
      ASSERT_EQ(CopyAsciiPrefix(out, text), at) << int(other) << " at " << at;
      EXPECT_EQ(QByteArray(out, at), ascii.left(at).toLatin1());
      EXPECT_EQ(ToWindows1252(text), ToWindows1252(ascii.left(at)) + ToWindows1252(text.sliced(at)));
    }
}
