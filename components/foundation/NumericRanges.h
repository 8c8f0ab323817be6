#pragma once

#include "platform/base/Exception.h"

// The range checks of numeric values, which the numeric edits and the user-defined fields
// of the network's elements share: a value read from a table is held to the same rule as one
// typed into an edit.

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
bool ValidationHasLowerLimit(int AValidation);
bool ValidationHasUpperLimit(int AValidation);
