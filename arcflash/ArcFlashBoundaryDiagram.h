#pragma once

#include <array>

// Where the boundary distance diagram puts its vertical lines: the arc flash boundary and the
// limited, restricted and prohibited approach boundaries, in that order, measured in pixels from
// the live equipment along a line of the given length. Only a boundary of a positive distance is
// drawn (a boundary not specified, one that says avoid contact, or one not worked out is not);
// the largest of those drawn lies at the line's end and the others in proportion, truncated.
struct TArcFlashBoundaryLayout {
  enum TBoundary { ArcFlash, Limited, Restricted, Prohibited };
  static constexpr int NotDrawn = -1;
  std::array<int, 4> X{NotDrawn, NotDrawn, NotDrawn, NotDrawn};
  // A label that ends at its line's right edge; otherwise it starts at the line.
  std::array<bool, 4> LabelEndsAtLine{};

  bool Drawn(TBoundary ABoundary) const { return X[ABoundary] != NotDrawn; }
};

inline constexpr int ArcFlashDiagramLength = 600;

// Distances in mm, in the order of TArcFlashBoundaryLayout.
TArcFlashBoundaryLayout LayOutArcFlashBoundaries(const std::array<double, 4> &AMm, int ALength = ArcFlashDiagramLength);
