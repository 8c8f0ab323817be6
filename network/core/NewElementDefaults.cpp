#include "network/core/NewElementDefaults.h"

uint8_t &RememberedTransformerOrientation() {
  static uint8_t orientation = 0;
  return orientation;
}
