#pragma once

#include <cstdint>

// The drawing orientation the transformer handler gives a transformer being added; the user
// turns it while placing, and choosing a transformer variant starts again from 0.
uint8_t &RememberedTransformerOrientation();
