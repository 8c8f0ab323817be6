#pragma once

#include "foundation/ElementTypes.h"

// The type code of an induction machine's cable row: its own (1795), except that an induction
// generator saved before data version 6 may hold its cable under the synchronous machine's code
// (2051) and keeps it there. hasOwn and hasLegacy: whether the machine's rows hold a cable of
// each code; the machine's own code is looked for first.
constexpr int InductionMachineCableTypecode(bool generator, double dataVersion, bool hasOwn, bool hasLegacy) {
  constexpr double FirstVersionOfOwnCode = 6;
  const bool legacy = generator && dataVersion < FirstVersionOfOwnCode && !hasOwn && hasLegacy;
  return NestedTypecode(legacy ? tcSynchronousMachine : tcInductionMachine, tcCable);
}
