#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>
#include <vector>

class QString;
class TDataSet;

KAVRO_EXCEPTION(EHarmonicData, Exception)

// The harmonic spectrum of a harmonic library key, kept in EXTRADATA1 of the key's data row:
// a 32-bit entry count, then the entries of the kind's size, little-endian, in harmonic order.
// Each entry is a harmonic number followed by 4-byte singles.
class THarmonicData {
public:
  virtual ~THarmonicData();
  int Count() const { return int(FEntries.size()); }
  // The entry at the index, as its bytes; raises EHarmonicData for an index out of range.
  const QByteArray &GetItem(int index) const;
  // Raises EHarmonicData for an index out of range.
  void Delete(int index);
  void Clear() { FEntries.clear(); }
  // Clears, then reads the entries of the row's EXTRADATA1 (an empty blob gives an empty
  // spectrum). A count the blob cannot hold is a damaged blob: EHarmonicData, and the
  // spectrum stays empty.
  void LoadFromRecord(TDataSet &row);
  // Writes the count and the entries into EXTRADATA1 and sets VERSION to 13; the row must
  // be in edit or insert state.
  void SaveToRecord(TDataSet &row) const;
  // The count, then every value of every entry, each after the list separator.
  QString GetAsText() const;
  // True when the counts differ or any entry differs in any value; a spectrum of the other
  // kind always differs.
  bool IsDifferent(const THarmonicData &other) const;
  int EntrySize() const { return FEntrySize; }
  // The (magnitude, angle) pairs of each entry: one, or one per phase.
  int Pairs() const;
  // The values of the entry at the index; each raises EHarmonicData for an index out of range.
  double Harmonic(int index) const { return HarmonicValue(GetItem(index)); }
  float Magnitude(int index, int pair) const;
  float Angle(int index, int pair) const;

protected:
  explicit THarmonicData(int entrySize) : FEntrySize(entrySize) {}
  // Orders two entries by harmonic number: below 0, 0 (the same harmonic) or above 0.
  virtual int CompareEntries(const QByteArray &a, const QByteArray &b) const = 0;
  // The harmonic number as a real, for the range check, and as the duplicate message shows it.
  virtual double HarmonicValue(const QByteArray &entry) const = 0;
  virtual QString HarmonicText(const QByteArray &entry) const = 0;
  // Puts the entry in harmonic order; an entry of a harmonic already held is dropped.
  void InsertEntry(const QByteArray &entry);
  // Checks the entry's values in order (harmonic number, magnitudes, angles) and that no
  // entry holds its harmonic, then inserts it.
  void AddCheckedEntry(const QByteArray &entry);
  // Replaces the entry at the index when any value differs. The new harmonic is tested
  // against the other entries before the old entry is taken out, so a refused change leaves
  // the spectrum as it was.
  void ChangeCheckedEntry(int index, const QByteArray &entry);
  std::vector<QByteArray> FEntries;

private:
  int FEntrySize;
};

// A current-injection spectrum: 12-byte entries of harmonic number (above 1, at most 50),
// magnitude and angle in degrees, all singles; two harmonic numbers equal within the float
// tolerance are the same.
class THarmonicData_CI : public THarmonicData {
public:
  static constexpr int EntrySizeCI = 12;
  THarmonicData_CI() : THarmonicData(EntrySizeCI) {}
  // Both raise EHarmonicData for a value out of range or a harmonic already held.
  void AddEntry(float harmonic, float magnitude, float angle);
  void ChangeEntry(int index, float harmonic, float magnitude, float angle);
  // The entries back to back, in order, as the harmonic injection engine takes them.
  QByteArray AsArray() const;

protected:
  int CompareEntries(const QByteArray &a, const QByteArray &b) const override;
  double HarmonicValue(const QByteArray &entry) const override;
  QString HarmonicText(const QByteArray &entry) const override;
};

// A measured voltage-distortion spectrum: 28-byte entries of a 32-bit harmonic number (2 to
// 50) and a magnitude and angle (singles) for each of the phases L1, L2 and L3.
class THarmonicData_MV : public THarmonicData {
public:
  static constexpr int EntrySizeMV = 28;
  THarmonicData_MV() : THarmonicData(EntrySizeMV) {}
  // Both raise EHarmonicData for a value out of range or a harmonic already held.
  void AddEntry(int harmonic, float magnitudeL1, float angleL1, float magnitudeL2, float angleL2,
                float magnitudeL3, float angleL3);
  void ChangeEntry(int index, int harmonic, float magnitudeL1, float angleL1, float magnitudeL2,
                   float angleL2, float magnitudeL3, float angleL3);
  // The total harmonic distortion of a phase (0 for L1, 1 for L2, 2 for L3): the root of the
  // sum of the squares of its magnitudes.
  float Total(int phase) const;
  float TotalL1() const { return Total(0); }
  float TotalL2() const { return Total(1); }
  float TotalL3() const { return Total(2); }

protected:
  int CompareEntries(const QByteArray &a, const QByteArray &b) const override;
  double HarmonicValue(const QByteArray &entry) const override;
  QString HarmonicText(const QByteArray &entry) const override;
};
