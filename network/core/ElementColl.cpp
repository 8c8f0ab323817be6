/*
 * Keeps sets of elements and sequence numbers as sorted vectors, and stores element sets in blobs.
 * Searches rely on the sort order, so insertions go in at the lower bound and a load sorts before
 * it commits. Loading reads the tag, count and pairs in the order saving writes them, and merges
 * them into what the set already holds. A repeated entry is ignored by the element set's own Add,
 * but raises an exception in a load, in the sequence number list and in the list of deleted
 * elements.
 */
#include "network/core/ElementColl.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/Utils.h"

#include <QByteArray>

#include <algorithm>

namespace {

const QString CollTag = QStringLiteral("TElementColl");
constexpr int32_t CollVersion = 1;
// The bytes one stored pair takes, by which a load checks the count against the blob.
constexpr int PairSize = 2 * SizeOfInteger;

bool PairLess(const TElementPair &a, const TElementPair &b) {
  return a.Typecode != b.Typecode ? a.Typecode < b.Typecode : a.SeqNo < b.SeqNo;
}

bool HasEnds(int32_t typecode) {
  return typecode == tcLine || typecode == tcCable || typecode == tcSeriesElement;
}

QString PairText(const TElementPair &p) {
  return QStringLiteral("[%1, %2]").arg(p.Typecode).arg(p.SeqNo);
}

} // namespace

// A negative size is raised to 0, since reserve takes an unsigned value and would see a huge one.
TElementColl::TElementColl(int pageSize) { FItems.reserve(std::max(pageSize, 0)); }

int TElementColl::Count() const { return int(FItems.size()); }

TElementPair TElementColl::GetItem(int index) const {
  CheckIndex(index);
  return FItems[index];
}

void TElementColl::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EElementColl(QStringLiteral("TElementColl.GetItem: Invalid index [%1]").arg(index));
}

void TElementColl::Add(int32_t typecode, int32_t seqNo) {
  const TElementPair pair{typecode, seqNo};
  // The bound is either the pair itself or its place: with (1, 2) and (1, 5) held, (1, 3) goes in
  // before (1, 5).
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), pair, PairLess);
  if (at == FItems.end() || !(*at == pair))
    FItems.insert(at, pair);
}

void TElementColl::Remove(int32_t typecode, int32_t seqNo) {
  const int index = IndexOf(typecode, seqNo);
  if (index >= 0)
    FItems.erase(FItems.begin() + index);
}

void TElementColl::DeleteAt(int index) {
  CheckIndex(index);
  FItems.erase(FItems.begin() + index);
}

void TElementColl::Clear() { FItems.clear(); }

// Matches the exact pair whatever AlternateCodes says; IndexOf adds the ends on top of it.
int TElementColl::Find(int32_t typecode, int32_t seqNo) const {
  const TElementPair pair{typecode, seqNo};
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), pair, PairLess);
  return at != FItems.end() && *at == pair ? int(at - FItems.begin()) : -1;
}

int TElementColl::IndexOf(int32_t typecode, int32_t seqNo) const {
  int index = Find(typecode, seqNo);
  // The exact pair wins, then end 1, then end 2. The index may thus lead to a pair whose type code
  // differs from the one asked for.
  if (index < 0 && AlternateCodes && HasEnds(typecode)) {
    index = Find(EndTypecode(typecode, 1), seqNo);
    if (index < 0)
      index = Find(EndTypecode(typecode, 2), seqNo);
  }
  return index;
}

bool TElementColl::Contains(int32_t typecode, int32_t seqNo) const {
  return IndexOf(typecode, seqNo) != -1;
}

int TElementColl::IndexOfFirstTypeCode(int32_t typecode) const {
  const auto at = std::lower_bound(FItems.begin(), FItems.end(),
                                   TElementPair{typecode, INT32_MIN}, PairLess);
  return at != FItems.end() && at->Typecode == typecode ? int(at - FItems.begin()) : -1;
}

// Copies the pairs only; AlternateCodes keeps this set's own value.
void TElementColl::Assign(const TElementColl &other) {
  if (&other != this)
    FItems = other.FItems;
}

void TElementColl::SaveToBlob(QByteArray &blob, int &offset) const {
  WriteBlobTag(blob, CollTag, CollVersion, offset);
  offset += WriteIntegerToBlob(blob, Count(), offset);
  for (const TElementPair &p : FItems) {
    offset += WriteIntegerToBlob(blob, p.Typecode, offset);
    offset += WriteIntegerToBlob(blob, p.SeqNo, offset);
  }
}

void LoadElementCollFromBlob(TElementColl &set, const QByteArray &blob, int &offset) {
  // Reading advances a local position, so an early return or an exception leaves the caller's
  // offset where it was.
  int at = offset;
  int32_t version = 0;
  if (!ReadBlobTag(blob, CollTag, version, at))
    return;
  int32_t count = 0;
  at += ReadIntegerFromBlob(blob, count, at);
  // The count must be checked before it sizes the reservation and drives the loop.
  CheckBlobCount(blob, count, PairSize, at, QStringLiteral("LoadElementCollFromBlob"));

  // Everything is read and checked before the set changes, so a damaged blob loses nothing.
  std::vector<TElementPair> merged = set.FItems;
  merged.reserve(merged.size() + count);
  for (int32_t i = 0; i < count; ++i) {
    TElementPair p;
    at += ReadIntegerFromBlob(blob, p.Typecode, at);
    at += ReadIntegerFromBlob(blob, p.SeqNo, at);
    merged.push_back(p);
  }
  // Sorting brings equal pairs together, so one pass finds repeats within the blob and against the
  // set. With (1, 2) held and (1, 5), (1, 2) stored, the two (1, 2) end up adjacent and the load
  // is refused.
  std::sort(merged.begin(), merged.end(), PairLess);
  const auto twice = std::adjacent_find(merged.begin(), merged.end());
  if (twice != merged.end())
    throw EElementColl("LoadElementCollFromBlob: Duplicate element " + PairText(*twice));
  // Neither of these two assignments can throw, so set and offset change together.
  set.FItems = std::move(merged);
  offset = at;
}

void TSeqNoList::Clear() { FItems.clear(); }

void TSeqNoList::Add(int32_t seqNo) {
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), seqNo);
  if (at != FItems.end() && *at == seqNo)
    throw EElementColl(QStringLiteral("TSeqNoList.Add: Duplicate sequence number %1").arg(seqNo));
  FItems.insert(at, seqNo);
}

int TSeqNoList::Count() const { return int(FItems.size()); }

// A bad index gives -1 here instead of the exception TElementColl raises.
int32_t TSeqNoList::GetItem(int index) const {
  return index >= 0 && index < Count() ? FItems[index] : -1;
}

void TDelElmColl::Add(int32_t typecode, int32_t seqNo) {
  // The test is needed because TElementColl::Add would silently pass over a repeat. AlternateCodes
  // stays off in this set, so only the exact pair matches.
  if (FItems.Contains(typecode, seqNo))
    throw EElementColl(QStringLiteral("Duplicate deleted element [%1, %2]").arg(typecode).arg(seqNo));
  FItems.Add(typecode, seqNo);
}

bool TDelElmColl::Contains(int32_t typecode, int32_t seqNo) const { return FItems.Contains(typecode, seqNo); }
