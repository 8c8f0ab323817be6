/*
 * Exercises the trace strip with a made-up curve supplied by the OnNeedData callback, which also
 * records the curve number asked for. Starting a trace either picks the curve at once or opens a
 * chooser, and the data are requested later from the event loop. The up-down control then selects
 * the point whose values the labels show. Each test therefore starts a trace, waits for the
 * request and only then reads the labels.
 */
#include "protection/models/TracePanel.h"

#include "components/qvUpDown.h"
#include "protection/models/core/CurveRecords.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/Throws.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A graph window: a panel holding the paint box, the trace strip below it; the owner hands
// over a curve of as many points as it is told, point k at (k + 1) A and 1 / (k + 1) s.
class TracePanelTest : public ::testing::Test {
protected:
  TracePanelTest() : Panel(&Owner), PaintBox(&Panel) {
    auto *layout = new QVBoxLayout(&Owner);
    layout->addWidget(&Panel, 1);
    Owner.resize(400, 300);
    Trace = std::make_unique<TTracePanel>(&Owner, &PaintBox, nullptr);
    // PointCount is read when the strip asks, so a test can change it up to the start of the
    // trace.
    Trace->OnNeedData = [this](TTracePanel *, int curve, QRect &plot, TGraphPointColl &points) {
      Asked.push_back(curve);
      plot = QRect(10, 10, 200, 100);
      for (int k = 0; k < PointCount; ++k) {
        TGraphPoint *p = points.AddPoint(k + 1, 1.0 / (k + 1));
        p->X = 10 + k;
        p->Y = 10 + k;
      }
    };
    Owner.show();
  }
  void WaitForData() {
    // Only the first request is noticed: a test that traces again must clear Asked first, or the
    // wait ends at once.
    WaitUntil([this] { return !Asked.empty(); }, 5000);
  }

  // Parents are declared before their children, and Trace after all three. Members are destroyed
  // in reverse, so the strip goes first and no parent tries to delete a child that is itself a
  // member.
  QWidget Owner;
  QWidget Panel;
  QWidget PaintBox;
  std::unique_ptr<TTracePanel> Trace;
  std::vector<int> Asked;
  int PointCount = 51;
};

} // namespace

TEST_F(TracePanelTest, OneCurveIsTracedWithoutAsking) {
  TModalDialogAnswerer answerer;
  Trace->AddCurve("Only", 255);
  Trace->StartTrace();
  WaitForData();
  EXPECT_TRUE(answerer.Seen.isEmpty());
  EXPECT_EQ(Asked, std::vector<int>{0});
  EXPECT_EQ(Trace->PointLabel()->text(), "Plot Point: 1");
  EXPECT_EQ(Trace->ValueLabel()->text(), "X: 1, Y: 1");
}

TEST_F(TracePanelTest, TheChooserGivesTheCurveAndClosingItTracesTheFirst) {
  // -1 stands for closing the chooser without a choice, which traces curve 0.
  for (const int chosen : {-1, 1}) {
    TModalDialogAnswerer answerer([chosen](QDialog &dialog) {
      auto *names = dialog.findChild<QComboBox *>("cb_SeriesNames");
      ASSERT_EQ(names->count(), 3);
      EXPECT_EQ(names->itemText(0), "Select curve to trace...");
      if (chosen >= 0) {
        // Item 0 is the prompt, so curve 1 is item 2. Setting the index alone does not confirm the
        // choice, hence the direct call of the click handler.
        names->setCurrentIndex(chosen + 1);
        static_cast<TSeriesSelectionForm &>(dialog).cb_SeriesNamesClick();
      }
    });
    Trace->HideTrace();
    Trace->ClearCurves();
    Trace->AddCurve("Fuse", 255);
    Trace->AddCurve("Relay", 128);
    Asked.clear();
    Trace->StartTrace();
    WaitForData();
    EXPECT_EQ(answerer.Seen, QStringList{"SeriesSelectionForm"});
    EXPECT_EQ(Asked, std::vector<int>{std::max(chosen, 0)}) << chosen;
  }
}

// The 51 points run from position 0 to 50; the last reads as point 51.
TEST_F(TracePanelTest, TheLastOfFiftyOnePointsIsPlotPointFiftyOne) {
  Trace->StartTraceOfCurve(0);
  WaitForData();
  EXPECT_EQ(Trace->UpDown()->Max(), 50);
  // Position 60 is held at the maximum of 50, which is the 51st point: 51 A and 1 / 51 = 0.019608
  // s.
  Trace->UpDown()->SetPosition(60);
  Trace->ShowPoint();
  EXPECT_EQ(Trace->PointLabel()->text(), "Plot Point: 51");
  EXPECT_EQ(Trace->ValueLabel()->text(), "X: 51, Y: 0.019608");
}

// Held down, the button steps three times as far after the 5th, 10th, 20th, 80th, 160th and
// 320th click.
TEST_F(TracePanelTest, AHeldButtonStepsThreeTimesAsFarAsTheClicksMount) {
  // Enough points that the maximum never cuts a step short: the 330 clicks below add up to
  // position 54380.
  PointCount = 100000;
  Trace->StartTraceOfCurve(0);
  WaitForData();
  TqvUpDown &spin = *Trace->UpDown();
  // A spot near the right edge, which lies on the button that steps forward.
  const QPoint next(spin.width() - 2, spin.height() / 2);
  std::vector<int> steps;
  QTest::mousePress(&spin, Qt::LeftButton, {}, next);
  steps.push_back(spin.Position());
  for (int click = 2; click <= 330; ++click) {
    const int before = spin.Position();
    spin.RepeatClick();
    steps.push_back(spin.Position() - before);
  }
  QTest::mouseRelease(&spin, Qt::LeftButton, {}, next);
  // The step grows on the click after each threshold: the 5th click still moves 1 and the 6th
  // moves 3. Six triplings give 729 from the 321st click.
  for (const auto &[click, step] : std::vector<std::pair<int, int>>{
           {1, 1}, {5, 1}, {6, 3}, {10, 3}, {11, 9}, {20, 9}, {21, 27}, {80, 27}, {81, 81}, {161, 243}, {321, 729}})
    EXPECT_EQ(steps[size_t(click - 1)], step) << "click " << click;
  // Releasing the button puts the step back to 1 for the next press.
  EXPECT_EQ(spin.Increment(), 1);
}

// The paint box here has no parent at all, so the constructor must throw instead of building a
// strip.
TEST(TracePanel, APaintBoxWithoutAPanelIsRefused) {
  QWidget owner, paintBox;
  EXPECT_EQ(ExceptionText([&] { TTracePanel trace(&owner, &paintBox, nullptr); }),
            "TTracePanel.Create: AGraphBox.Parent must be a TPanel");
}
