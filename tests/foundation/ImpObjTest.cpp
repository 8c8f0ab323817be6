#include "foundation/ImpObj.h"

#include "office/foundation/DelimitedString.h"
#include "tests/support/ScopedCLocale.h"

#include <gtest/gtest.h>

namespace {

TDelimitedString Line(const QString &AText) {
  TDelimitedString line;
  line.SetDelimiter(',');
  line.SetText(AText);
  return line;
}

class ImpObjTest : public ::testing::Test {
protected:
  void SetUp() override {
    Obj.LineNumber = 12;
    Obj.FieldError = false;
    Obj.CheckError = false;
  }

  TImpObj Obj;

private:
  TScopedCLocale FLocale;
};

} // namespace

TEST_F(ImpObjTest, StartsWithBothFlagsRaised) {
  const TImpObj fresh;
  EXPECT_TRUE(fresh.FieldError);
  EXPECT_TRUE(fresh.CheckError);
  EXPECT_FALSE(fresh.Saved);
  EXPECT_TRUE(fresh.Errors.isEmpty());
}

TEST_F(ImpObjTest, FailedReadBecomesAnErrorLineAndTheNeutralValue) {
  const TDelimitedString line = Line("T1,400,1.5,x,maybe,#00FF00,");
  EXPECT_EQ(Obj.ReadIntField(line, 1, "Rating"), 400);
  EXPECT_TRUE(Obj.Errors.isEmpty());
  EXPECT_FALSE(Obj.FieldError);

  EXPECT_EQ(Obj.ReadIntField(line, 2, "Rating"), 0);
  ASSERT_EQ(Obj.Errors.size(), 1);
  EXPECT_TRUE(Obj.Errors[0].startsWith("Error on line (12): Rating: ")) << Obj.Errors[0];
  EXPECT_TRUE(Obj.Errors[0].contains("'1.5'"));
  EXPECT_TRUE(Obj.FieldError);
  EXPECT_FALSE(Obj.CheckError);

  EXPECT_DOUBLE_EQ(Obj.ReadFloatField(line, 2, "R"), 1.5);
  EXPECT_EQ(Obj.ReadFloatField(line, 3, "R"), 0.0);
  EXPECT_FALSE(Obj.ReadBooleanField(line, 4, "Closed"));
  EXPECT_EQ(Obj.ReadColourField(line, 5, "Colour"), 0x00FF00);
  EXPECT_EQ(Obj.ReadColourField(line, 0, "Colour"), 0);
  EXPECT_EQ(Obj.ReadIntField(line, 40, "Far"), 0);
  EXPECT_EQ(Obj.Errors.size(), 4);
  EXPECT_TRUE(Obj.Errors.last().startsWith("Error on line (12): Far: "));
}

TEST_F(ImpObjTest, FloatDefaultForAnEmptyFieldOnly) {
  const TDelimitedString line = Line("a,,2.5");
  EXPECT_DOUBLE_EQ(Obj.ReadFloatFieldOrDefault(line, 1, 9.5, "X"), 9.5);
  EXPECT_DOUBLE_EQ(Obj.ReadFloatFieldOrDefault(line, 2, 9.5, "X"), 2.5);
  EXPECT_EQ(Obj.ReadFloatFieldOrDefault(line, 0, 9.5, "X"), 0.0);
  EXPECT_EQ(Obj.Errors.size(), 1);
  // An index beyond the line is the caller's mistake and reaches the caller.
  EXPECT_THROW(Obj.ReadFloatFieldOrDefault(line, 7, 9.5, "X"), Exception);
}

TEST_F(ImpObjTest, FieldCount) {
  Obj.ExpectedFieldCount = 7;
  EXPECT_FALSE(Obj.CheckFieldCount(Line("1,2,3,4,5")));
  ASSERT_EQ(Obj.Errors.size(), 1);
  EXPECT_EQ(Obj.Errors[0], "Error on line (12): Incorrect number of fields. 5 found. 7 expected.");
  EXPECT_TRUE(Obj.FieldError);
  EXPECT_TRUE(Obj.CheckFieldCount(Line("1,2,3,4,5,6,7,8,9")));
  EXPECT_EQ(Obj.Errors.size(), 1);
}

TEST_F(ImpObjTest, MaximumLength) {
  Obj.CheckMaxLength("ABCDEFGHIJKLM", 12, "Key name");
  Obj.CheckMaxLength("ABCDEFGHIJKLM", 12, "");
  Obj.CheckMaxLength("ABCDEFGHIJKL", 12, "Key name");
  EXPECT_EQ(Obj.Errors, (QStringList{
                            "Error on line (12): Key name (ABCDEFGHIJKLM) exceeds maximum number of characters (12)",
                            "Error on line (12): Maximum number of characters(12) exceeded",
                        }));
  EXPECT_TRUE(Obj.CheckError);
  EXPECT_FALSE(Obj.FieldError);
}

TEST_F(ImpObjTest, ValueChecksAddTheTestMessageWithoutContext) {
  Obj.CheckIntInRange(3, 1, 5, "Tap", "", "");
  Obj.CheckRealAtLeast(10, 10.00001, "kV", "");
  EXPECT_TRUE(Obj.Errors.isEmpty());
  EXPECT_FALSE(Obj.CheckError);

  Obj.CheckIntInRange(7, 1, 5, "Tap", "", "");
  Obj.CheckIntInList(3, {1, 2, 4}, "Code");
  Obj.CheckIsTrue(false, "", "");
  Obj.CheckRealEqual(1, 1.01, "F", "");
  EXPECT_EQ(Obj.Errors, (QStringList{
                            "Error on line (12): Tap (7) failed test: Must be between or equal to (1) and (5)",
                            "Error on line (12): Code (3) failed test: Must be equal to one of the following values 1, 2, 4",
                            "Error on line (12): Unnamed Value failed test: Must be True",
                            "Error on line (12): F (1) failed test: Must be Equal to (1.01)",
                        }));
  EXPECT_TRUE(Obj.CheckError);
  EXPECT_FALSE(Obj.FieldError);
}

TEST(VersionNumbersTest, Comparison) {
  const struct {
    const char *A, *B;
    int Expected;
  } cases[] = {
      {"3.10.0", "3.9.5", 1}, {"3.9.5", "3.10.0", -1}, {"1.2.3", "1.2.3", 0},
      {"2.0.0", "10.0.0", -1}, {"1.2.10", "1.2.9", 1}, {"1..2.3", "1.2.3", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CompareVersionNumbers(c.A, c.B), c.Expected) << c.A << " vs " << c.B;
  EXPECT_THROW(CompareVersionNumbers("3.x.0", "3.1.0"), EImpObj);
  EXPECT_THROW(CompareVersionNumbers("3.1", "3.1.0"), EImpObj);
}

TEST(VersionNumbersTest, Validation) {
  const struct {
    const char *Text;
    bool Valid;
    const char *Message;
  } cases[] = {
      {"3.1", false, "Version Number must contain three numbers - 3.1"},
      {"3.1.2.4", false, "Version Number must contain three numbers - 3.1.2.4"},
      {"3.1.x", false, "Version Number should only contain integer numbers - 3.1.x"},
      {"1..2.3", true, "unchanged"},
      {"3.2.1", true, "unchanged"},
  };
  for (const auto &c : cases) {
    QString message = "unchanged";
    EXPECT_EQ(ValidateVersionNumber(c.Text, message), c.Valid) << c.Text;
    EXPECT_EQ(message, QString(c.Message));
  }
}

TEST(VersionNumbersTest, FromProductTitle) {
  const struct {
    const char *Title, *Version;
  } cases[] = {{"KAVRO V3.2.1", "3.2.1"}, {"KAVRO V3.2", "0.0.0"}, {"Kavro V3.2.1", "0.0.0"}, {"", "0.0.0"}};
  for (const auto &c : cases)
    EXPECT_EQ(VersionFromProductTitle(c.Title), QString(c.Version)) << c.Title;
}

TEST(VersionNumbersTest, LineErrorText) { EXPECT_EQ(FormatLineError(3, "Bad"), "Error on line (3): Bad"); }
