#include "harmonics/controls/HarmonicGrid.h"

#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "harmonics/core/HarmonicData.h"

namespace {

constexpr int HeadingMargin = 6;

QString HeadingText(int number) { return GetMessageText(5, 8026, number); }

} // namespace

// --- THarmonicGrid ---

THarmonicGrid::THarmonicGrid(QWidget *owner, std::unique_ptr<THarmonicData> spectrum)
    : TEntryGrid(owner), FSpectrum(std::move(spectrum)) {
  SetFixedCols(0);
  SetColCount(1 + 2 * FSpectrum->Pairs());
  SetCellText(0, 0, HeadingText(2));
  setColumnWidth(0, GetTextColWidth(GetCellText(0, 0)));
  Refresh();
}

THarmonicGrid::~THarmonicGrid() = default;

void THarmonicGrid::LoadFromRecord(TDataSet &row) {
  FSpectrum->LoadFromRecord(row);
  Refresh();
}

int THarmonicGrid::EntryCount() const { return FSpectrum->Count(); }

void THarmonicGrid::DeleteEntry(int index) { FSpectrum->Delete(index); }

double THarmonicGrid::StoredValue(int index, int col) const {
  if (col == 0)
    return FSpectrum->Harmonic(index);
  const int pair = (col - 1) / 2;
  return col % 2 == 1 ? FSpectrum->Magnitude(index, pair) : FSpectrum->Angle(index, pair);
}

void THarmonicGrid::ShowCell(int col, int row) {
  const double value = StoredValue(row - 1, col);
  if (col == 0 && WholeHarmonicNumbers())
    SetCellInteger(col, row, qRound(value));
  else
    SetCellFloat(col, row, value);
}

void THarmonicGrid::ShowRow(int row) {
  if (row < 1 || row > EntryCount())
    return;
  for (int c = 0; c < ColCount(); ++c)
    ShowCell(c, row);
}

bool THarmonicGrid::IsCurrentCellModified() {
  const int row = Row(), col = Col();
  if (row < 1 || row > EntryCount() || col < 0)
    return false;
  TakeEditorText();
  return !FloatsEqual(GetCellFloat(col, row), StoredValue(row - 1, col), 0);
}

void THarmonicGrid::RestoreCell() {
  if (Row() >= 1 && Row() <= EntryCount() && Col() >= 0)
    ShowCell(Col(), Row());
}

// --- THarmonicGrid_CI ---

THarmonicGrid_CI::THarmonicGrid_CI(QWidget *owner) : THarmonicGrid(owner, std::make_unique<THarmonicData_CI>()) {
  SetColInputFilter(0, ifPosFloat);
  SetColInputFilter(1, ifPosFloat);
  SetColInputFilter(2, ifFloat);
}

THarmonicData_CI &THarmonicGrid_CI::Data() const { return static_cast<THarmonicData_CI &>(Spectrum()); }

void THarmonicGrid_CI::LoadFromRecord(TDataSet &row) {
  THarmonicGrid::LoadFromRecord(row);
  if (Spectrum().Count() > 0 && Spectrum().Harmonic(0) == 1)
    ShowInfoMessage(GetMessageText(5, 8026, 69));
}

void THarmonicGrid_CI::AddRow() {
  if (GetCellText(0, Row()).trimmed().isEmpty())
    return;
  Data().AddEntry(CellSingle(0), CellSingle(1), CellSingle(2));
  Refresh();
}

void THarmonicGrid_CI::ChangeRow(int index) {
  Data().ChangeEntry(index, CellSingle(0), CellSingle(1), CellSingle(2));
  Refresh();
}

// --- THarmonicGrid_MV ---

THarmonicGrid_MV::THarmonicGrid_MV(QWidget *owner) : THarmonicGrid(owner, std::make_unique<THarmonicData_MV>()) {
  SetColInputFilter(0, ifPosInteger);
  // A measured phase angle may lie below zero (the spectrum takes -360 to 360), so the angle
  // columns take a minus sign; magnitudes do not.
  for (int c = 1; c < ColCount(); ++c) {
    SetColInputFilter(c, c % 2 == 1 ? ifPosFloat : ifFloat);
    SetCellText(c, 0, HeadingText(71 + c));
  }
  const int angleWidth = GetTextColWidth(GetCellText(2, 0));
  for (int c = 1; c < ColCount(); ++c)
    setColumnWidth(c, c % 2 == 0 ? angleWidth : angleWidth - HeadingMargin);
}

THarmonicData_MV &THarmonicGrid_MV::Data() const { return static_cast<THarmonicData_MV &>(Spectrum()); }

void THarmonicGrid_MV::AddRow() {
  const int row = Row();
  if (GetCellText(0, row).trimmed().isEmpty())
    return;
  Data().AddEntry(GetCellInteger(0, row), CellSingle(1), CellSingle(2), CellSingle(3), CellSingle(4), CellSingle(5),
                  CellSingle(6));
  Refresh();
}

void THarmonicGrid_MV::ChangeRow(int index) {
  Data().ChangeEntry(index, GetCellInteger(0, Row()), CellSingle(1), CellSingle(2), CellSingle(3), CellSingle(4),
                     CellSingle(5), CellSingle(6));
  Refresh();
}
