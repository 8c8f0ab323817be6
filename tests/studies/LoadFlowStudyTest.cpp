#include "studies/LoadFlowStudy.h"

#include "components/ValidatedEdits.h"
#include "tests/support/LoadflowFixture.h"
#include "tests/support/StudyFormFixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QLocale>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// The load-flow settings of the fixture's data state, which holds a line and no tap changers.
class LoadFlowFormTest : public StudyFormTest {
protected:
  QVariantList StateKey() const { return {Net, State, 2}; }
  QVariant Setting(const char *column) {
    TTable nt(TDatabase(Folder()), MakeNetworkTableName(Net));
    nt.Open();
    EXPECT_TRUE(nt.FindKey(StateKey()));
    return nt.FieldByName(QLatin1String(column)).Value();
  }
  void StoreSettings(const TValues &values) { SetRow(MakeNetworkTableName(Net), StateKey(), values); }
  TLoadFlowForm *Form() const { return TLoadFlowForm::Instance(); }
};

TEST_F(LoadFlowFormTest, SettingsRoundTripThroughTheDataStateRow) {
  StoreSettings({{"PMULT", 1.1}, {"QMULT", 0.9}, {"CONVTOL", 0.0001}, {"OLFLAG", 1.0}, {"ITERCOUNT", 50},
                 {"BUSLV", 0.95}, {"BUSHV", 1.05}, {"AUTOTAP", 2}, {"RATINGSEL", 3}, {"EXVAL1", 1}});
  ShowLoadflowStudy(*Window, TLoadFlowForm::UserReason);
  TLoadFlowForm *form = Form();
  ASSERT_NE(form, nullptr);
  // A null EXVAL2 asks for the window.
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->Chk_DisplaySetupPanel->isChecked());
  EXPECT_DOUBLE_EQ(form->Ed_PMult->Value(), 1.1);
  EXPECT_DOUBLE_EQ(form->Ed_ConvTol->Value(), 0.0001);
  EXPECT_EQ(form->Ed_ItCount->Value(), 50);
  EXPECT_DOUBLE_EQ(form->Ed_BusUpLim->Value(), 1.05);
  EXPECT_EQ(form->LineRatingItems->checkedId(), 2);
  EXPECT_TRUE(form->Chk_UsePVvoltForSlack->isChecked());
  EXPECT_TRUE(form->LineRatingRadioGroup->isEnabled());
  // Without tap changers "Off" is ticked whatever was stored, and nothing else can be chosen.
  EXPECT_TRUE(form->Radio_Off->isChecked());
  for (QRadioButton *button : {form->Radio_Off, form->Radio_On, form->Radio_Study})
    EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(form->Pan_LoadflowReason->isVisible());

  // A second request while the form is open opens nothing more.
  ShowLoadflowStudy(*Window, TLoadFlowForm::UserReason);
  EXPECT_EQ(Form(), form);

  form->Ed_QMult->SetValue(1.25);
  form->Ed_BusLoLim->SetValue(0.9);
  form->Ed_BusUpLim->SetValue(1.1);
  form->LineRatingItems->button(1)->setChecked(true);
  form->Chk_UsePVvoltForSlack->setChecked(false);
  form->Chk_DisplaySetupPanel->setChecked(false);
  form->But_RunClick();
  EXPECT_DOUBLE_EQ(Setting("PMULT").toDouble(), 1.1);
  EXPECT_DOUBLE_EQ(Setting("QMULT").toDouble(), 1.25);
  EXPECT_DOUBLE_EQ(Setting("BUSLV").toDouble(), 0.9);
  EXPECT_DOUBLE_EQ(Setting("BUSHV").toDouble(), 1.1);
  EXPECT_EQ(Setting("ITERCOUNT").toInt(), 50);
  EXPECT_EQ(Setting("RATINGSEL").toInt(), 2);
  EXPECT_EQ(Setting("AUTOTAP").toInt(), 0);
  EXPECT_EQ(Setting("EXVAL1").toInt(), 0);
  EXPECT_EQ(Setting("EXVAL2").toInt(), 0);
}

TEST_F(LoadFlowFormTest, EqualBusLimitsRefuseTheRun) {
  StoreSettings({{"BUSLV", 1.05}, {"BUSHV", 1.05}, {"PMULT", 1.0}, {"ITERCOUNT", 20}});
  ShowLoadflowStudy(*Window, TLoadFlowForm::UserReason);
  TLoadFlowForm *form = Form();
  ASSERT_NE(form, nullptr);
  form->Ed_PMult->SetValue(2.0);
  form->But_RunClick();
  EXPECT_EQ(Boxes.Texts(),
            std::vector<QString>{"Please ensure bus upper voltage limit is greater than the lower limit."});
  EXPECT_EQ(Form(), form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_DOUBLE_EQ(Setting("PMULT").toDouble(), 1.0);
}

TEST_F(LoadFlowFormTest, AnUntickedDisplayRunsAtOnce) {
  StoreSettings({{"BUSLV", 0.9}, {"BUSHV", 1.1}, {"ITERCOUNT", 20}, {"PMULT", 1.0}, {"QMULT", 1.0},
                 {"CONVTOL", 0.001}, {"OLFLAG", 1.0}, {"EXVAL2", 0}, {"AUTOTAP", 1}});
  ShowLoadflowStudy(*Window, TLoadFlowForm::UserReason);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Form(), nullptr);
  EXPECT_EQ(Setting("AUTOTAP").toInt(), 0);
}

TEST_F(LoadFlowFormTest, AStudyThatNeedsTheLoadFlowIsNamedOnTheForm) {
  StoreSettings({{"BUSLV", 0.9}, {"BUSHV", 1.1}});
  ShowLoadflowStudy(*Window, 2);
  TLoadFlowForm *form = Form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Pan_LoadflowReason->isVisible());
  const QString text = form->Lab_LoadflowReason->text();
  EXPECT_FALSE(text.contains("xx"));
  EXPECT_TRUE(text.contains(StudyTypeName(2))) << text.toStdString();
}

TEST_F(LoadFlowFormTest, EveryRunOfADataStateWritesTheSameSetupRow) {
  StoreSettings({{"BUSLV", 0.9}, {"BUSHV", 1.1}});
  AddSetup(State, 0, "old title", {{"SAVERESULTS", false}, {"CONTROL", -1}}, 1);
  AddSetup(State, 1, "a fault study");
  ShowLoadflowStudy(*Window, TLoadFlowForm::UserReason);
  TLoadFlowForm *form = Form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->ConfirmOverwrite());
  EXPECT_TRUE(form->ConfirmOverwrite());
  const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
  TTable ss(TDatabase(Folder()), MakeStateTableName("SS", Net, State));
  ss.Open();
  int loadFlows = 0;
  for (ss.First(); !ss.Eof(); ss.Next())
    loadFlows += ss.FieldByName("STUDYTYPE").AsInteger() == 1;
  EXPECT_EQ(loadFlows, 1);
  ASSERT_TRUE(ss.FindKey({Net, State, 1, 0, 0}));
  EXPECT_EQ(ss.FieldByName("STUDY_TITLE").AsString(), today);
  EXPECT_TRUE(ss.FieldByName("SAVERESULTS").AsBoolean());
  EXPECT_EQ(ss.FieldByName("CONTROL").AsInteger(), 1);
  EXPECT_TRUE(ss.FindKey({Net, State, 2, 1, 0}));
}

// The automatic-tap options of a data state holding a tap changer, in the base state and in a
// child state by its parent's taps and load flow.
class AutoTapOptionsTest : public LoadflowTest {
protected:
  void SetUp() override {
    LoadflowTest::SetUp();
    Element(tcTapChanger, 1);
    Form = new TLoadFlowForm(nullptr);
  }
  void TearDown() override {
    delete Form;
    LoadflowTest::TearDown();
  }
  void ChildState(int parentAutoTap, int parentStatus) {
    const TDatabase db = Working();
    db.CreateTable(MakeStateTableName("ED", Net, 1), WorkingTableSchema(TNetworkTableKind::ED), true);
    TTable ed(db, MakeStateTableName("ED", Net, 1));
    ed.Open();
    ed.Append();
    for (const auto &[name, value] : TValues{{"NETID", Net}, {"STATEID", 1}, {"TYPECODE", tcTapChanger},
                                             {"SEQNO", 1}, {"PHASE", 0}, {"RECTYPE", 0}, {"CONTROL", 0}})
      ed.FieldByName(name).SetValue(value);
    ed.Post();
    DataState(1, 0);
    TTable nt(db, MakeNetworkTableName(Net));
    nt.Open();
    ASSERT_TRUE(nt.FindKey({Net, 0, 2}));
    nt.Edit();
    nt.FieldByName("AUTOTAP").SetAsInteger(parentAutoTap);
    nt.Post();
    if (parentStatus >= 0) {
      TTable sr(db, MakeStateTableName("SR", Net, 0));
      sr.Open();
      sr.Append();
      for (const auto &[name, value] : TValues{{"NETID", Net}, {"STATEID", 0}, {"STUDYTYPE", 1}, {"STUDYSEQ", 0},
                                               {"STUDYSTAGE", 0}, {"RECTYPE", 0}, {"STATUSCODE", parentStatus}})
        sr.FieldByName(name).SetValue(value);
      sr.Post();
    }
  }
  TLoadFlowForm *Form = nullptr;
};

TEST_F(AutoTapOptionsTest, TheBaseStateDisablesFixedTaps) {
  Form->Radio_Study->setChecked(true);
  SetupAutoTapOptions(*Form, Net, 0);
  EXPECT_TRUE(Form->Radio_Off->isEnabled());
  EXPECT_TRUE(Form->Radio_On->isEnabled());
  EXPECT_FALSE(Form->Radio_Study->isEnabled());
  EXPECT_TRUE(Form->Radio_On->isChecked());
  EXPECT_EQ(Form->AutoTapGroupBox->toolTip(),
            "This is the base state. Therefore, the \"Fixed at...\" option is disabled");
  // No live line: the line rating has nothing to choose.
  EXPECT_FALSE(Form->LineRatingRadioGroup->isEnabled());
}

TEST_F(AutoTapOptionsTest, AChildStateFixesTapsOnlyAtASolvedParent) {
  struct Case {
    int ParentAutoTap;
    int ParentStatus; // -1: no stored load flow
    bool Enabled;
    const char *Hint;
  };
  const Case cases[] = {
      {0, 0, false, "The parent state had taps turned off. Therefore, the \"Fixed at...\" option is disabled"},
      {1, -1, false,
       "The parent state does not have a valid Loadflow. Therefore, the \"Fixed at...\" option is disabled"},
      {1, 21010, false,
       "The parent state does not have a valid Loadflow. Therefore, the \"Fixed at...\" option is disabled"},
      {2, 0, true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Hint);
    TearDown();
    SetUp();
    ChildState(c.ParentAutoTap, c.ParentStatus);
    SetupAutoTapOptions(*Form, Net, 1);
    EXPECT_EQ(Form->Radio_Study->isEnabled(), c.Enabled);
    EXPECT_EQ(Form->AutoTapGroupBox->toolTip(), QString::fromLatin1(c.Hint));
  }
}

} // namespace

namespace {

// The engine's set-up record of a data state: the settings of its row, the names of the network
// and the state, and the lowest impedance data level of its library-modelled elements.
class LoadflowSetupRecordTest : public AutoTapOptionsTest {
protected:
  void Settings(const TValues &values, int state, int recType) {
    TTable nt(Working(), MakeNetworkTableName(Net));
    nt.Open();
    ASSERT_TRUE(nt.FindKey({Net, state, recType}));
    nt.Edit();
    for (const auto &[name, value] : values)
      nt.FieldByName(name).SetValue(value);
    nt.Post();
  }
  TLfSetupData Build() {
    Form->SetStudyKey(Net, 0, 1, 0, 0);
    Form->OpenElementTables();
    Form->OpenNetworkLibraries();
    return Form->BuildSetupRecord();
  }
};

TEST_F(LoadflowSetupRecordTest, SettingsAndNamesComeFromTheNetworkTable) {
  Settings({{"NAME", "Harbour"}, {"EXVAL4", 1}}, 0, 1);
  Settings({{"NAME", "Summer peak"}, {"BASE", 100.0}, {"FREQ", 50.0}, {"ITERCOUNT", 40}, {"AUTOTAP", 1},
            {"PMULT", 1.2}, {"QMULT", 0.8}, {"CONVTOL", 0.0001}, {"OLFLAG", 0.9}, {"BUSLV", 0.94},
            {"BUSHV", 1.06}, {"EXVAL1", 1}},
           0, 2);
  const TLfSetupData setup = Build();
  EXPECT_EQ(Text(setup.NetworkName, 40), QString("Harbour").leftJustified(40));
  EXPECT_EQ(Text(setup.DataStateName, 40), QString("Summer peak").leftJustified(40));
  EXPECT_FLOAT_EQ(setup.BasePower, 100.0f);
  EXPECT_FLOAT_EQ(setup.Frequency, 50.0f);
  EXPECT_EQ(setup.IterCount, 40);
  EXPECT_EQ(setup.AutoTap, 1);
  EXPECT_EQ(Form->AutoTapMode, 1);
  EXPECT_FLOAT_EQ(setup.PMult, 1.2f);
  EXPECT_FLOAT_EQ(setup.QMult, 0.8f);
  EXPECT_FLOAT_EQ(setup.ConvTol, 0.0001f);
  EXPECT_FLOAT_EQ(setup.OlFlag, 0.9f);
  EXPECT_FLOAT_EQ(setup.BusLV, 0.94f);
  EXPECT_FLOAT_EQ(setup.BusHV, 1.06f);
  EXPECT_EQ(setup.SlackVoltageFromPV, 1);
  EXPECT_EQ(setup.TxBaseVoltage, 1);
  EXPECT_EQ(setup.ConvergenceMethod, 1);
  // Nothing in the data state lacks impedance data.
  EXPECT_EQ(setup.ImpedanceDataLevel, 3);
}

TEST_F(LoadflowSetupRecordTest, TheLowestImpedanceDataLevelOfLiveElements) {
  const int32_t line = Key(11, "LINE2", tcLine, {{"INTVAL2", 2}});
  const int32_t poorLine = Key(12, "LINE0", tcLine, {{"INTVAL2", 0}});
  const int32_t transformer = Key(13, "TX", tcTransformer, {{"INTVAL2", 3}});
  KeyRecord(13, 1, tcTransformer, {{"INTVAL2", 3}});
  KeyRecord(13, 2, tcTransformer, {{"INTVAL2", 1}});
  const int32_t machine = Key(14, "GEN", tcSynchronousMachine, {{"INTVAL3", 0}});
  Element(tcLine, 1, {{"KEY1LIB", Lib}, {"KEY1CODE", line}});
  // A deleted line and a machine not modelled from the library count for nothing.
  Element(tcLine, 2, {{"KEY1LIB", Lib}, {"KEY1CODE", poorLine}, {"CONTROL", -1}});
  Element(tcSynchronousMachine, 1, {{"KEY1LIB", Lib}, {"KEY1CODE", machine}, {"INTVAL1", 1}});
  EXPECT_EQ(Build().ImpedanceDataLevel, 2);
  // The second winding of a two-winding transformer is poorer still.
  Element(tcTransformer, 1, {{"KEY1LIB", Lib}, {"KEY1CODE", transformer}, {"INTVAL2", 2}});
  EXPECT_EQ(Form->ImpedanceDataLevel(), 1);
}

} // namespace
