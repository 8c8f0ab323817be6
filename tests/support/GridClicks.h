#pragma once

#include "components/qvGrid.h"

#include <QTest>

// A left-button click on a grid cell, as a person gives it (row 1 is the first data row).
inline void PressCell(TqvGrid &grid, int col, int row) {
  const QRect cell = grid.visualRect(grid.model()->index(row - 1, col));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
}
