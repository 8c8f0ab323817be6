#pragma once

#include "platform/base/Exception.h"

// Raised by the range check of the numeric edits; carries the message the user sees.
KAVRO_EXCEPTION(EqvNumericEdit, Exception)

// The range check of a numeric edit. Kinds 1 to 6 have a lower limit, kinds 1 to 4, 7 and 8
// an upper limit.
enum TNumericEditValidation {
  nvNone,
  nvBetweenMinMax,
  nvBetweenOrEquMinMax,
  nvGtMinLtOrEquMax,
  nvGtOrEqMinLtMax,
  nvGtMin,
  nvGtEquMin,
  nvLtMax,
  nvLtEquMax,
};
constexpr int NumericEditValidationCount = nvLtEquMax + 1;

// Raises EqvNumericEdit with the message of the kind when AValue fails it; a kind outside the
// list checks nothing.
void ValidateRange(int AValidation, double AValue, double AMin, double AMax);
