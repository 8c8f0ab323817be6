#include "elementforms/ElementIDMTL.h"

#include "library/core/LibraryKeys.h"
#include "protection/models/core/MsDevice.h"
#include "tests/support/ElementKeyFormFixture.h"
#include "tests/support/MsNetDeviceFixture.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <set>

TEST(RelaySettingSteps, CountsAndPositionsRoundHalvesToEven) {
  const struct {
    double Minimum, Maximum, Step;
    int Count;
  } counts[] = {{0.5, 2.5, 0.25, 9}, {0.05, 1.0, 0.05, 20}, {0, 2.5, 1, 3}, {0, 3.5, 1, 5}, {1, 1, 0.1, 1}, {1, 2, 0, 1}};
  for (const auto &c : counts)
    EXPECT_EQ(SettingStepCount(c.Minimum, c.Maximum, c.Step), c.Count) << c.Minimum << " " << c.Maximum << " " << c.Step;
  const struct {
    double Value, Minimum, Step;
    int Position;
  } positions[] = {
      {1.12, 0.5, 0.25, 3},   // 2.48 steps
      {0.625, 0.5, 0.25, 1},  // half a step: to the even 0
      {0.875, 0.5, 0.25, 3},  // a step and a half: to the even 2
      {0.5, 0.5, 0.25, 1},    {2.5, 0.5, 0.25, 9}, {0.25, 0.5, 0.25, 0}, {3, 1, 0, 1},
  };
  for (const auto &p : positions)
    EXPECT_EQ(SettingStepPosition(p.Value, p.Minimum, p.Step), p.Position) << p.Value;
}

TEST(RelaySettingColumns, EachSingleStageSubclassReadsItsOwnColumns) {
  const struct {
    int Subclass;
    const char *PhasePS[3], *PhaseTM[3], *EarthPS[3], *EarthTM[3];
  } cases[] = {
      {4, {"REALVAL9", "REALVAL8", "REALVAL10"}, {"REALVAL12", "REALVAL11", "REALVAL13"},
       {"REALVAL15", "REALVAL14", "REALVAL16"}, {"REALVAL18", "REALVAL17", "REALVAL19"}},
      {400, {"REALVAL2", "REALVAL3", "REALVAL4"}, {"REALVAL5", "REALVAL6", "REALVAL7"},
       {"REALVAL2", "REALVAL3", "REALVAL4"}, {"REALVAL5", "REALVAL6", "REALVAL7"}},
      {4000, {"REALVAL1", "REALVAL2", "REALVAL3"}, {"REALVAL6", "REALVAL7", "REALVAL8"},
       {"REALVAL1", "REALVAL2", "REALVAL3"}, {"REALVAL6", "REALVAL7", "REALVAL8"}},
  };
  const auto same = [](const TRelaySettingRange &range, const char *const (&expected)[3]) {
    return QString(range.Minimum) == expected[0] && QString(range.Maximum) == expected[1] &&
           QString(range.Step) == expected[2];
  };
  for (const auto &c : cases) {
    const TRelaySettingColumns *columns = RelaySettingColumns(c.Subclass);
    ASSERT_NE(columns, nullptr) << c.Subclass;
    EXPECT_TRUE(same(columns->PhasePS, c.PhasePS)) << c.Subclass;
    EXPECT_TRUE(same(columns->PhaseTM, c.PhaseTM)) << c.Subclass;
    EXPECT_TRUE(same(columns->EarthPS, c.EarthPS)) << c.Subclass;
    EXPECT_TRUE(same(columns->EarthTM, c.EarthTM)) << c.Subclass;
  }
  EXPECT_EQ(RelaySettingColumns(40), nullptr);
}

TEST(RelayElements, SelectionsAreRefusedByTheirRules) {
  const QString none = "There must be at least one element selected.";
  const QString three = "There must be no more than three phase elements selected.";
  const auto allows = [](int n) {
    return QString("Too many elements have been selected. The library model for this relay allows just %1 elements "
                   "to be selected.")
        .arg(n);
  };
  const struct {
    const char *Name;
    int Bits, ModelElements;
    QString Problem;
  } cases[] = {
      {"none", 0, 7, none},
      {"red, yellow, blue and negative sequence", 1 | 2 | 4 | 32, 7, three},
      {"the three phases and earth", 1 | 2 | 4 | 8, 4, ""},
      {"more than the model allows", 1 | 2 | 4 | 32, 3, allows(3)},
      {"earth beside a phase on a one-element model", 1 | 8, 1, allows(1)},
      {"earth alone", 8, 1, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(RelayElementSelectionProblem(c.Bits, c.ModelElements), c.Problem) << c.Name;
}

TEST(RelayElements, AMultiStageRelayMeasuresPhaseOrEarthNeverBoth) {
  const struct {
    bool HasPhase, HasEarth, PhaseTicked, EarthTicked, PhaseEnabled, EarthEnabled;
  } cases[] = {{true, true, false, false, true, true},   {true, true, true, false, true, false},
               {true, true, false, true, false, true},   {false, true, false, false, false, true},
               {true, false, false, false, true, false}};
  for (const auto &c : cases) {
    bool phase = false, earth = false;
    MultiStageElementsAllowed(c.HasPhase, c.HasEarth, c.PhaseTicked, c.EarthTicked, phase, earth);
    EXPECT_EQ(phase, c.PhaseEnabled);
    EXPECT_EQ(earth, c.EarthEnabled);
  }
  for (const auto &[mode, item] : {std::pair{0, 0}, {1, 1}, {-1, 2}}) {
    EXPECT_EQ(DirectionalItemOfMode(mode), item);
    EXPECT_EQ(DirectionalModeOfItem(item), mode);
  }
}

namespace {

// A cable from busbar 1 with its switch SW1; new relays are placed on the cable. Relay keys of
// subclass 4: plug settings 0.5 to 2.5 by 0.25 and time multipliers 0.05 to 1 by 0.05, phase
// and earth alike, a directional model of four elements.
class ElementIDMTLFormTest : public ElementKeyFormTest {
protected:
  void SetUp() override {
    ElementKeyFormTest::SetUp();
    AddStored(tcCable, 1, "C1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
    AddStored(tcSwitch, 1, "SW1", {{"BUSBAR1", 1}, {"PARENTTC", tcCable}, {"PARENTSEQ", 1}});
  }
  static TValues RelayValues(double phaseFlag, int earth, double earthStep, int directional = 1) {
    return {{"REALVAL1", 1.0},       {"INTVAL2", 1},         {"INTVAL3", 4},         {"INTVAL4", directional},
            {"INTVAL5", earth},      {"REALVAL29", phaseFlag}, {"REALVAL2", 0.14},   {"REALVAL3", 0.02},
            {"REALVAL9", 0.5},       {"REALVAL8", 2.5},      {"REALVAL10", 0.25},    {"REALVAL12", 0.05},
            {"REALVAL11", 1.0},      {"REALVAL13", 0.05},    {"REALVAL15", 0.5},     {"REALVAL14", 2.5},
            {"REALVAL16", earthStep}, {"REALVAL18", 0.05},   {"REALVAL17", 1.0},     {"REALVAL19", 0.05}};
  }
  TElementMainForm *NewRelay(int seq = 5) {
    TElementMainForm *form = OpenForm(tcProtectionDevice, 4, seq, TElementMainForm::ModeNew, {1, tcCable, 1});
    if (form)
      AwaitFormReady(form);
    return form;
  }
  void AddStoredRelay(int32_t code, const TValues &more) {
    TValues values{{"BUSBAR1", 1}, {"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}, {"INTVAL1", 4},   {"INTVAL2", 1},
                   {"KEY1LIB", 1}, {"KEY1CODE", code},    {"LIBKEY1", "KEY7"}, {"REALVAL2", 200.0}, {"REALVAL3", 20.0},
                   {"REALVAL4", 0.3}};
    values.insert(values.end(), more.begin(), more.end());
    AddStored(tcProtectionDevice, 3, "OC3", values);
  }
  static QString Text(QWidget *form, const char *label) { return Control<QLabel>(form, label)->text(); }
};

} // namespace

TEST_F(ElementIDMTLFormTest, ANewRelayStartsAtTheMinimaAndEarthOneStepUpBesideAPhaseElement) {
  const struct {
    double PhaseFlag;
    const char *EarthPS;
  } cases[] = {{1, "0.75 (2 of 9)"}, {0, "0.5 (1 of 9)"}};
  int keyId = 6;
  for (const auto &c : cases) {
    ChooseKey(tcProtectionDevice, 4, ++keyId, RelayValues(c.PhaseFlag, 1, 0.25));
    TElementMainForm *form = NewRelay(keyId);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(form, "Label_EthPS_val"), c.EarthPS) << c.PhaseFlag;
    EXPECT_EQ(Text(form, "Label_EthTM_val"), "0.05 (1 of 20)") << c.PhaseFlag;
    if (c.PhaseFlag == 1)
      EXPECT_EQ(Text(form, "Label_PhPS_val"), "0.5 (1 of 9)");
    Click(form, "Button_Cancel");
  }
}

TEST_F(ElementIDMTLFormTest, EarthStepsOfZeroHideTheEarthElementAndZeroSettingsBecomeTheMinima) {
  const int32_t code = AddKey(tcProtectionDevice, 4, 7, 1, 1, 0, RelayValues(1, 1, 0));
  AddStoredRelay(code, {{"REALVAL5", 0.0}, {"REALVAL6", 0.0}, {"REALVAL7", 0.0}, {"REALVAL8", 0.0}});
  TElementMainForm *form = OpenForm(tcProtectionDevice, 4, 3, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(Control<QCheckBox>(form, "CheckBox_Earth")->isEnabled());
  EXPECT_FALSE(ShownOnItsPage(form, "Label_Eth_MinPS_val"));
  EXPECT_TRUE(ShownOnItsPage(form, "Label_Ph_MinPS_val"));
  EXPECT_FALSE(ShownOnItsPage(form, "Label_EthPS_val"));
  EXPECT_EQ(Text(form, "Label_PhPS_val"), "0.5 (1 of 9)");
  EXPECT_EQ(Text(form, "Label_PhTM_val"), "0.05 (1 of 20)");
}

TEST_F(ElementIDMTLFormTest, TheSummaryShowsTheNearestStep) {
  const int32_t code = AddKey(tcProtectionDevice, 4, 7, 1, 1, 0, RelayValues(1, 1, 0.25));
  AddStoredRelay(code, {{"REALVAL5", 1.12}, {"REALVAL6", 0.1}, {"REALVAL7", 0.875}, {"REALVAL8", 0.2}});
  TElementMainForm *form = OpenForm(tcProtectionDevice, 4, 3, TElementMainForm::ModeView, {}, 1);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Text(form, "Label_PhPS_val"), "1.12 (3 of 9)");
  EXPECT_EQ(Text(form, "Label_PhTM_val"), "0.1 (2 of 20)");
  EXPECT_EQ(Text(form, "Label_EthPS_val"), "0.875 (3 of 9)");
  EXPECT_EQ(Text(form, "Label_EthTM_val"), "0.2 (4 of 20)");
}

TEST_F(ElementIDMTLFormTest, TheDirectionalModeAsStoredAndAsTheModelAllows) {
  const int32_t directional = AddKey(tcProtectionDevice, 4, 7, 1, 1, 0, RelayValues(1, 1, 0.25, 1));
  AddStoredRelay(directional, {{"INTVAL5", 1}, {"INTVAL4", 0}});
  {
    TElementMainForm *form = OpenForm(tcProtectionDevice, 4, 3, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr);
    Control<QRadioButton>(form, "RadioGroup_Dirind_2")->click();
    Click(form, "Button_Accept");
    EXPECT_EQ(Stored(tcProtectionDevice, 3, "INTVAL4").toInt(), -1);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  {
    TElementMainForm *form = OpenForm(tcProtectionDevice, 4, 3, TElementMainForm::ModeView, {}, 1);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Control<QRadioButton>(form, "RadioGroup_Dirind_2")->isChecked());
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A model that is not directional forces the relay to be non-directional.
  ChooseKey(tcProtectionDevice, 4, 8, RelayValues(1, 1, 0.25, 0));
  TElementMainForm *form = OpenForm(tcProtectionDevice, 4, 3, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  Click(form, "Button_LibSelect");
  EXPECT_TRUE(Control<QRadioButton>(form, "RadioGroup_Dirind_0")->isChecked());
  EXPECT_FALSE(Control<QWidget>(form, "RadioGroup_Dirind")->isEnabled());
  Control<QCheckBox>(form, "CheckBox_Red")->click();
  Click(form, "Button_Accept");
  EXPECT_EQ(Stored(tcProtectionDevice, 3, "INTVAL4").toInt(), 0);
}

TEST_F(ElementIDMTLFormTest, ElementSelectionsAreCheckedAndANewRelayJoinsTheChainOnlyWhenAccepted) {
  ChooseKey(tcProtectionDevice, 4, 7, RelayValues(1, 1, 0.25));
  TElementMainForm *form = NewRelay();
  ASSERT_NE(form, nullptr);
  Type(form, "DBEdit_Id", "OC5");
  for (const char *edit : {"DBEdit1", "DBEdit2", "DBEdit3"})
    Type(form, edit, "10");
  for (const char *box : {"CheckBox_Red", "CheckBox_Yellow", "CheckBox_Blue", "CheckBox_Neg"})
    Control<QCheckBox>(form, box)->click();
  Click(form, "Button_Accept");
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"There must be no more than three phase elements selected."});
  EXPECT_EQ(Stored(tcSwitch, 1, "CHILDTC").toInt(), 0);
  Control<QCheckBox>(form, "CheckBox_Neg")->click();
  Boxes.Clear();
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Requests().empty());
  EXPECT_EQ(Stored(tcProtectionDevice, 5, "INTVAL5").toInt(), 7);
  EXPECT_EQ(Stored(tcProtectionDevice, 5, "INTVAL3").toInt(), 1);
  EXPECT_EQ(Stored(tcSwitch, 1, "CHILDTC").toInt(), tcProtectionDevice);
  EXPECT_EQ(Stored(tcSwitch, 1, "CHILDSEQ").toInt(), 5);

  // A relay cancelled after a refusal leaves the chain as it was.
  ChooseKey(tcProtectionDevice, 4, 8, RelayValues(1, 1, 0.25));
  TElementMainForm *second = NewRelay(6);
  ASSERT_NE(second, nullptr);
  Boxes.Clear();
  Click(second, "Button_Accept");
  EXPECT_FALSE(Boxes.Requests().empty());
  Click(second, "Button_Cancel");
  EXPECT_EQ(Stored(tcProtectionDevice, 5, "CHILDTC").toInt(), 0);
  EXPECT_FALSE(Stored(tcProtectionDevice, 6, "SEQNO").isValid());
}

// The single-stage models beside the IEC relay: an equation relay (400), its settings in
// REALVAL2 to REALVAL7, and a relay of time-multiplier curves (4000), its plug settings in
// REALVAL1 to REALVAL3 and one curve record per time multiplier.
TEST_F(ElementIDMTLFormTest, EquationAndCurveRelaysStartAtTheirOwnColumnsMinima) {
  struct TCase {
    int Subclass;
    TValues Values;
    std::vector<double> Curves; // the time multipliers of records 1, 2, ...
    const char *Page;
    const char *PhasePS, *PhaseTM, *EarthPS;
    double StoredPS, StoredTM, StoredEarthPS;
  };
  const TCase cases[] = {
      {400,
       {{"INTVAL3", 4}, {"INTVAL5", 1}, {"REALVAL29", 1.0}, {"REALVAL2", 0.5}, {"REALVAL3", 2.0}, {"REALVAL4", 0.5},
        {"REALVAL5", 0.1}, {"REALVAL6", 1.0}, {"REALVAL7", 0.1}},
       {},
       "TabSheet4",
       "0.5 (1 of 4)",
       "0.1 (1 of 10)",
       "1 (2 of 4)",
       0.5,
       0.1,
       1.0},
      {4000,
       {{"VERSION", 13.0}, {"INTVAL1", 3}, {"INTVAL3", 4}, {"INTVAL5", 1}, {"REALVAL29", 1.0}, {"REALVAL1", 1.0},
        {"REALVAL2", 2.0}, {"REALVAL3", 0.25}, {"REALVAL5", 0.0}},
       {0.1, 0.2, 0.5},
       "TabSheet3",
       "1 (1 of 5)",
       "0.1 (1 of 3)",
       "1.25 (2 of 5)",
       1.0,
       0.1,
       1.25},
  };
  int seq = 20;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Subclass);
    ChooseKey(tcProtectionDevice, c.Subclass, c.Subclass, c.Values);
    for (size_t i = 0; i < c.Curves.size(); ++i)
      AddKeyRecord(tcProtectionDevice, c.Subclass, c.Subclass, 1, int(i) + 1, {{"REALVAL1", c.Curves[i]}});
    TElementMainForm *form = OpenForm(tcProtectionDevice, c.Subclass, ++seq, TElementMainForm::ModeNew, {1, tcCable, 1});
    ASSERT_NE(form, nullptr);
    AwaitFormReady(form);
    auto *pages = Control<QTabWidget>(form, "PageControl1");
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(Control(form, c.Page))));
    EXPECT_EQ(Text(form, "Label_PhPS_val"), c.PhasePS);
    EXPECT_EQ(Text(form, "Label_PhTM_val"), c.PhaseTM);
    EXPECT_EQ(Text(form, "Label_EthPS_val"), c.EarthPS);
    if (c.Subclass == 4000)
      EXPECT_EQ(Text(form, "Label_MultTM_val"), "Yes");
    Type(form, "DBEdit_Id", QString("R%1").arg(c.Subclass));
    for (const char *edit : {"DBEdit1", "DBEdit2", "DBEdit3"})
      Type(form, edit, "10");
    Control<QCheckBox>(form, "CheckBox_Red")->click();
    Boxes.Clear();
    Click(form, "Button_Accept");
    EXPECT_TRUE(Boxes.Requests().empty()) << Boxes.Texts()[0].toStdString();
    EXPECT_EQ(Stored(tcProtectionDevice, seq, "INTVAL1").toInt(), c.Subclass);
    EXPECT_DOUBLE_EQ(Stored(tcProtectionDevice, seq, "REALVAL5").toDouble(), c.StoredPS);
    EXPECT_DOUBLE_EQ(Stored(tcProtectionDevice, seq, "REALVAL6").toDouble(), c.StoredTM);
    EXPECT_DOUBLE_EQ(Stored(tcProtectionDevice, seq, "REALVAL7").toDouble(), c.StoredEarthPS);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ElementIDMTLFormTest, EachElementBoxHasACellOfItsOwn) {
  ChooseKey(tcProtectionDevice, 4, 7, RelayValues(1, 1, 0.25));
  TElementMainForm *form = NewRelay();
  ASSERT_NE(form, nullptr);
  auto *grid = qobject_cast<QGridLayout *>(Control(form, "GroupBox15")->layout());
  ASSERT_NE(grid, nullptr);
  std::set<std::pair<int, int>> cells;
  for (int i = 0; i < grid->count(); ++i) {
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(i, &row, &column, &rows, &columns);
    const QWidget *w = grid->itemAt(i)->widget();
    EXPECT_TRUE(cells.insert({row, column}).second) << (w ? w->objectName().toStdString() : "") << " at " << row << ","
                                                    << column;
  }
  // Blue stands with the phase elements, not on the earth element.
  int blueRow = 0, blueColumn = 0, earthRow = 0, earthColumn = 0, span = 0;
  grid->getItemPosition(grid->indexOf(Control(form, "CheckBox_Blue")), &blueRow, &blueColumn, &span, &span);
  grid->getItemPosition(grid->indexOf(Control(form, "CheckBox_Earth")), &earthRow, &earthColumn, &span, &span);
  EXPECT_LT(blueColumn, earthColumn);
  Click(form, "Button_Cancel");
}

// A multi-stage relay (40) chosen for a new relay: its key is taken, its stages come from the
// library with their default settings, and the relay saves with them.
TEST_F(ElementIDMTLFormTest, AMultiStageRelayTakesItsKeyAndSavesItsStages) {
  {
    const TDatabase library = KeyLibrary();
    TTable keys(library, QStringLiteral("Lib") + KeyTableSuffix), data(library, QStringLiteral("Lib") + DataTableSuffix);
    keys.Open();
    data.Open();
    TLibraryWriter writer;
    writer.UserName = "tester";
    auto relay = MakeLibraryDevice<TMsDevice_Relay>(ThreeStageRelaySpec());
    relay->DeviceName = "MS40";
    relay->DeviceRating = 1;
    relay->NumberOfElements = 4;
    relay->PhaseElement = true;
    relay->KeyId = 12;
    relay->KeyVersion = 1;
    keys.Append();
    relay->WriteToLibKeyTable("maker", keys, QDate(2021, 3, 4), writer);
    data.Append();
    relay->WriteToLibDataTable(data, writer);
  }
  ChosenKey = (12 << 16) | 1;
  ChosenName = "MS40";
  TElementMainForm *form = OpenForm(tcProtectionDevice, 4, 5, TElementMainForm::ModeNew, {1, tcCable, 1});
  ASSERT_NE(form, nullptr);
  AwaitFormReady(form);
  EXPECT_EQ(Selections, 1);
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts()[0]);
  auto *pages = Control<QTabWidget>(form, "PageControl1");
  EXPECT_TRUE(pages->isTabVisible(pages->indexOf(Control(form, "TabSheet5"))));
  EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Control(form, "TabSheet2"))));
  EXPECT_FALSE(Text(form, "Label_LibKey_val").isEmpty());
  Type(form, "DBEdit_Id", "MS5");
  for (const char *edit : {"DBEdit1", "DBEdit2", "DBEdit3"})
    Type(form, edit, "10");
  Control<QCheckBox>(form, "CheckBox_Red")->click();
  // A multi-stage relay measures phase or earth, never both.
  EXPECT_FALSE(Control<QCheckBox>(form, "CheckBox_Earth")->isEnabled());
  Boxes.Clear();
  Click(form, "Button_Accept");
  EXPECT_TRUE(Boxes.Requests().empty()) << qPrintable(Boxes.Texts()[0]);
  EXPECT_EQ(Stored(tcProtectionDevice, 5, "INTVAL1").toInt(), 40);
  EXPECT_EQ(Stored(tcProtectionDevice, 5, "KEY1CODE").toInt(), (12 << 16) | 1);
  EXPECT_EQ(Stored(tcProtectionDevice, 5, "LIBKEY1").toString(), "MS40");
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Shown again, the relay reads its three stages back from its row.
  TElementMainForm *view = OpenForm(tcProtectionDevice, 40, 5, TElementMainForm::ModeView, {}, 1);
  ASSERT_NE(view, nullptr);
  for (const char *stage : {"Lab_Stage0", "Lab_Stage1", "Lab_Stage2"})
    EXPECT_FALSE(Text(view, stage).isEmpty()) << stage;
}

// Letters in the CT ratio of a stored relay: leaving the edit writes nothing and throws
// nothing; Change and Accept refuse them by the edit's label, and the stored ratio stays.
TEST_F(ElementIDMTLFormTest, LettersInTheCtRatioAreRefusedByTheirLabelAndEndNothing) {
  const int32_t code = AddKey(tcProtectionDevice, 4, 7, 1, 1, 0, RelayValues(1, 1, 0.25));
  AddStoredRelay(code, {{"INTVAL5", 1}});
  TElementMainForm *form = OpenForm(tcProtectionDevice, 4, 3, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  Boxes.Clear();
  Type(form, "DBEdit1", "abc");
  EXPECT_NO_THROW(emit Control<QLineEdit>(form, "DBEdit1")->editingFinished());
  EXPECT_TRUE(Boxes.Requests().empty());
  ASSERT_TRUE(Control<QPushButton>(form, "Button_Change")->isEnabled());
  EXPECT_NO_THROW(Click(form, "Button_Change"));
  EXPECT_NO_THROW(Click(form, "Button_Accept"));
  const std::vector<QString> texts = Boxes.Texts();
  ASSERT_EQ(texts.size(), 2u);
  for (const QString &text : texts) {
    EXPECT_EQ(text, "The CT ratio (A) must be a number, written with a point before its decimals (such as 4.5): "
                    "\"abc\" is not one.");
  }
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Stored(tcProtectionDevice, 3, "REALVAL2").toDouble(), 200.0);
}
