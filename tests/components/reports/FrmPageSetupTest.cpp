#include "components/reports/FrmPageSetup.h"

#include "components/qvNumericUpDown.h"
#include "components/reports/qvPageSetup.h"
#include "components/reports/qvPreview.h"
#include "tests/support/PdfPrinting.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QLineEdit>
#include <QPageSize>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// A PDF printer of letter paper (8.5 × 11 inches, 2550 × 3300 pixels at 300 pixels per inch)
// with margins of half an inch: 36 points, 150 pixels, 1.27 cm, on every side.
class PageSetupTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Printing = std::make_unique<TPdfPrinting>(Root());
    ServicePrinter().setPageSize(QPageSize(QPageSize::Letter));
    ServicePrinter().setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
  }
  void TearDown() override {
    Printing.reset();
    TempEnvTest::TearDown();
  }
  static void ExpectBorders(const TPageBorders &AActual, const TPageBorders &AExpected, const char *ACase) {
    EXPECT_NEAR(AActual.Left, AExpected.Left, 1e-6) << ACase;
    EXPECT_NEAR(AActual.Top, AExpected.Top, 1e-6) << ACase;
    EXPECT_NEAR(AActual.Right, AExpected.Right, 1e-6) << ACase;
    EXPECT_NEAR(AActual.Bottom, AExpected.Bottom, 1e-6) << ACase;
  }

  std::unique_ptr<TPdfPrinting> Printing;
  TRecordedMessageBoxes Boxes;
};

TEST_F(PageSetupTest, BordersStartInsideTheMarginsAndStayWithinTenCentimetres) {
  TqvPageSetup setup;
  const double border = double(float(1.27 + 0.01));
  ExpectBorders(setup.Borders(), {border, border, border, border}, "defaults");
  int changes = 0;
  setup.OnChange = [&changes] { ++changes; };
  setup.SetBorders({12, -1, 3.25, 10});
  ExpectBorders(setup.Borders(), {10, 0, 3.25, 10}, "kept within 0 to 10");
  setup.SetSheetsAcross(1);
  setup.SetOrientation(7);
  EXPECT_EQ(setup.Orientation(), OrientationPortrait);
  EXPECT_EQ(changes, 1) << "values equal to the stored ones change nothing";
  setup.SetOrientation(OrientationLandscape);
  EXPECT_EQ(ServicePrinter().pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(PageSetupTest, TurningThePageTurnsTheBordersAndCancelPutsThePrinterBack) {
  TqvPageSetup caller;
  caller.SetBorders({1.5, 2, 2.5, 3});
  TFrm_PageSetup form;
  form.LoadPageSetup(caller);
  form.Rb_Landscape->click();
  ExpectBorders(form.Copy().Borders(), {2, 2.5, 3, 1.5}, "landscape");
  EXPECT_DOUBLE_EQ(form.BorderTop->Value(), 2.5);
  EXPECT_EQ(ServicePrinter().pageLayout().orientation(), QPageLayout::Landscape);
  form.Rb_Portrait->click();
  ExpectBorders(form.Copy().Borders(), {1.5, 2, 2.5, 3}, "portrait again");
  form.Rb_Landscape->click();
  form.reject();
  EXPECT_EQ(ServicePrinter().pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_EQ(caller.Orientation(), OrientationPortrait);
}

TEST_F(PageSetupTest, SingleAfterSeveralSheetsIsOneSheetWithTheCountsDisabled) {
  TqvPageSetup caller;
  caller.SetSheetsAcross(3);
  caller.SetSheetsDown(2);
  TFrm_PageSetup form;
  form.LoadPageSetup(caller);
  EXPECT_TRUE(form.Rb_Multiple->isChecked());
  EXPECT_EQ(form.Preview->PageCount(), 6);
  form.Rb_Single->click();
  EXPECT_EQ(form.SheetAcross->Value(), 1);
  EXPECT_EQ(form.SheetDown->Value(), 1);
  EXPECT_FALSE(form.SheetAcross->Edit()->isEnabled());
  EXPECT_EQ(form.Copy().PageCount(), 1);
  EXPECT_EQ(caller.PageCount(), 6) << "the caller's changes only on OK";
  ASSERT_TRUE(form.But_OKClick());
  EXPECT_EQ(caller.PageCount(), 1);
}

TEST_F(PageSetupTest, ABorderInsideTheMarginIsRaisedWhenTheUserAgrees) {
  TqvPageSetup caller;
  TFrm_PageSetup form;
  form.LoadPageSetup(caller);
  form.BorderTop->Edit()->setText(QStringLiteral("0.1"));
  emit form.BorderTop->Edit()->editingFinished();
  Boxes.QueueAnswer(mbNo);
  EXPECT_FALSE(form.But_OKClick());
  EXPECT_DOUBLE_EQ(form.BorderTop->Value(), 0.1);
  Boxes.QueueAnswer(mbYes);
  EXPECT_FALSE(form.But_OKClick()) << "the dialog stays open to show the raised border";
  // The margin of 1.27 cm and 0.01 further in, to two decimals.
  EXPECT_DOUBLE_EQ(form.BorderTop->Value(), 1.28);
  EXPECT_DOUBLE_EQ(form.Copy().Borders().Top, double(float(1.28)));
  ASSERT_EQ(Boxes.Texts().size(), 2u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith(QLatin1String("One or more of your borders")));
  EXPECT_TRUE(form.But_OKClick());
  EXPECT_DOUBLE_EQ(caller.Borders().Top, double(float(1.28)));
}

} // namespace
