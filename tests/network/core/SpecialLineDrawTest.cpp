#include "network/core/SpecialLineDraw.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <gtest/gtest.h>

namespace {

// Draws on a white image and reads back which pixels the dashes covered.
class DashCanvas {
public:
  DashCanvas() : FImage(32, 16, QImage::Format_RGB32) {
    FImage.fill(Qt::white);
    FPainter.begin(&FImage);
    FPainter.setRenderHint(QPainter::Antialiasing, false);
  }

  QPainter *Painter() { return &FPainter; }

  // One character per pixel of row y from x 0 to count - 1: '#' drawn, '.' not.
  QString Row(int y, int count) {
    FPainter.end();
    QString row;
    for (int x = 0; x < count; ++x)
      row += FImage.pixel(x, y) == QColor(Qt::white).rgb() ? u'.' : u'#';
    return row;
  }

  QString Column(int x, int count) {
    FPainter.end();
    QString column;
    for (int y = 0; y < count; ++y)
      column += FImage.pixel(x, y) == QColor(Qt::white).rgb() ? u'.' : u'#';
    return column;
  }

  QRgb Pixel(int x, int y) {
    FPainter.end();
    return FImage.pixel(x, y);
  }

private:
  QImage FImage;
  QPainter FPainter;
};

} // namespace

TEST(SpecialLineDraw, TwentyPixelsInDashesOfFourDrawThreeStrokes) {
  DashCanvas canvas;
  TSpecialLineDraw drawer;
  drawer.BeginDashedLine(canvas.Painter(), 4, Qt::red);
  drawer.DrawDashedLine(0, 1, 20, 1); // steps 0 to 19
  EXPECT_EQ(canvas.Row(1, 24), "####...#####...#####....");
  EXPECT_EQ(canvas.Pixel(0, 1), QColor(Qt::red).rgb());
}

TEST(SpecialLineDraw, PatternRunsOnAcrossCorners) {
  DashCanvas canvas;
  TSpecialLineDraw drawer;
  drawer.BeginDashedLine(canvas.Painter(), 4, Qt::black);
  drawer.DrawDashedLinePts({0, 0}, {5, 0});  // steps 0 to 4
  drawer.DrawDashedLinePts({5, 0}, {5, 12}); // steps 5 to 16 on (5, 0) .. (5, 11)
  EXPECT_EQ(canvas.Row(0, 8), "####....");
  // step 7 is (5, 2), step 11 is (5, 6), step 15 is (5, 10); step 16 ends before the next stroke
  EXPECT_EQ(canvas.Column(5, 13), "..#####......");
}

TEST(SpecialLineDraw, BeginStartsAFreshPattern) {
  DashCanvas canvas;
  TSpecialLineDraw drawer;
  drawer.BeginDashedLine(canvas.Painter(), 3, Qt::black);
  drawer.DrawDashedLine(0, 0, 5, 0);
  drawer.BeginDashedLine(canvas.Painter(), 3, Qt::black);
  drawer.DrawDashedLine(0, 3, 5, 3);
  EXPECT_EQ(canvas.Row(0, 8), canvas.Row(3, 8));
  EXPECT_EQ(canvas.Row(3, 8), "###.....");
}

TEST(SpecialLineDraw, MoveCarriesTheStrokeToANewPlace) {
  DashCanvas canvas;
  TSpecialLineDraw drawer;
  drawer.BeginDashedLine(canvas.Painter(), 4, Qt::black);
  drawer.DrawDashedLine(0, 0, 8, 0); // the pen goes down again at step 7
  drawer.MoveDashedLineTo({0, 5});
  drawer.DrawDashedLine(10, 5, 20, 5); // step 11 is (13, 5): the stroke starts at (0, 5)
  EXPECT_EQ(canvas.Row(0, 10), "####......");
  EXPECT_EQ(canvas.Row(5, 16), "##############..");
}

TEST(SpecialLineDraw, TheEndPointIsNeverStepped) {
  DashCanvas canvas;
  TSpecialLineDraw drawer;
  drawer.BeginDashedLine(canvas.Painter(), 1, Qt::black); // the pen toggles on every step
  drawer.DrawDashedLine(0, 0, 2, 0); // step 0 draws (0, 0); step 1 puts the pen down at (1, 0)
  EXPECT_EQ(canvas.Row(0, 4), "#...");
}

TEST(SpecialLineDraw, DiagonalStepsVisitEveryPixel) {
  DashCanvas canvas;
  TSpecialLineDraw drawer;
  drawer.BeginDashedLine(canvas.Painter(), 2, Qt::black);
  drawer.DrawDashedLine(6, 6, 0, 0); // steps 0 to 5 on (6, 6) .. (1, 1)
  // strokes (6, 6)-(5, 5) at step 1 and (3, 3)-(1, 1) at step 5
  QString diagonal;
  for (int i = 0; i <= 7; ++i)
    diagonal += canvas.Pixel(i, i) == QColor(Qt::white).rgb() ? u'.' : u'#';
  EXPECT_EQ(diagonal, ".###.##.");
}
