// The protection fault survey on the shipped sample, run as a user runs it (Protection
// Coordination > Fault Survey): its set-up form, its run on the real engine and on the
// recording one, its results window and its cable withstand report. A three-phase fault at
// SUB-A LV is cleared by relay OC-A in the time of its IEC curve plus breaker CB-TXA's 100 ms
// (tests/data/protection/study).

#include "protection/studies/coordination/Frm_StudyProtFaultSurvey.h"

#include "components/qvGrid.h"
#include "diagram/ResultForms.h"
#include "diagram/StudyQueue.h"
#include "office/qvTableGrid.h"
#include "components/ValidatedEdits.h"
#include "protection/studies/coordination/Frm_ProtFaultAdd.h"
#include "protection/studies/coordination/Frm_ProtFaultEditView.h"
#include "platform/officefiles/ZipPackage.h"
#include "components/viewers/FrmHelpMemo.h"
#include "protection/studies/coordination/Frm_ProtFaultSummary.h"
#include "protection/studies/coordination/Frm_ProtFaultSurveyResult.h"
#include "protection/studies/coordination/Frm_ProtFaultSurveyResultOptions.h"
#include "protection/studies/coordination/Frm_ProtFaultSurveyResultPrint.h"
#include "protection/studies/coordination/ProtFaultFilterOptions.h"
#include "protection/studies/coordination/Frm_WithstandReport.h"
#include "protection/studies/coordination/PDResultsForm.h"
#include "protection/studies/coordination/ProtFaultColl.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "protection/models/core/WithstandCurve.h"
#include "protection/studies/coordination/WithstandReport.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "tests/support/ProtectionHandValues.h"
#include "tests/support/RecordingProtectionEngine.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ReportPageRender.h"
#include "tests/support/SampleProtectionProgram.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/SaveDialogAnswer.h"
#include "tests/support/SourcePaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QToolBar>
#include <QToolButton>
#include <QProgressBar>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QStackedWidget>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>

class SampleFaultSurveyTest : public SampleProtectionProgramTest {
protected:
  static constexpr int SubALv = 4, ThreePhase = 4, BusbarCount = 6;
  static constexpr double BreakerSeconds = 0.100; // CB-TXA's opening time on the sample


  // The survey's set-up form the menu command opened.
  TFrm_StudyProtFaultSurvey *OpenSurvey(TNetDiagWin &window) {
    Main->RunCommand(QStringLiteral("m_5_63"));
    Settle();
    TFrm_StudyProtFaultSurvey *form = CurrentProtFaultSurveyForm();
    return form && form->isVisible() ? form : nullptr;
  }
  static void Title(TFrm_StudyProtFaultSurvey &form, const QString &title) {
    form.DBEd_StudyTitle->setText(title);
    emit form.DBEd_StudyTitle->textEdited(title);
  }
  // "All Fault Types" at every busbar, as the wizard adds them.
  static void AddAllTypesAtBusbars(TFrm_StudyProtFaultSurvey &form) {
    TProtFaultParams params;
    params.Position = 50;
    form.AddFaults(form.ElementsOfKinds({tcBusbar}), TFrm_StudyProtFaultSurvey::AllFaultTypes, params);
  }
  // The results window the diagram opened, its table built.
  static TFrm_ProtFaultSurveyResult *Results(TNetDiagWin &window) {
    auto *form = qobject_cast<TFrm_ProtFaultSurveyResult *>(FindResultForm(window, stProtectionAnalyser));
    if (form && !form->Grid())
      form->Timer1Timer();
    return form;
  }
  static int FaultIndex(const TProtFaultColl &faults, int typeCode, int seqNo, int faultType) {
    for (int i = 0; i < faults.Count(); ++i) {
      const TProtFault &f = faults.GetItem(i);
      if (f.TypeCode == typeCode && f.SeqNo == seqNo && f.Params.FaultType == faultType)
        return i;
    }
    return -1;
  }
};

TEST_F(SampleFaultSurveyTest, AllFaultTypesAtEveryBusbarRunAndTheFaultAtSubALvClearsInOcAsCurveTime) {
  const auto hand = ProtectionHandValues();
  ASSERT_EQ(hand.size(), 8u) << "the hand-worked values are read";
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  Boxes.Clear();
  TFrm_StudyProtFaultSurvey *form = OpenSurvey(*window);
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  // An empty list: nothing to run, edit, view, delete or clear, one empty row.
  for (QPushButton *button : {form->But_Run, form->But_Edit, form->But_View, form->But_Delete, form->But_Clear})
    EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
  EXPECT_EQ(form->Sg_FaultList->rowCount(), 1);

  Title(*form, QStringLiteral("Survey of the busbars"));
  AddAllTypesAtBusbars(*form);
  ASSERT_EQ(form->Faults().Count(), 4 * BusbarCount);
  AddAllTypesAtBusbars(*form);
  EXPECT_EQ(form->Faults().Count(), 4 * BusbarCount) << "the same faults again add none";
  EXPECT_EQ(form->Lab_NumFaults_Val->text(), QString::number(4 * BusbarCount));
  EXPECT_TRUE(form->But_Run->isEnabled());
  form->But_Run->click();
  Settle();
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << "message shown: " << text.toStdString();

  TFrm_ProtFaultSurveyResult *results = Results(*window);
  ASSERT_NE(results, nullptr);
  ASSERT_NE(results->Faults(), nullptr);
  ASSERT_EQ(results->Grid()->NumberOfRows(), 4 * BusbarCount) << "a row per fault";
  const int index = FaultIndex(*results->Faults(), tcBusbar, SubALv, ThreePhase);
  ASSERT_GE(index, 0);
  const TProtFaultResults &r = results->Faults()->GetItem(index).Results;
  // OC-A's operating time by its IEC standard-inverse curve at the multiple worked by hand,
  // then CB-TXA opens: the fault is unfed after one stage.
  const double m = hand.at("hv_current_a").first / (hand.at("ct_primary_a").first * hand.at("plug_setting").first);
  const double relay = hand.at("time_multiplier").first * hand.at("iec_k").first /
                       (std::pow(m, hand.at("iec_alpha").first) - 1);
  EXPECT_NEAR(relay, hand.at("operating_time_s").first, 1e-4) << "the curve gives the hand time";
  const double tolerance = hand.at("operating_time_s").second * relay;
  EXPECT_NEAR(r.StudyDuration, relay + BreakerSeconds, tolerance);
  EXPECT_NEAR(r.MaxStageTime, relay + BreakerSeconds, tolerance);
  EXPECT_NE(r.FaultCleared, 0);
  EXPECT_EQ(r.NoOfStages, 1);
  // OC-A operated within the stage: no element was left timing.
  EXPECT_FLOAT_EQ(r.MinDiscriminationTime, 1000.0f);
  EXPECT_EQ(r.NoOfSaturatedCTs, 0);
  EXPECT_EQ(r.NoOfFailedDirectionalRelays, 0);
  // The fault's row shows the stored figures, found by its index column.
  const int row = results->Grid()->FixedRows() + index;
  EXPECT_EQ(results->Grid()->GetCellAsInteger(TFrm_ProtFaultSurveyResult::IdCol, row), index);
  EXPECT_EQ(results->Grid()->GetCellAsString(2, row), QStringLiteral("Yes"));
  EXPECT_NEAR(results->Grid()->GetCellAsFloat(3, row), relay + BreakerSeconds, tolerance);
  EXPECT_TRUE(QFile::exists(results->ListingPath()));

  // Published in Word from the survey's template: the bookmarks filled, a row per fault under
  // the two heading rows of table 1, and the key of the active criteria in table 2, which goes
  // when no criterion is active.
  QDir().mkpath(results->TemplateFolder());
  for (const char *name : {"ProtFaultSurvey.dotx", "ProtFaultSurvey_WithUserComment.dotx"}) {
    QFile::remove(results->TemplateFolder() + name);
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/../data/templates/" + name,
                            results->TemplateFolder() + name));
  }
  QTemporaryDir out;
  TRecordedShell shell;
  const auto publish = [&](const QString &name) {
    const QString docx = out.filePath(name);
    TSaveDialogAnswer answer(docx);
    results->actPublishInWord->trigger();
    return QString::fromUtf8(TZipPackage::Read(docx).Part("word/document.xml"));
  };
  // The first time the window asks which template: the one with the user's comment, from now on.
  results->SetWordTableFormat(2);
  QString document;
  {
    const QString docx = out.filePath("survey.docx");
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      if (auto *ask = qobject_cast<TFrm_ProtFaultSurveyResultPublishInWord *>(&dialog)) {
        ask->Rg_Template->button(1)->click();
        ask->Chk_UseNextTime->setChecked(true);
        ask->accept();
      } else if (auto *save = qobject_cast<TqvSaveDialog *>(&dialog)) {
        save->SetTypedName(docx);
        static_cast<QDialog *>(save)->accept();
      }
    });
    results->actPublishInWord->trigger();
    ASSERT_FALSE(answerer.Seen.isEmpty());
    EXPECT_EQ(answerer.Seen.first(), QStringLiteral("Frm_ProtFaultSurveyResultPublishInWord"));
    document = QString::fromUtf8(TZipPackage::Read(docx).Part("word/document.xml"));
  }
  EXPECT_TRUE(document.contains("Comment: ")) << "the template with the user's comment";
  EXPECT_EQ(results->WordTableFormat(), 1);
  // Configure Study Options sets the standard template: no question, no comment line.
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      if (auto *options = qobject_cast<TFrm_ProtFaultSurveyResultOptions *>(&dialog)) {
        EXPECT_EQ(options->Cbo_WordTableFormat->currentIndex(), 1);
        options->Cbo_WordTableFormat->setCurrentIndex(0);
        options->accept();
      }
    });
    results->actConfigureOptions->trigger();
    EXPECT_EQ(answerer.Seen, QStringList{"Frm_ProtFaultSurveyResultOptions"});
  }
  EXPECT_EQ(results->WordTableFormat(), 0);
  EXPECT_FALSE(publish("standard.docx").contains("Comment: "));
  for (const QString &text : {QStringLiteral("KAVRO"), QStringLiteral("Quarnel"), window->NetworkName(),
                              QStringLiteral("Survey of the busbars"), QStringLiteral("Fault was not cleared.")})
    EXPECT_TRUE(document.contains(text)) << text.toStdString();
  QStringList tables = document.split("</w:tbl>");
  ASSERT_EQ(tables.size(), 3) << "two tables";
  EXPECT_EQ(tables[0].count("<w:tr>") + tables[0].count("<w:tr "), 4 * BusbarCount + 2);
  TProtFaultFilterOptions *options = results->FaultOptions();
  ASSERT_NE(options, nullptr);
  options->NotCleared = options->SaturatedCTs = options->FailedDirectional = options->Zone2OrHigher =
      options->NotInFaultPath = false;
  options->StudyDurationLimit = options->DiscriminationLimit = float(TProtFaultFilterOptions::Unset);
  options->DisconnectedBusbarsLimit = options->CableWithstandLimit = TProtFaultFilterOptions::Unset;
  tables = publish("plain.docx").split("</w:tbl>");
  EXPECT_EQ(tables.size(), 2) << "the key is deleted";
  EXPECT_EQ(shell.Opened.size(), 3) << "each document handed over to be opened";

  // The withstand report lists the sample's two cables once the box includes them all.
  results->actCableWithstandReportExecute();
  TFrm_WithstandReportProtAnalyser *report = results->WithstandReport();
  ASSERT_NE(report, nullptr);
  report->Timer1Timer();
  report->Chk_AllElements->setChecked(true);
  report->Chk_AllElementsClick();
  ASSERT_NE(report->Collection(), nullptr);
  EXPECT_EQ(report->Collection()->Count(), 2);
  QStringList names;
  for (int i = 0; i < report->Grid()->NumberOfRows(); ++i)
    names << report->Grid()->GetCellAsString(0, report->Grid()->FixedRows() + i);
  names.sort();
  EXPECT_EQ(names, (QStringList{"CAB-B", "CAB-P"}));
  // A cable no fault took past its rating names no fault: its fault and time are greyed.
  for (int i = 0; i < report->Collection()->Count(); ++i) {
    const int row = report->Grid()->FixedRows() + i;
    const TWithstandReportItem &item = *report->Collection()->GetItem(report->Grid()->GetCellAsInteger(10, row));
    if (item.HasWithstandData() && item.GetStatus() > 1)
      continue;
    EXPECT_EQ(report->Grid()->GetCellHint(11, row), QString::fromLatin1(TFrm_WithstandReport::InsufficientData));
    EXPECT_TRUE(report->Grid()->GetCellAsString(11, row).isEmpty());
    // Its data cells that are empty are greyed with their own hint.
    for (int col = 5; col <= 7; ++col)
      if (!item.HasWithstandData() && report->Grid()->GetCellAsString(col, row).isEmpty())
        EXPECT_EQ(report->Grid()->GetCellHint(col, row), QStringLiteral("Data is not available")) << col;
  }
  // Its printed form prints the cable's data with the fault and clearance time columns.
  const std::unique_ptr<TFrm_qvTableGridPrint> printed = report->GetPrintFormClass()();
  auto *columns = dynamic_cast<TFrm_ColumnReportPrint *>(printed.get());
  ASSERT_NE(columns, nullptr);
  printed->LoadReport(report->Grid());
  printed->CurrentRecord = report->Grid()->FixedRows();
  printed->FillRecord();
  ASSERT_EQ(columns->ColumnCount(), 12);
  EXPECT_EQ(columns->GridColumns[10], 11);
  EXPECT_EQ(columns->Heading(10)->Caption, QStringLiteral("Fault for Maximum Percentage Withstand"));
  for (int k = 0; k < columns->ColumnCount(); ++k)
    EXPECT_EQ(columns->Value(k)->Caption,
              report->Grid()->GetCellAsString(columns->GridColumns[size_t(k)], report->Grid()->FixedRows()))
        << k;
  printed->QuickRep->Prepare();
  EXPECT_TRUE(SaveReportPage(*printed->QuickRep, 1, QStringLiteral("FaultSurveyWithstandPrint.png")));
  // Published in Word: the lines above the table filled and a row per cable under its headings.
  {
    const QString name = QStringLiteral("CableWithstandReport_ProtAnalyser.dotx");
    QFile::remove(report->TemplateFolder() + name);
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/../data/templates/" + name,
                            report->TemplateFolder() + name));
    ASSERT_TRUE(report->actPublishInWord->isEnabled());
    const QString docx = out.filePath(QStringLiteral("withstand.docx"));
    TSaveDialogAnswer answer(docx);
    report->actPublishInWord->trigger();
    const QString xml = QString::fromUtf8(TZipPackage::Read(docx).Part("word/document.xml"));
    EXPECT_TRUE(xml.contains("Cable Withstand Report")) << "the title bookmark";
    EXPECT_TRUE(xml.contains("Fault for Maximum Percentage Withstand"));
    EXPECT_EQ(xml.count("<w:tr>") + xml.count("<w:tr "), 1 + report->Collection()->Count());
    EXPECT_TRUE(xml.contains(">CAB-B<")) << xml.toStdString();
  }
  // Unticked, only the cables with withstand data stay.
  report->Chk_AllElements->setChecked(false);
  report->Chk_AllElementsClick();
  for (int i = 0; i < report->Collection()->Count(); ++i)
    EXPECT_TRUE(report->Collection()->GetItem(i)->HasWithstandData());
  QDir().mkpath(sourcepaths::RenderDir());
  report->resize(1100, 300);
  EXPECT_TRUE(report->grab().save(QDir(sourcepaths::RenderDir()).filePath("FaultSurveyWithstandReport.png")));
  report->close();
  results->show();
  results->resize(1200, 500);
  EXPECT_TRUE(results->grab().save(QDir(sourcepaths::RenderDir()).filePath("FaultSurveyResults.png")));

  // At that width the last commands lie past the bar's end; its overflow menu lists them by name.
  {
    auto *more = results->ToolBar1->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(more->isVisible());
    QStringList overflow;
    QTimer::singleShot(0, [&] {
      if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        for (QAction *item : menu->actions())
          if (!item->isSeparator())
            overflow << item->text();
        menu->close();
      }
    });
    more->click();
    EXPECT_TRUE(overflow.contains("E&xit")) << overflow.join('|').toStdString();
    EXPECT_TRUE(overflow.contains("Detailed &Study"));
    EXPECT_FALSE(overflow.contains(QString())) << "a command shown without its name";
  }

  // Help tells how to reach a fault's summary; View Listings shows the survey's listing.
  {
    QString notes;
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      if (auto *help = qobject_cast<TFrm_HelpMemo *>(&dialog))
        notes = help->windowTitle() + "\n" + help->Re_Info()->toPlainText();
    });
    results->actHelp->trigger();
    EXPECT_TRUE(notes.startsWith("Protection Analyser Help")) << notes.toStdString();
    EXPECT_TRUE(notes.contains("The table gives an overview of each fault applied to the system."));
    EXPECT_TRUE(notes.contains("the \"Run Study\" button can be clicked")) << notes.toStdString();
  }
  results->actViewListings->trigger();
  ASSERT_NE(window->StudyListingForm(), nullptr);
  window->StudyListingForm()->close();

  // The selected fault's summary shows its figures; its Run Study opens the protection study,
  // and leaving that shows the survey again on the same row.
  const int surveySeq = window->ShownStudySeq();
  results->Grid()->SetSelectedID(index);
  {
    QStringList shown;
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      auto *summary = qobject_cast<TFrm_ProtFaultSummary *>(&dialog);
      if (!summary)
        return;
      shown << summary->Lab_FaultCleared->text() << summary->ResultText(1) << summary->ResultText(3);
      EXPECT_TRUE(summary->Ed_Rph->isReadOnly());
      EXPECT_TRUE(summary->But_OK->isHidden());
      EXPECT_EQ(summary->Cbo_ReactOption->count(), 3) << "every reactance option offered";
      summary->But_RunStudy->click();
    });
    results->actViewSummaryExecute();
    EXPECT_EQ(shown, (QStringList{"Fault was cleared", "1", "1000"}));
  }
  Settle();
  TProtStudyForm *study = CurrentProtStudyForm();
  ASSERT_NE(study, nullptr) << BoxTexts(Boxes);
  EXPECT_EQ(WaitingFaultSurveySeq(), surveySeq);
  study->Button_Cancel->click();
  Settle();
  TFrm_ProtFaultSurveyResult *again = Results(*window);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Grid()->SelectedID(), index);
  EXPECT_EQ(WaitingFaultSurveySeq(), -1);
  // It comes back in front of the diagram it was shown over.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == again; }, 2000));
}

// The survey on the recording engine: what it counts of the results it is handed.
class RecordedFaultSurveyTest : public SampleFaultSurveyTest {
protected:
  void SetUp() override {
    SampleFaultSurveyTest::SetUp();
    Binding = std::make_unique<TRecordingProtectionEngineBinding>(Run);
  }
  void TearDown() override {
    Binding.reset();
    SampleFaultSurveyTest::TearDown();
  }
  // Runs a survey of three-phase faults at the busbars; the results window's faults.
  TProtFaultColl *RunBusbarFaults(TNetDiagWin &window, const QString &title) {
    TFrm_StudyProtFaultSurvey *form = OpenSurvey(window);
    if (!form)
      return nullptr;
    Title(*form, title);
    form->AddFaults(form->ElementsOfKinds({tcBusbar}), ThreePhase, TProtFaultParams{});
    form->But_Run->click();
    Settle();
    TFrm_ProtFaultSurveyResult *results = Results(window);
    return results ? results->Faults() : nullptr;
  }
  std::shared_ptr<TRecordedProtectionRun> Run = std::make_shared<TRecordedProtectionRun>();
  std::unique_ptr<TRecordingProtectionEngineBinding> Binding;
};

TEST_F(RecordedFaultSurveyTest, NothingOperatedGivesOneStageNoDiscriminationAndNoWithstand) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  Run->StageInfo = {1, 0, 0, 1, 0};
  TProtFaultColl *faults = RunBusbarFaults(*window, QStringLiteral("Nothing operates"));
  ASSERT_NE(faults, nullptr) << BoxTexts(Boxes);
  ASSERT_EQ(faults->Count(), BusbarCount);
  for (int i = 0; i < faults->Count(); ++i) {
    const TProtFaultResults &r = faults->GetItem(i).Results;
    EXPECT_EQ(r.NoOfStages, 1);
    EXPECT_FLOAT_EQ(r.MinDiscriminationTime, 1000.0f);
    EXPECT_FLOAT_EQ(r.MaxCableWithstand, 0.0f);
    EXPECT_EQ(r.FaultCleared, 0) << "still fed";
  }
}

TEST_F(RecordedFaultSurveyTest, DevicesAreCountedByOutcomeAndTheWorstCableKeptWithItsFault) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  Run->StageInfo = {1, 0.25f, 0.4f, 0, 2};
  // OC-A: one block operated, one still timing with 0.15 s left, its CT saturated in the
  // first present block; FU-B not in the fault path.
  galdric::TDeviceStageRec operated{2, {0.8f, 8, 0.3f, 8, 100, 0}, 1};
  galdric::TDeviceStageRec timing{3, {0.5f, 5, 0.6f, 5, 50, 0.15f}, 0};
  Run->Relays = {galdric::TDeviceResultRec{1, 2, 6, {nullptr, &operated, &timing, nullptr}}};
  galdric::TNonIdmtStageRec idle{1, {0, 0, 0, 0, 0, 0}};
  Run->Fuses = {galdric::TNonIdmtResultRec{2, 1, 5, {&idle, nullptr, nullptr}}};
  galdric::TCableResultRec cable{};
  cable.Branch.Seqno = 1;
  cable.WithstandUsed[0] = 12;
  cable.WithstandUsed[1] = 37.5f;
  cable.WithstandStatus[0] = cable.WithstandStatus[1] = cable.WithstandStatus[2] = 2;
  Run->Cables = {cable};
  TProtFaultColl *faults = RunBusbarFaults(*window, QStringLiteral("Counted"));
  ASSERT_NE(faults, nullptr) << BoxTexts(Boxes);
  ASSERT_GT(faults->Count(), 0);
  const TProtFaultResults &r = faults->GetItem(0).Results;
  EXPECT_EQ(r.OnZone2OrHigher, 1);
  EXPECT_EQ(r.NotInFaultPath, 1);
  EXPECT_EQ(r.NoOfSaturatedCTs, 1);
  EXPECT_FLOAT_EQ(r.MinDiscriminationTime, 0.15f);
  EXPECT_FLOAT_EQ(r.StudyDuration, 0.4f);
  EXPECT_FLOAT_EQ(r.MaxStageTime, 0.25f);
  EXPECT_EQ(r.NoOfDisconnectedBusbars, 2);
  EXPECT_EQ(r.FaultCleared, -1);
  EXPECT_FLOAT_EQ(r.MaxCableWithstand, 37.5f);
  // CAB-B's stored worst: every fault gave the same, so the first one holds it.
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, SampleNet, SampleState));
  er.SetReadOnly(true);
  er.Open();
  ASSERT_TRUE(er.FindKey({SampleNet, SampleState, stProtectionAnalyser, window->ShownStudySeq(), 0, tcCable, 1}));
  EXPECT_FLOAT_EQ(er.FieldByName("REALVAL1").AsFloat(), 37.5f);
  EXPECT_EQ(er.FieldByName("INTVAL1").AsInteger(), 2);
  EXPECT_EQ(er.FieldByName("INTVAL2").AsInteger(), 0);
}

TEST_F(RecordedFaultSurveyTest, CancelDuringTheRunKeepsTheEarlierResults) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  Run->StageInfo = {1, 0.2f, 0.3f, 0, 0};
  TProtFaultColl *first = RunBusbarFaults(*window, QStringLiteral("Kept"));
  ASSERT_NE(first, nullptr) << BoxTexts(Boxes);
  const int seq = window->ShownStudySeq();

  // The same study again, Cancel pressed while its first fault runs.
  Run->StageInfo = {1, 0.9f, 0.9f, 0, 0};
  Main->RunCommand(QStringLiteral("m_5_63"));
  Settle();
  TFrm_StudyProtFaultSurvey *form = CurrentProtFaultSurveyForm();
  ASSERT_NE(form, nullptr);
  form->LoadStudySetup(SampleState, seq);
  ASSERT_GT(form->Faults().Count(), 1);
  // Cancel as the first fault runs: the form lets it in between faults.
  QTimer cancel;
  cancel.setInterval(0);
  QObject::connect(&cancel, &QTimer::timeout, form, [&] {
    if (form->Running()) {
      cancel.stop();
      form->But_Cancel->click();
    }
  });
  cancel.start();
  form->But_Run->click();
  Settle();
  EXPECT_EQ(Run->Calls.count(QStringLiteral("SetupCalculation")), BusbarCount + 1)
      << "the run stops after the fault it was running";
  TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, SampleNet, SampleState));
  sr.SetReadOnly(true);
  sr.Open();
  ASSERT_TRUE(sr.FindKey({SampleNet, SampleState, stProtectionAnalyser, seq, 0}));
  const auto stored = ReadProtFaultResults(sr.FieldByName("EXTRADATA1").AsBytes(), BusbarCount);
  ASSERT_EQ(stored.size(), size_t(BusbarCount));
  for (const TStoredProtFaultResult &r : stored)
    EXPECT_FLOAT_EQ(r.Results.StudyDuration, 0.3f) << "the earlier run's";
}

TEST_F(RecordedFaultSurveyTest, ABusbarBehindAnOpenSwitchGetsNoFault) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  TFrm_StudyProtFaultSurvey *form = OpenSurvey(*window);
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  // SW-P on the pillar's cable opened: the pillar (busbar 6) is dead, the others live.
  constexpr int Pillar = 6;
  const_cast<TElementHeaderRec *>(window->Headers().FindElement(tcSwitch, 1))->SymbolVariant = 0;
  window->RefreshGreyOut(false);
  AddAllTypesAtBusbars(*form);
  ASSERT_EQ(form->Faults().Count(), 4 * (BusbarCount - 1));
  for (int i = 0; i < form->Faults().Count(); ++i)
    EXPECT_NE(form->Faults().GetItem(i).SeqNo, Pillar);
}

TEST_F(RecordedFaultSurveyTest, FaultsGoOnTransformerWindingsAndOnlyLinesAndCablesKeepAPosition) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  TFrm_StudyProtFaultSurvey *form = OpenSurvey(*window);
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  // TX-A and TX-B have two windings each: faults go on the windings, none on a transformer.
  using TPairs = std::vector<std::pair<int, int>>;
  TPairs windings = form->ElementsOfKinds({tcTransformer});
  std::sort(windings.begin(), windings.end());
  EXPECT_EQ(windings, (TPairs{{41, 1}, {41, 2}, {42, 1}, {42, 2}}));
  TProtFaultParams params;
  params.Position = 30;
  form->AddFaults({{tcCable, 1}, {tcBusbar, 1}, {41, 1}}, 1, params);
  ASSERT_EQ(form->Faults().Count(), 3);
  std::map<int, float> positions;
  for (int i = 0; i < form->Faults().Count(); ++i)
    positions[form->Faults().GetItem(i).TypeCode] = form->Faults().GetItem(i).Params.Position;
  EXPECT_EQ(positions, (std::map<int, float>{{tcBusbar, 0.0f}, {tcCable, 30.0f}, {41, 0.0f}}));
  // Listed faults are ordered by type code, sequence number and fault type.
  EXPECT_EQ(form->Faults().GetItem(0).TypeCode, tcBusbar);
  EXPECT_EQ(form->Faults().GetItem(2).TypeCode, 41);
  // Delete takes the selected row's fault; Clear leaves one empty row and nothing to run.
  form->Sg_FaultList->setCurrentCell(0, 0);
  form->But_DeleteClick();
  EXPECT_EQ(form->Faults().Count(), 2);
  EXPECT_EQ(form->Faults().GetItem(0).TypeCode, tcCable);
  form->But_Clear->click();
  EXPECT_EQ(form->Faults().Count(), 0);
  EXPECT_EQ(form->Sg_FaultList->rowCount(), 1);
  EXPECT_FALSE(form->But_Run->isEnabled());
}

TEST_F(RecordedFaultSurveyTest, TheFaultFormsAddEditAndShowFaults) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  // The diagram's own pop-up menu opens the survey, as the menu command does.
  QTest::mouseClick(window, Qt::RightButton, {}, {5, 5});
  QAction *item = window->PopupMenu()->findChild<QAction *>(QStringLiteral("CalcFaultSurvey"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isVisible());
  EXPECT_TRUE(item->isEnabled());
  window->PopupMenu()->hide();
  item->trigger();
  Settle();
  TFrm_StudyProtFaultSurvey *form = CurrentProtFaultSurveyForm();
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  // "All Fault Types" at every element of all kinds, 40 % along: only lines and cables keep it.
  // The wizard's pages: parameters, placement, then where and how far along.
  form->But_Add->click();
  auto *add = form->findChild<TFrm_ProtFaultAdd *>();
  ASSERT_NE(add, nullptr);
  EXPECT_FALSE(form->isEnabled()) << "the survey waits for its fault form";
  EXPECT_EQ(add->CurrentPage(), TFrm_ProtFaultAdd::pgParams);
  EXPECT_FALSE(add->But_Back->isEnabled());
  EXPECT_EQ(add->But_OK->text(), QStringLiteral("&Next >"));
  add->Cbo_FaultType->setCurrentIndex(0);
  add->But_OK->click();
  EXPECT_EQ(add->CurrentPage(), TFrm_ProtFaultAdd::pgPlacement);
  EXPECT_TRUE(add->But_Back->isEnabled());
  // Picked elements: the Select button and the element list, one empty row with none picked.
  add->Rg_UseFault->button(TFrm_ProtFaultAdd::plPicked)->click();
  add->But_OK->click();
  EXPECT_EQ(add->CurrentPage(), TFrm_ProtFaultAdd::pgLocation);
  EXPECT_FALSE(add->But_Select->isHidden());
  EXPECT_FALSE(add->Pan_ElementList->isHidden());
  EXPECT_TRUE(add->Cbo_ApplyFaultTo->isHidden());
  EXPECT_EQ(add->Sg_ElementList->RowCount(), 2);
  EXPECT_FALSE(add->Ed_FaultPos->isEnabled()) << "nothing picked has a position";
  add->But_BackClick();
  EXPECT_EQ(add->CurrentPage(), TFrm_ProtFaultAdd::pgPlacement);
  add->Rg_UseFault->button(TFrm_ProtFaultAdd::plAllKinds)->click();
  EXPECT_EQ(add->But_OK->text(), QStringLiteral("&Next >")) << "the sample has cables: their position follows";
  add->But_OK->click();
  EXPECT_EQ(add->CurrentPage(), TFrm_ProtFaultAdd::pgLocation);
  EXPECT_EQ(add->But_OK->text(), QStringLiteral("&Finish"));
  EXPECT_TRUE(add->But_Select->isHidden());
  EXPECT_TRUE(add->Cbo_ApplyFaultTo->isHidden());
  ASSERT_TRUE(add->Ed_FaultPos->isEnabled());
  add->Ed_FaultPos->SetValue(40);
  add->But_OK->click();
  Settle();
  EXPECT_TRUE(form->isEnabled());
  ASSERT_GT(form->Faults().Count(), 0);
  EXPECT_EQ(form->Faults().Count() % 4, 0) << "four fault types at each element";
  for (int i = 0; i < form->Faults().Count(); ++i) {
    const TProtFault &f = form->Faults().GetItem(i);
    EXPECT_FLOAT_EQ(f.Params.Position, f.TypeCode == tcLine || f.TypeCode == tcCable ? 40.0f : 0.0f) << f.TypeCode;
    EXPECT_NE(f.TypeCode, tcTransformer);
  }
  // Edit changes the selected fault; View shows it without OK.
  form->Sg_FaultList->setCurrentCell(0, 0);
  form->But_Edit->click();
  auto *edit = form->findChild<TFrm_ProtFaultEditView *>();
  ASSERT_NE(edit, nullptr);
  edit->Ed_Rph->SetValue(0.25);
  edit->But_OK->click();
  Settle();
  EXPECT_FLOAT_EQ(form->Faults().GetItem(0).Params.Rph, 0.25f);
  form->But_View->click();
  auto *view = form->findChild<TFrm_ProtFaultEditView *>();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->But_OK->isHidden());
  EXPECT_TRUE(view->Ed_Rph->isReadOnly());
  view->close();
  Settle();
  EXPECT_TRUE(form->isEnabled());
}

TEST_F(RecordedFaultSurveyTest, TheWithstandReportFindsByItsIndexColumnAndAFailedLoadLeavesNoHourglass) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  {
    TFrm_WithstandReport report(window, 11, [](int net, QProgressBar *bar, int state) -> std::unique_ptr<TWithstandReportColl> {
      return std::make_unique<TWithstandReportColl_ProtAnalyser>(net, bar, state);
    });
    report.LoadWindow(window);
    report.Timer1Timer();
    report.Chk_AllElements->setChecked(true);
    report.Chk_AllElementsClick();
    ASSERT_EQ(report.Grid()->NumberOfRows(), 2);
    // The rows in another order: the selected row's item is its index column's.
    report.Grid()->ReorderDataRows({1, 0});
    report.Grid()->SelectRow(report.Grid()->FixedRows());
    int typeCode = 0, seqNo = 0;
    report.GetSelectedElement(typeCode, seqNo);
    EXPECT_EQ(typeCode, tcCable);
    EXPECT_EQ(seqNo, report.Collection()->GetItem(1)->Curve().SeqNo);
  }
  // A survey with no stored row for a cable leaves the cable's characteristic as it was made.
  TWithstandReportColl_ProtAnalyser fresh(SampleNet, nullptr, SampleState);
  fresh.Load(tcCable);
  ASSERT_EQ(fresh.Count(), 2);
  LoadAnalyserWithstandResults(fresh, 99);
  for (int i = 0; i < fresh.Count(); ++i) {
    const auto *item = static_cast<const TWithstandReportItem_ProtAnalyser *>(fresh.GetItem(i));
    EXPECT_EQ(item->GetFaultIndex(), -1);
    EXPECT_EQ(item->GetStatus(), 0);
    EXPECT_FLOAT_EQ(item->GetPercentage(), 0);
  }
  // A collection without its item class fails to load: the cursor and the bar are put back.
  TFrm_WithstandReport failing(window, 11, [](int net, QProgressBar *bar, int state) {
    return std::make_unique<TWithstandReportColl>(net, bar, state);
  });
  failing.LoadWindow(window);
  EXPECT_THROW(failing.Timer1Timer(), EWithstandReport);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(failing.ProgressBar->isHidden());
  EXPECT_THROW(TFrm_WithstandReport(window, 10, {}), EGridHighlightOptions) << "more than 10 columns";
}

TEST_F(RecordedFaultSurveyTest, AFailedCheckReachesTheFailureReportWith101) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  Run->StabilityResult = 1;
  std::vector<int> reported;
  SetStabilityFailureReport([&](TNetDiagWin &, int code) { reported.push_back(code); });
  EXPECT_EQ(OpenSurvey(*window), nullptr);
  EXPECT_EQ(reported, std::vector<int>{stProtectionAnalyser});
}
