// The transient study on the shipped sample, run as a user runs it (Calculate, Transient
// Stability) on a scripted engine: a fault at PRIMARY cleared after 0.1 s with the voltage of
// SUB-A 11 plotted; the graph window steps it, the results are stored, and the graph comes back
// from the Results menu.
#include "transient/forms/TransientStudy.h"

#include "diagram/MenuCommands.h"
#include "diagram/ResultForms.h"
#include "diagram/StudyQueue.h"
#include "platform/base/Folders.h"
#include "protection/models/TracePanel.h"
#include "protection/models/core/CurveRecords.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ResultsTablePages.h"
#include "tests/support/RecordingTransientModule.h"
#include "tests/support/SampleLoadFlow.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/CatalogueEnvTest.h"
#include "transient/core/TransientChangeRec.h"
#include "transient/studies/TransientPlots.h"
#include "components/qvGrid.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QButtonGroup>
#include <QCheckBox>
#include <QAbstractButton>
#include <QTableWidget>
#include <QTimer>
#include <QStyleOptionViewItem>
#include <QValidator>

#include <gtest/gtest.h>

namespace {

class SampleTransientStudyTest : public SampleLoadFlowTest {
protected:
  void SetUp() override {
    SampleLoadFlowTest::SetUp();
    InstallTransientStudy();
    TTransientStudyForm::ModuleFactory() = [this](TElementStudyContext &study) -> std::unique_ptr<TTransientModule> {
      auto module = TCalculationModule::Create<TRecordingTransientModule>(study);
      module->Use(Canned);
      Recording = module.get();
      return module;
    };
    const QString work = Folders::UserWorkFolder();
    Folders::EnsurePrivateFolder(work);
    for (const char *name : {"TS.LIS", "TS.CSV"}) {
      QFile file(work + "/" + name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray("listing of ") + name);
    }
    Listing = (work + "/TS.LIS").toStdString();
    Csv = (work + "/TS.CSV").toStdString();
    Canned.Listing = Listing;
    Canned.Csv = Csv;
    Canned.Legend.resize(3);
    for (TTSLegendRec &l : Canned.Legend) {
      l.Offset = 0;
      l.Multiplier = 1.2f;
    }
    Canned.Start = {-1, 0, 0, StartValues, 0};
  }
  void TearDown() override {
    TTransientStudyForm::ModuleFactory() = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<TTSGraphForm *>(w))
        w->close();
    Settle();
    RegisterStudyStarter(stTransientStability, nullptr);
    RegisterResultForm(stTransientStability, nullptr);
    for (const char *command : {"ShowTSFormClick", "ShowTSGraphClick", "TransientGraphClick",
                                "TransientVoltageProfileClick", "ShowTSMonitorClick"})
      RegisterMenuCommand(QLatin1String(command), nullptr);
    SampleLoadFlowTest::TearDown();
  }

  static TTransientChangeRec Event(int32_t typeCode, int32_t seqNo, float time, int32_t kind, const char *name) {
    TTransientChangeRec e;
    e.SetTypeCode(typeCode);
    e.SetSeqNo(seqNo);
    e.SetTime(time);
    e.SetKind(kind);
    e.SetElementName(QString::fromLatin1(name));
    return e;
  }
  // Opens the set-up from the Calculate menu with the fault, its clearance and three plots.
  TTransientStudyForm *SetUpStudy() {
    TNetDiagWin *window = RunLoadFlow();
    EXPECT_NE(window, nullptr);
    Boxes.Clear();
    Main->RunCommand(QStringLiteral("m_5_7"));
    TTransientStudyForm *form = TTransientStudyForm::Instance();
    EXPECT_NE(form, nullptr) << BoxTexts(Boxes);
    if (!form)
      return nullptr;
    form->DBEdit_Title->setText("Fault at PRIMARY");
    form->Events().Add(Event(1, 1, 0.1f, 0, "PRIMARY"));
    form->Events().Add(Event(1, 1, 0.2f, 1, "PRIMARY"));
    form->Plots().AddPlot(1, 2, 1, "SUB-A 11", "Voltage (pu)", 0, 1.2f);
    form->Plots().AddPlot(1, 3, 1, "SUB-B 11", "Voltage (pu)", 0, 1.2f);
    form->Plots().AddPlot(1, 4, 1, "SUB-A LV", "Voltage (pu)", 0, 1.2f);
    form->ShowEvents();
    return form;
  }
  // Run pressed on the study set up: the graph window, its timer left to the test.
  TTSGraphForm *StartRun(TTransientStudyForm &form) {
    form.Button_RunClick();
    TTSGraphForm *graph = form.GraphForm();
    if (graph)
      graph->TSTimer->stop();
    return graph;
  }
  // One step of the scripted engine: the time, the three voltages, an event marker.
  void NextStep(TTSGraphForm &graph, float time, float v, int marker = 0, bool finished = false) {
    StepValues[0] = v;
    StepValues[1] = v + 0.01f;
    StepValues[2] = v - 0.01f;
    Canned.Step = {time, ++StepNo, 0.01f, StepValues, marker};
    Canned.Finished = finished ? 1 : 0;
    graph.TSTimerTimer();
    graph.TSTimer->stop();
  }
  // The study's summary row, or none.
  std::unique_ptr<TTable> SummaryRow() const {
    auto sr = std::make_unique<TTable>(QString(WorkingDBAlias),
                                       WorkingTableName(TNetworkTableKind::SR, SampleNet, SampleState));
    sr->Open();
    if (!sr->FindKey({SampleNet, SampleState, stTransientStability, 1, 0, 0}))
      return nullptr;
    return sr;
  }
  static void SaveRender(QWidget &w, const QString &name) {
    QDir().mkpath(QString::fromLatin1(sourcepaths::RenderDir()));
    w.grab().save(QString::fromLatin1(sourcepaths::RenderDir()) + "/" + name + ".png");
  }

  TTsCannedResults Canned;
  // The module of the run, while the study form owns it.
  TRecordingTransientModule *Recording = nullptr;
  std::string Listing, Csv;
  float StartValues[3] = {1.0f / 1.2f, 1.0f / 1.2f, 1.0f / 1.2f};
  float StepValues[3] = {};
  int StepNo = 0;
};

} // namespace

TEST_F(SampleTransientStudyTest, ANewStudyTakesTheOnlyInfeedAsReferenceAndChecksBeforeItRuns) {
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Settings().ReferenceMachine, 1);
  EXPECT_TRUE(form->Label_RefGen->text().contains("GRID"));
  // A second fault on PRIMARY before the first is cleared: 231, then the check's own 224.
  form->Events().Add(Event(1, 1, 0.15f, 0, "PRIMARY"));
  Boxes.Clear();
  form->ReadControls();
  EXPECT_FALSE(form->CheckSetup());
  EXPECT_EQ(form->LastCheckCode(), 4);
  ASSERT_EQ(Boxes.Texts().size(), 2u);
  form->Events().DeleteItem(1);
  Boxes.Clear();
  EXPECT_TRUE(form->CheckSetup()) << BoxTexts(Boxes);
  form->ShowEvents();
  form->Pages->setCurrentIndex(1);
  SaveRender(*form, "transient_setup_events");
  form->Pages->setCurrentIndex(2);
  SaveRender(*form, "transient_setup_plots");
}

TEST_F(SampleTransientStudyTest, ARunIsSteppedStoredAndItsGraphReopensFromTheResultsMenu) {
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  TTSGraphForm *graph = StartRun(*form);
  ASSERT_NE(graph, nullptr) << BoxTexts(Boxes);
  graph->resize(1000, 640);
  ASSERT_EQ(graph->Steps().size(), 1u);
  // The plots' scales came from the engine.
  EXPECT_FLOAT_EQ(graph->Picture().Plots[0].Scale.Multiplier, 1.2f);
  NextStep(*graph, 0.1f, 1.0f / 1.2f);
  NextStep(*graph, 0.1f, 0.1f / 1.2f, 1);
  // Pausing stores what the run reached without the graph; the set-up shows the pause.
  graph->Button_PauseClick();
  EXPECT_EQ(graph->RunState(), TTSGraphForm::rsPaused);
  EXPECT_TRUE(form->Lab_Pause->isVisible());
  std::unique_ptr<TTable> found = SummaryRow();
  ASSERT_TRUE(found);
  TTable &sr = *found;
  EXPECT_TRUE(sr.FieldByName("EXTRADATA1").AsBytes().isEmpty());
  EXPECT_TRUE(sr.FieldByName("LISTING_1").AsBytes().isEmpty());
  // An event added in the pause goes to the engine on resume.
  form->Events().Add(Event(6, 2, 0.5f, 1, "CB-A"));
  form->SetEventsChanged();
  ASSERT_NE(Recording, nullptr);
  ASSERT_EQ(Recording->CallsOf("LoadEvents").size(), 1u);
  graph->Button_PauseClick();
  graph->TSTimer->stop();
  EXPECT_EQ(graph->RunState(), TTSGraphForm::rsRunning);
  const std::vector<TTsRecordedCall> passed = Recording->CallsOf("LoadEvents");
  ASSERT_EQ(passed.size(), 2u);
  EXPECT_TRUE(passed[1].Has("event3"));
  for (int i = 2; i <= 10; ++i)
    NextStep(*graph, 0.1f * i, i == 2 ? 0.95f / 1.2f : 1.0f / 1.2f, i == 2 ? 1 : 0, i == 10);
  EXPECT_EQ(graph->RunState(), TTSGraphForm::rsFinished);
  ASSERT_EQ(graph->Steps().size(), 12u);
  SaveRender(*graph, "transient_graph_run");

  sr.Refresh();
  ASSERT_TRUE(sr.FindKey({SampleNet, SampleState, stTransientStability, 1, 0, 0}));
  EXPECT_EQ(sr.FieldByName("INTVAL3").AsInteger(), 12);
  const QByteArray stored = sr.FieldByName("EXTRADATA1").AsBytes();
  ASSERT_EQ(stored.size(), 80 + 12 * 56);
  TTSPlotScales scales{};
  std::vector<TTSStepRec> steps;
  DecodeStoredGraph(stored, 12, scales, steps);
  EXPECT_FLOAT_EQ(scales[2].Multiplier, 1.2f);
  for (int pair = 3; pair < 10; ++pair)
    EXPECT_EQ(scales[size_t(pair)].Multiplier, 0) << "pair " << pair + 1;
  EXPECT_EQ(steps[2].EventMarker, 1);
  EXPECT_EQ(QString::fromLatin1(sr.FieldByName("LISTING_1").AsBytes()), "listing of TS.LIS");
  // The user's arrangement of the window is kept for the next graph.
  graph->show();
  Settle();
  QList<int> sizes = graph->Splitter1->sizes();
  sizes[graph->Splitter1->indexOf(graph->GraphBox)] = 690;
  sizes[graph->Splitter1->indexOf(graph->Panel1)] = 290;
  graph->Splitter1->setSizes(sizes);
  graph->LV_Plots->setColumnWidth(0, 77);
  graph->LV_Changes->setColumnWidth(3, 123);
  const int legendWidth = graph->Panel1->width();
  graph->close();
  Settle();
  ASSERT_EQ(TTransientStudyForm::Instance(), nullptr);

  // Results, Transient Graph: the stored steps come back as they were drawn.
  TNetDiagWin *window = dynamic_cast<TNetDiagWin *>(Main->ActiveWindow());
  ASSERT_NE(window, nullptr);
  window->ShowResults(stTransientStability, 1, 0);
  Boxes.Clear();
  Main->RunCommand(QStringLiteral("m_6_21"));
  Settle();
  TTSGraphForm *again = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *g = qobject_cast<TTSGraphForm *>(w); g && g->isVisible())
      again = g;
  ASSERT_NE(again, nullptr) << BoxTexts(Boxes);
  ASSERT_EQ(again->Steps().size(), 12u);
  EXPECT_EQ(again->Steps()[5].Values[1], steps[5].Values[1]);
  EXPECT_EQ(again->RunState(), TTSGraphForm::rsFinished);
  again->show();
  Settle();
  EXPECT_NEAR(again->Panel1->width(), legendWidth, 2);
  EXPECT_EQ(again->LV_Plots->columnWidth(0), 77);
  EXPECT_EQ(again->LV_Changes->columnWidth(3), 123);
  SaveRender(*again, "transient_graph_reopened");
}

TEST_F(SampleTransientStudyTest, FaultCurrentPlotsAreOfferedByTheEventsThatMakeTheirFault) {
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  // The fault at PRIMARY (kind 0) offers the symmetrical currents; a busbar event of kind 2
  // the asymmetrical ones.
  TTransientStudyForm::TFaultPlotsOffered offered = form->FaultPlotsOffered();
  EXPECT_TRUE(offered.Symmetrical);
  EXPECT_FALSE(offered.Asymmetrical);
  form->Events().Add(Event(1, 1, 0, 2, "PRIMARY"));
  offered = form->FaultPlotsOffered();
  EXPECT_TRUE(offered.Asymmetrical);
  // Only the fault's clearance and a switch event: no fault to read, no menu.
  while (form->Events().Count() > 0)
    form->Events().DeleteItem(0);
  form->Events().Add(Event(1, 1, 0.2f, 1, "PRIMARY"));
  form->Events().Add(Event(6, 2, 0.5f, 1, "CB-A"));
  offered = form->FaultPlotsOffered();
  EXPECT_FALSE(offered.Symmetrical || offered.Asymmetrical);

  // The symmetrical currents' dialog lists the fault's quantities; its first ticked becomes a
  // plot of type code 101 with no element.
  const int before = form->Plots().Count();
  TModalDialogAnswerer answer([](QDialog &dialog) {
    auto *plots = qobject_cast<TTransientPlotsForm *>(&dialog);
    ASSERT_NE(plots, nullptr);
    plots->PlotsGrid->SetCellTicked(0, 1, true);
    plots->Button_OK->click();
  });
  form->AddPlotOf(101);
  ASSERT_EQ(answer.Seen.size(), 1);
  ASSERT_EQ(form->Plots().Count(), before + 1);
  bool found = false;
  for (int i = 0; i < form->Plots().Count(); ++i)
    found = found || form->Plots().GetItem(i)->TypeCode == 101;
  EXPECT_TRUE(found);
}

TEST_F(SampleTransientStudyTest, EventsAfterTheEndAreListedAndDefaultsResetTheExtraParameters) {
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  // The sample has no machine of the simple model: no reactance option to choose.
  EXPECT_TRUE(form->Gb_ReacOption->isHidden());
  form->Ed_ImTermVoltThresh->setText("0.5");
  form->Ed_TrapConvTol->setText("0.01");
  form->Ed_TrapNumIts->setText("100");
  form->Cbo_ReacOption->setCurrentIndex(2);
  form->But_DefaultExtraParams->click();
  EXPECT_EQ(form->Ed_ImTermVoltThresh->text(), "0.25");
  EXPECT_EQ(form->Ed_TrapConvTol->text(), "0.001");
  EXPECT_EQ(form->Ed_TrapNumIts->text(), "32");
  EXPECT_EQ(form->Cbo_ReacOption->currentIndex(), 1);
  form->Pages->setCurrentIndex(form->Pages->count() - 1);
  SaveRender(*form, "transient_setup_extra");

  // An event after the end: the dialog lists it by its place in the list; No stops the run
  // (check 11), Yes goes on without it.
  form->DBEdit1->setText("1");
  form->Events().Add(Event(6, 2, 1.5f, 1, "CB-A"));
  form->ReadControls();
  for (const bool yes : {false, true}) {
    QStringList listed;
    TModalDialogAnswerer answer([&](QDialog &dialog) {
      auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("EventGrid"));
      ASSERT_NE(grid, nullptr);
      for (int r = 0; r < grid->rowCount(); ++r)
        listed << grid->item(r, 0)->text() + " " + grid->item(r, 3)->text();
      if (!yes)
        SaveRender(dialog, "transient_events_after_end");
      dialog.findChild<QPushButton *>(yes ? QStringLiteral("But_Yes") : QStringLiteral("But_No"))->click();
    });
    Boxes.Clear();
    EXPECT_EQ(form->CheckSetup(), yes) << BoxTexts(Boxes);
    EXPECT_EQ(answer.Seen, QStringList{"Frm_TransientEventsAfterStudyEnds"});
    EXPECT_EQ(listed, QStringList{"3 CB-A"});
    if (!yes)
      EXPECT_EQ(form->LastCheckCode(), 11);
  }
}

TEST_F(SampleTransientStudyTest, TooManyStepReductionsEndTheRunWithItsStepsSaved) {
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  TTSGraphForm *graph = StartRun(*form);
  ASSERT_NE(graph, nullptr) << BoxTexts(Boxes);
  NextStep(*graph, 0.1f, 1.0f / 1.2f);
  Canned.Failures["GetPlotValues"] = 4569;
  Boxes.Clear();
  NextStep(*graph, 0.2f, 1.0f / 1.2f);
  EXPECT_EQ(graph->RunState(), TTSGraphForm::rsFinished);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("The Transient study has been terminated"));
  std::unique_ptr<TTable> found = SummaryRow();
  ASSERT_TRUE(found);
  TTable &sr = *found;
  EXPECT_EQ(sr.FieldByName("INTVAL3").AsInteger(), 2);
}

TEST_F(SampleTransientStudyTest, AnEngineErrorMidRunEndsAsStopWithItsCodeKept) {
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  TTSGraphForm *graph = StartRun(*form);
  ASSERT_NE(graph, nullptr) << BoxTexts(Boxes);
  NextStep(*graph, 0.1f, 1.0f / 1.2f);
  NextStep(*graph, 0.2f, 1.0f / 1.2f);
  Canned.Failures["GetPlotValues"] = 13;
  NextStep(*graph, 0.3f, 1.0f / 1.2f);
  EXPECT_EQ(graph->RunState(), TTSGraphForm::rsStopped);
  std::unique_ptr<TTable> found = SummaryRow();
  ASSERT_TRUE(found);
  TTable &sr = *found;
  EXPECT_EQ(sr.FieldByName("INTVAL3").AsInteger(), 3);
  EXPECT_EQ(sr.FieldByName("STATUSCODE").AsInteger(), 13);
}

// The same study on the transient engine itself: the grid infeed (250 MVA at 11 kV behind its
// EMF) feeds the sample's radial network, whose loads the engine holds as the admittances of
// their load-flow state. Before the fault every busbar stands at its load-flow voltage; a bolted
// three-phase fault at PRIMARY brings PRIMARY and everything fed from it to 0; clearing it
// restores the load-flow state exactly, nothing in the network having changed.
TEST_F(SampleTransientStudyTest, OnTheEngineABoltedFaultAtPrimaryCollapsesAndRestoresTheLoadFlowVoltages) {
  TTransientStudyForm::ModuleFactory() = nullptr;
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  form->Events().Clear();
  form->Plots().Clear();
  TTransientChangeRec on = Event(1, 1, 0.1f, 0, "PRIMARY");
  on.WriteI4(16, 4);  // three-phase, 0 ohms
  form->Events().Add(on);
  form->Events().Add(Event(1, 1, 0.2f, 1, "PRIMARY"));
  form->Plots().AddPlot(1, 1, 0, "PRIMARY", "Voltage (pu)", 0, 1.2f);
  form->Plots().AddPlot(1, 4, 0, "SUB-A LV", "Voltage (pu)", 0, 1.2f);
  form->DBEdit1->setText("0.5");
  TTSGraphForm *graph = StartRun(*form);
  ASSERT_NE(graph, nullptr) << BoxTexts(Boxes);
  for (int i = 0; i < 2000 && graph->RunState() == TTSGraphForm::rsRunning; ++i) {
    graph->TSTimerTimer();
    graph->TSTimer->stop();
  }
  ASSERT_EQ(graph->RunState(), TTSGraphForm::rsFinished) << BoxTexts(Boxes);
  graph->resize(1000, 640);
  SaveRender(*graph, "transient_graph_engine_sample");

  // The load flow's voltages (pu) of the two busbars.
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, SampleNet, SampleState));
  er.Open();
  std::vector<double> loadFlow;
  for (const int busbar : {1, 4}) {
    ASSERT_TRUE(er.FindKey({SampleNet, SampleState, stLoadflow, 0, 0, 1, busbar, 0}));
    loadFlow.push_back(er.FieldByName("REALVAL1").AsFloat());
  }
  const std::vector<TTSPlotScale> scales{graph->Picture().Plots[0].Scale, graph->Picture().Plots[1].Scale};
  const auto real = [&](const TTSStepRec &s, int plot) { return RealValue(scales[size_t(plot)], s.Values[size_t(plot)]); };
  const std::vector<TTSStepRec> &steps = graph->Steps();
  ASSERT_GT(steps.size(), 40u);
  for (int plot = 0; plot < 2; ++plot)
    EXPECT_NEAR(real(steps.front(), plot), loadFlow[size_t(plot)], 1e-4) << "plot " << plot + 1;
  int during = 0;
  for (const TTSStepRec &s : steps) {
    if (s.Time > 0.1f && s.Time < 0.2f) {
      ++during;
      EXPECT_LT(std::abs(real(s, 0)), 1e-3) << "t " << s.Time;
      EXPECT_LT(std::abs(real(s, 1)), 1e-3) << "t " << s.Time;
    }
  }
  EXPECT_GT(during, 5);
  for (int plot = 0; plot < 2; ++plot)
    EXPECT_NEAR(real(steps.back(), plot), loadFlow[size_t(plot)], 1e-4) << "plot " << plot + 1;

  // Results > Results Table: the busbars at the time reached, each value under its heading:
  // the load flow's voltage again, the lowest voltage since the start that of the bolted fault,
  // and the nominal frequency the infeed holds.
  graph->close();
  Boxes.Clear();
  Main->RunCommand(QStringLiteral("m_6_900"));
  Settle();
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << "message shown: " << text.toStdString();
  TqvTableGrid *busbars = resultstables::Page("Frm_TransientStabilityResults", "Busbars");
  ASSERT_NE(busbars, nullptr);
  const char *names[] = {"PRIMARY", "SUB-A LV"};
  for (int plot = 0; plot < 2; ++plot) {
    SCOPED_TRACE(names[plot]);
    EXPECT_NEAR(resultstables::Cell(busbars, names[plot], "Voltage"), loadFlow[size_t(plot)], 1e-3);
    EXPECT_NEAR(resultstables::Cell(busbars, names[plot], "Lowest"), 0, 1e-3);
    EXPECT_NEAR(resultstables::Cell(busbars, names[plot], "Frequency"), 50, 0.01);
  }
}

TEST_F(SampleTransientStudyTest, OutputWithoutListingStoresFourAndTickingTheListingStoresTwo) {
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  form->OutputGroup->button(1)->click();
  form->Chk_OutputToLst->setChecked(false);
  EXPECT_EQ(form->Settings().OutputOption, 4);
  EXPECT_FALSE(form->CheckBox_BBVolts->isEnabled());
  form->Chk_OutputToLst->setChecked(true);
  EXPECT_EQ(form->Settings().OutputOption, 2);
  EXPECT_TRUE(form->DBEdit_PrintSteps->isEnabled());
  form->OutputGroup->button(2)->click();
  EXPECT_EQ(form->Settings().OutputOption, 3);
  EXPECT_FALSE(form->DBEdit_PrintSteps->isEnabled());
}

TEST_F(SampleTransientStudyTest, AFailedLoadStoresTheSummaryForDiagnosisAndOpensNoGraph) {
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  Canned.Failures["SetupCalculation"] = 5;
  Boxes.Clear();
  form->Button_RunClick();
  Settle();
  EXPECT_EQ(TTransientStudyForm::Instance(), nullptr);
  for (QWidget *w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<TTSGraphForm *>(w) && w->isVisible());
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("An error ("));
  std::unique_ptr<TTable> found = SummaryRow();
  ASSERT_TRUE(found);
  TTable &sr = *found;
  EXPECT_EQ(sr.FieldByName("STATUSCODE").AsInteger(), 5);
  EXPECT_EQ(sr.FieldByName("INTVAL3").AsInteger(), 0);
}

TEST_F(SampleTransientStudyTest, AStoredStudyLosesOldMachinePlotsOnceAndItsGraphNeedsItsPlotRow) {
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  TTSGraphForm *graph = StartRun(*form);
  ASSERT_NE(graph, nullptr) << BoxTexts(Boxes);
  NextStep(*graph, 0.1f, 0.8f, 0, true);
  graph->close();
  Settle();
  // The stored plot row as an older version wrote it, with a machine plot of quantity 100.
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, SampleNet, SampleState));
  ss.Open();
  ASSERT_TRUE(ss.FindKey({SampleNet, SampleState, 100, 1, 0}));
  TTransientPlotColl plots;
  plots.LoadFromRecord(ss);
  ASSERT_EQ(plots.Count(), 3);
  plots.AddPlot(8, 1, 100, "GRID", "Old quantity", 0, 1);
  plots.AddPlot(8, 1, 101, "GRID", "Old quantity 2", 0, 1);
  ss.Edit();
  plots.SaveToRecord(ss);
  ss.FieldByName("VERSION").SetAsFloat(9);
  ss.Post();
  auto *window = dynamic_cast<TNetDiagWin *>(Main->ActiveWindow());
  ASSERT_NE(window, nullptr);
  Boxes.Clear();
  ShowTransientStudy(*window, 1);
  TTransientStudyForm *stored = TTransientStudyForm::Instance();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->Plots().Count(), 3);
  ASSERT_EQ(Boxes.Texts().size(), 1u) << BoxTexts(Boxes);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("Synchronous machine plots of a study stored by an earlier version"));
  EXPECT_EQ(stored->Events().Count(), 2);
  stored->close();
  Settle();
  // Without its plot row the stored graph does not open.
  ASSERT_TRUE(ss.FindKey({SampleNet, SampleState, 100, 1, 0}));
  ss.Delete();
  Boxes.Clear();
  EXPECT_EQ(ShowTSGraph(*window, 1), nullptr);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("TTransientStudyForm.ReShowGraph: Unable to locate plot parameters."))
      << BoxTexts(Boxes);
  Settle();
  EXPECT_EQ(TTransientStudyForm::Instance(), nullptr);
}

TEST_F(SampleTransientStudyTest, PicksListBranchesOnceAndTakeOnlyGeneratorsOrInfeedsAsReference) {
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  Boxes.Clear();
  EXPECT_EQ(form->PickedFor(TTransientStudyForm::pkBranch, 3, 1), 0);
  EXPECT_EQ(form->PickedFor(TTransientStudyForm::pkBranch, 2, 1), 0);
  EXPECT_EQ(form->PickedFor(TTransientStudyForm::pkBranch, 3, 1), 0);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  ASSERT_EQ(form->Branches().size(), 2u);
  // Ordered by type code: the line before the cable.
  EXPECT_EQ(form->Branches()[0].Name, "OHL-A");
  EXPECT_EQ(form->BranchGrid->rowCount(), 2);
  // Add All: the lines, cables and windings of the diagram, in that order.
  form->AddAllBranches();
  ASSERT_EQ(form->Branches().size(), 7u);
  EXPECT_EQ(form->Branches()[0].TypeCode, 2);
  EXPECT_EQ(form->Branches()[3].TypeCode, 41);
  // The infeed is a valid reference (variant 10).
  EXPECT_EQ(form->PickedFor(TTransientStudyForm::pkReference, 8, 1), 1);
  EXPECT_EQ(form->Settings().ReferenceMachine, 1);
}

// The engine refuses to plot the grid infeed, which it holds as a source with no machine: the
// start fails, the summary row keeps the engine's code for diagnosis, and no graph opens.
TEST_F(SampleTransientStudyTest, OnTheEngineARefusedPlotStopsTheStartWithTheSummaryPosted) {
  TTransientStudyForm::ModuleFactory() = nullptr;
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  form->Plots().AddPlot(8, 1, 0, "GRID", "Angle", -90, 90);
  Boxes.Clear();
  form->Button_RunClick();
  Settle();
  EXPECT_EQ(TTransientStudyForm::Instance(), nullptr);
  for (QWidget *w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<TTSGraphForm *>(w) && w->isVisible());
  ASSERT_EQ(Boxes.Texts().size(), 1u) << BoxTexts(Boxes);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("An error (Error loading the plot parameters. Error No.7)"));
  std::unique_ptr<TTable> found = SummaryRow();
  ASSERT_TRUE(found);
  TTable &sr = *found;
  EXPECT_EQ(sr.FieldByName("STATUSCODE").AsInteger(), 7);
}

TEST_F(SampleTransientStudyTest, ARunFinishedAtItsFirstStepDrawsOneSegmentAndHoversOnIt) {
  TTransientStudyForm *form = SetUpStudy();
  ASSERT_NE(form, nullptr);
  TTSGraphForm *graph = StartRun(*form);
  ASSERT_NE(graph, nullptr) << BoxTexts(Boxes);
  graph->resize(1000, 640);
  graph->show();
  Settle();
  NextStep(*graph, 1.0f, 1.0f / 1.2f, 0, true);
  EXPECT_EQ(graph->RunState(), TTSGraphForm::rsFinished);
  ASSERT_EQ(graph->Steps().size(), 2u);
  // Plot 1 runs flat at 1.0 pu (0.8333 on the axis): hovering on it half way names it.
  const QImage &image = graph->GraphImage();
  ASSERT_FALSE(image.isNull());
  const TTSGraphGeometry g(graph->Picture().Axes, QRectF(QPointF(0, 0), QSizeF(image.size())), 1);
  const QString hint = graph->HoverAt(QPoint(g.PixelX(0.5), g.PixelY(1.0 / 1.2)));
  EXPECT_TRUE(hint.startsWith("Busbar: SUB-A 11\nTime (s): 0.5")) << hint.toStdString();
  EXPECT_TRUE(hint.endsWith("Voltage (pu): 1.0")) << hint.toStdString();
  EXPECT_EQ(graph->HoverAt(QPoint(5, 5)), QString());
  // The trace walks plot 1's two points, each with its real value where it is drawn.
  graph->Trace()->StartTraceOfCurve(0);
  graph->Trace()->LoadData(1);
  ASSERT_EQ(graph->Trace()->Points().Count(), 2);
  EXPECT_NEAR(graph->Trace()->Points().GetPoint(1)->Current, 1.0, 1e-6);
  EXPECT_EQ(graph->Trace()->Points().GetPoint(1)->Y, g.PixelY(1.0 / 1.2));
  graph->Trace()->HideTrace();
}

// The form reads its captions from the message catalogue.
class TSRescaleForm : public CatalogueEnvTest {};

TEST_F(TSRescaleForm, RangesAndAxesTakeNumbersOnly) {
  TTSRescaleForm form;
  form.Setup(TTSAxes{}, {QStringLiteral("Voltage (pu)")}, {{0.0, 1.2}});
  ASSERT_EQ(form.PlotsGrid->rowCount(), 1);
  std::unique_ptr<QWidget> editor(form.PlotsGrid->itemDelegate()->createEditor(
      form.PlotsGrid->viewport(), QStyleOptionViewItem(), form.PlotsGrid->model()->index(0, 1)));
  auto *line = qobject_cast<QLineEdit *>(editor.get());
  ASSERT_NE(line, nullptr);
  for (QLineEdit *edit : {line, form.Ed_MinX, form.Ed_MaxY}) {
    ASSERT_NE(edit->validator(), nullptr);
    struct {
      const char *Text;
      bool Refused;
    } cases[] = {{"abc", true}, {"1.2.3", true}, {"-1.5", false}, {"2e-3", false}};
    for (const auto &c : cases) {
      QString text = QString::fromLatin1(c.Text);
      int position = 0;
      EXPECT_EQ(edit->validator()->validate(text, position) == QValidator::Invalid, c.Refused) << c.Text;
    }
  }
}
