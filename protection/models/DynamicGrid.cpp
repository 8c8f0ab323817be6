#include "protection/models/DynamicGrid.h"

#include "components/Collections.h"
#include "foundation/Utils.h"
#include "protection/models/core/TuSettingColl.h"

#include <QHeaderView>

// --- TDynamicGrid ---

TDynamicGrid::TDynamicGrid(QWidget *owner) : TEntryGrid(owner) {}

TDynamicGrid::~TDynamicGrid() = default;

int TDynamicGrid::EntryCount() const { return FList ? FList->Count() : 0; }

void TDynamicGrid::DeleteEntry(int index) { FList->DeleteItem(index); }

void TDynamicGrid::SetCollection(TqvSortedColl *list) {
  FList = list;
  Refresh();
}

void TDynamicGrid::SetEnabled(bool value) {
  setEnabled(value);
  Refresh();
}

// --- TTuSettingGrid ---

TTuSettingGrid::TTuSettingGrid(QWidget *owner) : TDynamicGrid(owner) {
  SetColCount(1);
  SetRowCount(2);
  SetFixedCols(0);
  SetColInputFilter(0, ifPosFloat);
  horizontalHeader()->setStretchLastSection(true);
}

void TTuSettingGrid::SetSettingList(TTuSettingColl *list) {
  FSettings = list;
  SetCollection(list);
}

int TTuSettingGrid::MaxCount() const { return FSettings ? FSettings->MaxCount() : 0; }

bool TTuSettingGrid::IsRowModified() {
  const int row = Row();
  if (!FSettings || row < 1 || row > FSettings->Count())
    return false;
  return !FloatsEqual(float(GetCellFloat(0, row)), float(FSettings->GetValue(row - 1)), 0);
}

void TTuSettingGrid::AddValueFromRow() { FSettings->AddValue(GetCellFloat(0, Row())); }

void TTuSettingGrid::UpdateValueFromRow() { FSettings->SetValue(Row() - 1, GetCellFloat(0, Row())); }

void TTuSettingGrid::ShowRow(int row) {
  if (FSettings && row >= 1 && row <= FSettings->Count())
    SetCellFloat(0, row, FSettings->GetValue(row - 1));
}
