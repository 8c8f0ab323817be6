#include "office/foundation/DelimitedString.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <gtest/gtest.h>

namespace {

// Runs each test with a known locale and list separator and puts the program's back after.
class DelimitedStringTest : public ::testing::Test {
protected:
  void SetUp() override { QLocale::setDefault(QLocale::c()); }
  void TearDown() override {
    QLocale::setDefault(FSavedLocale);
    SetListSeparator(FSavedSeparator);
  }

private:
  QLocale FSavedLocale;
  QChar FSavedSeparator = ListSeparator();
};

QStringList Fields(const TDelimitedString &ALine) {
  QStringList fields;
  for (int i = 0; i < ALine.Count(); ++i)
    fields.append(ALine.GetStrField(i));
  return fields;
}

struct TParseCase {
  const char *Text;
  QChar Delimiter;
  QStringList Expected;
};

TEST_F(DelimitedStringTest, SplitsLinesIntoFields) {
  const TParseCase cases[] = {
      {"a,,b", u',', {"a", "", "b"}},
      {"a,b,", u',', {"a", "b", ""}},
      {",a", u',', {"", "a"}},
      {",", u',', {"", ""}},
      {"a, b ,c", u',', {"a", "b", "c"}},
      {"  a,b \r\n", u',', {"a", "b"}},
      {"\"x,y\",z", u',', {"x,y", "z"}},
      {"\" x,y \", z", u',', {"x,y", "z"}},
      {"\"a\"\"b\"\"c\",d", u',', {"a\"b\"c", "d"}},
      {"\"\"", u',', {""}},
      {"a,\"\"", u',', {"a", ""}},
      // A blank after the closing qualifier keeps the field open up to the qualifier that
      // ends the line.
      {"\"x\" ,\"y\"", u',', {"x\" ,\"y"}},
      {"\"x\"abc\",z", u',', {"x\"abc", "z"}},
      {"a\t\tb", u'\t', {"a", "", "b"}},
      {"\ta\tb\t", u'\t', {"a", "b"}},
      {"a\t b", u'\t', {"a", "b"}},
      {"a  b", u' ', {"a", "", "b"}},
      {"a;b,c", u';', {"a", "b,c"}},
      {"", u',', {}},
  };
  for (const TParseCase &c : cases) {
    TDelimitedString line;
    line.SetDelimiter(c.Delimiter);
    line.SetText(QString::fromUtf8(c.Text));
    EXPECT_EQ(Fields(line), c.Expected) << c.Text;
  }
}

TEST_F(DelimitedStringTest, MissingClosingQualifierKeepsEarlierFieldsAndText) {
  const struct {
    const char *Text;
    QStringList Before;
  } cases[] = {
      {"\"x\" ,y", {}},
      {"\"abc", {}},
      {"a,\"", {"a"}},
      {"a,b,\"c", {"a", "b"}},
  };
  for (const auto &c : cases) {
    TDelimitedString line;
    try {
      line.SetText(QString::fromUtf8(c.Text));
      ADD_FAILURE() << c.Text << " parsed";
    } catch (const EDelimitedString &e) {
      EXPECT_EQ(e.Message(), "Text Qualifier is missing") << c.Text;
    }
    EXPECT_EQ(line.Text(), QString::fromUtf8(c.Text)) << c.Text;
    EXPECT_EQ(Fields(line), c.Before) << c.Text;
  }
}

TEST_F(DelimitedStringTest, EmptyWhenNoFieldHoldsText) {
  const struct {
    const char *Text;
    bool Empty;
  } cases[] = {{"", true}, {",,", true}, {"\" \",", true}, {"a", false}, {",,b", false}};
  for (const auto &c : cases) {
    TDelimitedString line;
    line.SetText(QString::fromUtf8(c.Text));
    EXPECT_EQ(line.Empty(), c.Empty) << c.Text;
  }
}

TEST_F(DelimitedStringTest, ChangingDelimiterOrQualifierParsesAgain) {
  TDelimitedString line;
  line.SetText("'a,b';c;d,e");
  EXPECT_EQ(Fields(line), QStringList({"'a", "b';c;d", "e"}));
  line.SetDelimiter(u';');
  EXPECT_EQ(Fields(line), QStringList({"'a,b'", "c", "d,e"}));
  line.SetTextQualifier(u'\'');
  EXPECT_EQ(Fields(line), QStringList({"a,b", "c", "d,e"}));
}

TEST_F(DelimitedStringTest, SettingTheSameDelimiterOrQualifierDoesNotParseAgain) {
  TDelimitedString line;
  line.SetText("a,b");
  line.SetStrField(0, " x ");
  ASSERT_EQ(line.Text(), " x ,b");
  line.SetDelimiter(u',');
  line.SetTextQualifier(u'"');
  EXPECT_EQ(line.GetStrField(0), " x ");
}

TEST_F(DelimitedStringTest, SettersRebuildTheText) {
  const struct {
    const char *Line;
    int Index;
    const char *Value;
    const char *Rebuilt;
  } cases[] = {
      {"a", 0, "x,y", "\"x,y\""}, {"a", 0, "x\"y", "x\"y"},           {"a,b", 1, "x\"y,z", "a,\"x\"\"y,z\""},
      {"a,b,c", 1, "", "a,,c"},   {"\"p,q\",b", 1, "c", "\"p,q\",c"},
  };
  for (const auto &c : cases) {
    TDelimitedString line;
    line.SetText(QString::fromUtf8(c.Line));
    line.SetStrField(c.Index, QString::fromUtf8(c.Value));
    EXPECT_EQ(line.Text(), QString::fromUtf8(c.Rebuilt)) << c.Line;
    TDelimitedString reread;
    reread.SetText(line.Text());
    EXPECT_EQ(reread.GetStrField(c.Index), QString::fromUtf8(c.Value)) << c.Line;
  }
}

TEST_F(DelimitedStringTest, IndexChecks) {
  const struct {
    const char *Line;
    int Index;
    const char *Message;
  } cases[] = {
      {"", 0, "Line does not contain any fields"},
      {"", -1, "Line does not contain any fields"},
      {"a,b", 2, "Index exceeds maximum value: Index = 2, Maximum = 1"},
      {"a,b", -1, "List index out of bounds (-1)"},
  };
  for (const auto &c : cases) {
    TDelimitedString line;
    line.SetText(c.Line);
    try {
      line.GetStrField(c.Index);
      ADD_FAILURE() << c.Line << " " << c.Index;
    } catch (const EDelimitedString &e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    EXPECT_THROW(line.SetIntField(c.Index, 1), EDelimitedString);
    EXPECT_EQ(line.Text(), c.Line);
  }
}

TEST_F(DelimitedStringTest, BooleanFields) {
  const struct {
    const char *Field;
    bool Value;
  } cases[] = {{"YES", true},    {"true", true}, {"1", true},  {"-1", true}, {"y", true},   {"T", true},
               {"False", false}, {"0", false},   {"N", false}, {"f", false}, {"no", false}, {"", false}};
  for (const auto &c : cases) {
    TDelimitedString line;
    line.SetText(QStringLiteral("x,") + c.Field);
    EXPECT_EQ(line.GetBooleanField(1), c.Value) << c.Field;
  }
  TDelimitedString line;
  line.SetText("2");
  try {
    line.GetBooleanField(0);
    ADD_FAILURE();
  } catch (const EDelimitedString &e) {
    EXPECT_EQ(e.Message(), "Error converting field number 0: Value is not boolean (2).");
  }
  line.SetBooleanField(0, true);
  EXPECT_EQ(line.Text(), "-1");
  line.SetBooleanField(0, false);
  EXPECT_EQ(line.Text(), "0");
}

TEST_F(DelimitedStringTest, IntegerFields) {
  TDelimitedString line;
  line.SetText(",42,-7,1.5,3000000000,abc");
  EXPECT_EQ(line.GetIntField(0), 0);
  EXPECT_EQ(line.GetIntField(1), 42);
  EXPECT_EQ(line.GetIntField(2), -7);
  for (int index : {3, 4, 5}) {
    try {
      line.GetIntField(index);
      ADD_FAILURE() << index;
    } catch (const EDelimitedString &e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error converting field number %1: ").arg(index)))
          << e.what();
      EXPECT_TRUE(e.Message().contains(line.GetStrField(index))) << e.what();
    }
  }
  line.SetIntField(0, -12);
  EXPECT_TRUE(line.Text().startsWith("-12,42"));
}

TEST_F(DelimitedStringTest, RealFieldsFollowTheLocale) {
  TDelimitedString line;
  line.SetDelimiter(u';');
  line.SetText(";1.5;-2.5e-3;1,000.5;abc");
  EXPECT_EQ(line.GetFloatField(0), 0.0);
  EXPECT_EQ(line.GetFloatField(1), 1.5);
  EXPECT_EQ(line.GetFloatField(2), -0.0025);
  EXPECT_THROW(line.GetFloatField(3), EDelimitedString);
  EXPECT_THROW(line.GetFloatField(4), EDelimitedString);

  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  line.SetText("1,5;2.5");
  EXPECT_EQ(line.GetFloatField(0), 1.5);
  EXPECT_THROW(line.GetFloatField(1), EDelimitedString);
  line.SetFloatField(1, -0.25);
  EXPECT_EQ(line.Text(), "1,5;-0,25");
}

TEST_F(DelimitedStringTest, RealFieldsReadBackWhatWasWritten) {
  for (double value : {0.1, -2.5e-7, 1e20, 123456789.125, 0.0}) {
    TDelimitedString line;
    line.SetText("a");
    line.SetFloatField(0, value);
    EXPECT_EQ(line.GetFloatField(0), value) << line.Text();
  }
}

TEST_F(DelimitedStringTest, NumericFieldsUseThePlainSyntax) {
  const struct {
    const char *Field;
    bool Numeric;
  } cases[] = {{"1", true},      {"-1.5", true},   {"+.5", true},  {"2.", true},   {"1e5", true},
               {"1.5E-3", true}, {"1,5", false},   {"", false},    {"abc", false}, {"1e", false},
               {".", false},     {"1.2.3", false}, {"0x1F", false}};
  for (const auto &c : cases) {
    TDelimitedString line;
    line.SetDelimiter(u';');
    line.SetText(QStringLiteral("x;") + c.Field);
    EXPECT_EQ(line.FieldIsNumeric(1), c.Numeric) << c.Field;
    EXPECT_EQ(line.FieldIsEmpty(1), *c.Field == 0) << c.Field;
  }
}

TEST_F(DelimitedStringTest, DatesAndTimesInTheLocaleForm) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  TDelimitedString line;
  line.SetText("a,b,13/12/2026 14:05:09,nonsense");
  line.SetDateField(0, QDate(2026, 1, 2));
  line.SetTimeField(1, QTime(14, 5, 9));
  EXPECT_EQ(line.Text(), "02/01/2026,14:05:09,13/12/2026 14:05:09,nonsense");
  EXPECT_EQ(line.GetDateField(0), QDate(2026, 1, 2));
  EXPECT_EQ(line.GetTimeField(1), QTime(14, 5, 9));
  EXPECT_EQ(line.GetDateField(2), QDate(2026, 12, 13));
  EXPECT_EQ(line.GetTimeField(2), QTime(14, 5, 9));
  EXPECT_THROW(line.GetDateField(3), EDelimitedString);
}

TEST_F(DelimitedStringTest, ShortDatesKeepTheirCentury) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TDelimitedString line;
  line.SetText("a");
  line.SetDateField(0, QDate(2026, 1, 2));
  EXPECT_EQ(line.GetDateField(0), QDate(2026, 1, 2)) << line.Text();
}

TEST_F(DelimitedStringTest, NewLinesTakeTheProgramListSeparator) {
  EXPECT_EQ(TDelimitedString().Delimiter(), u',');
  SetListSeparator(u';');
  TDelimitedString line;
  line.SetText("a,b;c");
  EXPECT_EQ(Fields(line), QStringList({"a,b", "c"}));
}

} // namespace
