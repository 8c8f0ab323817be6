#pragma once

#include "network/core/ElementRecords.h"

#include <cstdint>
#include <vector>

// A set of element references (the devices linked to a protection device, the devices found at
// a connection), ordered by type code, sequence number and subtype. The fourth field of each
// key is a payload that takes no part in the order.
class THitCollection {
public:
  // APageSize only reserves room.
  explicit THitCollection(int pageSize);

  int Count() const { return int(FItems.size()); }
  bool Contains(int32_t typecode, int32_t seqNo, int32_t subtype) const;
  // nullptr when index is outside 0 .. Count() - 1. The pointer holds until the next change.
  const TElementKeyRec *GetItem(int index) const;
  // A reference already held keeps its first payload.
  void AddHit(int32_t typecode, int32_t seqNo, int32_t subtype, int32_t payload);
  void AddKey(const TElementKeyRec &key);
  void Clear() { FItems.clear(); }

private:
  std::vector<TElementKeyRec> FItems;
};
