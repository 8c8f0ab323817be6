/*
 * Checks the cable form: the order and limits of its data checks, what it offers with and without
 * a library key, and the withstand page worked out from the key. Opening a new cable runs a key
 * selection by itself, so a test calls ChooseKey before NewCable and then AwaitFormReady before it
 * touches a control. Accept fills in the fields, clicks the button and returns the messages, an
 * empty list meaning that the cable was accepted.
 */
#include "elementforms/ElementCable.h"
#include "protection/models/charts/MultiPointGraphBox.h"
#include "protection/models/core/WithstandCurve.h"
#include "tests/support/ElementKeyFormFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

// Cables between the fixture's busbars 1 (11 kV) and 2.
class ElementCableFormTest : public ElementKeyFormTest {
protected:
  // A copper XLPE cable key of 240 mm² in ohms per unit length, 0.1 + j0.1, three ratings.
  static TValues Copper240(double kV) {
    // REALVAL4 is the key's voltage, which is checked against the 11 kV busbar. REALVAL11 is the
    // cross-section, which a test below removes or sets to zero.
    return {{"REALVAL4", kV},   {"REALVAL1", 0.4},  {"REALVAL2", 0.45}, {"REALVAL3", 0.5}, {"INTVAL1", 2},
            {"REALVAL5", 0.1},  {"REALVAL6", 0.1},  {"REALVAL11", 240.0}, {"REALVAL12", 1.0}, {"REALVAL13", 2.0},
            {"REALVAL15", 3.0}, {"REALVAL17", 1.0}, {"REALVAL18", 1.0}};
  }
  // The pair {1, 2} gives the new cable its busbars; the first test reads the second one back from
  // BUSBAR2.
  TElementMainForm *NewCable(int seq) { return OpenForm(tcCable, 0, seq, TElementMainForm::ModeNew, {1, 2}); }
  std::vector<QString> Accept(TElementMainForm *form, const QString &circuits, const QString &length,
                              int rating = 1) {
    Boxes.Clear();
    Type(form, "DBEdit_NumCcts", circuits);
    Type(form, "DBEdit_Length", length);
    // A rating of 0 leaves the selectors alone, which is how the case without a chosen rating is
    // made.
    if (rating > 0)
      Control<QRadioButton>(form, qPrintable(QString("RadioButton_Rating%1").arg(rating)))->setChecked(true);
    Click(form, "Button_Accept");
    return Boxes.Texts();
  }
  static bool PageShown(QWidget *form, const char *page) {
    auto *pages = Control<QTabWidget>(form, "PageControl1");
    return pages->isTabVisible(pages->indexOf(Control(form, page)));
  }
};

TEST_F(ElementCableFormTest, ChecksInTheirOrder) {
  int count = 0;
  // The captions carry an ampersand for the keyboard shortcut, which has no place in the message.
  // The range leaves out both limits, so 0 and 1000 circuits are refused alike.
  const QString circuits = FormatMessageText(5, 8001, 18, {GetMessageText(5, 8010, 0).remove('&'), "0", "1000"}, count);
  const QString length = FormatMessageText(5, 8001, 17, {GetMessageText(5, 8010, 1).remove('&'), "0"}, count);
  const struct {
    double KeyKV;
    QString Circuits, Length;
    int Rating;
    QString Message;
  } cases[] = {
      {11, "0", "1", 1, circuits},
      {11, "1000", "1", 1, circuits},
      {11, "1", "0", 1, length},
      {10.99, "1", "1", 1, GetMessageText(5, 8010, 83)},
      {11, "1", "1", 0, "Please choose one of the cable rating selectors."},
      {11, "2", "0.5", 3, {}},
  };
  int seq = 0;
  // Each refused case departs from a valid entry in one value. The fourth has a key of 10.99 kV,
  // just below the busbar's 11 kV.
  for (const auto &c : cases) {
    ChooseKey(tcCable, 0, ++seq, Copper240(c.KeyKV));
    TElementMainForm *form = NewCable(seq);
    ASSERT_NE(form, nullptr);
    AwaitFormReady(form);
    EXPECT_EQ(Accept(form, c.Circuits, c.Length, c.Rating),
              c.Message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.Message})
        << c.KeyKV << " " << c.Circuits.toStdString() << " " << c.Length.toStdString();
    if (!c.Message.isEmpty())
      form->CloseWithResult(false);
  }
  // The last case is the only one accepted, so seq still names its row; rating 3 must be in
  // INTVAL3.
  EXPECT_EQ(Stored(tcCable, seq, "INTVAL3").toInt(), 3);
  EXPECT_EQ(Stored(tcCable, seq, "BUSBAR2").toInt(), 2);
}

TEST_F(ElementCableFormTest, WithoutAKeyTheRatingCannotBeChosen) {
  TElementMainForm *form = NewCable(1);
  ASSERT_NE(form, nullptr);
  AwaitFormReady(form);
  // No key was set up, yet the selection has run once, started by opening the form and not by a
  // click.
  EXPECT_EQ(Selections, 1);
  EXPECT_FALSE(Control(form, "RadioGroup_RatSel")->isEnabled());
  EXPECT_FALSE(PageShown(form, "Tab_GeneralInfo"));
  EXPECT_FALSE(PageShown(form, "Tab_Withstand"));
}

TEST_F(ElementCableFormTest, ACrossSectionIsShownOnlyWhenTheKeyHasOne) {
  TValues withoutSize = Copper240(11);
  // The column names are compared as text. Taking the entry out gives a key without a
  // cross-section, which differs from the zero set below: the missing value hides the field, while
  // the zero is shown as "0".
  std::erase_if(withoutSize, [](const auto &v) { return QLatin1String(v.first) == QLatin1String("REALVAL11"); });
  TValues zeroSize = Copper240(11);
  for (auto &v : zeroSize)
    if (QLatin1String(v.first) == QLatin1String("REALVAL11"))
      v.second = 0.0;
  const struct {
    TValues Values;
    bool Shown;
    QString Text;
  } cases[] = {{withoutSize, false, ""}, {zeroSize, true, "0"}, {Copper240(11), true, "240"}};
  int seq = 0;
  for (const auto &c : cases) {
    ChooseKey(tcCable, 0, ++seq, c.Values);
    TElementMainForm *form = NewCable(seq);
    ASSERT_NE(form, nullptr);
    AwaitFormReady(form);
    EXPECT_TRUE(PageShown(form, "Tab_GeneralInfo"));
    EXPECT_EQ(ShownOnItsPage(form, "Ed_csa"), c.Shown) << seq;
    EXPECT_EQ(Control<QLineEdit>(form, "Ed_csa")->text(), c.Text) << seq;
    form->CloseWithResult(false);
  }
}

TEST_F(ElementCableFormTest, TheWithstandPageShowsTheCablesAdiabaticLimit) {
  ChooseKey(tcCable, 0, 1, Copper240(11));
  TElementMainForm *form = NewCable(1);
  ASSERT_NE(form, nullptr);
  AwaitFormReady(form);
  ASSERT_TRUE(PageShown(form, "Tab_Withstand"));
  auto *curve = dynamic_cast<TWithstandCurve_Cable *>(form->WithstandCurve());
  ASSERT_NE(curve, nullptr);
  EXPECT_TRUE(curve->Defined);
  // One circuit, so that the expected limit is that of a single 240 mm² conductor.
  Type(form, "DBEdit_NumCcts", "1");
  Control<QTabWidget>(form, "PageControl1")->setCurrentWidget(Control(form, "Tab_Withstand"));
  // IEC 60364-5-54: copper with XLPE insulation has k = 143 A s^0.5/mm², so 240 mm² takes
  // (143 x 240)² = 1.178e9 A²s in one second.
  const double i2t = Control<QLineEdit>(form, "Ed_OneSecondIsqrT")->text().toDouble();
  // The value is read back from displayed text, so a deviation of 0.2 %, about 2.4e6 A²s, is
  // allowed for rounding.
  EXPECT_NEAR(i2t, std::pow(143.0 * 240, 2), 0.002 * std::pow(143.0 * 240, 2));
  EXPECT_EQ(form->WithstandGraph()->CurveCount(), 1);
  // Length and circuits are captioned by the key's unit and cores.
  EXPECT_EQ(Control<QLabel>(form, "Label_NumCcts")->text(), "Number in Parallel:");
  EXPECT_EQ(Control<QLabel>(form, "Label_Length")->text(), "Length (km):");
}
