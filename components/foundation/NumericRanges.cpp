/*
 * Checks a number against one of nine kinds of range and raises EqvNumericEdit with a readable
 * message when it fails. The kind indexes a table that pairs each test with its message and the
 * limits that message names. Two further functions tell which limits a kind uses.
 */
#include "components/foundation/NumericRanges.h"

#include "foundation/Utils.h"

namespace {

enum TLimits { lmNone, lmMin, lmMax, lmBoth };

struct TRangeRule {
  // Receives both limits whatever the kind; one-sided rules ignore the other.
  bool (*Passes)(double v, double lo, double hi);
  const char *Message; // %1 and %2 stand for the limits the message names
  TLimits Limits;
};

// The rows must stay in the order of TNumericEditValidation, because the kind is used directly as
// the index. Kind 3, for example, is the row lo < v && v <= hi: with limits 0 and 10 it rejects 0
// and accepts 10.
const TRangeRule RangeRules[NumericEditValidationCount] = {
    {[](double, double, double) { return true; }, "", lmNone},
    {[](double v, double lo, double hi) { return lo < v && v < hi; },
     "Please enter a value that is between %1 and %2", lmBoth},
    {[](double v, double lo, double hi) { return lo <= v && v <= hi; },
     "Please enter a value that is between or equal to %1 and %2", lmBoth},
    {[](double v, double lo, double hi) { return lo < v && v <= hi; },
     "Please enter a value that is greater than %1 and less than or equal to %2", lmBoth},
    {[](double v, double lo, double hi) { return lo <= v && v < hi; },
     "Please enter a value that is greater than or equal to %1 and less than %2", lmBoth},
    {[](double v, double lo, double) { return v > lo; }, "Please enter a value that is greater than %1", lmMin},
    {[](double v, double lo, double) { return v >= lo; },
     "Please enter a value that is greater than or equal to %1", lmMin},
    {[](double v, double, double hi) { return v < hi; }, "Please enter a value that is less than %1", lmMax},
    {[](double v, double, double hi) { return v <= hi; }, "Please enter a value that is less than or equal to %1",
     lmMax},
};

QString RangeLimitText(double limit) { return FloatToGeneral(limit, 6); }

} // namespace

void ValidateRange(int AValidation, double AValue, double AMin, double AMax) {
  // Guards the table index; an unknown kind accepts the value.
  if (AValidation < 0 || AValidation >= NumericEditValidationCount)
    return;
  const TRangeRule &rule = RangeRules[AValidation];
  if (rule.Passes(AValue, AMin, AMax))
    return;
  QString message = QString::fromLatin1(rule.Message);
  switch (rule.Limits) {
  case lmBoth:
    // Both limits go in with one call, %1 taking the minimum and %2 the maximum.
    message = message.arg(RangeLimitText(AMin), RangeLimitText(AMax));
    break;
  case lmMin:
    message = message.arg(RangeLimitText(AMin));
    break;
  case lmMax:
    message = message.arg(RangeLimitText(AMax));
    break;
  // Not reached in practice, since the rule without limits passes every value.
  case lmNone:
    break;
  }
  throw EqvNumericEdit(message);
}

// Compares enum positions, so a new kind inserted into the enum can change the answer here and in
// ValidationHasUpperLimit.
bool ValidationHasLowerLimit(int AValidation) { return AValidation >= nvBetweenMinMax && AValidation <= nvGtEquMin; }

bool ValidationHasUpperLimit(int AValidation) {
  return (AValidation >= nvBetweenMinMax && AValidation <= nvGtOrEqMinLtMax) || AValidation == nvLtMax ||
         AValidation == nvLtEquMax;
}
