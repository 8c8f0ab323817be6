#include "office/qvTableGrid.h"

#include "tests/support/TableGridFixture.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// A grid that records which cells it painted and where.
class TRecordingTableGrid : public TqvTableGrid {
public:
  using TqvTableGrid::TqvTableGrid;
  std::set<int> PaintedRows;
  std::map<std::pair<int, int>, QRect> PaintedRects;

  // Renders the window as it shows now and returns the picture.
  QImage Render() {
    PaintedRows.clear();
    PaintedRects.clear();
    QImage image(viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    viewport()->render(&image);
    return image;
  }

protected:
  void DrawCell(QPainter &APainter, int ACol, int ARow, const QRect &ARect) override {
    PaintedRows.insert(ARow);
    PaintedRects[{ACol, ARow}] = ARect;
    TqvTableGrid::DrawCell(APainter, ACol, ARow, ARect);
  }
};

// One heading row of 20 pixels over columns of those widths; rows 17 pixels high, at 96 per inch.
struct TTableGridOnForm {
  explicit TTableGridOnForm(std::initializer_list<int> AWidths, QSize AFormSize = {300, 200}) {
    TqvTableGridConfig config = TableGridColumnsConfig(AWidths, {"H0", "H1", "H2"}, false);
    config.OddRowColour = clWhite;
    config.EvenRowColour = clYellow;
    config.SelectedRowColour = clNavy;
    Form.resize(AFormSize);
    Grid = new TRecordingTableGrid(&Form, config, 96);
    Form.show();
  }
  QWidget Form;
  TRecordingTableGrid *Grid;
};

QColor PixelAt(const QImage &AImage, const QRect &ACell) { return AImage.pixelColor(ACell.right() - 2, ACell.top() + 2); }

TEST(TableGrid, PaintsOnlyTheRowsInView) {
  TTableGridOnForm on({60, 60});
  TRecordingTableGrid &grid = *on.Grid;
  grid.SetNumberOfRows(20000);
  grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ASSERT_EQ(grid.viewport()->height(), 200);

  // The heading (20 + 1) and then 18-pixel rows: (200 - 21) / 18 leaves a part of a tenth row.
  grid.Render();
  EXPECT_EQ(grid.PaintedRows, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(grid.PaintedRects.at({1, 3}), QRect(61, 21 + 2 * 18, 60, 17));
  EXPECT_EQ(grid.CellRect(1, 3), QRect(61, 57, 60, 17));
  EXPECT_TRUE(grid.CellRect(0, 11).isEmpty());

  grid.SetTopRow(15000);
  grid.Render();
  EXPECT_EQ(*grid.PaintedRows.begin(), 0);
  EXPECT_EQ(*std::next(grid.PaintedRows.begin()), 15000);
  EXPECT_EQ(*grid.PaintedRows.rbegin(), 15009);
  EXPECT_EQ(grid.PaintedRects.at({0, 15000}).top(), 21);

  // The last rows cannot scroll up beyond the window's bottom.
  grid.SetTopRow(20000);
  EXPECT_EQ(grid.TopRow(), 20000 - 9 + 1);
}

TEST(TableGrid, RowColoursAndSelection) {
  TTableGridOnForm on({60, 60});
  TRecordingTableGrid &grid = *on.Grid;
  grid.SetNumberOfRows(4);
  grid.SetCellColour(1, 2, clRed);
  grid.SelectRow(2);
  const QImage image = grid.Render();
  EXPECT_EQ(PixelAt(image, grid.CellRect(0, 1)), QColor(Qt::white));    // odd row
  EXPECT_EQ(PixelAt(image, grid.CellRect(0, 4)), QColor(Qt::yellow)); // even row
  EXPECT_EQ(PixelAt(image, grid.CellRect(0, 2)), QColor(0, 0, 128));     // selected
  EXPECT_EQ(PixelAt(image, grid.CellRect(1, 2)), QColor(Qt::red));       // own colour kept
  grid.OverwriteCellColourWhenSelected = true;
  EXPECT_EQ(PixelAt(grid.Render(), grid.CellRect(1, 2)), QColor(0, 0, 128));
}

TEST(TableGrid, HiddenColumnLeavesNoGap) {
  TTableGridOnForm on({50, 0, 50});
  TRecordingTableGrid &grid = *on.Grid;
  grid.SetNumberOfRows(2);
  const QImage image = grid.Render();
  // Column 0 ends at 49 with its line at 50; the hidden column has only its line, at 51;
  // column 2 begins at 52. Column 0 reaches over its own line, so one line shows, as between
  // any two columns.
  EXPECT_EQ(grid.CellRect(2, 1).left(), 52);
  const int dataY = grid.CellRect(0, 2).center().y();
  EXPECT_EQ(image.pixelColor(50, dataY), QColor(Qt::yellow));
  EXPECT_EQ(image.pixelColor(51, dataY), QColor(192, 192, 192));
  EXPECT_EQ(image.pixelColor(52, dataY), QColor(Qt::yellow));
  EXPECT_EQ(image.pixelColor(50, 10), ColourToQColor(clBtnFace)); // the heading spans it too
  EXPECT_EQ(image.pixelColor(51, 10), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(52, 10), ColourToQColor(clBtnFace));
}

TEST(TableGrid, HeadingSpanPaintedFromACoveredCellWhenItsOwnerScrolledOut) {
  TqvTableGridConfig config = TableGridColumnsConfig({100, 100, 100, 100}, {"Voltage", "", "", "Angle"}, false);
  config.HeadingCellInfo(0, 0).CellsX = 2;
  QWidget form;
  form.resize(150, 100);
  TRecordingTableGrid grid(&form, config, 96);
  form.show();
  grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid.Render();
  EXPECT_EQ(grid.PaintedRects.count({0, 0}), 1u);
  grid.SetLeftCol(2);
  ASSERT_EQ(grid.LeftCol(), 2);
  const QImage image = grid.Render();
  // The covered cell (2, 0) paints its owner's span: the heading shows over column 2 too.
  EXPECT_EQ(image.pixelColor(50, 10), ColourToQColor(clBtnFace));
  EXPECT_EQ(image.pixelColor(100, 10), QColor(Qt::black)); // the span's right outline
}

TEST(TableGrid, MouseAndKeysMoveTheSelection) {
  TTableGridOnForm on({60, 60});
  TRecordingTableGrid &grid = *on.Grid;
  grid.SetNumberOfRows(50);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(1, 3).center());
  EXPECT_EQ(grid.Row(), 3);
  EXPECT_EQ(grid.SelectedRow(), 3);
  EXPECT_EQ(grid.Col(), 1);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(1, 0).center());
  EXPECT_EQ(grid.Row(), 3); // headings are not selected

  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(grid.SelectedRow(), 4);
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(grid.SelectedRow(), 50);
  EXPECT_FALSE(grid.CellRect(0, 50).isEmpty()); // brought into view
  grid.FocusFirstRow();
  EXPECT_EQ(grid.TopRow(), 1);
  EXPECT_FALSE(grid.CellRect(0, 1).isEmpty());
}

TEST(TableGrid, StretchesToTheWindowAndFits) {
  const TqvTableGridConfig config = TableGridColumnsConfig({50, 70}, {"", "Current"});
  QWidget form;
  form.resize(122 + 41, 200);
  TqvTableGrid grid(&form, config, 96);
  form.show();
  grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid.ResizeColumns();
  EXPECT_EQ(grid.ColWidth(0), 70);
  EXPECT_EQ(grid.ColWidth(1), 90);

  grid.SetCellAsString(1, 1, QString(40, QLatin1Char('W')));
  grid.AutoFitAllColumns();
  EXPECT_EQ(grid.NumColsToStretch(), 0);
  EXPECT_GT(grid.ColWidth(1), grid.GetFitWidth(1) - 1);
  EXPECT_GT(grid.ColWidth(1), 200);
  grid.RestoreDefaultColumnWidths();
  EXPECT_EQ(grid.ColWidth(1), 90);
}

TEST(TableGrid, VerticalHeadingIsTurned) {
  TqvTableGridConfig config = TableGridColumnsConfig({30}, {"Voltage"}, false);
  config.HeadingRowInfo(0).Colour = clWhite;
  config.HeadingRowInfo(0).Height = 120;
  config.HeadingCellInfo(0, 0).FormatFlags = DT_CENTER | DT_VCENTER | DT_VERTICALHEADING;
  QWidget form;
  form.resize(100, 200);
  TRecordingTableGrid grid(&form, config, 96);
  form.show();
  const QImage image = grid.Render();
  // The dark pixels of the text lie in a tall, narrow block.
  QRect ink;
  for (int y = 1; y < 120; ++y)
    for (int x = 1; x < 30; ++x)
      if (qGray(image.pixel(x, y)) < 128)
        ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GT(ink.height(), 2 * ink.width());
}

TEST(TableGrid, HintsOfHeadingsAndCells) {
  TqvTableGridConfig config = TableGridColumnsConfig({60, 60}, {"Bus"});
  config.HeadingCellInfo(0, 0).CellsX = 1;
  config.HeadingCellInfo(0, 0).Hint = QStringLiteral("Busbar name");
  QWidget form;
  form.resize(200, 100);
  TqvTableGrid grid(&form, config, 96);
  form.show();
  grid.SetCellHint(1, 1, QStringLiteral("from the cell"));
  QTest::mouseMove(grid.viewport(), grid.CellRect(1, 0).center());
  EXPECT_EQ(grid.CurrentHint(), "Busbar name"); // covered: the owner's hint
  QTest::mouseMove(grid.viewport(), grid.CellRect(1, 1).center());
  EXPECT_EQ(grid.CurrentHint(), "from the cell");
  grid.OnHintRequired = [](int ACol, int ARow, QString &AHint) { AHint = QStringLiteral("%1,%2").arg(ACol).arg(ARow); };
  QTest::mouseMove(grid.viewport(), grid.CellRect(0, 1).center());
  EXPECT_EQ(grid.CurrentHint(), "0,1");
}

TEST(TableGrid, EmptyGridReadsNoIdentifier) {
  TqvTableGridConfig config(2, 0, 1, clBtnFace);
  config.ColumnInfo(0).Width = 60;
  QWidget form;
  TqvTableGrid grid(&form, config, 96);
  grid.SetNumberOfRows(0);
  EXPECT_EQ(grid.NumberOfRows(), 0);
  EXPECT_EQ(grid.SelectedID(), 0);
  grid.FocusLastRow();
  grid.FocusNextRow();
  EXPECT_EQ(grid.SelectedID(), 0);
}

} // namespace
