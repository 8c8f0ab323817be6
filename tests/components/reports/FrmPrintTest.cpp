#include "components/reports/FrmPrint.h"

#include "components/ValidatedEdits.h"
#include "components/qvNumericUpDown.h"
#include "components/reports/qvPageSetup.h"
#include "tests/support/PdfPrinting.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PrintDialogTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Printing = std::make_unique<TPdfPrinting>(Root());
    Form = std::make_unique<TFrm_Print>();
    // Each sheet of the poster grey in proportion to its number, so its pages tell it.
    Form->PrintMethod = [](QPainter &ACanvas, int AWidth, int AHeight, bool) {
      for (int i = 0; i < 4; ++i)
        ACanvas.fillRect(QRect((i % 2) * AWidth / 2, (i / 2) * AHeight / 2, AWidth / 2, AHeight / 2),
                         QColor::fromHsv(0, 0, 40 * (i + 1)));
    };
  }
  void TearDown() override {
    Form.reset();
    Printing.reset();
    TempEnvTest::TearDown();
  }
  void Load(int AAcross, int ADown) {
    Setup.SetSheetsAcross(AAcross);
    Setup.SetSheetsDown(ADown);
    Setup.SetBorders({0, 0, 0, 0});
    Setup.SetPrintBorder(false);
    Form->LoadWindow(Setup);
  }
  // The grey of the middle of each printed page.
  std::vector<int> PageGreys() {
    std::vector<int> greys;
    for (const QString &page : RenderPdfPages(Printing->FileName, Root() + QStringLiteral("/page"), 20)) {
      const QImage image(page);
      greys.push_back(qGray(image.pixel(image.width() / 2, image.height() / 2)));
    }
    return greys;
  }

  std::unique_ptr<TPdfPrinting> Printing;
  TRecordedMessageBoxes Boxes;
  TqvPageSetup Setup;
  std::unique_ptr<TFrm_Print> Form;
};

TEST_F(PrintDialogTest, PageRangeFollowsTheSheets) {
  Load(1, 1);
  EXPECT_TRUE(Form->Rb_All->isChecked());
  EXPECT_FALSE(Form->Rb_Pages->isEnabled());
  EXPECT_FALSE(Form->Ed_PagesFrom->isEnabled());
  Load(2, 2);
  EXPECT_TRUE(Form->Rb_Pages->isEnabled());
  EXPECT_EQ(Form->Ed_PagesTo->Value(), 4);
  QTest::keyClicks(Form->Ed_PagesFrom, QStringLiteral("2"));
  EXPECT_TRUE(Form->Rb_Pages->isChecked()) << "typing in a box chooses the pages";
}

TEST_F(PrintDialogTest, OneCopyIsAlwaysCollated) {
  Load(1, 1);
  Form->NumCopies->SetValue(2);
  Form->Chk_Collated->setChecked(false);
  EXPECT_TRUE(Form->Img_Uncollated->isVisibleTo(Form.get()));
  Form->NumCopies->SetValue(1);
  EXPECT_TRUE(Form->Chk_Collated->isChecked());
  EXPECT_FALSE(Form->Chk_Collated->isEnabled());
  Form->NumCopies->SetValue(2);
  EXPECT_TRUE(Form->Chk_Collated->isEnabled());
  EXPECT_FALSE(Form->Chk_Collated->isChecked()) << "its last state comes back";
}

TEST_F(PrintDialogTest, AReversedRangeIsRefused) {
  Load(2, 2);
  Form->Rb_Pages->setChecked(true);
  Form->Ed_PagesFrom->SetValue(3);
  Form->Ed_PagesTo->SetValue(2);
  EXPECT_FALSE(Form->But_OKClick());
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Please ensure that Pages:from is less than or equal to Pages:to"});
  EXPECT_FALSE(QFile::exists(Printing->FileName));
}

TEST_F(PrintDialogTest, WithoutADrawingNothingPrints) {
  Load(1, 1);
  Form->PrintMethod = nullptr;
  Form->show();
  EXPECT_FALSE(Form->But_OK->isEnabled());
  EXPECT_FALSE(Form->But_Preview->isEnabled());
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"TFrm_Print.FormShow: PrintMethod must be assigned."});
}

TEST_F(PrintDialogTest, AnotherPrinterTakesOverAndPropertiesComeBackIntoThePageSetup) {
  Printing->PrintServer.Names = {QStringLiteral("Office"), QStringLiteral("Plotter")};
  Form = std::make_unique<TFrm_Print>();
  Load(1, 1);
  Form->Cbo_PrinterName->setCurrentIndex(1);
  EXPECT_EQ(Form->But_Cancel->text(), QStringLiteral("&Close"));
  EXPECT_TRUE(Setup.BlackAndWhite()) << "the printer prints no colour";
  EXPECT_EQ(Setup.PaperSize(), 9);
  Printing->Service.Dialog = [](QPrinter &APrinter) {
    APrinter.setPageOrientation(QPageLayout::Landscape);
    APrinter.setPageSize(QPageSize(QPageSize::A3));
    return true;
  };
  Form->NumCopies->SetValue(3);
  Form->But_PropertiesClick();
  EXPECT_EQ(Printing->Service.SetupDialogs, 1);
  EXPECT_EQ(Setup.Orientation(), OrientationLandscape);
  EXPECT_EQ(Setup.PaperSize(), 8) << "A3";
  EXPECT_EQ(Form->NumCopies->Value(), 3) << "the copies written into the printer come back";
}

// Sheets count row by row: pages 2 to 3 of a 2 × 2 poster are the first row's right sheet
// and the second row's left one; the PDF printer makes no copies, so the run makes them.
TEST_F(PrintDialogTest, ChosenPagesAndCopiesReachThePdf) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  const struct {
    const char *Case;
    bool Collated;
    std::vector<int> Greys;
  } cases[] = {
      {"collated", true, {80, 120, 80, 120}},
      {"uncollated", false, {80, 80, 120, 120}},
  };
  for (const auto &c : cases) {
    QFile::remove(Printing->FileName);
    Load(2, 2);
    Form->Rb_Pages->setChecked(true);
    Form->Ed_PagesFrom->SetValue(2);
    Form->Ed_PagesTo->SetValue(3);
    Form->NumCopies->SetValue(2);
    Form->Chk_Collated->setChecked(c.Collated);
    ASSERT_TRUE(Form->But_OKClick()) << c.Case;
    EXPECT_EQ(PageGreys(), c.Greys) << c.Case;
  }
}

} // namespace
