#pragma once

#include "blox/core/bCreate.h"
#include "blox/model/BlockKinds.h"

#include <array>

// Puts the constructors of the one-input, summer, signal, two-input, selector, delay and
// limiter kinds into the registry's table as it is made.
void AddBlockKindsI(std::array<TBlockConstructor, LastBlockCode + 1> &AConstructors);
