#include "elementforms/ElementGridInfeed.h"
#include "tests/support/ElementFormFixture.h"

#include <QLabel>

#include <cmath>

#include <gtest/gtest.h>

TEST(GridInfeedImpedances, PositiveSequenceMagnitudeIsTheVoltage) {
  // Z1 = V / sqrt(k^2 + 1) (1 + jk): its magnitude is V whatever the ratio.
  for (double v : {0.95, 1.0, 1.05})
    for (double k : {0.5, 10.0, 40.0}) {
      const TGridInfeedImpedances z = GridInfeedImpedances(v, 1000, k, 800, 5);
      EXPECT_NEAR(std::hypot(z.R1, z.X1), v, 1e-12);
      EXPECT_NEAR(z.X1 / z.R1, k, 1e-9);
    }
  // Equal levels and ratios: Z0 = 3Z1 - 2Z1 = Z1.
  const TGridInfeedImpedances equal = GridInfeedImpedances(1, 1000, 10, 1000, 10);
  EXPECT_NEAR(equal.R0, equal.R1, 1e-12);
  EXPECT_NEAR(equal.X0, equal.X1, 1e-12);
}

class ElementGridInfeedFormTest : public ElementFormTest {
protected:
  TElementMainForm *NewInfeed() { return OpenForm(tcSynchronousMachine, GridInfeedVariant, 1, TElementMainForm::ModeNew, {1}); }
  void TypeLevels(TElementMainForm *form, const QStringList &values) {
    const char *edits[] = {"DBEdit_Vpu", "DBEdit_TphMVA", "DBEdit_TphX2R", "DBEdit_SphMVA", "DBEdit_SphX2R"};
    for (int i = 0; i < 5; ++i)
      Type(form, edits[i], values[i]);
  }
  QStringList Shown(TElementMainForm *form) {
    QStringList shown;
    for (const char *label : {"Lab_Val_R1", "Lab_Val_X1", "Lab_Val_R0", "Lab_Val_X0"})
      shown << Control<QLabel>(form, label)->text();
    return shown;
  }
};

TEST_F(ElementGridInfeedFormTest, ImpedancesFollowTheTyping) {
  TElementMainForm *form = NewInfeed();
  ASSERT_NE(form, nullptr);
  EXPECT_NE(dynamic_cast<TElementGridInfeedForm *>(form), nullptr);
  TypeLevels(form, {"1", "1000", "10", "1000", "10"});
  EXPECT_EQ(Shown(form), (QStringList{"0.1", "0.995", "0.1", "0.995"}));
  Type(form, "DBEdit_SphX2R", "");
  EXPECT_EQ(Shown(form), (QStringList{"", "", "", ""}));
  Type(form, "DBEdit_SphX2R", "10");
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Requests().empty());
  EXPECT_DOUBLE_EQ(Stored(tcSynchronousMachine, 1, "REALVAL4").toDouble(), 1000);
  EXPECT_EQ(Stored(tcSynchronousMachine, 1, "BUSBAR1").toInt(), 1);
}

TEST_F(ElementGridInfeedFormTest, OutOfRangeValuesAreRefused) {
  TElementMainForm *form = NewInfeed();
  ASSERT_NE(form, nullptr);
  int count = 0;
  const QString singleMVA = GetMessageText(5, 8005, 5) + " " + GetMessageText(5, 8005, 2).remove('&');
  const struct {
    QStringList Values;
    QString Message;
    const char *Focus;
  } cases[] = {
      {{"2", "1000", "10", "1000", "10"},
       FormatMessageText(5, 8001, 18, {GetMessageText(5, 8005, 1).remove('&'), "0", "2"}, count), "DBEdit_Vpu"},
      {{"1", "1000", "10", "1500", "10"}, FormatMessageText(5, 8001, 18, {singleMVA, "0", "1500"}, count),
       "DBEdit_SphMVA"},
      // Zero-sequence reactance below zero: a single-phase level far above the three-phase one.
      {{"1", "1000", "10", "1400", "1"}, GetMessageText(5, 8005, 12), "DBEdit_SphMVA"},
  };
  for (const auto &c : cases) {
    Boxes.Clear();
    TypeLevels(form, c.Values);
    Click(form, "Button_Accept");
    EXPECT_EQ(Boxes.Texts(), std::vector<QString>{c.Message});
    EXPECT_EQ(form->focusWidget()->objectName(), QLatin1String(c.Focus));
  }
  EXPECT_FALSE(Stored(tcSynchronousMachine, 1, "SEQNO").isValid());
}
