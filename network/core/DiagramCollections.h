#pragma once

#include "network/core/ElementRecords.h"
#include "platform/base/Exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

KAVRO_EXCEPTION(EDiagramCollections, Exception)

// Records of a diagram kept in order of (type code, sequence number), at most one per element.
// The collection owns its records. Per-kind passes start at IndexOfFirstTypeCode and stop at
// the first record of another kind, so they never scan the whole collection.
template <class TRecord> class TMySortedCollection {
public:
  TMySortedCollection();
  TMySortedCollection(const TMySortedCollection &) = delete;
  TMySortedCollection &operator=(const TMySortedCollection &) = delete;
  ~TMySortedCollection();

  int Count() const { return int(FItems.size()); }
  // Raises EDiagramCollections when index is outside 0 .. Count() - 1.
  TRecord *GetItem(int index) const;
  // nullptr when not held.
  TRecord *FindElement(int32_t typecode, int32_t seqNo) const;
  // -1 when not held.
  int IndexOf(int32_t typecode, int32_t seqNo) const;
  // The sorted index of the first record of the type code, or -1.
  int IndexOfFirstTypeCode(int32_t typecode) const;
  // Takes the record over and returns it. A record whose element is held already is refused
  // with EDiagramCollections.
  TRecord *Insert(std::unique_ptr<TRecord> record);
  // Takes the record over in place of the one held for its element, or inserts it.
  TRecord *Replace(std::unique_ptr<TRecord> record);
  // Frees the element's record; nothing when absent.
  void Remove(int32_t typecode, int32_t seqNo);
  void DeleteAt(int index);
  // Frees the records the test picks, in one pass: the records of many elements at once.
  void RemoveIf(const std::function<bool(const TRecord &)> &test);
  void Clear() { FItems.clear(); }
  // Calls the routine for every record, first to last when forward is set, else last to
  // first. The routine must not add or remove records.
  void Walk(const std::function<void(TRecord &)> &routine, bool forward) const;

private:
  typename std::vector<std::unique_ptr<TRecord>>::const_iterator LowerBound(int32_t typecode,
                                                                            int32_t seqNo) const;
  std::vector<std::unique_ptr<TRecord>> FItems;
};

// The network's drawn records, a window's element headers, and the new elements of an add or
// link operation (whose drawn record and header pointers are not owned by the entry).
using TDrawRecordCollection = TMySortedCollection<TDrawElementRec>;
using THeaderCollection = TMySortedCollection<TElementHeaderRec>;
using TAddCollection = TMySortedCollection<TElementLinkRec>;

extern template class TMySortedCollection<TDrawElementRec>;
extern template class TMySortedCollection<TElementHeaderRec>;
extern template class TMySortedCollection<TElementLinkRec>;

// A protection device's link to the switch or bus section it trips.
struct TProtLinkRec {
  // Sequence number of the protection device (type code 11).
  int32_t Device = 0;
  int32_t Element = 0;
  // 6 a switch, 10 a bus section.
  int32_t ElementType = 0;
  // The branch on which the device sits; the sort key.
  int32_t ParentType = 0;
  int32_t Parent = 0;
  uint8_t Shown = 0;
  friend bool operator==(const TProtLinkRec &, const TProtLinkRec &) = default;
};

// The protection links of one diagram window, ordered by parent type; links of equal parent
// type keep the order they were added in. A selection key of 11 selects the links of the
// device with the given sequence number; any other key selects the links to the element of
// that type code and sequence number.
class TProtLinkColl {
public:
  int Count() const { return int(FItems.size()); }
  // Raises EDiagramCollections when index is outside 0 .. Count() - 1.
  const TProtLinkRec &GetItem(int index) const;

  void ShowLinksOf(int32_t key, int32_t seqNo);
  int CountLinksOf(int32_t key, int32_t seqNo) const;
  bool HasLinksOf(int32_t key, int32_t seqNo) const;
  void RemoveLinksOf(int32_t key, int32_t seqNo);
  void SetAllShown(bool shown);
  // Raises EDiagramCollections when index is outside 0 .. Count() - 1.
  void SetShown(int index, bool shown);
  void AddLink(int32_t device, int32_t parentType, int32_t parent, int32_t elementType,
               int32_t element, bool shown);
  // An exact match on device, element and element type; nullptr when there is none.
  const TProtLinkRec *FindLink(int32_t device, int32_t element, int32_t elementType) const;
  // Removes the first exact match only.
  void RemoveLink(int32_t device, int32_t element, int32_t elementType);
  bool LinkExists(int32_t device, int32_t element, int32_t elementType) const;
  void Clear() { FItems.clear(); }

private:
  std::vector<TProtLinkRec> FItems;
};

// The elements of a drag, in the order they were added; a drag never holds one element twice.
class TMoveCollection {
public:
  int Count() const { return int(FItems.size()); }
  // Raises EDiagramCollections when index is outside 0 .. Count() - 1.
  TMoveEntryRec *GetItem(int index) const;
  // True when an entry with the same drawn-record index and header index is held.
  bool ContainsEntry(const TMoveEntryRec &entry) const;
  // Takes the entry over; an entry that ContainsEntry finds is refused and nullptr returned.
  TMoveEntryRec *Add(std::unique_ptr<TMoveEntryRec> entry);
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<TMoveEntryRec>> FItems;
};
