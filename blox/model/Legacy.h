#pragma once

#include "blox/core/Rect.h"

#include <array>

class TRecObj;

// One connection graphics record of a model of the legacy layout.
class TlgGraphics {
public:
  // The most sections such a record holds: its points are eight I2 pairs.
  static constexpr int MaxSections = 7;

  int NumSections = 0;
  std::array<int, MaxSections + 1> Xs{};
  std::array<int, MaxSections + 1> Ys{};
  int StartBlock = 0;
  int EndBlock = 0;
  bool Used = false;

  // False, reading nothing, when the record's section count is outside 0 to MaxSections.
  bool ReadFromRecord(const TRecObj &ARec);
  // (x0, y0, x1, y1)
  TIntRect FirstSection() const;
  // (xn, yn, xn-1, yn-1)
  TIntRect LastSection() const;
};
