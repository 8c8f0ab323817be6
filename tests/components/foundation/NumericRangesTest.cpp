#include "components/foundation/NumericRanges.h"

#include <gtest/gtest.h>

struct RangeCase {
  int Validation;
  double Value, Min, Max;
  const char *Message; // empty when the value passes
};

void PrintTo(const RangeCase &c, std::ostream *os) { *os << "kind " << c.Validation << " value " << c.Value; }

class ValidateRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ValidateRangeTest, PassesOrNamesTheLimits) {
  const RangeCase &c = GetParam();
  QString message;
  try {
    ValidateRange(c.Validation, c.Value, c.Min, c.Max);
  } catch (const EqvNumericEdit &e) {
    message = e.Message();
  }
  EXPECT_EQ(message, QString::fromLatin1(c.Message));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ValidateRangeTest,
    ::testing::Values(
        RangeCase{nvNone, -1e9, 0, 0, ""},
        RangeCase{nvBetweenOrEquMinMax, 10, 1, 10, ""},
        RangeCase{nvBetweenOrEquMinMax, 11, 1, 10, "Please enter a value that is between or equal to 1 and 10"},
        RangeCase{nvBetweenMinMax, 1, 1, 2, "Please enter a value that is between 1 and 2"},
        RangeCase{nvGtMinLtOrEquMax, 2, 1, 2, ""},
        RangeCase{nvGtMinLtOrEquMax, 1, 1, 2,
                  "Please enter a value that is greater than 1 and less than or equal to 2"},
        RangeCase{nvGtOrEqMinLtMax, 2, 1, 2,
                  "Please enter a value that is greater than or equal to 1 and less than 2"},
        RangeCase{nvGtMin, 0.5, 0.5, 0, "Please enter a value that is greater than 0.5"},
        RangeCase{nvGtEquMin, 0.5, 0.5, 0, ""},
        RangeCase{nvGtEquMin, 0.4, 0.5, 0, "Please enter a value that is greater than or equal to 0.5"},
        RangeCase{nvLtMax, 3, 0, 3, "Please enter a value that is less than 3"},
        RangeCase{nvLtEquMax, 3.0000001, 0, 3, "Please enter a value that is less than or equal to 3"},
        RangeCase{nvLtEquMax, 1e7, 0, 1234567, "Please enter a value that is less than or equal to 1.23457E6"}));
