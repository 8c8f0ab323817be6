/*
 * Exercises the transformer form, from single checks up to whole Accepts on the working table. The
 * plain tests run tables of cases through the checks and the child row states; the fixture tests
 * choose a library key, open the form, select the key, change controls, press Accept and read the
 * rows back. Windings, cables and neutral earths are rows of their own, linked from the
 * transformer by CHILDTC and CHILDSEQ, so the tests compare the whole chain as well as single
 * fields. A selection takes the key chosen last, so each key has to be chosen just before the step
 * that asks for it.
 */
#include "elementforms/ElementTransformer.h"
#include "elementforms/DocListMultiForm.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/ElementKeyFormFixture.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/ImportantDocument.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>
#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

TEST(TransformerChecks, AWindingFitsStrictlyInsideItsBusbarsVoltageWindow) {
  // The window runs from 80 % to 120 % of the busbar's voltage with both ends excluded. For 40 kV
  // that is 32 to 48 kV, so 33 fits while 32 and 48 do not. For 27 kV it ends at 32.4 kV and for
  // 42 kV it starts at 33.6 kV, so 33 just misses both.
  const struct {
    double Winding, Busbar;
    bool Fits;
  } cases[] = {{33, 40, true}, {33, 27, false}, {33, 42, false}, {32, 40, false}, {48, 40, false}};
  for (const auto &c : cases)
    EXPECT_EQ(WindingVoltageFits(c.Winding, c.Busbar), c.Fits) << c.Winding << " on " << c.Busbar;
}

TEST(TransformerChecks, ATapPositionIsReadInSinglePrecisionStrictlyInsideOneHundred) {
  // Single precision values just below 100 lie about 0.0000076 apart, so 99.999999999 rounds up to
  // the bound. The position has to be rounded before it is compared, or it would pass as a double
  // and be 100 once stored.
  const struct {
    double Position;
    bool Okay;
  } cases[] = {{-100, false}, {100, false}, {-99.9, true}, {0, true},
               // Stored in single precision this is 100.
               {99.999999999, false}};
  for (const auto &c : cases)
    EXPECT_EQ(TapPositionOkay(c.Position), c.Okay) << c.Position;
}

TEST(TransformerChecks, AWindingOfNoImpedanceFailsOnlyTheFormsThatAreTested) {
  // R = X = 0 on a 1 MVA 11 kV winding, 100 MVA base: forms 3 and 4 are not tested.
  for (int form = 1; form <= 5; ++form)
    EXPECT_EQ(TElementMainForm::ImpedanceOkay(form, 0, 0, 11, 100, 1), form == 3 || form == 4) << form;
  // 0.5 + j2.96 % on 1 MVA is 3.46 % x 100 MVA / 1 MVA = 3.46 p.u. on the base: far above.
  EXPECT_TRUE(TElementMainForm::ImpedanceOkay(2, 0.5, 2.96, 11, 100, 1));
  // 0.000005 % on 100 MVA is 5e-8 p.u.: negligible.
  EXPECT_FALSE(TElementMainForm::ImpedanceOkay(2, 0.000005, 0, 11, 100, 100));
}

TEST(ElementChildren, AChildRowFollowsItsFourStates) {
  using S = TChildState;
  // Absent and Removed both mean that the element has no such child, but Removed still has a saved
  // row. That is why a New child asked away goes back to Absent, while a Live one becomes Removed
  // and can return to Live on the same row.
  const struct {
    S Before;
    bool Present;
    S After;
  } cases[] = {{S::Absent, true, S::New},     {S::Absent, false, S::Absent}, {S::New, false, S::Absent},
               {S::New, true, S::New},        {S::Live, false, S::Removed},  {S::Live, true, S::Live},
               {S::Removed, true, S::Live},   {S::Removed, false, S::Removed}};
  for (const auto &c : cases)
    EXPECT_EQ(ChildStateAfter(c.Before, c.Present), c.After) << int(c.Before) << " " << c.Present;
  EXPECT_FALSE(ChildHasRow(S::Absent));
  // RECTYPE carries the state across a save: -1 marks a removed row and 0 one in use. Reading -1
  // gives Removed again, so a reopened form knows that there is a row to revive.
  EXPECT_EQ(ChildRecType(S::Removed), -1);
  EXPECT_EQ(ChildRecType(S::New), 0);
  EXPECT_EQ(SavedChildState(-1), S::Removed);
}

// A two-winding transformer on the fixture's 33 kV (BUS33, 2) and 11 kV (BUS11, 1) busbars.
class ElementTransformerTest : public ElementKeyFormTest {
protected:
  // One winding of a key. In its library record KV goes to REALVAL2, Angle in degrees to REALVAL3
  // and Connection to INTVAL1.
  struct TWdg {
    double KV;
    int Connection;
    double Angle;
  };
  // A 10 MVA key, impedances in per cent (0.5 + j5 % on each winding), chosen by the next
  // selection; with nameplate values its record 0 is a nameplate record.
  int32_t ChooseTransformer(int keyId, std::vector<TWdg> windings, const TValues &main = {}) {
    TValues record0{{"INTVAL1", 2}, {"INTVAL3", 0}};
    record0.insert(record0.end(), main.begin(), main.end());
    const int32_t code = ChooseKey(tcTransformer, 2, keyId, record0);
    TTable data(TDatabase(LibraryFolder()), QStringLiteral("Lib") + DataTableSuffix);
    data.Open();
    // Record 0 is the key's main record, so the windings count from 1 in the order given: for 33
    // kV D and 11 kV YN, record 1 is the 33 kV winding and record 2 the 11 kV one.
    int n = 1;
    for (const TWdg &w : windings) {
      data.Append();
      // The list is built once for each winding before the loop walks over it, so n++ moves on by
      // one record and not by one for each field.
      for (const auto &[field, value] :
           TValues{{"KEYID", keyId},   {"KEYVERSION", 1},     {"RECNUMBER", n++},   {"TYPECODE", tcTransformer},
                   {"SUBCLASS", 2},    {"REALVAL1", 10.0},    {"REALVAL2", w.KV},   {"REALVAL3", w.Angle},
                   {"REALVAL4", 0.5},  {"REALVAL5", 5.0},     {"REALVAL6", 0.5},    {"REALVAL7", 5.0},
                   {"INTVAL1", w.Connection}, {"INTVAL2", 3}})
        data.FieldByName(field).SetValue(value);
      data.Post();
    }
    return code;
  }
  TElementTransformerForm *NewTransformer(int seq = 1) {
    // Winding 1 stands on busbar 2 and winding 2 on busbar 1; the two zeros fill the places of
    // windings 3 and 4. The cast gives null when no form was opened or it is of another class, so
    // callers test the result before using it.
    auto *form = dynamic_cast<TElementTransformerForm *>(
        OpenForm(tcTransformer, 2, seq, TElementMainForm::ModeNew, {2, 1, 0, 0}));
    return form;
  }
  // The chain from the transformer, as the working table holds it.
  std::vector<std::pair<int, int>> Chain(int seq) {
    std::vector<std::pair<int, int>> rows;
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    t.SetIndexName("TCIndex");
    t.Open();
    if (!t.FindKey({tcTransformer, seq}))
      return rows;
    // A CHILDTC of 0 ends the chain. The limit of 20 rows stops the walk if the links run in a
    // circle, so a wrongly linked table fails the comparison instead of hanging the test.
    while (t.FieldByName("CHILDTC").AsInteger() != 0 && rows.size() < 20) {
      const int tc = t.FieldByName("CHILDTC").AsInteger(), s = t.FieldByName("CHILDSEQ").AsInteger();
      // The link is noted before its row is looked up, so a link that leads to no row still shows
      // up as the last entry.
      rows.emplace_back(tc, s);
      if (!t.FindKey({tc, s}))
        break;
    }
    return rows;
  }
  // Opens the table afresh on each call, so it sees what the last Accept wrote. Without a row the
  // result is an invalid QVariant, whose toInt() is 0; a test that cares whether the row exists
  // has to ask isValid(). A removed neutral still has its row and is found.
  QVariant NeutralField(int seq, const char *field) {
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    t.SetIndexName("TCIndex");
    t.Open();
    return t.FindKey({tcNeutralEarth, seq}) ? t.FieldByName(field).Value() : QVariant();
  }
  // A cable key of the rated voltage in ohms per unit length, 0.164 + j0.09, three ratings;
  // chosen by the next selection.
  int32_t ChooseCable(int keyId, double kV, int convind = 2) {
    return ChooseKey(tcCable, 0, keyId,
                     {{"REALVAL4", kV}, {"REALVAL1", 0.32}, {"REALVAL2", 0.3}, {"REALVAL3", 0.29}, {"INTVAL1", convind},
                      {"REALVAL5", 0.164}, {"REALVAL6", 0.09}, {"REALVAL15", 3.0}, {"REALVAL17", 1.0}});
  }
  // A new two-winding transformer on busbars 2 and 1 with the key chosen, D on 33 kV and YN on
  // 11 kV; a new cable starts as the installation's cable defaults give it.
  TElementTransformerForm *NewDynTransformer(int seq = 1) {
    // One circuit, length 1 and rating 1 are what a freshly ticked cable shows. The defaults are
    // stored before the form opens, so they are there whenever a test ticks a cable box.
    AddDefaults(tcCable, 0, "CABLE", {{"INTVAL1", 1}, {"REALVAL1", 1.0}, {"INTVAL3", 1}});
    ChooseTransformer(4, {{33, WdgD, 0}, {11, WdgYN, 30}});
    TElementTransformerForm *form = NewTransformer(seq);
    if (form)
      form->Button_LibSelectClick();
    return form;
  }
  // This toggles: the first Tick asks for the cable, the next one takes it away again. click()
  // sends the signals a user's click would, and does nothing on a disabled box.
  static void Tick(QWidget *form, const char *box) { Control<QCheckBox>(form, box)->click(); }
  QVariant Row(int tc, int seq, const char *field) {
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    t.SetIndexName("TCIndex");
    t.Open();
    return t.FindKey({tc, seq}) ? t.FieldByName(field).Value() : QVariant();
  }
  // Asks for the tab and not for the page widget, because a page that is not the current one
  // counts as hidden even when its tab can be chosen.
  static bool TabShown(QWidget *form, const char *page) {
    auto *pages = Control<QTabWidget>(form, "PageControl1");
    return pages->isTabVisible(pages->indexOf(Control(form, page)));
  }
  // Boxes pile up until they are cleared, so a test either clears them before the step it judges
  // or looks at the last text only.
  TRecordedMessageBoxes Boxes;
};

TEST_F(ElementTransformerTest, ANewTransformerTakesItsKeyAndWritesItsWindingsAndNeutralChained) {
  // A neutral earth of another element already holds SEQNO 5.
  AddStored(tcNeutralEarth, 5, "");
  ChooseTransformer(4, {{33, WdgD, 0}, {11, WdgYN, 30}});
  TElementTransformerForm *form = NewTransformer();
  ASSERT_NE(form, nullptr);
  // The pages stay locked until a key is taken, since the key decides which tabs and neutrals
  // there are.
  EXPECT_FALSE(Control(form, "PageControl1")->isEnabled());
  form->Button_LibSelectClick();
  EXPECT_TRUE(Control(form, "PageControl1")->isEnabled());
  EXPECT_FALSE(TabShown(form, "TabSheet_W3"));
  EXPECT_FALSE(TabShown(form, "TabSheet_W4"));
  EXPECT_FALSE(TabShown(form, "Tab_Core"));
  // A D winding has no neutral point to earth, so only the YN winding gets a child.
  EXPECT_EQ(form->Neutral(1).State(), TChildState::Absent);
  EXPECT_EQ(form->Neutral(2).State(), TChildState::New);
  // Neutral earths are numbered across the whole table and not per transformer: 5 is taken, so
  // this one becomes 6.
  EXPECT_EQ(form->Neutral(2).SeqNo(), 6);
  EXPECT_EQ(Control<QLabel>(form, "Label_W2_kV_val")->text(), "11");
  Type(form, "DBEdit_W2_Re", "2.5");
  Type(form, "DBEdit_TapPos1", "-2.5");
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts().empty() ? "" : Boxes.Texts()[0]);
  // The windings take the transformer's own number, 1, while the neutral keeps its separate
  // number, 6. Neutrals come after all windings and not behind the winding they belong to.
  const std::vector<std::pair<int, int>> chain{{tcWinding1, 1}, {tcWinding2, 1}, {tcNeutralEarth, 6}};
  EXPECT_EQ(Chain(1), chain);
  EXPECT_EQ(Stored(tcWinding2, 1, "INTVAL1").toInt(), WdgYN);
  // INTVAL3 of a winding names its neutral's SEQNO, and 0 means that it has none, as on the D
  // winding below.
  EXPECT_EQ(Stored(tcWinding2, 1, "INTVAL3").toInt(), 6);
  EXPECT_EQ(Stored(tcWinding1, 1, "INTVAL3").toInt(), 0);
  EXPECT_EQ(Stored(tcWinding1, 1, "REALVAL1").toDouble(), -2.5);
  EXPECT_EQ(Stored(tcWinding1, 1, "BUSBAR1").toInt(), 2);
  EXPECT_EQ(NeutralField(6, "REALVAL1").toDouble(), 2.5);
  EXPECT_EQ(NeutralField(6, "PARENTTC").toInt(), tcWinding2);
}

TEST_F(ElementTransformerTest, ANewNeutralAskedAwayLeavesNoRowAndTwoNewOnesTakeConsecutiveNumbers) {
  ChooseTransformer(4, {{33, WdgYN, 0}, {11, WdgYN, 0}});
  TElementTransformerForm *form = NewTransformer();
  ASSERT_NE(form, nullptr);
  form->Button_LibSelectClick();
  // Neither neutral is in the table yet, so the second has to count the first one's number as
  // taken; looking at the table alone would give 1 to both.
  EXPECT_EQ(form->Neutral(1).SeqNo(), 1);
  EXPECT_EQ(form->Neutral(2).SeqNo(), 2);
  form->SetNeutralEarth(2, false);
  EXPECT_EQ(form->Neutral(2).State(), TChildState::Absent);
  Click(form, "Button_Accept");
  EXPECT_TRUE(NeutralField(1, "SEQNO").isValid());
  // The second neutral was never saved, so it leaves nothing behind. A saved one would keep its
  // row with RECTYPE -1.
  EXPECT_FALSE(NeutralField(2, "SEQNO").isValid());
}

TEST_F(ElementTransformerTest, DeltaRetiresASavedNeutralAndStarRevivesItWithItsValues) {
  // The code is kept so that this key can be chosen again further down without writing it to the
  // library a second time.
  const int32_t star = ChooseTransformer(4, {{33, WdgD, 0}, {11, WdgYN, 30}});
  TElementTransformerForm *form = NewTransformer();
  ASSERT_NE(form, nullptr);
  form->Button_LibSelectClick();
  Type(form, "DBEdit_W2_Re", "3");
  Type(form, "DBEdit_W2_Xe", "4");
  Click(form, "Button_Accept");
  ASSERT_EQ(NeutralField(1, "RECTYPE").toInt(), 0);

  const auto edit = [this] {
    return dynamic_cast<TElementTransformerForm *>(OpenForm(tcTransformer, 2, 1, TElementMainForm::ModeEdit));
  };
  TElementTransformerForm *delta = edit();
  ASSERT_NE(delta, nullptr);
  EXPECT_EQ(delta->Neutral(2).State(), TChildState::Live);
  ChooseTransformer(5, {{33, WdgD, 0}, {11, WdgD, 0}});
  delta->Button_LibSelectClick();
  // The new key makes winding 2 a delta, which has no neutral, but the row is already saved, so it
  // is retired and not dropped.
  EXPECT_EQ(delta->Neutral(2).State(), TChildState::Removed);
  Click(delta, "Button_Accept");
  // The retired row stays in the table with RECTYPE -1, and the winding lets go of it by setting
  // INTVAL3 to 0.
  EXPECT_EQ(NeutralField(1, "RECTYPE").toInt(), -1);
  EXPECT_EQ(Stored(tcWinding2, 1, "INTVAL3").toInt(), 0);
  delta->CloseWithResult(false);

  TElementTransformerForm *again = edit();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Neutral(2).State(), TChildState::Removed);
  ChosenKey = star;
  again->Button_LibSelectClick();
  // Going back to star revives the old row: the number stays 1 instead of moving on to 2, and the
  // 3 and 4 typed in the first form are still there after the Accept.
  EXPECT_EQ(again->Neutral(2).State(), TChildState::Live);
  EXPECT_EQ(again->Neutral(2).SeqNo(), 1);
  Click(again, "Button_Accept");
  EXPECT_EQ(NeutralField(1, "RECTYPE").toInt(), 0);
  EXPECT_EQ(NeutralField(1, "REALVAL1").toDouble(), 3);
  EXPECT_EQ(NeutralField(1, "REALVAL2").toDouble(), 4);
  EXPECT_EQ(Stored(tcWinding2, 1, "INTVAL3").toInt(), 1);
  // The neutral is linked once.
  const std::vector<std::pair<int, int>> chain{{tcWinding1, 1}, {tcWinding2, 1}, {tcNeutralEarth, 1}};
  EXPECT_EQ(Chain(1), chain);
}

TEST_F(ElementTransformerTest, TheKeysConnectionsChooseTheCoreAndNameplatePages) {
  ChooseTransformer(4, {{33, WdgY, 0}, {11, WdgYN, 0}});
  TElementTransformerForm *form = NewTransformer();
  ASSERT_NE(form, nullptr);
  form->Button_LibSelectClick();
  // Y with YN leaves no delta among the windings, and the core page appears; with the D and YN
  // keys of the other tests it is hidden.
  EXPECT_TRUE(TabShown(form, "Tab_Core"));
  EXPECT_FALSE(TabShown(form, "Tab_Nameplate"));
  form->CloseWithResult(false);

  // A nameplate key: 10 MVA Dyn11, Z+ 8 % at X/R 12, Z0 7 % at X0/R0 10.
  ChooseTransformer(5, {{33, WdgD, 0}, {11, WdgYN, -30}},
                    {{"INTVAL4", 1}, {"INTVAL5", 1}, {"REALVAL5", 8.0}, {"REALVAL6", 12.0}, {"REALVAL7", 7.0},
                     {"REALVAL8", 10.0}, {"REALVAL9", 0.5}});
  TElementTransformerForm *nameplate = NewTransformer(2);
  ASSERT_NE(nameplate, nullptr);
  nameplate->Button_LibSelectClick();
  EXPECT_TRUE(TabShown(nameplate, "Tab_Nameplate"));
  EXPECT_FALSE(TabShown(nameplate, "Tab_Core"));
  // The group is put together from the windings: D, YN and the clock number. An angle of -30
  // degrees is the same as 330, and 330 / 30 gives 11.
  EXPECT_EQ(Control<QLabel>(nameplate, "Lab_VectorGroup_val")->text(), "Dyn11");
  EXPECT_EQ(Control<QLabel>(nameplate, "Lab_Z1_val")->text(), "8");
  EXPECT_EQ(Control<QLabel>(nameplate, "Lab_X2R1_val")->text(), "12");
  EXPECT_EQ(Control<QLabel>(nameplate, "Lab_Z0_val")->text(), "7");
  // With a nameplate key the angle box is hidden, as the vector group already fixes the angle.
  EXPECT_FALSE(Control(nameplate, "ComboBox_W1_Angle")->isVisibleTo(nameplate));
}

TEST_F(ElementTransformerTest, ChecksRefuseInTheirOrderNamingTheValue) {
  // Each case breaks one rule and keeps the others. 11 kV on the 33 kV busbar lies below its
  // window of 26.4 to 39.6 kV, a tap position of 100 is the excluded bound, and an earthing
  // resistance of -1 is below 0.
  const struct {
    const char *Name;
    std::vector<TWdg> Windings;
    const char *Tap;
    const char *Re;
    const char *Expected;
  } cases[] = {
      {"winding on the wrong busbar", {{11, WdgD, 0}, {11, WdgYN, 30}}, "0", "0", "for winding number 1"},
      {"tap at the bound", {{33, WdgD, 0}, {11, WdgYN, 30}}, "100", "0", "-100"},
      {"negative earthing", {{33, WdgD, 0}, {11, WdgYN, 30}}, "0", "-1", "Earthing resistance"},
  };
  int seq = 1;
  for (const auto &c : cases) {
    ChooseTransformer(10 + seq, c.Windings);
    TElementTransformerForm *form = NewTransformer(seq++);
    ASSERT_NE(form, nullptr) << c.Name;
    form->Button_LibSelectClick();
    Type(form, "DBEdit_TapPos1", c.Tap);
    Type(form, "DBEdit_W2_Re", c.Re);
    // Selecting the key or typing may already have raised a box, so the list is emptied to leave
    // only what the check itself says.
    Boxes.Clear();
    // Calls the check directly and not through Accept, so a case writes no rows that the next one
    // could meet.
    EXPECT_FALSE(form->SpecificDataOkay()) << c.Name;
    ASSERT_FALSE(Boxes.Texts().empty()) << c.Name;
    EXPECT_TRUE(Boxes.Texts().back().contains(c.Expected)) << c.Name << ": " << qPrintable(Boxes.Texts().back());
    form->CloseWithResult(false);
  }
}

TEST_F(ElementTransformerTest, AFailedAcceptLeavesTheTableAsItWasAndTheFormOpen) {
  ChooseTransformer(4, {{33, WdgD, 0}, {11, WdgYN, 30}});
  QString table = WorkingTableName(TNetworkTableKind::ED, Net, State);
  const int rows = RowCount(table);
  // The write failure is set by file name, so the table's extension is added where the working
  // name comes without it.
  if (!table.endsWith(".DB", Qt::CaseInsensitive))
    table += ".DB";
  TFailingTableWrites disk;
  TElementTransformerForm *form = NewTransformer();
  ASSERT_NE(form, nullptr);
  form->Button_LibSelectClick();
  Type(form, "DBEdit_W2_Re", "1");
  // Failing starts only now, so that opening the form and taking the key go through and the Accept
  // is the step that breaks.
  disk.Fail(table);
  Click(form, "Button_Accept");
  disk.Fail({});
  // An Accept writes several rows. After a failure none of them may remain, or the table would
  // hold a transformer with a broken chain.
  EXPECT_EQ(RowCount(WorkingTableName(TNetworkTableKind::ED, Net, State)), rows);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Control<QLineEdit>(form, "DBEdit_W2_Re")->text(), "1");
  EXPECT_FALSE(Boxes.Texts().empty());
  // The same Accept once the disk works again writes every row once, chained.
  Boxes.Clear();
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts().empty() ? "" : Boxes.Texts()[0]);
  // The neutral is still number 1, so the failed attempt has not used up a number.
  const std::vector<std::pair<int, int>> chain{{tcWinding1, 1}, {tcWinding2, 1}, {tcNeutralEarth, 1}};
  EXPECT_EQ(Chain(1), chain);
  // Four rows: the transformer, two windings and one neutral. The failed attempt adds nothing to
  // the count.
  EXPECT_EQ(RowCount(WorkingTableName(TNetworkTableKind::ED, Net, State)), rows + 4);
}

TEST_F(ElementTransformerTest, TheWindingCountAndTheModeShapeTheForm) {
  // The calculator button is found by its tooltip, so the text here has to match the form's letter
  // for letter.
  const auto calculator = [](QWidget *form) {
    for (QToolButton *button : form->findChildren<QToolButton *>())
      if (button->toolTip() == "3 Winding Tranformer Impedance Calculator")
        return true;
    return false;
  };
  ChooseTransformer(4, {{33, WdgD, 0}, {11, WdgYN, 30}, {11, WdgD, 0}});
  auto *three = dynamic_cast<TElementTransformerForm *>(
      OpenForm(tcTransformer, 3, 1, TElementMainForm::ModeNew, {2, 1, 1, 0}));
  ASSERT_NE(three, nullptr);
  three->Button_LibSelectClick();
  EXPECT_TRUE(TabShown(three, "TabSheet_W3"));
  EXPECT_FALSE(TabShown(three, "TabSheet_W4"));
  EXPECT_FALSE(TabShown(three, "Tab_Core"));
  EXPECT_TRUE(calculator(three));
  // The box sits on a page that need not be the current one, so the question is whether it would
  // show once its page is opened.
  EXPECT_TRUE(ShownOnItsPage(three, "Chk_ShowResults_Wdg3"));
  EXPECT_FALSE(ShownOnItsPage(three, "Chk_ShowResults_Wdg4"));
  EXPECT_EQ(Control<QLabel>(three, "Label_W3_kV_val")->text(), "11");
  Click(three, "Button_Accept");
  // The text after << is evaluated only when the assertion fails, and then the list is not empty,
  // so index 0 exists.
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts()[0]);

  TElementTransformerForm *two = NewTransformer(2);
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(calculator(two));
  two->CloseWithResult(false);

  // View mode gets no busbars passed in and shows the three-winding transformer accepted above.
  // Its fields are read-only and the key cannot be changed, but the pages stay enabled so that the
  // user can leaf through them.
  auto *view = dynamic_cast<TElementTransformerForm *>(OpenForm(tcTransformer, 3, 1, TElementMainForm::ModeView));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->WindingCount(), 3);
  for (const char *edit : {"DBEdit_NumCcts", "DBEdit_TapPos1", "DBEdit_TapPos3", "DBEdit_W2_Re"})
    EXPECT_TRUE(Control<QLineEdit>(view, edit)->isReadOnly()) << edit;
  EXPECT_FALSE(Control(view, "Button_LibSelect")->isEnabled());
  EXPECT_TRUE(Control(view, "PageControl1")->isEnabled());
  // The neutral is Live here because its row was read from the table; in the form that created it,
  // it was New.
  EXPECT_EQ(view->Neutral(2).State(), TChildState::Live);
}

TEST_F(ElementTransformerTest, AWindingCableIsChainedAfterTheWindingsAndBeforeTheNeutrals) {
  TElementTransformerForm *form = NewDynTransformer();
  ASSERT_NE(form, nullptr);
  // Chosen only after the transformer has taken its own key, because ticking the box below starts
  // a selection and takes whatever key was chosen last.
  const int32_t cable = ChooseCable(7, 11);
  Tick(form, "CheckBox_Cable_W2");
  // Ticking shows the cable page and asks for its key at once.
  EXPECT_EQ(Control<QTabBar>(form, "TabSet_W2")->currentIndex(), 3);
  EXPECT_EQ(Control<QTabWidget>(form, "PageControl1")->currentWidget(), Control(form, "TabSheet_W2"));
  EXPECT_EQ(Control<QLabel>(form, "Label_W2_LibKey_val")->text(), "CABLE7");
  EXPECT_EQ(Control<QLabel>(form, "Label_W2_CablekV_val")->text(), "11");
  EXPECT_EQ(Control<QLineEdit>(form, "DBEdit_W2_NumCcts")->text(), "1");
  EXPECT_TRUE(Control<QRadioButton>(form, "RadioButton_W2_Rating1")->isChecked());
  Type(form, "DBEdit_W2_Length", "0.25");
  Control<QRadioButton>(form, "RadioButton_W2_Rating2")->click();
  Type(form, "DBEdit_W2_Re", "2");
  // Not yet saved, the cable's key lists its documents beside the transformer's.
  SetKeyDocuments(7, DocumentListBlob(Root(), 0));
  Control<QTabWidget>(form, "PageControl1")->setCurrentWidget(Control(form, "Tab_Documents"));
  // The key tab sits at index 1, behind the transformer's own list at index 0.
  ASSERT_EQ(form->DocumentList()->KeyTabCount(), 1);
  EXPECT_EQ(form->DocumentList()->Pages()->tabText(1), "Cable Library Key");
  Boxes.Clear();
  Click(form, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts()[0]);
  // A winding cable's type code is the winding's code times 256 plus the cable's. Each winding
  // thus has a cable type of its own, and the cables of both windings can carry the transformer's
  // number without clashing.
  const int w2Cable = tcWinding2 * 256 + tcCable;
  const std::vector<std::pair<int, int>> chain{{tcWinding1, 1}, {tcWinding2, 1}, {w2Cable, 1}, {tcNeutralEarth, 1}};
  EXPECT_EQ(Chain(1), chain);
  EXPECT_EQ(Stored(w2Cable, 1, "PARENTTC").toInt(), tcWinding2);
  EXPECT_EQ(Stored(w2Cable, 1, "KEY1CODE").toInt(), cable);
  EXPECT_EQ(Stored(w2Cable, 1, "LIBKEY1").toString(), "CABLE7");
  EXPECT_EQ(Stored(w2Cable, 1, "REALVAL1").toDouble(), 0.25);
  EXPECT_EQ(Stored(w2Cable, 1, "INTVAL1").toInt(), 1);
  // INTVAL3 is the rating picked by its radio button. It replaces the 1 that came from the
  // defaults.
  EXPECT_EQ(Stored(w2Cable, 1, "INTVAL3").toInt(), 2);
  EXPECT_FALSE(Row(tcWinding1 * 256 + tcCable, 1, "SEQNO").isValid());
}

TEST_F(ElementTransformerTest, ARemovedCableKeepsItsRowAndComesBackWithDefaultsAndNoKey) {
  TElementTransformerForm *form = NewDynTransformer();
  ASSERT_NE(form, nullptr);
  ChooseCable(7, 11);
  // A new cable asked away leaves no row. Its 11 kV key is refused at once on the 33 kV busbar.
  Tick(form, "CheckBox_Cable_W1");
  ASSERT_FALSE(Boxes.Texts().empty());
  int count = 0;
  EXPECT_EQ(Boxes.Texts().back(), FormatMessageText(5, 8001, 31, {GetMessageText(5, 8020, 3)}, count));
  Tick(form, "CheckBox_Cable_W1");
  EXPECT_EQ(form->Cable(1).State(), TChildState::Absent);
  Tick(form, "CheckBox_Cable_W2");
  Type(form, "DBEdit_W2_Length", "0.25");
  Boxes.Clear();
  Click(form, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts()[0]);
  EXPECT_FALSE(Row(tcWinding1 * 256 + tcCable, 1, "SEQNO").isValid());
  const int w2Cable = tcWinding2 * 256 + tcCable;
  // Counted after the first save. The count must not change from here on, because removing the
  // cable keeps its row and bringing it back uses the same one.
  const int rows = RowCount(WorkingTableName(TNetworkTableKind::ED, Net, State));
  const auto edit = [this] {
    return dynamic_cast<TElementTransformerForm *>(OpenForm(tcTransformer, 2, 1, TElementMainForm::ModeEdit));
  };

  TElementTransformerForm *removed = edit();
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->Cable(2).State(), TChildState::Live);
  EXPECT_EQ(Control<QLineEdit>(removed, "DBEdit_W2_Length")->text(), "0.25");
  Tick(removed, "CheckBox_Cable_W2");
  EXPECT_EQ(removed->Cable(2).State(), TChildState::Removed);
  Click(removed, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts()[0]);
  EXPECT_EQ(Row(w2Cable, 1, "RECTYPE").toInt(), -1);
  EXPECT_EQ(RowCount(WorkingTableName(TNetworkTableKind::ED, Net, State)), rows);
  removed->CloseWithResult(false);

  TElementTransformerForm *again = edit();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Cable(2).State(), TChildState::Removed);
  EXPECT_FALSE(Control<QCheckBox>(again, "CheckBox_Cable_W2")->isChecked());
  // With no key chosen, the selection that ticking starts brings nothing back.
  ChosenKey = 0;
  Tick(again, "CheckBox_Cable_W2");
  // The row is in use again but its contents start afresh: the length is the default 1 and not the
  // saved 0.25, and the old key is gone. A revived neutral, in contrast, keeps its values.
  EXPECT_EQ(again->Cable(2).State(), TChildState::Live);
  EXPECT_EQ(again->Cable(2).KeyCode(), 0);
  EXPECT_EQ(Control<QLabel>(again, "Label_W2_LibKey_val")->text(), GetMessageText(5, 8001, 38));
  EXPECT_EQ(Control<QLineEdit>(again, "DBEdit_W2_Length")->text(), "1");
  // Without a key the cable is refused.
  Boxes.Clear();
  Click(again, "Button_Accept");
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_EQ(Boxes.Texts().back(), FormatMessageText(5, 8001, 30, {GetMessageText(5, 8020, 3)}, count));
  // This time the key comes from the cable page's own button, as the box is already ticked and
  // another Tick would remove the cable.
  ChooseCable(8, 11);
  Click(again, "Button_W2_LibSelect");
  Boxes.Clear();
  Click(again, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts()[0]);
  EXPECT_EQ(Row(w2Cable, 1, "RECTYPE").toInt(), 0);
  EXPECT_EQ(Row(w2Cable, 1, "LIBKEY1").toString(), "CABLE8");
  EXPECT_EQ(RowCount(WorkingTableName(TNetworkTableKind::ED, Net, State)), rows);
}

TEST_F(ElementTransformerTest, CableChecksRefuseInTheirOrder) {
  // A busbar of 11.5 kV: the 11 kV winding fits it (9.2 to 13.8 kV), an 11 kV cable does not.
  AddElement(tcBusbar, 3, "BUS115", {{"REALVAL1", 11.5}});
  int count = 0;
  // An 11 kV cable passes on 11 kV and is refused on 11.5 kV: its rated voltage must not be below
  // the busbar's, with none of the margin that a winding has. Both windings are D, so no neutral
  // takes part.
  const struct {
    const char *Name;
    int Busbar;
    double CableKV;
    const char *Length;
    QString Expected; // empty: passes
  } cases[] = {
      {"11 kV cable on 11 kV", 1, 11, "1", QString()},
      {"11 kV cable on 11.5 kV", 3, 11, "1", FormatMessageText(5, 8001, 31, {GetMessageText(5, 8020, 3)}, count)},
      {"no length", 1, 11, "0", FormatMessageText(5, 8001, 17, {"Length (unit length)", "0"}, count)},
  };
  AddDefaults(tcCable, 0, "CABLE", {{"INTVAL1", 1}, {"REALVAL1", 1.0}, {"INTVAL3", 1}});
  int seq = 1;
  for (const auto &c : cases) {
    ChooseTransformer(10 + seq, {{33, WdgD, 0}, {11, WdgD, 0}});
    auto *form = dynamic_cast<TElementTransformerForm *>(
        OpenForm(tcTransformer, 2, seq, TElementMainForm::ModeNew, {2, c.Busbar, 0, 0}));
    ASSERT_NE(form, nullptr) << c.Name;
    form->Button_LibSelectClick();
    // seq moves on here, after the transformer key and the form have used it, so the first case
    // has keys 11 and 21 and transformer 1, the second 12 and 22 and transformer 2.
    ChooseCable(20 + seq++, c.CableKV);
    Tick(form, "CheckBox_Cable_W2");
    Type(form, "DBEdit_W2_Length", c.Length);
    // Ticking the box has already reported the cable that does not suit its busbar; clearing
    // leaves only what the check says.
    Boxes.Clear();
    EXPECT_EQ(form->SpecificDataOkay(), c.Expected.isEmpty()) << c.Name;
    if (!c.Expected.isEmpty()) {
      ASSERT_FALSE(Boxes.Texts().empty()) << c.Name;
      EXPECT_EQ(Boxes.Texts().back(), c.Expected) << c.Name;
      EXPECT_EQ(Control<QTabBar>(form, "TabSet_W2")->currentIndex(), 3) << c.Name;
    }
    form->CloseWithResult(false);
  }
}

TEST_F(ElementTransformerTest, TheCableKeysImpedanceFormChoosesItsCaptions) {
  TElementTransformerForm *form = NewDynTransformer();
  ASSERT_NE(form, nullptr);
  ChooseCable(7, 11, 3);
  // The 11 kV key does not suit winding 1's 33 kV busbar and raises a message, but its values and
  // captions are shown all the same.
  Tick(form, "CheckBox_Cable_W1");
  // The key holds impedance form 3 while the list counts from 0, so the index is 2.
  EXPECT_EQ(Control<QComboBox>(form, "ComboBox_W1_CableConvind")->currentIndex(), 2);
  const std::pair<const char *, int> captions[] = {{"Label_W1_CableR", 11},  {"Label_W1_CableX", 22},
                                                   {"Label_W1_CableB", 31},  {"Label_W1_CableRz", 41},
                                                   {"Label_W1_CableXz", 52}, {"Label_W1_CableBz", 61}};
  for (const auto &[label, number] : captions)
    EXPECT_EQ(Control<QLabel>(form, label)->text(), GetMessageText(5, 8010, number)) << label;
  EXPECT_EQ(Control<QLabel>(form, "Label_W1_CableR_val")->text(), "0.164");
}

TEST_F(ElementTransformerTest, APastedTransformerCopiesItsWindingsCablesAndNeutrals) {
  const int32_t key = ChooseTransformer(4, {{33, WdgD, 0}, {11, WdgYN, 30}});
  const int32_t cableKey = ChooseCable(7, 11);
  // The highest neutral number in the table becomes 5, so the pasted neutral must get 6 although
  // the one it copies is 3.
  AddStored(tcNeutralEarth, 5, "");
  const int w1Cable = tcWinding1 * 256 + tcCable, w2Cable = tcWinding2 * 256 + tcCable;
  // The source is laid down by hand as a finished chain: transformer, winding 1, winding 2,
  // winding 1's cable, winding 2's cable, neutral 3. Each row names the next in CHILDTC and
  // CHILDSEQ, and winding 2 also names its neutral in INTVAL3.
  AddStored(tcTransformer, 1, "TX1",
            {{"INTVAL1", 1}, {"INTVAL2", 2}, {"LIBKEY1", "KEY4"}, {"KEY1LIB", 1}, {"KEY1CODE", key},
             {"CHILDTC", tcWinding1}, {"CHILDSEQ", 1}});
  AddElement(tcWinding1, 1, "", {{"PARENTTC", tcTransformer}, {"PARENTSEQ", 1}, {"BUSBAR1", 2}, {"INTVAL1", WdgD},
                                 {"REALVAL1", 2.5}, {"CHILDTC", tcWinding2}, {"CHILDSEQ", 1}});
  AddElement(tcWinding2, 1, "", {{"PARENTTC", tcTransformer}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"INTVAL1", WdgYN},
                                 {"INTVAL3", 3}, {"CHILDTC", w1Cable}, {"CHILDSEQ", 1}});
  // Winding 1's cable was removed; winding 2's is live, with its key.
  AddElement(w1Cable, 1, "", {{"RECTYPE", -1}, {"PARENTTC", tcWinding1}, {"PARENTSEQ", 1}, {"INTVAL1", 2},
                              {"REALVAL1", 0.5}, {"INTVAL3", 1}, {"CHILDTC", w2Cable}, {"CHILDSEQ", 1}});
  AddElement(w2Cable, 1, "", {{"PARENTTC", tcWinding2}, {"PARENTSEQ", 1}, {"INTVAL1", 3}, {"REALVAL1", 0.75},
                              {"INTVAL3", 2}, {"LIBKEY1", "CABLE7"}, {"KEY1LIB", 1}, {"KEY1CODE", cableKey},
                              {"CHILDTC", tcNeutralEarth}, {"CHILDSEQ", 3}});
  AddElement(tcNeutralEarth, 3, "", {{"PARENTTC", tcWinding2}, {"PARENTSEQ", 1}, {"REALVAL1", 4.0}, {"REALVAL2", 7.0}});
  // Names the element to copy, and has to be set before the form is opened in paste mode.
  ElementCopySource() = {Net, State, tcTransformer, 1};
  auto *form = dynamic_cast<TElementTransformerForm *>(
      OpenForm(tcTransformer, 2, 2, TElementMainForm::ModePaste, {2, 1, 0, 0}));
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts()[0]);
  // A removed cable stays removed in the copy, while a live one becomes New because the pasted
  // transformer has no row for it yet.
  EXPECT_EQ(form->Cable(1).State(), TChildState::Removed);
  EXPECT_FALSE(Control<QCheckBox>(form, "CheckBox_Cable_W1")->isChecked());
  EXPECT_EQ(form->Cable(2).State(), TChildState::New);
  EXPECT_TRUE(Control<QCheckBox>(form, "CheckBox_Cable_W2")->isChecked());
  EXPECT_EQ(Control<QLabel>(form, "Label_W2_LibKey_val")->text(), "CABLE7");
  EXPECT_EQ(form->Neutral(2).State(), TChildState::New);
  EXPECT_EQ(form->Neutral(2).SeqNo(), 6);
  EXPECT_EQ(Control<QLineEdit>(form, "DBEdit_W2_Re")->text(), "4");
  EXPECT_EQ(Control<QLineEdit>(form, "DBEdit_TapPos1")->text(), "2.5");
  Click(form, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts()[0]);
  // Windings and cables follow the new transformer's number 2 and the neutral has its own, 6. The
  // removed cable keeps its place in the chain, and its copied row keeps RECTYPE -1.
  const std::vector<std::pair<int, int>> chain{
      {tcWinding1, 2}, {tcWinding2, 2}, {w1Cable, 2}, {w2Cable, 2}, {tcNeutralEarth, 6}};
  EXPECT_EQ(Chain(2), chain);
  EXPECT_EQ(Row(w1Cable, 2, "RECTYPE").toInt(), -1);
  EXPECT_EQ(Row(w2Cable, 2, "KEY1CODE").toInt(), cableKey);
  EXPECT_EQ(Row(w2Cable, 2, "INTVAL1").toInt(), 3);
  EXPECT_EQ(Row(w2Cable, 2, "REALVAL1").toDouble(), 0.75);
  EXPECT_EQ(Row(w2Cable, 2, "PARENTSEQ").toInt(), 2);
  EXPECT_EQ(NeutralField(6, "REALVAL2").toDouble(), 7);
  // The reference is renumbered with the neutral, from 3 to 6; copied as it stood, it would point
  // at the source transformer's neutral.
  EXPECT_EQ(Stored(tcWinding2, 2, "INTVAL3").toInt(), 6);
  EXPECT_EQ(Stored(tcWinding1, 2, "REALVAL1").toDouble(), 2.5);
}
