/*
 * Exercises a chart of curve points together with the grid that edits them. The chart owns the
 * point data, the line series mirrors it, and the grid shows a heading row, one row per point and,
 * while there is room, an empty entry row. An edit typed into a cell is checked when the cursor
 * leaves the row, so the tests type first and then call MoveTo. The last test fills a chart from a
 * curve saved in a database field instead.
 */
#include "protection/models/charts/MpChart.h"

#include "office/foundation/DelimitedString.h"
#include "platform/charts/ChartAxis.h"
#include "protection/models/charts/MpGrid.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/ChartFixture.h"
#include "tests/support/LibraryDataRow.h"

#include <QTest>

namespace {

// A mechanical-load curve of three points on a chart, and its grid.
class MpChartTest : public ChartClassTest {
protected:
  void SetUp() override {
    ChartClassTest::SetUp();
    Chart = new TMpChart(Panel.get(), std::make_unique<TMpChartData_ML>());
    for (const auto &[x, y] : {std::pair{0.0, 0.0}, {50.0, 1.0}, {100.0, 2.0}})
      Chart->ChartData().AddPoint(x, y);
    // The points go straight into the data object, so the chart is refreshed once after the last
    // of them and before the grid is attached.
    Chart->Refresh();
    Grid = new TMpGrid(Panel.get());
    Grid->SetChart(Chart);
  }
  // Reads the data itself rather than the grid or the series, so a test sees what was really
  // stored and not what is merely typed.
  std::vector<std::pair<double, double>> Points() const {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < Chart->ChartData().GetCount(); ++i)
      points.emplace_back(Chart->ChartData().GetX(i), Chart->ChartData().GetY(i));
    return points;
  }
  TMpChart *Chart = nullptr;
  TMpGrid *Grid = nullptr;
};

using TMpPoints = std::vector<std::pair<double, double>>;

} // namespace

TEST_F(MpChartTest, ChartTakesItsAxesAndPointsFromTheData) {
  EXPECT_EQ(Chart->BottomAxis().Title, "Speed (%)");
  EXPECT_EQ(Chart->BottomAxis().Maximum(), 100);
  EXPECT_EQ(Chart->BottomAxis().Increment(), 10);
  ASSERT_EQ(Chart->LineSeries()->Count(), 3);
  EXPECT_EQ(Chart->LineSeries()->YValue(2), 2);
  // The address of a reference is never null, so this holds exactly when the data's Chart() is not
  // null.
  EXPECT_EQ(&Chart->ChartData(), Chart->ChartData().Chart() ? &Chart->ChartData() : nullptr);

  // The separator is shared by the whole program. It is put back before the assertions, because a
  // failing ASSERT leaves the test at once and later tests would then inherit the semicolon.
  const QChar saved = ListSeparator();
  SetListSeparator(u';');
  const QStringList lines = Chart->ExportCsvLines();
  SetListSeparator(saved);
  // Five heading lines and three points make eight, so index 6 is the second point. The heading
  // keeps its comma even though the separator is a semicolon.
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[3], "!    Speed (%), Torque");
  EXPECT_EQ(lines[6], "50;1");

  Chart->Clear();
  EXPECT_EQ(Chart->ChartData().GetCount(), 0);
  EXPECT_EQ(Chart->LineSeries()->Count(), 0);
}

TEST_F(MpChartTest, GridShowsThePointsAndAnEntryRowBelowTheMaximum) {
  // One heading row, three points and the entry row.
  EXPECT_EQ(Grid->RowCount(), 5);
  EXPECT_EQ(Grid->GetCellText(0, 0), "No.   ");
  EXPECT_EQ(Grid->GetCellText(1, 0), "Speed (%)");
  EXPECT_EQ(Grid->GetCellText(1, 2), "50");
  EXPECT_EQ(Grid->GetCellText(0, 4), "4");
  // The entry row already shows its number 4, which does not count as content.
  EXPECT_TRUE(Grid->IsRowEmpty(4));

  auto full = std::make_unique<TMpChartData_PD>();
  for (int i = 1; i <= 50; ++i)
    full->AddPoint(i, 100.0 / i);
  auto *chart = new TMpChart(Panel.get(), std::move(full));
  TMpGrid grid(Panel.get());
  grid.SetChart(chart);
  // Fifty points fill the grid: 51 rows are the heading and the points, with no entry row after
  // them.
  EXPECT_EQ(grid.RowCount(), 51);
  EXPECT_EQ(grid.GetCellText(1, 50), "50");
  EXPECT_EQ(grid.GetCellText(2, 50), "2");
}

TEST_F(MpChartTest, LeavingAnEmptiedRowDeletesItsPoint) {
  ASSERT_TRUE(Grid->MoveTo(1, 2));
  Grid->SetCellText(1, 2, "");
  // Both values have to be blank for the row to count as deleted; the later point then moves up
  // from row 3 to row 2.
  Grid->SetCellText(2, 2, "");
  EXPECT_TRUE(Grid->MoveTo(1, 3));
  EXPECT_EQ(Points(), (TMpPoints{{0, 0}, {100, 2}}));
  EXPECT_EQ(Chart->LineSeries()->Count(), 2);
  EXPECT_EQ(Grid->RowCount(), 4);
  EXPECT_EQ(Grid->GetCellText(1, 2), "100");
}

TEST_F(MpChartTest, EditedPointIsStoredAndARefusedOneKeepsTheOldPoint) {
  ASSERT_TRUE(Grid->MoveTo(1, 2));
  Grid->SetCellText(1, 2, "60");
  EXPECT_TRUE(Grid->MoveTo(1, 3));
  EXPECT_EQ(Points(), (TMpPoints{{0, 0}, {60, 1}, {100, 2}}));

  ASSERT_TRUE(Grid->MoveTo(1, 2));
  // 150 lies beyond both the next point and the axis end, which are at 100. The refused move keeps
  // the cursor in row 2 and shows exactly one message.
  Grid->SetCellText(1, 2, "150");
  EXPECT_FALSE(Grid->MoveTo(1, 3));
  EXPECT_EQ(Grid->Row(), 2);
  EXPECT_EQ(Points(), (TMpPoints{{0, 0}, {60, 1}, {100, 2}}));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_FALSE(Boxes.Texts()[0].isEmpty());

  // A row with only one blank value is incomplete, not deleted, and the message names the missing
  // column.
  Grid->SetCellText(2, 2, "");
  EXPECT_FALSE(Grid->Validate());
  EXPECT_EQ(Boxes.Texts().back(), "Please specify value for Torque");
}

TEST_F(MpChartTest, NewPointIsAddedFromTheEntryRowOnceARowFollowsIt) {
  ASSERT_TRUE(Grid->MoveTo(1, 4));
  Grid->SetCellText(1, 4, "75");
  Grid->SetCellText(2, 4, "1.5");
  // Moving within the row checks nothing; moving on appends a row and keeps the entry.
  EXPECT_TRUE(Grid->MoveTo(2, 4));
  // Row 5 does not exist yet, as five rows end at index 4; the move itself creates it.
  EXPECT_TRUE(Grid->MoveTo(1, 5));
  EXPECT_EQ(Grid->RowCount(), 6);
  EXPECT_TRUE(Grid->MoveTo(1, 1));
  // The new point takes its place by x, between 50 and 100, although it was typed last.
  EXPECT_EQ(Points(), (TMpPoints{{0, 0}, {50, 1}, {75, 1.5}, {100, 2}}));
}

TEST_F(MpChartTest, EscapeRestoresAStoredPointAndClearsAnEntry) {
  ASSERT_TRUE(Grid->MoveTo(1, 2));
  Grid->SetCellText(1, 2, "70");
  Grid->SetCellText(2, 2, "3");
  // Escape works on the current cell first: column 1 gets its 50 back while the typed 3 stays. A
  // second press restores the rest of the row.
  QTest::keyClick(Grid, Qt::Key_Escape);
  EXPECT_EQ(Grid->GetCellText(1, 2), "50");
  EXPECT_EQ(Grid->GetCellText(2, 2), "3");
  QTest::keyClick(Grid, Qt::Key_Escape);
  EXPECT_EQ(Grid->GetCellText(2, 2), "1");

  ASSERT_TRUE(Grid->MoveTo(1, 4));
  Grid->SetCellText(1, 4, "80");
  QTest::keyClick(Grid, Qt::Key_Escape);
  EXPECT_EQ(Grid->GetCellText(1, 4), "");
  EXPECT_EQ(Points().size(), 3u);
}

class MpChartRowTest : public LibraryDataRowTest {};

TEST_F(MpChartRowTest, ChartIsFilledFromTheCurveOfARow) {
  TMpChartData_ML curve;
  curve.AddPoint(0, 0.5);
  curve.AddPoint(100, 1.2);
  Row->Edit();
  curve.SaveToField(*Row, "EXTRADATA1");
  Row->Post();

  QWidget panel;
  TMpChart *chart = TMpChart::CreateWithData(&panel, std::make_unique<TMpChartData_ML>(), "EXTRADATA1", *Row);
  ASSERT_EQ(chart->LineSeries()->Count(), 2);
  // Compared in single precision, and the axis end below is likewise derived from 1.2f and not
  // from the double 1.2.
  EXPECT_FLOAT_EQ(float(chart->LineSeries()->YValue(1)), 1.2f);
  EXPECT_EQ(chart->parentWidget(), &panel);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Maximum(), TMpChartData::NiceCeiling(1.2f));
}
