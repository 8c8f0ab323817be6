/*
 * Shows a setting of three ranges in a grid, edits cells and loads them back into another setting;
 * setting row 0 is grid row 1, below the heading.
 */
#include "protection/models/MsSettingGrid.h"

#include "components/qvGrid.h"

#include <gtest/gtest.h>

TEST(MsSettingGrid, SettingRowsAreTheGridsDataRowsBelowItsHeading) {
  TqvGrid grid;
  grid.SetColCount(3);
  TMsSetting_MultiRange shown(MsCurrentQuantity);
  ShowSettingInGrid(shown, grid);
  ASSERT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.GetCellText(0, 1), "0.1");
  EXPECT_EQ(grid.GetCellText(1, 3), "4");

  grid.SetCellText(1, 3, "5");
  grid.SetCellText(2, 3, "0.5");
  TMsSetting_MultiRange edited(MsCurrentQuantity);
  LoadSettingFromGrid(edited, grid);
  EXPECT_FLOAT_EQ(edited.Maximum(), 5);
  EXPECT_EQ(edited.ItemCount(), 3);

  grid.SetCellText(0, 2, "1.5");
  // The refused load leaves the earlier maximum of 5 in place.
  EXPECT_THROW(LoadSettingFromGrid(edited, grid), EMsSetting);
  EXPECT_FLOAT_EQ(edited.Maximum(), 5);
}
