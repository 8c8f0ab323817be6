/*
 * Checks a table grid built from a configuration: what its cells store, how they are coloured, how
 * columns and headings are laid out, and how rows are selected. GridOfWidths makes one heading
 * row, row 0, so data rows start at 1 in its grids. Setters write into one comma-separated string
 * per cell, which Cells returns raw and the typed getters read back field by field. Each test
 * builds its own grids, so the default QLocale, which one test changes and puts back, is the state
 * they share.
 */
#include "office/qvTableGridCells.h"

#include "tests/support/TableGridFixture.h"
#include "tests/support/Throws.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// A grid of one heading row over the columns of those widths, at 96 pixels per inch.
TqvTableGridCells GridOfWidths(std::initializer_list<int> AWidths, int AIDcol = TableGridNoIDColumn) {
  TqvTableGridConfig config = TableGridColumnsConfig(AWidths, {}, true, AIDcol);
  // Three different colours let a test tell from a cell's colour alone whether the odd, even or
  // selected row rule supplied it.
  config.OddRowColour = clWhite;
  config.EvenRowColour = clSilver;
  config.SelectedRowColour = clNavy;
  return TqvTableGridCells(config, 96);
}

TEST(TableGridCells, TextAndHintKeepCommasAndQuotes) {
  TqvTableGridCells grid = GridOfWidths({60, 60});
  grid.SetCellAsString(0, 1, QStringLiteral("Power, real \"P\""));
  grid.SetCellHint(0, 1, QStringLiteral("a, \"b\""));
  grid.SetCellColour(0, 1, clRed);
  EXPECT_EQ(grid.GetCellAsString(0, 1), "Power, real \"P\"");
  EXPECT_EQ(grid.GetCellHint(0, 1), "a, \"b\"");
  EXPECT_EQ(grid.GetCellColour(0, 1), clRed);
  // Commas separate the stored fields: text, colour, hint, one more, and the border last. A comma
  // inside a text would shift the later fields, so it is stored as &comqv;. The colour is a
  // decimal number, 255 for clRed.
  EXPECT_EQ(grid.Cells(0, 1), "Power&comqv; real &quotqv;P&quotqv;,255,a&comqv; &quotqv;b&quotqv;,,");
  EXPECT_EQ(TqvTableGridCells::UnescapeCellText(QStringLiteral("A&COMQV;B&QuotQv;")), "A,B\"");
}

TEST(TableGridCells, RowsTakeANewOrderWithEverythingTheirCellsHold) {
  TqvTableGridCells grid = GridOfWidths({60, 60});
  grid.SetNumberOfRows(3);
  for (int i = 0; i < 3; ++i) {
    grid.SetCellAsString(0, 1 + i, QStringLiteral("row %1").arg(i));
    grid.SetCellHint(1, 1 + i, QStringLiteral("hint %1").arg(i));
  }
  grid.SetCellColour(0, 3, clRed);
  // Entry i names the old data row that moves to place i, counted from 0 without the heading. Here
  // old row 2, grid row 3, comes to grid row 1 with its colour and hint.
  grid.ReorderDataRows({2, 0, 1});
  EXPECT_EQ(grid.GetCellAsString(0, 1), "row 2");
  EXPECT_EQ(grid.GetCellColour(0, 1), clRed);
  EXPECT_EQ(grid.GetCellHint(1, 1), "hint 2");
  EXPECT_EQ(grid.GetCellAsString(0, 3), "row 1");
  // These orders are too short, name a row twice, go past the last row and start below zero.
  for (const std::vector<int> &bad : {std::vector<int>{0, 1}, {0, 1, 1}, {0, 1, 3}, {-1, 0, 1}})
    EXPECT_EQ(ThrownMessage<ETableGrid>([&] { grid.ReorderDataRows(bad); }),
              "The new order of the rows must name every data row once");
  EXPECT_EQ(grid.GetCellAsString(0, 2), "row 0");
}

TEST(TableGridCells, ClearedCellAndColourTakenAway) {
  TqvTableGridCells grid = GridOfWidths({60, 60});
  grid.SetNumberOfRows(2);
  grid.SetCellAsString(1, 2, QStringLiteral("x"));
  grid.SetCellColour(1, 2, clRed);
  grid.SetCellHint(1, 2, QStringLiteral("hint"));
  // 32 is not a font style bit, so it is dropped and only fsBold reads back.
  grid.SetCellFontStyle(1, 2, fsBold | 32);
  grid.SetCellHasBorder(1, 2, true);
  EXPECT_EQ(grid.GetCellFontStyle(1, 2), TFontStyles(fsBold));
  EXPECT_TRUE(grid.GetCellHasBorder(1, 2));

  // -1 takes the cell's own colour away, so the getter falls back on the row's colour. The heading
  // is not a data row, which makes grid row 1 odd and grid row 2 even.
  grid.SetCellColour(1, 2, -1);
  EXPECT_FALSE(grid.CellColourDefined(1, 2));
  EXPECT_EQ(grid.GetCellColour(1, 2), clSilver); // even row
  EXPECT_EQ(grid.GetCellColour(1, 1), clWhite);  // odd row

  grid.ClearCell(1, 2);
  // A cleared cell has three commas, one fewer than a cell with a border field, so the border
  // getter must read a missing field as false.
  EXPECT_EQ(grid.Cells(1, 2), ",,,");
  EXPECT_EQ(grid.GetCellAsString(1, 2), "");
  EXPECT_FALSE(grid.CellColourDefined(1, 2));
  EXPECT_EQ(grid.GetCellHint(1, 2), "");
  EXPECT_EQ(grid.GetCellFontStyle(1, 2), 0u);
  EXPECT_FALSE(grid.GetCellHasBorder(1, 2));
}

TEST(TableGridCells, SelectedRowColour) {
  struct TCase {
    const char *Name;
    TColor Own; // -1: none
    bool Overwrite;
    TColor Painted;
  };
  // On the selected row a cell's own colour wins, unless overwriting is on or that colour equals
  // OddRowColour, which counts as having none.
  const TCase cases[] = {
      {"red kept", clRed, false, clRed},
      {"red overwritten", clRed, true, clNavy},
      {"odd-row colour", clWhite, false, clNavy},
      {"no own colour", -1, false, clNavy},
  };
  for (const TCase &c : cases) {
    TqvTableGridCells grid = GridOfWidths({60});
    grid.SetNumberOfRows(2);
    grid.SelectRow(1);
    grid.OverwriteCellColourWhenSelected = c.Overwrite;
    grid.SetCellColour(0, 1, c.Own);
    grid.SetCellColour(0, 2, c.Own);
    EXPECT_EQ(grid.PaintedBackground(0, 1), c.Painted) << c.Name;
    // Off the selected row, an own colour is painted as it is, even the odd-row white on this even
    // row.
    EXPECT_EQ(grid.PaintedBackground(0, 2), c.Own == -1 ? clSilver : c.Own) << c.Name << ", row not selected";
  }
}

TEST(TableGridCells, FloatsFollowTheTrimmedRealRule) {
  struct TCase {
    double Value;
    const char *Text;
  };
  // 2.0 loses its decimals and 123.4567 is rounded to three, but a value too small to show gives
  // "0.0", not "0".
  const TCase cases[] = {{1.5, "1.5"},    {2.0, "2"}, {123.4567, "123.457"}, {0.00005, "0.0"},
                         {-7031987, "##.###"}, {123456789.5, "123456789"}};
  TqvTableGridCells grid = GridOfWidths({60});
  for (const TCase &c : cases) {
    grid.SetCellAsFloat(0, 1, c.Value);
    EXPECT_EQ(grid.GetCellAsString(0, 1), c.Text) << c.Value;
  }
  // Text that is not wholly a number reads as 0 without an exception; the leading 12.5 is not
  // picked out.
  grid.SetCellAsString(0, 1, QStringLiteral("12.5 A"));
  EXPECT_EQ(grid.GetCellAsFloat(0, 1), 0.0);
  EXPECT_EQ(grid.GetCellAsInteger(0, 1), 0);
  grid.SetCellAsPercent(0, 1, 12.5f);
  EXPECT_EQ(grid.GetCellAsString(0, 1), "12.5 %");
  EXPECT_EQ(grid.GetCellAsPercent(0, 1), 12.5f);
  grid.SetCellAsBoolean(0, 1, true);
  EXPECT_TRUE(grid.GetCellAsBoolean(0, 1));
}

// A number's text takes the first field of a cell and keeps the others; where the decimal
// separator is a comma, the text is kept whole beside them.
TEST(TableGridCells, AFloatKeepsTheCellsOtherFields) {
  struct TCase {
    QLocale Locale;
    const char *Text;
    const char *Stored;
  };
  const TCase cases[] = {{QLocale(QLocale::English, QLocale::UnitedKingdom), "21.25", "21.25,255,kA,,1"},
                         {QLocale(QLocale::German, QLocale::Germany), "21,25", "21&comqv;25,255,kA,,1"}};
  const QLocale before;
  for (const TCase &c : cases) {
    QLocale::setDefault(c.Locale);
    TqvTableGridCells grid = GridOfWidths({60});
    grid.SetCellColour(0, 1, clRed);
    grid.SetCellHasBorder(0, 1, true);
    grid.SetCellAsFloat(0, 1, 1.5);
    grid.SetCellHint(0, 1, QStringLiteral("kA"));
    grid.SetCellAsFloat(0, 1, 21.25);
    // Both reads come before the locale is restored, because "21,25" is a number only while the
    // comma is the decimal separator.
    const QString text = grid.GetCellAsString(0, 1);
    const double value = grid.GetCellAsFloat(0, 1);
    QLocale::setDefault(before);
    EXPECT_EQ(text, c.Text);
    EXPECT_EQ(value, 21.25);
    EXPECT_EQ(grid.Cells(0, 1), c.Stored);
    EXPECT_EQ(grid.GetCellColour(0, 1), clRed);
    EXPECT_EQ(grid.GetCellHint(0, 1), "kA");
    EXPECT_TRUE(grid.GetCellHasBorder(0, 1));
  }
}

TEST(TableGridCells, SpanCoversAFollowingHiddenColumn) {
  TqvTableGridConfig config(4, 1, TableGridNoIDColumn, clBtnFace);
  for (int col : {0, 1, 3})
    config.ColumnInfo(col).Width = 50;
  config.HeadingCellInfo(0, 0).Text = QStringLiteral("Voltage");
  config.HeadingCellInfo(0, 0).CellsX = 1;
  config.HeadingCellInfo(3, 0).Text = QStringLiteral("Current");
  const TqvTableGridCells grid(config, 96);

  // CellsX counts the further columns covered. The heading asked for column 1 only, and the grid
  // raises 1 to 2 because hidden column 2 follows directly.
  EXPECT_EQ(grid.Config().HeadingCellInfo(0, 0).CellsX, 2);
  for (int col : {1, 2}) {
    EXPECT_FALSE(grid.HeaderCellInfo(col, 0).IsDrawn) << col;
    EXPECT_EQ(grid.HeaderCellInfo(col, 0).ACol, 0) << col;
  }
  EXPECT_TRUE(grid.HeaderCellInfo(3, 0).IsDrawn);
  EXPECT_EQ(grid.ColSpans(1), 1);
  EXPECT_EQ(grid.NumHiddenCols(), 1);
}

TEST(TableGridCells, HiddenColumnBetweenShownOnesLeavesNoGap) {
  const TqvTableGridCells grid(TableGridColumnsConfig({50, 0, 50}, {"Bus", "", "kV"}), 96);
  EXPECT_EQ(grid.ColSpans(0), 1);
  EXPECT_EQ(grid.ColSpans(2), 0);
  EXPECT_EQ(grid.Config().HeadingCellInfo(0, 0).CellsX, 1);
  EXPECT_FALSE(grid.HeaderCellInfo(1, 0).IsDrawn);
}

TEST(TableGridCells, StretchedColumnsShareTheSpareWidth) {
  TqvTableGridCells grid = GridOfWidths({50, 70});
  ASSERT_EQ(grid.MinWidth(), 122);
  // The spare 41 pixels are split by whole division, 20 for each of the two columns, and the odd
  // pixel goes to neither.
  grid.Resize(122 + 41);
  EXPECT_EQ(grid.ColWidth(0), 70);
  EXPECT_EQ(grid.ColWidth(1), 90);
}

TEST(TableGridCells, TitleWithACommaShowsWhole) {
  TqvTableGridConfig config(2, 1, TableGridNoIDColumn, clBtnFace);
  config.ColumnInfo(0).Width = 50;
  config.Title.Visible = true;
  TqvTableGridCells grid(config, 96);
  grid.SetTitleText(QStringLiteral("Faults, 11 kV"));
  EXPECT_EQ(grid.GetCellAsString(0, 0), "Faults, 11 kV");
  // A second layout writes the heading cells again, and must not cut the title at its comma.
  grid.LayoutColumnsAndHeadings();
  EXPECT_EQ(grid.GetCellAsString(0, 0), "Faults, 11 kV");
}

TEST(TableGridCells, RowsAndRecords) {
  TqvTableGridCells grid = GridOfWidths({60, 0}, 1);
  grid.SetCellAsInteger(1, 1, 7);
  grid.FocusFirstRow(); // one data row: nothing to do
  EXPECT_EQ(grid.Row(), 1);

  grid.SetNumberOfRows(3);
  grid.SetCellAsInteger(1, 2, 8);
  grid.SetCellAsInteger(1, 3, 9);
  grid.SelectRecord(9);
  EXPECT_EQ(grid.SelectedRow(), 3);
  EXPECT_EQ(grid.SelectedID(), 9);
  // An identifier found in no row leaves both the selection and the current row where they were.
  grid.SelectRecord(42);
  EXPECT_EQ(grid.SelectedRow(), 3);
  EXPECT_EQ(grid.Row(), 3);
  // Moving the focus moves the selection too, so SelectedID follows it.
  grid.FocusFirstRow();
  EXPECT_EQ(grid.SelectedID(), 7);
  grid.FocusNextRow();
  EXPECT_EQ(grid.SelectedID(), 8);
}

TEST(TableGridCells, RefusedConfigurationsAndMissingIdentifier) {
  TqvTableGridConfig config(2, 1, TableGridNoIDColumn, clBtnFace);
  // New columns have width 0, and a grid refuses that for its first column.
  EXPECT_EQ(ExceptionText([&] { TqvTableGridCells grid(config, 96); }), "Zero width for column 0 is not allowed.");
  const TqvTableGridCells grid = GridOfWidths({60});
  EXPECT_EQ(ExceptionText([&] { (void)grid.SelectedID(); }), "TqvBaseGrid.GetSelectedID: IDcol is not set");
}

} // namespace
