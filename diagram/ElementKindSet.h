#pragma once

#include "foundation/ElementTypes.h"

#include <array>
#include <cstdint>
#include <initializer_list>

// A set of element kinds as the forms hand it over: a bit per type code 0 to 255, bit t in
// byte t div 8, least significant bit first.
using TElementKindSet = std::array<uint8_t, 32>;

inline bool KindSetHas(const TElementKindSet &set, int32_t typeCode) {
  return typeCode >= 0 && typeCode <= 255 && (set[size_t(typeCode / 8)] >> (typeCode % 8)) & 1;
}

inline TElementKindSet MakeKindSet(std::initializer_list<int32_t> typeCodes) {
  TElementKindSet set{};
  for (int32_t tc : typeCodes)
    if (tc >= 0 && tc <= 255)
      set[size_t(tc / 8)] |= uint8_t(1u << (tc % 8));
  return set;
}

// Lines, cables and series elements: the kinds a form may ask for by their ends (type code x
// 100 + end).
inline bool HasBranchEnds(int32_t typeCode) {
  return typeCode == tcLine || typeCode == tcCable || typeCode == tcSeriesElement;
}
