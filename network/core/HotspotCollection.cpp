#include "network/core/HotspotCollection.h"

#include "foundation/BlobRoutines.h"

#include <QByteArray>

#include <algorithm>
#include <tuple>

namespace {

constexpr int InitialRoom = 1000;
constexpr int FieldsPerHotspot = 7;

// Kind descending, hence the negation.
auto OrderOf(int32_t typecode, int32_t seqNo, int32_t kind) {
  return std::make_tuple(typecode, seqNo, -int64_t(kind));
}

bool HotspotLess(const THotspotRec &a, const THotspotRec &b) {
  return OrderOf(a.Typecode, a.SeqNo, a.Kind) < OrderOf(b.Typecode, b.SeqNo, b.Kind);
}

// Where the hotspot goes in the order. A load adds each element's hotspots after those of the
// elements before it: a place at the end, or near it, is found without a search of the whole.
std::vector<THotspotRec>::const_iterator PlaceOf(const std::vector<THotspotRec> &items, const THotspotRec &rec) {
  if (items.empty() || HotspotLess(items.back(), rec))
    return items.end();
  return std::lower_bound(items.begin(), items.end(), rec, HotspotLess);
}

std::array<int32_t *, FieldsPerHotspot> FieldsOf(THotspotRec &rec) {
  return {&rec.Typecode, &rec.SeqNo, &rec.Kind, &rec.Left, &rec.Top, &rec.Right, &rec.Bottom};
}

} // namespace

THotspotCollection::THotspotCollection() { FItems.reserve(InitialRoom); }

const THotspotRec &THotspotCollection::GetItem(int index) const {
  if (index < 0 || index >= Count())
    throw EHotspotCollection(QStringLiteral("THotspotCollection.GetItem: Invalid index: %1").arg(index));
  return FItems[size_t(index)];
}

int THotspotCollection::IndexOf(int32_t typecode, int32_t seqNo, int32_t kind) const {
  const THotspotRec key{typecode, seqNo, kind};
  const auto at = PlaceOf(FItems, key);
  if (at == FItems.end() || HotspotLess(key, *at))
    return -1;
  return int(at - FItems.begin());
}

bool THotspotCollection::HoldsKindIn(int32_t first, int32_t last) const {
  return std::any_of(FItems.begin(), FItems.end(),
                     [&](const THotspotRec &r) { return r.Kind >= first && r.Kind <= last; });
}

void THotspotCollection::SetHotspot(int32_t typecode, int32_t seqNo, int32_t kind, int32_t left,
                                    int32_t top, int32_t right, int32_t bottom) {
  const THotspotRec rec{typecode, seqNo, kind, left, top, right, bottom};
  const auto at = PlaceOf(FItems, rec);
  if (at != FItems.end() && !HotspotLess(rec, *at))
    FItems[size_t(at - FItems.begin())] = rec;
  else
    FItems.insert(at, rec);
}

void THotspotCollection::RemoveHotspot(int32_t typecode, int32_t seqNo, int32_t kind) {
  const int index = IndexOf(typecode, seqNo, kind);
  if (index >= 0)
    FItems.erase(FItems.begin() + index);
}

// An element's hotspots lie together in the order, so they are found by a binary search.
void THotspotCollection::RemoveElementHotspots(int32_t typecode, int32_t seqNo) {
  const auto first = std::partition_point(FItems.begin(), FItems.end(), [&](const THotspotRec &r) {
    return std::tie(r.Typecode, r.SeqNo) < std::tie(typecode, seqNo);
  });
  FItems.erase(first, std::find_if_not(first, FItems.end(), [&](const THotspotRec &r) {
                 return r.Typecode == typecode && r.SeqNo == seqNo;
               }));
}

void THotspotCollection::ReplaceHotspots(const std::function<bool(const THotspotRec &)> &drop,
                                         std::vector<THotspotRec> added) {
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), drop), FItems.end());
  // Hot spots rebuilt element by element in key order come sorted already.
  if (!std::is_sorted(added.begin(), added.end(), HotspotLess))
    std::sort(added.begin(), added.end(), HotspotLess);
  const auto middle = FItems.insert(FItems.end(), added.begin(), added.end());
  std::inplace_merge(FItems.begin(), middle, FItems.end(), HotspotLess);
}

QPoint THotspotCollection::GetExtent() const {
  QPoint extent(0, 0);
  for (const THotspotRec &r : FItems) {
    extent.setX(std::max(extent.x(), int(r.Right)));
    extent.setY(std::max(extent.y(), int(r.Bottom)));
  }
  return extent;
}

QByteArray THotspotCollection::SaveToBlob() const {
  QByteArray blob;
  int offset = WriteIntegerToBlob(blob, Count(), 0);
  for (THotspotRec rec : FItems)
    for (int32_t *field : FieldsOf(rec))
      offset += WriteIntegerToBlob(blob, *field, offset);
  return blob;
}

void THotspotCollection::LoadFromBlob(const QByteArray &blob) {
  int32_t count = 0;
  if (blob.size() < 4 || ReadIntegerFromBlob(blob, count, 0) != 4 || count < 0)
    throw EHotspotCollection(QStringLiteral("THotspotCollection.LoadFromBlob: damaged hotspot count"));
  try {
    CheckBlobCount(blob, count, FieldsPerHotspot * 4, 4, QStringLiteral("THotspotCollection.LoadFromBlob"));
  } catch (const EBlobRoutines &e) {
    throw EHotspotCollection(e.Message());
  }
  std::vector<THotspotRec> items;
  items.reserve(size_t(count));
  int offset = 4;
  for (int i = 0; i < count; ++i) {
    THotspotRec rec;
    for (int32_t *field : FieldsOf(rec))
      offset += ReadIntegerFromBlob(blob, *field, offset);
    items.push_back(rec);
  }
  std::sort(items.begin(), items.end(), HotspotLess);
  const auto same = [](const THotspotRec &a, const THotspotRec &b) { return !HotspotLess(a, b) && !HotspotLess(b, a); };
  if (std::adjacent_find(items.begin(), items.end(), same) != items.end())
    throw EHotspotCollection(QStringLiteral("THotspotCollection.LoadFromBlob: a hotspot is stored twice"));
  FItems = std::move(items);
}
