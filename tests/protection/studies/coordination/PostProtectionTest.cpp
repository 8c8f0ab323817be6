// Stepping through a protection study's stages on the shipped sample: a three-stage study
// written row by row (relay OC-A trips CB-TXA in stage 2; fuse FU-B times out in stage 1), the
// control panel, the status report, the recording sequence window and the display of a failed
// stability check.

#include "protection/studies/coordination/PostProtection.h"

#include "components/qvGrid.h"
#include "components/reports/FrmPdfSave.h"
#include "diagram/MenuCommands.h"
#include "diagram/PropertyPopups.h"
#include "diagram/StudyQueue.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/core/ElementRecords.h"
#include "platform/reports/PrintSystem.h"
#include "platform/reports/QuickRep.h"
#include "platform/tables/Database.h"
#include "platform/tables/Session.h"
#include "protection/models/PDSelectionForm.h"
#include "protection/models/core/PgGrid.h"
#include "protection/studies/coordination/Frm_PostProtControl.h"
#include "protection/studies/coordination/PostProtectionStabilityFail.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "protection/studies/coordination/ProtectionModule.h"
#include "protection/studies/coordination/ProtectionPopups.h"
#include "protection/studies/coordination/SelCurvePostProt.h"
#include "protection/studies/grading/PGCurves.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "shell/MainAppWin.h"
#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/FixturePrintSystem.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PdfGraphPrintService.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ProtectionStageRows.h"
#include "tests/support/RecordedCompanions.h"
#include "tests/support/SampleLoadFlow.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/TableRows.h"
#include "tests/support/Throws.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

namespace {

using TValues = TRowValues;

TProtectionCbResultColl Operated(std::initializer_list<TProtectionCbResult> results) {
  TProtectionCbResultColl coll;
  coll.LoadFromBlob(ProtectionBreakerBlob(results));
  return coll;
}

TDeviceStageRow Row(int status, std::array<bool, 4> flags = {}) {
  TDeviceStageRow row;
  row.Status = status;
  row.GroupFlag = flags;
  return row;
}

} // namespace

// ---- The rules, without a window ----

TEST(PostProtectionRulesTest, ABreakerIsClosedUpToTheFirstStageThatOpenedItAndOpenAfter) {
  const TProtectionCbResult cb{4, tcSwitch, 1, 0.3f};
  const struct {
    const char *Case;
    std::vector<TProtectionCbResultColl> Stages;
    std::vector<bool> Open;
  } cases[] = {
      {"operates at 2", {Operated({}), Operated({cb}), Operated({}), Operated({})}, {false, false, true, true}},
      {"at 2 and 4 follows 2", {Operated({}), Operated({cb}), Operated({}), Operated({cb})}, {false, false, true, true}},
      {"at the last stage", {Operated({}), Operated({cb})}, {false, false}},
  };
  for (const auto &c : cases) {
    const std::vector<TSwitchStateRec> states = BuildSwitchStates(c.Stages);
    ASSERT_EQ(states.size(), c.Open.size()) << c.Case;
    for (size_t k = 0; k < states.size(); ++k) {
      EXPECT_EQ(std::tuple(states[k].TypeCode, states[k].SeqNo, states[k].Stage), std::tuple(tcSwitch, 4, int(k) + 1))
          << c.Case;
      EXPECT_EQ(states[k].Open, c.Open[k]) << c.Case << " stage " << k + 1;
    }
  }
}

TEST(PostProtectionRulesTest, TheBreakerResultsBlobIsReadBoundedAndInSwitchOrder) {
  TProtectionCbResultColl coll;
  coll.LoadFromBlob(ProtectionBreakerBlob({{9, tcSwitch, 3, 0.5f}, {2, tcSwitch, 1, 0.25f}, {9, tcSwitch, 4, 0.7f}}));
  ASSERT_EQ(coll.Count(), 2) << "the first record of a switch is kept";
  EXPECT_EQ(coll.GetItem(0).SwitchSeqNo, 2);
  EXPECT_FLOAT_EQ(coll.GetItem(1).OperatingTime, 0.5f);
  EXPECT_EQ(ThrownMessage<EPostProtection>([&] { coll.GetItem(2); }),
            "TProtectionCbResultColl.GetItem: invalid item index [2]");
  coll.LoadFromBlob(ProtectionBreakerBlob({}));
  EXPECT_EQ(coll.Count(), 0) << "count 0 operates nothing";
  coll.LoadFromBlob(QByteArray());
  EXPECT_EQ(coll.Count(), 0) << "no blob operates nothing";
  for (int damaged : {2, -1, 0x7FFFFFFF})
    EXPECT_THROW(coll.LoadFromBlob(ProtectionBreakerBlob({{2, tcSwitch, 1, 0.25f}}, damaged)), EPostProtection) << damaged;
}

// Counters 0 to 10 by status, 11 by a group flag; the filter is the highest of 7, 6 and 5 found.
TEST(PostProtectionRulesTest, StatusesAreCountedAndTheDefaultFilterChosen) {
  const struct {
    const char *Case;
    std::vector<TDeviceStageRow> Rows;
    std::vector<std::pair<int, int>> Counts;
    int Filter;
  } cases[] = {
      {"6 and 5", {Row(6), Row(5), Row(5)}, {{5, 2}, {6, 1}, {11, 0}}, 6},
      {"none of 5 to 7", {Row(8), Row(0)}, {{8, 1}, {0, 1}}, 7},
      {"7 first", {Row(5), Row(7)}, {{7, 1}}, 7},
      {"-1 and 11 only flagged", {Row(-1, {false, true}), Row(11, {false, false, false, true}), Row(9)},
       {{9, 1}, {10, 0}, {11, 2}}, 7},
  };
  for (const auto &c : cases) {
    const TStatusCounts counts = CountStatuses(c.Rows);
    for (const auto &[counter, expected] : c.Counts)
      EXPECT_EQ(counts[size_t(counter)], expected) << c.Case << " counter " << counter;
    EXPECT_EQ(std::accumulate(counts.begin(), counts.begin() + 11, 0),
              int(std::count_if(c.Rows.begin(), c.Rows.end(), [](auto &r) { return r.Status >= 0 && r.Status <= 10; })))
        << c.Case;
    EXPECT_EQ(DefaultStatusFilter(counts), c.Filter) << c.Case;
  }
  // Filter 11 takes a flag of any group whatever the status; another filter the status only.
  for (size_t group = 0; group < 4; ++group) {
    std::array<bool, 4> flags{};
    flags[group] = true;
    EXPECT_TRUE(Row(3, flags).MatchesFilter(GroupFlagCounter)) << group;
    EXPECT_FALSE(Row(3, flags).MatchesFilter(5)) << group;
  }
  EXPECT_FALSE(Row(11).MatchesFilter(GroupFlagCounter));
}

// The largest current (kA) of the groups whose status code is the device's, in amperes.
TEST(PostProtectionRulesTest, AStageCurrentIsTheLargestOfTheGroupsOfTheDeviceStatus) {
  TDeviceStageRow row = Row(6);
  row.GroupStatus = {6, 5, 6.0, 6};
  row.GroupCurrent = {0.8, 2.0, 1.25, 0.5};
  EXPECT_DOUBLE_EQ(row.StageCurrent(), 1250);
  row.GroupStatus = {5, 5, 7, 3};
  EXPECT_DOUBLE_EQ(row.StageCurrent(), 0) << "no group of the status: cannot be graphed";
}

TEST(PostProtectionRulesTest, TheLoadCurrentColumnFollowsTheProtectedElement) {
  const struct {
    int TypeCode;
    bool AtBusbar1;
    int Column;
  } cases[] = {{tcLine, true, 3},     {tcCable, false, 6},    {tcSeriesElement, false, 6},
               {tcInductionMachine, true, 5}, {tcSynchronousMachine, true, 4}, {tcWindTurbineGenerator, false, 4},
               {tcShunt, true, 3},    {tcBusSection, true, 3}, {tcWinding1, false, 3}, {44, true, 3},
               {tcBusbar, true, 0},   {tcTransformer, true, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(LoadCurrentColumn(c.TypeCode, c.AtBusbar1), c.Column) << c.TypeCode << " " << c.AtBusbar1;
}

// ---- On the sample ----

class PostProtectionTest : public SampleLoadFlowTest {
protected:
  static constexpr int OcA = 1, FuB = 2, CbA = 2, CbB = 3, CbTxa = 4, TripUnit = 9, EarthUnit = 10, Study = 7;

  void SetUp() override {
    SampleLoadFlowTest::SetUp();
    InstallProtectionStudyCommands();
    InstallPostProtection();
    Window = StartWithSample();
    ASSERT_NE(Window, nullptr);
    const TDatabase working(TSession::Default().AliasPath(QString(WorkingDBAlias)));
    for (TNetworkTableKind kind : {TNetworkTableKind::SS, TNetworkTableKind::SR, TNetworkTableKind::ER})
      if (!TTable(working, WorkingTableName(kind, SampleNet, SampleState)).Exists())
        working.CreateTable(WorkingTableName(kind, SampleNet, SampleState), WorkingTableSchema(kind));
    // A phase trip unit on CB-A; CB-B has an earth trip unit only.
    AddRow(TNetworkTableKind::ED, {{"TYPECODE", tcProtectionDevice}, {"SEQNO", TripUnit}, {"ELEMENT_NAME", "TU-A"},
                                   {"PARENTTC", tcSwitch}, {"PARENTSEQ", CbA}, {"BUSBAR1", 1}, {"INTVAL1", 17},
                                   {"INTVAL4", 0}, {"KEY1LIB", 1}, {"KEY1CODE", 65537}});
    AddRow(TNetworkTableKind::ED, {{"TYPECODE", tcProtectionDevice}, {"SEQNO", EarthUnit}, {"ELEMENT_NAME", "TU-AE"},
                                   {"PARENTTC", tcSwitch}, {"PARENTSEQ", CbB}, {"BUSBAR1", 1}, {"INTVAL1", 18},
                                   {"INTVAL4", 1}, {"KEY1LIB", 1}, {"KEY1CODE", 65537}});
  }
  void TearDown() override {
    FreePostProtectionStudy();
    FreeStabilityFailure();
    TDiagramWindowHooks &hooks = DiagramWindowHooks();
    hooks.StartPostProtectionStudy = hooks.FreePostProtectionStudy = nullptr;
    hooks.PostProtectionStudyMayStart = nullptr;
    hooks.RunningProtectionStudy = nullptr;
    hooks.ProtectionStudyHit = nullptr;
    hooks.QueueStudyRun = nullptr;
    SequorEvents() = {};
    PostProtectionHooks() = {};
    RegisterStudyStarter(qcPostProtectionRestart, nullptr);
    RegisterStudyStarter(stProtectionCoordination, nullptr);
    RegisterStudyStarter(stProtectionStability, nullptr);
    SetStabilityFailureReport({});
    SkipStabilityCheck() = false;
    for (int popupClass : {pcSwitch, pcProtectionDevice, pcWithstandCurve})
      RegisterPopupMaker(popupClass, nullptr);
    SampleLoadFlowTest::TearDown();
  }

  void AddRow(TNetworkTableKind kind, const TValues &values) {
    TValues all{{"NETID", SampleNet}, {"STATEID", SampleState}};
    all.insert(all.end(), values.begin(), values.end());
    AppendTableRow(TDatabase(TSession::Default().AliasPath(QString(WorkingDBAlias))), WorkingTableName(kind, SampleNet, SampleState),
                   all);
  }
  void AddStage(int seq, int stage, double duration, double finish, const QByteArray &operated, const TValues &more = {}) {
    TValues values{{"STUDYTYPE", stProtectionCoordination}, {"STUDYSEQ", seq}, {"STUDYSTAGE", stage},
                   {"REALVAL17", duration}, {"REALVAL18", finish}, {"EXTRADATA1", operated}};
    values.insert(values.end(), more.begin(), more.end());
    AddRow(TNetworkTableKind::SR, values);
  }
  // A device's row at a stage: its status, and group 1 of that status with the current (kA).
  void AddDevice(int seq, int stage, int device, int status, double kA = 0, const TValues &more = {}) {
    TValues values{{"STUDYTYPE", stProtectionCoordination}, {"STUDYSEQ", seq}, {"STUDYSTAGE", stage},
                   {"TYPECODE", tcProtectionDevice}, {"SEQNO", device}, {"INTVAL2", status},
                   {"REALVAL1", double(status)}, {"REALVAL2", kA}};
    values.insert(values.end(), more.begin(), more.end());
    AddRow(TNetworkTableKind::ER, values);
  }
  // Stage 1: FU-B timing (6), OC-A not in the fault path (5), the trip unit timing; stage 2: OC-A
  // operates and trips CB-TXA at 0.342 s; stage 3: OC-A operated (9), the fault cleared.
  void WriteThreeStages() {
    AddStage(Study, 1, 0.2, 0.2, ProtectionBreakerBlob({}));
    AddStage(Study, 2, 0.142, 0.342, ProtectionBreakerBlob({{CbTxa, tcSwitch, OcA, 0.342f}}));
    AddStage(Study, 3, 0.05, 0.392, ProtectionBreakerBlob({}), {{"INTVAL1", 0}});
    AddDevice(Study, 1, FuB, 6, 1.1);
    AddDevice(Study, 1, OcA, 5, 0.8);
    AddDevice(Study, 1, TripUnit, 6, 0.4);
    AddDevice(Study, 2, OcA, 8, 1.2);
    AddDevice(Study, 2, FuB, 5, 0);
    AddDevice(Study, 3, OcA, 9, 0, {{"REALVAL16", 1.0}});
  }
  TPostProtectionStudy *ShowStudy(int seq = Study) {
    Window->ShowResults(stProtectionCoordination, seq, 1);
    Settle();
    return PostProtectionStudy();
  }
  int Flags(int tc, int seq) const { return Window->GetGraphicFlags(tc, seq); }
  bool SwitchOpen(int seq) const { return (Window->Headers().FindElement(tcSwitch, seq)->SymbolVariant & 1) == 0; }

  TNetDiagWin *Window = nullptr;
};

TEST_F(PostProtectionTest, TheStudyStepsThroughItsStagesWithTheBreakersAndHighlightFollowing) {
  WriteThreeStages();
  TPostProtectionStudy *study = ShowStudy();
  ASSERT_NE(study, nullptr) << BoxTexts(Boxes);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeProtectionResults);
  EXPECT_EQ(study->StageCount(), 3);
  EXPECT_EQ(study->FaultCleared(), 1);
  EXPECT_EQ(study->CurrentStage(), 1);
  EXPECT_EQ(study->StatusFilter(), 6) << "devices of 6 and 5, none of 7";
  EXPECT_EQ(Window->PromptText(), "Stage Number = 1, Stage Duration = 0.2 (s), Stage Finish Time = 0.2 (s)");
  // FU-B is highlighted by its own symbol, the trip unit through its breaker.
  EXPECT_TRUE(Flags(tcProtectionDevice, FuB) & dfFlashElement);
  EXPECT_TRUE(Flags(tcSwitch, CbA) & dfFlashElement);
  EXPECT_FALSE(Flags(tcProtectionDevice, OcA) & dfFlashElement);
  EXPECT_FALSE(SwitchOpen(CbTxa));

  study->SetCurrentStage(2);
  EXPECT_FALSE(SwitchOpen(CbTxa)) << "closed in the stage that opens it";
  ASSERT_TRUE(Window->Headers().FindElement(tcSwitch, CbTxa)->ResultTexts[0]);
  EXPECT_EQ(*Window->Headers().FindElement(tcSwitch, CbTxa)->ResultTexts[0], QStringList{"T: 0.342"});
  EXPECT_EQ(Window->ShownStudyStage(), 2);

  study->SetCurrentStage(3);
  EXPECT_TRUE(SwitchOpen(CbTxa));
  EXPECT_TRUE(Flags(tcProtectionDevice, OcA) & dfCross) << "status 9 marks the device";
  EXPECT_EQ(study->Counts()[GroupFlagCounter], 1);
  EXPECT_EQ(ThrownMessage<EPostProtection>([&] {
              double status, current;
              study->GetDeviceStageResults(OcA, status, current);
            }),
            "Device No.1 has incorrect status.");
  study->SetStatusFilter(GroupFlagCounter);
  EXPECT_TRUE(Flags(tcProtectionDevice, OcA) & dfFlashElement) << "flagged by REALVAL16";

  // A stage that is not there changes nothing.
  EXPECT_EQ(ThrownMessage<EPostProtection>([&] { study->SetCurrentStage(4); }),
            "SetCurrentStage: Unable to locate stage results.");
  EXPECT_EQ(study->CurrentStage(), 3);
  EXPECT_TRUE(SwitchOpen(CbTxa));

  // Finish: the graphics as they were, mode 0, no study and no panel.
  ASSERT_NE(ControlPanel(), nullptr);
  ControlPanel()->But_Finish->click();
  Settle();
  EXPECT_EQ(PostProtectionStudy(), nullptr);
  EXPECT_EQ(ControlPanel(), nullptr);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_EQ(Window->ShownStudyType(), 0);
  EXPECT_FALSE(SwitchOpen(CbTxa));
  EXPECT_FALSE(Flags(tcProtectionDevice, OcA) & dfCross);
}

// A step draws the diagram once, after the stage's switches, marks and labels are in place,
// whether or not the isolated areas are greyed out: the picture is the one a fresh redraw makes.
TEST_F(PostProtectionTest, AStageStepDrawsOnePictureWithItsSwitchesAndLabels) {
  WriteThreeStages();
  TPostProtectionStudy *study = ShowStudy();
  ASSERT_NE(study, nullptr);
  // The sample never placed CB-TXA's result label: it stands beside the breaker, where its
  // operating time shows, not in the diagram's corner.
  const TDrawElementRec *breaker = Window->Network()->DrawRecords->FindElement(tcSwitch, CbTxa);
  ASSERT_NE(breaker, nullptr);
  EXPECT_LT((QPoint(breaker->ResX[0], breaker->ResY[0]) - QPoint(breaker->SymbolX, breaker->SymbolY)).manhattanLength(), 100);
  Window->resize(900, 600);
  for (bool greyed : {false, true}) {
    Window->SetIsolatedAreasShown(greyed);
    for (int stage : {2, 3, 1}) {
      const int paints = Window->PaintCount();
      study->SetCurrentStage(stage);
      EXPECT_EQ(Window->PaintCount() - paints, 1) << "greyed " << greyed << ", stage " << stage;
      const QImage stepped = Window->grab().toImage();
      Window->RefreshDiagram();
      EXPECT_TRUE(stepped == Window->grab().toImage()) << "an old picture, greyed " << greyed << ", stage " << stage;
      if (stage != 1 && !greyed) {
        QDir().mkpath(sourcepaths::RenderDir());
        EXPECT_TRUE(stepped.save(QDir(sourcepaths::RenderDir()).filePath(QStringLiteral("PostProtectionStage%1.png").arg(stage))));
      }
    }
  }
}

TEST_F(PostProtectionTest, TheDeviceStageResultsGiveStatusAndCurrentInAmperes) {
  WriteThreeStages();
  TPostProtectionStudy *study = ShowStudy();
  ASSERT_NE(study, nullptr);
  double status = 0, current = 0;
  study->GetDeviceStageResults(FuB, status, current);
  EXPECT_EQ(std::pair(status, current), std::pair(6.0, 1100.0));
  EXPECT_EQ(ThrownMessage<EPostProtection>([&] { study->GetDeviceStageResults(33, status, current); }),
            "Unable to locate results for Device No.33");
}

// Without its first stage's row the study cannot be stepped through: it goes without a word,
// and the window leaves the display.
TEST_F(PostProtectionTest, AStudyWithoutItsFirstStageIsFreedSilently) {
  AddDevice(8, 1, OcA, 5);
  Boxes.Clear();
  EXPECT_EQ(ShowStudy(8), nullptr);
  EXPECT_TRUE(Boxes.Texts().empty()) << BoxTexts(Boxes);
  EXPECT_EQ(ControlPanel(), nullptr);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_EQ(Window->ShownStudyType(), 0);
}

TEST_F(PostProtectionTest, ThePanelFollowsTheStageAndItsEditKeepsToTheStages) {
  WriteThreeStages();
  ASSERT_NE(ShowStudy(), nullptr);
  TFrm_PostProtControl *panel = ControlPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->But_PreviousStage->isEnabled());
  EXPECT_TRUE(panel->But_NextStage->isEnabled());
  EXPECT_TRUE(panel->But_DeviceCharacteristics->isEnabled());
  EXPECT_EQ(panel->Lab_FaultClearedValue->text(), "YES");
  EXPECT_EQ(panel->Grid_Status->item(6, 1)->text(), "2") << "FU-B and the trip unit of status 6";
  const struct {
    QString Typed;
    int Stage;
    QString Shown;
  } cases[] = {{"0", 1, "1"}, {"99", 3, "3"}, {"2", 2, "2"}};
  for (const auto &c : cases) {
    panel->Edit_Stage->setText(c.Typed);
    panel->Edit_StageExit();
    EXPECT_EQ(PostProtectionStudy()->CurrentStage(), c.Stage) << c.Typed.toStdString();
    EXPECT_EQ(panel->Edit_Stage->text(), c.Shown) << c.Typed.toStdString();
  }
  EXPECT_FALSE(panel->But_DeviceCharacteristics->isEnabled()) << "at stage 1 only";
  panel->But_NextStage->click();
  EXPECT_EQ(PostProtectionStudy()->CurrentStage(), 3);
  EXPECT_FALSE(panel->But_NextStage->isEnabled());
  // The diagram's own stage command moves the panel too.
  FindMenuCommand(QStringLiteral("FirstStageClick"))(*Window, 0);
  EXPECT_EQ(panel->Edit_Stage->text(), "1");
  // Closing the panel leaves the study running.
  panel->close();
  Settle();
  EXPECT_EQ(ControlPanel(), nullptr);
  EXPECT_NE(PostProtectionStudy(), nullptr);
}

TEST_F(PostProtectionTest, OneStageDisablesPreviousAndNext) {
  AddStage(9, 1, 0.1, 0.1, ProtectionBreakerBlob({}));
  AddDevice(9, 1, OcA, 7, 0.5);
  ASSERT_NE(ShowStudy(9), nullptr);
  TFrm_PostProtControl *panel = ControlPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->But_PreviousStage->isEnabled());
  EXPECT_FALSE(panel->But_NextStage->isEnabled());
  EXPECT_TRUE(panel->But_DeviceCharacteristics->isEnabled());
  EXPECT_FALSE(panel->Lab_FaultClearedValue->isVisible()) << "the study did not say";
}

// The report steps through every stage without redrawing the diagram, then shows the stage
// it started from again.
TEST_F(PostProtectionTest, TheStatusReportPrintsEveryStageAndReturns) {
  WriteThreeStages();
  TPostProtectionStudy *study = ShowStudy();
  ASSERT_NE(study, nullptr);
  study->SetCurrentStage(2);
  const int paints = Window->PaintCount();
  TFrm_PostProtPrint report(*study);
  report.Report().Prepare();
  ASSERT_EQ(report.PrintedLines().size(), 3u);
  EXPECT_EQ(report.PrintedLines()[0].mid(0, 3), (QStringList{"1", "0.2", "0.2"}));
  EXPECT_EQ(report.PrintedLines()[1].mid(0, 3), (QStringList{"2", "0.142", "0.342"}));
  EXPECT_EQ(report.PrintedLines()[2][3 + 9], "1") << "OC-A operated, status 9";
  EXPECT_EQ(Window->PaintCount(), paints);
  EXPECT_EQ(study->CurrentStage(), 2);
  EXPECT_FALSE(study->Printing());
}

TEST_F(PostProtectionTest, TheDeviceSummaryTicksOnlyStatusesWithDevicesAndAsksAboveTen) {
  TStatusCounts counts{};
  counts[5] = 6;
  counts[6] = 5;
  TDeviceSummaryForm form(nullptr, counts, {});
  EXPECT_FALSE(form.OKButton->isEnabled()) << "nothing ticked";
  form.GridClick(7, 2);
  EXPECT_FALSE(form.Ticks()[7]) << "no device of status 7";
  form.GridClick(5, 2);
  form.GridClick(6, 2);
  EXPECT_TRUE(form.OKButton->isEnabled());
  form.Chk_PreSelect->setChecked(true);
  Boxes.QueueAnswer(mbNo);
  form.OKButtonClick();
  int placed = 0;
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{FormatMessageText(5, 8028, 65, {"10", "10"}, placed)});
  EXPECT_EQ(form.result(), 0) << "No keeps the form open";
  form.Chk_PreSelect->setChecked(false);
  form.OKButtonClick();
  EXPECT_EQ(form.result(), int(QDialog::Accepted));
  EXPECT_EQ(Boxes.Texts().size(), 1u) << "without pre-select nothing is asked";
}

// The recording sequence window: told each stage, its own choice of a stage opens it, and its
// clean-up, which says at once that the window went, ends the study with the display.
TEST_F(PostProtectionTest, TheSequenceWindowKeepsInStepBothWays) {
  WriteThreeStages();
  TFixturePrintSystem printers;
  printers.Names = {"Plotter", "Laser"};
  printers.Default = "Plotter";
  Printer().SetPrinterIndex(0);
  auto recorded = CreateRecordedSequor();
  auto *sequor = recorded.get();
  Main->ReplaceSequorBinding(std::move(recorded));
  TPostProtectionStudy *study = ShowStudy();
  ASSERT_NE(study, nullptr);
  study->ShowSequorWindow();
  const int slot = Window->WindowIndex();
  const QStringList shown = sequor->Take();
  ASSERT_EQ(shown.size(), 6) << shown.join(' ').toStdString();
  EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Setup(%1,").arg(slot)));
  EXPECT_EQ(shown.mid(2), (QStringList{QStringLiteral("Load(%1,%2,%3)").arg(SampleNet).arg(SampleState).arg(Study),
                                       "Show()", "ChangeStage(1)", "SetPrinterIndex(0)"}));
  ControlPanel()->But_NextStage->click();
  // The display of the stage makes the window active again, which shows the sequence window.
  EXPECT_EQ(sequor->Take(), (QStringList{"Show()", "ChangeStage(2)"}));
  sequor->Invoke("OnActiveChange", slot, 3);
  EXPECT_EQ(study->CurrentStage(), 3);
  EXPECT_EQ(ControlPanel()->Edit_Stage->text(), "3");
  sequor->Invoke("OnActiveChange", slot + 1, 1);
  EXPECT_EQ(study->CurrentStage(), 3) << "another window's index does nothing";
  // The print form hides the panel while it is open.
  sequor->Invoke("OnPrintFormOpened", slot);
  EXPECT_TRUE(ControlPanel()->isHidden());
  sequor->Invoke("OnPrintFormClosed", slot);
  EXPECT_FALSE(ControlPanel()->isHidden());
  sequor->Take();

  FreePostProtectionStudy();
  Settle();
  EXPECT_EQ(PostProtectionStudy(), nullptr);
  EXPECT_TRUE(sequor->Take().contains("CleanUp()"));
  EXPECT_FALSE(sequor->HasEntry(*Window->CompanionWindow()));
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
}

// The restart from the panel: the study goes and the protection study form is asked for.
TEST_F(PostProtectionTest, CalculateQueuesTheRestartWhichFreesTheStudy) {
  WriteThreeStages();
  ASSERT_NE(ShowStudy(), nullptr);
  std::vector<std::pair<int, int>> queued;
  DiagramWindowHooks().QueueStudyRun = [&](TNetDiagWin &, int code, int param) { queued.emplace_back(code, param); };
  ControlPanel()->But_CalculateClick();
  EXPECT_EQ(queued, (std::vector<std::pair<int, int>>{{qcPostProtectionRestart, NoQueuedStudy}}));
  ASSERT_TRUE(RunStudyStarter(qcPostProtectionRestart, *Window, NoQueuedStudy));
  EXPECT_EQ(PostProtectionStudy(), nullptr);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
}

// ---- The protection pop-ups ----

class ProtectionPopupTest : public PostProtectionTest {
protected:
  void SetUp() override {
    PostProtectionTest::SetUp();
    InstallPropertyPopups();
    InstallGradingWindow();
  }
  void TearDown() override {
    for (TPropertyPopupEntry &entry : PropertyPopupTable())
      if (entry.Popup)
        entry.Popup->close();
    Settle();
    PostProtectionTest::TearDown();
  }
  template <class TPopup>
  TPopup *Open(int tc, int seq, int popupClass, int subtype = 0) {
    const int entry = OpenInFreeWindowSlot(*Window, tc, seq, popupClass, subtype);
    return entry ? qobject_cast<TPopup *>(PropertyPopupTable()[size_t(entry - 1)].Popup.data()) : nullptr;
  }
  void SetElementInt(int tc, int seq, const char *field, int value) {
    TTable ed(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, SampleNet, SampleState));
    ed.SetIndexName(QStringLiteral("TCIndex"));
    ed.Open();
    ASSERT_TRUE(ed.FindKey({tc, seq, 0, 0}));
    ed.Edit();
    ed.FieldByName(QLatin1String(field)).SetAsInteger(value);
    ed.Post();
  }
  // The folder and name of the sample network's library, closed again.
  static std::pair<QString, QString> SampleLibrary() {
    TNetLibrary library(SampleNet);
    library.Open();
    return {library.GetDBTable(1)->LibraryFolder(), library.GetDBTable(1)->LibraryName()};
  }
  static QStringList VisibleButtons(TElementProperty_PG &popup) {
    std::vector<QPushButton *> shown;
    for (QPushButton *b : {popup.ViewButton(), popup.ViewResultsButton(), popup.EditButton(),
                           popup.But_Pdf, popup.CloseButton()})
      if (!b->isHidden())
        shown.push_back(b);
    std::sort(shown.begin(), shown.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
    QStringList names;
    for (QPushButton *b : shown)
      names << b->objectName();
    return names;
  }
};

// A relay's rows follow its fitted elements (INTVAL5): with the earth element (bit 8) four, without
// it two; with none but the earth element the two of the second pair, as stored.
TEST_F(ProtectionPopupTest, ARelayShowsTheRowsOfItsFittedElements) {
  const struct {
    int Fitted;
    int Rows;
  } cases[] = {{9, 4}, {1, 2}, {8, 2}, {15, 4}};
  for (const auto &c : cases) {
    SetElementInt(tcProtectionDevice, OcA, "INTVAL5", c.Fitted);
    auto *popup = Open<TElementProperty_PD>(tcProtectionDevice, OcA, pcProtectionDevice, 4);
    ASSERT_NE(popup, nullptr) << BoxTexts(Boxes);
    EXPECT_EQ(popup->RowsShown(), c.Rows) << c.Fitted;
    for (int row = 1; row <= TElementProperty::MaxDataRows; ++row)
      EXPECT_EQ(popup->DescriptionLabel(row)->isHidden(), row > c.Rows) << c.Fitted << " row " << row;
    EXPECT_NE(popup->Grid(), nullptr) << "the relay's graph";
    // Outside a study: no results, no PDF, the edit button edits.
    EXPECT_FALSE(popup->ViewResultsButton()->isEnabled());
    EXPECT_TRUE(popup->But_Pdf->isHidden());
    popup->close();
    Settle();
  }
}

TEST_F(ProtectionPopupTest, ABreakerWithoutTripUnitsShowsFourRowsAndATripUnitOpensEmpty) {
  auto *breaker = Open<TElementProperty_CB>(tcSwitch, CbTxa, pcSwitch, 1);
  ASSERT_NE(breaker, nullptr) << BoxTexts(Boxes);
  EXPECT_EQ(breaker->RowsShown(), 4);
  EXPECT_FALSE(breaker->DescriptionLabel(4)->isHidden());
  EXPECT_TRUE(breaker->DescriptionLabel(5)->isHidden());
  auto *unit = Open<TElementProperty_PD>(tcProtectionDevice, TripUnit, pcProtectionDevice, 17);
  ASSERT_NE(unit, nullptr) << BoxTexts(Boxes);
  EXPECT_EQ(unit->RowsShown(), 0);
  EXPECT_EQ(unit->Grid(), nullptr);
}

// In a protection study the buttons read view results, print, PDF, close from the top, and a
// device opened at stage 1 marks its own current: OC-A's 0.8 kA there.
TEST_F(ProtectionPopupTest, InAStudyTheButtonsPrintAndTheGraphMarksTheStageCurrent) {
  WriteThreeStages();
  ASSERT_NE(ShowStudy(), nullptr);
  auto *relay = Open<TElementProperty_PD>(tcProtectionDevice, OcA, pcProtectionDevice, 4);
  ASSERT_NE(relay, nullptr) << BoxTexts(Boxes);
  relay->show();
  Settle();
  EXPECT_EQ(VisibleButtons(*relay), (QStringList{"ViewResultsButton", "EditButton", "But_Pdf", "CloseButton"}));
  EXPECT_EQ(relay->EditButton()->text(), "&Print...");
  EXPECT_FLOAT_EQ(relay->Marker(), 800);
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(relay->grab().save(QDir(sourcepaths::RenderDir()).filePath("ElementProperty_PD_OC-A.png")));
  auto *cable = Open<TElementProperty_WithstandCurve>(tcCable, 1, pcWithstandCurve);
  ASSERT_NE(cable, nullptr) << BoxTexts(Boxes);
  EXPECT_EQ(cable->RowsShown(), 8);
  EXPECT_TRUE(cable->windowTitle().startsWith("Properties: "));
  EXPECT_TRUE(cable->windowTitle().endsWith(" Withstand"));
}

// The study run on the sample as a user runs it (a three-phase fault at SUB-A LV): the display
// enters the study at stage 1 with its panel, CB-TXA open from OC-A's trip; Finish puts the
// diagram back.
TEST_F(PostProtectionTest, AfterTheSampleStudyThePanelShowsStageOneAndFinishRestoresTheDiagram) {
  // The load flow starts the program afresh, with a window of its own.
  Window = RunLoadFlow();
  ASSERT_NE(Window, nullptr);
  Boxes.Clear();
  Main->RunCommand(QStringLiteral("m_5_62"));
  Settle();
  TProtStudyForm *form = CurrentProtStudyForm();
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  form->DBEdit_Title->setText(QStringLiteral("Stepped"));
  emit form->DBEdit_Title->textEdited(QStringLiteral("Stepped"));
  form->ComboBox_FaultType->setCurrentIndex(3);
  emit form->ComboBox_FaultType->activated(3);
  form->SetFaultLocation(tcBusbar, 4);
  form->Button_Run->click();
  Settle();
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << "message shown: " << text.toStdString();
  TPostProtectionStudy *study = PostProtectionStudy();
  ASSERT_NE(study, nullptr);
  EXPECT_EQ(&study->Window(), Window);
  EXPECT_EQ(study->CurrentStage(), 1);
  EXPECT_EQ(study->StageCount(), 1);
  ASSERT_NE(ControlPanel(), nullptr);
  EXPECT_TRUE(ControlPanel()->isVisible());
  EXPECT_EQ(ControlPanel()->Edit_Stage->text(), "1");
  EXPECT_EQ(ControlPanel()->Lab_FaultClearedValue->text(), "YES");
  // OC-A operates (status 8) and its breaker is labelled with the time the engine stored.
  EXPECT_EQ(study->Counts()[8], 1);
  ASSERT_TRUE(Window->Headers().FindElement(tcSwitch, CbTxa)->ResultTexts[0]);
  EXPECT_TRUE(Window->Headers().FindElement(tcSwitch, CbTxa)->ResultTexts[0]->front().startsWith("T: 0."));
  EXPECT_TRUE(Flags(tcProtectionDevice, OcA) & dfCross);
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(ControlPanel()->grab().save(QDir(sourcepaths::RenderDir()).filePath("PostProtControl_sample.png")));

  ControlPanel()->But_Finish->click();
  Settle();
  EXPECT_EQ(PostProtectionStudy(), nullptr);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_FALSE(Flags(tcProtectionDevice, OcA) & dfCross);
  EXPECT_FALSE(SwitchOpen(CbTxa));
}

// ---- A failed stability check ----

class StabilityFailureTest : public PostProtectionTest {
protected:
  void SetUp() override {
    PostProtectionTest::SetUp();
    AddDevice(0, 0, OcA, TPostProtection_StabilityFail::FailedStatus);
    AddDevice(0, 0, FuB, 0);
    DiagramWindowHooks().QueueStudyRun = [this](TNetDiagWin &, int code, int param) { Queued.emplace_back(code, param); };
  }
  // Answers the two questions in turn: true for the first button.
  void Answer(std::vector<bool> answers) {
    Answerer = std::make_unique<TModalDialogAnswerer>([this, answers](QDialog &dialog) {
      auto &ask = static_cast<TFrm_KavroOkCancelWarningMsg &>(dialog);
      Asked << ask.objectName();
      const bool ok = answers.at(size_t(Asked.size() - 1));
      (ok ? ask.But_OK : ask.But_Cancel)->click();
    });
  }
  std::vector<std::pair<int, int>> Queued;
  QStringList Asked;
  std::unique_ptr<TModalDialogAnswerer> Answerer;
};

TEST_F(StabilityFailureTest, TheCheckAloneListsTheFailingDevicesAtOnce) {
  Answer({});
  ShowStabilityFailure(*Window, TProtStudyForm::StabilityCheckCode);
  Settle();
  EXPECT_TRUE(Asked.isEmpty());
  TPostProtection_StabilityFail *failure = StabilityFailureOf(*Window);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeStabilityPick);
  EXPECT_EQ(Window->PromptText(), "Protection Stability Check Failed");
  TFrm_ProtectionStabilityFail *list = failure->FailureWindow();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Grid->rowCount(), 1);
  EXPECT_EQ(list->Grid->item(0, 0)->text(), "OC-A");
  EXPECT_EQ(list->Grid->item(0, 1)->text(), "TX-A") << "a winding's parent is its transformer";
  EXPECT_TRUE(Flags(tcProtectionDevice, OcA) & dfFlashElement);
  EXPECT_FALSE(Flags(tcProtectionDevice, FuB) & dfFlashElement);

  list->But_Finish->click();
  Settle();
  EXPECT_EQ(StabilityFailureOf(*Window), nullptr);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_FALSE(Flags(tcProtectionDevice, OcA) & dfFlashElement);
}

TEST_F(StabilityFailureTest, IgnoreThenNoListsAndIgnoreThenYesRunsTheStudyAgainWithoutTheCheck) {
  Answer({false, false});
  ShowStabilityFailure(*Window, stProtectionCoordination);
  Settle();
  EXPECT_EQ(Asked, (QStringList{"Frm_ProtectionStabilityFailMsg1", "Frm_ProtectionStabilityFailMsg2"}));
  EXPECT_NE(StabilityFailureOf(*Window), nullptr);
  EXPECT_TRUE(Queued.empty());
  FreeStabilityFailure();

  Asked.clear();
  Answer({false, true});
  ShowStabilityFailure(*Window, 101);
  Settle();
  EXPECT_EQ(Asked.size(), 2);
  EXPECT_EQ(StabilityFailureOf(*Window), nullptr);
  EXPECT_EQ(Queued, (std::vector<std::pair<int, int>>{{101, NoQueuedStudy}}));
  EXPECT_TRUE(SkipStabilityCheck());
}

TEST_F(StabilityFailureTest, TheStudyButtonsQueueANewStudyAndEndTheDisplay) {
  Answer({true});
  ShowStabilityFailure(*Window, 9);
  Settle();
  ASSERT_NE(StabilityFailureOf(*Window), nullptr);
  StabilityFailureOf(*Window)->FailureWindow()->But_ArcFlash->click();
  Settle();
  EXPECT_EQ(Queued, (std::vector<std::pair<int, int>>{{9, NoQueuedStudy}}));
  EXPECT_EQ(StabilityFailureOf(*Window), nullptr);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
}

// A breaker opens its phase trip unit for editing; one whose earth trip unit alone is fitted
// opens nothing.
TEST_F(StabilityFailureTest, ABreakerWithOnlyItsEarthTripUnitFittedOpensNothing) {
  AddDevice(0, 0, EarthUnit, TPostProtection_StabilityFail::FailedStatus);
  Answer({});
  ShowStabilityFailure(*Window, TProtStudyForm::StabilityCheckCode);
  Settle();
  TPostProtection_StabilityFail *failure = StabilityFailureOf(*Window);
  ASSERT_NE(failure, nullptr);
  ASSERT_TRUE(Flags(tcSwitch, CbB) & dfFlashElement) << "highlighted through its breaker";
  int dialogs = 0;
  Answerer = std::make_unique<TModalDialogAnswerer>([&](QDialog &dialog) {
    ++dialogs;
    dialog.reject();
  });
  Boxes.Clear();
  failure->ShowElementProperty(tcSwitch, CbB);
  Settle();
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(Boxes.Texts().empty()) << BoxTexts(Boxes);
}

// ---- A second window, several devices at a place, the curve selection ----

// While one window steps through a study, another window asked to show protection results is
// refused: it stays as it was and the first window's study and panel go on.
TEST_F(PostProtectionTest, ASecondWindowsStudyIsRefusedAndTheFirstKept) {
  WriteThreeStages();
  TPostProtectionStudy *study = ShowStudy();
  ASSERT_NE(study, nullptr);
  study->SetCurrentStage(2);
  auto *second = static_cast<TNetDiagWin *>(Main->Open(SampleNet, SampleState, "Eastfield", "Normal running"));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, Window);
  Boxes.Clear();
  second->ShowResults(stProtectionCoordination, Study, 1);
  Settle();
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Another single-line is already displaying protection results."});
  EXPECT_EQ(second->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_EQ(second->ShownStudyType(), 0);
  EXPECT_EQ(PostProtectionStudy(), study);
  EXPECT_EQ(&study->Window(), Window);
  EXPECT_EQ(study->CurrentStage(), 2);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeProtectionResults);
  ASSERT_NE(ControlPanel(), nullptr);
  EXPECT_EQ(ControlPanel()->Edit_Stage->text(), "2");
}

// Three relays of the filter's status at OC-A's place: clicking one lists them; cancelling opens
// nothing, ticking the third opens its pop-up.
TEST_F(ProtectionPopupTest, ThreeDevicesAtAPlaceOpenTheSelectionWhoseCancelOpensNothing) {
  constexpr int Second = 11, Third = 12;
  const TDrawElementRec *ocA = Window->Network()->DrawRecords->FindElement(tcProtectionDevice, OcA);
  const TElementHeaderRec *ocAHeader = Window->Headers().FindElement(tcProtectionDevice, OcA);
  ASSERT_TRUE(ocA && ocAHeader);
  for (int seq : {Second, Third}) {
    AddRow(TNetworkTableKind::ED, {{"TYPECODE", tcProtectionDevice}, {"SEQNO", seq}, {"ELEMENT_NAME", QString("OC-A%1").arg(seq)},
                                   {"PARENTTC", 41}, {"PARENTSEQ", 1}, {"BUSBAR1", 2}, {"INTVAL1", 4},
                                   {"KEY1LIB", 1}, {"KEY1CODE", 524289}});
    auto rec = std::make_unique<TDrawElementRec>(*ocA);
    rec->SeqNo = seq;
    Window->Network()->DrawRecords->Insert(std::move(rec));
    auto header = std::make_unique<TElementHeaderRec>(*ocAHeader);
    header->SeqNo = seq;
    Window->ElementHeaders()->Insert(std::move(header));
  }
  WriteThreeStages();
  AddDevice(Study, 1, Second, 5, 0.7);
  AddDevice(Study, 1, Third, 5, 0.6);
  TPostProtectionStudy *study = ShowStudy();
  ASSERT_NE(study, nullptr);
  study->SetStatusFilter(5);
  const auto openDevices = [] {
    std::vector<int> open;
    for (const TPropertyPopupEntry &entry : PropertyPopupTable())
      if (entry.Popup)
        open.push_back(entry.SeqNo);
    return open;
  };
  QStringList listed;
  {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      if (auto *grid = dialog.findChild<TqvGrid *>("Grid"))
        for (int row = 1; row <= 3; ++row)
          listed << grid->GetCellText(1, row);
      dialog.reject();
    });
    study->ShowElementProperty(tcProtectionDevice, OcA);
    Settle();
  }
  EXPECT_EQ(listed, (QStringList{"OC-A", "OC-A11", "OC-A12"}));
  EXPECT_TRUE(openDevices().empty());
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      auto &form = static_cast<TPDSelectionForm &>(dialog);
      form.GridMouseDown(1, 3);
      dialog.findChild<QPushButton *>("OKButton")->click();
    });
    study->ShowElementProperty(tcProtectionDevice, OcA);
    Settle();
  }
  EXPECT_EQ(openDevices(), std::vector<int>{Third});
}

// The curve selection of stage 1 lists the chosen devices with their stage currents: rows
// without a current stop Show Graph, naming the row; the graph refers to the ticked row's current
// or to the chosen fault current at the faulted busbar's voltage (SUB-A LV, 0.4 kV). OC-A and a
// second relay at its place, OC-A2, carry 0.8 and 0.7 kA at SUB-A 11 kV.
TEST_F(PostProtectionTest, TheCurveSelectionRefersToARowOrToTheFaultCurrent) {
  constexpr int OcA2 = 11;
  AddRow(TNetworkTableKind::ED, {{"TYPECODE", tcProtectionDevice}, {"SEQNO", OcA2}, {"ELEMENT_NAME", "OC-A2"},
                                 {"PARENTTC", 41}, {"PARENTSEQ", 1}, {"BUSBAR1", 2}, {"INTVAL1", 4}, {"INTVAL2", 1},
                                 {"INTVAL3", 1}, {"INTVAL4", 0}, {"INTVAL5", 15}, {"REALVAL2", 100.0}, {"REALVAL3", 20.0},
                                 {"REALVAL4", 0.4}, {"REALVAL5", 1.0}, {"REALVAL6", 0.1}, {"REALVAL7", 0.2},
                                 {"REALVAL8", 0.1}, {"KEY1LIB", 1}, {"KEY1CODE", 524289}});
  AddStage(Study, 1, 0.2, 0.2, ProtectionBreakerBlob({}), {{"REALVAL9", 2.5}, {"REALVAL11", 2.4}, {"REALVAL13", 2.6}});
  AddDevice(Study, 1, OcA, 6, 0.8);
  AddDevice(Study, 1, OcA2, 6, 0.7);
  AddDevice(Study, 1, EarthUnit, 6, 0);
  AddRow(TNetworkTableKind::SS, {{"STUDYTYPE", stProtectionCoordination}, {"STUDYSEQ", Study}, {"RECTYPE", 0},
                                 {"INTVAL2", tcBusbar}, {"INTVAL3", 4}});
  ASSERT_NE(ShowStudy(), nullptr);
  ShowSelCurvePostProt(*Window, {OcA, OcA2, EarthUnit}, true, false);
  Settle();
  QPointer<TFrm_SelCurvePostProt> form = qobject_cast<TFrm_SelCurvePostProt *>(SelCurveForm().data());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Mode(), TSelCurveForm::ModePostProtection);
  ASSERT_EQ(form->Entries().size(), 3u);
  EXPECT_EQ(form->RowCurrents(), (std::vector<double>{800, 700, 0}));
  EXPECT_EQ(form->Grid()->item(2, TFrm_SelCurvePostProt::CurrentColumn)->text(), "700");
  EXPECT_EQ(form->ReferenceRow(), 1);
  EXPECT_TRUE(form->ReferenceTicked(1));
  EXPECT_EQ(Flags(tcProtectionDevice, OcA) & 34, 34) << "listed";
  // The stage's fault currents: the residual is not offered.
  EXPECT_FALSE(form->Pan_FaultCurrent->isHidden());
  EXPECT_TRUE(form->FaultCurrentItems[2]->isVisible());
  EXPECT_FALSE(form->FaultCurrentItems[3]->isVisible());
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(form->grab().save(QDir(sourcepaths::RenderDir()).filePath("SelCurvePostProt.png")));

  Boxes.Clear();
  form->ShowGraphClick();
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"The 3rd device in the list has no current at this stage. Please remove it or choose another."});
  form->SetCurrentRow(3);
  form->RemoveClick();
  ASSERT_EQ(form->Entries().size(), 2u);

  form->ReferenceTickClick(2);
  Boxes.Clear();
  EXPECT_EQ(form->ReferenceRow(), 2);
  EXPECT_FALSE(form->ReferenceTicked(1));
  std::vector<std::pair<double, double>> shown;
  const auto readGraph = [&shown](QDialog &dialog) {
    auto &graph = static_cast<TPGCurvesForm &>(dialog);
    shown.emplace_back(graph.FaultLines()[0], graph.Grid()->ReferencekV);
    shown.emplace_back(graph.Settings()[0], graph.Settings()[1]);
    shown.emplace_back(graph.Settings()[4], graph.Settings()[5]);
    graph.actEditCurveSelectionExecute();
  };
  {
    TModalDialogAnswerer answerer(readGraph);
    form->ShowGraphClick();
    Settle();
  }
  // Referred to OC-A2's 700 A at its 11 kV busbar; OC-A at 800 A of status 6, OC-A2 700 A.
  EXPECT_EQ(shown, (std::vector<std::pair<double, double>>{{700, 11}, {800, 6}, {700, 6}})) << BoxTexts(Boxes);
  ASSERT_TRUE(form) << "back to the selection";

  Boxes.Clear();
  form->Chk_FaultCurrent->setChecked(true);
  form->FaultCurrentBoxClick(true);
  form->FaultCurrentMenu->hide();
  EXPECT_EQ(form->ReferenceRow(), 0);
  form->ShowGraphClick();
  form->FaultCurrentMenu->hide();
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Please choose the fault current that the graph refers to."});
  form->ChooseFaultCurrent(2);
  EXPECT_EQ(form->Lab_RefCurrent->text(), "Phase L3 (A):");
  EXPECT_EQ(form->Lab_RefCurrentValue->text(), "2600");
  shown.clear();
  {
    TModalDialogAnswerer answerer(readGraph);
    form->ShowGraphClick();
    Settle();
  }
  ASSERT_FALSE(shown.empty()) << BoxTexts(Boxes);
  EXPECT_EQ(shown.front(), std::make_pair(2600.0, 0.4));
  ASSERT_TRUE(form);
  EXPECT_EQ(ThrownMessage<Exception>([&] { form->GetWithstandCurveCurrent(tcProtectionDevice, OcA); }),
            "TFrm_SelCurvePostProt.GetWithstandCurveCurrent: Invalid typecode: 11");

  // Closing gives the panel back.
  form->close();
  Settle();
  EXPECT_EQ(SelCurveForm().data(), nullptr);
  ASSERT_NE(ControlPanel(), nullptr);
  EXPECT_TRUE(ControlPanel()->isVisible());
}

// A relay's graph goes to a PDF named after it, and its own results window closes with it.
TEST_F(ProtectionPopupTest, TheRelaysGraphGoesToAPdfAndItsResultsWindowGoesWithIt) {
  WriteThreeStages();
  ASSERT_NE(ShowStudy(), nullptr);
  auto *relay = Open<TElementProperty_PD>(tcProtectionDevice, OcA, pcProtectionDevice, 4);
  ASSERT_NE(relay, nullptr) << BoxTexts(Boxes);
  QTimer::singleShot(0, [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *save = qobject_cast<TFrm_PdfSave *>(w); save && save->isVisible()) {
        save->Cbo_PostSaveAction->setCurrentIndex(psaNothing);
        save->But_OK->click();
      }
  });
  relay->But_Pdf->click();
  Settle();
  const QString file = Root() + "/home/Documents/OC-A.pdf";
  ASSERT_TRUE(QFileInfo::exists(file)) << BoxTexts(Boxes);
  if (PdfToolsAvailable())
    EXPECT_EQ(PdfInfoValue(file, "Pages"), "1");

  relay->ViewResultsButton()->click();
  Settle();
  QPointer<QWidget> results = relay->ResultsWindow();
  ASSERT_TRUE(results);
  EXPECT_TRUE(results->isVisible());
  relay->ViewResultsButton()->click();
  EXPECT_EQ(relay->ResultsWindow(), results.data()) << "shown again, not made again";
  relay->close();
  Settle();
  EXPECT_TRUE(!results || !results->isVisible());
}

// CB-A with breaker key 20 of the sample library, whose trip-unit combination 1 has the phase
// trip unit key 21 of two stages (TU-A, sensor 100 A) and an earth trip unit without a key; the
// multi-stage relays key 22 of three stages and key 23 of one.
class BreakerPopupTest : public ProtectionPopupTest {
protected:
  static constexpr int BreakerKey = 20, PhaseKey = 21, ThreeStageKey = 22, OneStageKey = 23, KeylessEarthUnit = 13;
  static int KeyCode(int keyId) { return (keyId << 16) | 1; }
  void SetUp() override {
    ProtectionPopupTest::SetUp();
    const auto [folder, name] = SampleLibrary();
    {
      TLibraryKeyTables keys{TDatabase(folder), name};
      auto breaker = BreakerRecord(BreakerKey, "ACB-630");
      AppendBreakerKey(keys, *breaker, {{"TM", "", PhaseKey, 0, {100}, 1}});
      auto unit = MakeLibraryDevice<TMsDevice_TripUnit>({TMsStageSpec{"I>"}, TMsStageSpec{"I>>"}});
      unit->SetSubclass(17);
      AppendTripUnitKey(keys, *unit, PhaseKey, "TU-2S");
      for (const auto &[key, stages] : std::vector<std::pair<int, size_t>>{{ThreeStageKey, 3}, {OneStageKey, 1}}) {
        std::vector<TMsStageSpec> specs = ThreeStageRelaySpec();
        specs.resize(stages);
        auto relay = MakeLibraryDevice<TMsDevice_Relay>(specs);
        relay->SetSubclass(40);
        AppendTripUnitKey(keys, *relay, key, QString("MS%1").arg(key));
      }
    }
    for (const auto &[field, value] : std::vector<std::pair<const char *, int>>{
             {"INTVAL3", 1}, {"INTVAL5", 1}, {"KEY1LIB", 1}, {"KEY1CODE", KeyCode(BreakerKey)}})
      SetElementInt(tcSwitch, CbA, field, value);
    SetElementInt(tcProtectionDevice, TripUnit, "KEY1CODE", KeyCode(PhaseKey));
    AddRow(TNetworkTableKind::ED, {{"TYPECODE", tcProtectionDevice}, {"SEQNO", KeylessEarthUnit}, {"ELEMENT_NAME", "TU-AE0"},
                                   {"PARENTTC", tcSwitch}, {"PARENTSEQ", CbA}, {"BUSBAR1", 1}, {"INTVAL1", 18},
                                   {"INTVAL4", 1}, {"KEY1LIB", 0}, {"KEY1CODE", 0}});
    TTable ed(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, SampleNet, SampleState));
    ed.SetIndexName(QStringLiteral("TCIndex"));
    ed.Open();
    ASSERT_TRUE(ed.FindKey({tcProtectionDevice, TripUnit, 0, 0}));
    ed.Edit();
    ed.FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(100);
    ed.Post();
  }
  static QLabel *StageLabel(QWidget &popup, const QString &suffix) {
    return popup.findChild<QLabel *>("Lab_StagePhase" + suffix);
  }
};

// Outside a study the breaker page and the phase trip unit's page with its two stages; in the
// study at stage 1 the phase page alone, marking the trip unit's 400 A and printing its graph
// under the breaker's name; at stage 2, which does not list the trip unit, no page at all.
TEST_F(BreakerPopupTest, ATripUnitHasItsPageAndInAStudyOnlyWhileItsStageListsIt) {
  auto *breaker = Open<TElementProperty_CB>(tcSwitch, CbA, pcSwitch, 1);
  ASSERT_NE(breaker, nullptr) << BoxTexts(Boxes);
  EXPECT_EQ(breaker->RowsShown(), 5);
  EXPECT_TRUE(breaker->PageControl1->isTabVisible(0));
  EXPECT_TRUE(breaker->PageShown(breaker->Phase));
  EXPECT_FALSE(breaker->PageShown(breaker->Earth));
  EXPECT_EQ(std::pair(breaker->Phase.SeqNo, breaker->Phase.Subclass), std::pair(TripUnit, 17));
  ASSERT_NE(breaker->Phase.Grid, nullptr);
  for (const auto &[suffix, shown] : std::vector<std::pair<QString, bool>>{{"0", true}, {"1", true}, {"2", false}}) {
    ASSERT_NE(StageLabel(*breaker, suffix), nullptr) << suffix.toStdString();
    EXPECT_EQ(!StageLabel(*breaker, suffix)->isHidden(), shown) << suffix.toStdString();
  }
  EXPECT_FALSE(StageLabel(*breaker, "0")->text().isEmpty());
  ASSERT_FALSE(breaker->Phase.ShowAllCurves->isHidden()) << "two stages";
  breaker->Phase.ShowAllCurves->click();
  EXPECT_TRUE(breaker->Phase.Devices->GetDevice(0)->ShowAllCurves());
  breaker->PageControl1->setCurrentWidget(breaker->Phase.Page);
  breaker->show();
  Settle();
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(breaker->grab().save(QDir(sourcepaths::RenderDir()).filePath("ElementProperty_CB_TripUnit.png")));
  breaker->close();
  Settle();

  WriteThreeStages();
  TPostProtectionStudy *study = ShowStudy();
  ASSERT_NE(study, nullptr);
  auto *inStudy = Open<TElementProperty_CB>(tcSwitch, CbA, pcSwitch, 1);
  ASSERT_NE(inStudy, nullptr) << BoxTexts(Boxes);
  EXPECT_FALSE(inStudy->PageControl1->isTabVisible(0)) << "no breaker page in a study";
  EXPECT_EQ(inStudy->PageControl1->currentWidget(), inStudy->Phase.Page);
  EXPECT_FLOAT_EQ(inStudy->Phase.Marker, 400);
  EXPECT_TRUE(inStudy->ViewResultsButton()->isEnabled());
  const QString file = QDir(Root()).filePath("tripunit.pdf");
  {
    TPdfGraphPrintService service(file);
    inStudy->EditButton()->click();
    Settle();
    EXPECT_EQ(service.Shown, 1) << BoxTexts(Boxes);
  }
  ASSERT_TRUE(QFileInfo::exists(file));
  QFile::remove(QDir(sourcepaths::RenderDir()).filePath("TripUnitCurve.pdf"));
  QFile::copy(file, QDir(sourcepaths::RenderDir()).filePath("TripUnitCurve.pdf"));
  if (PdfToolsAvailable())
    EXPECT_TRUE(PdfText(file).contains("Device ID: CB-A")) << PdfText(file).toStdString();
  inStudy->close();
  Settle();

  study->SetCurrentStage(2);
  auto *atStage2 = Open<TElementProperty_CB>(tcSwitch, CbA, pcSwitch, 1);
  ASSERT_NE(atStage2, nullptr) << BoxTexts(Boxes);
  for (int page = 0; page < 3; ++page)
    EXPECT_FALSE(atStage2->PageControl1->isTabVisible(page)) << page;
  EXPECT_FLOAT_EQ(atStage2->Phase.Marker, 0);
}

// A multi-stage relay lists its stages; with more than one it offers all curves, and a
// directional one also its directional stages, which the boxes hand to its graph.
TEST_F(BreakerPopupTest, AMultiStageRelayOffersAllCurvesAndDirectionalStagesByItsStages) {
  const struct {
    int Seq, Key, Directional, Stages;
    bool AllCurves, ShowDirectional;
  } cases[] = {{14, ThreeStageKey, 1, 3, true, true}, {15, ThreeStageKey, 0, 3, true, false}, {16, OneStageKey, 1, 1, false, false}};
  for (const auto &c : cases)
    AddRow(TNetworkTableKind::ED, {{"TYPECODE", tcProtectionDevice}, {"SEQNO", c.Seq}, {"ELEMENT_NAME", QString("MS-%1").arg(c.Seq)},
                                   {"PARENTTC", 41}, {"PARENTSEQ", 2}, {"BUSBAR1", 3}, {"INTVAL1", 40},
                                   {"INTVAL4", c.Directional}, {"REALVAL2", 100.0}, {"KEY1LIB", 1},
                                   {"KEY1CODE", KeyCode(c.Key)}});
  for (const auto &c : cases) {
    auto *relay = Open<TElementProperty_PD>(tcProtectionDevice, c.Seq, pcProtectionDevice, 40);
    ASSERT_NE(relay, nullptr) << BoxTexts(Boxes);
    EXPECT_EQ(relay->RowsShown(), c.Stages) << c.Seq;
    for (int k = 1; k <= c.Stages; ++k)
      EXPECT_EQ(relay->DescriptionLabel(k)->text(), QString("Stage No.%1:").arg(k)) << c.Seq;
    EXPECT_EQ(!relay->Chk_ShowAllCurves->isHidden(), c.AllCurves) << c.Seq;
    EXPECT_EQ(!relay->Chk_ShowDirectional->isHidden(), c.ShowDirectional) << c.Seq;
    ASSERT_NE(relay->MultiStage(), nullptr);
    TMsNetDevice &device = *relay->MultiStage()->GetDevice(0);
    if (c.ShowDirectional) {
      relay->Chk_ShowAllCurves->click();
      relay->Chk_ShowDirectional->click();
      EXPECT_TRUE(device.ShowAllCurves());
      EXPECT_TRUE(device.DirectionalInBlack);
      relay->show();
      Settle();
      QDir().mkpath(sourcepaths::RenderDir());
      EXPECT_TRUE(relay->grab().save(QDir(sourcepaths::RenderDir()).filePath("ElementProperty_PD_MultiStage.png")));
    }
    relay->close();
    Settle();
  }
}

// Device characteristics of status 6 at stage 1 (FU-B and the trip unit) with withstand
// characteristics asked for: the panel steps aside for the curve selection, which lists both,
// and comes back when the selection closes.
TEST_F(PostProtectionTest, DeviceCharacteristicsOfSeveralDevicesOpenTheCurveSelection) {
  WriteThreeStages();
  TPostProtectionStudy *study = ShowStudy();
  ASSERT_NE(study, nullptr);
  ASSERT_NE(ControlPanel(), nullptr);
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      auto &summary = static_cast<TDeviceSummaryForm &>(dialog);
      summary.Chk_PreSelect->setChecked(true);
      summary.Chk_Withstand->setChecked(true);
      summary.OKButtonClick();
    });
    ControlPanel()->But_DeviceCharacteristics->click();
    Settle();
  }
  QPointer<TFrm_SelCurvePostProt> form = qobject_cast<TFrm_SelCurvePostProt *>(SelCurveForm().data());
  ASSERT_TRUE(form) << BoxTexts(Boxes);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(ControlPanel()->isVisible());
  std::vector<int> listed;
  for (const TSelCurveEntry &entry : form->Entries())
    listed.push_back(entry.SeqNo);
  EXPECT_EQ(listed, (std::vector<int>{FuB, TripUnit}));
  EXPECT_EQ(form->RowCurrents(), (std::vector<double>{1100, 400}));
  form->close();
  Settle();
  EXPECT_FALSE(form);
  EXPECT_TRUE(ControlPanel()->isVisible());
}

// CAB-B (its library key given the conductor, 185 mm2 copper, and insulation that make a
// withstand characteristic): the largest current over the three stages is stage 2's 2.1 kA
// (stage 1 gives 1.2 and 1.9 kA), so its pop-up marks 2100 A; its withstand results window is
// the pop-up's own.
TEST_F(ProtectionPopupTest, ACablesMarkerIsItsLargestStageCurrentAndItsResultsWindowGoesWithIt) {
  {
    const auto [folder, name] = SampleLibrary();
    TTable data(TDatabase(folder), name + DataTableSuffix);
    data.Open();
    ASSERT_TRUE(data.Locate("KEYID;KEYVERSION;RECNUMBER", {3, 1, 0}));
    data.Edit();
    for (const auto &[column, value] : std::vector<std::pair<const char *, double>>{
             {"REALVAL11", 185}, {"REALVAL12", 1}, {"REALVAL13", 2}, {"REALVAL18", 1}})
      data.FieldByName(QLatin1String(column)).SetAsFloat(value);
    data.Post();
  }
  WriteThreeStages();
  const auto cableRow = [this](int stage, const TValues &currents) {
    TValues values{{"STUDYTYPE", stProtectionCoordination}, {"STUDYSEQ", Study}, {"STUDYSTAGE", stage},
                   {"TYPECODE", tcCable}, {"SEQNO", 1}, {"PHASE", 0}, {"RECTYPE", 0}};
    values.insert(values.end(), currents.begin(), currents.end());
    AddRow(TNetworkTableKind::ER, values);
  };
  cableRow(1, {{"REALVAL7", 1.2}, {"REALVAL23", 1.9}});
  cableRow(2, {{"REALVAL11", 2.1}});
  ASSERT_NE(ShowStudy(), nullptr);
  auto *cable = Open<TElementProperty_WithstandCurve>(tcCable, 1, pcWithstandCurve);
  ASSERT_NE(cable, nullptr) << BoxTexts(Boxes);
  EXPECT_FLOAT_EQ(cable->Marker(), 2100);
  EXPECT_TRUE(cable->findChild<QGroupBox *>("Summary")->isHidden());
  cable->show();
  Settle();
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(cable->grab().save(QDir(sourcepaths::RenderDir()).filePath("ElementProperty_WithstandCurve_CAB-B.png")));
  cable->ViewResultsButton()->click();
  Settle();
  QPointer<QWidget> results = cable->ResultsWindow();
  ASSERT_TRUE(results) << BoxTexts(Boxes);
  EXPECT_TRUE(results->isVisible());
  cable->close();
  Settle();
  EXPECT_TRUE(!results || !results->isVisible());
}
