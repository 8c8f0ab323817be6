#pragma once

#include "office/qvTableGridCells.h"

#include <QStringList>

#include <initializer_list>

// One heading row over columns of those widths (pixels at 96 per inch), headed by the texts
// given in order, the rest blank.
inline TqvTableGridConfig TableGridColumnsConfig(std::initializer_list<int> AWidths, const QStringList &AHeadings = {},
                                                 bool AStretch = true, int AIDcol = TableGridNoIDColumn) {
  TqvTableGridConfig config(static_cast<int>(AWidths.size()), 1, AIDcol, clBtnFace);
  int col = 0;
  for (int width : AWidths) {
    config.ColumnInfo(col).Width = width;
    config.ColumnInfo(col).Stretch = AStretch;
    if (col < AHeadings.size())
      config.HeadingCellInfo(col, 0).Text = AHeadings.at(col);
    ++col;
  }
  return config;
}

// A results table of fault currents as the studies build them: a title "Fault currents (kA)"
// over two heading rows. "Bus" and "Voltage (kV)" reach down both rows, "Fault current"
// spans the three current columns (Ik, ip, Ib) and the identifier column "ID" is hidden
// last. Columns are 60, 60, 50, 50, 50 and 0 pixels at 96 per inch; the bus column is left
// aligned, the others centred. Rows are white (even) and silver (odd).
inline TqvTableGridConfig FaultCurrentsConfig() {
  TqvTableGridConfig config(6, 2, 5, clBtnFace);
  const int widths[] = {60, 60, 50, 50, 50, 0};
  for (int col = 0; col < 6; ++col) {
    config.ColumnInfo(col).Width = widths[col];
    config.ColumnInfo(col).Stretch = false;
  }
  config.ColumnInfo(0).FormatFlags = DT_LEFT;
  config.Title.Visible = true;
  config.Title.Text = QStringLiteral("Fault currents (kA)");
  config.EvenRowColour = clWhite;
  config.OddRowColour = clSilver;
  config.HeadingCellInfo(0, 0).Text = QStringLiteral("Bus");
  config.HeadingCellInfo(0, 0).CellsY = 1;
  config.HeadingCellInfo(1, 0).Text = QStringLiteral("Voltage (kV)");
  config.HeadingCellInfo(1, 0).CellsY = 1;
  config.HeadingCellInfo(2, 0).Text = QStringLiteral("Fault current");
  config.HeadingCellInfo(2, 0).CellsX = 2;
  config.HeadingCellInfo(5, 0).Text = QStringLiteral("ID");
  config.HeadingCellInfo(2, 1).Text = QStringLiteral("Ik");
  config.HeadingCellInfo(3, 1).Text = QStringLiteral("ip");
  config.HeadingCellInfo(4, 1).Text = QStringLiteral("Ib");
  return config;
}

// Two records, in grid rows 3 and 4 below the title and the headings. The first holds a
// number, a number with units and an empty cell; the second a comma in its bus name and its
// first current coloured red.
inline void FillFaultCurrents(TqvTableGridCells &AGrid) {
  AGrid.SetNumberOfRows(2);
  const char *const rows[2][6] = {{"Bus 1", "11 kV", "12.5", "12.5 A", "", "7"},
                                  {"Bus, 2", "0.4", "3", "", "x", "8"}};
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 6; ++col)
      AGrid.SetCellAsString(col, AGrid.FixedRows() + row, QString::fromUtf8(rows[row][col]));
  AGrid.SetCellColour(2, AGrid.FixedRows() + 1, clRed);
}
