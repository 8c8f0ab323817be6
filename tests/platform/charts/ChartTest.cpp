#include "platform/charts/Chart.h"

#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A chart drawn into a 400 x 300 image with nothing but its axes and series: no margins,
// legend, frame or grid, so a series' pixels stand alone.
class ChartTest : public ::testing::Test {
protected:
  void SetUp() override {
    Chart.resize(400, 300);
    Chart.MarginLeft = Chart.MarginTop = Chart.MarginRight = Chart.MarginBottom = 0;
    Chart.LegendVisible = false;
    Chart.FrameVisible = false;
    Chart.BottomAxis().GridVisible = false;
    Chart.LeftAxis().GridVisible = false;
    Chart.BottomAxis().SetMinMax(0, 10);
    Chart.LeftAxis().SetMinMax(0, 100);
  }
  TLineSeries *AddLine(QColor colour, std::initializer_list<std::pair<double, double>> points) {
    auto *s = Chart.AddSeries(std::make_unique<TLineSeries>(&Chart));
    s->LinePen = QPen(colour, 1);
    for (const auto &[x, y] : points)
      s->AddXY(x, y);
    return s;
  }
  QImage Paint() { return Chart.ToImage(QSize(400, 300)); }
  TChart Chart;
};

} // namespace

TEST_F(ChartTest, PointsAreDrawnWhereTheAxesPlaceThem) {
  const TLineSeries *s = AddLine(Qt::red, {{0, 0}, {5, 50}, {10, 100}});
  const QImage image = Paint();
  const QRect plot = Chart.ChartRect();
  ASSERT_GT(plot.width(), 200);
  ASSERT_GT(plot.height(), 150);
  EXPECT_EQ(s->CalcXPos(0), plot.left());
  EXPECT_EQ(s->CalcXPos(2), plot.right());
  EXPECT_EQ(s->CalcYPos(0), plot.bottom());
  EXPECT_EQ(s->CalcYPos(2), plot.top());
  EXPECT_NEAR(s->CalcXPos(1), (plot.left() + plot.right()) / 2.0, 1);
  EXPECT_NEAR(s->CalcYPos(1), (plot.top() + plot.bottom()) / 2.0, 1);
  EXPECT_EQ(image.pixelColor(s->CalcXPos(1), s->CalcYPos(1)), QColor(Qt::red));
  // Away from the line there is only background.
  EXPECT_EQ(image.pixelColor(s->CalcXPos(1), plot.top() + 5), QColor(Qt::white));
  EXPECT_NEAR(Chart.BottomAxis().CalcPosValue(s->CalcXPos(1)), 5, 0.05);
}

TEST_F(ChartTest, LogarithmicAxisPlacesDecadesEvenlyAndKeepsItsBounds) {
  TChartAxis &x = Chart.BottomAxis();
  x.SetMinMax(1, 1000);
  x.SetLogarithmic(true);
  const TLineSeries *s = AddLine(Qt::blue, {{1, 10}, {10, 10}, {100, 10}, {1000, 10}, {0, 10}});
  const QImage image = Paint();
  const QRect plot = Chart.ChartRect();
  EXPECT_NEAR(s->CalcXPos(1), plot.left() + plot.width() / 3.0, 1);
  EXPECT_NEAR(s->CalcXPos(2), plot.left() + 2 * plot.width() / 3.0, 1);
  EXPECT_EQ(image.pixelColor(s->CalcXPos(2), s->CalcYPos(2)), QColor(Qt::blue));
  EXPECT_EQ(x.LabelValues(), (std::vector<double>{1, 10, 100, 1000}));
  EXPECT_NEAR(x.CalcPosValue(s->CalcXPos(2)), 100, 3);

  EXPECT_THROW(x.SetMinMax(0, 10), EChartAxis);
  EXPECT_THROW(x.SetMinMax(10, 5), EChartAxis);
  EXPECT_EQ(x.Minimum(), 1);
  EXPECT_EQ(x.Maximum(), 1000);
  TChartAxis linear(TChartAxis::TKind::Left);
  linear.SetMinMax(-1, 1);
  EXPECT_THROW(linear.SetLogarithmic(true), EChartAxis);
  EXPECT_FALSE(linear.Logarithmic());
}

TEST_F(ChartTest, SeriesOnTheirOwnAxisAndPointerSymbols) {
  TChartAxis *right = Chart.CreateCustomAxis();
  right->SetMinMax(0, 1);
  right->Title = "Right";
  TLineSeries *s = AddLine(Qt::darkGreen, {{2, 0.5}, {8, 1}});
  s->CustomVertAxis = right;
  s->Pointer.Visible = true;
  s->Pointer.Brush = QBrush(Qt::blue);
  s->Pointer.Pen = QPen(Qt::blue);
  const QImage image = Paint();
  const QRect plot = Chart.ChartRect();
  EXPECT_EQ(right->LinePosition(), plot.right());
  EXPECT_NEAR(s->CalcYPos(0), (plot.top() + plot.bottom()) / 2.0, 1);
  EXPECT_EQ(image.pixelColor(s->CalcXPos(0) + 2, s->CalcYPos(0) + 2), QColor(Qt::blue));

  const struct {
    TSeriesPointer::TStyle Style;
    QPoint Inside, Outside; // relative to the centre of a 10 x 10 symbol
  } symbols[] = {
      {TSeriesPointer::TStyle::Rectangle, {4, 4}, {6, 6}},
      {TSeriesPointer::TStyle::Circle, {0, 4}, {4, 4}},
      {TSeriesPointer::TStyle::Triangle, {0, -3}, {-4, -3}},
      {TSeriesPointer::TStyle::DownTriangle, {0, 3}, {-4, 3}},
      {TSeriesPointer::TStyle::Diamond, {2, 2}, {4, 4}},
  };
  for (const auto &c : symbols) {
    QImage canvas(40, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    TSeriesPointer p;
    p.Style = c.Style;
    p.HorizSize = p.VertSize = 5;
    p.Brush = QBrush(Qt::red);
    p.Pen = QPen(Qt::red);
    QPainter painter(&canvas);
    p.Draw(painter, 20, 20);
    painter.end();
    EXPECT_EQ(canvas.pixelColor(QPoint(20, 20) + c.Inside), QColor(Qt::red)) << int(c.Style);
    EXPECT_EQ(canvas.pixelColor(QPoint(20, 20) + c.Outside), QColor(Qt::white)) << int(c.Style);
  }
}

TEST_F(ChartTest, EventsSeeLabelsFromTheTopAndDrawingsInOrder) {
  Chart.LeftAxis().SetIncrement(25);
  Chart.LeftAxis().ValuesFormat = "0.######";
  AddLine(Qt::red, {{1, 1}});
  QStringList seen;
  QStringList order;
  Chart.OnGetAxisLabel = [&](TChartAxis &axis, QString &text) {
    if (&axis == &Chart.LeftAxis())
      seen << text;
    if (text == "50")
      text = "fifty";
  };
  Chart.OnBeforeDrawSeries = [&](QPainter &) { order << "series"; };
  Chart.OnAfterDraw = [&](QPainter &) { order << "after"; };
  Paint();
  EXPECT_EQ(seen, QStringList({"100", "75", "50", "25", "0"}));
  EXPECT_EQ(order, QStringList({"series", "after"}));
}

TEST_F(ChartTest, ClickNearAPointReportsItsSeriesAndIndex) {
  TLineSeries *s = AddLine(Qt::red, {{2, 20}, {4, 40}, {6, 60}});
  Chart.show();
  QApplication::processEvents();
  Chart.repaint();
  TLineSeries *clicked = nullptr;
  int index = -1;
  Chart.OnClickSeries = [&](TLineSeries &series, int i, QMouseEvent &) {
    clicked = &series;
    index = i;
  };
  QTest::mouseClick(&Chart, Qt::LeftButton, {}, QPoint(s->CalcXPos(1) + 2, s->CalcYPos(1) - 1));
  EXPECT_EQ(clicked, s);
  EXPECT_EQ(index, 1);
  clicked = nullptr;
  QTest::mouseClick(&Chart, Qt::LeftButton, {}, QPoint(s->CalcXPos(1) + 30, s->CalcYPos(1)));
  EXPECT_EQ(clicked, nullptr);
}

TEST_F(ChartTest, CopyPutsAnSvgPictureAndABitmapOnTheClipboard) {
  AddLine(Qt::red, {{0, 0}, {10, 100}});
  Chart.CopyToClipboard();
  const QMimeData *data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasImage());
  EXPECT_TRUE(data->data("image/svg+xml").startsWith("<?xml"));
  EXPECT_TRUE(data->data("image/svg+xml").contains("<svg"));
}

TEST_F(ChartTest, AutomaticAxesFitTheSeriesOnThem) {
  TChartAxis *right = Chart.CreateCustomAxis();
  Chart.BottomAxis().Automatic = true;
  Chart.LeftAxis().Automatic = true;
  right->Automatic = true;
  AddLine(Qt::red, {{-2, 5}, {3, 7}});
  AddLine(Qt::blue, {{1, 0.25}, {8, 0.5}})->CustomVertAxis = right;
  Paint();
  EXPECT_EQ(Chart.BottomAxis().Minimum(), -2);
  EXPECT_EQ(Chart.BottomAxis().Maximum(), 8);
  EXPECT_EQ(Chart.LeftAxis().Minimum(), 5);
  EXPECT_EQ(Chart.LeftAxis().Maximum(), 7);
  EXPECT_EQ(right->Minimum(), 0.25);
  EXPECT_EQ(right->Maximum(), 0.5);
}

TEST(ChartAxisTest, LabelsAndValueFormats) {
  TChartAxis axis(TChartAxis::TKind::Left);
  axis.SetMinMax(-50, 50);
  axis.SetIncrement(25);
  EXPECT_EQ(axis.LabelValues(), (std::vector<double>{-50, -25, 0, 25, 50}));
  axis.SetMinMax(0.1, 0.35);
  axis.SetIncrement(0.1);
  ASSERT_EQ(axis.LabelValues().size(), 3u);
  EXPECT_NEAR(axis.LabelValues()[2], 0.3, 1e-12);
  const struct {
    const char *Format;
    double Value;
    const char *Text;
  } formats[] = {{"0.######", 0.25, "0.25"}, {"0.######", 3, "3"},    {"0.00", 3, "3.00"},
                 {"0.0#", 1.234, "1.23"},    {"0.######", -1e-9, "0"}, {"", 1234.5, "1234.5"}};
  for (const auto &f : formats) {
    axis.ValuesFormat = f.Format;
    EXPECT_EQ(axis.FormatValue(f.Value), f.Text) << f.Format;
  }
}

// The legend beside the plot or in a row beneath it, listing only the series shown in it: the
// plot gives up its right side or its bottom, and a series left out draws no line sample.
TEST_F(ChartTest, TheLegendBesideOrBeneathListsItsSeries) {
  AddLine(Qt::red, {{0, 0}, {10, 100}})->ShowInLegend = false;
  AddLine(Qt::blue, {{0, 50}, {10, 50}})->Title = "Level";
  Paint();
  const QRect bare = Chart.ChartRect();
  Chart.LegendVisible = true;
  Paint();
  const QRect beside = Chart.ChartRect();
  EXPECT_LT(beside.right(), bare.right());
  EXPECT_EQ(beside.bottom(), bare.bottom());
  Chart.LegendAtBottom = true;
  Chart.LegendSymbolWidth = 50;
  const QImage image = Paint();
  const QRect beneath = Chart.ChartRect();
  EXPECT_EQ(beneath.right(), bare.right());
  EXPECT_LT(beneath.bottom(), bare.bottom());
  // One entry, its blue sample 50 pixels long beneath the plot; no red sample.
  int blue = 0, red = 0;
  for (int y = beneath.bottom() + 2; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      blue += image.pixelColor(x, y) == QColor(Qt::blue);
      red += image.pixelColor(x, y) == QColor(Qt::red);
    }
  EXPECT_GE(blue, 50);
  EXPECT_LT(blue, 60);
  EXPECT_EQ(red, 0);
}
