#include "network/core/ShuntTypes.h"

#include <algorithm>

namespace {

constexpr int MVACaption = 31;

// By shunt type 1 to 22.
constexpr TShuntTypeLabels ShuntLabels[ShuntKindCount] = {
    {30, 40, 60, 70, 96, 97, false, true},   {30, 41, 60, 70, 96, 0, false, true},
    {31, 41, 60, 70, 98, 0, false, true},    {31, 42, 60, 70, 98, 96, false, true},
    {32, 43, 60, 70, 99, 100, false, true},  {32, 41, 60, 70, 99, 0, false, true},
    {33, 41, 60, 70, 101, 0, false, true},   {33, 44, 60, 70, 101, 99, false, true},
    {34, 45, 60, 70, 104, 0, true, true},    {35, 46, 61, 71, 104, 0, true, true},
    {34, 45, 60, 70, 104, 0, true, true},    {35, 46, 61, 71, 104, 0, true, true},
    {36, 47, 62, 72, 104, 0, true, true},    {37, 48, 63, 73, 105, 0, true, true},
    {38, 49, 64, 74, 105, 0, true, true},    {37, 48, 63, 73, 105, 0, true, true},
    {38, 49, 64, 74, 105, 0, true, true},    {39, 50, 65, 75, 105, 0, true, true},
    {90, 91, 60, 70, 103, 0, false, true},   {92, 93, 60, 70, 102, 0, false, true},
    {94, 95, 60, 70, 96, 0, false, true},    {0, 0, 0, 0, MVACaption, 0, false, false}};

} // namespace

const TShuntTypeLabels &ShuntTypeLabels(int shuntType) {
  return ShuntLabels[std::clamp(shuntType, 1, ShuntKindCount) - 1];
}
