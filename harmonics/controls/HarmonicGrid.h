#pragma once

#include "components/EntryGrid.h"

#include <memory>

class TDataSet;
class THarmonicData;
class THarmonicData_CI;
class THarmonicData_MV;

// The grid that edits a harmonic spectrum, which it owns: row r (from 1) shows entry r - 1
// with the harmonic number in column 0 and then each (magnitude, angle) pair; the row below
// the last entry takes a new harmonic. The spectrum checks every value and keeps the
// entries in harmonic order; a refused row is shown and stays as typed.
class THarmonicGrid : public TEntryGrid {
  Q_OBJECT
public:
  THarmonicGrid(QWidget *owner, std::unique_ptr<THarmonicData> spectrum);
  ~THarmonicGrid() override;

  THarmonicData &Spectrum() const { return *FSpectrum; }
  // Loads the spectrum from the library data row's EXTRADATA1 and shows it.
  virtual void LoadFromRecord(TDataSet &row);
  // Whether the current cell's value differs from its entry's by the float tolerance.
  bool IsCurrentCellModified() override;
  // Adds an entry from the current row when its harmonic number is there.
  virtual void AddRow() = 0;
  // Changes the entry at the index to the current row's values.
  virtual void ChangeRow(int index) = 0;
  // Shows the current cell's stored value again.
  void RestoreCell();
  void ShowRow(int row) override;
  // Whether harmonic numbers are shown as whole numbers.
  virtual bool WholeHarmonicNumbers() const { return false; }

protected:
  bool HasList() const override { return true; }
  int EntryCount() const override;
  void DeleteEntry(int index) override;
  bool IsRowModified() override { return IsCurrentCellModified(); }
  void AddValueFromRow() override { AddRow(); }
  void UpdateValueFromRow() override { ChangeRow(Row() - 1); }
  void RestoreRow() override { RestoreCell(); }
  // The column's value of the entry at the index: the harmonic number, then magnitude and
  // angle of each pair.
  double StoredValue(int index, int col) const;
  void ShowCell(int col, int row);
  float CellSingle(int col) const { return float(GetCellFloat(col, Row())); }

private:
  std::unique_ptr<THarmonicData> FSpectrum;
};

// Columns: harmonic number, magnitude, angle; the controller heads the last two.
class THarmonicGrid_CI : public THarmonicGrid {
  Q_OBJECT
public:
  explicit THarmonicGrid_CI(QWidget *owner);
  THarmonicData_CI &Data() const;
  // Tells the user when the stored spectrum holds the fundamental as an entry.
  void LoadFromRecord(TDataSet &row) override;
  void AddRow() override;
  void ChangeRow(int index) override;
};

// Columns: harmonic number, then magnitude and angle of the phases L1, L2 and L3.
class THarmonicGrid_MV : public THarmonicGrid {
  Q_OBJECT
public:
  explicit THarmonicGrid_MV(QWidget *owner);
  THarmonicData_MV &Data() const;
  void AddRow() override;
  void ChangeRow(int index) override;
  bool WholeHarmonicNumbers() const override { return true; }
};
