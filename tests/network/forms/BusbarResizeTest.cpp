/*
 * Drives the busbar size panel through mouse presses on its up-down controls and through its
 * setters, then checks the length, the thickness, the size label and the change signal. The two
 * values limit each other, so the tests set both before they step one of them.
 */
#include "network/forms/BusbarResize.h"

#include "components/qvUpDown.h"
#include "tests/support/Controls.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TqvUpDown *BusbarUpDown(TBusbarResize &panel, const char *name) { return Control<TqvUpDown>(panel, name); }

// Presses one half of an up-down: the lower or left half steps down.
void PressUpDown(TqvUpDown *upDown, bool up) {
  // The thickness control splits into top and bottom halves and the length control into left and
  // right, so the object name picks the axis. The press lands 3 pixels in from the edge, inside
  // the wanted half.
  const bool vertical = upDown->objectName() == "UpDown_Thickness";
  const QPoint at = vertical ? QPoint(upDown->width() / 2, up ? 3 : upDown->height() - 3)
                             : QPoint(up ? upDown->width() - 3 : 3, upDown->height() / 2);
  QTest::mousePress(upDown, Qt::LeftButton, {}, at);
}

void ClickUpDown(TqvUpDown *upDown, bool up) {
  PressUpDown(upDown, up);
  QTest::mouseRelease(upDown, Qt::LeftButton);
}

} // namespace

TEST(BusbarResizeTest, ThicknessAndLengthHoldEachOtherIn) {
  TBusbarResize panel;
  QLabel size;
  panel.SetSizeLabel(&size);
  EXPECT_EQ(size.text(), "(100 x 4 pixels)");
  panel.SetThickness(10);
  panel.SetLength(10);
  // Both values are 10, so a step down to 9 would put the length below the thickness.
  ClickUpDown(BusbarUpDown(panel, "UpDown_Length"), false);
  EXPECT_EQ(panel.GetLength(), 10) << "the length cannot be stepped below the thickness";

  panel.SetThickness(4);
  panel.SetLength(8);
  for (int i = 0; i < 3; ++i)
    ClickUpDown(BusbarUpDown(panel, "UpDown_Thickness"), true);
  EXPECT_EQ(panel.GetThickness(), 8) << "the thickness cannot be stepped above the length";
  EXPECT_EQ(size.text(), "(8 x 8 pixels)");

  panel.SetThickness(23);
  panel.SetThickness(1);
  EXPECT_EQ(panel.GetThickness(), 8);
}

TEST(BusbarResizeTest, HeldLengthStepsFasterAndFaster) {
  TBusbarResize panel;
  int changes = 0;
  QObject::connect(&panel, &TBusbarResize::Change, [&] { ++changes; });
  TqvUpDown *length = BusbarUpDown(panel, "UpDown_Length");
  std::vector<int> steps;
  int last = panel.GetLength();
  PressUpDown(length, false);
  steps.push_back(last - panel.GetLength());
  // RepeatClick is called directly, so the test needs no waiting while the button is held. The
  // eight steps add up to 43 and take the length from 100 to 57, well above the thickness of 4, so
  // the limit shortens none of them.
  for (int i = 0; i < 7; ++i) {
    last = panel.GetLength();
    length->RepeatClick();
    steps.push_back(last - panel.GetLength());
  }
  QTest::mouseRelease(length, Qt::LeftButton);
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8}));
  EXPECT_EQ(changes, 8);
  EXPECT_EQ(length->Increment(), 1);
}

TEST(BusbarResizeTest, OptionsShowTheirUpDowns) {
  TBusbarResize panel;
  panel.resize(200, 32);
  QLabel size;
  panel.SetSizeLabel(&size);
  panel.show();
  panel.SetResizeOption(broLength);
  EXPECT_FALSE(BusbarUpDown(panel, "UpDown_Thickness")->isVisible());
  EXPECT_EQ(BusbarUpDown(panel, "UpDown_Length")->Max(), 200 - 22 - 4);
  EXPECT_EQ(size.text(), "(100 pixels)");
  panel.SetResizeOption(broThickness);
  EXPECT_FALSE(BusbarUpDown(panel, "UpDown_Length")->isVisible());
  // Choosing the thickness option replaces the length of 100 by 174, the same figure as the
  // maximum above: 200 - 22 - 4.
  EXPECT_EQ(panel.GetLength(), 174);
  EXPECT_EQ(size.text(), "(4 pixels)");
  EXPECT_EQ(panel.height(), 32);
}
