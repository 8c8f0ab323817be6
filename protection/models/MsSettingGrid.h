#pragma once

#include "protection/models/core/MsSetting.h"

class TqvGrid;

// The setting grid of the library record form as the cells a setting reads and shows: setting
// row r is the grid's data row r + 1, below its heading row.
class TMsSettingGridCells : public TMsSettingCells {
public:
  explicit TMsSettingGridCells(TqvGrid &grid) : FGrid(grid) {}
  int RowCount() const override;
  void SetRowCount(int count) override;
  QString GetCell(int col, int row) const override;
  void SetCell(int col, int row, const QString &text) override;

private:
  TqvGrid &FGrid;
};

// The setting's values from the grid; EMsSetting for data it cannot take.
void LoadSettingFromGrid(TMsSetting &setting, TqvGrid &grid);
void ShowSettingInGrid(const TMsSetting &setting, TqvGrid &grid);
