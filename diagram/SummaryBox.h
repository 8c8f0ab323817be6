#pragma once

#include <QPoint>

#include <array>

// The summary box's arrow to the fault, in diagram units, all zero when there is nothing to
// draw: P0 the box position, P1 the box corner nearest the fault, P2 and P3 two points next to
// the fault, P4 the fault point, P5 and P7 the arrowhead's ends, P6 the fault point again.
struct TSummaryBoxRec {
  std::array<QPoint, 8> P{};
  bool HasArrow() const { return P[0].x() != 0 && P[4].x() != 0; }
  friend bool operator==(const TSummaryBoxRec &, const TSummaryBoxRec &) = default;
};
