/*
 * Checks that graph cursors 5 to 14 become available once LoadGraphCursors has run, each a 32 by
 * 32 bitmap in black and white with its own hot spot. The first lookup must stay ahead of loading,
 * because it expects the plain arrow.
 */
#include "protection/models/core/GraphCursors.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

TEST(GraphCursors, TenTwoColourCursorsWithTheirHotSpots) {
  EXPECT_EQ(GraphCursor(crGraphMove).shape(), Qt::ArrowCursor) << "nothing is kept before loading";
  LoadGraphCursors();
  ASSERT_TRUE(GraphCursorsLoaded());
  const struct {
    int Number;
    QPoint HotSpot;
  } cases[] = {{5, {10, 10}},  {6, {10, 10}},  {7, {15, 15}}, {8, {14, 15}},  {9, {7, 7}},
               {10, {7, 7}},   {11, {10, 10}}, {12, {10, 10}}, {13, {16, 16}}, {14, {16, 16}}};
  for (const auto &c : cases) {
    const QCursor cursor = GraphCursor(c.Number);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << c.Number;
    EXPECT_EQ(cursor.hotSpot(), c.HotSpot) << c.Number;
    const QImage image = cursor.pixmap().toImage();
    EXPECT_EQ(image.size(), QSize(32, 32)) << c.Number;
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb px = image.pixel(x, y);
        // Clear pixels are background. qRgb gives alpha 255, so a half-transparent pixel would
        // fail the colour check below.
        if (qAlpha(px) == 0)
          continue;
        ++drawn;
        EXPECT_TRUE(px == qRgb(0, 0, 0) || px == qRgb(255, 255, 255)) << c.Number << " at " << x << "," << y;
      }
    EXPECT_GT(drawn, 20) << c.Number;
  }
  // Numbers without a cursor, here 0 and 15, give the arrow even after loading.
  EXPECT_EQ(GraphCursor(0).shape(), Qt::ArrowCursor);
  EXPECT_EQ(GraphCursor(15).shape(), Qt::ArrowCursor);
}
