#pragma once

#include "network/core/ElementRecords.h"
#include "platform/base/Exception.h"

#include <QtContainerFwd>

#include <cstdint>
#include <functional>
#include <vector>

KAVRO_EXCEPTION(EHotspotCollection, Exception)

// The clickable rectangles of every element of a diagram, ordered by type code and sequence
// number ascending, then hotspot kind descending, so that within an element the decorations
// come first (309 before 301, 203 before 201), the identifier label before the line points and
// the symbol body (kind 0) last.
class THotspotCollection {
public:
  THotspotCollection();

  int Count() const { return int(FItems.size()); }
  // Raises EHotspotCollection when index is outside 0 .. Count() - 1.
  const THotspotRec &GetItem(int index) const;
  // -1 when absent.
  int IndexOf(int32_t typecode, int32_t seqNo, int32_t kind) const;
  // Whether any element has a hotspot of a kind from first to last.
  bool HoldsKindIn(int32_t first, int32_t last) const;

  // Adds the hotspot when absent, then sets its rectangle.
  void SetHotspot(int32_t typecode, int32_t seqNo, int32_t kind, int32_t left, int32_t top,
                  int32_t right, int32_t bottom);
  void RemoveHotspot(int32_t typecode, int32_t seqNo, int32_t kind);
  // Every hotspot of one element.
  void RemoveElementHotspots(int32_t typecode, int32_t seqNo);
  // The hotspots the test picks go and the added ones come in, in one pass: the changes of
  // many elements at once. The added hotspots must not share a key with one that stays.
  void ReplaceHotspots(const std::function<bool(const THotspotRec &)> &drop, std::vector<THotspotRec> added);
  void Clear() { FItems.clear(); }
  // The largest right and the largest bottom of all rectangles; (0, 0) when empty.
  QPoint GetExtent() const;

  // Stored form: an Integer count, then seven Integers per hotspot in collection order.
  QByteArray SaveToBlob() const;
  // Replaces the contents. A damaged blob raises EHotspotCollection and changes nothing.
  void LoadFromBlob(const QByteArray &blob);

private:
  std::vector<THotspotRec> FItems;
};
