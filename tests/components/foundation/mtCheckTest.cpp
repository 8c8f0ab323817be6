#include "components/foundation/mtCheck.h"

#include "tests/support/ScopedCLocale.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

// The messages show reals with the locale's separator; these cases are written with ".".
class MtCheckTest : public ::testing::Test {
  TScopedCLocale FLocale;
};

// The message of the failure, or "passed".
QString Outcome(const std::function<void()> &ATest) {
  try {
    ATest();
  } catch (const EmtCheckFailed &e) {
    return e.Message();
  }
  return QStringLiteral("passed");
}

} // namespace

TEST_F(MtCheckTest, RulesAndMessages) {
  const struct {
    const char *Name;
    std::function<void()> Test;
    const char *Outcome;
  } cases[] = {
      {"between int, the worked example", [] { TmtCheck::MustBeBetweenInt(7, 1, 5, "Tap", "", "", "T1"); },
       "T1 : Tap (7) failed test: Must be between or equal to (1) and (5)"},
      {"between int at lower end", [] { TmtCheck::MustBeBetweenInt(1, 1, 5, "Tap", "", "", "T1"); }, "passed"},
      {"between int at upper end", [] { TmtCheck::MustBeBetweenInt(5, 1, 5, "Tap", "", "", "T1"); }, "passed"},
      {"between int below", [] { TmtCheck::MustBeBetweenInt(0, 1, 5, "", "Min", "Max", ""); },
       "(0) failed test: Must be between or equal to Min (1) and Max (5)"},
      {"strictly between at lower end",
       [] { TmtCheck::MustBeStrictlyBetweenFloat(1, 1, 2, "R", "", "", ""); },
       "R (1) failed test: Must be between (1) and (2)"},
      {"strictly between at upper end",
       [] { TmtCheck::MustBeStrictlyBetweenFloat(2, 1, 2, "R", "", "", ""); },
       "R (2) failed test: Must be between (1) and (2)"},
      {"strictly between inside", [] { TmtCheck::MustBeStrictlyBetweenFloat(1.5, 1, 2, "R", "", "", ""); },
       "passed"},
      {"between float a hair above upper",
       [] { TmtCheck::MustBeBetweenFloat(2.000001, 1, 2, "X", "", "", ""); }, "passed"},
      {"at least float 1e-7 below", [] { TmtCheck::MustBeAtLeastFloat(100 * (1 - 1e-7), 100, "kV", "", ""); },
       "passed"},
      {"at least float 1e-5 below", [] { TmtCheck::MustBeAtLeastFloat(100 * (1 - 1e-5), 100, "kV", "Rated", "Bus"); },
       "Bus : kV (99.999) failed test: Must be greater than or equal to Rated (100)"},
      {"greater float equal", [] { TmtCheck::MustBeGreaterFloat(3, 3, "Z", "", ""); },
       "Z (3) failed test: Must be greater than (3)"},
      {"greater int equal", [] { TmtCheck::MustBeGreaterInt(3, 3, "N", "", ""); },
       "N (3) failed test: Must be greater than (3)"},
      {"at least int", [] { TmtCheck::MustBeAtLeastInt(2, 3, "N", "", ""); },
       "N (2) failed test: Must be greater than or equal to (3)"},
      {"at most int", [] { TmtCheck::MustBeAtMostInt(4, 3, "N", "", ""); },
       "N (4) failed test: Must be less than or equal to (3)"},
      {"at most float within tolerance", [] { TmtCheck::MustBeAtMostFloat(3.0000001, 3, "N", "", ""); }, "passed"},
      {"at most float", [] { TmtCheck::MustBeAtMostFloat(3.5, 3, "N", "", ""); },
       "N (3.5) failed test: Must be less than or equal to (3)"},
      {"equal int", [] { TmtCheck::MustBeEqualInt(2, 3, "Phases", "", "Line"); },
       "Line : Phases (2) failed test: Must be Equal to (3)"},
      {"not equal int", [] { TmtCheck::MustNotEqualInt(0, 0, "Poles", "", ""); },
       "Poles (0) failed test: Must not be Equal to (0)"},
      {"equal float within its tolerance", [] { TmtCheck::MustBeEqualFloat(1.0, 1.2, "F", "", "", 0.5); },
       "passed"},
      {"equal float outside its tolerance", [] { TmtCheck::MustBeEqualFloat(1.0, 1.01, "F", "", "", 0); },
       "F (1) failed test: Must be Equal to (1.01)"},
      {"one of empty list", [] { TmtCheck::MustBeOneOf(3, {}, "Code"); }, "passed"},
      {"one of", [] { TmtCheck::MustBeOneOf(3, {1, 2, 4}, "Code"); },
       "Code (3) failed test: Must be equal to one of the following values 1, 2, 4"},
      {"true without names", [] { TmtCheck::MustBeTrue(false, "", ""); },
       "Unnamed Value failed test: Must be True"},
      {"true with message", [] { TmtCheck::MustBeTrue(false, "Earthed", "Neutral must be earthed"); },
       "Earthed failed test: Neutral must be earthed"},
      {"false", [] { TmtCheck::MustBeFalse(true, "Open", ""); }, "Open failed test: Must be False"},
      {"five significant digits", [] { TmtCheck::MustBeGreaterFloat(0, 0.000123456, "", "", ""); },
       "(0) failed test: Must be greater than (0.00012346)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Outcome(c.Test), QString(c.Outcome)) << c.Name;
}
