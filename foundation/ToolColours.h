#pragma once

#include "components/foundation/ColourConversions.h"

// The maker's colour (red 0, green 71, blue 136), in which the small programs' about boxes
// paint their title.
inline constexpr TColor GetCorporateColour() { return TColor(0x884700); }
