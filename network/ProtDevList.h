#pragma once

#include "network/core/DiagramCollections.h"

#include <cstdint>
#include <memory>

class THitCollection;
struct TElementKeyRec;

// The protection devices fitted at one place: those that share a parent element and the busbar
// of the parent's end, and are shown. A breaker's integral trip units are never listed.
class TProtDevList {
public:
  TProtDevList(int32_t parentTypecode, int32_t parentSeqNo, int32_t busbar, const THeaderCollection &headers,
               const TDrawRecordCollection &drawn);
  ~TProtDevList();
  TProtDevList(const TProtDevList &) = delete;
  TProtDevList &operator=(const TProtDevList &) = delete;

  // The devices at the place of a protection device's or switch's record.
  static std::unique_ptr<TProtDevList> CreateForDevice(const TDrawElementRec &device, const THeaderCollection &headers,
                                                       const TDrawRecordCollection &drawn);
  // The devices at the place of protection device seqNo; an empty list when it has no record.
  static std::unique_ptr<TProtDevList> CreateForSeqNo(int32_t seqNo, const THeaderCollection &headers,
                                                      const TDrawRecordCollection &drawn);

  int Count() const;
  // (11, sequence number, symbol index), in sequence-number order; raises on a bad index.
  const TElementKeyRec &GetItem(int index) const;

private:
  std::unique_ptr<THitCollection> FItems;
};

// Adds the shown protection devices (not trip units) of the parent on the busbar to hits; the
// number added.
int CountLinkedDevices(int32_t parentTypecode, int32_t parentSeqNo, int32_t busbar, const THeaderCollection &headers,
                       const TDrawRecordCollection &drawn, THitCollection &hits);
