#pragma once

#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"

#include <QDate>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

class TTable;

// The names the destination's elements carry, by type code, read once before a block paste:
// each pasted element's name is then looked up instead of walking its kind's records, and the
// elements the paste adds are not taken for the destination's own.
class TElementNameIndex {
public:
  explicit TElementNameIndex(const TDrawRecordCollection &drawn);
  bool Contains(int32_t typecode, const QString &name) const;

private:
  static QString Key(int32_t typecode, const QString &name);
  std::unordered_set<QString> FNames;
};

// The renumber map of a block paste: entry i (counted from 1) is element i of the block.
using TRenumberMap = std::vector<TRenumberEntry>;
// For source libraries 1 and 2: the destination library their keys move to, 0 where none.
using TLibraryRemap = std::array<uint8_t, 2>;
// For source libraries 1 and 2: the library keys pasted elements use that the destination
// lacks.
using TLibKeyCollections = std::array<std::vector<TLibKeyUseRec>, 2>;

// What the block paste hands the paste of each element.
struct TPasteContext {
  TRenumberMap *Map = nullptr;
  // The entry being pasted, from 1.
  int Entry = 0;
  int32_t StateId = 0;
  int32_t NetId = 0;
  TLibraryRemap LibraryRemap{};
  TLibKeyCollections *Keys = nullptr;
  // Added to every coordinate of the pasted element.
  QPoint Offset;
  // The source tables and network of the element being pasted, for the kinds whose parts have
  // rows of their own (a transformer's windings).
  TTable *SourceEd = nullptr;
  TTable *SourceGr = nullptr;
  int32_t SourceNetId = 0;
  // The destination's names before the paste; without it the name check walks the records.
  const TElementNameIndex *Names = nullptr;
  // The date the pasted rows carry, read once for the paste (reading the clock's date looks
  // at the time zone each time); without it each row reads it.
  QDate Today;

  TRenumberEntry &Current() const { return Map->at(size_t(Entry - 1)); }
};

// A paste message of the catalogue (2, 7000, number) about an element, with the error text.
void ShowPasteMessage(int number, int32_t typecode, int32_t seqNo, const QString &extra = {});
// The new sequence number of a pasted element or busbar; end and sub-record codes count as
// their element's. 0 when the old number is not above 0 or the map has no entry for it.
int32_t RemapSeqNo(int32_t typecode, int32_t oldSeqNo, const TRenumberMap &map);
// Moves the library keys of the row (in edit state) to their destination library, or
// collects the keys the destination lacks, flags the entry and marks each such slot with its
// source library negated until the block paste points it at the copied key. False on an error
// (shown).
bool RemapLibraryKeys(TTable &ed, TPasteContext &context);
// Hangs the row the table stands on at the end of its parent's chain; false when the chain
// breaks.
bool LinkToParentChain(TTable &ed);
// Copies the sub-record chain of the source row the source table stands on to the new row the
// destination table stands on; the elements in the chain (tap changers, switches, protection
// devices, neutral earths) are left to their own pastes. False when a link is missing.
bool PasteChildRecords(TTable &sourceEd, TTable &destEd, TPasteContext &context);
// The paste of a neutral earth, which has no handler: its row only, hung on its new parent.
bool PasteNeutralEarth(TTable &sourceEd, TTable &destEd, TPasteContext &context);
// A copied row of the destination, stamped as new work of this user; the caller sets the rest.
void CopyRowForPaste(TTable &source, TTable &destination, const TPasteContext &context);
