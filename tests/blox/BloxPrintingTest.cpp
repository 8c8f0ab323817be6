#include "blox/BloxPrinting.h"

#include "blox/DiagramCopy.h"
#include "blox/FrmPrintBlox.h"
#include "blox/model/BloxOptions.h"
#include "components/ValidatedEdits.h"
#include "components/qvNumericUpDown.h"
#include "components/reports/qvPageSetup.h"
#include "components/reports/qvPreview.h"
#include "tests/support/BloxWindowFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PdfPrinting.h"
#include "tests/support/PdfTools.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

class BloxPrintingTest : public BloxWindowTest {
protected:
  void SetUp() override {
    BloxWindowTest::SetUp();
    Printing = std::make_unique<TPdfPrinting>(Root());
    Renders = QString::fromUtf8(sourcepaths::RenderDir());
    QDir().mkpath(Renders);
  }
  void TearDown() override {
    Main.reset();
    Printing.reset();
    BloxWindowTest::TearDown();
  }
  // The picture a copy draws at scale 1 on white.
  static QImage Drawn(const TDiagramPictureCopy &ACopy) {
    QImage image(ACopy.Area.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ACopy.DrawProc(painter, false, 1.0);
    return image;
  }

  std::unique_ptr<TPdfPrinting> Printing;
  QString Renders;
};

// The loop on a 2 × 2 poster: the preview shows four sheets; pages 2 and 3 twice, collated,
// reach the PDF as 2, 3, 2, 3, and the legend boxes go back into the diagram.
TEST_F(BloxPrintingTest, APosterPreviewsAndPrintsTheChosenPagesAndCopies) {
  Start().FileOpen(LoopText());
  TqvPageSetup &setup = ProgramPageSetup(*Main);
  setup.SetSheetsAcross(2);
  setup.SetSheetsDown(2);
  int previewPages = 0;
  {
    // Gone before the print dialog opens: two answerers alive at once race for it.
    TModalDialogAnswerer previewer([&](QDialog &ADialog) {
      if (auto *preview = dynamic_cast<TFrm_Preview *>(&ADialog)) {
        previewPages = preview->Preview->PageCount();
        preview->resize(900, 700);
        preview->grab().save(Renders + QStringLiteral("/blox_preview_poster.png"));
      }
    });
    Main->Action(QStringLiteral("msiPrintPreview"))->trigger();
    EXPECT_EQ(previewer.Seen, QStringList{"Frm_Preview"});
  }
  EXPECT_EQ(previewPages, 4);

  bool printed = false;
  bool drawnForPrint = false;
  TModalDialogAnswerer printer([&](QDialog &ADialog) {
    auto *print = dynamic_cast<TFrm_PrintBlox *>(&ADialog);
    if (!print)
      return;
    const TDiagramDrawMethod draw = print->PrintMethod;
    print->PrintMethod = [&drawnForPrint, draw](QPainter &ACanvas, int AWidth, int AHeight, bool AMono) {
      drawnForPrint = BloxOptions().PrintingInProgress;
      draw(ACanvas, AWidth, AHeight, AMono);
    };
    print->Rb_Pages->setChecked(true);
    print->Ed_PagesFrom->SetValue(2);
    print->Ed_PagesTo->SetValue(3);
    print->NumCopies->SetValue(2);
    print->LegendBoxes[0]->setText(QStringLiteral("Excitation loop"));
    printed = print->But_OKClick();
  });
  Main->Action(QStringLiteral("msiPrint"))->trigger();
  EXPECT_EQ(printer.Seen, QStringList{"Frm_PrintBlox"});
  ASSERT_TRUE(printed);
  EXPECT_TRUE(drawnForPrint) << "the blocks draw as printed, not as edited";
  EXPECT_FALSE(BloxOptions().PrintingInProgress);
  EXPECT_EQ(Window().Diagram()->Captions[0], QStringLiteral("Excitation loop"));
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  const QStringList pages = RenderPdfPages(Printing->FileName, Renders + QStringLiteral("/blox_poster_page"), 40);
  ASSERT_EQ(pages.size(), 4);
  const QImage first(pages[0]), second(pages[1]);
  EXPECT_EQ(QImage(pages[2]), first);
  EXPECT_EQ(QImage(pages[3]), second);
  EXPECT_NE(first, second);
}

TEST_F(BloxPrintingTest, TheWholeDiagramIsCopiedFromItsOriginWhateverTheWindowShows) {
  Start().FileOpen(LoopText());
  TDiagram &diagram = *Window().Diagram();
  Window().horizontalScrollBar()->setValue(Window().horizontalScrollBar()->maximum());
  QString width;
  TModalDialogAnswerer answerer([&](QDialog &ADialog) {
    if (auto *label = ADialog.findChild<QLabel *>(QStringLiteral("Lab_Width")))
      width = label->text();
  });
  Main->Action(QStringLiteral("msiCopyAsBitmap"))->trigger();
  ASSERT_EQ(answerer.Seen.size(), 1);
  const TDiagramPictureCopy whole = WholeDiagramCopy(diagram);
  EXPECT_EQ(whole.Caption, QStringLiteral("Copy Whole Diagarm"));
  EXPECT_EQ(whole.Area.topLeft(), QPoint(0, 0));
  ASSERT_GT(whole.Area.width(), 300) << "the loop reaches past its outputs at x = 300";
  EXPECT_EQ(width, QString::number(whole.Area.width()));

  // An area whose origin is (100, 50) shows the diagram from that point.
  const TDiagramPictureCopy area = SelectedAreaCopy(diagram, QRect(100, 50, 200, 150));
  EXPECT_EQ(area.Caption, QStringLiteral("Copy Selected Area"));
  const QImage part = Drawn(area);
  EXPECT_EQ(part, Drawn(whole).copy(100, 50, 200, 150));
  QImage blank(part.size(), part.format());
  blank.fill(Qt::white);
  EXPECT_NE(part, blank) << "the gain block at (150, 90) lies in the area";
}

} // namespace
