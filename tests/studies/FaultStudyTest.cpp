/*
 * Drives the fault study's set-up form, and in one test the run behind it, against a recording
 * engine that answers with records the tests prepare. The form tests set controls or set-up
 * columns and read back the row, the message boxes or the call log. The run tests fill Engine.Run
 * first, run study 1, then look the stored element and summary rows up by key. Forms delete
 * themselves through Qt's deferred deletion, so the tests post those deletions by hand and read
 * what they need from a form beforehand. Running a stored study again needs an earlier successful
 * run, which creates study 1.
 */
#include "studies/FaultStudy.h"
#include "studies/FaultRun.h"
#include "studies/IEC909Study.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"

#include "components/calvisk/CalcWindow.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "library/core/LibraryTables.h"
#include "platform/base/Folders.h"
#include "platform/tables/Transaction.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordedStudyMessages.h"
#include "tests/support/RecordingFaultEngine.h"
#include "tests/support/StudyFormFixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// The fault study on the fixture's data state (busbars 1 and 2, line 1 between them, motor 1
// on busbar 1) with a solved load flow, run on the recording engine.
class FaultStudyFormTest : public StudyFormTest {
protected:
  // The base set-up comes first because the load flow is added to the data state it creates. The
  // test without a dialog later finds this load flow by its key in the summary table.
  void SetUp() override {
    StudyFormTest::SetUp();
    AddLoadFlow(0);
  }

  // The form of a new study, shown for the user.
  TFaultStudyForm *OpenForm(int studySeq = NewStudySeq) {
    // The form is looked up among the top-level widgets once it has been shown. The visibility
    // test passes over a form that is closed but not yet deleted. With no visible form the result
    // is null, and many callers then print the box texts to tell why.
    ShowFaultStudy(*Window, studySeq, true);
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TFaultStudyForm *>(w); form && form->isVisible())
        return form;
    return nullptr;
  }
  // Writes the column itself, not its control, so a test can set a value without going through the
  // widget's own handling.
  static void SetInt(TFaultStudyForm &form, const char *column, int value) {
    form.StudySetupTable().FieldByName(QLatin1String(column)).SetAsInteger(value);
  }
  static int Int(TFaultStudyForm &form, const char *column) {
    return form.StudySetupTable().FieldByName(QLatin1String(column)).AsInteger();
  }
  static double Real(TFaultStudyForm &form, const char *column) {
    return form.StudySetupTable().FieldByName(QLatin1String(column)).AsFloat();
  }
  // The handler is called by hand after the index is set, so the form's reaction does not hang on
  // which combo box signal it listens to. The index counts from 0 and the stored INTVAL1 from 1:
  // index 4 is stored as 5.
  static void ChooseFaultType(TFaultStudyForm &form, int index) {
    form.ComboBox_FaultType->setCurrentIndex(index);
    form.ComboBox_FaultTypeChange();
  }
  // An element result row of study 2, number 1; nullopt when there is none.
  std::optional<QStringList> ResultRow(int typeCode, int seqNo, std::initializer_list<const char *> columns) {
    // A table object of its own is opened for each look-up, so what is read comes from the stored
    // table and not from a cursor of the form. A row marked out of date is not found under this
    // key, which the run-again test relies on.
    TTable er(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
    er.Open();
    if (!er.FindKey({Net, State, 2, 1, 0, typeCode, seqNo, 0, 0}))
      return std::nullopt;
    // Values come back as text in the order the columns were asked for. A column the run left
    // unfilled is expected as an empty text, unlike a missing row, which gives nullopt.
    QStringList values;
    for (const char *column : columns)
      values << er.FieldByName(QLatin1String(column)).AsString();
    return values;
  }

  // What the boxes shown said, one a line.
  std::string BoxTexts() const {
    // The boxes keep their texts in a std::vector, which has no join, so they are copied into a
    // string list first.
    QStringList texts;
    for (const QString &text : Boxes.Texts())
      texts << text;
    return texts.join('\n').toStdString();
  }

  // Both last for one test. Engine.Run is the record shared with the engine: a test puts the
  // answers and the wanted failures in it before a run and reads the calls and the set-up passed
  // from it afterwards.
  TRecordedMessageBoxes Boxes;
  TRecordingFaultEngineBinding Engine;
};

TEST_F(FaultStudyFormTest, TheFaultPositionOnACableIsFromNoughtToAHundredPerCent) {
  // A cable the diagram does not draw: never judged de-energised, so the position is checked.
  AddElement(tcCable, 1, "C1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
  // Both ends of the range belong to it, so 0 and 100 pass while -0.01 and 100.5, just outside,
  // are refused.
  const struct {
    double Position;
    bool Passes;
  } cases[] = {{100, true}, {0, true}, {-0.01, false}, {100.5, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Position);
    TFaultStudyForm *form = OpenForm();
    ASSERT_NE(form, nullptr) << BoxTexts();
    form->StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(QStringLiteral("Along C1"));
    form->SetFaultLocation(tcCable, 1);
    EXPECT_TRUE(form->Label_ID_Val->text().endsWith(QStringLiteral("connected between busbars BB1 and BB2")))
        << form->Label_ID_Val->text().toStdString();
    EXPECT_TRUE(form->DBEdit_FaultPosition->isVisibleTo(form));
    // The position is written after the location, because choosing a location can itself write
    // REALVAL1: for a machine it stores 0.
    form->StudySetupTable().FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(c.Position);
    // Cleared here so the count of one box below covers the validation alone and not what opening
    // the form may have said.
    Boxes.Clear();
    EXPECT_EQ(form->EntriesValidated(true), c.Passes);
    if (!c.Passes) {
      ASSERT_EQ(Boxes.Texts().size(), 1u);
      EXPECT_EQ(Boxes.Texts()[0], QStringLiteral("The Position along the branch (%) must be from 0 to 100."));
    }
    form->Button_CancelClick();
    // Cancelling leaves the form to deferred deletion, which a test without a running event loop
    // has to deliver itself. The null receiver means the pending deletions of all objects, so the
    // next round starts without this form.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Letters typed into a number field of the fault or IEC 60909 set-up are refused at Run by the
// field's label, the stored value kept, as the element forms refuse them; nothing runs.
TEST_F(FaultStudyFormTest, LettersInANumberFieldAreRefusedByTheFieldsName) {
  // The cable gives the fault form a location with a position along it; without one
  // DBEdit_FaultPosition would stay hidden and the visibility check below would fail for that
  // field.
  AddElement(tcCable, 1, "C1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
  const struct {
    bool Iec;
    const char *Edit;
    const char *Caption;
    const char *Column;
  } fields[] = {{false, "DBEdit_Rph", "Fault resistance (ohm)", "REALVAL2"},
                {false, "DBEdit_Xph", "Fault reactance (ohm)", "REALVAL3"},
                {false, "DBEdit_Rgrnd", "Earth resistance (ohm)", "REALVAL4"},
                {false, "DBEdit_Xgrnd", "Earth reactance (ohm)", "REALVAL5"},
                {false, "DBEdit_FaultPosition", "Position along the branch (%)", "REALVAL1"},
                {true, "DBEdit_Rph", "Fault resistance (ohm)", "REALVAL2"},
                {true, "DBEdit_Xph", "Fault reactance (ohm)", "REALVAL3"},
                {true, "DBEdit_Rgrnd", "Earth resistance (ohm)", "REALVAL4"},
                {true, "DBEdit_Xgrnd", "Earth reactance (ohm)", "REALVAL5"}};
  for (const auto &field : fields) {
    SCOPED_TRACE(std::string(field.Iec ? "IEC 60909 " : "fault ") + field.Edit);
    // The IEC 60909 form is handled through the same form class, so one loop serves both; the two
    // differ here in how they are opened and in whether a location is set.
    TFaultStudyForm *form = field.Iec ? ShowIEC909Study(*Window, NewStudySeq) : OpenForm();
    ASSERT_NE(form, nullptr) << BoxTexts();
    form->StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(QStringLiteral("Lettered"));
    if (!field.Iec)
      form->SetFaultLocation(tcCable, 1);
    auto *edit = form->findChild<QLineEdit *>(QLatin1String(field.Edit));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisibleTo(form));
    edit->clear();
    // A valid 2.5 is typed first and then replaced by letters, so the column has a known value to
    // keep: after the refused run it must still read 2.5. Key presses are used because setText
    // would bypass a validator on the field.
    QTest::keyClicks(edit, QStringLiteral("2.5"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    Boxes.Clear();
    Engine.Run->Calls.clear();
    // A run that wrongly went through could delete the form. The guard turns null in that case, so
    // the test stops with the box texts instead of reading a dead form.
    QPointer<TFaultStudyForm> guard(form);
    form->Button_Run->click();
    ASSERT_TRUE(guard) << BoxTexts();
    EXPECT_EQ(BoxTexts(), std::string("The ") + field.Caption +
                              " must be a number, written with a point before its decimals (such as 4.5): "
                              "\"abc\" is not one.");
    EXPECT_DOUBLE_EQ(Real(*form, field.Column), 2.5);
    // The call list was emptied just before the click, so a solve found here could come from this
    // field's run alone.
    EXPECT_FALSE(Engine.Run->Calls.contains(QStringLiteral("SolveCalculation")));
    form->Button_CancelClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A position of 40 is stored before the location is chosen, so the 0 read afterwards shows that
// choosing the machine overwrote it and not that the column was empty.
TEST_F(FaultStudyFormTest, AMachineLocationHidesThePositionAndStoresItAsNought) {
  TFaultStudyForm *form = OpenForm();
  ASSERT_NE(form, nullptr);
  form->StudySetupTable().FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(40);
  form->SetFaultLocation(tcInductionMachine, 1);
  EXPECT_FALSE(form->DBEdit_FaultPosition->isVisibleTo(form));
  EXPECT_EQ(Real(*form, "REALVAL1"), 0);
  EXPECT_TRUE(form->Label_ID_Val->text().contains(QStringLiteral("M1"))) << form->Label_ID_Val->text().toStdString();
  EXPECT_TRUE(form->Label_ID_Val->text().endsWith(QStringLiteral(" on busbar BB1")));
}

// Choosing index 4 must undo choices that no longer fit: the busbar location is cleared to type 0,
// number 0, the location option goes to 1, and the third output option disappears. Since that
// option was the one chosen, the choice falls back to the second, id 1, stored as 2.
TEST_F(FaultStudyFormTest, OpenConductorFaultsLeaveTheBusbarsAndTheThirdOutputOption) {
  TFaultStudyForm *form = OpenForm();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->ComboBox_FaultType->count(), 6);
  // The button ids count from 0 and the column from 1, so the third button is stored as 3. It is
  // chosen before the fault type changes so that there is a choice to take back.
  form->OutputOptionItems->button(2)->click();
  EXPECT_EQ(Int(*form, "INTVAL4"), 3);
  form->SetFaultLocation(tcBusbar, 1);
  ChooseFaultType(*form, 4);
  EXPECT_EQ(Int(*form, "INTVAL1"), 5);
  EXPECT_EQ(Int(*form, "INTVAL2"), 0);
  EXPECT_EQ(Int(*form, "INTVAL3"), 0);
  EXPECT_EQ(Int(*form, "INTVAL6"), 1);
  EXPECT_FALSE(form->RadioGroup_FaultOption->isEnabled());
  EXPECT_EQ(form->OutputOptionItems->buttons().size(), 2);
  EXPECT_EQ(form->OutputOptionItems->checkedId(), 1);
  EXPECT_EQ(Int(*form, "INTVAL4"), 2);
  EXPECT_FALSE(KindSetHas(form->GetLocationKinds(), tcBusbar));
  EXPECT_TRUE(KindSetHas(form->GetLocationKinds(), tcLine));
  // Back to a short circuit: the busbars and the third option come back.
  ChooseFaultType(*form, 3);
  EXPECT_TRUE(form->RadioGroup_FaultOption->isEnabled());
  EXPECT_EQ(form->OutputOptionItems->buttons().size(), 3);
  EXPECT_TRUE(KindSetHas(form->GetLocationKinds(), tcBusbar));
  // The earth impedances belong to the earth faults only.
  EXPECT_FALSE(form->DBEdit_Rgrnd->isVisibleTo(form));
  // Index 3 hides the earth resistance and index 2 brings it back, so the fields follow each
  // change of type and not just the state at opening.
  ChooseFaultType(*form, 2);
  EXPECT_TRUE(form->DBEdit_Rgrnd->isVisibleTo(form));
}

TEST_F(FaultStudyFormTest, SetupsStoredBeforeTheMotorColumnTakeItFromTheReactanceOption) {
  // For version 6 the loaded value follows INTVAL5 and ignores the stored INTVAL7: option 2 gives
  // 0 although 1 was stored, and option 1 gives 1 although 0 was stored. Version 7 keeps the
  // column, and so does version 0, shown with both 0 and 1.
  const struct {
    double Version;
    int ReactanceOption, MotorContribution, Loaded;
  } cases[] = {{6, 2, 1, 0}, {6, 1, 0, 1}, {7, 2, 1, 1}, {0, 2, 0, 0}, {0, 2, 1, 1}};
  int seq = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.Version << " INTVAL5 " << c.ReactanceOption);
    AddSetup(State, ++seq, QStringLiteral("Stored %1").arg(seq),
             {{"VERSION", c.Version}, {"INTVAL1", 4}, {"INTVAL4", 2}, {"INTVAL5", c.ReactanceOption},
              {"INTVAL6", 2}, {"INTVAL7", c.MotorContribution}});
    TFaultStudyForm *form = OpenForm(seq);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Int(*form, "INTVAL7"), c.Loaded);
    // The network holds an induction motor: the box shows the column.
    EXPECT_EQ(form->Chk_MotContrib->isChecked(), c.Loaded == 1);
    form->Button_CancelClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Every control of the set-up is stored in the set-up row's column as the user set it, and a
// stored study shows each again. A running machine of the dynamic library model offers every
// reactance option and the choice for the simple model.
TEST_F(FaultStudyFormTest, EveryControlIsStoredInItsSetupColumnAndShownAgain) {
  const int32_t key = AddLibraryRecord(1, tcSynchronousMachine, 0, {{"INTVAL3", 4}});
  AddElement(tcSynchronousMachine, 1, "G1",
             {{"INTVAL1", 1}, {"INTVAL4", 0}, {"INTVAL6", 1}, {"KEY1LIB", 1}, {"KEY1CODE", key}});
  AddElement(tcCable, 1, "C1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
  // The library record was added after the window existed, so the libraries are reopened before
  // the form looks at the machine's model.
  Window->ReopenLibraries();
  TFaultStudyForm *form = OpenForm();
  ASSERT_NE(form, nullptr) << BoxTexts();
  EnterText(*form->DBEdit_Title, QStringLiteral("Every field"));
  ChooseFaultType(*form, 2);
  EnterText(*form->DBEdit_Rph, QStringLiteral("1.5"));
  EnterText(*form->DBEdit_Xph, QStringLiteral("2.5"));
  EnterText(*form->DBEdit_Rgrnd, QStringLiteral("3.5"));
  EnterText(*form->DBEdit_Xgrnd, QStringLiteral("4.5"));
  form->FaultOptionItems->button(0)->click();
  // The location is set before the position is typed, since the position field is shown only for a
  // location that has a length to measure along.
  form->SetFaultLocation(tcCable, 1);
  EnterText(*form->DBEdit_FaultPosition, QStringLiteral("40"));
  form->OutputOptionItems->button(2)->click();
  ASSERT_EQ(form->Cbo_ReacOption->count(), 3);
  form->Cbo_ReacOption->setCurrentIndex(2);
  // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is sent by
  // hand to let the form react as it would to the user.
  emit form->Cbo_ReacOption->activated(2);
  ASSERT_TRUE(form->Chk_MotContrib->isChecked());
  // The box starts checked, so one click clears it, and the set-up row below must hold 0 in
  // INTVAL7.
  form->Chk_MotContrib->click();
  // Clicking a disabled button does nothing in Qt, so the box is checked to be enabled first;
  // otherwise the failure would show up much later, as a wrong stored value.
  ASSERT_TRUE(form->Chk_ApplyReacOpToSimpleModel->isEnabled());
  form->Chk_ApplyReacOpToSimpleModel->click();
  form->Button_RunClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Choices counted from 0 on the form are stored from 1: fault type index 2, output button 2 and
  // reactance index 2 each become 3, and fault option button 0 becomes 1. The typed numbers are
  // stored as they stand.
  ExpectStoredSetup(2, 1, QStringLiteral("Every field"),
                    {{"INTVAL1", 3},   {"INTVAL2", tcCable}, {"INTVAL3", 1},    {"INTVAL4", 3},    {"INTVAL5", 3},
                     {"INTVAL6", 1},   {"INTVAL7", 0},       {"INTVAL10", 1},   {"REALVAL1", 40},  {"REALVAL2", 1.5},
                     {"REALVAL3", 2.5}, {"REALVAL4", 3.5},   {"REALVAL5", 4.5}, {"REALVAL6", 1}});

  // The new study was stored as number 1, so opening 1 builds a second form from the row alone;
  // the first one has been deleted by then.
  form = OpenForm(1);
  ASSERT_NE(form, nullptr) << BoxTexts();
  EXPECT_EQ(form->DBEdit_Title->text(), QStringLiteral("Every field"));
  EXPECT_EQ(form->ComboBox_FaultType->currentIndex(), 2);
  const std::pair<QLineEdit *, const char *> edits[] = {{form->DBEdit_Rph, "1.5"},
                                                         {form->DBEdit_Xph, "2.5"},
                                                         {form->DBEdit_Rgrnd, "3.5"},
                                                         {form->DBEdit_Xgrnd, "4.5"},
                                                         {form->DBEdit_FaultPosition, "40"}};
  for (const auto &[edit, text] : edits)
    EXPECT_EQ(edit->text(), QLatin1String(text)) << edit->objectName().toStdString();
  EXPECT_EQ(form->FaultOptionItems->checkedId(), 0);
  EXPECT_TRUE(form->Label_ID_Val->text().contains(QStringLiteral("C1"))) << form->Label_ID_Val->text().toStdString();
  EXPECT_TRUE(form->DBEdit_FaultPosition->isVisibleTo(form));
  EXPECT_EQ(form->OutputOptionItems->checkedId(), 2);
  EXPECT_EQ(form->Cbo_ReacOption->currentIndex(), 2);
  EXPECT_FALSE(form->Chk_MotContrib->isChecked());
  EXPECT_TRUE(form->Chk_ApplyReacOpToSimpleModel->isChecked());
  form->Button_CancelClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FaultStudyFormTest, EachElementShortOfSequenceDataIsNamedOnceUnderItsOwnName) {
  const QString lib = LibraryFolder();
  // Adds one library key: a row in the key table and one data row for each record number. The
  // records are taken by value because the columns common to them all are appended to each before
  // it is written.
  const auto key = [&](int id, int typeCode, std::vector<std::pair<int, TValues>> records) {
    AppendTableRow(TDatabase(lib), QStringLiteral("Lib") + KeyTableSuffix,
             {{"KEYID", id}, {"KEYSTATUS", KeyStatusLive}, {"TYPECODE", typeCode}, {"KEYNAME", "K"}, {"CURRENT_VERSION", 1}});
    for (auto &[rec, values] : records) {
      values.insert(values.end(), {{"KEYID", id}, {"KEYVERSION", 1}, {"RECNUMBER", rec}, {"STATUS", 1}, {"TYPECODE", typeCode}});
      AppendTableRow(TDatabase(lib), QStringLiteral("Lib") + DataTableSuffix, values);
    }
  };
  // A four-winding transformer whose third winding has no zero-sequence data (level 2).
  key(5, tcTransformer, {{0, {}}, {1, {{"INTVAL2", 3}}}, {2, {{"INTVAL2", 3}}}, {3, {{"INTVAL2", 2}}}, {4, {{"INTVAL2", 2}}}});
  // A machine key with positive-sequence data only (level 1).
  key(6, tcSynchronousMachine, {{0, {{"INTVAL3", 1}}}});
  // The key code holds the key id in its upper half and 1 in its lower half, the version the
  // records above carry: (5 << 16) | 1 is 327681.
  AddElement(tcTransformer, 1, "T1", {{"KEY1LIB", 1}, {"KEY1CODE", (5 << 16) | 1}, {"INTVAL2", 4}});
  const int machineKey = (6 << 16) | 1;
  // Only a library-modelled machine (INTVAL1 2) that is no grid infeed (INTVAL4 10) is judged.
  AddElement(tcSynchronousMachine, 2, "G2", {{"KEY1LIB", 1}, {"KEY1CODE", machineKey}, {"INTVAL1", 1}});
  AddElement(tcSynchronousMachine, 3, "G3", {{"KEY1LIB", 1}, {"KEY1CODE", machineKey}, {"INTVAL1", 2}, {"INTVAL4", 10}});
  AddElement(tcSynchronousMachine, 4, "G4", {{"KEY1LIB", 1}, {"KEY1CODE", machineKey}, {"INTVAL1", 2}});
  TFaultStudyForm *form = OpenForm();
  ASSERT_NE(form, nullptr);
  // The check is called on its own here and not as part of a run, so the element tables it goes
  // through are opened first.
  form->OpenElementTables();
  // The levels decide each case. Type 1 refuses T1 (level 2 where 3 is needed) and G4 (level 1).
  // Type 2 is content with level 2, so G4 alone is named. Type 4 passes them all. T1 has two
  // windings at level 2, yet it is named and counted once.
  const struct {
    int FaultType;
    QStringList Lines;
  } cases[] = {
      {1, {"PutMessage: " + GetMessageText(5, 8021, 40), "PutMessage:    Transformer: T1",
           "PutMessage: 1 transformer(s) without sufficient sequence data.", "PutMessage:    Synchronous Machine: G4",
           "PutMessage: 1 synchronous machine(s) without sufficient sequence data."}},
      // Phase to phase needs the negative sequence only: the transformer passes.
      {2, {"PutMessage: " + GetMessageText(5, 8021, 40), "PutMessage:    Synchronous Machine: G4",
           "PutMessage: 1 synchronous machine(s) without sufficient sequence data."}},
      {4, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.FaultType);
    SetInt(*form, "INTVAL1", c.FaultType);
    // The calculation window is a single shared object, so its log is emptied for each case;
    // otherwise the messages of the case before would be compared too.
    TCalcWindow::Instance().ClearCallLog();
    EXPECT_EQ(form->CheckFaultCapability(), c.Lines.isEmpty());
    EXPECT_EQ(TCalcWindow::Instance().CallLog().filter(QStringLiteral("PutMessage")), c.Lines);
  }
}

// A recording run of a fault at the first winding of a three-winding transformer: busbars,
// a line, the transformer and a machine; the summary with its files.
class FaultStudyRunTest : public FaultStudyFormTest {
protected:
  // Fills the recorded answers with values that a float holds exactly and that mostly differ from
  // one another, so the stored texts compare exactly and a value in the wrong column shows.
  void SetUp() override {
    FaultStudyFormTest::SetUp();
    TRecordedFaultRun &run = *Engine.Run;
    // Busbar 2 gets 0.5 * 2 = 1 and 10 + 2 = 12, which the tests look for in REALVAL1 and
    // REALVAL11 of its row.
    for (int32_t seq : {1, 2}) {
      TQfBusbarResult busbar{};
      busbar.Seqno = seq;
      busbar.RealVal1 = 0.5f * float(seq);
      busbar.RealVal11 = 10.0f + float(seq);
      busbar.RealVal15 = 0.25f;
      run.Busbars.push_back(busbar);
    }
    TQfBranchResult line{};
    line.Seqno = 1;
    line.End1.Value[0] = 1.5f;
    line.IntVal1 = 1;
    // Counted in order, end 1 has 14 values and its direction is the 15th, this is the 16th, end 2
    // has 17 to 30 and its direction is the 31st. Were 77 stored, it would push the values of end
    // 2 out of REALVAL15 to REALVAL28.
    line.NotStored = 77;
    line.End2.Value[0] = 2.5f;
    line.End2.Value[13] = 3.5f;
    line.IntVal2 = -1;
    run.Lines.push_back(line);
    Winding1.Values.Value[0] = 4.5f;
    Winding1.IntVal1 = 1;
    Winding2.Values.Value[13] = 5.5f;
    Internal.Values.Value[0] = 6.5f;
    Internal.Values.Value[13] = 7.5f;
    TQfTxResult tx{};
    tx.Seqno = 3;
    // The record holds pointers, so the windings and the internal result are members of the
    // fixture and live as long as the run may read them. The other two winding pointers stay null
    // from the empty initialiser.
    tx.Windings[0] = &Winding1;
    tx.Windings[1] = &Winding2;
    tx.Internal = &Internal;
    run.Transformers.push_back(tx);
    for (int i = 0; i < 19; ++i)
      run.Summary.RealVal[i] = float(i + 1);
    // The listing and the CSV file are put below the user's work folder because a run refuses
    // engine files from elsewhere.
    QDir().mkpath(Folders::UserWorkFolder() + QStringLiteral("/run"));
    run.Listing = Folders::UserWorkFolder() + QStringLiteral("/run/fault.lst");
    run.Csv = Folders::UserWorkFolder() + QStringLiteral("/run/fault.csv");
    WriteFile(run.Listing, "listing\n");
    WriteFile(run.Csv, "busbar,kv\n");
  }
  // A failed ASSERT leaves this helper alone and not the test that called it; the failure is still
  // recorded.
  static void WriteFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  // Runs a new study 1, a fault at winding 1 of transformer 3, with the set-up columns given.
  bool RunStudy(const std::vector<std::pair<const char *, int>> &columns = {}) {
    TFaultStudyForm *form = OpenForm();
    // ASSERT needs a function returning void, so this one records the failure with EXPECT and then
    // returns by itself.
    EXPECT_NE(form, nullptr);
    if (!form)
      return false;
    form->StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(QStringLiteral("Winding fault"));
    SetInt(*form, "INTVAL6", 2);
    SetInt(*form, "INTVAL2", 41);
    SetInt(*form, "INTVAL3", 3);
    // The columns given are written last, so they can replace the defaults set above, such as the
    // winding's type code 41 and the transformer number 3.
    for (const auto &[column, value] : columns)
      SetInt(*form, column, value);
    QPointer<TFaultStudyForm> guard(form);
    form->Button_RunClick();
    // The outcome is read before the deferred deletions are delivered, since these destroy the
    // form. A form that is already gone counts as a failed run.
    const bool succeeded = guard && guard->RunSucceeded();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return succeeded;
  }
  // Runs stored study 1 again, unchanged, and tells whether it succeeded.
  bool RunStoredStudyAgain() {
    TFaultStudyForm *form = OpenForm(1);
    EXPECT_NE(form, nullptr);
    if (!form)
      return false;
    QPointer<TFaultStudyForm> guard(form);
    form->Button_RunClick();
    const bool succeeded = guard && guard->RunSucceeded();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return succeeded;
  }
  QString SummaryValue(const char *column) {
    TTable sr(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
    sr.Open();
    // A missing summary row is given a text of its own, so it cannot be mistaken for a row whose
    // column is empty.
    if (!sr.FindKey({Net, State, 2, 1, 0}))
      return QStringLiteral("(none)");
    return sr.FieldByName(QLatin1String(column)).AsString();
  }

  TQfWindingResult Winding1{}, Winding2{};
  TQfWindingInternalResult Internal{};
};

TEST_F(FaultStudyRunTest, EveryRecordIsStoredInTheColumnsOfItsValues) {
  ASSERT_TRUE(RunStudy()) << BoxTexts();
  const TRecordedFaultRun &run = *Engine.Run;
  EXPECT_EQ(run.Setup.FaultType, 1);
  EXPECT_EQ(run.Setup.LocationOption, 2);
  // The title is passed in a field of fixed width filled up with blanks, not ended by a zero:
  // "Winding fault" takes characters 0 to 12 and character 13 is a blank.
  EXPECT_EQ(QByteArray(run.Setup.StudyTitle, 13), QByteArray("Winding fault"));
  EXPECT_EQ(run.Setup.StudyTitle[13], ' ');
  EXPECT_EQ(run.Calls.first(), QStringLiteral("PassTDFBlock"));
  EXPECT_EQ(run.Calls.last(), QStringLiteral("CalculationCleanUp"));
  // Reactance option 1 leaves the machines as the load flow modelled them.
  EXPECT_TRUE(run.Calls.filter(QStringLiteral("ChangeImpedance")).isEmpty());

  EXPECT_EQ(ResultRow(1, 2, {"REALVAL1", "REALVAL11", "REALVAL15"}), QStringList({"1", "12", "0.25"}));
  // Value 16 of a branch is never stored; value 31 is its second end's direction.
  EXPECT_EQ(ResultRow(2, 1, {"REALVAL1", "INTVAL1", "REALVAL15", "REALVAL28", "INTVAL2"}),
            QStringList({"1.5", "1", "2.5", "3.5", "-1"}));
  // Windings 3 and 4 are nil: rows 41 and 42 only, under the transformer's number; the
  // faulted winding's row holds the fault itself beside its own values.
  EXPECT_EQ(ResultRow(41, 3, {"REALVAL1", "INTVAL1", "REALVAL15", "REALVAL28"}),
            QStringList({"4.5", "1", "6.5", "7.5"}));
  // Winding 2 has its 14th value alone, hence 5.5 in REALVAL14. REALVAL15 stays empty because the
  // internal result goes with the faulted winding, row 41.
  EXPECT_EQ(ResultRow(42, 3, {"REALVAL14", "REALVAL15"}), QStringList({"5.5", ""}));
  EXPECT_FALSE(ResultRow(43, 3, {"REALVAL1"}));
  EXPECT_FALSE(ResultRow(44, 3, {"REALVAL1"}));
  EXPECT_EQ(SummaryValue("REALVAL19"), QStringLiteral("19"));
  EXPECT_EQ(SummaryValue("LISTING_1"), QStringLiteral("listing\n"));
  EXPECT_EQ(SummaryValue("CSVLIST_1"), QStringLiteral("busbar,kv\n"));
  EXPECT_EQ(ShownResults, (std::vector<TStudyCall>{{2, 1, 0}}));
}

// Each round lets another engine entry fail. Whatever rows the run had stored by then must be
// taken back, so both tables are compared as a whole with their state after the first run. The
// engine's clean-up must still be the last call, and the user must be told something.
TEST_F(FaultStudyRunTest, AFailureAnywhereKeepsTheEarlierResults) {
  ASSERT_TRUE(RunStudy()) << BoxTexts();
  const QStringList before = Rows("ER") + Rows("SR");
  const char *entries[] = {"SolveCalculation", "GetBusbarResult",   "GetLineResult", "GetTxResult",
                           "GetSyncMachineResult", "GetNeutralEarthResult", "GetSummaryResults", "GetFileNames"};
  for (const char *entry : entries) {
    SCOPED_TRACE(entry);
    Engine.Run->FailingEntry = QLatin1String(entry);
    Engine.Run->Calls.clear();
    Boxes.Clear();
    // The run is study 1 again: the stored set-up is loaded, unchanged, and run anew.
    EXPECT_FALSE(RunStoredStudyAgain());
    EXPECT_EQ(Rows("ER") + Rows("SR"), before);
    EXPECT_EQ(Engine.Run->Calls.last(), QStringLiteral("CalculationCleanUp"));
    EXPECT_FALSE(Boxes.Texts().empty());
  }
}

// The fault run needs no dialog: on the data state's tables, with its messages kept and the
// recording engine, it stores every record where the dialog's run does.
TEST_F(FaultStudyRunTest, TheRunStoresEveryRecordWithoutADialog) {
  TStudyTables tables(Net, State);
  TRecordedStudyMessages messages;
  TStudyResultWriter writer(messages);
  writer.Key = {Net, State, TFaultStudyForm::FaultStudyType, 1, 0, 1};
  TFaultSettings settings;
  settings.FaultType = 1;
  settings.LocationOption = 2;
  settings.ElementTypeCode = 41;
  settings.ElementSeqNo = 3;
  settings.ReactanceOption = 1;
  // This engine is built on the same recorded run as the form's, so it answers with the records
  // prepared in SetUp.
  TRecordingFaultEngine engine(Engine.Run);
  TFaultRun run(tables, messages, engine, writer, settings);
  TTable sr(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
  TTable er(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
  sr.Open();
  er.Open();
  // The cursor is placed on the summary row of study type 1, the load flow from SetUp, before the
  // table is handed to the run. The same table object is also passed as the place for the new
  // summary.
  ASSERT_TRUE(sr.FindKey({Net, State, 1, 0, 0}));
  TTransaction results({&sr, &er});
  // The order matters: the transaction covers both tables before anything is changed, the earlier
  // results are dealt with before the run, and the rows left over are marked after it, when it is
  // known which were stored. The commit comes last.
  writer.DiscardStudyResults(er, true);
  ASSERT_TRUE(run.Run(sr, TQfSetupData{}, sr, er)) << messages.Joined();
  writer.MarkUnstoredResultsDiscarded(er);
  results.Commit();
  EXPECT_TRUE(messages.Texts.isEmpty()) << messages.Joined();
  EXPECT_EQ(Engine.Run->Calls.first(), QStringLiteral("PassTDFBlock"));
  EXPECT_EQ(ResultRow(1, 2, {"REALVAL1", "REALVAL11", "REALVAL15"}), QStringList({"1", "12", "0.25"}));
  EXPECT_EQ(ResultRow(2, 1, {"REALVAL1", "INTVAL1", "REALVAL15", "REALVAL28", "INTVAL2"}),
            QStringList({"1.5", "1", "2.5", "3.5", "-1"}));
  EXPECT_EQ(ResultRow(41, 3, {"REALVAL1", "INTVAL1", "REALVAL15", "REALVAL28"}),
            QStringList({"4.5", "1", "6.5", "7.5"}));
  EXPECT_EQ(SummaryValue("REALVAL19"), QStringLiteral("19"));
  EXPECT_EQ(SummaryValue("LISTING_1"), QStringLiteral("listing\n"));
}

// A run again marks out of date only the earlier rows no new result takes over, once the
// results are stored: before them, every earlier row still stands as it was stored.
TEST_F(FaultStudyRunTest, ARunAgainMarksOnlyTheRowsNoResultTakesOver) {
  ASSERT_TRUE(RunStudy()) << BoxTexts();
  // The second run finds busbar 2 without a result.
  Engine.Run->Busbars.pop_back();
  // Left without a value until the solve is reached, so a run that never got there is told apart
  // from one that found no marked row.
  std::optional<int> markedBeforeStoring;
  TFaultStudyForm *form = OpenForm(1);
  ASSERT_NE(form, nullptr);
  Engine.Run->AtSolve = [&] {
    // The run's own cursor reads what its transaction holds so far.
    TTable &er = form->ElementTabulon();
    int marked = 0;
    // A negative RECTYPE marks a row as out of date. Rows of other study types, such as the load
    // flow's, are left out of the count.
    for (er.First(); !er.Eof(); er.Next())
      if (er.FieldByName(QStringLiteral("STUDYTYPE")).AsInteger() == 2 &&
          er.FieldByName(QStringLiteral("RECTYPE")).AsInteger() < 0)
        ++marked;
    markedBeforeStoring = marked;
  };
  QPointer<TFaultStudyForm> guard(form);
  form->Button_RunClick();
  ASSERT_TRUE(guard && guard->RunSucceeded()) << BoxTexts();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(markedBeforeStoring.has_value());
  EXPECT_EQ(*markedBeforeStoring, 0);
  // Busbar 1 has a new result, so its row is in force again with RECTYPE 0. Busbar 2 has none and
  // its earlier row is no longer found under the live key.
  EXPECT_EQ(ResultRow(1, 1, {"REALVAL1", "RECTYPE"}), QStringList({"0.5", "0"}));
  EXPECT_FALSE(ResultRow(1, 2, {"REALVAL1"})) << "busbar 2's earlier row still stands";
  EXPECT_EQ(ResultRow(41, 3, {"REALVAL1", "REALVAL15"}), QStringList({"4.5", "6.5"}));
}

// Each result routine tells an engine's code and an error raised in its own words.
TEST_F(FaultStudyRunTest, EachResultRoutineTellsAFailureInItsOwnWords) {
  ASSERT_TRUE(RunStudy()) << BoxTexts();
  const QString raised = QStringLiteral("the engine's call failed");
  const struct {
    const char *Entry;
    bool Raises;
    QString Text;
  } cases[] = {
      {"GetLineResult", false, "TFaultStudyForm.GetBranchResults: 2) ResultProc returned 6"},
      {"GetLineResult", true,
       AdviseIssueText("TFaultStudyForm.GetBranchResults", "Error filling results record for typecode (2)", raised)},
      {"GetSyncMachineResult", false, "TFaultStudyForm.GetOnePortResults: 8) ResultProc returned 6"},
      {"GetSyncMachineResult", true,
       AdviseIssueText("TFaultStudyForm.GetOnePortResults", "Error filling results record for typecode (8)", raised)},
      {"GetNeutralEarthResult", false, "GetNeutralEarthResult returned 6"},
      {"GetNeutralEarthResult", true,
       AdviseIssueText("TFaultStudyForm.GetNeutralEarthResults", "Error filling results record", raised)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.Entry) + (c.Raises ? " raises" : " answers 6"));
    // One of the two is set and the other cleared in each round, so an answer of code 6 and a
    // raised error are tried apart and nothing is carried over from the round before.
    Engine.Run->FailingEntry = c.Raises ? QString() : QLatin1String(c.Entry);
    Engine.Run->RaisingEntry = c.Raises ? QLatin1String(c.Entry) : QString();
    Boxes.Clear();
    EXPECT_FALSE(RunStoredStudyAgain());
    ASSERT_FALSE(Boxes.Texts().empty());
    // The first box has to be the routine's own; what the run may add after it is not compared.
    EXPECT_EQ(Boxes.Texts().front(), c.Text);
  }
}

// A record that cannot be stored (the results table turned read-only as its entry is called)
// is told by each result routine in its own words, and the run fails.
TEST_F(FaultStudyRunTest, EachResultRoutineTellsARecordItCouldNotStore) {
  ASSERT_TRUE(RunStudy()) << BoxTexts();
  // The fixture prepares no machine and no neutral earth record, so one of each is added here:
  // without a record those two routines would have nothing to store and could not fail at it.
  TQfOnePortResult machine{};
  machine.Seqno = 1;
  Engine.Run->Machines.push_back(machine);
  TQfNeutralEarthResult earth{};
  earth.IntVal1 = 1;
  Engine.Run->NeutralEarths.push_back(earth);
  int placed = 0;
  const struct {
    const char *Entry;
    QString Text;
  } cases[] = {
      {"GetBusbarResult", FormatMessageText(5, 8021, 65, {QStringLiteral("0")}, placed)},
      {"GetLineResult", "TFaultStudyForm.GetBranchResults: 2) SaveElementResults failed"},
      {"GetSyncMachineResult", "TFaultStudyForm.GetOnePortResults: 8) SaveElementResults failed"},
      {"GetNeutralEarthResult", "SaveElementResults failed (called by TFaultStudyForm.GetNeutralEarthResults)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Entry);
    Boxes.Clear();
    TFaultStudyForm *form = OpenForm(1);
    ASSERT_NE(form, nullptr);
    QPointer<TFaultStudyForm> guard(form);
    bool spoilt = false;
    Engine.Run->BeforeAnswer = [&](const QString &entry) {
      // The table is spoilt once, at the entry under test, so the routines that ran before it
      // could still store their records.
      if (entry != QLatin1String(c.Entry) || spoilt || !guard)
        return;
      TTable &er = guard->ElementTabulon();
      // The table is closed around the change of its read-only state and opened again, so the run
      // goes on with an open table that refuses the next record.
      er.Close();
      er.SetReadOnly(true);
      er.Open();
      spoilt = true;
    };
    form->Button_RunClick();
    // The callback refers to variables of this round, so it is removed before they go out of scope
    // and the next form opens.
    Engine.Run->BeforeAnswer = nullptr;
    EXPECT_TRUE(spoilt);
    EXPECT_FALSE(guard && guard->RunSucceeded());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The expected text is searched among all the boxes, since the failing run may show others
    // before or after it.
    const std::vector<QString> texts = Boxes.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.Text), texts.end()) << BoxTexts();
  }
}

TEST_F(FaultStudyRunTest, EngineFilesOutsideThePrivateFolderOrThroughALinkAreRefused) {
  ASSERT_TRUE(RunStudy()) << BoxTexts();
  const QStringList before = Rows("ER") + Rows("SR");
  const QString outside = Root() + QStringLiteral("/outside.lst");
  WriteFile(outside, "not the engine's\n");
  const QString link = Folders::UserWorkFolder() + QStringLiteral("/run/linked.lst");
  ASSERT_TRUE(QFile::link(outside, link));
  // The first name lies outside the work folder; the second lies inside it but leads to the same
  // outside file. Both must fail the run and leave the stored rows as they were. The CSV file
  // stays valid, so the listing alone is the cause.
  for (const QString &name : {outside, link}) {
    SCOPED_TRACE(name.toStdString());
    Engine.Run->Listing = name;
    EXPECT_FALSE(RunStoredStudyAgain());
    EXPECT_EQ(Rows("ER") + Rows("SR"), before);
  }
}

// The titles "Taken" and "taken" differ in case alone, which makes them a clash for this test.
// Study 6 is run without showing its form, so no question may be asked, and the engine must still
// receive its fault type 4.
TEST_F(FaultStudyRunTest, AStudyRunUnseenWithATitleTakenRunsWithoutAsking) {
  AddSetup(State, 5, QStringLiteral("Taken"), {{"INTVAL1", 4}, {"INTVAL4", 1}, {"INTVAL5", 1}, {"INTVAL6", 2}, {"INTVAL7", 0}, {"VERSION", 13}});
  AddSetup(State, 6, QStringLiteral("taken"), {{"INTVAL1", 4}, {"INTVAL4", 1}, {"INTVAL5", 1}, {"INTVAL6", 2}, {"INTVAL7", 0}, {"VERSION", 13}});
  EXPECT_TRUE(ShowFaultStudy(*Window, 6, false)) << BoxTexts();
  for (const QString &text : Boxes.Texts())
    EXPECT_FALSE(text.contains(QStringLiteral("used by another study"))) << text.toStdString();
  EXPECT_EQ(Engine.Run->Setup.FaultType, 4);
}

} // namespace
