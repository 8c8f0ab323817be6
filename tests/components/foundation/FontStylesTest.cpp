#include "components/foundation/FontStyles.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(FontStylesTest, MaskTexts) {
  const struct {
    int Mask;
    const char *Text;
    bool Transparent;
  } cases[] = {
      {0, "", true},   {3, "Bold,Italic", true}, {15, "Bold,Italic,Underline,StrikeOut", true},
      {16, "", false}, {20, "Underline", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FontStyleMaskToText(c.Mask), c.Text) << c.Mask;
    EXPECT_EQ(IsTextStyleTransparent(c.Mask), c.Transparent) << c.Mask;
  }
  EXPECT_EQ(IntToFontStyles(31), TFontStyles(fsBold | fsItalic | fsUnderline | fsStrikeOut));
  EXPECT_EQ(FontStylesToInt(fsItalic | fsStrikeOut), 10);
}

namespace {

// Draws "W" at (10, 10) on a white picture and returns it.
QImage DrawnStyledText(int mask, bool monochrome, TColor fill) {
  QImage image(80, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  DrawStyledText("W", painter, mask, monochrome, clRed, fill, clYellow, 10, 10);
  EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
  return image;
}

// A point of the text's box below the baseline, where "W" leaves the fill alone.
QPoint StyledTextBelowBaseline() {
  QImage image(1, 1, QImage::Format_RGB32);
  const QFontMetrics metrics(QFont(), &image);
  return {11, 10 + metrics.height() - 1};
}

bool HasStyledTextPixel(const QImage &image, QRgb rgb) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
        return true;
  return false;
}

} // namespace

TEST(FontStylesTest, DrawStyledTextFillsAndColours) {
  // Monochrome and opaque: the background colour fills, the text is black.
  const QImage mono = DrawnStyledText(FontStyleOpaque, true, clBlue);
  EXPECT_EQ(mono.pixel(StyledTextBelowBaseline()) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_TRUE(HasStyledTextPixel(mono, qRgb(0, 0, 0)));
  EXPECT_FALSE(HasStyledTextPixel(mono, qRgb(0, 0, 255)));
  EXPECT_FALSE(HasStyledTextPixel(mono, qRgb(255, 0, 0)));
  // In colour the fill colour fills, unless it is the "not set" value.
  EXPECT_EQ(DrawnStyledText(FontStyleOpaque, false, clBlue).pixel(StyledTextBelowBaseline()) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(DrawnStyledText(FontStyleOpaque, false, FillColourNotSet).pixel(StyledTextBelowBaseline()) & 0xFFFFFF, 0xFFFF00u);
  // Transparent: nothing but the text.
  const QImage clear = DrawnStyledText(0, false, clBlue);
  EXPECT_EQ(clear.pixel(StyledTextBelowBaseline()) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_FALSE(HasStyledTextPixel(clear, qRgb(255, 255, 0)));
}
