#include "diagram/SummaryResultsPanel.h"

#include "diagram/NetDiagWin.h"
#include "diagram/ResultsLoader.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QImage>
#include <QLabel>
#include <QRect>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

TEST(SummaryColumnsTest, FiveLinesTakeOneColumnSixAndSevenTwo) {
  struct TCase {
    int Lines, Columns, Rows;
  };
  for (const TCase c : {TCase{1, 1, 1}, TCase{5, 1, 5}, TCase{6, 2, 3}, TCase{7, 2, 4}, TCase{20, 2, 10}}) {
    const TSummaryColumns got = SummaryColumnsFor(c.Lines);
    EXPECT_EQ(std::pair(got.Columns, got.RowsPerColumn), std::pair(c.Columns, c.Rows)) << c.Lines;
  }
}

TEST(FaultPointAlongTest, ThePointLiesAtItsShareOfTheWholeLength) {
  const QPoint line[] = {{100, 100}, {130, 100}, {130, 110}};
  struct TCase {
    double Percent;
    QPoint Expected;
  };
  for (const TCase c : {TCase{50, {120, 100}}, TCase{0, {100, 100}}, TCase{75, {130, 100}}, TCase{100, {130, 110}},
                        TCase{90, {130, 106}}})
    EXPECT_EQ(FaultPointAlong(line, 2, c.Percent), c.Expected) << c.Percent;
}

// The arrow leaves the box corner nearest the fault and ends in a head of two 13-unit strokes
// at 30 degrees either side of the shaft.
TEST(BuildFaultArrowTest, TheArrowRunsFromTheNearestCornerToTheFault) {
  const QPoint box(100, 100);
  const QSize size(80, 40);
  struct TCase {
    QPoint Fault, Corner;
  };
  for (const TCase c : {TCase{{20, 30}, {100, 100}}, TCase{{300, 20}, {180, 100}}, TCase{{300, 400}, {180, 140}},
                        TCase{{40, 300}, {100, 140}}}) {
    const TSummaryBoxRec arrow = BuildFaultArrow(box, size, c.Fault);
    EXPECT_EQ(arrow.P[0], box);
    EXPECT_EQ(arrow.P[1], c.Corner) << c.Fault.x() << "," << c.Fault.y();
    EXPECT_EQ(arrow.P[4], c.Fault);
    EXPECT_EQ(arrow.P[6], c.Fault);
    const QPointF shaft = arrow.P[3] - arrow.P[4];
    for (int end : {5, 7}) {
      const QPointF stroke = arrow.P[end] - arrow.P[4];
      EXPECT_NEAR(std::hypot(stroke.x(), stroke.y()), 13.0, 0.8);
      const double cosine = (stroke.x() * shaft.x() + stroke.y() * shaft.y()) /
                            (std::hypot(stroke.x(), stroke.y()) * std::hypot(shaft.x(), shaft.y()));
      EXPECT_NEAR(cosine, std::cos(std::numbers::pi / 6), 0.08);
    }
  }
  EXPECT_EQ(BuildFaultArrow(box, size, {120, 120}), TSummaryBoxRec{});
}

// A box first shown takes the bottom-left corner of a 400 by 300 view unless something of the
// diagram lies there; it then moves right along the bottom in 20-pixel steps, then up a row.
TEST(FreeBoxPlaceTest, BottomLeftUnlessTakenThenAlongTheBottomThenUp) {
  const QSize client(400, 300), box(100, 60);
  struct TCase {
    const char *Case;
    std::vector<QRect> Taken;
    QPoint Expected;
  };
  const TCase cases[] = {
      {"nothing in the view", {}, {0, 240}},
      {"something away from the corner", {QRect(200, 20, 50, 50)}, {0, 240}},
      {"a label in the corner", {QRect(10, 250, 30, 12)}, {40, 240}},
      {"a busbar along the bottom, ending at 330", {QRect(0, 280, 331, 6)}, {0, 220}},
      {"the bottom row taken, the row above clear from 60", {QRect(0, 230, 400, 70), QRect(0, 160, 59, 10)},
       {60, 160}},
      {"the whole view taken", {QRect(0, 0, 400, 300)}, {0, 240}},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(FreeBoxPlace(client, box, c.Taken, 20), c.Expected) << c.Case;
  EXPECT_EQ(FreeBoxPlace({80, 40}, box, {}, 20), QPoint(0, 0)) << "a box larger than the view";
}

// The lines of a box come from the study's loader: n lines where the summary row's INTVAL1 is n.
class TSummaryLinesLoader : public TResultsLoader {
public:
  void LoadResults(TTable &) override {}
  void LoadSummary(TTable &sr, QStringList &labels, QStringList &values, QString &title) override {
    for (int i = 1; i <= sr.FieldByName("INTVAL1").AsInteger(); ++i) {
      labels << QStringLiteral("Line %1").arg(i);
      values << QString::number(i * 1.5);
    }
    title = "Summary";
  }
};

class SummaryResultsPanelTest : public OpenDiagramWindowTest {
protected:
  void SetUp() override {
    OpenDiagramWindowTest::SetUp();
    for (int type : {stLoadflow, stFault})
      RegisterResultsLoader(type, [](TNetDiagWin &) { return std::make_unique<TSummaryLinesLoader>(); });
  }
  void TearDown() override {
    for (int type : {stLoadflow, stFault})
      RegisterResultsLoader(type, nullptr);
    OpenDiagramWindowTest::TearDown();
  }
  void AddSummary(int type, int lines, const TValues &more = {}) {
    TValues values{{"NETID", Net},    {"STATEID", State}, {"STUDYTYPE", type},
                   {"STUDYSEQ", 1},   {"INTVAL1", lines}};
    values.insert(values.end(), more.begin(), more.end());
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State), values);
  }
  QPoint StoredBoxPos(int type) const {
    TTable sr(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
    sr.Open();
    EXPECT_TRUE(sr.FindKey({Net, State, type, 1, 0, 0}));
    return {sr.FieldByName("SUMMARYBOX_X").AsInteger(), sr.FieldByName("SUMMARYBOX_Y").AsInteger()};
  }
  QWidget *Part(const QString &name) const { return Window->SummaryPanel()->findChild<QWidget *>(name); }
};

TEST_F(SummaryResultsPanelTest, ALoadFlowBoxFirstShownSitsBottomLeftAndIsStoredAtOnce) {
  AddSummary(stLoadflow, 7);

  Window->ShowResults(stLoadflow, 1, 0);

  QWidget *panel = Window->SummaryPanel();
  ASSERT_TRUE(panel->isVisibleTo(Window));
  EXPECT_EQ(panel->x(), 0);
  EXPECT_EQ(panel->y() + panel->height(), Window->ClientSize().height());
  EXPECT_EQ(StoredBoxPos(stLoadflow), Window->SummaryBoxPos());
  EXPECT_EQ(Window->SummaryBox().P[0], Window->SummaryBoxPos());
  EXPECT_TRUE(Part("SummaryBevel")->isVisibleTo(panel));
  EXPECT_TRUE(Part("SVL7")->isVisibleTo(panel));
  EXPECT_FALSE(Part("SVL8")->isVisibleTo(panel));
  EXPECT_GT(Part("SIDL5")->x(), panel->width() / 2);
  EXPECT_EQ(static_cast<QLabel *>(Part("SVL2"))->text(), "3");
}

// A box shown far out widens the diagram's extent; cleared, the extent is the drawing's again.
TEST_F(SummaryResultsPanelTest, ClearingTakesTheBoxOutOfTheDiagramExtent) {
  Window->RecalcDiagramExtent();
  const QPoint drawing = Window->Network()->Extent;
  AddSummary(stLoadflow, 3, {{"SUMMARYBOX_X", 3000}, {"SUMMARYBOX_Y", 3000}});
  Window->ShowResults(stLoadflow, 1, 0);
  ASSERT_TRUE(Window->SummaryPanel()->isVisibleTo(Window));
  ASSERT_GT(Window->Network()->Extent.x(), 3000);
  Window->ClearDiagramResults(true);
  EXPECT_EQ(Window->Network()->Extent, drawing);
}

TEST_F(SummaryResultsPanelTest, AHiddenOrEmptySummaryShowsNoBox) {
  AddSummary(stLoadflow, 3, {{"SUMMARYBOX_HIDE", true}});
  Window->ShowResults(stLoadflow, 1, 0);
  EXPECT_FALSE(Window->SummaryPanel()->isVisibleTo(Window));
  Window->ClearDiagramResults(true);

  AddSummary(stFault, 0);
  AddRow(WorkingTableName(TNetworkTableKind::SS, Net, State), {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", stFault},
                                                {"STUDYSEQ", 1}, {"INTVAL6", 1}});
  Window->ShowResults(stFault, 1, 0);
  EXPECT_FALSE(Window->SummaryPanel()->isVisibleTo(Window));
}

// Line 1 runs from (600, 620) to (600, 660): a fault half way along lies at (600, 640).
TEST_F(SummaryResultsPanelTest, AFaultBoxPointsAtTheFaultAlongTheFaultedLine) {
  AddSummary(stFault, 2, {{"SUMMARYBOX_X", 100}, {"SUMMARYBOX_Y", 100}});
  AddRow(WorkingTableName(TNetworkTableKind::SS, Net, State), {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", stFault},
                                                {"STUDYSEQ", 1}, {"INTVAL6", 1}, {"INTVAL2", tcLine},
                                                {"INTVAL3", 1}, {"REALVAL1", 50.0}});

  Window->ShowResults(stFault, 1, 0);

  ASSERT_TRUE(Window->SummaryPanel()->isVisibleTo(Window));
  EXPECT_EQ(Window->SummaryBoxPos(), QPoint(100, 100));
  EXPECT_TRUE(Window->SummaryBox().HasArrow());
  EXPECT_EQ(Window->SummaryBox().P[4], QPoint(600, 640));
}

TEST_F(SummaryResultsPanelTest, ABoxDraggedPastTheOriginStopsThere) {
  AddSummary(stLoadflow, 2, {{"SUMMARYBOX_X", 10}, {"SUMMARYBOX_Y", 5}});
  Window->ShowResults(stLoadflow, 1, 0);
  const QPoint grip = Window->SummaryPanel()->pos() + QPoint(3, 3);

  Window->MoveSummaryBoxClick(grip);
  ASSERT_EQ(Window->Mode(), TNetDiagWin::ModeMoveSummary);
  Window->FormMouseMove(grip + QPoint(-60, -40), Qt::LeftButton);
  EXPECT_EQ(Window->MovingSummary()->BoxPos, QPoint(0, 0));
  Window->FormMouseMove(grip + QPoint(25, 30), Qt::LeftButton);
  Window->FormMouseUp(grip + QPoint(25, 30), Qt::LeftButton);

  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_EQ(Window->SummaryBoxPos(), QPoint(35, 35));
  EXPECT_EQ(StoredBoxPos(stLoadflow), QPoint(35, 35));
}

// Values print blue on screen-like output and black when asked; each further row adds one
// text height.
TEST_F(SummaryResultsPanelTest, ThePrintedBoxGrowsByRowsAndColoursValuesAsAsked) {
  AddSummary(stLoadflow, 6);
  Window->ShowResults(stLoadflow, 1, 0);
  const auto render = [&](int rows, bool black) {
    TLFSummaryResultsPanel panel(*Window);
    for (int i = 0; i < 2 * rows; ++i) {
      panel.Labels << QStringLiteral("Label %1").arg(i);
      panel.Values << QStringLiteral("%1.25").arg(i);
    }
    panel.Columns = 2;
    panel.RowsPerColumn = rows;
    QImage bitmap;
    panel.RenderToBitmap(bitmap, 1.0, black);
    return bitmap;
  };
  const auto hasBlue = [](const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (const QColor c = image.pixelColor(x, y); c.blue() > 150 && c.red() < 100 && c.green() < 100)
          return true;
    return false;
  };

  const QImage three = render(3, false), five = render(5, false);

  EXPECT_EQ(three.width(), five.width());
  EXPECT_EQ((five.height() - three.height()) % 2, 0);
  EXPECT_GT(five.height(), three.height());
  EXPECT_TRUE(hasBlue(three));
  EXPECT_FALSE(hasBlue(render(3, true)));
}

} // namespace
