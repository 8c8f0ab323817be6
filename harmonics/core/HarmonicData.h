#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>
#include <vector>

class TDataSet;

KAVRO_EXCEPTION(EHarmonicData, Exception)

// The harmonic spectrum of a harmonic library key, kept in EXTRADATA1 of the key's data row:
// a 32-bit entry count, then the entries of the kind's size, little-endian, in harmonic order.
class THarmonicData {
public:
  virtual ~THarmonicData();
  int Count() const { return int(FEntries.size()); }
  // The entry at the index, as its bytes; raises EHarmonicData for an index out of range.
  const QByteArray &GetItem(int index) const;
  void Clear() { FEntries.clear(); }
  // Clears, then reads the entries of the row's EXTRADATA1 (an empty blob gives an empty
  // spectrum). A count the blob cannot hold is a damaged blob: EHarmonicData, and the
  // spectrum stays empty.
  void LoadFromRecord(TDataSet &row);
  // Writes the count and the entries into EXTRADATA1 and sets VERSION to 13; the row must
  // be in edit or insert state.
  void SaveToRecord(TDataSet &row) const;
  int EntrySize() const { return FEntrySize; }

protected:
  explicit THarmonicData(int entrySize) : FEntrySize(entrySize) {}
  // Orders two entries by harmonic number: below 0, 0 (the same harmonic) or above 0.
  virtual int CompareEntries(const QByteArray &a, const QByteArray &b) const = 0;
  // Puts the entry in harmonic order; an entry of a harmonic already held is dropped.
  void InsertEntry(const QByteArray &entry);
  std::vector<QByteArray> FEntries;

private:
  int FEntrySize;
};

// A current-injection spectrum: 12-byte entries of harmonic number, magnitude and angle in
// degrees, all singles; two harmonic numbers equal within the float tolerance are the same.
class THarmonicData_CI : public THarmonicData {
public:
  static constexpr int EntrySizeCI = 12;
  THarmonicData_CI() : THarmonicData(EntrySizeCI) {}
  // The entries back to back, in order, as the harmonic injection engine takes them.
  QByteArray AsArray() const;

protected:
  int CompareEntries(const QByteArray &a, const QByteArray &b) const override;
};

// A measured voltage-distortion spectrum: 28-byte entries of a 32-bit harmonic number and a
// magnitude and angle (singles) for each of the phases L1, L2 and L3.
class THarmonicData_MV : public THarmonicData {
public:
  static constexpr int EntrySizeMV = 28;
  THarmonicData_MV() : THarmonicData(EntrySizeMV) {}

protected:
  int CompareEntries(const QByteArray &a, const QByteArray &b) const override;
};
