#include "arcflash/FrmArcFlashResultFilterOptions.h"

#include "arcflash/ArcFlashHighlighting.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/qvPanels.h"
#include "tests/support/ArcFlashFaultsFixture.h"
#include "tests/support/ArcFlashListResultWindow.h"
#include "tests/support/Throws.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using TOptions = TArcFlashFilterOptions;

class ArcFlashFilterOptionsFormTest : public ArcFlashFaultsTest {
protected:
  std::unique_ptr<TListResultWindow> Window() {
    auto window = std::make_unique<TListResultWindow>(*List);
    window->BuildResultsGrid();
    window->FillResultsGrid();
    return window;
  }
  static void Enter(TFrm_ArcFlashResultFilterOptions &AForm, int ACriterion, const QString &AText) {
    AForm.Ed[size_t(ACriterion)]->setText(AText);
    emit AForm.Ed[size_t(ACriterion)]->textEdited(AText);
  }
};

} // namespace

TEST_F(ArcFlashFilterOptionsFormTest, TheOwnerMustBeTheResultsWindow) {
  QWidget owner;
  EXPECT_EQ(ExceptionText([&] { TFrm_ArcFlashResultFilterOptions form(&owner); }),
            "TFrm_ArcFlashResultFilterOptions.Create: AOwner must be TFrm_ArcFlashResult");
}

// A boundary is entered in metres or feet and kept in mm and inches; a cleared edit switches
// its criterion off, and the window's table no longer shows it exceeded.
TEST_F(ArcFlashFilterOptionsFormTest, ApplyTakesTheThresholdsInTheStudysUnits) {
  AddLowVoltageFault();
  struct TCase {
    bool Imperial;
    QString Entered;
    double Mm, Inches;
    bool Exceeded; // the 1490 mm boundary, shown as 1.5 m, is not above 1.5 m but is above 4 ft
  };
  for (const TCase &c : {TCase{false, "1.5", 1500, 1500 / 25.4, false}, TCase{true, "4", 48 * 25.4, 48, true}}) {
    List->SetDisplayUnits(c.Imperial);
    const auto window = Window();
    TFrm_ArcFlashResultFilterOptions form(window.get());
    EXPECT_FALSE(form.But_Apply->isEnabled());
    Enter(form, TOptions::crArcFlashBoundary, c.Entered);
    Enter(form, TOptions::crFaultCurrent, "");
    EXPECT_TRUE(form.But_Apply->isEnabled());
    EXPECT_TRUE(form.But_Defaults->isVisibleTo(&form));
    form.Apply();
    const TOptions &applied = *window->HighlightingOptions();
    EXPECT_NEAR(applied.DistanceMm(TOptions::crArcFlashBoundary), c.Mm, 0.01) << c.Imperial;
    EXPECT_NEAR(applied.DistanceInches(TOptions::crArcFlashBoundary), c.Inches, 0.01) << c.Imperial;
    EXPECT_EQ(applied.FaultCurrent(), ArcFlashCriterionOff);
    EXPECT_FALSE(applied.Exceeded(TOptions::crFaultCurrent)) << "30 kA bolted, but the criterion is off";
    EXPECT_EQ(applied.Exceeded(TOptions::crArcFlashBoundary), c.Exceeded) << c.Imperial;
    EXPECT_FALSE(form.But_Apply->isEnabled());
  }
}

// The later editions have no category and no prohibited approach: six rows, two fewer.
TEST_F(ArcFlashFilterOptionsFormTest, LaterEditionsShowSixRows) {
  for (int edition : {1, 2}) {
    List->SetEdition(edition);
    const auto window = Window();
    TFrm_ArcFlashResultFilterOptions form(window.get());
    int shown = 0;
    for (QLabel *label : form.Lab)
      shown += label->isVisibleTo(&form) ? 1 : 0;
    EXPECT_EQ(shown, edition == 1 ? 8 : 6) << edition;
    EXPECT_EQ(form.Ed[TOptions::crProhibitedBoundary]->isVisibleTo(&form), edition == 1);
  }
}

// Defaults shows the shipped thresholds and colours in the form only: Cancel leaves the
// window's options and the user's kept colours as they were.
TEST_F(ArcFlashFilterOptionsFormTest, DefaultsThenCancelKeepsTheUsersColours) {
  AddLowVoltageFault();
  const auto window = Window();
  {
    TFrm_ArcFlashResultFilterOptions form(window.get());
    form.Pan[0]->SetColour(0x123456);
    emit form.Pan[0]->NewColourConfirm();
    Enter(form, TOptions::crArcingCurrent, "3");
    form.But_OKClick();
  }
  EXPECT_EQ(window->HighlightingOptions()->Colour(0), 0x123456);
  EXPECT_FLOAT_EQ(window->HighlightingOptions()->ArcingCurrent(), 3);
  {
    TFrm_ArcFlashResultFilterOptions form(window.get());
    EXPECT_EQ(form.Pan[0]->Colour(), 0x123456) << "the kept colour comes back";
    form.Defaults();
    EXPECT_EQ(form.Pan[0]->Colour(), ArcFlashDefaultHighlightingColour(0));
    EXPECT_EQ(form.Ed[TOptions::crArcingCurrent]->text(), "20");
    form.But_Cancel->click();
  }
  EXPECT_FLOAT_EQ(window->HighlightingOptions()->ArcingCurrent(), 3);
  TOptions kept;
  RestoreArcFlashHighlightingColours(kept);
  EXPECT_EQ(kept.Colour(0), 0x123456);
}
