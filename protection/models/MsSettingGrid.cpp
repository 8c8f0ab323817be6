#include "protection/models/MsSettingGrid.h"

#include "components/qvGrid.h"

int TMsSettingGridCells::RowCount() const { return FGrid.RowCount() - 1; }

void TMsSettingGridCells::SetRowCount(int count) { FGrid.SetRowCount(count + 1); }

QString TMsSettingGridCells::GetCell(int col, int row) const { return FGrid.GetCellText(col, row + 1); }

void TMsSettingGridCells::SetCell(int col, int row, const QString &text) { FGrid.SetCellText(col, row + 1, text); }

void LoadSettingFromGrid(TMsSetting &setting, TqvGrid &grid) {
  const TMsSettingGridCells cells(grid);
  setting.LoadFromGrid(cells);
}

void ShowSettingInGrid(const TMsSetting &setting, TqvGrid &grid) {
  TMsSettingGridCells cells(grid);
  setting.ShowInGrid(cells);
}
