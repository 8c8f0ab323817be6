/*
 * Drives the data form of induction machines, motors and generators, through its widgets and
 * checks what it shows, refuses and stores. A test first adds library keys and, for an existing
 * machine, stored rows. It then opens the form by use, number and mode, types and clicks by widget
 * name, and reads the recorded message boxes or the working table. ChooseKey settles what the next
 * key selection returns, so it has to run before the step that starts a selection. Boxes pile up
 * during a test, so they are cleared just before the step whose messages matter.
 */
#include "elementforms/ElementInduction.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "harmonics/controls/IMChartPanel.h"
#include "libraryforms/LibKeySelMachine.h"
#include "libraryforms/LibKeySelOther.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/ElementKeyFormFixture.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

// Induction machines on busbar 3, "MOT11" of 11 kV and 50 Hz, with keys of the library "Lib".
class ElementInductionTest : public ElementKeyFormTest {
protected:
  // Busbar 3 is the one that Open hands to the form, so the two have to change together. The base
  // class goes first, since the rows are added to what it sets up.
  void SetUp() override {
    ElementKeyFormTest::SetUp();
    AddElement(tcBusbar, 3, "MOT11", {{"REALVAL1", 11.0}, {"REALVAL2", 50.0}});
    AddDefaults(tcCable, 0, "CABLE", {{"INTVAL1", 1}, {"REALVAL1", 1.0}, {"INTVAL3", 1}});
  }
  // A 1 MVA machine key of the rated voltage, in per unit unless convind says otherwise,
  // chosen by the next selection; more values replace the defaults.
  int32_t ChooseMachine(int keyId, double kV, int convind = 1, const TValues &more = {}) {
    TValues values{{"REALVAL1", 1.0},  {"REALVAL2", 0.9},  {"REALVAL3", kV},    {"REALVAL4", 50.0},
                   {"REALVAL5", 0.01}, {"REALVAL6", 0.1},  {"REALVAL7", 3.0},   {"REALVAL8", 0.05},
                   {"REALVAL9", 0.15}, {"REALVAL10", 0.02}, {"REALVAL11", 0.1}, {"REALVAL13", 0.8},
                   {"INTVAL2", convind}, {"INTVAL3", 1},   {"INTVAL4", 0}};
    // A pair in more overwrites the default of the same field. A field without a default above,
    // such as REALVAL12, is dropped silently, so it has to join that list before a test can set
    // it.
    for (const auto &[field, value] : more)
      for (auto &[name, old] : values)
        if (name == field)
          old = value;
    return ChooseKey(tcInductionMachine, 1, keyId, values);
  }
  int32_t ChooseCable(int keyId, double kV) {
    return ChooseKey(tcCable, 0, keyId,
                     {{"REALVAL4", kV}, {"REALVAL1", 0.5}, {"INTVAL1", 2}, {"REALVAL5", 0.1}, {"REALVAL6", 0.1}});
  }
  // Gives null when no form opened or when it is of another class, so callers assert before they
  // use it. Waiting for readiness lets the key selection of a new machine run before the test goes
  // on.
  TElementInductionForm *Open(int use, int seq, uint8_t mode) {
    auto *form = dynamic_cast<TElementInductionForm *>(OpenForm(tcInductionMachine, use, seq, mode, {3, 0, 0, 0}));
    if (form)
      AwaitFormReady(form);
    return form;
  }
  TElementInductionForm *NewMotor(int seq = 1) { return Open(1, seq, TElementMainForm::ModeNew); }
  // Reads the working table directly, past the form, by type and number over TCIndex. A missing
  // row gives an invalid QVariant, which toInt turns into 0, so absence has to be asked with
  // isValid.
  QVariant Row(int tc, int seq, const char *field) {
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    t.SetIndexName("TCIndex");
    t.Open();
    return t.FindKey({tc, seq}) ? t.FieldByName(field).Value() : QVariant();
  }
  // A hidden tab stays in the QTabWidget and keeps its index, so indexOf finds the sheet either
  // way and only isTabVisible tells the difference.
  static bool PageShown(TElementMainForm *form, const char *sheet) {
    auto *pages = Control<QTabWidget>(form, "PageControl1");
    return pages->isTabVisible(pages->indexOf(Control(form, sheet)));
  }
  QString LastBox() const { return Boxes.Texts().empty() ? QString() : Boxes.Texts().back(); }
  TRecordedMessageBoxes Boxes;
};

// Calls the check itself instead of clicking Accept. Power 0 passes and -0.1 does not, so the
// bound belongs to the accepted range. A 3.3 kV key is refused on 11 kV, while a 14 kV key is
// accepted and still shows a box.
TEST_F(ElementInductionTest, PowerAndRatedVoltageAreCheckedAgainstTheBusbar) {
  int count = 0;
  const QString motor = GetMessageText(5, 8020, 142);
  // This refusal is two texts in one box, joined by two spaces, and the comparison is exact.
  const QString below =
      GetMessageText(5, 8001, 32) + "  " + FormatMessageText(5, 8001, 31, {motor}, count);
  const QString negative = FormatMessageText(5, 8001, 19, {"P (MW)", "0"}, count);
  const struct {
    const char *Name;
    double KV;
    const char *Power;
    bool Okay;
    QString Message; // the last box: a refusal, or the information of an accepted key
  } cases[] = {
      {"P 0", 11, "0", true, {}},
      {"P -0.1", 11, "-0.1", false, negative},
      {"3.3 kV on 11 kV", 3.3, "1", false, below},
      {"11 kV on 11 kV", 11, "1", true, {}},
      {"14 kV on 11 kV", 14, "1", true, GetMessageText(5, 8007, 90)},
  };
  int seq = 1;
  for (const auto &c : cases) {
    // Key and machine take a fresh number in each pass, so no case meets the rows of an earlier
    // one. The key comes before NewMotor, because opening the form selects it.
    ChooseMachine(seq, c.KV);
    TElementInductionForm *form = NewMotor(seq++);
    ASSERT_NE(form, nullptr) << c.Name;
    Type(form, "DBEdit_GAP", c.Power);
    Boxes.Clear();
    EXPECT_EQ(form->SpecificDataOkay(), c.Okay) << c.Name << ": " << qPrintable(LastBox());
    EXPECT_EQ(LastBox(), c.Message) << c.Name;
    form->CloseWithResult(false);
  }
}

// The stored row names busbar 9, while SetUp adds only busbar 3. The form still opens, and the 3
// passed by Open does not stand in for the stored number, so the check has to refuse it.
TEST_F(ElementInductionTest, AMachineWhoseBusbarRowIsMissingIsRefused) {
  const int32_t machine = ChooseMachine(1, 11);
  AddStored(tcInductionMachine, 1, "M1",
            {{"INTVAL1", 1}, {"INTVAL2", 1}, {"REALVAL1", 0.5}, {"BUSBAR1", 9}, {"LIBKEY1", "KEY1"}, {"KEY1LIB", 1},
             {"KEY1CODE", machine}});
  TElementInductionForm *form = Open(1, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  Boxes.Clear();
  int count = 0;
  EXPECT_FALSE(form->SpecificDataOkay());
  EXPECT_EQ(LastBox(), FormatMessageText(5, 8001, 36, {GetMessageText(5, 8020, 1)}, count));
}

// INTVAL2 of the key carries the indicator. With 3 the combo box falls back to index 0 and
// Label_Xrr takes text 42; with 2 the same label takes text 43.
TEST_F(ElementInductionTest, AnUnknownConversionIndicatorShowsThePerUnitCaptions) {
  ChooseMachine(1, 11, 3);
  TElementInductionForm *form = NewMotor();
  ASSERT_NE(form, nullptr);
  // The box appears while the form opens, so nothing is cleared before this line. Comparing the
  // whole vector also demands that no second box was shown.
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Unrecognised data conversion indicator"});
  EXPECT_EQ(Control<QComboBox>(form, "ComboBox_Convind")->currentIndex(), 0);
  const std::pair<const char *, int> captions[] = {{"Label_Rs", 12},  {"Label_Xs", 14},  {"Label_Xm", 16},
                                                   {"Label_Rrs", 30}, {"Label_Xrs", 32}, {"Label_Rrr", 40},
                                                   {"Label_Xrr", 42}};
  for (const auto &[label, caption] : captions)
    EXPECT_EQ(Control<QLabel>(form, label)->text(), GetMessageText(5, 8007, caption)) << label;
  form->CloseWithResult(false);
  // A key in ohms names its impedances so.
  ChooseMachine(2, 11, 2);
  TElementInductionForm *ohms = NewMotor(2);
  ASSERT_NE(ohms, nullptr);
  EXPECT_EQ(Control<QLabel>(ohms, "Label_Xrr")->text(), GetMessageText(5, 8007, 43));
}

TEST_F(ElementInductionTest, OnlyAMotorShowsTheMechanicalLoadPage) {
  const struct {
    int Use;
    bool Shown;
  } cases[] = {{1, true}, {2, false}};
  int seq = 1;
  for (const auto &c : cases) {
    // With 0 the selection made on opening returns no key. This has to be reset in each pass,
    // because ChooseMachine below leaves its key chosen.
    ChosenKey = 0;
    TElementInductionForm *form = Open(c.Use, seq, TElementMainForm::ModeNew);
    ASSERT_NE(form, nullptr) << c.Use;
    // No key yet: the data, the load and the characteristics wait for one.
    EXPECT_FALSE(Control(form, "MotGenGroupBox")->isEnabled()) << c.Use;
    EXPECT_FALSE(PageShown(form, "TabSheet3")) << c.Use;
    EXPECT_FALSE(PageShown(form, "TabSheet4")) << c.Use;
    EXPECT_EQ(SelectionClass, &LibKeySelClass<TFrm_LibKeySelMachine_Induction>);
    ChooseMachine(seq, 11);
    Click(form, "Button_LibSelect");
    EXPECT_TRUE(Control(form, "MotGenGroupBox")->isEnabled()) << c.Use;
    EXPECT_EQ(PageShown(form, "TabSheet3"), c.Shown) << c.Use;
    EXPECT_TRUE(PageShown(form, "TabSheet4")) << c.Use;
    form->CloseWithResult(false);
    ++seq;
  }
}

// One circuit value at a time is zero while the others keep their defaults, and that alone must
// make torque and current exactly 0, not merely small.
TEST_F(ElementInductionTest, AnIncompleteEquivalentCircuitGivesZeroProfiles) {
  const char *zeroed[] = {"REALVAL6", "REALVAL7", "REALVAL11", "REALVAL9", "REALVAL10", "REALVAL8"};
  int seq = 1;
  for (const char *column : zeroed) {
    ChooseMachine(seq, 11, 1, {{column, 0.0}});
    TElementInductionForm *form = NewMotor(seq++);
    ASSERT_NE(form, nullptr) << column;
    Control<QTabWidget>(form, "PageControl1")->setCurrentWidget(Control(form, "TabSheet4"));
    // This is a reference reached through the form, so it is read before the form closes. Points
    // count from 1, hence the first, a middle and the last one below.
    const TIMProfiles &profiles = form->ChartPanel().Profiles();
    for (int i : {1, TIMProfiles::PointCount / 2, TIMProfiles::PointCount}) {
      EXPECT_EQ(profiles.Torque(i), 0) << column << " " << i;
      EXPECT_EQ(double(profiles.Current(i).Magnitude()), 0) << column << " " << i;
    }
    form->CloseWithResult(false);
  }
}

TEST_F(ElementInductionTest, TheCharacteristicsAreThoseOfTheShownCircuit) {
  // Zs 0.01 + j0.1, Xm 3, rotor 0.05 + j0.15 at standstill; by hand I = 1 / (Zs + jXm || Zr):
  // jXm || Zr = (j3)(0.05 + j0.15) / (0.05 + j3.15) = 0.045340 + j0.143577, so
  // I = 1 / (0.055340 + j0.243577) = 0.886971 - j3.903963, |I| = 4.00345 p.u.
  ChooseMachine(1, 11);
  TElementInductionForm *form = NewMotor();
  ASSERT_NE(form, nullptr);
  Control<QTabWidget>(form, "PageControl1")->setCurrentWidget(Control(form, "TabSheet4"));
  const TIMProfiles &profiles = form->ChartPanel().Profiles();
  EXPECT_DOUBLE_EQ(profiles.Slip(1), 1);
  // The tolerance is wide enough for the rounded hand calculation and still tells the rotor values
  // apart: taking REALVAL10 and REALVAL11 (0.02 + j0.1) at standstill would give about 5.03.
  EXPECT_NEAR(double(profiles.Current(1).Magnitude()), 4.00345, 0.0005);
}

// The old cable row has type 2051, where a newly added cable gets 1795. Editing its length from
// 0.2 to 0.4 must change that row in place, create no row of type 1795 and leave CHILDTC of the
// machine alone.
TEST_F(ElementInductionTest, AGeneratorSavedBeforeVersion6KeepsItsOldCableRow) {
  const int32_t machine = ChooseMachine(1, 11);
  const int32_t cable = ChooseCable(2, 11);
  AddStored(tcInductionMachine, 1, "G1",
            {{"INTVAL1", 2}, {"INTVAL2", 1}, {"REALVAL1", 0.5}, {"BUSBAR1", 3}, {"LIBKEY1", "KEY1"}, {"KEY1LIB", 1},
             {"KEY1CODE", machine}, {"VERSION", 5.0}, {"CHILDTC", 2051}, {"CHILDSEQ", 1}});
  AddElement(2051, 1, "",
             {{"PARENTTC", tcInductionMachine}, {"PARENTSEQ", 1}, {"INTVAL1", 1}, {"REALVAL1", 0.2}, {"INTVAL3", 1},
              {"LIBKEY1", "CABLE2"}, {"KEY1LIB", 1}, {"KEY1CODE", cable}});
  TElementInductionForm *form = Open(2, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Cable().State(), TChildState::Live);
  EXPECT_EQ(form->Cable().Typecode(), 2051);
  EXPECT_TRUE(PageShown(form, "TabSheet2"));
  Type(form, "DBEdit_Cable_Length", "0.4");
  Boxes.Clear();
  Click(form, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
  EXPECT_DOUBLE_EQ(Row(2051, 1, "REALVAL1").toDouble(), 0.4);
  EXPECT_FALSE(Row(1795, 1, "SEQNO").isValid());
  EXPECT_EQ(Row(tcInductionMachine, 1, "CHILDTC").toInt(), 2051);
}

TEST_F(ElementInductionTest, AMotorTakesACableAndAMechanicalLoadOfItsOwn) {
  ChooseMachine(1, 11);
  TElementInductionForm *form = NewMotor();
  ASSERT_NE(form, nullptr);
  // The cable key is chosen only now, after the form has taken the machine key and before the tick
  // that asks for a cable. The load key below follows the same order with its own button.
  const int32_t cable = ChooseCable(2, 11);
  Control<QCheckBox>(form, "CheckBox_Cable")->click();
  EXPECT_TRUE(PageShown(form, "TabSheet2"));
  Type(form, "DBEdit_Cable_Length", "0.3");
  const int32_t load = ChooseKey(18, 0, 3,
                                 {{"INTVAL1", 0}, {"REALVAL1", 0.1}, {"REALVAL2", 0.5}, {"REALVAL3", 1.0},
                                  {"REALVAL4", 10.0}, {"REALVAL5", 60.0}, {"REALVAL6", 1.5}});
  Click(form, "Button_LibSelectML");
  EXPECT_EQ(SelectionClass, &LibKeySelClass<TFrm_LibKeySelOther_MechanicalLoad>);
  // INTVAL1 of the load key is 0, which shows the torque and speed group and hides the other.
  // REALVAL5 and REALVAL6 then appear as 60 and 1.5.
  EXPECT_TRUE(ShownOnItsPage(form, "Grp_MLTorqueSpeed"));
  EXPECT_FALSE(ShownOnItsPage(form, "Grp_MLMP"));
  EXPECT_EQ(Control<QLabel>(form, "Label_S2_Val")->text(), "60");
  EXPECT_EQ(Control<QLabel>(form, "Label_MLInertia_Val")->text(), "1.5");
  Boxes.Clear();
  Click(form, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
  EXPECT_EQ(Row(tcInductionMachine, 1, "KEY2CODE").toInt(), load);
  EXPECT_EQ(Row(tcInductionMachine, 1, "CHILDTC").toInt(), 1795);
  EXPECT_EQ(Row(1795, 1, "KEY1CODE").toInt(), cable);
  EXPECT_EQ(Row(1795, 1, "PARENTTC").toInt(), tcInductionMachine);

  // Opened again, its load is removed; an unchanged cable is kept.
  TElementInductionForm *edit = Open(1, 1, TElementMainForm::ModeEdit);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Cable().State(), TChildState::Live);
  Click(edit, "Button_LibDeselectML");
  EXPECT_FALSE(ShownOnItsPage(edit, "GroupBox_MLInertia"));
  Click(edit, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
  EXPECT_EQ(Row(tcInductionMachine, 1, "KEY2CODE").toInt(), 0);
  EXPECT_EQ(Row(1795, 1, "RECTYPE").toInt(), 0);
}

TEST_F(ElementInductionTest, APastedMotorCopiesItsSourcesCable) {
  const int32_t machine = ChooseMachine(1, 11);
  const int32_t cable = ChooseCable(2, 11);
  AddStored(tcInductionMachine, 1, "M1",
            {{"INTVAL1", 1}, {"INTVAL2", 2}, {"REALVAL1", 0.5}, {"BUSBAR1", 3}, {"LIBKEY1", "KEY1"}, {"KEY1LIB", 1},
             {"KEY1CODE", machine}, {"CHILDTC", 1795}, {"CHILDSEQ", 1}});
  AddElement(1795, 1, "",
             {{"PARENTTC", tcInductionMachine}, {"PARENTSEQ", 1}, {"INTVAL1", 2}, {"REALVAL1", 0.25}, {"INTVAL3", 1},
              {"LIBKEY1", "CABLE2"}, {"KEY1LIB", 1}, {"KEY1CODE", cable}});
  // Paste mode takes its source from here, so it is set before Open. Machine 1 is the source and
  // machine 2 the new element.
  ElementCopySource() = {Net, State, tcInductionMachine, 1};
  TElementInductionForm *form = Open(1, 2, TElementMainForm::ModePaste);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Cable().State(), TChildState::New);
  EXPECT_DOUBLE_EQ(form->Cable().Length(), 0.25);
  Boxes.Clear();
  Click(form, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
  EXPECT_EQ(Row(tcInductionMachine, 2, "CHILDTC").toInt(), 1795);
  EXPECT_EQ(Row(1795, 2, "KEY1CODE").toInt(), cable);
  EXPECT_EQ(Row(1795, 2, "INTVAL1").toInt(), 2);
}
