/*
 * Drives the shunt form with library keys, many of which carry a controller model as a blob of
 * blocks. A test builds the blocks, packs them into a key, opens a new or stored shunt on it, and
 * checks which rows the controller page offers for the busbar, branch or machine signals the model
 * reads. Accepting then writes the links and parameter values to the element's row, where they are
 * read back. The key must be chosen before the form opens or its selection button is clicked. The
 * last test hosts the same model panel in a small synchronous machine form.
 */
#include "elementforms/ElementShunt.h"
#include "elementforms/ElementSimulationInterface.h"
#include "foundation/BlobRoutines.h"
#include "network/core/ElementRecords.h"
#include "tests/support/ElementKeyFormFixture.h"
#include "tests/support/SimModelRecords.h"
#include "transient/models/SimBlocks.h"

#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The controlled shunt's two outputs.
std::vector<TRecObj> ShuntOutputs() {
  // The form refuses a model that has neither of these outputs, so each shunt model that is meant
  // to load ends with both blocks.
  return Join({Block(OutputBlock, "P", 0, 5), Block(OutputBlock, "Q", 0, 6)});
}

} // namespace

TEST(ShuntImpedancePageAvailable, OnlyAdmittanceAndImpedanceTypes) {
  // Runs over the whole range of types, so both edges are covered: 8 and 19 must be refused, 9 and
  // 18 accepted.
  for (int type = 1; type <= ShuntKindCount; ++type)
    EXPECT_EQ(ShuntImpedancePageAvailable(type), type >= 9 && type <= 18) << type;
}

// Shunts on the fixture's 11 kV busbar 1; the block type names come from the catalogue.
class ElementShuntFormTest : public ElementKeyFormTest {
protected:
  void SetUp() override {
    ElementKeyFormTest::SetUp();
    LoadSimulationCodeNames();
  }
  // The names are freed after the base tear-down, so a form the fixture still holds at that point
  // does not lose the catalogue while it is being closed.
  void TearDown() override {
    ElementKeyFormTest::TearDown();
    FreeSimulationCodeNames();
  }
  // Only the voltage in REALVAL2 varies between the tests; it is the value the form compares with
  // the busbar's.
  static TValues Rated(double kV) { return {{"REALVAL1", 5.0}, {"REALVAL2", kV}, {"REALVAL3", 1.0}, {"REALVAL4", 0.5}}; }
  // A controlled shunt's key whose model is made of the blocks given.
  int32_t ControlledKey(int keyId, const std::vector<TRecObj> &blocks, int announced = -1) {
    // A negative count means that the blob announces as many blocks as it holds. Another count
    // makes the two disagree on purpose, as the test of the unreadable model does with 3 announced
    // and 2 written.
    TValues values = Rated(0.4);
    values.push_back({"EXTRADATA1", ModelBlob(announced < 0 ? BlockCount(blocks) : announced, blocks)});
    values.push_back({"VERSION", 13.0});
    return ChooseKey(tcShunt, ControlledShuntType, keyId, values);
  }
  // Gives null when no form opened or when it is of another class, so callers must assert on the
  // result before using it.
  TElementShuntForm *NewShunt(int seq) {
    auto *form = dynamic_cast<TElementShuntForm *>(OpenForm(tcShunt, 0, seq, TElementMainForm::ModeNew, {1}));
    if (form)
      AwaitFormReady(form);
    return form;
  }
  TElementShuntForm *EditShunt(int seq) {
    return dynamic_cast<TElementShuntForm *>(OpenForm(tcShunt, 0, seq, TElementMainForm::ModeEdit));
  }
  // The row takes its key name from ChosenName, so choose the key before calling this. Fields in
  // `more` come after the defaults and may repeat one of them; the later value has to win, as
  // REALVAL1 0.0 after 1.0 does in the multiplier test.
  void StoredShunt(int seq, int type, int32_t key, const TValues &more = {}) {
    TValues values{{"BUSBAR1", 1}, {"INTVAL1", 1}, {"INTVAL3", type}, {"REALVAL1", 1.0}, {"REALVAL2", 1.0},
                   {"KEY1LIB", 1},  {"KEY1CODE", key}, {"LIBKEY1", ChosenName}};
    values.insert(values.end(), more.begin(), more.end());
    AddStored(tcShunt, seq, QString("SH%1").arg(seq), values);
  }
  std::vector<QString> Accept(TElementMainForm *form) {
    Boxes.Clear();
    Click(form, "Button_Accept");
    return Boxes.Texts();
  }
  // Asks whether the tab is offered and not whether the page is visible, because a page behind the
  // current one is hidden even though the user can reach it.
  static bool PageShown(QWidget *form, const char *page) {
    auto *pages = Control<QTabWidget>(form, "PageControl1");
    return pages->isTabVisible(pages->indexOf(Control(form, page)));
  }
};

TEST_F(ElementShuntFormTest, KeyChecks) {
  int count = 0;
  const QString below = FormatMessageText(5, 8001, 31, {GetMessageText(5, 8020, 9)}, count);
  // The first row pairs type 2 with a key of subclass 3. The other two have matching types and
  // show the voltage limit on the 11 kV busbar: 10.9 is refused, while a rating equal to the
  // busbar's passes.
  const struct {
    int Type, Subclass;
    double KeyKV;
    QString Message;
  } cases[] = {{2, 3, 11, GetMessageText(5, 8014, 76)}, {3, 3, 10.9, below}, {3, 3, 11, {}}};
  int seq = 0;
  for (const auto &c : cases) {
    ++seq;
    const int32_t key = ChooseKey(tcShunt, c.Subclass, seq, Rated(c.KeyKV));
    StoredShunt(seq, c.Type, key);
    TElementShuntForm *form = EditShunt(seq);
    ASSERT_NE(form, nullptr);
    // The typed text gives the accept something to write, and finding it in row 3 afterwards
    // proves that the accepted form really saved.
    Type(form, "DBEdit_Nt", "checked");
    EXPECT_EQ(Accept(form), c.Message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.Message}) << seq;
    form->CloseWithResult(false);
  }
  EXPECT_EQ(Stored(tcShunt, 3, "DESCRIPTION").toString(), "checked");
}

TEST_F(ElementShuntFormTest, TheImpedancePageAndTheMultipliersFollowTheType) {
  const int32_t key = ChooseKey(tcShunt, 14, 1, Rated(11));
  // Type 14 lies within 9 to 18, so the impedance page is available. The zero replaces the default
  // multiplier of 1.0 and is what the accept below must refuse.
  StoredShunt(1, 14, key, {{"REALVAL1", 0.0}});
  TElementShuntForm *form = EditShunt(1);
  ASSERT_NE(form, nullptr);
  auto *tabs = Control<QTabBar>(form, "TabSet1");
  EXPECT_TRUE(tabs->isTabEnabled(1));
  EXPECT_EQ(Control<QLabel>(form, "Label_PMult")->text(), GetMessageText(5, 8014, 105));
  Type(form, "DBEdit_Nt", "rx");
  EXPECT_EQ(Accept(form), std::vector<QString>{"The R/X Multiplier must be greater than zero."});
  auto *types = Control<QComboBox>(form, "ComboBox_sType");
  // The types sampled lie outside 9 to 18, including the neighbours 8 and 19. The list counts from
  // 0, hence type - 1.
  for (int type : {1, 8, 19, 20, 21, 22}) {
    types->setCurrentIndex(type - 1);
    // Qt emits activated only for a user's own choice, so the handler is called directly after the
    // index is set from code.
    form->ComboBox_sTypeChange();
    EXPECT_FALSE(tabs->isTabEnabled(1)) << type;
    // Even a switch made from code must not reach the disabled page: the tab bar has to end on the
    // first tab.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(tabs->currentIndex(), 0) << type;
  }
}

TEST_F(ElementShuntFormTest, AControlledShuntSensesABusbarThroughItsModel) {
  // The input marked SensedVoltage is what makes the form offer the busbar row; with no branch
  // current in the model, the branch row stays away.
  ControlledKey(1, Join({Block(InputBlock, "V", SensedVoltage), ShuntOutputs()}));
  TElementShuntForm *form = NewShunt(1);
  ASSERT_NE(form, nullptr);
  // A 0.4 kV model key on the 11 kV busbar: the controlled shunt has no voltage of its own.
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts().empty() ? QString() : Boxes.Texts()[0]);
  // A new shunt takes its type from the key chosen: type 22 stands at index 21 of the list.
  EXPECT_EQ(Control<QComboBox>(form, "ComboBox_sType")->currentIndex(), ControlledShuntType - 1);
  EXPECT_TRUE(PageShown(form, "Tab_Controller"));
  EXPECT_FALSE(Control(form, "DBEdit_NumCcts")->isEnabled());
  EXPECT_TRUE(ShownOnItsPage(form, "Lab_CtrlBus"));
  EXPECT_FALSE(ShownOnItsPage(form, "Lab_CtrlBrn"));
  // No busbar has been picked, so the sensed one defaults to the shunt's own busbar 1, and
  // accepting stores that number in BUSBAR2.
  EXPECT_EQ(Control<QLabel>(form, "Lab_CtrlBus_val")->text(), "BUS11");
  Type(form, "DBEdit_Nt", "controlled");
  EXPECT_TRUE(Accept(form).empty());
  EXPECT_EQ(Stored(tcShunt, 1, "INTVAL1").toInt(), 1);
  EXPECT_EQ(Stored(tcShunt, 1, "BUSBAR2").toInt(), 1);
  EXPECT_EQ(Stored(tcShunt, 1, "INTVAL3").toInt(), 22);
}

TEST_F(ElementShuntFormTest, LeavingTheControlledTypeDropsTheSensedBusbar) {
  const int32_t key = ControlledKey(1, Join({Block(InputBlock, "V", SensedVoltage), ShuntOutputs()}));
  // Busbar 2 differs from the shunt's own busbar 1, so the label shows that the stored link is
  // read and not replaced by the default.
  StoredShunt(1, ControlledShuntType, key, {{"BUSBAR2", 2}});
  TElementShuntForm *form = EditShunt(1);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(PageShown(form, "Tab_Controller"));
  EXPECT_EQ(Control<QLabel>(form, "Lab_CtrlBus_val")->text(), "BUS33");
  Control<QComboBox>(form, "ComboBox_sType")->setCurrentIndex(0);
  form->ComboBox_sTypeChange();
  // Nothing has been accepted yet, so the cleared link is read from the form's own table. The
  // controller page goes at the same time; a link left behind would be saved without any page to
  // show it.
  EXPECT_EQ(form->ElementTable()->FieldByName("BUSBAR2").AsInteger(), 0);
  EXPECT_FALSE(PageShown(form, "Tab_Controller"));
  // The key is a controlled shunt's.
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{GetMessageText(5, 8014, 76)});
}

// A new form runs the key selection by itself, so the refusal appears without a click. Its box
// names the selection handler, and the key is taken out of the record again instead of staying
// there with an unusable model.
TEST_F(ElementShuntFormTest, AModelWithoutTheShuntsOutputsIsRefused) {
  ControlledKey(1, Block(InputBlock, "V", SensedVoltage));
  TElementShuntForm *form = NewShunt(1);
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(Boxes.Requests().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("TElementShuntForm.Button_LibSelectClick"));
  EXPECT_EQ(form->ElementTable()->FieldByName("KEY1CODE").AsInteger(), 0);
}

TEST_F(ElementShuntFormTest, TheControllerRowsCloseUp) {
  // TopRow names the label expected at the top. The rows keep the order busbar, branch, machine,
  // and the ones the model does not use leave no gap.
  const struct {
    std::vector<TRecObj> Inputs;
    bool Busbar, Branch, Machine;
    const char *TopRow;
  } cases[] = {
      {Block(InputBlock, "I", BranchCurrent), false, true, false, "Lab_CtrlBrn"},
      {Block(InputBlock, "w", MachineSpeed), false, false, true, "Lab_CtrlMach"},
      {Join({Block(InputBlock, "V", SensedVoltage), Block(InputBlock, "w", MachineSpeed)}), true, false, true,
       "Lab_CtrlBus"},
  };
  int seq = 0;
  for (const auto &c : cases) {
    ControlledKey(++seq, Join({c.Inputs, ShuntOutputs()}));
    TElementShuntForm *form = NewShunt(seq);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ShownOnItsPage(form, "Lab_CtrlBus"), c.Busbar) << seq;
    EXPECT_EQ(ShownOnItsPage(form, "Lab_CtrlBrn"), c.Branch) << seq;
    EXPECT_EQ(ShownOnItsPage(form, "Lab_CtrlMach"), c.Machine) << seq;
    // The first used row stands where the busbar row was designed; the next one row lower.
    EXPECT_EQ(Control(form, c.TopRow)->y(), 15) << seq;
    // One row is 25 high here: the machine row follows the busbar row at 15 + 25 = 40.
    if (c.Busbar && c.Machine)
      EXPECT_EQ(Control(form, "Lab_CtrlMach")->y(), 40);
    form->CloseWithResult(false);
  }
}

TEST_F(ElementShuntFormTest, ANewKeyWithoutMachineSignalsDropsTheMachineLink) {
  const int32_t first = ControlledKey(1, Join({Block(InputBlock, "w", MachineSpeed), ShuntOutputs()}));
  // INTVAL8 holds the linked machine's type code and INTVAL7 its number, here synchronous machine
  // 4, so there is a link for the second key to drop.
  StoredShunt(1, ControlledShuntType, first, {{"BUSBAR2", 1}, {"INTVAL8", tcSynchronousMachine}, {"INTVAL7", 4}});
  TElementShuntForm *form = EditShunt(1);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(ShownOnItsPage(form, "Lab_CtrlMach"));
  // Choosing the key only prepares what the selection will return; the form takes it over when the
  // button is clicked.
  ControlledKey(2, Join({Block(InputBlock, "V", SensedVoltage), ShuntOutputs()}));
  Click(form, "Button_LibSelect");
  EXPECT_FALSE(ShownOnItsPage(form, "Lab_CtrlMach"));
  // Both halves of the link must go, or the saved shunt would still point to a machine that no
  // signal of its model reads.
  EXPECT_EQ(form->ElementTable()->FieldByName("INTVAL8").AsInteger(), 0);
  EXPECT_EQ(form->ElementTable()->FieldByName("INTVAL7").AsInteger(), 0);
}

TEST_F(ElementShuntFormTest, AlikeNamedParametersShareOneEdit) {
  // "Gain" and "gain" differ only in case and count as one parameter, so three parameter blocks
  // make two edits, Ed_0 and Ed_1.
  ControlledKey(1, Join({Block(ParameterBlock, "Gain"), Block(ParameterBlock, "gain"), Block(ParameterBlock, "Tr"),
                         ShuntOutputs()}));
  TElementShuntForm *form = NewShunt(1);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Control<QLabel>(form, "Lab_0")->text(), "Gain:");
  EXPECT_EQ(Control<QLabel>(form, "Lab_1")->text(), "Tr:");
  EXPECT_EQ(form->findChild<QWidget *>("Ed_2"), nullptr);
  // The edits stand 24 apart from 8 down.
  EXPECT_EQ(Control(form, "Ed_1")->y(), 32);
  Type(form, "Ed_0", "7");
  Type(form, "Ed_1", "0.5");
  EXPECT_TRUE(Accept(form).empty());
  // One (ordinal, value) pair per parameter block: blocks 1 and 2 share the value typed.
  const QByteArray pairs = Stored(tcShunt, 1, "EXTRADATA").toByteArray();
  // Each pair is a 4-byte ordinal followed by a 4-byte float, so three blocks take 3 * 8 = 24
  // bytes. The third pair has its ordinal at offset 16 and its value at 20. The order is that of
  // the blocks, not of the edits.
  ASSERT_EQ(pairs.size(), 24);
  const float expected[] = {7, 7, 0.5f};
  for (int i = 0; i < 3; ++i) {
    int32_t ordinal = 0;
    float value = 0;
    ReadIntegerFromBlob(pairs, ordinal, 8 * i);
    ReadSingleFromBlob(pairs, value, 8 * i + 4);
    EXPECT_EQ(ordinal, i + 1);
    EXPECT_FLOAT_EQ(value, expected[i]);
  }
}

TEST_F(ElementShuntFormTest, AnUnreadableModelShowsItsErrorAndTheShuntStillSaves) {
  // Three blocks announced, two written.
  const int32_t key = ControlledKey(1, ShuntOutputs(), 3);
  StoredShunt(1, ControlledShuntType, key, {{"BUSBAR2", 1}});
  TElementShuntForm *form = EditShunt(1);
  ASSERT_NE(form, nullptr);
  // The error panel takes the place of the parameter edits. A key whose model can't be read must
  // not keep the user from changing the shunt's other data.
  EXPECT_TRUE(ShownOnItsPage(form, "Pan_ErrMsg"));
  EXPECT_TRUE(Control<QLabel>(form, "Lab_ErrMsg")->text().contains("No.Blocks Conflict"));
  EXPECT_FALSE(ShownOnItsPage(form, "SBox_ExtParams"));
  Type(form, "DBEdit_Nt", "still saved");
  EXPECT_TRUE(Accept(form).empty());
  EXPECT_EQ(Stored(tcShunt, 1, "DESCRIPTION").toString(), "still saved");
}

TEST_F(ElementShuntFormTest, ABranchPickTakesABranchAndRefusesABusbar) {
  AddElement(tcLine, 3, "L3", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
  AddGraphics(tcLine, 3, {500, 500}, {{600, 620}, {600, 660}});
  // The line was added to the tables after the diagram had been loaded, so the window is opened
  // again to draw it. The old window is deleted through a posted event, which has to be delivered
  // before the new one opens.
  Window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Window = Open();
  ASSERT_NE(Window, nullptr);
  ControlledKey(1, Join({Block(InputBlock, "I", BranchCurrent), ShuntOutputs()}));
  TElementShuntForm *form = NewShunt(1);
  ASSERT_NE(form, nullptr);
  // Starts the pick; until a branch is taken, CanPickHitItem answers for this button's request.
  Click(form, "But_SelCtrlBrn");
  Window->HitTest(Window->View().ToClient({150, 103}));
  ASSERT_NE(Window->HitItem(), nullptr);
  EXPECT_EQ(Window->HitItem()->Typecode, tcBusbar);
  // The busbar is found under the point and still can't be picked, which shows that the refusal
  // comes from its type and not from a missed hit.
  EXPECT_FALSE(Window->CanPickHitItem());
  // The position is taken from the loaded draw record, so the hit follows where the symbol stands
  // in the diagram. The offset of 5 moves the point off the symbol's origin.
  const TDrawElementRec *line = Window->Network()->DrawRecords->FindElement(tcLine, 3);
  ASSERT_NE(line, nullptr);
  Window->HitTest(Window->View().ToClient({line->SymbolX + 5, line->SymbolY + 5}));
  ASSERT_NE(Window->HitItem(), nullptr);
  EXPECT_TRUE(Window->CanPickHitItem());
  Window->PickClick();
  // The pick writes the branch as a type code in INTVAL6 and a number in INTVAL5; the label joins
  // its name and type name for the user.
  EXPECT_EQ(form->ElementTable()->FieldByName("INTVAL6").AsInteger(), tcLine);
  EXPECT_EQ(form->ElementTable()->FieldByName("INTVAL5").AsInteger(), 3);
  EXPECT_EQ(Control<QLabel>(form, "Lab_CtrlBrn_val")->text(), "L3 (" + ElementTypeName(tcLine, 0) + ")");
}

namespace {

// A synchronous machine's form as far as its AVR's model panel goes.
class TMachineModelForm : public TElementMainForm {
public:
  explicit TMachineModelForm(TNetDiagWin *owner) : TElementMainForm(owner) {}
  // The panel is built only once the base form has loaded, since it is placed beside the layout
  // and page the base provides. When the base fails, Panel stays null and the failure is passed
  // on.
  bool LoadWindow() override {
    if (!TElementMainForm::LoadWindow())
      return false;
    Panel = new TElementSimulationInterfaceForm(*this, KindLayout()->parentWidget(),
                                                {"INTVAL8", "INTVAL9", "INTVAL10", "INTVAL19", "INTVAL20"}, 2, TabSheet1);
    return true;
  }
  // The form has no data of its own to check, so nothing here can hold up an accept.
  bool SpecificDataOkay() override { return true; }
  TElementSimulationInterfaceForm *Panel = nullptr;
};

} // namespace

TEST_F(ElementShuntFormTest, AMachineNotSetToUseItsModelsShowsNoModel) {
  // The registration replaces the form class for this type and variant beyond this one form, so
  // the last line of the test takes it back with nullptr.
  RegisterElementFormClass(ElementFormClassName(tcSynchronousMachine, 1),
                           [](TNetDiagWin *owner) { return new TMachineModelForm(owner); });
  // Both machines share this one key, so INTVAL6 is the only model setting that differs between
  // them: 1 leaves the model unused, 2 uses it.
  const int32_t avr = AddKey(12, 0, 1, 1, 1, 0,
                             {{"EXTRADATA1", ModelBlob(2, Join({Block(InputBlock, "V", SensedVoltage),
                                                                 Block(ParameterBlock, "Ka")}))},
                              {"VERSION", 13.0}});
  for (int use : {1, 2}) {
    AddStored(tcSynchronousMachine, use, QString("G%1").arg(use),
              {{"BUSBAR1", 1}, {"INTVAL1", 1}, {"INTVAL6", use}, {"KEY2LIB", 1}, {"KEY2CODE", avr}});
    auto *form = dynamic_cast<TMachineModelForm *>(OpenForm(tcSynchronousMachine, 1, use, TElementMainForm::ModeEdit));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Panel->UsesDynamicModel(), use == 2);
    EXPECT_EQ(ShownOnItsPage(form, "Gb_Ctrls"), use == 2) << use;
    // The edit for the parameter "Ka" must not exist at all for the first machine; being hidden
    // would not be enough.
    EXPECT_EQ(form->findChild<QWidget *>("Ed_0") != nullptr, use == 2) << use;
    form->CloseWithResult(false);
  }
  RegisterElementFormClass(ElementFormClassName(tcSynchronousMachine, 1), nullptr);
}
