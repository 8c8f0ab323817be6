/*
 * Checks the series element's impedance conversion as a plain function, then its edit form from
 * key choice to stored row. The form tests put a library key in place through the fixture, open a
 * new element between busbars 1 and 2, click accept, and compare the message boxes and the working
 * table with what is expected. The key has to be chosen before the form opens, because a new form
 * takes its values while opening.
 */
#include "elementforms/ElementSeries.h"
#include "libraryforms/LibKeySelOther.h"
#include "tests/support/ElementKeyFormFixture.h"

#include <QComboBox>
#include <QLabel>

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

TEST(SeriesElementCheckImpedance, PerUnitOnTheStudyBaseByUnitsCode) {
  // 100 MVA base, 50 Hz, 11 kV, a 10 MVA rating: Z base = 121/100 = 1.21 ohm.
  const double w = 2 * std::numbers::pi * 50;
  // The expected values add R and X instead of taking the root of their squares: 0.1 and 1.0 ohm
  // give 1.1/1.21 = 0.909, where the root would give 0.831. Values on the rating are scaled by
  // 100/10, so 0.11 becomes 1.1.
  const struct {
    int Code, Circuits;
    double R, X, Expected;
  } cases[] = {
      {3, 1, 0.1, 1.0, 1.1 / 1.21},          // ohms
      {3, 2, 0.1, 1.0, 1.1 / 1.21 / 2},      // two circuits halve R and X
      {1, 1, 0.0, 10.0, w * 0.01 / 1.21},    // 10 mH
      {2, 1, 0.0, 100.0, 1 / (w * 1e-4) / 1.21}, // 100 uF
      {5, 1, 0.01, 0.1, 0.11},               // per unit on the study base
      {4, 1, 1.0, 10.0, 0.11},               // per cent on the study base
      {7, 1, 0.01, 0.1, 0.11 * 100 / 10},    // per unit on the rating
      {6, 1, 1.0, 10.0, 0.11 * 100 / 10},    // per cent on the rating
  };
  for (const auto &c : cases)
    EXPECT_NEAR(SeriesElementCheckImpedance(c.Code, c.Circuits, c.R, c.X, 11, 10, 100, 50), c.Expected, 1e-12)
        << c.Code << " " << c.Circuits;
  // A capacitance of 0 (or below) has no reactance to offer: infinite, never negligible.
  EXPECT_TRUE(std::isinf(SeriesElementCheckImpedance(2, 1, 0.5, 0, 11, 10, 100, 50)));
  EXPECT_TRUE(std::isinf(SeriesElementCheckImpedance(2, 1, 0.5, -3, 11, 10, 100, 50)));
}

// Series elements between the fixture's busbars 1 (11 kV) and 2.
class ElementSeriesFormTest : public ElementKeyFormTest {
protected:
  TElementMainForm *NewSeries(int seq, int variant) {
    return OpenForm(tcSeriesElement, variant, seq, TElementMainForm::ModeNew, {1, 2});
  }
  // The boxes are cleared first, so the texts returned belong to this accept and not to messages
  // shown while the form opened.
  std::vector<QString> AcceptCircuits(TElementMainForm *form, const QString &circuits) {
    Boxes.Clear();
    Type(form, "DBEdit_NumCcts", circuits);
    Click(form, "Button_Accept");
    return Boxes.Texts();
  }
  // Changes the busbar's row directly, so call it before opening the form that is to compare
  // against it. ASSERT_TRUE returns from the function it stands in, which is why this helper must
  // return void.
  void SetBusbarKV(double kV) {
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    t.Open();
    ASSERT_TRUE(t.Locate("TYPECODE;SEQNO", {tcBusbar, 1}));
    t.Edit();
    t.FieldByName("REALVAL1").SetAsFloat(kV);
    t.Post();
  }
};

TEST_F(ElementSeriesFormTest, ChecksInTheirOrder) {
  int count = 0;
  // The message quotes the form's label without its '&' shortcut mark. Both limits are exclusive:
  // the rows below refuse 0 and 1000 and accept 999.
  const QString circuits = FormatMessageText(5, 8001, 18, {GetMessageText(5, 8011, 1).remove('&'), "0", "1000"}, count);
  const QString negligible = FormatMessageText(5, 8001, 39, {"1e-05"}, count);
  // Each refused row is meant to meet one message only. In the last row 1e-9 ohm at 132 kV is, on
  // a base of 100 MVA for example, 1e-9/174.24 = 5.7e-12 per unit, far under the 1e-05 limit.
  const struct {
    double BusbarKV, KeyKV;
    int Units;
    double X;
    QString Circuits;
    QString Message;
  } cases[] = {
      {132, 132, 3, 10, "0", circuits},
      {132, 132, 3, 10, "1000", circuits},
      {132, 132, 3, 10, "999", {}},
      {133, 132, 3, 10, "1", GetMessageText(5, 8011, 40)},
      // A capacitor of 0 uF.
      {132, 132, 2, 0, "1", negligible},
      {132, 132, 3, 1e-9, "1", negligible},
  };
  // Counts with the rows and serves as key id and element number alike, so the one accepted row,
  // the third, is stored as element 3. Reordering the rows changes the number that the checks
  // after the loop must read.
  int seq = 0;
  for (const auto &c : cases) {
    SetBusbarKV(c.BusbarKV);
    ChooseKey(tcSeriesElement, 1, ++seq,
              {{"REALVAL1", 50.0}, {"REALVAL2", c.KeyKV}, {"REALVAL3", 0.0}, {"REALVAL4", c.X}, {"INTVAL1", c.Units}});
    TElementMainForm *form = NewSeries(seq, 1);
    ASSERT_NE(form, nullptr);
    AwaitFormReady(form);
    EXPECT_EQ(AcceptCircuits(form, c.Circuits),
              c.Message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.Message})
        << c.Circuits.toStdString() << " " << c.BusbarKV << " " << c.Units;
    // A refused form stays open and is closed here without saving, so that it does not linger into
    // the next row.
    if (!c.Message.isEmpty())
      form->CloseWithResult(false);
  }
  EXPECT_EQ(Stored(tcSeriesElement, 3, "INTVAL1").toInt(), 1);
  EXPECT_EQ(Stored(tcSeriesElement, 3, "INTVAL2").toInt(), 999);
  EXPECT_EQ(Stored(tcSeriesElement, 3, "BUSBAR2").toInt(), 2);
}

// Each instantiation of LibKeySelClass has its own address, so comparing function pointers tells
// which selection class the form asked for.
TEST_F(ElementSeriesFormTest, EachVariantChoosesAmongItsOwnKeys) {
  const struct {
    int Variant;
    TFrm_LibKeySel *(*Class)(QWidget *);
  } cases[] = {{0, &LibKeySelClass<TFrm_LibKeySelOther_SeriesElementInductor>},
               {1, &LibKeySelClass<TFrm_LibKeySelOther_SeriesElementCapacitor>},
               {2, &LibKeySelClass<TFrm_LibKeySelOther_SeriesElementResistor>}};
  for (const auto &c : cases) {
    TElementMainForm *form = NewSeries(10 + c.Variant, c.Variant);
    ASSERT_NE(form, nullptr);
    AwaitFormReady(form);
    EXPECT_EQ(SelectionClass, c.Class) << c.Variant;
    form->CloseWithResult(false);
  }
}

// Variant 1 is the one that selects among capacitor keys, which is why the fourth key value is
// expected to show as a capacitance.
TEST_F(ElementSeriesFormTest, KeyValuesShowInTheirUnits) {
  // Units code 2: R in ohms and the capacitance in uF, the list's third item.
  ChooseKey(tcSeriesElement, 1, 1,
            {{"REALVAL1", 50.0}, {"REALVAL2", 11.0}, {"REALVAL3", 0.5}, {"REALVAL4", 120.0}, {"INTVAL1", 2}});
  TElementMainForm *form = NewSeries(1, 1);
  ASSERT_NE(form, nullptr);
  AwaitFormReady(form);
  EXPECT_EQ(Control<QLabel>(form, "Label_X")->text(), GetMessageText(5, 8011, 32));
  EXPECT_EQ(Control<QLabel>(form, "Label_X_Val")->text(), "120");
  EXPECT_EQ(Control<QComboBox>(form, "ComboBox_Convind")->currentText(), GetMessageText(5, 8011, 12));
  // An element stored without circuits opens with one.
  EXPECT_EQ(Control<QLineEdit>(form, "DBEdit_NumCcts")->text(), "1");
}
