#pragma once

#include "blox/core/bCreate.h"
#include "blox/model/BlockKinds.h"

#include <array>

// Puts the constructors of the curve, function, formula, Thevenin, two-dimensional table,
// initial-value, time, gas-turbine and wind-turbine kinds into the registry's table as it is
// made.
void AddBlockKindsII(std::array<TBlockConstructor, LastBlockCode + 1> &AConstructors);
