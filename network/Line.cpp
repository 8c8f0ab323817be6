#include "network/Line.h"

TLine::TLine(int32_t typecode) : TElement_2_1(typecode) {}
