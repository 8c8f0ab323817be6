#include "companions/sequor/SequorTimelineComponents.h"

#include "companions/sequor/SequorResult.h"
#include "tests/support/Throws.h"

#include <QImage>
#include <QPainter>

#include <climits>

#include <gtest/gtest.h>

namespace {

constexpr int MinY = 20, MaxY = 420, Diameter = 16;

// Stages are placed from the last up: each y is worked by hand on an axis from 20 to 420.
TEST(SequorTimelinePlacement, StagesSitByTheirTimesAndKeepADiameterApart) {
  const struct {
    const char *Case;
    double Time, Total;
    int Index, PreviousY, Y;
  } cases[] = {
      {"the last stage at the axis end", 1.0, 1.0, 2, INT_MAX, 420},
      {"half way", 0.5, 1.0, 2, INT_MAX, 220},
      {"within a diameter of the next: pushed up one diameter", 0.99, 1.0, 1, 420, 404},
      {"a diameter clear stays", 0.95, 1.0, 1, 420, 400},
      {"a study stage of time 0 at MinY, not pushed down", 0.0, 1.0, 1, 404, 20},
      {"a timed stage leaves room for those before it", 0.01, 1.0, 2, INT_MAX, 48},
      {"no durations but a finish time: from MinY, pushed down by the rule", 0.5, 0.0, 2, INT_MAX, 48},
      {"no durations, the stage before it", 0.5, 0.0, 1, 48, 32},
      {"no durations, the fault applied entry above it", 0.0, 0.0, 0, 32, 16},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PlaceTimelineStage(c.Time, c.Total, MinY, MaxY, Diameter, c.Index, c.PreviousY), c.Y) << c.Case;
}

TEST(SequorTimelinePlacement, TheAxisTimeIsMinusOneOffTheAxis) {
  const struct {
    int MinY, MaxY, Y;
    double Time;
  } cases[] = {{20, 420, 220, 0.5}, {20, 420, 20, 0.0},  {20, 420, 420, 1.0}, {20, 420, 19, -1},
               {20, 420, 421, -1},  {20, 420, 122, 0.255}, {20, 20, 20, -1},    {-5, 0, -1, -1}};
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(TimelineAxisTime(1.0, c.MinY, c.MaxY, c.Y), c.Time) << c.MinY << ".." << c.MaxY << " at " << c.Y;
}

QImage WhitePage(int w, int h) {
  QImage page(w, h, QImage::Format_RGB32);
  page.fill(Qt::white);
  return page;
}

bool DarkBetween(const QImage &page, int y, int fromX, int toX) {
  for (int x = fromX; x <= toX; ++x)
    if (qGray(page.pixel(x, y)) < 128)
      return true;
  return false;
}

TEST(SequorTimelineStage, ALineOfLengthOneIsNotDrawnAndTheTextStillFollowsItsEnd) {
  const struct {
    int Length;
    bool Line;
  } cases[] = {{80, true}, {1, false}};
  for (const auto &c : cases) {
    QImage page = WhitePage(400, 100);
    QPainter painter(&page);
    TTimelineStage stage(QString(), 0.2, 1, false, c.Length, 2);
    stage.Draw(painter, page.rect(), 100, 50, Diameter, 1.0);
    painter.end();
    // Right of the dot (radius 7) and its outline.
    EXPECT_EQ(DarkBetween(page, 50, 110, 170), c.Line) << c.Length;
    EXPECT_EQ(stage.fWidth, 100 + c.Length + 5) << "the event text starts 5 after the line end";
  }
}

TEST(SequorTimelineStage, AStageNumberAboveTheLastIsRefused) {
  TTimelineStageColl stages;
  stages.Add(QStringLiteral("Fault Applied"), 0, 0, false);
  stages.Add(QStringLiteral("Operated: R1 (Relay)"), 0.2, 1, false);
  stages.Add(QStringLiteral("Fault Cleared"), 0.3, 2, true);
  stages.SetActiveStage(2);
  EXPECT_EQ(stages.ActiveStage(), stages.fStages[2].get());
  EXPECT_EQ(ThrownMessage<ESequor>([&] { stages.SetActiveStage(3); }),
            "Invalid stage number provided when setting active stage");
  EXPECT_EQ(stages.ActiveStage(), stages.fStages[2].get());
}

// Durations of 0 with finish times: the stages start at the top and keep a diameter apart.
TEST(SequorTimelineStage, AStudyOfNoDurationDraws) {
  TTimelineStageColl stages;
  stages.Add(QStringLiteral("Fault Applied"), 0, 0, false);
  stages.Add(QStringLiteral("Operated: R1 (Relay)"), 0.5, 1, false);
  stages.Add(QStringLiteral("Fault Cleared"), 0.5, 2, true);
  QImage page = WhitePage(400, 440);
  QPainter painter(&page);
  stages.Draw(painter, page.rect(), 80, MinY, MaxY, 1.0);
  const auto y = [&](int i) { return stages.fStages[size_t(i)]->Rect.top() + 7; };
  EXPECT_EQ(y(2), 48);
  EXPECT_EQ(y(1), 32);
  EXPECT_EQ(y(0), 16);
  EXPECT_EQ(stages.fMinTimelineHeight, 3 * Diameter + 20);
}

QRgb Handle() { return QColor(0, 0x80, 0).rgb(); }

// The key is drawn selected on the screen; a print scales the last place to its page, and
// a second print of that page finds it where the first did, without the handles.
TEST(SequorTimelineKey, APrintPlacesTheKeyByItsPageAndDrawsNoHandles) {
  TTimelineKey key;
  key.fSelected = true;
  QImage screen = WhitePage(400, 300);
  {
    QPainter painter(&screen);
    key.Draw(painter, screen.rect(), 150, 1.0, false);
  }
  EXPECT_EQ(key.fPosition, QPoint(150, 10)) << "right of the widest stage text, 10 below the top";
  EXPECT_EQ(screen.pixel(150, 10), Handle());
  for (int print = 0; print < 2; ++print) {
    QImage page = WhitePage(1200, 900);
    QPainter painter(&page);
    key.Draw(painter, page.rect(), 999, 3.0, true);
    painter.end();
    EXPECT_EQ(key.Rect.topLeft(), QPoint(450, 30)) << "print " << print;
    EXPECT_NE(page.pixel(450, 30), Handle());
  }
  EXPECT_EQ(key.fPosition, QPoint(150, 10)) << "the place on screen stays";
}

} // namespace
