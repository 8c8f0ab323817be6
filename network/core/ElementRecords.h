#pragma once

#include <QPoint>

#include <array>
#include <cstdint>
#include <optional>

// The in-memory records of the elements of an open diagram. Coordinates are diagram units.

// A point list has at most 50 segments, so it holds at most 51 points.
constexpr int MaxLineSections = 50;
using TPointList = std::array<QPoint, MaxLineSections + 1>;

// One element's drawn record in the network's collection, ordered by (type code, sequence
// number).
struct TDrawElementRec {
  int32_t Typecode = 0;
  int32_t SeqNo = 0;
  // The element's variant as its handler reads it.
  int32_t Subtype = 0;
  // Elements drawn as a line from a busbar have a point list; others have none.
  std::optional<TPointList> PointList;
  // Segments of the point list (GR LINESECTIONS); the list holds LineSections + 1 points.
  int32_t LineSections = 0;
};

// Names an element and the part of it that was hit.
struct TElementKeyRec {
  int32_t Typecode = 0;
  int32_t SeqNo = 0;
  int32_t Subtype = 0;
  int32_t HotspotKind = 0;
  friend bool operator==(const TElementKeyRec &, const TElementKeyRec &) = default;
};

// Hotspot kind of segment k of a point list is SegmentHotspotBase + k.
constexpr int32_t SegmentHotspotBase = 400;
