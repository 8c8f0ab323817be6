#include "diagram/Ruler.h"

#include "diagram/NetDiagWin.h"
#include "diagram/ZoomWin.h"
#include "foundation/ProgramSettings.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QImage>

#include <algorithm>

namespace {

// At 96 pixels an inch, 96 units are 25.4 mm and ten tenths of an inch.
TEST(RulerScaleTest, ValuesFollowTheUnits) {
  struct TCase {
    double V;
    int Units, Expected;
  };
  for (const TCase c : {TCase{123.4, 0, 123}, TCase{96, 1, 25}, TCase{96, 2, 25}, TCase{960, 2, 254},
                        TCase{96, 3, 10}, TCase{48, 3, 5}})
    EXPECT_EQ(RulerScaleValue(c.V, c.Units, 96), c.Expected) << c.V << " " << c.Units;
}

TEST(RulerTicksTest, NoTicksAtHalfZoomOrBelow) {
  EXPECT_TRUE(RulerTicks(0, 0.5, 0, 20, 400, 96).empty());
  EXPECT_FALSE(RulerTicks(0, 0.51, 0, 20, 400, 96).empty());
}

// Diagram units: long bold labelled ticks every 100, unlabelled medium ticks every 10.
TEST(RulerTicksTest, DiagramUnitsLabelOnlyTheLongTicks) {
  const std::vector<TRulerTick> ticks = RulerTicks(0, 1.0, 0, 20, 220, 96);
  const auto at = [&](int position) {
    return *std::find_if(ticks.begin(), ticks.end(), [&](const TRulerTick &t) { return t.Position == position; });
  };
  EXPECT_EQ(at(100), (TRulerTick{100, 12, "100", true}));
  EXPECT_EQ(at(200), (TRulerTick{200, 12, "200", true}));
  EXPECT_EQ(at(30), (TRulerTick{30, 8, QString(), false}));
  EXPECT_EQ(at(32), (TRulerTick{32, 5, QString(), false}));
  EXPECT_EQ(std::count_if(ticks.begin(), ticks.end(), [](const TRulerTick &t) { return t.Position == 33; }), 0);
}

// Centimetres: the medium ticks (each centimetre) are labelled in centimetres, and the
// scroll origin moves the scale.
TEST(RulerTicksTest, CentimetresLabelEveryTenMillimetres) {
  const std::vector<TRulerTick> ticks = RulerTicks(2, 1.0, 378, 0, 400, 96);
  const auto first = std::find_if(ticks.begin(), ticks.end(), [](const TRulerTick &t) { return !t.Label.isEmpty(); });
  ASSERT_NE(first, ticks.end());
  EXPECT_EQ(first->Label, "10");
  EXPECT_TRUE(first->Bold);
  EXPECT_EQ(first->Length, 8);
}

class RulerWindowTest : public OpenDiagramWindowTest {
protected:
  void SetUp() override {
    OpenDiagramWindowTest::SetUp();
    FSaved = std::move(ProgramSettings.RulerOptions);
    ProgramSettings.RulerOptions = std::make_unique<TRulerOptions>();
    ProgramSettings.RulerOptions->Visible = true;
    ProgramSettings.RulerOptions->Colour = 0x0000FF; // red
  }
  void TearDown() override {
    ProgramSettings.RulerOptions = std::move(FSaved);
    OpenDiagramWindowTest::TearDown();
  }
  QColor Corner() {
    Window->FormPaint();
    return Window->Image().pixelColor(3, Window->ClientSize().height() - 3);
  }

private:
  std::unique_ptr<TRulerOptions> FSaved;
};

TEST_F(RulerWindowTest, TransparencyBlendsTheRulersOverTheDiagram) {
  ProgramSettings.RulerOptions->Transparency = 0;
  EXPECT_EQ(Corner(), QColor(255, 0, 0));
  ProgramSettings.RulerOptions->Transparency = 100;
  EXPECT_EQ(Corner(), QColor(255, 255, 255));
  ProgramSettings.RulerOptions->Transparency = 50;
  const QColor half = Corner();
  EXPECT_EQ(half.red(), 255);
  EXPECT_NEAR(half.green(), 128, 2);
}

TEST_F(RulerWindowTest, DraggingTheOverviewBoxHidesTheRulersUntilRelease) {
  ProgramSettings.RulerOptions->Transparency = 0;
  if (!Window->OverviewWindow())
    Window->TogZoomClick();
  TZoomWin *overview = Window->OverviewWindow();
  ASSERT_NE(overview, nullptr);
  ASSERT_EQ(Corner(), QColor(255, 0, 0));

  overview->boxMouseDown(overview->ViewportBox().center());
  EXPECT_EQ(Window->Image().pixelColor(3, Window->ClientSize().height() - 3), QColor(255, 255, 255));
  overview->boxMouseUp();
  EXPECT_EQ(Window->Image().pixelColor(3, Window->ClientSize().height() - 3), QColor(255, 0, 0));
}

} // namespace
