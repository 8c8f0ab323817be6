#include "components/reports/qvPreview.h"

#include "components/reports/FrmPreview.h"
#include "tests/support/PdfPrinting.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An A4 sheet at 300 pixels per inch with unequal margins: 2480 × 3508 pixels, of which
// 2360 × 3368 print (margins left 50, top 60, right 70, bottom 80).
TPrinterMetrics A4() {
  TPrinterMetrics m;
  m.PageWidth = 2480;
  m.PageHeight = 3508;
  m.PrintableWidth = 2360;
  m.PrintableHeight = 3368;
  m.MarginLeft = 50;
  m.MarginTop = 60;
  m.MarginRight = 70;
  m.MarginBottom = 80;
  return m;
}

TEST(SheetLayout, CutsThePosterAtThePrintableEdges) {
  const struct {
    const char *Case;
    int Across, Down;
    TPixelBorders Borders;
    int Sheet;
    int SourceLeft, SourceTop, Width, Height, PrintX, PrintY;
    double ScreenLeft, SheetX, SheetY;
    int DrawingWidth, DrawingHeight;
  } cases[] = {
      // Borders on the margins: the drawing fills the printable area from its corner.
      {"one sheet at the margins", 1, 1, {50, 60, 70, 80}, 0, 0, 0, 2360, 3368, 0, 0, 50, 0, 0, 2360, 3368},
      // One sheet with wider borders: page less borders, printed inside the margins.
      {"one sheet, wide borders", 1, 1, {150, 260, 170, 180}, 0, 0, 0, 2160, 3068, 100, 200, 150, 0, 0, 2160, 3068},
      // Two across: the first part ends at the printable right edge (100 + 2260 = 2360) ...
      {"two across, left", 2, 1, {150, 60, 170, 80}, 0, 0, 0, 2260, 3368, 100, 0, 150, 0, 0, 4520, 3368},
      // ... and the second goes on from there at its sheet's printable left edge.
      {"two across, right", 2, 1, {150, 60, 170, 80}, 1, 2260, 0, 2260, 3368, 0, 0, 50, 2480, 0, 4520, 3368},
      {"three across, middle", 3, 1, {50, 60, 70, 80}, 1, 2360, 0, 2360, 3368, 0, 0, 50, 2480, 0, 7080, 3368},
      // Sheets count row by row: sheet 2 of a 2 × 2 poster is the second row's left sheet.
      {"2 x 2, second row left", 2, 2, {50, 160, 70, 180}, 2, 0, 3268, 2360, 3268, 0, 0, 50, 0, 3508, 4720, 6536},
  };
  for (const auto &c : cases) {
    const TSheetLayout layout = LayoutSheets(A4(), c.Borders, c.Across, c.Down, 1.0);
    ASSERT_EQ(layout.Tiles.size(), size_t(c.Across * c.Down)) << c.Case;
    const TSheetTile &t = layout.Tiles[size_t(c.Sheet)];
    EXPECT_EQ(t.SourceLeft, c.SourceLeft) << c.Case;
    EXPECT_EQ(t.SourceTop, c.SourceTop) << c.Case;
    EXPECT_EQ(t.Width, c.Width) << c.Case;
    EXPECT_EQ(t.Height, c.Height) << c.Case;
    EXPECT_EQ(t.SourceRight, c.SourceLeft + c.Width) << c.Case;
    EXPECT_EQ(t.PrintX, c.PrintX) << c.Case;
    EXPECT_EQ(t.PrintY, c.PrintY) << c.Case;
    EXPECT_DOUBLE_EQ(t.ScreenLeft, c.ScreenLeft) << c.Case;
    EXPECT_DOUBLE_EQ(t.SheetX, c.SheetX) << c.Case;
    EXPECT_DOUBLE_EQ(t.SheetY, c.SheetY) << c.Case;
    EXPECT_EQ(layout.DrawingWidth, c.DrawingWidth) << c.Case;
    EXPECT_EQ(layout.DrawingHeight, c.DrawingHeight) << c.Case;
  }
}

TEST(SheetLayout, BordersThatLeaveNoRoomKeepTenPixels) {
  TqvPrinterSettings printer; // 300 pixels per inch: 10 cm is 1181 pixels
  printer.PrintableWidth = 2360;
  printer.PrintableHeight = 2000;
  // Horizontally 2360 - 1181 < 1181: the left border gives way to 2360 - 1181 - 10.
  // Vertically 2000 - 1181 < 1181: the bottom border gives way, the top one stays.
  const TPixelBorders b = BorderPixels({10, 10, 10, 10}, printer);
  EXPECT_EQ(b.Left, 1169);
  EXPECT_EQ(b.Right, 1181);
  EXPECT_EQ(b.Top, 1181);
  EXPECT_EQ(b.Bottom, 809);
  const TPixelBorders fits = BorderPixels({2.54, 1, 2.54, 1}, printer);
  EXPECT_EQ(fits.Left, 300);
  EXPECT_EQ(fits.Bottom, 118);
}

TEST(SheetLayout, ZoomRules) {
  // A client of 860 × 660 leaves 800 × 600 for the sheets.
  const QSizeF client(860, 660);
  const struct {
    const char *Case;
    TZoomState State;
    int Zoom;
    QSizeF Page, Grid;
    double Scale;
  } cases[] = {
      {"one page, taller than the client", zsZoomToFitOnePage, 100, {200, 300}, {400, 300}, 600.0 / 300},
      {"one page, wider than the client", zsZoomToFitOnePage, 100, {400, 200}, {800, 200}, 800.0 / 400},
      {"percent", zsZoomOther, 150, {200, 300}, {400, 300}, 1.5},
      {"paper width", zsZoomToWidth, 100, {200, 200}, {400, 200}, 800.0 / 400},
      {"paper height", zsZoomToHeight, 100, {200, 200}, {400, 200}, 600.0 / 200},
      {"all pages, wide grid", zsZoomAllPages, 100, {200, 200}, {400, 200}, 800.0 / 400},
      {"all pages, tall grid", zsZoomAllPages, 100, {100, 200}, {100, 400}, 600.0 / 400},
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(ZoomScale(c.State, c.Zoom, client, c.Page, c.Grid), c.Scale) << c.Case;
}

TEST(SheetLayout, CopiesCollatedOrTogether) {
  EXPECT_EQ(PrintSequence(1, 2, 2, true), (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(PrintSequence(1, 2, 2, false), (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(PrintSequence(2, 3, 1, true), (std::vector<int>{2, 3}));
}

// The preview on a PDF printer (A4, 300 pixels per inch, no margins).
class PreviewTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Printing = std::make_unique<TPdfPrinting>(Root());
    Pdf = Printing->FileName;
  }
  void TearDown() override {
    Printing.reset();
    TempEnvTest::TearDown();
  }
  // A drawing of a word in the middle of each quarter, and a black square at its corner.
  static void DrawQuarters(QPainter &ACanvas, int AWidth, int AHeight, bool) {
    ACanvas.fillRect(0, 0, 100, 100, Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(80);
    ACanvas.setFont(font);
    const char *words[] = {"NorthWest", "NorthEast", "SouthWest", "SouthEast"};
    for (int i = 0; i < 4; ++i)
      ACanvas.drawText(QRect((i % 2) * AWidth / 2, (i / 2) * AHeight / 2, AWidth / 2, AHeight / 2), Qt::AlignCenter,
                       QLatin1String(words[i]));
  }
  void Show(TFrm_Preview &AForm, int AAcross, int ADown, const TPageBorders &ABorders) {
    TqvPageSetup setup;
    setup.SetSheetsAcross(AAcross);
    setup.SetSheetsDown(ADown);
    setup.SetBorders(ABorders);
    setup.SetPrintBorder(false);
    AForm.resize(900, 700);
    AForm.show();
    AForm.ShowDrawing(setup, DrawQuarters);
  }

  QString Pdf;
  std::unique_ptr<TPdfPrinting> Printing;
  TRecordedMessageBoxes Boxes;
};

TEST_F(PreviewTest, SheetsPrintTheirPartsOfThePoster) {
  TFrm_Preview form;
  Show(form, 2, 2, {0, 0, 0, 0});
  ASSERT_EQ(form.Preview->PageCount(), 4);
  EXPECT_NEAR(form.Preview->DrawingWidth(), 2 * 2480, 2) << "two A4 sheets without margins or borders";
  const QString renders = QString::fromUtf8(sourcepaths::RenderDir());
  QDir().mkpath(renders);
  form.grab().save(renders + QStringLiteral("/preview_poster.png"));
  ASSERT_TRUE(form.Preview->PrintRange(2, 3));
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  ASSERT_EQ(PdfInfoValue(Pdf, QStringLiteral("Pages")), QStringLiteral("2"));
  EXPECT_TRUE(PdfPageText(Pdf, 1).contains(QLatin1String("NorthEast"))) << PdfPageText(Pdf, 1);
  EXPECT_TRUE(PdfPageText(Pdf, 2).contains(QLatin1String("SouthWest"))) << PdfPageText(Pdf, 2);
  EXPECT_FALSE(PdfPageText(Pdf, 1).contains(QLatin1String("NorthWest")));
}

TEST_F(PreviewTest, OneSheetAtTheMarginsPrintsFromTheCorner) {
  TFrm_Preview form;
  Show(form, 1, 1, {0, 0, 0, 0});
  ASSERT_TRUE(form.Preview->PrintAll());
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  // At 75 pixels per inch the 100-pixel square of the 300-pixel drawing is 25 pixels wide.
  const QStringList pages = RenderPdfPages(Pdf, Root() + QStringLiteral("/page"), 75);
  ASSERT_EQ(pages.size(), 1);
  const QImage page(pages.first());
  EXPECT_EQ(page.pixelColor(2, 2), QColor(Qt::black));
  EXPECT_EQ(page.pixelColor(22, 22), QColor(Qt::black));
  EXPECT_EQ(page.pixelColor(30, 30), QColor(Qt::white));
}

TEST_F(PreviewTest, ChoosingAPercentAfterAllPagesZoomsToIt) {
  TFrm_Preview form;
  Show(form, 2, 1, {1, 1, 1, 1});
  EXPECT_EQ(form.Preview->ZoomState(), zsZoomAllPages);
  form.Cbo_Magnification->setCurrentText(QStringLiteral("100%"));
  EXPECT_EQ(form.Preview->ZoomState(), zsZoomOther);
  EXPECT_DOUBLE_EQ(form.Preview->Scale(), 1.0);
  form.Cbo_Magnification->setCurrentText(QStringLiteral("Single Page"));
  EXPECT_TRUE(form.Act_Next->isEnabled());
  EXPECT_FALSE(form.Act_Previous->isEnabled());
  form.Act_Next->trigger();
  EXPECT_EQ(form.Preview->CurrentPage(), 1);
  EXPECT_FALSE(form.Act_Next->isEnabled());
  EXPECT_TRUE(form.Act_Previous->isEnabled());
}

TEST_F(PreviewTest, ShadowWidthIsKeptWithinOneToTen) {
  TFrm_Preview form;
  Show(form, 1, 1, {1, 1, 1, 1});
  TqvPreview &preview = *form.Preview;
  preview.ShadowColour = QColor(255, 0, 255);
  preview.SetShadowWidth(20);
  EXPECT_EQ(preview.ShadowWidth(), 10);
  const QImage box = preview.PaintBox()->grab().toImage();
  const int y = box.height() / 2;
  EXPECT_EQ(box.pixelColor(box.width() - 1, y), preview.ShadowColour);
  EXPECT_EQ(box.pixelColor(box.width() - 10, y), preview.ShadowColour);
  EXPECT_NE(box.pixelColor(box.width() - 11, y), preview.ShadowColour);
  preview.SetShadowWidth(0);
  EXPECT_EQ(preview.ShadowWidth(), 1);
}

} // namespace

namespace {

// On a printer with margins of 10 mm the drawing begins 10 mm in; its frame shows there in the
// preview however small the sheets are drawn.
TEST(PreviewFrame, ThePrintBorderFramesTheDrawingOnScreen) {
  QTemporaryDir folder;
  TPdfPrinting printing(folder.path(), 10);
  TqvPreview preview;
  preview.resize(600, 800);
  preview.show();
  TqvPageSetup setup;
  preview.SetPageSetup(setup);
  ASSERT_TRUE(setup.PrintBorder());
  preview.BeginDrawing();
  preview.EndDrawing();
  const QImage box = preview.PaintBox()->grab().toImage();
  // The drawing's left edge in the paint box: the paper frame, then the border of 10.01 mm.
  const double perMm = preview.Scale() * preview.logicalDpiX() / 25.4;
  const int x = preview.PaperBorderSize() + int(10.01 * perMm);
  const int y = box.height() / 2;
  bool framed = false;
  for (int dx = -1; dx <= 1; ++dx)
    framed = framed || box.pixelColor(x + dx, y) == QColor(Qt::black);
  EXPECT_TRUE(framed) << "at x = " << x;
}

} // namespace
