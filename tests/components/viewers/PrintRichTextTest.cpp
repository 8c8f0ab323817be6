#include "components/viewers/PrintRichText.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

// Margins are whole printer pixels: at 600 dpi 2.5 cm is 600 × 2.5 / 2.54 = 590.55, so 591
// pixels, 591 / 600 × 25.4 = 25.019 mm; at 72 dpi 70.87 rounds to 71, 25.047 mm.
TEST(PrintRichText, MarginsAreRoundedToPrinterPixels) {
  const struct {
    int Dpi;
    double Cm, Mm;
  } cases[] = {{600, 2.5, 25.019}, {72, 2.5, 25.047}, {300, 1.0, 9.991}};
  for (const auto &c : cases) {
    const QMarginsF mm = RichTextMarginsMm(c.Dpi, {c.Cm, 0, c.Cm, 0});
    EXPECT_NEAR(mm.left(), c.Mm, 0.0005) << c.Dpi;
    EXPECT_NEAR(mm.right(), c.Mm, 0.0005) << c.Dpi;
    EXPECT_EQ(mm.top(), 0);
  }
}

TEST(PrintRichText, PrintsTheTextWithItsTitleAndMargins) {
  QTemporaryDir folder;
  QTextEdit text;
  text.setHtml("<h1>Notes</h1><p>Arc flash.</p>");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(folder.filePath("notes.pdf"));
  PrintRichTextTo(text, printer, "KAVRO Arc Flash Notes", {2.5, 2.5, 2.5, 2.5});
  EXPECT_EQ(printer.docName(), "KAVRO Arc Flash Notes");
  EXPECT_NEAR(printer.pageLayout().margins(QPageLayout::Millimeter).left(), 25.0, 0.05);
  EXPECT_GT(QFileInfo(folder.filePath("notes.pdf")).size(), 0);
}
