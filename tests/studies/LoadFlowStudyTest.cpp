/*
 * Exercises the load-flow study from its set-up form down to the rows it leaves in the network
 * tables. A test writes the settings row of a data state, calls ShowLoadflowStudy, which opens the
 * form or, with a stored EXVAL2 of 0, runs straight away, and then reads back the tables, the
 * message boxes and the recorded display and queue calls. Some fixtures work on a form without a
 * run, one runs on a recording engine with canned results, and the last solves a small network on
 * the real engine. The form instance, the engine factory and the registered starters and loaders
 * outlive a single call, so settings must be stored before the form opens, and what a test
 * installs is taken out again afterwards.
 */
#include "netdb/core/NetworkTableSet.h"
#include "studies/LoadFlowStudy.h"

#include "components/ValidatedEdits.h"
#include "diagram/ResultsLoader.h"
#include "diagram/StudyQueue.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "studies/ResultSelection.h"
#include "studies/ResultsLoading.h"
#include "studies/StudyCommands.h"
#include "tests/support/LoadflowFixture.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/HeldReadLock.h"
#include "tests/support/StudyFormFixture.h"

#include "components/calvisk/CalcWindow.h"
#include "platform/base/Folders.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QLocale>
#include <QGroupBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The load-flow settings of the fixture's data state, which holds a line and no tap changers.
class LoadFlowFormTest : public StudyFormTest {
protected:
  // Record type 2 is the settings row of a data state; the row of type 1 at state 0, used further
  // down, carries the network's name.
  QVariantList StateKey() const { return {Net, State, 2}; }
  // Opens the table anew on each call, so the value is the one stored and not the one the form
  // still holds. A missing row is reported as a failure, but the call goes on and reads the field
  // anyway.
  QVariant Setting(const char *column) {
    TTable nt(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::NT, Net));
    nt.Open();
    EXPECT_TRUE(nt.FindKey(StateKey()));
    return nt.FieldByName(QLatin1String(column)).Value();
  }
  // Has to come before ShowLoadflowStudy, because the form takes its fields from this row as it
  // opens.
  void StoreSettings(const TValues &values) { SetRow(WorkingTableName(TNetworkTableKind::NT, Net), StateKey(), values); }
  // Null when no form is open, which the tests use to tell that a run has closed and deleted its
  // form.
  TLoadFlowForm *Form() const { return TLoadFlowForm::Instance(); }
};

TEST_F(LoadFlowFormTest, SettingsRoundTripThroughTheDataStateRow) {
  // EXVAL2 is left out on purpose and stays null. AUTOTAP is stored as 2 although the state has no
  // tap changer, so that the form has something to override.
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
  // RATINGSEL counts from one and the button ids from zero: the stored 3 ticks button 2, and
  // button 1, ticked below, is stored as 2.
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

  // PMULT and ITERCOUNT are not touched, so finding 1.1 and 50 in the row afterwards shows that
  // unchanged fields are written back with their old values.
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
  // The stored 2 is replaced by 0, because saving takes the ticked "Off" button and not the value
  // the row had.
  EXPECT_EQ(Setting("AUTOTAP").toInt(), 0);
  EXPECT_EQ(Setting("EXVAL1").toInt(), 0);
  // The unticked display box is stored as 0, no longer null, so a later request would run without
  // showing the form.
  EXPECT_EQ(Setting("EXVAL2").toInt(), 0);
}

TEST_F(LoadFlowFormTest, EqualBusLimitsRefuseTheRun) {
  // The limits are equal, not reversed, which pins the comparison as strict: 1.05 over 1.05 is
  // refused just as a lower upper limit would be.
  StoreSettings({{"BUSLV", 1.05}, {"BUSHV", 1.05}, {"PMULT", 1.0}, {"ITERCOUNT", 20}});
  ShowLoadflowStudy(*Window, TLoadFlowForm::UserReason);
  TLoadFlowForm *form = Form();
  ASSERT_NE(form, nullptr);
  // Changed before Run so that the last check means something: had the refused run saved its
  // fields first, PMULT would read 2.0 and not the stored 1.0.
  form->Ed_PMult->SetValue(2.0);
  form->But_RunClick();
  EXPECT_EQ(Boxes.Texts(),
            std::vector<QString>{"Please ensure bus upper voltage limit is greater than the lower limit."});
  EXPECT_EQ(Form(), form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_DOUBLE_EQ(Setting("PMULT").toDouble(), 1.0);
}

// Every number field of the load-flow set-up refuses letters as they are typed, keeping its
// number, as the fault set-ups refuse them at Run.
TEST_F(LoadFlowFormTest, LettersTypedIntoANumberFieldAreRefused) {
  StoreSettings({{"BUSLV", 0.9}, {"BUSHV", 1.1}, {"ITERCOUNT", 20}, {"PMULT", 1.0}, {"QMULT", 1.0},
                 {"CONVTOL", 0.001}, {"OLFLAG", 1.0}});
  ShowLoadflowStudy(*Window, TLoadFlowForm::UserReason);
  TLoadFlowForm *form = Form();
  ASSERT_NE(form, nullptr);
  // These are Qt object names, looked up with findChild, so renaming a field of the form fails the
  // lookup here at run time and not at compile time.
  const char *fields[] = {"Ed_PMult", "Ed_QMult", "Ed_ConvTol", "Ed_OverloadFlag", "Ed_ItCount", "Ed_BusLoLim",
                          "Ed_BusUpLim"};
  for (const char *name : fields) {
    SCOPED_TRACE(name);
    auto *edit = form->findChild<QLineEdit *>(QLatin1String(name));
    ASSERT_NE(edit, nullptr);
    const QString before = edit->text();
    // An empty field would make the comparison below pass without showing that a number was kept.
    ASSERT_FALSE(before.isEmpty());
    edit->setFocus();
    // Puts the cursor behind the number and drops any selection; otherwise the typed letters could
    // replace selected text, and the test would depend on how the field took the focus.
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("abc"));
    EXPECT_EQ(edit->text(), before);
  }
}

TEST_F(LoadFlowFormTest, AnUntickedDisplayRunsAtOnce) {
  // EXVAL2 is 0, so no window is asked for. AUTOTAP is stored as 1 to show that the unseen form
  // still saves its settings: without tap changers the row must end at 0.
  StoreSettings({{"BUSLV", 0.9}, {"BUSHV", 1.1}, {"ITERCOUNT", 20}, {"PMULT", 1.0}, {"QMULT", 1.0},
                 {"CONVTOL", 0.001}, {"OLFLAG", 1.0}, {"EXVAL2", 0}, {"AUTOTAP", 1}});
  ShowLoadflowStudy(*Window, TLoadFlowForm::UserReason);
  // No event loop runs between the statements of a test, so a form that deletes itself later would
  // still exist. Delivering the deferred deletions here lets Form() turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Form(), nullptr);
  EXPECT_EQ(Setting("AUTOTAP").toInt(), 0);
}

TEST_F(LoadFlowFormTest, AStudyThatNeedsTheLoadFlowIsNamedOnTheForm) {
  StoreSettings({{"BUSLV", 0.9}, {"BUSHV", 1.1}});
  // The reason is the type number of the study that needs the load flow; the same 2 gives the
  // expected name from StudyTypeName below.
  ShowLoadflowStudy(*Window, 2);
  TLoadFlowForm *form = Form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Pan_LoadflowReason->isVisible());
  const QString text = form->Lab_LoadflowReason->text();
  // The label must hold the study's name and no remaining "xx".
  EXPECT_FALSE(text.contains("xx"));
  EXPECT_TRUE(text.contains(StudyTypeName(2))) << text.toStdString();
}

TEST_F(LoadFlowFormTest, EveryRunOfADataStateWritesTheSameSetupRow) {
  StoreSettings({{"BUSLV", 0.9}, {"BUSHV", 1.1}});
  // The earlier set-up differs from a fresh one in its title, SAVERESULTS and CONTROL, so each of
  // the three must be seen to change. The fault study beside it must survive.
  AddSetup(State, 0, "old title", {{"SAVERESULTS", false}, {"CONTROL", -1}}, 1);
  AddSetup(State, 1, "a fault study");
  ShowLoadflowStudy(*Window, TLoadFlowForm::UserReason);
  TLoadFlowForm *form = Form();
  ASSERT_NE(form, nullptr);
  // Called twice because the rule is about repetition: the second call must find and overwrite the
  // row of the first, not append one under a new sequence number.
  EXPECT_TRUE(form->ConfirmOverwrite());
  EXPECT_TRUE(form->ConfirmOverwrite());
  // The expected title is the current date in the locale's short format, which replaces "old
  // title".
  const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
  TTable ss(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
  ss.Open();
  int loadFlows = 0;
  // The comparison adds 1 for each load-flow row and 0 for the others, so the fault study does not
  // count. One overwritten row gives 1; an appended one would give 2 or more.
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
  // The form is built directly and not through ShowLoadflowStudy, so the options can be set up and
  // inspected without starting a run.
  void SetUp() override {
    LoadflowTest::SetUp();
    Element(tcTapChanger, 1);
    Form = new TLoadFlowForm(nullptr);
  }
  // The form is deleted before the base fixture is taken down, since derived tests open element
  // and library tables through it.
  void TearDown() override {
    delete Form;
    LoadflowTest::TearDown();
  }
  // Gives the base state a child, state 1, with its own copy of the tap changer, then sets what
  // the options depend on in the parent: its AUTOTAP and the status of its stored load flow. A
  // negative status writes no summary row at all. The assertion in here leaves only this helper,
  // so the calling test carries on after a failure.
  void ChildState(int parentAutoTap, int parentStatus) {
    const TDatabase db = Working();
    db.CreateTable(WorkingTableName(TNetworkTableKind::ED, Net, 1), WorkingTableSchema(TNetworkTableKind::ED), true);
    TTable ed(db, WorkingTableName(TNetworkTableKind::ED, Net, 1));
    ed.Open();
    ed.Append();
    for (const auto &[name, value] : TValues{{"NETID", Net}, {"STATEID", 1}, {"TYPECODE", tcTapChanger},
                                             {"SEQNO", 1}, {"PHASE", 0}, {"RECTYPE", 0}, {"CONTROL", 0}})
      ed.FieldByName(name).SetValue(value);
    ed.Post();
    DataState(1, 0);
    TTable nt(db, WorkingTableName(TNetworkTableKind::NT, Net));
    nt.Open();
    ASSERT_TRUE(nt.FindKey({Net, 0, 2}));
    nt.Edit();
    nt.FieldByName("AUTOTAP").SetAsInteger(parentAutoTap);
    nt.Post();
    if (parentStatus >= 0) {
      TTable sr(db, WorkingTableName(TNetworkTableKind::SR, Net, 0));
      sr.Open();
      sr.Append();
      for (const auto &[name, value] : TValues{{"NETID", Net}, {"STATEID", 0}, {"STUDYTYPE", 1}, {"STUDYSEQ", 0},
                                               {"STUDYSTAGE", 0}, {"RECTYPE", 0}, {"STATUSCODE", parentStatus}})
        sr.FieldByName(name).SetValue(value);
      sr.Post();
    }
  }
  // Owned by the fixture: made in SetUp, deleted in TearDown, and so a new form for each case of a
  // test that calls the two itself.
  TLoadFlowForm *Form = nullptr;
};

TEST_F(AutoTapOptionsTest, TheBaseStateDisablesFixedTaps) {
  // Ticks the option that is about to be disabled, so the test sees the choice move to "On" and
  // not stay on a button that can no longer be chosen.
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
  // The parent's tap setting is looked at before its load flow: the first case has a solved load
  // flow, status 0, and still gets the hint about taps being off. With taps on, both a missing
  // summary and status 21010 count as no valid load flow. Only the last case, AUTOTAP 2 with
  // status 0, meets both conditions.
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
    // ChildState creates a table and appends rows under fixed keys, so each case needs fresh
    // tables. The last case is taken down by the test framework's own TearDown.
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
  // Record type 1 at state 0 is the network's row, type 2 that of a data state. A missing row ends
  // only this helper, and the test continues with the old values.
  void Settings(const TValues &values, int state, int recType) {
    TTable nt(Working(), WorkingTableName(TNetworkTableKind::NT, Net));
    nt.Open();
    ASSERT_TRUE(nt.FindKey({Net, state, recType}));
    nt.Edit();
    for (const auto &[name, value] : values)
      nt.FieldByName(name).SetValue(value);
    nt.Post();
  }
  // Follows the order of a run: the key names network, state 0, study type 1, sequence 0 and stage
  // 0, then the element tables and libraries are opened, and only then is the record built from
  // them.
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
  // Names go to the engine in fields of fixed width, filled up with blanks: the 7 letters of
  // "Harbour" are followed by 33 spaces.
  EXPECT_EQ(Text(setup.NetworkName, 40), QString("Harbour").leftJustified(40));
  EXPECT_EQ(Text(setup.DataStateName, 40), QString("Summer peak").leftJustified(40));
  // The record holds single-precision numbers while the table is given doubles, so the comparisons
  // allow for rounding.
  EXPECT_FLOAT_EQ(setup.BasePower, 100.0f);
  EXPECT_FLOAT_EQ(setup.Frequency, 50.0f);
  EXPECT_EQ(setup.IterCount, 40);
  EXPECT_EQ(setup.AutoTap, 1);
  // The form keeps the mode for itself besides passing it in the record, and the two must agree.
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
  // The level sits in INTVAL2 of line and transformer keys, and in INTVAL3 of the machine's key.
  // The values are chosen so that each element wrongly counted or missed changes the minimum.
  const int32_t line = Key(11, "LINE2", tcLine, {{"INTVAL2", 2}});
  const int32_t poorLine = Key(12, "LINE0", tcLine, {{"INTVAL2", 0}});
  const int32_t transformer = Key(13, "TX", tcTransformer, {{"INTVAL2", 3}});
  KeyRecord(13, 1, tcTransformer, {{"INTVAL2", 3}});
  // Record 2 holds 1 while the key and its record 1 hold 3, so the level 1 expected later can only
  // come from reading the records of the windings and not just the first one.
  KeyRecord(13, 2, tcTransformer, {{"INTVAL2", 1}});
  const int32_t machine = Key(14, "GEN", tcSynchronousMachine, {{"INTVAL3", 0}});
  Element(tcLine, 1, {{"KEY1LIB", Lib}, {"KEY1CODE", line}});
  // A deleted line and a machine not modelled from the library count for nothing.
  Element(tcLine, 2, {{"KEY1LIB", Lib}, {"KEY1CODE", poorLine}, {"CONTROL", -1}});
  Element(tcSynchronousMachine, 1, {{"KEY1LIB", Lib}, {"KEY1CODE", machine}, {"INTVAL1", 1}});
  // The start value is 3 and the live line brings it to 2. The deleted line and the machine both
  // have 0 in their keys, so counting either would give 0.
  EXPECT_EQ(Build().ImpedanceDataLevel, 2);
  // The second winding of a two-winding transformer is poorer still.
  Element(tcTransformer, 1, {{"KEY1LIB", Lib}, {"KEY1CODE", transformer}, {"INTVAL2", 2}});
  // Build has already written its notice for the line, and the log belongs to a window shared by
  // the whole program; without clearing, the heading and the line would appear twice.
  TCalcWindow::Instance().ClearCallLog();
  EXPECT_EQ(Form->ImpedanceDataLevel(), 1);
  // The calculation window names each element short of data, under one heading.
  EXPECT_EQ(TCalcWindow::Instance().CallLog(),
            (QStringList{"PutMessage: INFORMATION - The following elements do not have sufficient impedance data for "
                         "Loadflow to calculate  single phase fault levels:",
                         "PutMessage:    Transmission Line: E2_1", "PutMessage:    Transformer: E4_1"}));

  // The notice is for runs that need single-phase levels: with the diagram showing only the
  // busbars' voltages the level still goes to the engine, and nothing is said; a busbar's
  // single-phase fault level among the shown items, or a study that asked for the load flow,
  // brings it back.
  Working().CreateTable(WorkingTableName(TNetworkTableKind::VO, Net), WorkingTableSchema(TNetworkTableKind::VO), true);
  // Stores the given busbar items as the only shown results. The first call appends the options
  // row and later calls edit it, so there is one row and the last selection counts.
  const auto show = [&](std::initializer_list<int> busbarItems) {
    TTable vo(Working(), WorkingTableName(TNetworkTableKind::VO, Net));
    vo.Open();
    if (vo.IsEmpty()) {
      vo.Append();
      vo.FieldByName("NETID").SetAsInteger(Net);
      vo.FieldByName("RECTYPE").SetAsInteger(0);
    } else {
      vo.Edit();
    }
    TResultSelection selection;
    for (int item : busbarItems)
      selection.Include(stLoadflow, tcBusbar, item);
    selection.SaveToRecord(vo);
    vo.Post();
  };
  // The first and last cases show the same items and differ only in the reason; the first two have
  // the same reason and differ only in item 12. So each of the two conditions is seen to bring the
  // notice by itself.
  struct Case {
    std::initializer_list<int> shown;
    int reason;
    bool notice;
  } cases[] = {
      {{1, 3}, TLoadFlowForm::UserReason, false},
      {{1, 12}, TLoadFlowForm::UserReason, true},
      {{1, 3}, stFault, true},
  };
  for (const Case &c : cases) {
    show(c.shown);
    Form->LoadflowReason = c.reason;
    TCalcWindow::Instance().ClearCallLog();
    // The level is the same in the three cases: the shown items and the reason decide about the
    // message only, never about what the engine is given.
    EXPECT_EQ(Form->ImpedanceDataLevel(), 1);
    EXPECT_EQ(!TCalcWindow::Instance().CallLog().isEmpty(), c.notice);
  }
}

} // namespace

namespace {

// Runs of the load flow of the fixture's data state on the recording engine. The data state
// passes its two busbars (the line and the machine are deleted), and the engine gives a result
// for each, a summary, a result block in memory and a listing in the user's work folder.
class LoadFlowRunTest : public LoadFlowFormTest {
protected:
  // EXVAL2 of 0 lets ShowLoadflowStudy run without waiting for a click. The work folder has to
  // exist before WorkFile puts the listing into it, and the factory has to be set before the first
  // run.
  void SetUp() override {
    LoadFlowFormTest::SetUp();
    StoreSettings({{"BUSLV", 0.9}, {"BUSHV", 1.1}, {"ITERCOUNT", 20}, {"PMULT", 1.0}, {"QMULT", 1.0},
                   {"CONVTOL", 0.001}, {"OLFLAG", 1.0}, {"EXVAL2", 0}, {"RATINGSEL", 1}});
    for (const auto &[tc, seq] : {std::pair{tcLine, 1}, std::pair{tcInductionMachine, 1}})
      SetRow(WorkingTableName(TNetworkTableKind::ED, Net, State), {Net, State, tc, seq}, {{"CONTROL", -1}});
    Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
    // This instance is not the one that calculates. Each run takes ownership of a new module from
    // the factory, and the tests read the calls of that module through Engine, so the recording
    // must be shared between instances.
    Engine = TCalculationModule::Create<TRecordingLoadflowModule>();
    // The canned results are handed over when a run asks for its engine, so a test changes Canned
    // before Run and needs no new factory.
    SetLoadflowEngineFactory([this]() -> std::unique_ptr<TLoadflowModule> {
      auto module = TCalculationModule::Create<TRecordingLoadflowModule>();
      module->Use(Canned);
      return module;
    });
    Busbars[0] = {1, 1.02f};
    Busbars[1] = {2, 0.97f};
    // The results are pointers into the fixture, so a test may change Busbars in place and the
    // next run delivers the new numbers. The arrays must live as long as the canned results do.
    Canned.Results["GetBusbarResult"] = {&Busbars[0], &Busbars[1]};
    Summary.RealVal1 = 12.5f;
    Summary.IntVal1 = 4;
    Canned.Results["GetSummaryResults"] = {&Summary};
    Canned.TdfBlock = {'V', 'T', 'D', 'F', 1, 0};
    Canned.Listing = WorkFile("listing.txt", "Loadflow listing");
  }
  void TearDown() override {
    // The factory holds a pointer to this fixture and must be gone before the fixture is, or a
    // later load flow would call into a destroyed object.
    SetLoadflowEngineFactory({});
    Engine.reset();
    LoadFlowFormTest::TearDown();
  }

  // A file of the user's work folder with the content; its path.
  static std::string WorkFile(const QString &name, const QByteArray &content) {
    // The file is truncated when it exists, so a name can be used again within a test. The path
    // comes back absolute, as the engine would report it.
    const QString path = Folders::UserWorkFolder() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path.toStdString();
  }
  // Clears the recordings first, so the checks afterwards see this run alone. The form must be
  // gone at the end; one still open would mean the run stopped at the window.
  void Run(int reason = TLoadFlowForm::UserReason) {
    Boxes.Clear();
    ShownResults.clear();
    QueuedRuns.clear();
    ShowLoadflowStudy(*Window, reason);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Form(), nullptr);
  }
  // The data state's load-flow summary row; the test fails without one.
  TTable &LoadFlowSummary() {
    // The table is kept in a member so that the returned reference stays valid after the call. The
    // next call replaces it, which ends the earlier reference and reads the file as it is then.
    Summaries = std::make_unique<TTable>(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
    Summaries->Open();
    EXPECT_TRUE(Summaries->FindKey({Net, State, 1, 0, 0, 0}));
    return *Summaries;
  }
  // The general message that a run has failed. Where a step reports its own error first, this one
  // follows it.
  QString Failed() const { return GetMessageText(5, 8023, 6); }
  // The results the window was asked to show; a study form clears the shown ones (type 0)
  // as it opens.
  std::vector<TStudyCall> Shown() const {
    std::vector<TStudyCall> shown;
    std::copy_if(ShownResults.begin(), ShownResults.end(), std::back_inserter(shown),
                 [](const TStudyCall &call) { return std::get<0>(call) != 0; });
    return shown;
  }

  std::unique_ptr<TRecordingLoadflowModule> Engine;
  TLfCannedResults Canned;
  TLfBusbarResult Busbars[2]{};
  TLfSummaryResult Summary{};
  std::unique_ptr<TTable> Summaries;
};

// The plain successful run, which the failure tests below take as their starting point. It follows
// the data both ways: what was passed to the engine, and where each canned result ended up.
TEST_F(LoadFlowRunTest, ASolvedRunStoresTheStudyAndShowsIt) {
  Run();
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts().front().toStdString();
  EXPECT_EQ(Shown(), (std::vector<TStudyCall>{{1, 0, 0}}));
  EXPECT_TRUE(QueuedRuns.empty());
  const std::vector<std::string> entries = Engine->Entries();
  const std::vector<std::string> passed(entries.begin(), entries.begin() + 4);
  // Two live busbars give two load calls. The deleted line and machine give none, so the solve
  // comes directly after.
  EXPECT_EQ(passed, (std::vector<std::string>{"SetupCalculation", "LoadBusbarData", "LoadBusbarData",
                                              "SolveCalculation"}));
  EXPECT_EQ(entries.back(), "CalculationCleanUp");

  TTable &sr = LoadFlowSummary();
  EXPECT_EQ(sr.FieldByName("STATUSCODE").AsInteger(), 0);
  // The length is given because the block ends in a zero byte, where a plain C string would stop
  // after 5 of the 6 bytes.
  EXPECT_EQ(sr.FieldByName("TDFDATA").AsBytes(), QByteArray("VTDF\x01\x00", 6));
  EXPECT_EQ(sr.FieldByName("Listing_1").AsBytes(), QByteArray("Loadflow listing"));
  EXPECT_FLOAT_EQ(sr.FieldByName("REALVAL1").AsFloat(), 12.5f);
  EXPECT_EQ(sr.FieldByName("INTVAL1").AsInteger(), 4);
  TTable er(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
  er.Open();
  for (const TLfBusbarResult &busbar : Busbars) {
    // The last part of the key is CONTROL: 0 for a current result and -1 for a discarded one,
    // which the test of a second run looks for.
    ASSERT_TRUE(er.FindKey({Net, State, 1, 0, 0, tcBusbar, busbar.Seqno, 0, 0}));
    EXPECT_FLOAT_EQ(er.FieldByName("REALVAL1").AsFloat(), busbar.RealVal1);
  }
  TTable ss(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
  ss.Open();
  EXPECT_TRUE(ss.FindKey({Net, State, 1, 0, 0}));

  // The calculation window named the network, counted the live kinds' rows and moved on each.
  const QStringList calls = TCalcWindow::Instance().CallLog();
  // After the solve it shows the run's status as the engine's listing states it.
  for (const char *call : {"FormCaption: Loadflow Study on Network: Grid", "ShowProgressBar: 4 Loading data...",
                           "MoveProgressBar: 4", "PutMessage: Loadflow listing", "HideProgressBar",
                           "EnableCloseButton: 1"})
    EXPECT_TRUE(calls.contains(QLatin1String(call))) << call;
}

TEST_F(LoadFlowRunTest, WhatFollowsASolveDependsOnItsReasonAndStatus) {
  struct Case {
    int Reason;
    int32_t Status;
    std::vector<TStudyCall> Shown;
    std::vector<TStudyCall> Queued;
    bool Notice;
  };
  // A solved load flow that another study asked for is not shown; that study is queued in its
  // place. A stopped one is shown with a notice and nothing is queued, whoever asked, since the
  // waiting study has no solution to build on.
  const Case cases[] = {
      {2, 0, {}, {{2, -12, 0}}, false},
      {2, 21010, {{1, 0, 0}}, {}, true},
      {TLoadFlowForm::UserReason, 21044, {{1, 0, 0}}, {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Status);
    Canned.SolveStatus = c.Status;
    Run(c.Reason);
    EXPECT_EQ(Shown(), c.Shown);
    EXPECT_EQ(QueuedRuns, c.Queued);
    const bool notice = !Boxes.Texts().empty() && Boxes.Texts().front().startsWith("The Loadflow calculation was stopped");
    EXPECT_EQ(notice, c.Notice);
    // The engine's own number is not stored: 21010 and 21044 both become -1, which keeps a stopped
    // run apart from a solved one (0) and from one marked out of date (1).
    EXPECT_EQ(LoadFlowSummary().FieldByName("STATUSCODE").AsInteger(), c.Status == 0 ? 0 : -1);
  }
}

TEST_F(LoadFlowRunTest, AFailedSolveStoresNothingAndMarksTheStoredLoadFlowOutOfDate) {
  // A good load flow has to be there first, so the test can show that its results stay while only
  // its status changes.
  Run();
  const QStringList er = Rows("ER");
  const QStringList ss = Rows("SS");
  // These statuses are failures, unlike 21010 and 21044 in the test before, whose results are
  // stored. 21045 lies directly above 21044 and so marks the edge between the two kinds.
  for (const int32_t status : {21000, 21045, 1}) {
    SCOPED_TRACE(status);
    Canned.SolveStatus = status;
    Run();
    EXPECT_EQ(Boxes.Texts(), std::vector<QString>{Failed()});
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Rows("ER"), er);
    EXPECT_EQ(Rows("SS"), ss);
    EXPECT_EQ(LoadFlowSummary().FieldByName("STATUSCODE").AsInteger(), 1);
  }
  // A study that needs the load flow no longer takes the stored one.
  TRecordingStudyForm *fault = OpenStudyForm();
  // The stored load flow has status 1, so opening the fault study queues a new load flow, type 1,
  // on behalf of study type 2.
  EXPECT_EQ(QueuedRuns, (std::vector<TStudyCall>{{1, 2, 0}}));
  fault->close();
}

TEST_F(LoadFlowRunTest, AnElementThatCannotBeBuiltEndsTheRunAtItOnTheDiagram) {
  Run();
  const QStringList er = Rows("ER");
  // The line has no library key to build from.
  SetRow(WorkingTableName(TNetworkTableKind::ED, Net, State), {Net, State, tcLine, 1}, {{"CONTROL", 0}});
  Run();
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  // Only the first 20 characters are compared, which leaves the rest of the message free to differ
  // from the stored text.
  EXPECT_TRUE(Boxes.Texts().front().startsWith(GetMessageText(5, LfMessageContext, 6).left(20)))
      << Boxes.Texts().front().toStdString();
  EXPECT_EQ(Window->FocusedTypeCode(), tcLine);
  EXPECT_EQ(Window->FocusedSeqNo(), 1);
  const std::vector<std::string> entries = Engine->Entries();
  EXPECT_EQ(entries.back(), "CalculationCleanUp");
  // The first run did solve, so a count of 0 shows both that this run stopped before the solve and
  // that the recording begins anew with each run.
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "SolveCalculation"), 0);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Rows("ER"), er);
  // The results are kept but marked out of date, the same as after a failed solve.
  EXPECT_EQ(LoadFlowSummary().FieldByName("STATUSCODE").AsInteger(), 1);
}

TEST_F(LoadFlowRunTest, ASecondRunReplacesStudyZeroAndDiscardsTheEarlierElementResults) {
  Run();
  Busbars[0].RealVal1 = 1.01f;
  // The second run gives a result for busbar 1 only, so busbar 2 has an earlier result that
  // nothing replaces.
  Canned.Results["GetBusbarResult"] = {&Busbars[0]};
  Run();
  TTable er(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
  er.Open();
  ASSERT_TRUE(er.FindKey({Net, State, 1, 0, 0, tcBusbar, 1, 0, 0}));
  EXPECT_FLOAT_EQ(er.FieldByName("REALVAL1").AsFloat(), 1.01f);
  // Busbar 2 has no current row any more. Its old result is found under the same key with CONTROL
  // -1, so it is marked as discarded and not erased.
  EXPECT_FALSE(er.FindKey({Net, State, 1, 0, 0, tcBusbar, 2, 0, 0}));
  ASSERT_TRUE(er.FindKey({Net, State, 1, 0, 0, tcBusbar, 2, 0, -1}));
  EXPECT_EQ(er.FieldByName("CONTROL").AsInteger(), -1);
  int summaries = 0;
  TTable sr(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
  sr.Open();
  for (sr.First(); !sr.Eof(); sr.Next())
    summaries += sr.FieldByName("STUDYTYPE").AsInteger() == 1;
  EXPECT_EQ(summaries, 1);
}

TEST_F(LoadFlowRunTest, AFailureInAnyStoringStepLeavesTheLastLoadFlowAsItWas) {
  Run();
  const QVariantList summaryKey{Net, State, 1, 0, 0, 0};
  const QString srTable = WorkingTableName(TNetworkTableKind::SR, Net, State);
  // The expected summary is made by hand: status 1 is set, the rows are recorded, and each case
  // below starts from 0 again. The mark must therefore come from the failed run.
  SetRow(srTable, summaryKey, {{"STATUSCODE", 1}});
  const QStringList srOutOfDate = Rows("SR");
  const QStringList ss = Rows("SS");
  const QStringList er = Rows("ER");
  // Kept so that each case starts from a solving engine; without it the failure set up for one
  // case would still be there in the next.
  const TLfCannedResults solved = Canned;
  // A table file that cannot be read in place of the real one for the run.
  const auto spoiled = [this](const char *prefix) {
    const QString path = Folder() + "/" + WorkingTableName(*NetworkTableKindFromCode(QLatin1String(prefix)), Net, State);
    QFile::rename(path, path + ".kept");
    QFile garbage(path);
    garbage.open(QIODevice::WriteOnly);
    garbage.write(QByteArray(4096, 'x'));
    // The pointer owns nothing; its deleter is what matters and runs even for null. When the last
    // copy goes, the garbage file is removed and the real table gets its name back. The path is
    // captured by value because the deleter outlives this call.
    return std::shared_ptr<void>(nullptr, [path](void *) {
      QFile::remove(path);
      QFile::rename(path + ".kept", path);
    });
  };
  // Inject prepares one failure and returns whatever must be held during the run. It returns null
  // where the failure lies in the canned results and nothing has to be undone at the end of the
  // scope.
  struct Case {
    const char *Step;
    std::function<std::shared_ptr<void>()> Inject;
    QString Message; // the first message shown
  };
  // The cases go through the storing steps in turn, from the set-up row to the final apply. The
  // later the failure, the more has been prepared that must not reach the tables.
  const Case cases[] = {
      {"set-up row", [&] { return spoiled("SS"); }, "Error saving study setup: "},
      {"result tables", [&] { return spoiled("ER"); }, GetMessageText(5, 8023, 11)},
      {"element results",
       [&] {
         Canned.Failures["GetBusbarResult"] = 7;
         return nullptr;
       },
       GetMessageText(5, LfMessageContext, 5)},
      {"summary values",
       [&] {
         Canned.Results["GetSummaryResults"] = {};
         return nullptr;
       },
       "TLoadFlowForm.FillSummaryRecord"},
      {"listing",
       [&] {
         Canned.Listing = WorkFile("empty.txt", {});
         return nullptr;
       },
       "Error saving listing file"},
      {"apply",
       [&] { return std::make_shared<THeldReadLock>(Folder() + "/" + WorkingTableName(TNetworkTableKind::ER, Net, State)); },
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Step);
    SetRow(srTable, summaryKey, {{"STATUSCODE", 0}});
    Canned = solved;
    // A voltage the stored load flow does not have, so any part of the failed run reaching the
    // results would show as a difference in the rows.
    Busbars[0].RealVal1 = 0.5f;
    {
      // Held only for the run: leaving this scope puts a spoiled table back and releases the read
      // lock, which must happen before the tables are read below.
      const std::shared_ptr<void> injected = c.Inject();
      Run();
    }
    ASSERT_FALSE(Boxes.Texts().empty());
    EXPECT_TRUE(Boxes.Texts().front().contains(c.Message)) << Boxes.Texts().front().toStdString();
    EXPECT_TRUE(Shown().empty());
    // The set-up row and the results must match the first run exactly, while the summary must
    // match the version marked out of date.
    EXPECT_EQ(Rows("SS"), ss);
    EXPECT_EQ(Rows("ER"), er);
    EXPECT_EQ(Rows("SR"), srOutOfDate);
  }
}

// A disk failing at one writing step of a run, each step in turn: the set-up row, the
// discarded and the new results and the summary are committed over three files together, so
// a run that fails tells the user and leaves the last load flow as it was (marked out of date
// unless the mark met the failure), and a run the engine recovers for by itself is stored
// whole; a run after a failure stores its results once.
TEST_F(LoadFlowRunTest, ADiskFailingAtAnyStepOfARunLeavesTheLastLoadFlowAsItWas) {
  Run();
  const QVariantList summaryKey{Net, State, 1, 0, 0, 0};
  const QString srTable = WorkingTableName(TNetworkTableKind::SR, Net, State);
  const int busbarRows = int(Rows("ER").size());
  int failedRuns = 0;
  // The loop has no fixed end because the number of writing steps is not known here. It stops at
  // the first step number that a complete run does not reach.
  for (int step = 1;; ++step) {
    SCOPED_TRACE(step);
    // Records the summary in both forms a failed run may leave, marked and unmarked. The status is
    // set back to 0 last, so each run starts from a valid load flow.
    SetRow(srTable, summaryKey, {{"STATUSCODE", 1}});
    const QStringList srOutOfDate = Rows("SR");
    SetRow(srTable, summaryKey, {{"STATUSCODE", 0}});
    const QStringList sr = Rows("SR");
    const QStringList ss = Rows("SS");
    const QStringList er = Rows("ER");
    // A result no earlier run stored, so that a run that stored anything shows.
    Busbars[0].RealVal1 = 100.0f + float(step);
    bool reached = false;
    {
      // The failing disk exists only in this scope, so the checks afterwards read and write
      // normally. Whether the failure was met has to be asked before the object goes.
      TFailingTableWrites disk;
      disk.FailAt(step);
      Run();
      reached = disk.Failed();
    }
    TTable results(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
    results.Open();
    ASSERT_TRUE(results.FindKey({Net, State, 1, 0, 0, tcBusbar, Busbars[0].Seqno, 0, 0}));
    // An exact comparison is sound here: 100 plus a small whole number, such as 103 for step 3,
    // has no rounding in single precision. Equality means this run's result was stored.
    const bool stored = results.FieldByName("REALVAL1").AsFloat() == Busbars[0].RealVal1;
    // Each run gives the same two busbars, so the number of rows stays as after the first run,
    // whether this one was stored or not. Rows stored twice would show here.
    EXPECT_EQ(Rows("ER").size(), busbarRows);
    // Three outcomes are possible: the step was not reached and the loop ends, the failure was met
    // but the run was stored all the same, or the run failed. The first two must look like an
    // ordinary successful run.
    if (!reached || stored) {
      EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts().front().toStdString();
      EXPECT_EQ(Shown(), (std::vector<TStudyCall>{{1, 0, 0}}));
      EXPECT_EQ(LoadFlowSummary().FieldByName("STATUSCODE").AsInteger(), 0);
      if (!reached) {
        // Without at least one failed run the loop would have ended without testing what it is
        // for.
        EXPECT_GT(failedRuns, 0);
        break;
      }
      continue;
    }
    ++failedRuns;
    EXPECT_FALSE(Boxes.Texts().empty());
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Rows("SS"), ss);
    EXPECT_EQ(Rows("ER"), er);
    const QStringList srAfter = Rows("SR");
    EXPECT_TRUE(srAfter == srOutOfDate || srAfter == sr) << srAfter.join(' ').toStdString();
  }
}

TEST_F(LoadFlowRunTest, EngineFilesAreTakenOnlyFromInsideTheWorkFolder) {
  const QString work = Folders::UserWorkFolder();
  QDir().mkpath(work + "/run");
  WorkFile("run/block.tdf", "VTDF-file");
  const QString outside = Root() + "/outside.tdf";
  QFile out(outside);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("stolen");
  out.close();
  // Two ways out of the work folder that the name alone does not show: a link to a file outside,
  // and a link to a folder that holds it. Both must be judged by where they lead.
  ASSERT_TRUE(QFile::link(outside, work + "/run/linked.tdf"));
  ASSERT_TRUE(QFile::link(Root(), work + "/linkdir"));
  struct Case {
    std::string Name;
    bool Taken;
  };
  // A relative name is taken from the work folder, and an absolute one is accepted if it lies
  // inside. The others are refused for leading outside, for being a folder or for naming no
  // existing file.
  const Case cases[] = {
      {"run/block.tdf", true},
      {(work + "/run/block.tdf").toStdString(), true},
      {"../outside.tdf", false},
      {outside.toStdString(), false},
      {"run/linked.tdf", false},
      {"linkdir/outside.tdf", false},
      {"run", false},
      {"run/missing.tdf", false},
      {"run/" + std::string(150, 'a') + ".tdf", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Mode 2 goes with a block in a named file. The fixture's other runs, and the listing check
    // after the loop, use a block in memory.
    Canned.TdfMode = 2;
    Canned.TdfFileName = c.Name;
    Run();
    if (c.Taken) {
      EXPECT_TRUE(Boxes.Texts().empty());
      EXPECT_EQ(LoadFlowSummary().FieldByName("TDFDATA").AsBytes(), QByteArray("VTDF-file"));
    } else {
      // The message about the file comes first and the general failure second, so a refused file
      // fails the whole run and is not stored as an empty block.
      EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{"TDF data file " + QString::fromStdString(c.Name) + " not found.",
                                                     Failed()}));
    }
  }
  // A listing named outside the folder is refused in the same way.
  Canned.TdfMode = 1;
  Canned.Listing = outside.toStdString();
  Run();
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{"Error saving listing file", Failed()}));
}

// The two-busbar case of tests/data/loadflow/twobus, run on the real engine through the form: a
// 1.0 pu infeed at busbar 1 feeds 80 MW + 40 MVAr at busbar 2 through 0.02 + j0.06 pu on
// 100 MVA. Its closed-form solution (the case's README) gives busbar 2 0.957344498 pu at
// -2.394643243 degrees, and the infeed 81.7457558 MW and 45.2372674 MVAr.
class LoadFlowRealEngineTest : public LoadFlowFormTest {
protected:
  // No engine factory is installed here, so the form runs the real engine. The fixture's network
  // is changed into the two-busbar case: its induction machine is deleted, and an infeed and a
  // load are added.
  void SetUp() override {
    LoadFlowFormTest::SetUp();
    Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
    LibraryKey(1, "LINE", tcLine, {{"INTVAL1", 3}, {"REALVAL5", 0.02}, {"REALVAL6", 0.06}, {"REALVAL8", 0.06},
                                   {"REALVAL9", 0.18}, {"REALVAL1", 1.0}});
    LibraryKey(2, "LOAD", tcShunt, {{"REALVAL3", 80.0}, {"REALVAL4", 40.0}});
    const QString ed = WorkingTableName(TNetworkTableKind::ED, Net, State);
    // The nominal voltage of busbar 2, by which the per-unit result is multiplied: 0.957344498
    // times 11.0 is about 10.5308.
    SetRow(ed, {Net, State, tcBusbar, 2}, {{"REALVAL1", 11.0}});
    SetRow(ed, {Net, State, tcInductionMachine, 1}, {{"CONTROL", -1}});
    SetRow(ed, {Net, State, tcSwitch, 1}, {{"INTVAL1", 1}});
    // A key code has the key's number in the upper 16 bits and its version in the lower: key 1,
    // version 1 is 65537, and the load's key 2, version 1 is 131073.
    SetRow(ed, {Net, State, tcLine, 1}, {{"KEY1LIB", 1}, {"KEY1CODE", (1 << 16) | 1}, {"REALVAL1", 1.0}, {"INTVAL1", 1}});
    AddElement(tcSynchronousMachine, 1, "GRID", {{"BUSBAR1", 1}, {"INTVAL4", 10}, {"REALVAL1", 1.0},
                                                 {"REALVAL2", 1000.0}, {"REALVAL3", 10.0}, {"REALVAL4", 800.0}, {"REALVAL5", 10.0}});
    AddElement(tcShunt, 1, "LOAD", {{"BUSBAR1", 2}, {"INTVAL3", 1}, {"INTVAL1", 1}, {"KEY1LIB", 1},
                                    {"KEY1CODE", (2 << 16) | 1}});
    // The tolerance is much tighter than in the other fixtures, because the results are compared
    // with the closed-form solution to within 1e-6. BASE must be 100 for the per-unit impedances
    // to describe the same line.
    StoreSettings({{"BASE", 100.0}, {"FREQ", 50.0}, {"BUSLV", 0.9}, {"BUSHV", 1.1}, {"ITERCOUNT", 50},
                   {"PMULT", 1.0}, {"QMULT", 1.0}, {"CONVTOL", 1e-6}, {"OLFLAG", 1.0}, {"EXVAL2", 0}});
  }
  // A library entry takes two rows: the key with its current version, and a data record carrying
  // the same number and version. Both must agree, since elements refer to a key by number and
  // version together.
  void LibraryKey(int id, const char *name, int typecode, const TValues &values) {
    TDatabase library(LibraryFolder());
    TTable keys(library, QStringLiteral("Lib") + KeyTableSuffix);
    keys.Open();
    keys.Append();
    for (const auto &[column, value] : TValues{{"KEYID", id}, {"KEYSTATUS", KeyStatusLive}, {"TYPECODE", typecode},
                                               {"KEYNAME", name}, {"CURRENT_VERSION", 1}})
      keys.FieldByName(column).SetValue(value);
    keys.Post();
    TTable data(library, QStringLiteral("Lib") + DataTableSuffix);
    data.Open();
    data.Append();
    for (const auto &[column, value] :
         TValues{{"KEYID", id}, {"KEYVERSION", 1}, {"RECNUMBER", 0}, {"STATUS", 1}, {"TYPECODE", typecode}})
      data.FieldByName(column).SetValue(value);
    // Written after the common columns, so a value given by the caller would win over a common one
    // of the same name.
    for (const auto &[column, value] : values)
      data.FieldByName(column).SetValue(value);
    data.Post();
  }
  // The stored load-flow result of an element; the test fails without one.
  TTable &Result(int tc, int seq) {
    // Held in a member for the same reason as the summary table: the reference stays valid until
    // the next call replaces it.
    Results = std::make_unique<TTable>(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
    Results->Open();
    EXPECT_TRUE(Results->FindKey({Net, State, 1, 0, 0, tc, seq, 0, 0})) << tc << "," << seq;
    return *Results;
  }
  std::unique_ptr<TTable> Results;
};

TEST_F(LoadFlowRealEngineTest, StoredResultsMatchTheHandSolvedTwoBusbarCase) {
  ShowLoadflowStudy(*Window, TLoadFlowForm::UserReason);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts().front().toStdString();
  // Checked in full before Result is called again, since the next call destroys the table this
  // reference points to. The same goes for the infeed and the line below.
  TTable &busbar2 = Result(tcBusbar, 2);
  EXPECT_NEAR(busbar2.FieldByName("REALVAL1").AsFloat(), 0.957344498, 1e-6);
  EXPECT_NEAR(busbar2.FieldByName("REALVAL3").AsFloat(), -2.394643243, 1e-5);
  EXPECT_NEAR(busbar2.FieldByName("REALVAL2").AsFloat(), 0.957344498 * 11.0, 1e-5);
  EXPECT_NEAR(Result(tcBusbar, 1).FieldByName("REALVAL1").AsFloat(), 1.0, 1e-6);
  TTable &infeed = Result(tcSynchronousMachine, 1);
  EXPECT_NEAR(infeed.FieldByName("REALVAL1").AsFloat(), 81.7457558, 1e-4);
  EXPECT_NEAR(infeed.FieldByName("REALVAL2").AsFloat(), 45.2372674, 1e-4);
  TTable &line = Result(tcLine, 1);
  // The loss in the line is what the infeed gives beyond the load: 81.7457558 less 80 is 1.7457558
  // MW.
  EXPECT_NEAR(line.FieldByName("REALVAL15").AsFloat(), 1.7457558, 1e-4);
  TTable sr(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
  sr.Open();
  ASSERT_TRUE(sr.FindKey({Net, State, 1, 0, 0, 0}));
  EXPECT_EQ(sr.FieldByName("STATUSCODE").AsInteger(), 0);
  EXPECT_EQ(sr.FieldByName("TDFDATA").AsBytes().left(4), QByteArray("VTDF"));
  // The listing and exports the engine wrote in its folder of the run.
  EXPECT_TRUE(sr.FieldByName("Listing_1").AsBytes().contains("BB2"));
  // Only the start of each export is compared, its column headings, so the check does not depend
  // on how the engine formats the numbers.
  EXPECT_TRUE(sr.FieldByName("CSVList_1").AsBytes().startsWith("typecode,seqno,name,vm_pu"));
  EXPECT_TRUE(sr.FieldByName("CSVList_2").AsBytes().startsWith("node,busbar"));
}


// After the run the window shows the stored load flow with the user's chosen items: the
// voltages of both busbars, busbar 2 at the hand-solved 0.9573 pu.
TEST_F(LoadFlowRealEngineTest, TheRunShowsItsResultsOnTheDiagram) {
  // The window can only display a load flow once a loader for it is registered. It is taken out
  // again after the run.
  RegisterStudyResultsLoaders();
  TResultSelection selection;
  // Item 1 of a busbar is its per-unit voltage. With this alone selected, each busbar gets a
  // single text.
  selection.Include(stLoadflow, tcBusbar, 1);
  {
    TTable vo(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::VO, Net));
    vo.Open();
    vo.Append();
    vo.FieldByName("NETID").SetAsInteger(Net);
    vo.FieldByName("RECTYPE").SetAsInteger(0);
    vo.FieldByName("REALVAL3").SetAsFloat(4); // four decimal places
    selection.SaveToRecord(vo);
    vo.Post();
  }
  // Must follow the block above: the options are read from the row, which is posted and its table
  // closed by then.
  Window->Network()->ViewingOptions->LoadForNetwork(Net);
  DiagramWindowHooks().ShowResults = nullptr; // the window's own display, not the recording
  ShowLoadflowStudy(*Window, TLoadFlowForm::UserReason);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Removed before the first assertion that can end the test, so that a failure here does not
  // leave the loader behind for other tests.
  RegisterResultsLoader(stLoadflow, nullptr);
  ASSERT_TRUE(Boxes.Texts().empty()) << Boxes.Texts().front().toStdString();
  EXPECT_EQ(Window->ShownStudyType(), stLoadflow);
  const TElementHeaderRec *busbar2 = Window->Headers().FindElement(tcBusbar, 2);
  ASSERT_TRUE(busbar2 && busbar2->ResultTexts[0]);
  ASSERT_EQ(busbar2->ResultTexts[0]->size(), 1);
  // The shown text has four decimal places, so it may differ from the solution by half a unit of
  // the last one: 0.9573 is about 0.000044 below 0.957344498, within the 0.00005 allowed.
  EXPECT_NEAR(busbar2->ResultTexts[0]->first().toDouble(), 0.957344498, 5e-5) << busbar2->ResultTexts[0]->first().toStdString();
}


// The study queue starts the load flow through the starter the study commands install.
TEST_F(LoadFlowRealEngineTest, TheQueueStartsTheLoadFlow) {
  InstallStudyCommands();
  // The starter reports whether the study could be started. The result is kept and checked only
  // after the starter and the loader are unregistered, so that a failure leaves neither behind.
  const bool started = RunStudyStarter(stLoadflow, *Window, TLoadFlowForm::UserReason);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  RegisterStudyStarter(stLoadflow, nullptr);
  RegisterResultsLoader(stLoadflow, nullptr);
  ASSERT_TRUE(started);
  // The same voltage as in the run through the form, which shows that the installed starter leads
  // to a complete load flow and not merely to an opened window.
  EXPECT_NEAR(Result(tcBusbar, 2).FieldByName("REALVAL1").AsFloat(), 0.957344498, 1e-6);
}

} // namespace
