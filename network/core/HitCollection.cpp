#include "network/core/HitCollection.h"

#include <algorithm>
#include <tuple>

namespace {

bool HitLess(const TElementKeyRec &a, const TElementKeyRec &b) {
  return std::tie(a.Typecode, a.SeqNo, a.Subtype) < std::tie(b.Typecode, b.SeqNo, b.Subtype);
}

} // namespace

THitCollection::THitCollection(int pageSize) { FItems.reserve(size_t(std::max(pageSize, 0))); }

bool THitCollection::Contains(int32_t typecode, int32_t seqNo, int32_t subtype) const {
  return std::binary_search(FItems.begin(), FItems.end(), TElementKeyRec{typecode, seqNo, subtype, 0}, HitLess);
}

const TElementKeyRec *THitCollection::GetItem(int index) const {
  if (index < 0 || index >= Count())
    return nullptr;
  return &FItems[size_t(index)];
}

void THitCollection::AddHit(int32_t typecode, int32_t seqNo, int32_t subtype, int32_t payload) {
  const TElementKeyRec key{typecode, seqNo, subtype, payload};
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), key, HitLess);
  if (at == FItems.end() || HitLess(key, *at))
    FItems.insert(at, key);
}

void THitCollection::AddKey(const TElementKeyRec &key) {
  AddHit(key.Typecode, key.SeqNo, key.Subtype, key.HotspotKind);
}
