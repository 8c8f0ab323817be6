#include "elementforms/ElementWindTurbineGen.h"

#include "elementforms/ElementSimulationInterface.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "libraryforms/LibKeySelOther.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/ElementKeyFormFixture.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SimModelRecords.h"
#include "transient/models/SimBlocks.h"

#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

constexpr int32_t WindSpeed = 68;
constexpr int TimeVariantFunction = 19, WindTurbineModel = 21;

std::vector<TRecObj> DoublyFedModel() {
  return Join({Block(InputBlock, "wind", WindSpeed), Block(OutputBlock, "P", 0, 5), Block(OutputBlock, "Q", 0, 6)});
}
std::vector<TRecObj> TurbineModel() {
  return Join({Block(InputBlock, "wind", WindSpeed), Block(OutputBlock, "Pm", 0, 1)});
}

} // namespace

TEST(WindTurbineControllerOutputs, ADoublyFedMachineDrivesItsPowersAnInductionMachineItsShaft) {
  EXPECT_EQ(std::vector<int32_t>(WindTurbineControllerOutputs(0).begin(), WindTurbineControllerOutputs(0).end()),
            (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(std::vector<int32_t>(WindTurbineControllerOutputs(1).begin(), WindTurbineControllerOutputs(1).end()),
            (std::vector<int32_t>{1}));
}

// Wind turbines on the fixture's 11 kV busbar 1, with keys of the library "Lib".
class ElementWindTurbineGenTest : public ElementKeyFormTest {
protected:
  void SetUp() override {
    ElementKeyFormTest::SetUp();
    LoadSimulationCodeNames();
  }
  void TearDown() override {
    ElementKeyFormTest::TearDown();
    FreeSimulationCodeNames();
  }
  // A controller model key of the machine type (its subclass) made of the blocks, chosen next.
  int32_t ChooseController(int keyId, int machineType, const std::vector<TRecObj> &blocks) {
    return ChooseKey(WindTurbineModel, machineType, keyId,
                     {{"EXTRADATA1", ModelBlob(BlockCount(blocks), blocks)}, {"VERSION", 13.0}});
  }
  int32_t ChooseMachine(int keyId, double kV, int typecode = tcInductionMachine) {
    return ChooseKey(typecode, 2, keyId, {{"REALVAL1", 2.5}, {"REALVAL3", kV}, {"REALVAL4", 50.0}});
  }
  // A wind speed function whose first point is (0 s, speed), chosen next.
  int32_t ChooseWindModel(int keyId, double speed) {
    const int32_t code = ChooseKey(TimeVariantFunction, 1, keyId, {{"INTVAL1", 0}});
    TTable data(TDatabase(LibraryFolder()), QStringLiteral("Lib") + DataTableSuffix);
    data.Open();
    EXPECT_TRUE(data.Locate("KEYID;KEYVERSION;RECNUMBER", {keyId, 1, 0}));
    TMpChartData_WV curve;
    curve.AddPoint(0, speed);
    curve.AddPoint(10, speed + 2);
    data.Edit();
    curve.SaveToField(data, "EXTRADATA1");
    data.Post();
    return code;
  }
  TElementWindTurbineGenForm *NewTurbine(int seq = 1) {
    ChosenKey = 0;
    auto *form = dynamic_cast<TElementWindTurbineGenForm *>(
        OpenForm(tcWindTurbineGenerator, 0, seq, TElementMainForm::ModeNew, {1, 0, 0, 0}));
    if (form)
      AwaitFormReady(form);
    return form;
  }
  static void ChooseType(QWidget *form, int type) {
    Control<QRadioButton>(form, qPrintable(QStringLiteral("Rg_MachType%1").arg(type)))->click();
  }
  static int Slot(TElementWindTurbineGenForm *form, int n) {
    return form->ElementTable()->FieldByName(QStringLiteral("KEY%1CODE").arg(n)).AsInteger();
  }
  QString LastBox() const { return Boxes.Texts().empty() ? QString() : Boxes.Texts().back(); }
  TRecordedMessageBoxes Boxes;
};

TEST_F(ElementWindTurbineGenTest, ATypeSwitchClearsTheControllerMachineAndAvrKeysForGood) {
  TElementWindTurbineGenForm *form = NewTurbine();
  ASSERT_NE(form, nullptr);
  ChooseType(form, 1);
  ChooseController(1, 1, TurbineModel());
  Click(form, "Button_LibSelectCtr");
  EXPECT_EQ(SelectionClass, &LibKeySelClass<TFrm_LibKeySelOther_WindTurbineModelTurbine>);
  ChooseMachine(2, 11);
  Click(form, "Button_LibSelectMach");
  TTable &row = form->EditElementRow();
  row.FieldByName("KEY4CODE").SetAsInteger(7 << 16 | 1);
  row.FieldByName("LIBKEY4").SetAsString("AVR7");
  row.FieldByName("INTVAL4").SetAsInteger(1);
  ASSERT_NE(Slot(form, 2), 0);
  ASSERT_NE(Slot(form, 3), 0);
  ChooseType(form, 0);
  for (int n : {2, 3, 4})
    EXPECT_EQ(Slot(form, n), 0) << n;
  EXPECT_EQ(row.FieldByName("INTVAL4").AsInteger(), 0);
  ChooseType(form, 1);
  for (int n : {2, 3, 4})
    EXPECT_EQ(Slot(form, n), 0) << n;
}

TEST_F(ElementWindTurbineGenTest, EachMachineTypeNeedsItsOwnKeys) {
  const struct {
    const char *Name;
    int Type;
    int MachineTypecode; // 0: no machine key
    const char *Speed;
    QString Refusal;     // empty: accepted
  } cases[] = {
      {"DFIG without a machine", 0, 0, "12", {}},
      {"DFIG at no wind", 0, 0, "0", {}},
      {"DFIG at a negative wind speed", 0, 0, "-1",
       GetMessageText(5, 8019, 20) + " Please ensure that it is greater than or equal to 0"},
      {"induction machine without one", 1, 0, "12", "Please select a " + GetMessageText(5, 8019, 3)},
      {"induction machine of another kind", 1, tcSynchronousMachine, "12",
       "Please reselect the " + GetMessageText(5, 8019, 3)},
      {"induction machine", 1, tcInductionMachine, "12", {}},
  };
  int seq = 1;
  for (const auto &c : cases) {
    TElementWindTurbineGenForm *form = NewTurbine(seq);
    ASSERT_NE(form, nullptr) << c.Name;
    ChooseType(form, c.Type);
    ChooseController(seq * 10, c.Type, c.Type == 0 ? DoublyFedModel() : TurbineModel());
    Click(form, "Button_LibSelectCtr");
    if (c.MachineTypecode) {
      ChooseMachine(seq * 10 + 1, 11, c.MachineTypecode);
      Click(form, "Button_LibSelectMach");
    }
    Type(form, "DBEd_WindSpeed", c.Speed);
    if (c.Type == 0)
      Type(form, "DBEd_RatedMVA", "2");
    Boxes.Clear();
    EXPECT_EQ(form->SpecificDataOkay(), c.Refusal.isEmpty()) << c.Name << ": " << qPrintable(LastBox());
    EXPECT_EQ(LastBox(), c.Refusal) << c.Name;
    form->CloseWithResult(false);
    ++seq;
  }
}

TEST_F(ElementWindTurbineGenTest, AMachineRatedBelowTheBusbarIsRemovedAndAnotherSetsTheRatedMVA) {
  TElementWindTurbineGenForm *form = NewTurbine();
  ASSERT_NE(form, nullptr);
  ChooseType(form, 1);
  EXPECT_FALSE(Control(form, "DBEd_RatedMVA")->isEnabled());
  ChooseMachine(1, 0.69);
  Boxes.Clear();
  Click(form, "Button_LibSelectMach");
  EXPECT_EQ(LastBox(), "Rated kV for this machine [0.69] must be greater than or equal to 11kV. Please select "
                       "another machine.");
  EXPECT_EQ(Slot(form, 3), 0);
  ChooseMachine(2, 11);
  Boxes.Clear();
  Click(form, "Button_LibSelectMach");
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
  EXPECT_NE(Slot(form, 3), 0);
  EXPECT_DOUBLE_EQ(form->ElementTable()->FieldByName("REALVAL2").AsFloat(), 2.5);
}

TEST_F(ElementWindTurbineGenTest, AWindModelSetsAndLocksTheWindSpeed) {
  TElementWindTurbineGenForm *form = NewTurbine();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(Control(form, "DBEd_WindSpeed")->isEnabled());
  ChooseWindModel(1, 9.5);
  Click(form, "Button_LibSelectWM");
  EXPECT_EQ(SelectionClass, &LibKeySelClass<TFrm_LibKeySelOther_TimeVariantFunctionWind>);
  EXPECT_DOUBLE_EQ(form->ElementTable()->FieldByName("REALVAL1").AsFloat(), 9.5);
  EXPECT_EQ(Control<QLineEdit>(form, "DBEd_WindSpeed")->text(), "9.5");
  EXPECT_FALSE(Control(form, "DBEd_WindSpeed")->isEnabled());
  EXPECT_EQ(Control<QLabel>(form, "Lab_WindSpeed")->text(), GetMessageText(5, 8019, 20));
  Click(form, "Button_LibDeselectWM");
  EXPECT_DOUBLE_EQ(form->ElementTable()->FieldByName("REALVAL1").AsFloat(), 0);
  EXPECT_TRUE(Control(form, "DBEd_WindSpeed")->isEnabled());
}

TEST_F(ElementWindTurbineGenTest, AControllerThatDoesNotReadTheWindIsRefusedAndCleared) {
  const struct {
    const char *Name;
    int Type;
    std::vector<TRecObj> Blocks;
    bool Kept;
  } cases[] = {
      {"DFIG model without the wind", 0, Join({Block(OutputBlock, "P", 0, 5), Block(OutputBlock, "Q", 0, 6)}), false},
      {"DFIG model without Q", 0, Join({Block(InputBlock, "wind", WindSpeed), Block(OutputBlock, "P", 0, 5)}), false},
      {"turbine model given a DFIG's outputs", 1, DoublyFedModel(), false},
      {"DFIG model", 0, DoublyFedModel(), true},
      {"turbine model", 1, TurbineModel(), true},
  };
  int seq = 1;
  for (const auto &c : cases) {
    TElementWindTurbineGenForm *form = NewTurbine(seq);
    ASSERT_NE(form, nullptr) << c.Name;
    ChooseType(form, c.Type);
    ChooseController(seq, c.Type, c.Blocks);
    Boxes.Clear();
    Click(form, "Button_LibSelectCtr");
    EXPECT_EQ(Slot(form, 2) != 0, c.Kept) << c.Name;
    EXPECT_EQ(Boxes.Texts().empty(), c.Kept) << c.Name << ": " << qPrintable(LastBox());
    form->CloseWithResult(false);
    ++seq;
  }
}

TEST_F(ElementWindTurbineGenTest, AcceptedTheTurbineStoresItsTypeKeysAndGroup) {
  TElementWindTurbineGenForm *form = NewTurbine();
  ASSERT_NE(form, nullptr);
  ChooseType(form, 1);
  const int32_t controller = ChooseController(1, 1, TurbineModel());
  Click(form, "Button_LibSelectCtr");
  const int32_t machine = ChooseMachine(2, 11);
  Click(form, "Button_LibSelectMach");
  Type(form, "DBEd_WindSpeed", "11");
  Control<QComboBox>(form, "GroupComboBox")->setEditText("4");
  Boxes.Clear();
  Click(form, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(LastBox());
  const struct {
    const char *Field;
    QVariant Value;
  } stored[] = {{"INTVAL1", 1},          {"INTVAL2", 1},          {"INTVAL3", 4},
                {"KEY2CODE", controller}, {"KEY3CODE", machine},  {"BUSBAR1", 1}};
  for (const auto &s : stored)
    EXPECT_EQ(Stored(tcWindTurbineGenerator, 1, s.Field).toInt(), s.Value.toInt()) << s.Field;
  EXPECT_DOUBLE_EQ(Stored(tcWindTurbineGenerator, 1, "REALVAL1").toDouble(), 11);
  EXPECT_DOUBLE_EQ(Stored(tcWindTurbineGenerator, 1, "REALVAL2").toDouble(), 2.5);
}
