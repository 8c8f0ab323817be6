/*
 * Checks the range rules of the width list, then paints one item into an image and counts pixels.
 * Item i stands for the smallest width plus i.
 */
#include "protection/models/LineWidthComboBox.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

TEST(LineWidthComboBox, RangeLimitsAndSelection) {
  TqvLineWidthComboBox box;
  EXPECT_EQ(box.count(), 5);
  box.SetMaxWidth(20);
  EXPECT_EQ(box.MaxWidth(), 14);
  box.SetMinWidth(0);
  EXPECT_EQ(box.MinWidth(), 1);
  // Each limit is held by the other: 30 becomes the largest width, 14, and later a largest width
  // of 1 becomes the smallest, 2.
  box.SetMinWidth(30);
  EXPECT_EQ(box.MinWidth(), 14) << "never above the largest width";
  box.SetMinWidth(2);
  box.SetMaxWidth(1);
  EXPECT_EQ(box.MaxWidth(), 2) << "never below the smallest width";
  // Widths 2 to 8 make seven items. An item's text is its index, not its width.
  box.SetMaxWidth(8);
  EXPECT_EQ(box.count(), 7);
  EXPECT_EQ(box.itemText(0), "0");

  box.SetWidth(5);
  EXPECT_EQ(box.GetWidth(), 5);
  for (int outside : {1, 9})
    box.SetWidth(outside);
  EXPECT_EQ(box.GetWidth(), 5);
}

TEST(LineWidthComboBox, SampleIsALineOfTheItemsWidth) {
  TqvLineWidthComboBox box;
  box.SetLineColour(clRed);
  QImage image(60, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter canvas(&image);
    box.DrawItem(canvas, 2, QRect(0, 0, 60, 20)); // width 3 around y = 10
  }
  int red = 0;
  for (int y = 0; y < 20; ++y)
    red += (image.pixel(30, y) & 0xFFFFFF) == 0xFF0000;
  EXPECT_EQ(red, 3);
  EXPECT_EQ(image.pixel(7, 10) & 0xFFFFFF, 0xFFFFFFu) << "flat ends leave the 8-pixel margin";
}
