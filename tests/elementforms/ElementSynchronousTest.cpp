/*
 * Checks the synchronous machine form from the outside: what it shows, what it refuses, and which
 * rows it leaves in the network table. The first two tests call free functions directly; the
 * others share a fixture and run in a fixed order. A library key is chosen first, because a new
 * form opens its key selection by itself, and then the form is opened and its controls are typed
 * into or ticked. The outcome is read either from SpecificDataOkay and the last recorded message
 * box, or by clicking Button_Accept and reading rows and the child chain back. The chosen key and
 * the recorded boxes are shared state, so a test sets or clears them just before the step that
 * depends on them.
 */
#include "elementforms/ElementSynchronous.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SynchronousMachineFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTabBar>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

// The mark is 0 unless the neutral is both shown and earthed. With both set it is 1 when Re and Xe
// are zero and 2 as soon as either is not: (0, 2) and (1.5, 0) both give 2.
TEST(SynchronousMachine, TheNeutralMarkFollowsTheSettingAndTheEarthingImpedance) {
  const struct {
    bool Shown, Earthed;
    double Re, Xe;
    int Mark;
  } cases[] = {{false, true, 0, 0, 0}, {true, false, 0, 0, 0}, {true, true, 0, 0, 1},
               {true, true, 0, 2, 2},  {true, true, 1.5, 0, 2}};
  for (const auto &c : cases)
    EXPECT_EQ(MachineNeutralMark(c.Shown, c.Earthed, c.Re, c.Xe), c.Mark) << c.Shown << c.Earthed << c.Re << c.Xe;
}

// A column does not belong to one edit: REALVAL1 is the first set point in generator modes 1 and 4
// but the second in mode 2. Code that reads a set point must therefore go through this lookup.
TEST(SynchronousMachine, EachUseAndModeShowsItsSetPoints) {
  const struct {
    bool Motor;
    int Mode;
    // A null Second means that the mode has a single set point.
    const char *First, *Second;
    bool VoltageControl;
  } cases[] = {{false, 1, "REALVAL1", nullptr, true},    {false, 2, "REALVAL3", "REALVAL1", true},
               {false, 3, "REALVAL3", "REALVAL4", false}, {false, 4, "REALVAL1", "REALVAL2", true},
               {true, 1, "REALVAL3", "REALVAL4", false}};
  for (const auto &c : cases) {
    const TSetPointFields &f = SetPointFields(c.Motor, c.Mode);
    EXPECT_STREQ(f.Column1, c.First) << c.Mode;
    // Nullness is compared on its own, so a mode with one set point must return a null Column2 and
    // not an empty string.
    EXPECT_EQ(f.Column2 == nullptr, c.Second == nullptr) << c.Mode;
    if (c.Second)
      EXPECT_STREQ(f.Column2, c.Second) << c.Mode;
    EXPECT_EQ(f.VoltageControl, c.VoltageControl) << c.Mode;
  }
}

TEST_F(ElementSynchronousTest, SetPointsAreRefusedOutsideTheirBoundsByMode) {
  int count = 0;
  // The expected texts are built from the same message with the caption and both bounds filled in,
  // so a changed bound fails the test even if the value is still refused.
  const QString voltage = FormatMessageText(5, 8001, 18, {"Voltage (p.u.)", "0", "10"}, count);
  const QString angle = FormatMessageText(5, 8001, 18, {"Angle (degrees)", "-360", "360"}, count);
  const QString parallel = FormatMessageText(5, 8001, 18, {"Machines in parallel", "0", "1000"}, count);
  // The voltage and machine count bounds are exclusive: 0 and 10 are refused while 0.01 and 9.99
  // pass, and 1000 machines are refused while 999 pass. The angle bounds are inclusive: -360 and
  // 360 pass, 360.5 does not. In mode 2 the voltage is in the second edit, and in mode 3 the first
  // edit is no voltage, so 0 is accepted there.
  const struct {
    int Mode;
    const char *Edit;
    const char *Value;
    QString Refusal; // empty: accepted
  } cases[] = {
      {1, "DBEdit_Desc1", "0", voltage},    {1, "DBEdit_Desc1", "10", voltage},  {1, "DBEdit_Desc1", "0.01", {}},
      {1, "DBEdit_Desc1", "9.99", {}},      {2, "DBEdit_Desc2", "0", voltage},   {2, "DBEdit_Desc2", "9.99", {}},
      {4, "DBEdit_Desc1", "10", voltage},   {4, "DBEdit_Desc2", "-360", {}},     {4, "DBEdit_Desc2", "360", {}},
      {4, "DBEdit_Desc2", "360.5", angle},  {3, "DBEdit_Desc1", "0", {}},        {1, "DBEdit_NumCcts", "999", {}},
      {1, "DBEdit_NumCcts", "0", parallel}, {1, "DBEdit_NumCcts", "1000", parallel},
  };
  ChooseMachine(1, 11);
  TElementSynchronousForm *form = NewGenerator();
  ASSERT_NE(form, nullptr);
  for (const auto &c : cases) {
    // The mode comes first because it decides which set-point edits are visible and which bounds
    // apply to them.
    Control<QRadioButton>(form, qPrintable(QString("RadioButton_gType%1").arg(c.Mode)))->click();
    // One form serves all the cases, so the visible set points and the machine count go back to 1,
    // which is valid in each mode tested. Only the value under test can then be refused.
    for (const char *edit : {"DBEdit_Desc1", "DBEdit_Desc2"})
      if (Control(form, edit)->isVisibleTo(form))
        Type(form, edit, "1");
    Type(form, "DBEdit_NumCcts", "1");
    Type(form, c.Edit, c.Value);
    Boxes.Clear();
    const bool okay = form->SpecificDataOkay();
    EXPECT_EQ(okay, c.Refusal.isEmpty()) << c.Mode << " " << c.Edit << " " << c.Value << ": " << qPrintable(LastBox());
    if (!c.Refusal.isEmpty())
      EXPECT_EQ(LastBox(), c.Refusal) << c.Mode << " " << c.Edit << " " << c.Value;
  }
}

TEST_F(ElementSynchronousTest, TheMachineKeyMustSuitTheBusbar) {
  int count = 0;
  const QString kind = GetMessageText(5, 8020, 143);
  // Result and message are checked separately because a message need not be a refusal: 14 kV on 11
  // kV is accepted but still shows a box, whereas 10.5 kV is refused. An empty Message expects no
  // text at all.
  const struct {
    const char *Name;
    double KV, Hz;
    bool Okay;
    QString Message;
  } cases[] = {
      {"10.5 kV on 11 kV", 10.5, 50, false, FormatMessageText(5, 8001, 31, {kind}, count)},
      {"14 kV on 11 kV", 14, 50, true, FormatMessageText(5, 8006, 100, {kind}, count)},
      {"60 Hz on 50 Hz", 11, 60, false,
       "Please ensure that the rated frequency of the machine is the same as that of the busbar it is connected to."},
      {"11 kV", 11, 50, true, QString()},
  };
  int seq = 1;
  for (const auto &c : cases) {
    // The key must be chosen before the form is opened, since the form asks for it while opening.
    // The running number gives each case its own key and its own machine.
    ChooseMachine(seq, c.KV, c.Hz);
    TElementSynchronousForm *form = NewGenerator(seq++);
    ASSERT_NE(form, nullptr) << c.Name;
    // A valid set point leaves the key as the only thing that can decide the result.
    Type(form, "DBEdit_Desc1", "1");
    Boxes.Clear();
    EXPECT_EQ(form->SpecificDataOkay(), c.Okay) << c.Name << ": " << qPrintable(LastBox());
    EXPECT_EQ(LastBox(), c.Message) << c.Name;
    form->CloseWithResult(false);
  }
}

TEST_F(ElementSynchronousTest, AKeyWithoutParksDataChoosesVoltageBehindReactance) {
  TElementSynchronousForm *waiting = NewGenerator();
  ASSERT_NE(waiting, nullptr);
  // No key yet: the selection opened by itself and the mode and children wait for one.
  EXPECT_EQ(Selections, 1);
  EXPECT_FALSE(Control(waiting, "RadioGroup_gType")->isEnabled());
  EXPECT_FALSE(Control(waiting, "GroupBox4")->isEnabled());
  // Choosing a key does not touch the open form; the form takes it when the select handler on the
  // next line runs the selection again.
  ChooseMachine(1, 11, 50, 1);
  waiting->Button_SyncLibSelectClick();
  EXPECT_TRUE(Control(waiting, "RadioGroup_gType")->isEnabled());
  EXPECT_TRUE(Control(waiting, "GroupBox4")->isEnabled());
  EXPECT_TRUE(Control<QRadioButton>(waiting, "Radio_Voltage")->isChecked());
  EXPECT_FALSE(Control(waiting, "Radio_Parks")->isEnabled());
  EXPECT_FALSE(waiting->TabEnabled(TElementSynchronousForm::PageModel));
  // Park's equations on such a key are refused.
  waiting->Radio_ParksClick();
  Type(waiting, "DBEdit_Desc1", "1");
  Boxes.Clear();
  // The handler was called directly because Radio_Parks is disabled and a click on a disabled
  // button does nothing. This proves that the data check refuses the choice by itself and does not
  // rely on the disabled control.
  EXPECT_FALSE(waiting->SpecificDataOkay());
  EXPECT_EQ(LastBox(), GetMessageText(5, 8006, 103));
}

TEST_F(ElementSynchronousTest, AMotorShowsNoGeneratorModesAndReportsABadRotorIndicator) {
  ChooseMachine(1, 11, 50, 2, 2);
  // The first argument is the use: 1 opens a motor here, where the generator tests pass 2.
  TElementSynchronousForm *motor = Open(1, 1, TElementMainForm::ModeNew);
  ASSERT_NE(motor, nullptr);
  EXPECT_FALSE(ShownOnItsPage(motor, "RadioGroup_gType"));
  // The bad indicator is reported while the form opens, but the form stays open and falls back to
  // the first rotor choice, as the next check shows.
  EXPECT_EQ(LastBox(),
            "Invalid rotor impedance value (RotorInd) in TElementSynchronousForm.UpdateSyncLibraryFields");
  EXPECT_TRUE(Control(motor, "RadioGroup_Rot")->findChildren<QRadioButton *>().front()->isChecked());
}

TEST_F(ElementSynchronousTest, TheStepUpTransformerTakesItsWindingsNeutralsAndMustFitTheBusbar) {
  int count = 0;
  // The network winding may differ somewhat from the 11 kV busbar: 12 / 11 is about 1.09 and is
  // accepted, 13.2 / 11 is 1.2 and is refused.
  const struct {
    const char *Name;
    double NetworkKV;
    int Connection1, Connection2;
    bool Okay;
  } cases[] = {{"12 kV on 11 kV, YN/D", 12, WdgYN, WdgD, true}, {"13.2 kV on 11 kV", 13.2, WdgD, WdgD, false}};
  int seq = 1;
  for (const auto &c : cases) {
    // The machine is rated 6.6 kV on an 11 kV busbar, matching winding 2 of the step-up
    // transformer, so it is the network winding that has to fit the busbar.
    ChooseMachine(seq, 6.6);
    TElementSynchronousForm *form = NewGenerator(seq);
    ASSERT_NE(form, nullptr) << c.Name;
    Type(form, "DBEdit_Desc1", "1");
    // This choice replaces the machine's key as the next one to be picked, so it must come after
    // the form has opened and before the tick that starts the transformer selection. Adding 10
    // keeps these key numbers apart from the machine keys.
    ChooseStepUp(10 + seq, c.NetworkKV, c.Connection1, 6.6, c.Connection2);
    Boxes.Clear();
    Tick(form, "TransCheckBox");
    EXPECT_EQ(form->StepUpState(), TChildState::New) << c.Name;
    EXPECT_EQ(Control<QLineEdit>(form, "DBEdit_TransNumCcts")->text(), "1") << c.Name;
    // Only a YN winding brings a neutral earth with it. Winding 2 is a delta in both cases and
    // must have none.
    EXPECT_EQ(form->WindingNeutral(1).Earthed(), c.Connection1 == WdgYN) << c.Name;
    EXPECT_FALSE(form->WindingNeutral(2).Earthed()) << c.Name;
    Boxes.Clear();
    EXPECT_EQ(form->SpecificDataOkay(), c.Okay) << c.Name << ": " << qPrintable(LastBox());
    if (!c.Okay)
      EXPECT_EQ(LastBox(), GetMessageText(5, 8012, 94)) << c.Name;
    if (c.Okay) {
      // Two neutral earths made on the open form take numbers of their own: winding 1's came
      // with the key, the machine's after it; the machine's is chained first.
      Tick(form, "NECheckBox");
      EXPECT_EQ(form->WindingNeutral(1).SeqNo(), 1);
      EXPECT_EQ(form->MachineNeutral().SeqNo(), 2);
      Click(form, "Button_Accept");
      ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
      const std::vector<std::pair<int, int>> chain{
          {2052, seq}, {2089, seq}, {2090, seq}, {tcNeutralEarth, 2}, {tcNeutralEarth, 1}};
      EXPECT_EQ(Chain(seq), chain);
      // INTVAL3 of a winding row holds the number of its neutral earth, here 1, and 0 for the
      // delta winding that has none.
      EXPECT_EQ(Row(2089, seq, "INTVAL3").toInt(), form->WindingNeutral(1).SeqNo());
      EXPECT_EQ(Row(2090, seq, "INTVAL3").toInt(), 0);
      EXPECT_EQ(Row(2089, seq, "INTVAL1").toInt(), WdgYN);
      // Parent links differ from the chain order: the transformer belongs to the machine, but its
      // windings belong to the transformer, although all of them hang in the machine's single
      // chain.
      EXPECT_EQ(Row(2052, seq, "PARENTTC").toInt(), tcSynchronousMachine);
      EXPECT_EQ(Row(2090, seq, "PARENTTC").toInt(), 2052);
    } else {
      form->CloseWithResult(false);
    }
    ++seq;
    (void)count;
  }
}

TEST_F(ElementSynchronousTest, ACableAskedAwayLeavesNoRowAndASavedOneIsKeptRemoved) {
  ChooseMachine(1, 11);
  TElementSynchronousForm *form = NewGenerator();
  ASSERT_NE(form, nullptr);
  Type(form, "DBEdit_Desc1", "1");
  const int32_t cable = ChooseCable(5, 11);
  Tick(form, "CableCheckBox");
  EXPECT_EQ(Control<QTabWidget>(form, "PageControl1")->currentWidget(), Control(form, "TabSheet2"));
  Tick(form, "CableCheckBox");
  // Unticked before anything was stored, the cable goes back to Absent, so accept has no row to
  // write or mark for it.
  EXPECT_EQ(form->Cable().State(), TChildState::Absent);
  Tick(form, "CableCheckBox");
  Type(form, "DBEdit_Cable_NumCcts", "2");
  Type(form, "DBEdit_Cable_Length", "0.3");
  Click(form, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
  // Ticking three times must still leave exactly one cable row.
  EXPECT_EQ(Chain(1), (std::vector<std::pair<int, int>>{{2051, 1}}));
  EXPECT_EQ(Row(2051, 1, "KEY1CODE").toInt(), cable);

  TElementSynchronousForm *edit = Open(2, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Cable().State(), TChildState::Live);
  Tick(edit, "CableCheckBox");
  // Ticked again on the open form, the saved cable comes back afresh: the cable defaults
  // (1 circuit of 1 km) and no key (none is chosen when the selection opens).
  ChosenKey = 0;
  Tick(edit, "CableCheckBox");
  EXPECT_EQ(edit->Cable().State(), TChildState::Live);
  EXPECT_EQ(edit->Cable().KeyCode(), 0);
  EXPECT_EQ(edit->Cable().Circuits(), 1);
  EXPECT_EQ(edit->Cable().Length(), 1.0);
  Tick(edit, "CableCheckBox");
  // The state is Removed here and not Absent because a stored row exists that accept has to mark.
  EXPECT_EQ(edit->Cable().State(), TChildState::Removed);
  // The new neutral is chained after the unchanged saved cable, the chain's tail.
  Tick(edit, "NECheckBox");
  Click(edit, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
  // A removed child keeps its row with RECTYPE -1 and also its place in the chain, so the links
  // that run through it stay intact.
  EXPECT_EQ(Row(2051, 1, "RECTYPE").toInt(), -1);
  EXPECT_EQ(Chain(1), (std::vector<std::pair<int, int>>{{2051, 1}, {tcNeutralEarth, 1}}));
  int neutral = 0;
  EXPECT_TRUE(edit->FindNeutralEarth(tcSynchronousMachine, 1, tcSynchronousMachine, neutral));
  EXPECT_EQ(neutral, 1);
}

TEST_F(ElementSynchronousTest, APastedMachineCopiesItsSevenChildrenChained) {
  const int32_t machine = ChooseMachine(1, 6.6);
  const int32_t stepUp = ChooseStepUp(2, 11, WdgYN, 6.6, WdgYN);
  // The cable runs from the transformer to the 11 kV busbar.
  const int32_t cable = ChooseCable(3, 11);
  AddStored(tcSynchronousMachine, 1, "G1",
            {{"INTVAL1", 2}, {"INTVAL2", 1}, {"INTVAL4", 1}, {"INTVAL6", 2}, {"REALVAL1", 1.0}, {"BUSBAR1", 3},
             {"LIBKEY1", "KEY1"}, {"KEY1LIB", 1}, {"KEY1CODE", machine}, {"CHILDTC", tcNeutralEarth}, {"CHILDSEQ", 4}});
  // The source chain runs from neutral 4 to the cable 2051, the transformer 2052, windings 2089
  // and 2090, and then neutrals 5 and 6; the last has no child link and ends it. This order
  // differs on purpose from the one the form writes, so a copy that merely repeated the links
  // would fail.
  const std::tuple<int, int, TValues> source[] = {
      {tcNeutralEarth, 4, {{"PARENTTC", tcSynchronousMachine}, {"REALVAL1", 1.0}, {"CHILDTC", 2051}, {"CHILDSEQ", 1}}},
      {2051, 1, {{"PARENTTC", 8}, {"INTVAL1", 2}, {"REALVAL1", 0.3}, {"INTVAL3", 1}, {"LIBKEY1", "CABLE3"},
                 {"KEY1LIB", 1}, {"KEY1CODE", cable}, {"CHILDTC", 2052}, {"CHILDSEQ", 1}}},
      {2052, 1, {{"PARENTTC", 8}, {"INTVAL1", 1}, {"INTVAL2", 2}, {"LIBKEY1", "KEY2"}, {"KEY1LIB", 1},
                 {"KEY1CODE", stepUp}, {"CHILDTC", 2089}, {"CHILDSEQ", 1}}},
      {2089, 1, {{"PARENTTC", 2052}, {"INTVAL1", WdgYN}, {"INTVAL3", 5}, {"CHILDTC", 2090}, {"CHILDSEQ", 1}}},
      {2090, 1, {{"PARENTTC", 2052}, {"INTVAL1", WdgYN}, {"INTVAL3", 6}, {"CHILDTC", tcNeutralEarth}, {"CHILDSEQ", 5}}},
      {tcNeutralEarth, 5, {{"PARENTTC", 2089}, {"REALVAL2", 2.0}, {"CHILDTC", tcNeutralEarth}, {"CHILDSEQ", 6}}},
      {tcNeutralEarth, 6, {{"PARENTTC", 2090}, {"REALVAL1", 3.0}}}};
  for (const auto &[tc, seq, values] : source) {
    // All the children carry the parent number 1, so it is added here once instead of in each row
    // above.
    TValues all{{"PARENTSEQ", 1}};
    all.insert(all.end(), values.begin(), values.end());
    AddElement(tc, seq, "", all);
  }
  // The paste reads the machine to copy from this shared record, so it must be filled before the
  // form is opened.
  ElementCopySource() = {Net, State, tcSynchronousMachine, 1};
  TElementSynchronousForm *form = Open(2, 2, TElementMainForm::ModePaste);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
  EXPECT_TRUE(Control<QCheckBox>(form, "CableCheckBox")->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(form, "TransCheckBox")->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(form, "NECheckBox")->isChecked());
  Click(form, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
  // New neutral earths above the highest, 6: the machine's, then winding 1's and 2's.
  const std::vector<std::pair<int, int>> chain{{2052, 2}, {2089, 2}, {2090, 2}, {2051, 2},
                                               {tcNeutralEarth, 7}, {tcNeutralEarth, 8}, {tcNeutralEarth, 9}};
  // The copy is chained in the form's own order, transformer first and neutrals last, whatever the
  // order of the source.
  EXPECT_EQ(Chain(2), chain);
  EXPECT_EQ(Row(2051, 2, "KEY1CODE").toInt(), cable);
  EXPECT_EQ(Row(2052, 2, "KEY1CODE").toInt(), stepUp);
  // References are renumbered along with the rows: winding 1 pointed to neutral 5 and its copy
  // must point to 8, winding 2 goes from 6 to 9. A reference left at 5 would tie the copy to the
  // original's earth.
  EXPECT_EQ(Row(2089, 2, "INTVAL3").toInt(), 8);
  EXPECT_EQ(Row(2090, 2, "INTVAL3").toInt(), 9);
  // The 2.0 comes from source neutral 5, which proves that the values followed winding 1 and were
  // not mixed up with those of the other two neutrals.
  EXPECT_EQ(Row(tcNeutralEarth, 8, "REALVAL2").toDouble(), 2.0);
  EXPECT_EQ(Row(tcNeutralEarth, 9, "PARENTTC").toInt(), 2090);
  EXPECT_EQ(Row(tcNeutralEarth, 7, "PARENTSEQ").toInt(), 2);
}

TEST_F(ElementSynchronousTest, AFailedAcceptLeavesTheTableAsItWasAndTheFormOpen) {
  ChooseMachine(1, 11);
  QString table = WorkingTableName(TNetworkTableKind::ED, Net, State);
  // Counted before accept, as the baseline for both the failed and the successful attempt.
  const int rows = RowCount(table);
  TFailingTableWrites disk;
  TElementSynchronousForm *form = NewGenerator();
  ASSERT_NE(form, nullptr);
  Type(form, "DBEdit_Desc1", "1");
  ChooseCable(5, 11);
  Tick(form, "CableCheckBox");
  Tick(form, "NECheckBox");
  // This edit serves as a probe: it must still be in the form after the failed accept.
  Type(form, "DBEdit_Sync_Re", "2");
  // The failure is matched by file name, so the extension is added when the table name lacks it.
  disk.Fail(table.endsWith(".DB", Qt::CaseInsensitive) ? table : table + ".DB");
  Click(form, "Button_Accept");
  // The failure is lifted before the table is read and before the second accept.
  disk.Fail({});
  EXPECT_EQ(RowCount(table), rows);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Control<QLineEdit>(form, "DBEdit_Sync_Re")->text(), "2");
  EXPECT_FALSE(Boxes.Texts().empty());
  Boxes.Clear();
  // The same form is accepted again without retyping, so the failed attempt must not have left its
  // children in a state that stops them from being written or writes them twice.
  Click(form, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
  EXPECT_EQ(Chain(1), (std::vector<std::pair<int, int>>{{2051, 1}, {tcNeutralEarth, 1}}));
  // Three rows are added: the machine, its cable and its neutral earth.
  EXPECT_EQ(RowCount(table), rows + 3);
}

TEST_F(ElementSynchronousTest, TheStepUpKeysNameplatePageIsShownOnlyForAKeyEnteredFromANameplate) {
  ChooseMachine(1, 6.6);
  TElementSynchronousForm *form = NewGenerator();
  ASSERT_NE(form, nullptr);
  auto *tabs = Control<QTabBar>(form, "PageControl2");
  ChooseStepUp(11, 11, WdgD, 6.6, WdgYN);
  Tick(form, "TransCheckBox");
  EXPECT_FALSE(tabs->isTabVisible(0));
  EXPECT_EQ(tabs->currentIndex(), 1);
  // 12 MVA Dyn11 entered from its nameplate: Z+ 8 % at X/R 12, Z0 7 % at X0/R0 10.
  ChooseStepUp(12, 11, WdgD, 6.6, WdgYN,
               {{"INTVAL4", 1}, {"INTVAL5", 1}, {"REALVAL5", 8.0}, {"REALVAL6", 12.0}, {"REALVAL7", 7.0},
                {"REALVAL8", 10.0}, {"REALVAL9", 0.5}},
               -30);
  // A newly chosen key reaches the form only through another selection, which this handler starts.
  form->TransLibSelectButtonClick();
  EXPECT_TRUE(tabs->isTabVisible(0));
  EXPECT_EQ(tabs->tabText(0), "General");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(Control<QStackedWidget>(form, "WindingPages")->currentWidget(), Control(form, "Tab_Nameplate"));
  // The name combines delta winding 1, star winding 2 with its neutral brought out, and the clock
  // number of the -30 degree shift: 360 - 30 = 330, and 330 / 30 = 11.
  EXPECT_EQ(Control<QLabel>(form, "Lab_VectorGroup_val")->text(), "Dyn11");
  EXPECT_EQ(Control<QLabel>(form, "Lab_Z1_val")->text(), "8");
  EXPECT_EQ(Control<QLabel>(form, "Lab_X2R1_val")->text(), "12");
  EXPECT_EQ(Control<QLabel>(form, "Lab_Z0_val")->text(), "7");
  // Back to a key of winding values: the page goes and winding 1 is shown.
  ChooseStepUp(13, 11, WdgD, 6.6, WdgYN);
  form->TransLibSelectButtonClick();
  EXPECT_FALSE(tabs->isTabVisible(0));
  EXPECT_EQ(tabs->currentIndex(), 1);
}

TEST_F(ElementSynchronousTest, TheInertiaValueStandsUnderItsUnitsAndClearOfItsCaption) {
  const struct {
    int Units;
    int Caption; // 5/8007/n
  } cases[] = {{1, 88}, {4, 89}};
  int seq = 1;
  for (const auto &c : cases) {
    ChooseKey(tcSynchronousMachine, 2, seq,
              {{"REALVAL1", 10.0}, {"REALVAL3", 11.0}, {"REALVAL4", 50.0}, {"REALVAL22", 3.5}, {"INTVAL2", c.Units},
               {"INTVAL5", 2}});
    TElementSynchronousForm *form = NewGenerator(seq++);
    ASSERT_NE(form, nullptr);
    Control<QTabBar>(form, "TabSet1")->setCurrentIndex(TElementSynchronousForm::PageModel);
    QWidget *group = Control(form, "GroupBox_In");
    // Geometry is normally settled by a later event. Activating the layout now makes the x
    // positions read below current.
    group->layout()->activate();
    auto *caption = Control<QLabel>(form, "Label_Inertia_Descr");
    auto *value = Control<QLabel>(form, "Label_Inertia_Descr_Val");
    auto *units = Control<QComboBox>(form, "ComboBox_InertiaInd");
    EXPECT_EQ(caption->text(), GetMessageText(5, 8007, c.Caption));
    // The stored unit counts from 1 and the combo box index from 0, so unit 4 is index 3.
    EXPECT_EQ(units->currentIndex(), c.Units - 1);
    EXPECT_EQ(value->text(), "3.5");
    // The value lines up with the units box unless the caption reaches further, and then it starts
    // 8 pixels after the caption. With units at 100 and a caption at 10 that is 120 wide, the
    // result is max(100, 138) = 138.
    EXPECT_EQ(value->x(), std::max(units->x(), caption->x() + caption->sizeHint().width() + 8)) << c.Caption;
    form->CloseWithResult(false);
  }
}

namespace {

// A generator's box with its AVR symbol right of it and the governor's below that.
class TBoxGenerator : public TBoxMachine {
public:
  using TBoxMachine::TBoxMachine;
  // The base class adds the machine's own hotspots first. The two controller areas lie to the
  // right of the symbol and do not overlap: the AVR's covers y offsets 0 to 11 and the governor's
  // 12 to 23.
  void AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int a, int b,
                         THotspotCollection &hotspots) const override {
    TBoxMachine::AddSymbolHotspots(rec, header, a, b, hotspots);
    hotspots.SetHotspot(rec.Typecode, rec.SeqNo, hkAvrSymbol, rec.SymbolX + 30, rec.SymbolY, rec.SymbolX + 55,
                        rec.SymbolY + 11);
    hotspots.SetHotspot(rec.Typecode, rec.SeqNo, hkGovernorSymbol, rec.SymbolX + 30, rec.SymbolY + 12,
                        rec.SymbolX + 55, rec.SymbolY + 23);
  }
};

} // namespace

TEST_F(ElementSynchronousTest, OpenedFromAControllerSymbolTheFormShowsTheModelItsControllersWorkOn) {
  const int32_t machine = ChooseMachine(1, 11);
  // Handlers, element and graphics must all be in place before the window is opened again below,
  // so that it loads the machine with these hotspots.
  UseHandlers({{tcBusbar, Box()}, {tcSynchronousMachine, [](int32_t tc) { return std::make_unique<TBoxGenerator>(tc); }}});
  AddGraphics(tcBusbar, 3, {100, 500}, {{100, 500}, {300, 500}});
  AddElement(tcSynchronousMachine, 1, "G1",
             {{"INTVAL1", 2}, {"INTVAL2", 1}, {"INTVAL4", 1}, {"INTVAL6", 2}, {"REALVAL1", 1.0}, {"BUSBAR1", 3},
              {"LIBKEY1", "KEY1"}, {"KEY1LIB", 1}, {"KEY1CODE", machine}});
  AddGraphics(tcSynchronousMachine, 1, {200, 600}, {{200, 506}, {200, 600}});
  Window->close();
  // No event loop runs here, so deferred deletions are carried out by hand and the old window is
  // gone before the new one opens.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Window = DiagramWindowTest::Open();
  ASSERT_NE(Window, nullptr);
  // The hotspots are placed relative to the loaded record's symbol position, so the test reads it
  // from there instead of assuming the coordinates it wrote.
  const TDrawElementRec *rec = Window->Network()->DrawRecords->FindElement(tcSynchronousMachine, 1);
  ASSERT_NE(rec, nullptr);
  const QPoint symbol(rec->SymbolX, rec->SymbolY);
  // Offset (31, 1) falls in the AVR area, (31, 13) in the governor area, and (5, 5) lies left of
  // both, on the machine itself.
  const struct {
    const char *Name;
    QPoint At;
    int Page;
  } cases[] = {{"AVR", symbol + QPoint(31, 1), TElementSynchronousForm::PageModel},
               {"governor", symbol + QPoint(31, 13), TElementSynchronousForm::PageModel},
               {"machine", symbol + QPoint(5, 5), TElementSynchronousForm::PageData}};
  for (const auto &c : cases) {
    // The hit test leaves its result in the window, and the form opened next picks its page from
    // it, so this has to come before Open.
    Window->HitTest(Window->View().ToClient(c.At));
    ASSERT_NE(Window->HitItem(), nullptr) << c.Name;
    TElementSynchronousForm *form = Open(2, 1, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr) << c.Name;
    EXPECT_EQ(Control<QTabWidget>(form, "PageControl1")->currentWidget(), Control(form, "TabSheet1")) << c.Name;
    EXPECT_EQ(Control<QTabBar>(form, "TabSet1")->currentIndex(), c.Page) << c.Name;
    // The tab row and the page stack are separate widgets, so both are checked to prove that they
    // moved together.
    EXPECT_EQ(Control<QStackedWidget>(form, "Notebook1")->currentIndex(), c.Page) << c.Name;
    form->CloseWithResult(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ElementSynchronousTest, ViewedNothingOnTheMachinesPagesCanBeChanged) {
  ChooseMachine(1, 6.6);
  TElementSynchronousForm *form = NewGenerator();
  ASSERT_NE(form, nullptr);
  Type(form, "DBEdit_Desc1", "1");
  ChooseCable(5, 11);
  Tick(form, "CableCheckBox");
  ChooseStepUp(11, 11, WdgYN, 6.6, WdgD);
  Tick(form, "TransCheckBox");
  Tick(form, "NECheckBox");
  Click(form, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
  // Edit mode runs first as a control. It proves that the scan does find enabled buttons on these
  // pages; without it, an empty list in view mode could just mean that nothing was scanned.
  for (const uint8_t mode : {TElementMainForm::ModeEdit, TElementMainForm::ModeView}) {
    TElementSynchronousForm *shown = Open(2, 1, mode);
    ASSERT_NE(shown, nullptr);
    QStringList usable;
    // The scan covers buttons, check boxes and radio buttons on the five sheets. Library view
    // buttons are left out because they may stay enabled in view mode.
    for (const char *sheet : {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5"})
      for (QAbstractButton *button : Control(shown, sheet)->findChildren<QAbstractButton *>())
        if (button->isEnabled() && !button->objectName().startsWith("Button_LibView") &&
            !qobject_cast<QTabBar *>(button->parentWidget())) // a tab row's scroll arrows
          usable << button->objectName();
    if (mode == TElementMainForm::ModeView) {
      EXPECT_TRUE(usable.isEmpty()) << qPrintable(usable.join(' '));
    } else {
      for (const char *name : {"Button_LibSelect", "CableCheckBox", "TransCheckBox", "NECheckBox", "TransLibSelectButton",
                               "Radio_Voltage"})
        EXPECT_TRUE(usable.contains(name)) << name;
    }
    shown->CloseWithResult(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Accept writes the machine, its children and their chain links in one transaction: a disk that
// fails at any one step of its commits never leaves part of them. Either the table is as it was
// and the form open with its edits, to be accepted again, or all is stored and chained.
TEST_F(ElementSynchronousTest, AFailureAtAnyStepOfAcceptLeavesNoPartOfTheMachineStored) {
  const int32_t machine = ChooseMachine(1, 11);
  const int32_t cable = ChooseCable(5, 11);
  const QString table = WorkingTableName(TNetworkTableKind::ED, Net, State);
  int failed = 0;
  // Pass n makes the nth step fail. The loop ends at the first pass whose accept finishes without
  // reaching its step, and 200 is only an upper limit.
  for (int step = 1; step <= 200; ++step) {
    SCOPED_TRACE(step);
    // Taken anew in each pass, because a pass that stores its machine raises the count for the
    // next.
    const int rows = RowCount(table);
    TFailingTableWrites disk;
    // The previous pass left the cable as the chosen key, so the machine's is restored before the
    // form opens and asks for one.
    ChosenKey = machine;
    ChosenName = "KEY1";
    // The step doubles as the machine number, so a machine stored in an earlier pass cannot clash
    // with this one.
    TElementSynchronousForm *form = NewGenerator(step);
    ASSERT_NE(form, nullptr);
    Type(form, "DBEdit_Desc1", "1");
    ChosenKey = cable;
    ChosenName = "CABLE5";
    Tick(form, "CableCheckBox");
    Tick(form, "NECheckBox");
    Type(form, "DBEdit_Sync_Re", "2");
    Boxes.Clear();
    disk.FailAt(step);
    Click(form, "Button_Accept");
    // Read before the failure is switched off, so that it tells whether this accept got as far as
    // the chosen step.
    const bool reached = disk.Failed();
    disk.FailAt(0);
    // An unchanged row count means that nothing was stored. That is acceptable only if the failure
    // was really hit, and the form must then still be open with its edit and a message.
    if (RowCount(table) == rows) {
      EXPECT_TRUE(reached);
      EXPECT_TRUE(form->isVisible());
      EXPECT_EQ(Control<QLineEdit>(form, "DBEdit_Sync_Re")->text(), "2");
      EXPECT_FALSE(Boxes.Texts().empty());
      ++failed;
      form->CloseWithResult(false);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      continue;
    }
    // A late failure can still end with everything stored, so this branch demands the full set of
    // three rows whether or not the step was reached.
    EXPECT_EQ(RowCount(table), rows + 3);
    const std::vector<std::pair<int, int>> chain = Chain(step);
    // Asserted and not merely expected, because the lines below index into the chain.
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0], std::make_pair(2051, step));
    // Only the type is checked, since the neutral's number depends on how many earlier passes
    // stored one.
    EXPECT_EQ(chain[1].first, tcNeutralEarth);
    if (!reached)
      break; // every step has failed once
  }
  // Guards against a run in which no failure ever took effect: the loop would then stop after its
  // first pass with all other checks met.
  EXPECT_GT(failed, 0);
}
