#include "components/reports/DiagramPdf.h"
#include "platform/reports/QRPrinter.h"
#include "tests/support/PdfTools.h"

#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr double Tolerance = 1e-6;

TEST(DiagramPdfLayoutTest, PageSizesInPoints) {
  // ISO 216 in PostScript points: A4 595 x 842, A0 2384 x 3370.
  struct Case {
    QSizeF PaperMM;
    bool Landscape;
    QSizeF Points;
  };
  for (const Case &c : {Case{{210, 297}, false, {595, 842}}, Case{{210, 297}, true, {842, 595}},
                        Case{{841, 1189}, false, {2384, 3370}}}) {
    TDiagramPdfOptions options;
    options.PaperMM = c.PaperMM;
    options.Landscape = c.Landscape;
    EXPECT_EQ(DiagramPdfLayout(options, QSizeF(100, 100)).Page, c.Points);
  }
}

TEST(DiagramPdfLayoutTest, WideDrawingFillsTheUsableWidthAndIsCentredVertically) {
  TDiagramPdfOptions options; // portrait A4 with a border
  const QSizeF drawing(400, 200);
  const TDiagramPdfLayout layout = DiagramPdfLayout(options, drawing);
  EXPECT_NEAR(layout.MarginX, 72 * 5 / 25.4, 1e-5);
  EXPECT_EQ(layout.UsableWidth, 567); // 595 less two 5 mm margins, rounded
  EXPECT_NEAR(layout.Scale * drawing.width(), layout.UsableWidth, Tolerance);
  EXPECT_NEAR(layout.TopLeft.x(), layout.MarginX, Tolerance);
  const double above = layout.TopLeft.y() - layout.MarginY;
  const double below = layout.MarginY + layout.UsableHeight - (layout.TopLeft.y() + drawing.height() * layout.Scale);
  EXPECT_NEAR(above, below, Tolerance);

  options.Landscape = true;
  EXPECT_EQ(DiagramPdfLayout(options, drawing).UsableWidth, 814); // from 842

  options.IncludeBorder = false;
  EXPECT_NEAR(DiagramPdfLayout(options, drawing).MarginX, 72 * 3 / 25.4, 1e-5);
}

TEST(DiagramPdfLayoutTest, LegendRaisesTheDrawingAboveTheTitleBlock) {
  TDiagramPdfOptions options;
  options.IncludeLegend = true;
  const QSizeF tall(100, 400); // fills the usable height
  const TDiagramPdfLayout layout = DiagramPdfLayout(options, tall);
  // The title block is one inch high on the screen, enlarged by the 1.0625 factor.
  EXPECT_NEAR(LegendHeightPoints(), 76.5, Tolerance);
  EXPECT_NEAR(layout.MarginY, layout.MarginX + 76.5 / 2, Tolerance);
  EXPECT_NEAR(layout.TopLeft.y(), layout.MarginY - 76.5 / 2, Tolerance);
  EXPECT_NEAR(layout.Scale * tall.height(), layout.UsableHeight, Tolerance);
}

TEST(DiagramPdfLegendTest, TextsGrowToTheirCellAndStopShrinkingAtFourPoints) {
  const TFittedText roomy = FitLegendText("Drn: AB", QSizeF(300, 40));
  EXPECT_GT(roomy.PointSize, 12);
  EXPECT_EQ(roomy.Text, "Drn: AB");
  const TFittedText cramped = FitLegendText(QString(200, 'W'), QSizeF(60, 10));
  EXPECT_EQ(cramped.PointSize, LegendMinimumFontSize);
  EXPECT_TRUE(cramped.Text.endsWith(QChar(0x2026))) << cramped.Text;
  EXPECT_LT(cramped.Text.size(), 200);
}

TEST(DiagramPdfLegendTest, TitleBlockIsReadBackFromThePdf) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  QPicture drawing;
  {
    QPainter painter(&drawing);
    painter.drawRect(0, 0, 300, 200);
  }
  drawing.setBoundingRect(QRect(0, 0, 301, 201));
  TDiagramLegend legend;
  legend.Title = "Northfield Primary";
  legend.DrawnBy = "JB";
  legend.DrawingNumber = "NF-0042";
  legend.Company = "Grid Works Ltd";
  TDiagramPdfOptions options;
  options.Landscape = true;
  options.IncludeLegend = true;
  TPdfDocument document;
  WriteDiagramPage(document, options, drawing, legend);
  QTemporaryDir dir;
  const QString file = dir.filePath("diagram.pdf");
  document.SaveToFile(file);
  const QString text = PdfText(file);
  for (const char *expected : {"Produced on KAVRO Software from Quarnel", "Northfield Primary", "Drn: JB",
                               "Drg No: NF-0042", "Grid Works Ltd"})
    EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text;
}

} // namespace
