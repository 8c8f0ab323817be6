#pragma once

#include "platform/base/Exception.h"

#include <QtContainerFwd>

#include <cstdint>
#include <vector>

KAVRO_EXCEPTION(EElementColl, Exception)

// One element of a network: its type code and its sequence number within that kind.
struct TElementPair {
  int32_t Typecode = 0;
  int32_t SeqNo = 0;
  friend bool operator==(const TElementPair &, const TElementPair &) = default;
};

// A set of elements, kept in order of type code, then sequence number, without duplicates.
// It stores itself in a blob as a tag record "TElementColl" (version 1), the count of pairs
// and the pairs, all Integers.
class TElementColl {
public:
  // The expected number of pairs, reserved at once.
  explicit TElementColl(int pageSize);

  // With this on, looking up a line, cable or series element that is not in the set also finds
  // its end 1 and then its end 2 (type code x 100 + 1, x 100 + 2), for callers that let the user
  // choose an end.
  bool AlternateCodes = false;

  int Count() const;
  TElementPair GetItem(int index) const;
  // Raises EElementColl when index is outside 0 .. Count() - 1.
  void CheckIndex(int index) const;
  // Nothing happens when the pair is present already.
  void Add(int32_t typecode, int32_t seqNo);
  // Removes the pair IndexOf finds (an end with AlternateCodes); nothing when absent.
  void Remove(int32_t typecode, int32_t seqNo);
  void DeleteAt(int index);
  void Clear();
  int IndexOf(int32_t typecode, int32_t seqNo) const;
  bool Contains(int32_t typecode, int32_t seqNo) const;
  // The index of the first pair of the type code, or -1.
  int IndexOfFirstTypeCode(int32_t typecode) const;
  void Assign(const TElementColl &other);

  // Writes at offset and moves offset past what it wrote.
  void SaveToBlob(QByteArray &blob, int &offset) const;

private:
  int Find(int32_t typecode, int32_t seqNo) const;

  std::vector<TElementPair> FItems;

  friend void LoadElementCollFromBlob(TElementColl &set, const QByteArray &blob, int &offset);
};

// Adds the pairs stored at offset to the set (which is not cleared first) and moves offset past
// them. A blob without the tag there (an older blob, or another block) leaves both alone.
// A damaged blob (a count the blob cannot hold, a pair stored twice or already in the set)
// raises an exception and also leaves both alone.
void LoadElementCollFromBlob(TElementColl &set, const QByteArray &blob, int &offset);

// Sequence numbers of one kind of element, in ascending order, without duplicates.
class TSeqNoList {
public:
  void Clear();
  // Raises EElementColl when the number is present already.
  void Add(int32_t seqNo);
  int Count() const;
  // -1 when index is outside 0 .. Count() - 1.
  int32_t GetItem(int index) const;

private:
  std::vector<int32_t> FItems;
};

// The tap changers, switches and protection devices that a data state has deleted: their
// deleted rows come before the live rows in index order, so the live rows can be passed over.
class TDelElmColl {
public:
  // Raises EElementColl when the pair is held already: callers add a pair only once.
  void Add(int32_t typecode, int32_t seqNo);
  bool Contains(int32_t typecode, int32_t seqNo) const;
  int Count() const { return FItems.Count(); }

private:
  TElementColl FItems{16};
};
