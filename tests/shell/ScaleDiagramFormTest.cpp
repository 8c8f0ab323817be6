/*
 * Works the scaling dialog through its own controls and checks the positions, factors, limits and
 * ticks that follow, then runs the main window's command to see what reaches the diagram window.
 * The two ticks outlive a form, because a confirmed scaling stores them for later ones, so both
 * fixtures reset them through ConfirmScaleTicks() before each test. Questions are answered from a
 * queue in Boxes, which also records their texts.
 */
#include "shell/ScaleDiagramForm.h"

#include "components/ValidatedEdits.h"
#include "components/qvUpDown.h"
#include "tests/support/MainWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

// A click toggles the box, so it is made only when the state differs. Unlike setChecked(), it also
// emits clicked(), as a user's click would.
void CheckScaleTick(QWidget &form, const char *name, bool ticked) {
  auto *box = form.findChild<QCheckBox *>(name);
  if (box->isChecked() != ticked)
    QTest::mouseClick(box, Qt::LeftButton);
}

// The ticks are remembered for the program's run: a scaling confirmed with the given ones.
void ConfirmScaleTicks(TRecordedMessageBoxes &boxes, bool lock, bool grid) {
  // The form is neither shown nor executed; QTest delivers the clicks to its widgets all the same.
  TForm_ScaleDiagram form(nullptr);
  CheckScaleTick(form, "Chk_Lock", lock);
  CheckScaleTick(form, "Chk_KeepToGrid", grid);
  // Queued before the click, because the question is asked and answered within it.
  boxes.QueueAnswer(mbYes);
  QTest::mouseClick(form.findChild<QPushButton *>("But_OK"), Qt::LeftButton);
  // Drops the question just recorded, so that a test counts only its own boxes.
  boxes.Clear();
}

// The upper half of the arrows steps up, the lower one down.
void PressArrow(TqvUpDown &upDown, bool up, int times = 1) {
  // A quarter or three quarters of the way down: for a height of 20, y is 5 for up and 15 for
  // down.
  const QPoint at(upDown.width() / 2, up ? upDown.height() / 4 : upDown.height() * 3 / 4);
  for (int i = 0; i < times; ++i) {
    QTest::mousePress(&upDown, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&upDown, Qt::LeftButton, {}, at);
  }
}

class ScaleDiagramFormTest : public ::testing::Test {
protected:
  void SetUp() override { ConfirmScaleTicks(Boxes, false, false); }

  static void Check(QWidget &form, const char *name, bool ticked) { CheckScaleTick(form, name, ticked); }
  static void Press(QWidget &form, const char *name) {
    QTest::mouseClick(form.findChild<QPushButton *>(name), Qt::LeftButton);
  }
  static TqvUpDown &UpDown(QWidget &form, const char *name) { return *form.findChild<TqvUpDown *>(name); }
  static void Arrow(QWidget &form, const char *upDown, bool up, int times = 1) { PressArrow(UpDown(form, upDown), up, times); }
  static TqvIntegerEdit &Edit(QWidget &form, const char *name) { return *form.findChild<TqvIntegerEdit *>(name); }

  // Made anew with the fixture for each test and before SetUp(), which already needs it for the
  // reset.
  TRecordedMessageBoxes Boxes;
};

TEST_F(ScaleDiagramFormTest, EachOpeningStartsAtOneHundredByOneHundred) {
  TForm_ScaleDiagram form(nullptr);
  EXPECT_EQ(form.windowTitle(), "Scale Diagram");
  EXPECT_EQ(Edit(form, "Ed_Height").text(), "100");
  Arrow(form, "UpDown_Height", true, 5);
  Arrow(form, "UpDown_Width", false, 7);
  // A factor is the position divided by 100: five steps up from 100 give 1.05, seven down give
  // 0.93.
  EXPECT_FLOAT_EQ(form.HeightFactor(), 1.05f);
  EXPECT_FLOAT_EQ(form.WidthFactor(), 0.93f);
  // Called directly on the same form, to stand for a second opening after the sides were changed.
  form.FormShow();
  EXPECT_FLOAT_EQ(form.HeightFactor(), 1.0f);
  EXPECT_FLOAT_EQ(form.WidthFactor(), 1.0f);
  EXPECT_EQ(Edit(form, "Ed_Width").text(), "100");
}

TEST_F(ScaleDiagramFormTest, OnTheGridTheArrowsStepByOneHundredFromOneHundredToFiveHundred) {
  TForm_ScaleDiagram form(nullptr);
  // Puts the height at 103, off the grid, so that the tick has something to bring back to 100.
  Arrow(form, "UpDown_Height", true, 3);
  Check(form, "Chk_KeepToGrid", true);
  EXPECT_EQ(UpDown(form, "UpDown_Height").Position(), 100);
  std::vector<int> positions;
  for (int i = 0; i < 5; ++i) {
    Arrow(form, "UpDown_Width", true);
    positions.push_back(UpDown(form, "UpDown_Width").Position());
  }
  // The fifth step stays at the upper limit of 500.
  EXPECT_EQ(positions, (std::vector<int>{200, 300, 400, 500, 500}));
  EXPECT_EQ(Edit(form, "Ed_Width").text(), "500");
  Arrow(form, "UpDown_Height", false);
  EXPECT_EQ(UpDown(form, "UpDown_Height").Position(), 100);
  // Off the grid again: steps of one down to 10, both back at 100.
  Check(form, "Chk_KeepToGrid", false);
  // The width stood at 500, so unticking resets the position and not just the limits and the step.
  EXPECT_EQ(UpDown(form, "UpDown_Width").Position(), 100);
  Arrow(form, "UpDown_Width", false);
  EXPECT_EQ(UpDown(form, "UpDown_Width").Position(), 99);
  EXPECT_EQ(UpDown(form, "UpDown_Width").Min(), 10);
}

TEST_F(ScaleDiagramFormTest, ALockedRatioCarriesTheOtherSideAlong) {
  TForm_ScaleDiagram form(nullptr);
  Arrow(form, "UpDown_Height", true, 20);
  Check(form, "Chk_Lock", true);
  // Ticking the lock gives the width the height's 120 at once. From then on either side leads: 30
  // steps down on the width take both to 90.
  EXPECT_EQ(UpDown(form, "UpDown_Width").Position(), 120);
  Arrow(form, "UpDown_Width", false, 30);
  EXPECT_EQ(UpDown(form, "UpDown_Height").Position(), 90);
  // Typed after the 90 already there, the 5 makes 905, which is held to the limit of 500. The exit
  // handler is called by hand because focus never moves in an unshown form.
  QTest::keyClicks(&Edit(form, "Ed_Height"), "5");
  form.Ed_HeightExit();
  EXPECT_EQ(UpDown(form, "UpDown_Width").Position(), 500);
  // Unlocked, each side keeps its own.
  Check(form, "Chk_Lock", false);
  Arrow(form, "UpDown_Height", false);
  EXPECT_EQ(UpDown(form, "UpDown_Width").Position(), 500);
  EXPECT_EQ(UpDown(form, "UpDown_Height").Position(), 499);
}

TEST_F(ScaleDiagramFormTest, OnlyAConfirmedScalingRemembersTheTicks) {
  {
    TForm_ScaleDiagram form(nullptr);
    Check(form, "Chk_KeepToGrid", true);
    // Answering No closes the form as rejected, and the grid tick set above is not stored.
    Boxes.QueueAnswer(mbNo);
    Press(form, "But_OK");
    EXPECT_EQ(form.result(), QDialog::Rejected);
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "You are about to scale the diagram.\n\nIf you click Yes you will not be able to undo "
                                "this operation.\nAre you sure you want to continue?");
  }
  {
    TForm_ScaleDiagram form(nullptr);
    EXPECT_FALSE(form.findChild<QCheckBox *>("Chk_KeepToGrid")->isChecked());
  }
  ConfirmScaleTicks(Boxes, true, true);
  TForm_ScaleDiagram form(nullptr);
  EXPECT_TRUE(form.findChild<QCheckBox *>("Chk_Lock")->isChecked());
  // The restored tick acts at once.
  EXPECT_EQ(UpDown(form, "UpDown_Height").Min(), 100);
  // No click and no FormShow() come before this, so the limits and the step were set while the
  // form was being constructed.
  EXPECT_EQ(UpDown(form, "UpDown_Height").Increment(), 100);
}

class ScaleDiagramCommandTest : public MainAppWinTest {
protected:
  void SetUp() override {
    MainAppWinTest::SetUp();
    ConfirmScaleTicks(Boxes, false, false);
  }
};

TEST_F(ScaleDiagramCommandTest, TheConfirmedFactorsGoToTheWindowWidthFirst) {
  TFakeDiagramWindow *window = OpenState(12, 3);
  ASSERT_NE(window, nullptr);
  // ScaleDiagramClick() blocks while its modal dialog is open, so the input is scheduled
  // beforehand and runs in the dialog's event loop.
  QTimer::singleShot(0, [] {
    auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    PressArrow(*form->findChild<TqvUpDown *>("UpDown_Width"), true);
    auto *height = form->findChild<TqvIntegerEdit *>("Ed_Height");
    // Without the selection the typed digits would join the 100 instead of replacing it.
    height->selectAll();
    QTest::keyClicks(height, "200");
    QTest::mouseClick(form->findChild<QPushButton *>("But_OK"), Qt::LeftButton);
  });
  ScaleDiagramClick(window);
  // One step up makes the width 101, hence 1.01, and the typed 200 makes the height factor 2. The
  // list's contains() matches the whole entry, so the order of the arguments counts.
  EXPECT_TRUE(window->Calls.contains("ScaleDiagram(1.01,2)")) << window->Calls.join(", ").toStdString();
}

TEST_F(ScaleDiagramCommandTest, CancelledOrWithoutAWindowNothingIsScaled) {
  TFakeDiagramWindow *window = OpenState(12, 3);
  ASSERT_NE(window, nullptr);
  QTimer::singleShot(0, [] {
    auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->findChild<QPushButton *>("But_Cancel"), Qt::LeftButton);
  });
  ScaleDiagramClick(window);
  // No input is scheduled for this call: without a window the command has to return without
  // opening the dialog.
  ScaleDiagramClick(nullptr);
  // Joined into one string, so that a call with any factors would be found.
  EXPECT_FALSE(window->Calls.join(",").contains("ScaleDiagram"));
  EXPECT_TRUE(Boxes.Texts().empty());
}

} // namespace
