#include "components/reports/qvQRRoutines.h"
#include "platform/reports/QuickRep.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Texts measured in points, as report labels are laid out.
class qvQRRoutinesTest : public ::testing::Test {
protected:
  qvQRRoutinesTest() : Canvas(400, 400, QImage::Format_RGB32) {
    Canvas.setDotsPerMeterX(qRound(72 / 0.0254));
    Canvas.setDotsPerMeterY(qRound(72 / 0.0254));
    Painter.begin(&Canvas);
    Painter.setFont(QFont(QStringLiteral("DejaVu Sans")));
  }
  QSize Measure(const QString &text, int pointSize) {
    QFont font = Painter.font();
    font.setPointSize(pointSize);
    const QFontMetrics fm(font, &Canvas);
    return QSize(fm.horizontalAdvance(text), fm.size(0, QStringLiteral("1")).height());
  }

  QImage Canvas;
  QPainter Painter;
  const QString Text = QStringLiteral("Cable CB-12 thermal rating exceeded");
};

TEST_F(qvQRRoutinesTest, LargestSizeAtWhichTheTextFits) {
  TqvQRRoutines routines(Painter);
  const QSize at10 = Measure(Text, 10), at8 = Measure(Text, 8), at5 = Measure(Text, 5);
  struct Case {
    int Width, Height, Expected;
  };
  const Case cases[] = {
      {at10.width(), at10.height(), 10},        // fits at 10 points
      {at10.width() - 1, at10.height(), 9},     // not quite: the next size down
      {at8.width(), at10.height(), 8},
      {at5.width() - 1, at10.height(), 5},      // too wide even at 5 points
      {at10.width() / 2 + 1, 2 * at10.height(), 10}, // two lines: half the width per line
      {at10.width(), at5.height() - 1, 5},      // lower than one line: fits at no size
  };
  for (const Case &c : cases) {
    const int size = routines.BestFontSize(Text, c.Width, c.Height);
    EXPECT_EQ(size, c.Expected) << c.Width << " x " << c.Height;
    EXPECT_EQ(Painter.font().family(), "DejaVu Sans"); // only the size is changed
  }
}

TEST_F(qvQRRoutinesTest, FitLabelFontSizeSetsTheLabelsFont) {
  TqvQRRoutines routines(Painter);
  TQRLabel label;
  label.Caption = Text;
  label.Geometry = QRectF(0, 0, Measure(Text, 7).width(), Measure(Text, 10).height());
  routines.FitLabelFontSize(label);
  EXPECT_EQ(label.Font.pointSize(), 7);
  routines.FitFontSize(label, QStringLiteral("1"));
  EXPECT_EQ(label.Font.pointSize(), 10);
}

} // namespace
