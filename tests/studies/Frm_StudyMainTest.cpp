#include "netdb/core/NetworkTableSet.h"
#include "studies/Frm_StudyMain.h"

#include "components/calvisk/CalcWindow.h"
#include "components/calvisk/Calvisk.h"
#include "foundation/MessageTable.h"
#include "netdb/SaveClients.h"
#include "platform/base/Folders.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/StudyFormFixture.h"

#include <QPushButton>

#include <optional>

class Frm_StudyMainTest : public StudyFormTest {
protected:
  void SetUp() override {
    StudyFormTest::SetUp();
    AddLoadFlow(0);
  }
  // Runs the form through its Run button; true when the form has gone.
  bool Run(TFrm_StudyMain *form) {
    QPointer<TFrm_StudyMain> alive(form);
    form->But_Run->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return alive.isNull();
  }
  // The stored study 1 of type 2 with its results: busbar 1's and the summary row.
  void AddStoredStudy() {
    AddSetup(State, 1, "Earlier");
    AddStoredResults();
  }
  void AddStoredResults() {
    AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State), {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 2},
                                                  {"STUDYSEQ", 1}, {"TYPECODE", tcBusbar}, {"SEQNO", 1},
                                                  {"INTVAL1", 99}, {"CONTROL", 1}});
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State), {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 2},
                                                  {"STUDYSEQ", 1}, {"REALVAL1", 7.0}, {"CONTROL", 1}});
  }
};

TEST_F(Frm_StudyMainTest, ARunStoresTheSetupRunsTheEngineStoresAndShowsTheResults) {
  TRecordingStudyForm *form = OpenStudyForm();
  ASSERT_TRUE(form->isVisible());
  EXPECT_FALSE(Window->isEnabled());
  EnterText(*form->DBEd_StudyTitle, "Peak load");
  EXPECT_TRUE(Run(form));

  EXPECT_EQ(EngineCalls(), "RunRecordedStudy(2);CalculationCleanUp();");
  EXPECT_EQ(TFrm_StudyMain::CleanUpEntry(), nullptr);
  TTable ss(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
  ss.Open();
  ASSERT_TRUE(ss.FindKey({Net, State, 2, 1, 0}));
  EXPECT_EQ(ss.FieldByName("STUDY_TITLE").AsString(), "Peak load");
  TTable er(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
  er.Open();
  ASSERT_TRUE(er.FindKey({Net, State, 2, 1, 0, tcBusbar, 2}));
  EXPECT_EQ(er.FieldByName("INTVAL1").AsInteger(), 20);
  EXPECT_FLOAT_EQ(er.FieldByName("REALVAL1").AsFloat(), 1.0f);
  EXPECT_EQ(er.FieldByName("VERSION").AsInteger(), 13);
  TTable sr(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
  sr.Open();
  ASSERT_TRUE(sr.FindKey({Net, State, 2, 1, 0, 0}));
  EXPECT_FLOAT_EQ(sr.FieldByName("REALVAL1").AsFloat(), 1.5f);
  EXPECT_EQ(ShownResults, (std::vector<TStudyCall>{{2, 1, 0}}));
  EXPECT_TRUE(Window->ChangeFlags() & ChangeFlagStudies);
  EXPECT_TRUE(Window->isEnabled());
}

TEST_F(Frm_StudyMainTest, ARunFailingInTheEngineLeavesTheEarlierResultsAsTheyWere) {
  AddStoredStudy();
  const QStringList er = Rows("ER");
  const QStringList sr = Rows("SR");
  const TRecordingEngineFailures failures("RunRecordedStudy=4");
  TRecordingStudyForm *form = OpenStudyForm(1);
  EXPECT_TRUE(Run(form));

  EXPECT_EQ(EngineCalls(), "RunRecordedStudy(2);CalculationCleanUp();");
  EXPECT_EQ(Rows("ER"), er);
  EXPECT_EQ(Rows("SR"), sr);
  EXPECT_TRUE(ShownResults.empty());
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_TRUE(Boxes.Texts().back().contains("Error in RunRecordedStudy. Error No.4")) << Boxes.Texts().back().toStdString();
}

// A disk failing at one writing step of a run, each step in turn: the earlier results go and
// the new ones come over the two result files together, so a run that fails tells the user
// and leaves the earlier results as they were, and one the failure did not stop stores its
// results whole.
TEST_F(Frm_StudyMainTest, ADiskFailingAtAnyStepOfARunLeavesTheEarlierResultsAsTheyWere) {
  AddStoredStudy();
  const auto restoreEarlier = [&] {
    for (TNetworkTableKind kind : {TNetworkTableKind::ER, TNetworkTableKind::SR}) {
      TTable table(TDatabase(Folder()), WorkingTableName(kind, Net, State));
      table.Open();
      for (table.First(); !table.Eof();)
        if (table.FieldByName("STUDYTYPE").AsInteger() == 2)
          table.Delete();
        else
          table.Next();
    }
    AddStoredResults();
  };
  const QStringList er = Rows("ER"), sr = Rows("SR");
  EXPECT_TRUE(Run(OpenStudyForm(1)));
  const QStringList erRun = Rows("ER"), srRun = Rows("SR");
  ASSERT_NE(erRun, er);
  ASSERT_NE(srRun, sr);
  int failedRuns = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE(step);
    restoreEarlier();
    ASSERT_EQ(Rows("ER"), er);
    Boxes.Clear();
    bool reached = false;
    {
      // The form's tables open on the failing disk.
      TFailingTableWrites disk;
      TRecordingStudyForm *form = OpenStudyForm(1);
      disk.FailAt(step);
      EXPECT_TRUE(Run(form));
      reached = disk.Failed();
    }
    if (!Boxes.Texts().empty()) {
      EXPECT_TRUE(reached);
      EXPECT_EQ(Rows("ER"), er);
      EXPECT_EQ(Rows("SR"), sr);
      ++failedRuns;
      continue;
    }
    EXPECT_EQ(Rows("ER"), erRun);
    EXPECT_EQ(Rows("SR"), srRun);
    if (!reached) {
      EXPECT_GT(failedRuns, 1);
      break;
    }
  }
}

// A run again marks out of date only the earlier rows no new result takes over, once the
// results are stored: while the engine runs, every earlier row stands as it was stored.
TEST_F(Frm_StudyMainTest, ARunAgainMarksOnlyTheRowsNoResultTakesOver) {
  AddStoredStudy();
  AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State), {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 2},
                                                {"STUDYSEQ", 1}, {"TYPECODE", tcBusbar}, {"SEQNO", 3},
                                                {"INTVAL1", 33}, {"CONTROL", 1}});
  TRecordingStudyForm *form = OpenStudyForm(1);
  std::optional<int> markedWhileRunning;
  form->AtRun = [&] {
    // The run's own cursor reads what its transaction holds so far.
    TTable &er = form->ElementTabulon();
    int marked = 0;
    for (er.First(); !er.Eof(); er.Next())
      if (er.FieldByName("STUDYTYPE").AsInteger() == 2 && er.FieldByName("RECTYPE").AsInteger() < 0)
        ++marked;
    markedWhileRunning = marked;
  };
  EXPECT_TRUE(Run(form));
  ASSERT_TRUE(markedWhileRunning.has_value());
  EXPECT_EQ(*markedWhileRunning, 0);
  TTable er(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
  er.Open();
  ASSERT_TRUE(er.FindKey({Net, State, 2, 1, 0, tcBusbar, 1, 0, 0}));
  EXPECT_EQ(er.FieldByName("INTVAL1").AsInteger(), 10);
  EXPECT_FALSE(er.FindKey({Net, State, 2, 1, 0, tcBusbar, 3, 0, 0})) << "busbar 3's earlier row still stands";
  ASSERT_TRUE(er.FindKey({Net, State, 2, 1, 0, tcBusbar, 3, 0, -1}));
  EXPECT_EQ(er.FieldByName("CONTROL").AsInteger(), -1);
  EXPECT_EQ(er.FieldByName("INTVAL1").AsInteger(), 33);
}

TEST_F(Frm_StudyMainTest, AMissingEngineIsReportedWithItsPathAndLeavesTheEarlierResults) {
  AddStoredStudy();
  const QStringList er = Rows("ER");
  TRecordingStudyForm *form = OpenStudyForm(1);
  form->UseEngine(QStringLiteral("libkavronoengine.so"));
  EXPECT_TRUE(Run(form));

  EXPECT_EQ(Rows("ER"), er);
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_TRUE(Boxes.Texts().back().contains("Cannot locate Dll (" + QDir::cleanPath(Folders::ProgramFolder()) +
                                            "/libkavronoengine.so)"))
      << Boxes.Texts().back().toStdString();
}

TEST_F(Frm_StudyMainTest, AnEarlierStudyIsOverwrittenOrKeptAsAnswered) {
  struct TCase {
    TMessageButton Answer;
    int StoredSeq;
    QString TitleOfStudy1;
  };
  for (const TCase &c : {TCase{mbYes, 1, "Changed"}, TCase{mbNo, 2, "Earlier"}}) {
    SCOPED_TRACE(c.StoredSeq);
    AddStoredStudy();
    TRecordingStudyForm *form = OpenStudyForm(1);
    EXPECT_EQ(form->DBEd_StudyTitle->text(), "Earlier");
    EnterText(*form->DBEd_StudyTitle, "Changed");
    Boxes.Clear();
    Boxes.QueueAnswer(c.Answer);
    EXPECT_TRUE(Run(form));
    ASSERT_FALSE(Boxes.Requests().empty());
    EXPECT_EQ(Boxes.Requests().front().Text, "Study setup has changed.\r\nWould you like to overwrite the existing study?");
    EXPECT_EQ(ShownResults.back(), TStudyCall(2, c.StoredSeq, 0));
    TTable ss(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
    ss.Open();
    ASSERT_TRUE(ss.FindKey({Net, State, 2, 1, 0}));
    EXPECT_EQ(ss.FieldByName("STUDY_TITLE").AsString(), c.TitleOfStudy1);
    EXPECT_EQ(ss.RecordCount(), c.StoredSeq);
    ss.Close();
    for (const char *prefix : {"SS", "ER", "SR"}) {
      TTable table(TDatabase(Folder()), WorkingTableName(*NetworkTableKindFromCode(QLatin1String(prefix)), Net, State));
      table.Open();
      table.EmptyTable();
    }
    AddLoadFlow(0);
    ShownResults.clear();
  }
}

TEST_F(Frm_StudyMainTest, ASetupFromAnotherDataStateIsStoredAsANewStudyWithoutAsking) {
  AddStoredStudy();
  TRecordingStudyForm *form = OpenStudyForm();
  AddSetup(State + 1, 1, "Elsewhere");
  form->LoadStudySetup(State + 1, 1);
  EXPECT_EQ(form->DBEd_StudyTitle->text(), "Elsewhere");
  Boxes.Clear();
  EXPECT_TRUE(Run(form));
  EXPECT_TRUE(Boxes.Requests().empty());
  EXPECT_EQ(ShownResults, (std::vector<TStudyCall>{{2, 2, 0}}));
}

TEST_F(Frm_StudyMainTest, ABlankTitleKeepsTheFormOpenWithTheFocusOnTheTitle) {
  for (const QString title : {"", "   "}) {
    TRecordingStudyForm *form = OpenStudyForm();
    EnterText(*form->DBEd_StudyTitle, title);
    Boxes.Clear();
    EXPECT_FALSE(Run(form));
    EXPECT_EQ(Boxes.Texts(), std::vector<QString>{GetMessageText(5, 8023, 1)});
    EXPECT_EQ(form->focusWidget(), form->DBEd_StudyTitle);
    EXPECT_EQ(EngineCalls(), "");
    form->close();
  }
}

TEST_F(Frm_StudyMainTest, ANewStudyLoadsNothingAndAStoredOneLoadsItsSetup) {
  AddSetup(State, 4, "Stored", {{"SAVERESULTS", false}});
  TRecordingStudyForm *fresh = OpenStudyForm(NewStudySeq);
  EXPECT_EQ(fresh->LoadedStudySeq, 0);
  EXPECT_EQ(fresh->StudySeq, 5);
  EXPECT_EQ(fresh->DBEd_StudyTitle->text(), "");
  fresh->close();

  TRecordingStudyForm *stored = OpenStudyForm(4);
  EXPECT_EQ(stored->LoadedStudySeq, 4);
  EXPECT_EQ(stored->DBEd_StudyTitle->text(), "Stored");
  EXPECT_FALSE(stored->GetSaveResults());
  stored->close();

  TRecordingStudyForm *missing = OpenStudyForm(9);
  EXPECT_EQ(missing->LoadedStudySeq, 0);
  EXPECT_EQ(missing->DBEd_StudyTitle->text(), "");
}

TEST_F(Frm_StudyMainTest, WithoutAValidLoadFlowTheFormClosesSilentlyAndQueuesOne) {
  SetRow(WorkingTableName(TNetworkTableKind::SR, Net, State), {Net, State, 1, 0}, {{"STATUSCODE", 3}});
  QPointer<TFrm_StudyMain> form(OpenStudyForm());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(QueuedRuns, (std::vector<TStudyCall>{{1, 2, 0}}));
  EXPECT_TRUE(Boxes.Texts().empty());
  EXPECT_TRUE(Window->isEnabled());
}

TEST_F(Frm_StudyMainTest, ANonZeroCleanUpCodeIsShownAndTheResultsStand) {
  const TRecordingEngineFailures failures("CalculationCleanUp=3");
  TRecordingStudyForm *form = OpenStudyForm();
  EnterText(*form->DBEd_StudyTitle, "Peak load");
  EXPECT_TRUE(Run(form));
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"CalculationCleanUp return code: 3"});
  EXPECT_EQ(ShownResults, (std::vector<TStudyCall>{{2, 1, 0}}));
}

TEST_F(Frm_StudyMainTest, TheCalculationWindowIsUsedOnlyWhenTheStudyAsksForIt) {
  for (const bool shown : {false, true}) {
    CloseCalcWindow();
    TRecordingStudyForm *form = OpenStudyForm();
    form->CalcWindow = shown;
    EnterText(*form->DBEd_StudyTitle, shown ? "With window" : "Without window");
    EXPECT_TRUE(Run(form));
    int status = -1;
    CalcWindowStatus(&status);
    EXPECT_EQ(status, shown ? 0 : 1);
  }
  CloseCalcWindow();
}

// A run that fails in its engine still ends with the calculation window's bar hidden and its
// close button enabled, after the engine's clean-up.
TEST_F(Frm_StudyMainTest, ARunFailingInTheEngineLeavesTheCalculationWindowClosable) {
  const TRecordingEngineFailures failures("RunRecordedStudy=4");
  TRecordingStudyForm *form = OpenStudyForm();
  form->CalcWindow = true;
  EnterText(*form->DBEd_StudyTitle, "Failing");
  EXPECT_TRUE(Run(form));
  const QStringList log = TCalcWindow::Instance().CallLog();
  ASSERT_GE(log.size(), 2);
  EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"HideProgressBar", "EnableCloseButton: 1"}));
  EXPECT_EQ(EngineCalls(), "RunRecordedStudy(2);CalculationCleanUp();");
  CloseCalcWindow();
}

TEST_F(Frm_StudyMainTest, AStudyWithoutAnEngineCallsNoCleanUp) {
  TRecordingStudyForm *form = OpenStudyForm();
  form->NoEngine = true;
  EnterText(*form->DBEd_StudyTitle, "No engine");
  EXPECT_TRUE(Run(form));
  EXPECT_EQ(EngineCalls(), "");
  EXPECT_EQ(ShownResults, (std::vector<TStudyCall>{{2, 1, 0}}));
}

TEST_F(Frm_StudyMainTest, TheEngineTextFieldsAreBlankFilledAndCut) {
  SetRow(WorkingTableName(TNetworkTableKind::NT, Net), {Net, 0, 1}, {{"NAME", QString("Grid") + QChar(0) + "A"}});
  TRecordingStudyForm *form = OpenStudyForm();
  const QString longTitle = QString(85, QLatin1Char('T'));
  EnterText(*form->DBEd_StudyTitle, longTitle.left(80));
  char network[40];
  char state[40];
  char title[80];
  form->GetNetworkName(network);
  form->GetDataStateName(state);
  form->GetStudyTitle(title);
  EXPECT_EQ(QByteArray(network, 40), QByteArray("Grid A") + QByteArray(34, ' '));
  EXPECT_EQ(QByteArray(state, 40), QByteArray("Base") + QByteArray(36, ' '));
  EXPECT_EQ(QByteArray(title, 80), QByteArray(80, 'T'));
}
