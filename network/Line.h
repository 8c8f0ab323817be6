#pragma once

#include "network/Element_2_1.h"

// The handler of overhead lines.
class TLine : public TElement_2_1 {
public:
  explicit TLine(int32_t typecode);
};
