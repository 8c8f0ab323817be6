#include "blox/BlockDialogWindows.h"

#include "components/ValidatedEdits.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

TEST(PosNegForm, OpensAtTheCursorAndStaysOnTheDesktop) {
  const QRect desktop(0, 0, 1280, 1024);
  struct {
    QPoint cursor, expected;
  } const cases[] = {{{100, 200}, {100, 200}}, {{1200, 200}, {1280 - 135, 200}}, {{100, 1010}, {100, 1024 - 54}}};
  for (const auto &c : cases)
    EXPECT_EQ(PosNegFormPosition(c.cursor, {135, 54}, desktop), c.expected) << c.cursor.x() << "," << c.cursor.y();

  TfrmPosNegForm form;
  form.FormShow({1250, 10}, desktop);
  EXPECT_EQ(form.size(), QSize(133 + 2, 25 + 26 + 3)) << "the panels and their borders";
  EXPECT_EQ(form.NegativePanel()->pos(), QPoint(1, 27));
  EXPECT_EQ(form.pos(), QPoint(1280 - 135, 10)) << "moved left to end at the desktop's edge";
  form.Pan_NegativeClick();
  EXPECT_FALSE(form.Positive());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(AddSelector, TheMethodIsTheItemIndexPlusOneAndABlankThresholdReadsItsBlankValue) {
  TfrmAddSelector dialog(nullptr);
  EXPECT_EQ(dialog.GetSelectionMethod(), 2) << "the second method preselected";
  dialog.SetUp(0, "Sw", 0.25f);
  EXPECT_EQ(dialog.GetSelectionMethod(), 0) << "method 0 shows no choice";
  EXPECT_EQ(dialog.GetThreshold(), 0.25f);
  dialog.SetUp(1, "Sw", -3.5f);
  EXPECT_EQ(dialog.GetSelectionMethod(), 1);
  EXPECT_EQ(dialog.GetThreshold(), -3.5f) << "negative thresholds are taken";
  dialog.ThresholdEdit()->setText(QString());
  EXPECT_EQ(dialog.GetThreshold(), float(TfrmAddSelector::BlankThreshold));
}
