/*
 * Checks how the synchronous machine form handles its AVR, governor, synchronising switch and
 * mechanical load. Tests create library keys with the simulation blocks they need, store machines
 * that refer to those keys, open the form and then compare its working record, the stored record,
 * the labels and the message texts. Choosing a key also sets what the next selection button
 * returns, so the order of storing a machine and choosing a controller matters. Tests that pick on
 * the diagram or look at drawn records must call Reopen after adding their elements. Loops close
 * and delete the form at the end of a pass so that the next one starts afresh.
 */
#include "elementforms/ElementSimulationInterface.h"
#include "elementforms/ElementSynchronous.h"

#include "foundation/BlobRoutines.h"
#include "foundation/MessageTable.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"
#include "tests/support/DiagramPick.h"
#include "tests/support/SimModelRecords.h"
#include "tests/support/SynchronousMachineFixture.h"
#include "transient/models/SimBlocks.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabBar>

#include <functional>

#include <gtest/gtest.h>

// The data and sequence pages are open whatever the model. The model, AVR and governor pages need
// Park's model, and the synchronising page needs both conditions, so either one alone leaves it
// disabled.
TEST(SynchronousTabs, ControllerPagesNeedTheParksModelAndTheSwitchPageASynchronisingModel) {
  const struct {
    int Page;
    bool Parks, Synchronising, Enabled;
  } cases[] = {
      {TElementSynchronousForm::PageData, false, false, true},
      {TElementSynchronousForm::PageSequence, false, false, true},
      {TElementSynchronousForm::PageModel, false, true, false},
      {TElementSynchronousForm::PageModel, true, false, true},
      {TElementSynchronousForm::PageAvr, false, false, false},
      {TElementSynchronousForm::PageAvr, true, false, true},
      {TElementSynchronousForm::PageGovernor, true, false, true},
      {TElementSynchronousForm::PageSynchronising, true, false, false},
      {TElementSynchronousForm::PageSynchronising, false, true, false},
      {TElementSynchronousForm::PageSynchronising, true, true, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SynchronousTabEnabled(c.Page, c.Parks, c.Synchronising), c.Enabled)
        << c.Page << " " << c.Parks << " " << c.Synchronising;
}

// Generators on busbar 3 with the Park's-equations model; AVR and governor keys whose models are
// made of the blocks a test gives.
class SynchronousControllersTest : public ElementSynchronousTest {
protected:
  // The code names are loaded after the base fixture is set up and freed after it is torn down, so
  // they are still there while the base tears down.
  void SetUp() override {
    ElementSynchronousTest::SetUp();
    LoadSimulationCodeNames();
  }
  void TearDown() override {
    ElementSynchronousTest::TearDown();
    FreeSimulationCodeNames();
  }
  // A controller key (12 AVR, 13 governor) of the blocks given, chosen by the next selection.
  int32_t ChooseController(int typecode, int keyId, const std::vector<TRecObj> &blocks) {
    // The blob holds the number of blocks along with the blocks. The value returned is the key
    // code that tests put in KEY2CODE for an AVR or KEY3CODE for a governor.
    return ChooseKey(typecode, 0, keyId, {{"EXTRADATA1", ModelBlob(BlockCount(blocks), blocks)}, {"VERSION", 13.0}});
  }
  // A generator in mode 1 on busbar 3 with its key and the values given, drawn below the
  // busbar; the selection is left choosing nothing.
  void StoredMachine(int seq, const TValues &more, int use = 2) {
    // This must come before the values are built, because it also sets the ChosenName stored in
    // LIBKEY1.
    const int32_t machine = ChooseMachine(100 + seq, 11);
    // INTVAL1 is 2 for a generator and 1 for a motor, and INTVAL6 is 2 for Park's model. LIBKEY1,
    // KEY1LIB and KEY1CODE together refer to the machine key just made.
    TValues values{{"INTVAL1", use},  {"INTVAL2", 1}, {"INTVAL4", 1},          {"INTVAL6", 2}, {"REALVAL1", 1.0},
                   {"REALVAL3", 1.0}, {"BUSBAR1", 3}, {"LIBKEY1", ChosenName}, {"KEY1LIB", 1}, {"KEY1CODE", machine}};
    values.insert(values.end(), more.begin(), more.end());
    AddElement(tcSynchronousMachine, seq, QString("G%1").arg(seq), values);
    // Spreads the machines along busbar 3, which Reopen draws from x 100 to 300: machine 1 lies at
    // 130 and machine 5 at 210. A number above 9 would fall beyond its end.
    const int x = 110 + 20 * seq;
    AddGraphics(tcSynchronousMachine, seq, {x, 600}, {{x, 506}, {x, 600}});
    // A test whose form should select a controller must therefore call ChooseController after
    // storing the machine, not before.
    ChosenKey = 0;
  }
  // The window opened again drawing busbar 3 and the machines and bus sections the tests added.
  void Reopen() {
    // Handlers and busbar graphics must be in place before the window opens, since it draws from
    // them.
    UseHandlers({{tcBusbar, Box()}, {tcBusSection, Box()}, {tcSynchronousMachine, Box()}});
    AddGraphics(tcBusbar, 3, {100, 500}, {{100, 500}, {300, 500}});
    Window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The qualified name is needed because Open in this fixture opens a machine form, not the
    // diagram window.
    Window = DiagramWindowTest::Open();
    // A failed assertion leaves this helper but not the calling test.
    ASSERT_NE(Window, nullptr);
  }
  // Reads the record the form is editing, which shows changes before they are accepted; Stored
  // reads what was saved.
  int Field(TElementSynchronousForm *form, const char *field) {
    return form->ElementTable()->FieldByName(field).AsInteger();
  }
  // Clearing first means the result holds just the messages of this Accept. An empty result means
  // that no box was shown.
  static std::vector<QString> Accept(TElementSynchronousForm *form, TRecordedMessageBoxes &boxes) {
    boxes.Clear();
    Click(form, "Button_Accept");
    return boxes.Texts();
  }
};

TEST_F(SynchronousControllersTest, ChoosingAnAvrNamesItsBusbarAndOffersTheLoadFlowARemoteOne) {
  const QString question = "The AVR is controlling a remote busbar. Would you like Loadflow to control the voltage "
                           "at that busbar?";
  // INTVAL7 is the busbar the AVR controls and INTVAL16 tells whether the load flow controls it
  // too. With 0 or the machine's own busbar 3, INTVAL7 ends as 3 without a question. With busbar 1
  // it stays 1, and the answer decides INTVAL16.
  const struct {
    const char *Name;
    int Controlled;        // INTVAL7 before
    TMessageButton Answer; // mbNone: no question expected
    int ControlledAfter, LoadFlowControl;
  } cases[] = {{"none named", 0, mbNone, 3, 0},
               {"its own named", 3, mbNone, 3, 0},
               {"another named, Yes", 1, mbYes, 1, 1},
               {"another named, No", 1, mbNo, 1, 0}};
  int seq = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    StoredMachine(++seq, {{"INTVAL7", c.Controlled}});
    TElementSynchronousForm *form = Open(2, seq, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr);
    // Has to follow StoredMachine, which resets the choice to nothing; the click below takes this
    // key.
    ChooseController(tcAvr, 10 + seq, Block(InputBlock, "V", SensedVoltage));
    Boxes.Clear();
    // An answer is queued just where a question is expected, so none is left over for a later box.
    if (c.Answer != mbNone)
      Boxes.QueueAnswer(c.Answer);
    Click(form, "Button_AVR_Select");
    EXPECT_EQ(Boxes.Texts(), c.Answer != mbNone ? std::vector<QString>{question} : std::vector<QString>{});
    EXPECT_EQ(Field(form, "INTVAL7"), c.ControlledAfter);
    EXPECT_EQ(Field(form, "INTVAL16"), c.LoadFlowControl);
    EXPECT_EQ(Control<QCheckBox>(form, "Chk_CtrlRemoteBus")->isChecked(), c.LoadFlowControl == 1);
    EXPECT_EQ(Control<QLabel>(form, "Label_AVR_Val")->text(), ChosenName);
    // Busbar 1 is shown as BUS11 and the machine's own busbar 3 as GEN11.
    EXPECT_EQ(Control<QLabel>(form, "Label_CtrlBus_valAVR")->text(), c.ControlledAfter == 1 ? "BUS11" : "GEN11");
    // Closes the form without accepting; the deletion is then carried out at once, before the next
    // pass opens another form.
    form->CloseWithResult(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// INTVAL7 serves both the load flow's remote control and the AVR. Ending the remote control may
// therefore clear it just when no AVR key still depends on it.
TEST_F(SynchronousControllersTest, UntickingRemoteControlKeepsTheBusbarOnlyForAnAvr) {
  const int32_t avr = ChooseController(tcAvr, 10, Block(InputBlock, "V", SensedVoltage));
  const struct {
    bool Avr;
    int ControlledAfter;
  } cases[] = {{false, 0}, {true, 1}};
  int seq = 0;
  for (const auto &c : cases) {
    TValues values{{"INTVAL7", 1}, {"INTVAL16", 1}};
    if (c.Avr)
      values.insert(values.end(), {{"KEY2LIB", 1}, {"KEY2CODE", avr}, {"LIBKEY2", "AVR10"}});
    StoredMachine(++seq, values);
    TElementSynchronousForm *form = Open(2, seq, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Control<QLabel>(form, "Label_CtrlBus_valRemote")->text(), "BUS11") << c.Avr;
    // The box starts ticked because INTVAL16 is stored as 1, so one click unticks it.
    Control<QCheckBox>(form, "Chk_CtrlRemoteBus")->click();
    EXPECT_EQ(Field(form, "INTVAL16"), 0) << c.Avr;
    EXPECT_EQ(Field(form, "INTVAL7"), c.ControlledAfter) << c.Avr;
    // The remote label goes blank in both cases, even where INTVAL7 still holds busbar 1 for the
    // AVR.
    EXPECT_EQ(Control<QLabel>(form, "Label_CtrlBus_valRemote")->text(), "") << c.Avr;
    EXPECT_FALSE(Control(form, "But_CtrlRemoteBusSelect")->isEnabled()) << c.Avr;
    form->CloseWithResult(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(SynchronousControllersTest, VoltageBehindReactanceGreysTheControllerPagesAndDropsTheSymbolsKeepingTheKeys) {
  const int32_t avr = ChooseController(tcAvr, 10, Block(InputBlock, "V", SensedVoltage));
  // The input from the synchronising switch is what makes this a synchronising model, so the last
  // page starts enabled as well.
  const int32_t governor = ChooseController(tcGovernor, 11, Block(InputBlock, "S", SyncSwitchClosed));
  StoredMachine(1, {{"INTVAL7", 3},
                    {"INTVAL8", 1},
                    {"KEY2LIB", 1},
                    {"KEY2CODE", avr},
                    {"LIBKEY2", "AVR10"},
                    {"KEY3LIB", 1},
                    {"KEY3CODE", governor},
                    {"LIBKEY3", "GOV11"}});
  Reopen();
  TDrawElementRec *drawn = Window->Network()->DrawRecords->FindElement(tcSynchronousMachine, 1);
  ASSERT_NE(drawn, nullptr);
  // Set by hand, so that the zeros expected later must come from the form's check and not from the
  // drawing's starting state.
  drawn->AvrFlag = drawn->GovernorFlag = 1;
  TElementSynchronousForm *form = Open(2, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  auto *tabs = Control<QTabBar>(form, "TabSet1");
  // The loop relies on the page numbers from PageModel to PageSynchronising being consecutive.
  for (int page = TElementSynchronousForm::PageModel; page <= TElementSynchronousForm::PageSynchronising; ++page)
    EXPECT_TRUE(tabs->isTabEnabled(page)) << page;
  // Stands on a page about to be disabled, so that the form has to move to the data page by
  // itself.
  tabs->setCurrentIndex(TElementSynchronousForm::PageGovernor);
  Control<QRadioButton>(form, "Radio_Voltage")->click();
  for (int page = TElementSynchronousForm::PageModel; page <= TElementSynchronousForm::PageSynchronising; ++page)
    EXPECT_FALSE(tabs->isTabEnabled(page)) << page;
  EXPECT_EQ(tabs->currentIndex(), TElementSynchronousForm::PageData);
  // Asking for a disabled page by code must end on the data page too.
  tabs->setCurrentIndex(TElementSynchronousForm::PageAvr);
  EXPECT_EQ(tabs->currentIndex(), TElementSynchronousForm::PageData);
  // The machine's key holds the Park's data, so the simpler model is accepted too.
  Boxes.Clear();
  EXPECT_TRUE(form->SpecificDataOkay()) << qPrintable(LastBox());
  EXPECT_EQ(drawn->AvrFlag, 0);
  EXPECT_EQ(drawn->GovernorFlag, 0);
  // Only the drawn flags follow the model. The keys and the sensed busbar stay in the record, so
  // going back to Park's model below can set both flags to 1 without a new selection.
  EXPECT_EQ(Field(form, "KEY2CODE"), avr);
  EXPECT_EQ(Field(form, "KEY3CODE"), governor);
  EXPECT_EQ(Field(form, "INTVAL8"), 1);
  Control<QRadioButton>(form, "Radio_Parks")->click();
  EXPECT_TRUE(form->SpecificDataOkay()) << qPrintable(LastBox());
  EXPECT_EQ(drawn->AvrFlag, 1);
  EXPECT_EQ(drawn->GovernorFlag, 1);
}

// Park's model chosen for a machine without an AVR leaves the busbar whose voltage the load
// flow controls from it.
TEST_F(SynchronousControllersTest, ParksModelWithoutAnAvrKeepsTheLoadFlowsRemoteBusbar) {
  StoredMachine(1, {{"INTVAL7", 1}, {"INTVAL16", 1}});
  Reopen();
  TElementSynchronousForm *form = Open(2, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  // The machine already has Park's model, so the form is switched away first to make choosing it a
  // real change.
  Control<QRadioButton>(form, "Radio_Voltage")->click();
  Control<QRadioButton>(form, "Radio_Parks")->click();
  EXPECT_EQ(Field(form, "INTVAL6"), 2);
  EXPECT_EQ(Field(form, "KEY2CODE"), 0);
  // Still the remote busbar 1: with no AVR key, choosing Park's model must not put the machine's
  // own busbar 3 here.
  EXPECT_EQ(Field(form, "INTVAL7"), 1);
  EXPECT_EQ(Field(form, "INTVAL16"), 1);
}

TEST_F(SynchronousControllersTest, PickingAnotherBusSectionClearsTheGeneratorSideAndTheSaveWaitsForOne) {
  const int32_t governor = ChooseController(tcGovernor, 11, Block(InputBlock, "S", SyncSwitchClosed));
  // The bus sections differ in their ends: BS1 joins busbars 1 and 3, BS2 joins 2 and 1. Busbar 1
  // changes from the first side to the second, so a side kept by position or by number would be
  // noticed.
  AddElement(tcBusSection, 1, "BS1", {{"BUSBAR1", 1}, {"BUSBAR2", 3}});
  AddGraphics(tcBusSection, 1, {150, 200}, {{150, 106}, {150, 500}});
  AddElement(tcBusSection, 2, "BS2", {{"BUSBAR1", 2}, {"BUSBAR2", 1}});
  AddGraphics(tcBusSection, 2, {250, 200}, {{250, 300}, {250, 106}});
  // INTVAL14 is the synchronising bus section and INTVAL15 the busbar on its generator side, here
  // busbar 3 of BS1. The governor key is what enables the page.
  StoredMachine(1, {{"INTVAL14", 1}, {"INTVAL15", 3}, {"KEY3LIB", 1}, {"KEY3CODE", governor}, {"LIBKEY3", "GOV11"}});
  Reopen();
  TElementSynchronousForm *form = Open(2, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(Control<QTabBar>(form, "TabSet1")->isTabEnabled(TElementSynchronousForm::PageSynchronising));
  auto *side1 = Control<QRadioButton>(form, "Rb_SynchSwBus1");
  auto *side2 = Control<QRadioButton>(form, "Rb_SynchSwBus2");
  EXPECT_EQ(Control<QLabel>(form, "Lab_SynchSw_val")->text(), "BS1");
  EXPECT_EQ(side1->text(), "BUS11");
  EXPECT_EQ(side2->text(), "GEN11");
  // The buttons follow BUSBAR1 and BUSBAR2 of the bus section, so a stored INTVAL15 of 3 ticks the
  // second one.
  EXPECT_TRUE(side2->isChecked());
  // The same bus section again: nothing changes.
  Click(form, "But_SelSynchSw");
  // Completes the selection the button started, by clicking the element in the window that Reopen
  // opened.
  PickOnDiagram(*Window, tcBusSection, 1);
  EXPECT_EQ(Field(form, "INTVAL14"), 1);
  EXPECT_EQ(Field(form, "INTVAL15"), 3);
  EXPECT_TRUE(side2->isChecked());
  // Choosing the bus section already stored must not mark the form as edited, nor lose the side
  // chosen.
  EXPECT_FALSE(form->DataChangedFlag());
  // Another: no side until one is chosen, and the save waits for it.
  Click(form, "But_SelSynchSw");
  PickOnDiagram(*Window, tcBusSection, 2);
  EXPECT_EQ(Field(form, "INTVAL14"), 2);
  EXPECT_EQ(Field(form, "INTVAL15"), 0);
  // Both buttons must be off, or the form would show a side while INTVAL15 is 0.
  EXPECT_FALSE(side1->isChecked() || side2->isChecked());
  EXPECT_EQ(side1->text(), "BUS33");
  Type(form, "DBEdit_Nt", "synchronised at BS2");
  EXPECT_EQ(Accept(form, Boxes), std::vector<QString>{"A synchronising bus section switch has been selected. Please "
                                                      "choose the generator side busbar."});
  EXPECT_EQ(Control<QTabBar>(form, "TabSet1")->currentIndex(), TElementSynchronousForm::PageSynchronising);
  side2->click();
  // The second side of BS2 is busbar 1, so INTVAL15 takes the busbar's number and not the position
  // of the button.
  EXPECT_EQ(Field(form, "INTVAL15"), 1);
  EXPECT_TRUE(Accept(form, Boxes).empty()) << qPrintable(LastBox());
  EXPECT_EQ(Stored(tcSynchronousMachine, 1, "INTVAL14").toInt(), 2);
  EXPECT_EQ(Stored(tcSynchronousMachine, 1, "INTVAL15").toInt(), 1);
}

TEST_F(SynchronousControllersTest, EachControllerCheckRefusesOnItsPage) {
  const int32_t avr = ChooseController(tcAvr, 10, Block(InputBlock, "V", SensedVoltage));
  // Unlike the governors above, this one has a sensed voltage as input, so it needs a sensed
  // busbar to be chosen.
  const int32_t governor = ChooseController(tcGovernor, 11, Block(InputBlock, "V", SensedVoltage));
  // Each case leaves one thing wrong. The first names busbar 9, which is not there, but does give
  // the sensed busbar in INTVAL8; the second has a valid INTVAL7 and no INTVAL8. The last has no
  // AVR key, so the remote control of the load flow is what gets refused.
  const struct {
    const char *Name;
    TValues Values;
    QString Message;
    int Page;
  } cases[] = {
      {"the AVR's busbar gone",
       {{"KEY2LIB", 1}, {"KEY2CODE", avr}, {"LIBKEY2", "AVR10"}, {"INTVAL7", 9}, {"INTVAL8", 1}},
       GetMessageText(5, 8006, 99),
       TElementSynchronousForm::PageAvr},
      {"the AVR's sensed busbar not chosen",
       {{"KEY2LIB", 1}, {"KEY2CODE", avr}, {"LIBKEY2", "AVR10"}, {"INTVAL7", 3}},
       "Please select the sensed busbar.",
       TElementSynchronousForm::PageAvr},
      {"the governor's sensed busbar not chosen",
       {{"KEY3LIB", 1}, {"KEY3CODE", governor}, {"LIBKEY3", "GOV11"}},
       "Please select the sensed busbar.",
       TElementSynchronousForm::PageGovernor},
      {"the remote busbar gone",
       {{"INTVAL16", 1}, {"INTVAL7", 9}},
       "You have chosen to control voltage a remote busbar. Please choose the remote busbar.",
       TElementSynchronousForm::PageData},
  };
  int seq = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    StoredMachine(++seq, c.Values);
    TElementSynchronousForm *form = Open(2, seq, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr);
    // No case expects the sequence page, so ending on the expected page shows that the refusal
    // moved there.
    Control<QTabBar>(form, "TabSet1")->setCurrentIndex(TElementSynchronousForm::PageSequence);
    Type(form, "DBEdit_Nt", c.Name);
    // Comparing the whole list also checks that the save stops at one message.
    EXPECT_EQ(Accept(form, Boxes), std::vector<QString>{c.Message});
    EXPECT_EQ(Control<QTabBar>(form, "TabSet1")->currentIndex(), c.Page);
    form->CloseWithResult(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(SynchronousControllersTest, AMotorsMechanicalLoadShowsItsCharacteristicOnlyForTheThreePointModel) {
  // Model is the INTVAL1 of the load key and also the position of the ticked button; model 0 shows
  // the points and model 2 hides them.
  const struct {
    int Model;
    bool Points;
  } cases[] = {{0, true}, {2, false}};
  int seq = 0;
  for (const auto &c : cases) {
    ++seq;
    // The values pair up as torque and speed: REALVAL1 with REALVAL4 gives 0.2 at 10, REALVAL2
    // with REALVAL5 gives 0.5 at 80. REALVAL3 is the third torque and REALVAL6 the inertia of 1.5.
    const int32_t load = AddKey(tcMechanicalLoad, 0, 20 + seq, 1, 1, 0,
                                {{"REALVAL1", 0.2},
                                 {"REALVAL4", 10.0},
                                 {"REALVAL2", 0.5},
                                 {"REALVAL5", 80.0},
                                 {"REALVAL3", 1.0},
                                 {"REALVAL6", 1.5},
                                 {"INTVAL1", c.Model}});
    // The last argument stores a motor, which is then opened with 1 as the first argument of Open;
    // the generators use 2 in both places.
    StoredMachine(seq, {{"KEY4LIB", 1}, {"KEY4CODE", load}, {"LIBKEY4", "LOAD"}}, 1);
    TElementSynchronousForm *motor = Open(1, seq, TElementMainForm::ModeEdit);
    ASSERT_NE(motor, nullptr);
    EXPECT_FALSE(Control(motor, "GroupBox_MLInertia")->isHidden()) << c.Model;
    EXPECT_EQ(Control<QLabel>(motor, "Label_MLInertia_Val")->text(), "1.5");
    // The search returns the buttons in the order of the group's children, so an index matches a
    // model number as long as that order is kept.
    const QList<QRadioButton *> models = Control(motor, "RadioGroup_MLConvind")->findChildren<QRadioButton *>();
    ASSERT_EQ(models.size(), 5);
    EXPECT_TRUE(models[c.Model]->isChecked()) << c.Model;
    // isHidden reports whether the box itself was hidden, so the result does not depend on which
    // page of the form is in front.
    EXPECT_EQ(!Control(motor, "GroupBox_MLTS")->isHidden(), c.Points) << c.Model;
    if (c.Points) {
      const std::pair<const char *, const char *> values[] = {{"Label_MLT1_Val", "0.2"},
                                                              {"Label_MLS1_Val", "10"},
                                                              {"Label_MLT2_Val", "0.5"},
                                                              {"Label_MLS2_Val", "80"},
                                                              {"Label_MLT3_Val", "1"}};
      for (const auto &[label, text] : values)
        EXPECT_EQ(Control<QLabel>(motor, label)->text(), text) << label;
    }
    // A motor has no governor.
    EXPECT_TRUE(Control(motor, "Button_Gov_Select")->isHidden());
    Click(motor, "Button_LibDeselect_ML");
    EXPECT_TRUE(Control(motor, "GroupBox_MLInertia")->isHidden());
    EXPECT_EQ(Control<QLabel>(motor, "Label_LibKey_val_ML")->text(), GetMessageText(5, 8001, 38));
    // Deselecting must clear the key in the record as well as the texts; otherwise an Accept would
    // store the load again.
    EXPECT_EQ(Field(motor, "KEY4CODE"), 0);
    motor->CloseWithResult(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// An edit that changes only a link of the AVR's model beyond INTVAL16, or only one of its
// parameters, is a change of the data state and is stored.
TEST_F(SynchronousControllersTest, OnlyASensedMachineLinkOrAParameterChangedCountsAndIsSaved) {
  // The order of the blocks counts: the machine speed input comes first and the parameter second,
  // and the stored parameter refers to its block by number.
  const int32_t avr =
      ChooseController(tcAvr, 10, Join({Block(InputBlock, "w", MachineSpeed), Block(ParameterBlock, "Ka")}));
  // Its gain, the model's second block, is 2.
  QByteArray pairs;
  // A stored parameter takes 8 bytes: the block number, 2, at offset 0 and its value as a float at
  // offset 4. This is why the size is checked to be 8 and the value is read from offset 4 further
  // down.
  WriteIntegerToBlob(pairs, 2, 0);
  WriteSingleToBlob(pairs, 2.0f, 4);
  // INTVAL19 and INTVAL20 hold the type and number of the sensed machine. It starts as machine 1
  // itself, so picking another one is a visible change.
  StoredMachine(1, {{"INTVAL7", 3},
                    {"KEY2LIB", 1},
                    {"KEY2CODE", avr},
                    {"LIBKEY2", "AVR10"},
                    {"INTVAL19", tcSynchronousMachine},
                    {"INTVAL20", 1},
                    {"EXTRADATA", pairs}});
  // Gives the diagram a second machine to pick; both must be stored before Reopen draws them.
  StoredMachine(5, {});
  Reopen();
  // The cases work on the same stored machine and build on one another: the second saves sensed
  // machine 5, which the third expects to find still there while the gain goes from 2 to 7.
  const struct {
    const char *Name;
    std::function<void(TElementSynchronousForm *)> Edit;
    bool Counts;
    int SensedMachine;
    float Parameter;
  } cases[] = {
      {"only the description", [](TElementSynchronousForm *) {}, false, 1, 2.0f},
      {"the sensed machine",
       [this](TElementSynchronousForm *form) {
         form->AvrPanel()->findChild<QPushButton *>("But_SelCtrlMach")->click();
         PickOnDiagram(*Window, tcSynchronousMachine, 5);
       },
       true, 5, 2.0f},
      {"a parameter", [](TElementSynchronousForm *form) { TypeIntoEdit(*form->AvrPanel(), "Ed_0", "7"); }, true, 5,
       7.0f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TElementSynchronousForm *form = Open(2, 1, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr);
    // Edited in all cases, so that Accept has something to save even in the first one, where it
    // must not count as a change of the data state.
    Type(form, "DBEdit_Nt", c.Name);
    c.Edit(form);
    // Cleared after the edits and just before Accept, so that the flag tested below comes from the
    // save alone.
    Window->ClearChangeFlags();
    EXPECT_TRUE(Accept(form, Boxes).empty()) << qPrintable(LastBox());
    EXPECT_EQ((Window->ChangeFlags() & 1) != 0, c.Counts);
    EXPECT_EQ(Stored(tcSynchronousMachine, 1, "INTVAL20").toInt(), c.SensedMachine);
    EXPECT_EQ(Stored(tcSynchronousMachine, 1, "INTVAL19").toInt(), tcSynchronousMachine);
    const QByteArray stored = Stored(tcSynchronousMachine, 1, "EXTRADATA").toByteArray();
    ASSERT_EQ(stored.size(), 8);
    float value = 0;
    ReadSingleFromBlob(stored, value, 4);
    // An exact comparison works because 2 and 7 have exact float values.
    EXPECT_EQ(value, c.Parameter);
    form->CloseWithResult(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The machines copied lie in another data state, where machine 1 controlled its own busbar 5
// and machine 2 another; here machine 1 controls a remote busbar and machine 2 its own.
TEST_F(SynchronousControllersTest, APastedMachineControlsItsOwnBusbarWhenItsSourceDidWhateverHoldsItsNumberHere) {
  const int sourceState = 4;
  const QString sourceTable = WorkingTableName(TNetworkTableKind::ED, Net, sourceState);
  // The source state has no element table of its own yet, so one is made before the rows are
  // added.
  TDatabase(Folder()).CreateTable(sourceTable, WorkingTableSchema(TNetworkTableKind::ED));
  // These two have the opposite relation to their sources: machine 1 is remote here and its source
  // is not, machine 2 the reverse. A form that looked up the source's number in the current state
  // would get both cases wrong.
  StoredMachine(1, {{"BUSBAR1", 1}, {"INTVAL7", 2}});
  StoredMachine(2, {{"BUSBAR1", 1}, {"INTVAL7", 1}});
  // Both sources lie on busbar 5. Source 1 controls busbar 5, its own, so the copy on busbar 3
  // controls 3; source 2 controls busbar 6, a remote one, so the copy starts with 0.
  const struct { int Source, SourceControlled, CopyControls; } cases[] = {{1, 5, 3}, {2, 6, 0}};
  for (const auto &c : cases) {
    const int32_t machine = ChooseMachine(10 + c.Source, 11);
    AddRow(sourceTable, {{"NETID", Net},
                         {"STATEID", sourceState},
                         {"TYPECODE", tcSynchronousMachine},
                         {"SEQNO", c.Source},
                         {"ELEMENT_NAME", "SRC"},
                         {"RECTYPE", 0},
                         {"PHASE", 0},
                         {"BUSBAR1", 5},
                         {"INTVAL1", 2},
                         {"INTVAL2", 1},
                         {"INTVAL4", 1},
                         {"INTVAL6", 2},
                         {"REALVAL1", 1.0},
                         {"INTVAL7", c.SourceControlled},
                         {"LIBKEY1", ChosenName},
                         {"KEY1LIB", 1},
                         {"KEY1CODE", machine}});
    // Names the net, state, type and number to copy from, and has to be set before the form is
    // opened in paste mode.
    ElementCopySource() = {Net, sourceState, tcSynchronousMachine, c.Source};
    // The copies get numbers 21 and 22, which no stored machine uses.
    TElementSynchronousForm *form = Open(2, 20 + c.Source, TElementMainForm::ModePaste);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
    // The copy belongs to the busbar it is pasted on, not to the source's busbar 5.
    EXPECT_EQ(Field(form, "BUSBAR1"), 3);
    EXPECT_EQ(Field(form, "INTVAL7"), c.CopyControls) << c.Source;
    form->CloseWithResult(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
