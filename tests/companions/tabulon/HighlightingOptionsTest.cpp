#include "companions/tabulon/Frm_HighlightingOptions.h"

#include "companions/tabulon/ResultDefinition.h"
#include "companions/tabulon/ResultsLayout.h"
#include "companions/tabulon/Threshold.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/qvPanels.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TabulonFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// The busbar table with three rules: voltage below 0.95 red, angle above 30 lime, voltage not
// equal to 1 blue.
class HighlightingOptionsTest : public TabulonTest {
protected:
  void SetUp() override {
    TabulonTest::SetUp();
    Layout = TResultsLayout::Create<TTestResultsLayout>(Persist, QStringLiteral("LF"));
    Busbars().AddThresholdKeys("Vpu, Angle", "Voltage (pu), Angle (deg)");
    Busbars().AddThresholdToList("Vpu", "Voltage (pu)", "Less Than", 0.95, clRed);
    Busbars().AddThresholdToList("Angle", "Angle (deg)", "Greater Than", 30, clLime);
    Busbars().AddThresholdToList("Vpu", "Voltage (pu)", "Not Equal", 1, clBlue);
  }
  void TearDown() override {
    Layout.reset();
    TabulonTest::TearDown();
  }
  TResultDefinition &Busbars() { return *Layout->BusbarResultDefinition(); }
  std::unique_ptr<TFrm_HighlightingOptions> Shown() {
    auto dialog = std::make_unique<TFrm_HighlightingOptions>(nullptr, QStringLiteral("LF"), Busbars());
    dialog->show();
    return dialog;
  }
  // The rules as (key, description, condition, value, colour), in order.
  using TRule = std::tuple<QString, QString, QString, double, TColor>;
  std::vector<TRule> Rules() {
    std::vector<TRule> rules;
    for (const TThreshold *t : Busbars().Thresholds())
      rules.emplace_back(t->Key(), t->Description(), t->Condition(), t->ThresValue(), t->Color());
    return rules;
  }

  TRecordedMessageBoxes Boxes;
  std::unique_ptr<TTestResultsLayout> Layout;
};

TEST_F(HighlightingOptionsTest, TheStoredRulesShowAGroupEachInTheirOrder) {
  const auto dialog = Shown();
  const auto &groups = dialog->Groups();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(dialog->height(), 39 + 30 + 3 * 52);
  const char *results[] = {"Voltage (pu)", "Angle (deg)", "Voltage (pu)"};
  // The stored "Not Equal" chooses the item "Not equal".
  const char *conditions[] = {"Less Than", "Greater Than", "Not equal"};
  const TColor colours[] = {clRed, clLime, clBlue};
  const double values[] = {0.95, 30, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(groups[i].Box->isVisible()) << i;
    EXPECT_EQ(groups[i].Combo_Result->currentText(), results[i]) << i;
    EXPECT_EQ(groups[i].Combo_Condition->currentText(), conditions[i]) << i;
    EXPECT_EQ(groups[i].Colsel->Colour(), colours[i]) << i;
    EXPECT_DOUBLE_EQ(groups[i].Edit_Thres->Value(), values[i]) << i;
  }
}

// The middle rule marked and removed, a new one below zero added: OK leaves three rules in the
// groups' order, each keyed by its result's name.
TEST_F(HighlightingOptionsTest, OkPutsTheGroupsInPlaceOfTheRules) {
  const auto dialog = Shown();
  dialog->Groups()[1].CheckBox->setChecked(true);
  dialog->But_Remove->click();
  ASSERT_EQ(dialog->Groups().size(), 2u);
  EXPECT_EQ(dialog->height(), 39 + 30 + 2 * 52);
  dialog->But_Add->click();
  const TFrm_HighlightingOptions::TRuleGroup &added = dialog->Groups().back();
  EXPECT_TRUE(added.Box->isVisible());
  added.Combo_Result->setCurrentIndex(1);
  added.Combo_Condition->setCurrentIndex(1);
  added.Edit_Thres->SetValue(-15);
  added.Colsel->SetColour(clYellow);
  dialog->But_Ok->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(Rules(), (std::vector<TRule>{{"Vpu", "Voltage (pu)", "Less Than", 0.95, clRed},
                                         {"Vpu", "Voltage (pu)", "Not equal", 1, clBlue},
                                         {"Angle", "Angle (deg)", "Less Than", -15, clYellow}}));
}

// Cancel keeps the rules whatever the groups show; Clear All closes for a fresh dialog and
// removes the rules only on Yes.
TEST_F(HighlightingOptionsTest, CancelAndClearAllLeaveTheRulesAsTheUserSays) {
  const std::vector<TRule> before = Rules();
  {
    const auto dialog = Shown();
    dialog->Groups()[0].Edit_Thres->SetValue(0.5);
    dialog->But_Cancel->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Rules(), before);
  }
  for (const TMessageButton answer : {mbNo, mbYes}) {
    const auto dialog = Shown();
    Boxes.Clear();
    Boxes.QueueAnswer(answer);
    dialog->But_Clear->click();
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "Are you sure you want to remove all current highlighting?");
    EXPECT_EQ(dialog->result(), TFrm_HighlightingOptions::RetryResult) << answer;
    EXPECT_EQ(Rules(), answer == mbYes ? std::vector<TRule>{} : before) << answer;
  }
}

} // namespace
