#include "platform/reports/QRPreview.h"

#include "platform/reports/QRPrinter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

// A page that draws with the pen it starts with, shown in the preview: the preview's page is
// drawn on its dark background's widget, whose own starting pen is light.
TEST(QRPreviewTest, APageDrawnWithItsStartingPenShowsOnThePreviewsPage) {
  TQRPrinter printer;
  printer.BeginDocument(QSizeF(595, 842));
  QPainter &page = printer.NewPage();
  page.drawLine(QPointF(10, 10), QPointF(200, 10));
  page.drawText(QPointF(50, 50), QStringLiteral("Library Key:"));
  printer.EndDocument();
  TQRPreview preview;
  preview.SetQRPrinter(&printer);
  preview.resize(900, 1200);
  const QImage shown = preview.widget()->grab().toImage();
  ASSERT_FALSE(shown.isNull());
  int dark = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x)
      dark += qGray(shown.pixel(x, y)) < 128;
  EXPECT_GT(dark, 100) << "the line and the text show dark on the white page";
}
