/*
 * Holds the working lists of an open diagram: owned records sorted by type code and sequence
 * number, protection links sorted by parent type, and the entries of a drag in order of arrival.
 * Keyed lookups and insertions in the sorted collection share one binary search, so a record's
 * Typecode and SeqNo must stay as they are while it is held. Protection links are looked up by
 * device or element, which their order does not help, so those searches run through the list.
 */
#include "network/core/DiagramCollections.h"

#include <algorithm>
#include <tuple>

namespace {

// The sequence number counts only between equal type codes, so (6, 900) comes before (10, 1). The
// record comes first and the key second because std::lower_bound calls its comparison that way
// round.
template <class TRecord> bool RecordBefore(const std::unique_ptr<TRecord> &rec, std::pair<int32_t, int32_t> key) {
  return std::tie(rec->Typecode, rec->SeqNo) < std::tie(key.first, key.second);
}

void CheckIndexIn(int index, int count, const char *where) {
  if (index < 0 || index >= count)
    throw EDiagramCollections(QStringLiteral("%1: Invalid index: %2").arg(where).arg(index));
}

// A link {Device 5, Element 7, ElementType 6} is selected by (11, 5) and by (6, 7), but not by (6,
// 5).
bool Selected(const TProtLinkRec &link, int32_t key, int32_t seqNo) {
  if (key == 11)
    return link.Device == seqNo;
  return link.ElementType == key && link.Element == seqNo;
}

} // namespace

// The reservation covers the pointers only. Each record is allocated on its own, so a pointer to
// it stays valid when the vector grows or shifts.
template <class TRecord> TMySortedCollection<TRecord>::TMySortedCollection() { FItems.reserve(500); }

template <class TRecord> TMySortedCollection<TRecord>::~TMySortedCollection() = default;

template <class TRecord>
typename std::vector<std::unique_ptr<TRecord>>::const_iterator
TMySortedCollection<TRecord>::LowerBound(int32_t typecode, int32_t seqNo) const {
  // A load adds the elements in their order: a key past the last is found without a search.
  const auto key = std::make_pair(typecode, seqNo);
  // The empty test must come first, as back() needs an element. A key equal to the last one is not
  // past it and goes on to the search, which finds it.
  if (FItems.empty() || RecordBefore<TRecord>(FItems.back(), key))
    return FItems.end();
  return std::lower_bound(FItems.begin(), FItems.end(), key, RecordBefore<TRecord>);
}

template <class TRecord> TRecord *TMySortedCollection<TRecord>::GetItem(int index) const {
  CheckIndexIn(index, Count(), "TMySortedCollection.GetItem");
  return FItems[size_t(index)].get();
}

template <class TRecord> int TMySortedCollection<TRecord>::IndexOf(int32_t typecode, int32_t seqNo) const {
  const auto at = LowerBound(typecode, seqNo);
  // The lower bound may be the end or the next larger element, so both parts of the key are
  // compared before it counts as found.
  if (at == FItems.end() || (*at)->Typecode != typecode || (*at)->SeqNo != seqNo)
    return -1;
  return int(at - FItems.begin());
}

template <class TRecord> TRecord *TMySortedCollection<TRecord>::FindElement(int32_t typecode, int32_t seqNo) const {
  const int index = IndexOf(typecode, seqNo);
  return index < 0 ? nullptr : FItems[size_t(index)].get();
}

template <class TRecord> int TMySortedCollection<TRecord>::IndexOfFirstTypeCode(int32_t typecode) const {
  // No sequence number is below INT32_MIN, so the bound lands on the first record of the kind,
  // even if its number is negative.
  const auto at = LowerBound(typecode, INT32_MIN);
  if (at == FItems.end() || (*at)->Typecode != typecode)
    return -1;
  return int(at - FItems.begin());
}

template <class TRecord> TRecord *TMySortedCollection<TRecord>::Insert(std::unique_ptr<TRecord> record) {
  // The bound is also the insertion point: with (6, 1) and (6, 4) held, (6, 3) goes in before (6,
  // 4). A refused record is freed with the parameter, as the caller has already given it up.
  const auto at = LowerBound(record->Typecode, record->SeqNo);
  if (at != FItems.end() && (*at)->Typecode == record->Typecode && (*at)->SeqNo == record->SeqNo)
    throw EDiagramCollections(QStringLiteral("TMySortedCollection.Insert: element %1 %2 is held already")
                                  .arg(record->Typecode)
                                  .arg(record->SeqNo));
  return FItems.insert(at, std::move(record))->get();
}

template <class TRecord> TRecord *TMySortedCollection<TRecord>::Replace(std::unique_ptr<TRecord> record) {
  const int index = IndexOf(record->Typecode, record->SeqNo);
  if (index < 0)
    return Insert(std::move(record));
  // The key is the same, so the order holds without a new search. The assignment frees the old
  // record, and pointers to it must no longer be used.
  FItems[size_t(index)] = std::move(record);
  return FItems[size_t(index)].get();
}

template <class TRecord> void TMySortedCollection<TRecord>::Remove(int32_t typecode, int32_t seqNo) {
  const int index = IndexOf(typecode, seqNo);
  if (index >= 0)
    FItems.erase(FItems.begin() + index);
}

template <class TRecord>
void TMySortedCollection<TRecord>::RemoveIf(const std::function<bool(const TRecord &)> &test) {
  // The records that stay keep their relative order, so no new sort is needed.
  std::erase_if(FItems, [&](const std::unique_ptr<TRecord> &record) { return test(*record); });
}

template <class TRecord> void TMySortedCollection<TRecord>::DeleteAt(int index) {
  CheckIndexIn(index, Count(), "TMySortedCollection.DeleteAt");
  FItems.erase(FItems.begin() + index);
}

// The method is const, yet the routine gets records it can modify. It may change their contents
// but not Typecode or SeqNo, or later binary searches would miss records.
template <class TRecord>
void TMySortedCollection<TRecord>::Walk(const std::function<void(TRecord &)> &routine, bool forward) const {
  if (forward)
    for (const auto &rec : FItems)
      routine(*rec);
  else
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
      routine(**it);
}

// The member definitions are in this source file and the header declares these instantiations
// extern, so a collection of another record type needs its own line here to link.
template class TMySortedCollection<TDrawElementRec>;
template class TMySortedCollection<TElementHeaderRec>;
template class TMySortedCollection<TElementLinkRec>;

const TProtLinkRec &TProtLinkColl::GetItem(int index) const {
  CheckIndexIn(index, Count(), "TProtLinkColl.GetItem");
  return FItems[size_t(index)];
}

void TProtLinkColl::ShowLinksOf(int32_t key, int32_t seqNo) {
  for (TProtLinkRec &link : FItems)
    if (Selected(link, key, seqNo))
      link.Shown = 1;
}

int TProtLinkColl::CountLinksOf(int32_t key, int32_t seqNo) const {
  return int(std::count_if(FItems.begin(), FItems.end(), [&](const TProtLinkRec &l) { return Selected(l, key, seqNo); }));
}

bool TProtLinkColl::HasLinksOf(int32_t key, int32_t seqNo) const { return CountLinksOf(key, seqNo) > 0; }

void TProtLinkColl::RemoveLinksOf(int32_t key, int32_t seqNo) {
  std::erase_if(FItems, [&](const TProtLinkRec &l) { return Selected(l, key, seqNo); });
}

void TProtLinkColl::SetAllShown(bool shown) {
  for (TProtLinkRec &link : FItems)
    link.Shown = shown ? 1 : 0;
}

void TProtLinkColl::SetShown(int index, bool shown) {
  // Called for its range check alone; the reference it returns is const, so the write goes through
  // FItems.
  GetItem(index);
  FItems[size_t(index)].Shown = shown ? 1 : 0;
}

void TProtLinkColl::AddLink(int32_t device, int32_t parentType, int32_t parent, int32_t elementType,
                            int32_t element, bool shown) {
  // The values follow the field order of TProtLinkRec, not the parameter order. The first five are
  // all int32_t, so a swap would compile unnoticed.
  const TProtLinkRec link{device, element, elementType, parentType, parent, uint8_t(shown ? 1 : 0)};
  // The upper bound puts the link behind those of equal parent type: with types 1, 2, 2, 3, a new
  // 2 goes in at index 3. An identical link is not refused.
  const auto at = std::upper_bound(FItems.begin(), FItems.end(), link,
                                   [](const TProtLinkRec &a, const TProtLinkRec &b) { return a.ParentType < b.ParentType; });
  FItems.insert(at, link);
}

const TProtLinkRec *TProtLinkColl::FindLink(int32_t device, int32_t element, int32_t elementType) const {
  // The returned pointer points into the vector, so it holds only until links are added or
  // removed.
  const auto at = std::find_if(FItems.begin(), FItems.end(), [&](const TProtLinkRec &l) {
    return l.Device == device && l.Element == element && l.ElementType == elementType;
  });
  return at == FItems.end() ? nullptr : &*at;
}

void TProtLinkColl::RemoveLink(int32_t device, int32_t element, int32_t elementType) {
  if (const TProtLinkRec *link = FindLink(device, element, elementType))
    FItems.erase(FItems.begin() + (link - FItems.data()));
}

bool TProtLinkColl::LinkExists(int32_t device, int32_t element, int32_t elementType) const {
  return FindLink(device, element, elementType) != nullptr;
}

TMoveEntryRec *TMoveCollection::GetItem(int index) const {
  CheckIndexIn(index, Count(), "TMoveCollection.GetItem");
  return FItems[size_t(index)].get();
}

// Only the two indexes are compared, so an entry that differs just in HotspotKind or MoveMode
// counts as held.
bool TMoveCollection::ContainsEntry(const TMoveEntryRec &entry) const {
  return std::any_of(FItems.begin(), FItems.end(), [&](const std::unique_ptr<TMoveEntryRec> &e) {
    return e->DrawIndex == entry.DrawIndex && e->HeaderIndex == entry.HeaderIndex;
  });
}

// A refused entry is freed on return, with its copies, because ownership passed with the call.
TMoveEntryRec *TMoveCollection::Add(std::unique_ptr<TMoveEntryRec> entry) {
  if (ContainsEntry(*entry))
    return nullptr;
  FItems.push_back(std::move(entry));
  return FItems.back().get();
}
