#include "arcflash/FrmArcFlashFault.h"

#include "tests/support/ArcFlashFaultsFixture.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/Throws.h"

#include <QDir>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class FrmArcFlashFaultTest : public ArcFlashFaultsTest {
protected:
  void SetUp() override {
    ArcFlashFaultsTest::SetUp();
    Owned = std::make_unique<TFrm_ArcFlashFaultSummary_Main>(nullptr);
  }
  void TearDown() override {
    Owned.reset();
    ArcFlashFaultsTest::TearDown();
  }
  void Show(TArcFlashFault &fault) { Window().ShowFault(fault, "Eastfield", "Arc flash 1", "Base"); }
  QString Text(const char *name) { return Window().Label(QLatin1String(name))->text(); }
  QString Hint(const char *name) { return Window().Label(QLatin1String(name))->toolTip(); }
  TFrm_ArcFlashFaultSummary_Main &Window() { return *Owned; }
  std::unique_ptr<TFrm_ArcFlashFaultSummary_Main> Owned;
};

} // namespace

// 20 kV lies outside the empirical model: the Lee method, its hint and its description on the
// energy and the boundary.
TEST_F(FrmArcFlashFaultTest, TheLeeMethodShowsYesWithItsHint) {
  TArcFlashFault &lee = AddFault("LINE-1", 20, 153, 910, {true, 0.5, 20}, {true, 0.5, 20}, {true, 0.5, 20}, 0);
  ASSERT_TRUE(lee.LeeMethod());
  Show(lee);
  EXPECT_EQ(Text("Lab_LeeMethodUsed_val"), "Yes");
  EXPECT_EQ(Hint("Lab_LeeMethodUsed_val"), "the Lee method was used");
  EXPECT_EQ(Hint("Lab_IncidentEnergy_val"), GetArcFlashCommonMessage(1, 87));
  EXPECT_EQ(Hint("Lab_FlashProtectionBoundary_val"), GetArcFlashCommonMessage(1, 87));
}

// From 1 kV there is no reduced arcing case: N/A, with the rated-voltage reason.
TEST_F(FrmArcFlashFaultTest, MediumVoltageShowsNoReducedCaseWithTheVoltageReason) {
  Show(AddFault("SWGR-2", 13.8, 153, 910, {true, 0.5, 20}, {true, 0.5, 19}, {true, 0.6, 16}));
  const QString why = "Not Applicable - " + GetArcFlashCommonMessage(1, 64);
  EXPECT_EQ(Text("Lab_CurrentRA_val"), "N/A");
  EXPECT_EQ(Hint("Lab_CurrentRA_val"), why);
  EXPECT_EQ(Hint("Lab_ClearanceTimeRA_val"), why);
  EXPECT_EQ(Text("Lab_LeeMethodUsed_val"), "No");
}

// The later editions drop the category and the prohibited boundary; the arc rating rows move up.
TEST_F(FrmArcFlashFaultTest, TheEditionDecidesTheRowsShown) {
  const struct {
    int Edition;
    bool Shown;
    std::array<int, 4> Tops;
  } cases[] = {{1, true, {40, 40, 63, 80}}, {3, false, {17, 17, 40, 57}}};
  for (const auto &c : cases) {
    List->SetEdition(c.Edition);
    TFrm_ArcFlashFaultSummary_Main window(nullptr);
    window.ShowFault(AddLowVoltageFault(QStringLiteral("E%1").arg(c.Edition)), "N", "S", "D");
    for (const char *name : {"Lab_HazardRiskCategory", "Lab_HazardRiskCategory_val", "Lab_ProhibitedApproachBoundary",
                             "Lab_ProhibitedApproachBoundary_val"})
      EXPECT_EQ(!window.Label(QLatin1String(name))->isHidden(), c.Shown) << name << " edition " << c.Edition;
    const char *rows[] = {"Lab_MinimumArcRating", "Lab_MinimumArcRating_val", "Lab_ClothingDescription",
                          "Mem_ClothingDescription"};
    for (size_t k = 0; k < 4; ++k)
      EXPECT_EQ(window.findChild<QWidget *>(QLatin1String(rows[k]))->y(), c.Tops[k]) << rows[k] << " edition " << c.Edition;
    EXPECT_EQ(window.Pnl_BoundaryDiagram->Layout().Drawn(TArcFlashBoundaryLayout::Prohibited), c.Shown);
  }
}

// 0.48 kV switchgear worked by hand: 18.63 J/cm² at 610 mm, boundary 1490 mm; the limited
// approach for a moveable conductor below 750 V is 10 ft (3048 mm), beyond the boundary, so it
// lies at the diagram's end and the boundary at 1490 / 3048 × 600 = 293.
TEST_F(FrmArcFlashFaultTest, TheCalculatorAndTheDiagramOfAWorkedCase) {
  TArcFlashFault &fault = AddLowVoltageFault();
  Show(fault);
  Window().Ed_WorkingDistance->setText("610");
  emit Window().Ed_WorkingDistance->textEdited("610");
  EXPECT_EQ(Window().Ed_IncidentEnergy->text(), "18.63");
  EXPECT_EQ(Window().Lab_CaseDescription->text(), GetArcFlashCommonMessage(1, 88));
  Window().Ed_IncidentEnergy->setText("5");
  emit Window().Ed_IncidentEnergy->textEdited("5");
  EXPECT_NEAR(Window().Ed_WorkingDistance->text().toDouble(), 1490.0, 0.1) << "the boundary energy's distance";
  EXPECT_NEAR(fault.Limited().Mm, 3048, 0.5);
  const TArcFlashBoundaryLayout &layout = Window().Pnl_BoundaryDiagram->Layout();
  EXPECT_EQ(layout.X[TArcFlashBoundaryLayout::Limited], 600);
  EXPECT_EQ(layout.X[TArcFlashBoundaryLayout::ArcFlash], 293);
  EXPECT_TRUE(Window().CalculatorShown());
  QDir().mkpath(sourcepaths::RenderDir());
  Window().resize(1100, 720);
  EXPECT_TRUE(Window().grab().save(QDir(sourcepaths::RenderDir()).filePath("ArcFlashFaultSummary.png")));
}

// An arcing run that did not clear: every "FNC" value reads "* Fault Not Cleared *", and the
// detail page shows the message instead of the calculator.
TEST_F(FrmArcFlashFaultTest, AFaultNotClearedShowsItsMessageInsteadOfTheCalculator) {
  Show(AddFault("SWGR-2", 13.8, 153, 910, {true, 0.5, 20}, {false, 0.5, 19}, {true, 0.6, 16}));
  EXPECT_FALSE(Window().Cleared());
  EXPECT_EQ(Text("Lab_ClearanceTimeA_val"), "* Fault Not Cleared *");
  EXPECT_EQ(Text("Lab_IncidentEnergy_val"), "* Fault Not Cleared *");
  EXPECT_EQ(Text("Lab_HazardRiskCategory_val"), " X ");
  EXPECT_TRUE(Window().Lab_NotCleared->text().startsWith("The fault at this location is not cleared"));
  EXPECT_FALSE(Window().CalculatorShown());
}

TEST_F(FrmArcFlashFaultTest, OnlyTheResultsWindowOpensTheDetail) {
  TArcFlashFault &fault = AddLowVoltageFault();
  QWidget other;
  EXPECT_EQ(ExceptionText([&] { ShowArcFlashFaultSummary(&other, fault, "N", "S", "D"); }),
            "ShowArcFlashFaultSummary: ACallingForm must be TFrm_ArcFlashResult");
}

// The fault view disables its caller until it closes.
TEST_F(FrmArcFlashFaultTest, TheFaultViewHoldsItsCallerUntilClosed) {
  TArcFlashFault &fault = AddLowVoltageFault();
  QWidget caller;
  TFrm_ArcFlashFaultView view(nullptr);
  view.ShowFault(&caller, fault);
  EXPECT_FALSE(caller.isEnabled());
  EXPECT_EQ(view.findChild<QLabel *>("Lab_BusbarID_val")->text(), "SWGR-1");
  EXPECT_EQ(view.findChild<QLabel *>("Lab_WorkDist_val")->text(), fault.DisplayWorkingDistance().TextUnit);
  EXPECT_TRUE(view.But_OK->isHidden());
  view.But_Cancel->click();
  EXPECT_TRUE(caller.isEnabled());
}
