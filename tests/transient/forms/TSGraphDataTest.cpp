// The transient graph's data apart from its window: the stored graph, the mapping onto the box,
// the hover, the values and labels at the left edge, the rescale, the export lines and the
// per-column reduction of a curve; then the drawing's dashes in black and white.
#include "transient/forms/TSGraphData.h"
#include "transient/forms/TSGraphDraw.h"

#include "tests/support/ScopedCLocale.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

TTSStepRec Step(float time, std::initializer_list<float> values, int32_t marker = 0, int32_t stepNo = 0) {
  TTSStepRec s;
  s.Time = time;
  s.StepNo = stepNo;
  s.StepLength = 0.01f;
  int i = 0;
  for (const float v : values)
    s.Values[size_t(i++)] = v;
  s.EventMarker = marker;
  return s;
}

} // namespace

TEST(TSGraphData, StoredGraphKeepsTheHeaderAndStepsAndRefusesAShortBlob) {
  TTSPlotScales scales{};
  scales[0] = {0.5f, 2.0f};
  scales[2] = {-1.0f, 0.25f};
  const std::vector<TTSStepRec> steps{Step(-1, {1, 2, 3}), Step(0.01f, {1.5f, 2, 3}, 1, 1)};
  const QByteArray blob = EncodeStoredGraph(scales, steps);
  ASSERT_EQ(blob.size(), 80 + 2 * 56);
  // The second step's event marker is the last four bytes.
  EXPECT_EQ(blob.at(blob.size() - 4), 1);
  TTSPlotScales read{};
  std::vector<TTSStepRec> back;
  DecodeStoredGraph(blob, 2, read, back);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(read[0].Multiplier, 2.0f);
  EXPECT_EQ(read[2].Offset, -1.0f);
  EXPECT_EQ(read[1].Multiplier, 0.0f);
  EXPECT_EQ(back[1].Values[0], 1.5f);
  EXPECT_EQ(back[1].EventMarker, 1);
  EXPECT_EQ(back[0].DrawnTime(), 0.0);
  EXPECT_THROW(DecodeStoredGraph(blob, 3, read, back), ETSGraphData);
  EXPECT_THROW(DecodeStoredGraph(blob.left(79), 0, read, back), ETSGraphData);
  EXPECT_THROW(DecodeStoredGraph(blob, -1, read, back), ETSGraphData);
}

TEST(TSGraphData, ValuesBeyondTheAxisAreDrawnOnItsLines) {
  // A 400 x 260 box: the plot area runs from x 60 to 380 and y 220 up to 20.
  const TTSGraphGeometry g({0, 1, 0, 1, 10, 10}, QRectF(0, 0, 400, 260), 1);
  EXPECT_EQ(g.PixelX(0), 60);
  EXPECT_EQ(g.PixelX(1), 380);
  EXPECT_EQ(g.PixelY(0), 220);
  EXPECT_EQ(g.PixelY(1), 20);
  EXPECT_EQ(g.PixelY(5), 20);
  EXPECT_EQ(g.PixelY(-3), 220);
  EXPECT_EQ(g.PixelWidth(), 320);
  EXPECT_EQ(g.PixelHeight(), 200);
  EXPECT_DOUBLE_EQ(g.XTolerance(), 2.0 / 320);
}

TEST(TSGraphData, HoverHitsFlatSegmentsByValueAndSteepOnesByTime) {
  // Plot 1 flat at 0.5; plot 2 rising from 0 to 1 within 0.001 s at t = 0.5.
  const std::vector<TTSStepRec> steps{Step(-1, {0.5f, 0}), Step(0.5f, {0.5f, 0}), Step(0.501f, {0.5f, 1}),
                                      Step(1, {0.5f, 1})};
  const double tolX = 0.002, tolY = 0.01;
  struct Case {
    double T, V;
    int Plot;  // -1 none
  };
  const Case cases[] = {
      {0.25, 0.5, 0},     // on the flat line: the value test
      {0.25, 0.52, -1},   // just above it
      {0.5005, 0.8, 1},   // beside the steep rise: the time test
      {0.25, 0.0, 1},     // plot 2 before its rise, also flat
  };
  for (const Case &c : cases) {
    const std::optional<TTSHoverHit> hit = HoverHit(steps, 2, c.T, c.V, tolX, tolY);
    SCOPED_TRACE(testing::Message() << "t " << c.T << " v " << c.V);
    if (c.Plot < 0)
      EXPECT_FALSE(hit);
    else {
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->Plot, c.Plot);
    }
  }
  // A first step at 0 shares its time with the starting values: nothing is hit there.
  EXPECT_FALSE(HoverHit({Step(-1, {0.5f}), Step(0, {0.5f}), Step(1, {0.5f})}, 1, 0, 0.5, tolX, tolY));
  // The curve's value at the pointer's time, interpolated from the starting values at 0.
  const std::vector<TTSStepRec> ramp{Step(-1, {0}), Step(1, {1})};
  const std::optional<TTSHoverHit> hit = HoverHit(ramp, 1, 0.25, 0.25, tolX, tolY);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->CurveValue, 0.25, 1e-9);
}

TEST(TSGraphData, ValuesAtTheLeftEdgeStartAtTimeZeroAndFailBeyondTheLastStep) {
  const std::vector<TTSStepRec> steps{Step(-1, {0, 2}), Step(1, {1, 4}), Step(3, {3, 4})};
  const TTSLeftEdgeValues start = ValuesAtLeftEdge(steps, 2, 0);
  ASSERT_EQ(start.Values.size(), 2u);
  EXPECT_EQ(start.Values[0], 0);
  // Half way from the starting values (drawn at 0) to the step at 1 s.
  const TTSLeftEdgeValues half = ValuesAtLeftEdge(steps, 2, 0.5);
  ASSERT_EQ(half.Values.size(), 2u);
  EXPECT_NEAR(half.Values[0], 0.5, 1e-9);
  EXPECT_NEAR(half.Values[1], 3.0, 1e-9);
  const TTSLeftEdgeValues after = ValuesAtLeftEdge(steps, 2, 5);
  EXPECT_TRUE(after.AllBefore);
  EXPECT_TRUE(after.Values.empty());
  EXPECT_TRUE(ValuesAtLeftEdge({}, 2, 0).Values.empty());
}

TEST(TSGraphData, OverlappingLabelsJoinAndPlotTenReadsTen) {
  const auto width = [](const QString &text) { return 6.0 * text.size(); };
  const QRectF rect(0, 0, 400, 300);
  struct Case {
    std::vector<double> Y;
    std::vector<QString> Shown;  // each label with text, its plot numbers joined by ","
  };
  const std::vector<Case> cases = {
      {{100, 105}, {"1,2"}},
      {{100, 200}, {"1", "2"}},
      {{100, 200, 300, 300, 300, 300, 300, 300, 300, 105}, {"1,10", "2", "3,4,5,6,7,8,9"}},
  };
  for (const Case &c : cases) {
    const std::vector<TTSValueLabel> labels = PlaceValueLabels(c.Y, rect, 1, width, 12);
    std::vector<QString> shown;
    for (const TTSValueLabel &l : labels)
      if (!l.Digits.isEmpty())
        shown.push_back(LabelPlotNumbers(l.Digits).join(QLatin1Char(',')));
    EXPECT_EQ(shown, c.Shown);
  }
  // Plot 10 alone.
  EXPECT_EQ(LabelPlotNumbers(QStringLiteral("9")), QStringList{"10"});
  // A joined label grows to the left but stays inside the rectangle.
  const std::vector<TTSValueLabel> joined = PlaceValueLabels({100, 101, 102}, rect, 1, width, 12);
  EXPECT_EQ(joined[0].Rect.left(), 0);
}

TEST(TSGraphData, RescaleHalvesTheValuesOfAPlotGivenTwiceTheRange) {
  // Plot 1 maps (0, 1.2) onto the Y axis (0, 1): multiplier 1.2, offset 0.
  std::vector<TTSStepRec> steps{Step(-1, {0.5f, 0.25f}), Step(1, {1.0f, 0.75f})};
  const TTSPlotScale scale = RescalePlot(steps, 0, {0, 1.2f}, 0, 2.4, 0, 1);
  EXPECT_FLOAT_EQ(scale.Multiplier, 2.4f);
  EXPECT_FLOAT_EQ(scale.Offset, 0);
  EXPECT_FLOAT_EQ(steps[0].Values[0], 0.25f);
  EXPECT_FLOAT_EQ(steps[1].Values[0], 0.5f);
  // The other plot keeps its curve.
  EXPECT_FLOAT_EQ(steps[1].Values[1], 0.75f);
  // Real values are kept: 1.0 x 1.2 before, 0.5 x 2.4 after.
  EXPECT_FLOAT_EQ(float(RealValue(scale, steps[1].Values[0])), 1.2f);
}

TEST(TSGraphData, ExportOfTwelveStepsListsElevenAfterTheStart) {
  TScopedCLocale c;
  std::vector<TTSStepRec> steps;
  steps.push_back(Step(-1, {1}));
  for (int i = 1; i < 12; ++i)
    steps.push_back(Step(0.1f * i, {1.0f + i}, 0, i));
  const QStringList lines = GraphDataLines({"head"}, {{"Busbar", "PRIMARY", "Voltage (pu)", {0, 1.2f}}}, steps, ',');
  // Header, plot count, one plot line, the step count, 11 steps.
  ASSERT_EQ(lines.size(), 1 + 1 + 1 + 1 + 11);
  EXPECT_EQ(lines[1], "1");
  EXPECT_EQ(lines[2], "Busbar,PRIMARY,Voltage (pu),0,1.2");
  EXPECT_EQ(lines[3], "11");
  EXPECT_EQ(lines[4], "1,0.1,2,");
  EXPECT_EQ(AxisRangeText(3600, 10, ','), "0,3600,10");
}

TEST(TSGraphData, SmallRulesOfTheWindow) {
  EXPECT_EQ(TransientTimerInterval(-5), 10);
  EXPECT_EQ(TransientTimerInterval(0), 10);
  EXPECT_EQ(TransientTimerInterval(25), 25);
  // An event at 1.0 s is drawn reached from 0.999 s on.
  EXPECT_FALSE(EventReached(0.998, 1.0));
  EXPECT_TRUE(EventReached(0.999, 1.0));
}

TEST(TSGraphData, ACurveReducedPerColumnKeepsEachColumnsExtremes) {
  // 2000 steps of a fast oscillation over 100 pixels.
  std::vector<TTSStepRec> steps;
  for (int i = 0; i < 2000; ++i)
    steps.push_back(Step(i * 0.0005f, {float(0.5 + 0.4 * std::sin(i * 0.7))}));
  const TTSGraphGeometry g({0, 1, 0, 1, 10, 10}, QRectF(0, 0, 180, 260), 1);
  std::vector<QPointF> reduced;
  AppendCurvePoints(steps, 0, g, 0, steps.size(), reduced);
  EXPECT_LE(reduced.size(), 4u * 101);
  std::map<int, std::pair<double, double>> full, kept;
  const auto add = [](std::map<int, std::pair<double, double>> &m, const QPointF &p) {
    auto [it, added] = m.try_emplace(int(p.x()), p.y(), p.y());
    it->second.first = std::min(it->second.first, p.y());
    it->second.second = std::max(it->second.second, p.y());
  };
  for (const TTSStepRec &s : steps)
    add(full, QPointF(g.PixelX(s.DrawnTime()), g.PixelY(s.Values[0])));
  for (const QPointF &p : reduced)
    add(kept, p);
  EXPECT_EQ(full, kept);
  // The first and last points are the curve's own.
  EXPECT_EQ(reduced.front().y(), g.PixelY(steps.front().Values[0]));
  EXPECT_EQ(reduced.back().y(), g.PixelY(steps.back().Values[0]));
}

TEST(TSGraphDraw, BlackAndWhiteDashesGrowByFourPixelsAPlot) {
  // Three flat plots at different heights, drawn black with dashes (line style 0).
  std::vector<TTSStepRec> steps{Step(-1, {0.2f, 0.5f, 0.8f}), Step(1, {0.2f, 0.5f, 0.8f})};
  TTSGraphPicture picture;
  picture.Steps = &steps;
  picture.Axes = {0, 1, 0, 1, 0, 0};
  picture.ShowEventLines = false;
  for (int i = 0; i < 3; ++i)
    picture.Plots.push_back({1, "Busbar", "B", "V", {0, 1}});
  TTSGraphStyle style;
  style.MonoLineStyle = 0;
  QImage image(600, 400, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  const TTSDrawOutcome outcome = DrawTSGraph(painter, picture, style, QRectF(0, 0, 600, 400), 1, true);
  painter.end();
  EXPECT_EQ(TSCurveDashLength(style, 2, true), 9);
  // Along plot 3's row the dashed-line drawer puts a pen stroke every 9 pixels of the line, on
  // and off in turn: a dash begins every 18 pixels.
  const int y = outcome.Geometry.PixelY(0.8);
  std::vector<int> starts;
  bool dark = false;
  for (int x = 100; x < 500; ++x) {
    const bool now = qGray(image.pixel(x, y)) < 100;
    if (now && !dark)
      starts.push_back(x);
    dark = now;
  }
  ASSERT_GE(starts.size(), 5u);
  // The scan may begin inside a dash: the spacing is measured from the first whole one.
  for (size_t i = 2; i < starts.size(); ++i)
    EXPECT_EQ(starts[i] - starts[i - 1], 18) << "dash " << i << " at " << starts[i];
  // In colour every plot is solid.
  EXPECT_EQ(TSCurveDashLength(style, 2, false), 0);
  style.MonoLineStyle = 1;
  EXPECT_EQ(TSCurveDashLength(style, 2, true), 0);
}
