// The arc-flash study of the shipped sample, run as a user runs it (Calculate > Arc Flash, every
// busbar added, Run) on the real protection engine; SUB-A LV, given the enclosure of the
// published case SWGR-1, checked against its currents, clearing times and incident energy worked
// by hand (tests/data/arcflash).

#include "arcflash/study/FrmStudyArcFlash.h"

#include "arcflash/ArcFlashFaultColl_Main.h"
#include "arcflash/FrmArcFlashFault.h"
#include "arcflash/FrmArcFlashResult_Main.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "components/pictures/qvDialogs.h"
#include "diagram/ResultForms.h"
#include "foundation/ProgramSettings.h"
#include "office/qvTableGrid.h"
#include "office/qvTableGridCells.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartSeries.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordingProtectionEngine.h"
#include "tests/support/SampleLoadFlow.h"
#include "tests/support/HandValues.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/Throws.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>

#include <cmath>
#include <map>
#include <optional>

namespace {

std::map<std::string, std::pair<double, double>> HandValues() {
  return ReadHandValues(QString::fromUtf8(sourcepaths::ArcFlashData()) + "/study/eastfield_sub_a_lv.csv");
}

// The published case's location of the id.
QJsonObject PublishedLocation(const QString &id) {
  QFile file(QString::fromUtf8(sourcepaths::ArcFlashData()) + "/lv480.json");
  if (!file.open(QIODevice::ReadOnly))
    return {};
  for (const QJsonValue &location : QJsonDocument::fromJson(file.readAll()).object().value("locations").toArray())
    if (location.toObject().value("id").toString() == id)
      return location.toObject();
  return {};
}

} // namespace

class SampleArcFlashStudyTest : public SampleLoadFlowTest {
protected:
  static constexpr int SubALv = 4, Pillar = 6;

  void SetUp() override {
    SampleLoadFlowTest::SetUp();
    InstallArcFlashStudy();
    InstallArcFlashResultWindows();
    FShowNotes = ProgramSettings.ShowArcFlashNotes;
  }
  void TearDown() override {
    ProgramSettings.ShowArcFlashNotes = FShowNotes;
    RegisterStudyStarter(stArcFlash, nullptr);
    RegisterResultForm(stArcFlash, {});
    SetStabilityFailureReport({});
    SampleLoadFlowTest::TearDown();
  }
  // Sets columns of a busbar's working element row, as its data form does.
  void SetBusbar(int seqNo, std::initializer_list<std::pair<const char *, QVariant>> values) {
    TTable ed(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, SampleNet, SampleState));
    ed.Open();
    ASSERT_TRUE(ed.Locate(QStringLiteral("TYPECODE;SEQNO"), {tcBusbar, seqNo}));
    ed.Edit();
    for (const auto &[column, value] : values)
      ed.FieldByName(QLatin1String(column)).SetValue(value);
    ed.Post();
  }
  // The study form shown now: a window of its own, not a child of the diagram window.
  static TFrm_StudyArcFlash *ShownStudy() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TFrm_StudyArcFlash *>(w); form && form->isVisible())
        return form;
    return nullptr;
  }
  // The study form the Arc Flash command opened.
  TFrm_StudyArcFlash *OpenStudy(TNetDiagWin &) {
    // The program's start put its settings back to a fresh start's, which shows the notes.
    ProgramSettings.ShowArcFlashNotes = false;
    Main->RunCommand(QStringLiteral("m_5_9"));
    Settle();
    return ShownStudy();
  }
  // Adds every busbar through the wizard, as Add and Finish do.
  void AddEveryBusbar(TFrm_StudyArcFlash &form) {
    form.But_Add->click();
    TFrm_ArcFlashFaultAdd *wizard = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *shown = qobject_cast<TFrm_ArcFlashFaultAdd *>(w); shown && shown->isVisible())
        wizard = shown;
    ASSERT_NE(wizard, nullptr);
    EXPECT_FALSE(form.isEnabled()) << "the form waits for the wizard";
    wizard->But_OK->click();
    Settle();
    EXPECT_TRUE(form.isEnabled());
  }
  void SetTitle(TFrm_StudyArcFlash &form, const QString &title) {
    form.DBEd_StudyTitle->setText(title);
    emit form.DBEd_StudyTitle->textEdited(title);
  }
  TFrm_ArcFlashResult_Main *ResultsWindow(TNetDiagWin &window) {
    const auto windows = window.findChildren<TFrm_ArcFlashResult_Main *>(QString(), Qt::FindDirectChildrenOnly);
    return windows.isEmpty() ? nullptr : windows.first();
  }
  bool FShowNotes = false;
};

TEST_F(SampleArcFlashStudyTest, EveryBusbarRunsAndSubALvMatchesTheHandWorkedCase) {
  const auto hand = HandValues();
  ASSERT_EQ(hand.size(), 8u) << "the hand-worked values are read";
  const QJsonObject swgr = PublishedLocation("SWGR-1");
  ASSERT_FALSE(swgr.isEmpty());
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  SetBusbar(SubALv, {{"INTVAL1", swgr.value("equipment").toInt()},
                     {"REALVAL6", swgr.value("gap_mm").toDouble()},
                     {"REALVAL5", swgr.value("distance_mm").toDouble()}});
  Boxes.Clear();
  TFrm_StudyArcFlash *form = OpenStudy(*window);
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  EXPECT_FALSE(form->But_Run->isEnabled()) << "no faults yet";
  SetTitle(*form, QStringLiteral("Arc flash of every busbar"));
  AddEveryBusbar(*form);
  ASSERT_EQ(form->FaultList()->Count(), 6);
  EXPECT_EQ(form->Lab_NumFaults_Val->text(), "6");
  form->But_Run->click();
  Settle();
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << "message shown: " << text.toStdString();

  // The set-up and the results are stored.
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, SampleNet, SampleState));
  ss.SetReadOnly(true);
  ss.Open();
  ASSERT_TRUE(ss.Locate(QStringLiteral("STUDYTYPE;STUDY_TITLE"), {stArcFlash, "Arc flash of every busbar"}));
  const int studySeq = ss.FieldByName("STUDYSEQ").AsInteger();
  EXPECT_EQ(ss.FieldByName("INTVAL6").AsInteger(), 3);
  TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, SampleNet, SampleState));
  sr.SetReadOnly(true);
  sr.Open();
  ASSERT_TRUE(sr.Locate(QStringLiteral("NETID;STATEID;STUDYTYPE;STUDYSEQ"), {SampleNet, SampleState, stArcFlash, studySeq}));
  EXPECT_EQ(sr.FieldByName("EXTRADATA1").AsBytes().size(), 6 * (4 + 36));

  // The results window shows the study; SUB-A LV by hand.
  TFrm_ArcFlashResult_Main *results = ResultsWindow(*window);
  ASSERT_NE(results, nullptr);
  const int index = results->FaultList().IndexOf("SUB-A LV");
  ASSERT_GE(index, 0);
  TArcFlashFault &fault = results->FaultList().GetItem(index);
  const auto near = [&](const char *name, double actual) {
    const auto [expected, tolerance] = hand.at(name);
    EXPECT_NEAR(actual, expected, tolerance * expected) << name;
  };
  near("bolted_ka", fault.BoltedResult().FaultCurrent);
  near("arcing_ka", fault.ArcingResult().FaultCurrent);
  near("reduced_arcing_ka", fault.ReducedArcingResult().FaultCurrent);
  near("bolted_clearing_s", fault.BoltedResult().ClearanceTimeCalculated);
  near("arcing_clearing_s", fault.ArcingResult().ClearanceTimeCalculated);
  near("reduced_arcing_clearing_s", fault.ReducedArcingResult().ClearanceTimeCalculated);
  ASSERT_FALSE(fault.LeeMethod());
  near(fault.GroundingCode() == 0 ? "energy_grounded_jcm2" : "energy_ungrounded_jcm2", fault.IncidentEnergy().Joules);

  // View Detail on its row shows the energy at the working distance.
  TqvTableGrid *grid = results->Grid();
  int row = -1;
  for (int r = grid->FixedRows(); r < grid->RowCount(); ++r)
    if (grid->GetCellAsString(TFrm_ArcFlashResult::LocationCol, r) == "SUB-A LV")
      row = r;
  ASSERT_GE(row, 0);
  grid->SelectRow(row);
  QString shownEnergy, calculated;
  QStringList leading;
  std::optional<double> charted;
  {
    TModalDialogAnswerer answerer([&](QDialog &d) {
      if (auto *label = d.findChild<QLabel *>("Lab_IncidentEnergy_val"))
        shownEnergy = label->text();
      if (auto *edit = d.findChild<QLineEdit *>("Ed_IncidentEnergy"))
        calculated = edit->text();
      auto *detail = qobject_cast<TFrm_ArcFlashFaultSummary *>(&d);
      if (!detail)
        return;
      // The results window's two commands lead the tool bar; the chart's curve passes through
      // the working distance's energy.
      EXPECT_TRUE(detail->Ed_WorkingDistance->isEnabled()) << "the detail window is usable over its disabled caller";
      for (QAction *action : detail->ToolBar1->actions().mid(0, 2))
        leading << action->objectName();
      if (const TChart *chart = detail->Chart())
        for (int i = 0; i < chart->Series(0)->Count(); ++i)
          if (std::abs(chart->Series(0)->XValue(i) - 610) < 0.01)
            charted = chart->Series(0)->YValue(i);
      detail->PageControl1->setCurrentWidget(detail->Tab_Detail);
      detail->resize(1100, 720);
      QDir().mkpath(sourcepaths::RenderDir());
      detail->grab().save(QDir(sourcepaths::RenderDir()).filePath("SampleArcFlashDetail.png"));
    });
    results->findChild<QAction *>("actViewSummary")->trigger();
  }
  EXPECT_EQ(shownEnergy, fault.DisplayIncidentEnergy().Text);
  EXPECT_NEAR(calculated.toDouble(), fault.IncidentEnergy().Joules, 0.01) << "the calculator at the working distance";
  EXPECT_EQ(leading, QStringList({"actShowPPETable", "actPublishWarningLabelInWord"}));
  ASSERT_TRUE(charted.has_value());
  EXPECT_NEAR(*charted, fault.IncidentEnergy().Joules, 0.01) << "the chart at the working distance";

  // The calculator file is written where the user chooses.
  const QString file = Root() + "/arcflash.csv";
  {
    TModalDialogAnswerer answerer([&](QDialog &d) {
      if (auto *save = qobject_cast<TqvSaveDialog *>(&d)) {
        EXPECT_EQ(save->DefaultExt(), "csv");
        save->setDirectory(Root());
        save->SetTypedName("arcflash.csv");
        QMetaObject::invokeMethod(save, "accept");
      }
    });
    results->findChild<QAction *>("actExportToDrevant")->trigger();
  }
  QFile exported(file);
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  const QByteArray bytes = exported.readAll();
  EXPECT_TRUE(bytes.contains("\r\n\"SUB-A LV\","));
  EXPECT_EQ(bytes.count("\r\n\""), 1 + 6) << "the study's record and six locations";
}

// Busbars below 0.208 kV are left out with one notice; the study refuses a run without faults
// and a boundary energy of 0; in US customary units the energy is taken in cal/cm².
TEST_F(SampleArcFlashStudyTest, TheFormRefusesWhatTheStudyCannotRun) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  SetBusbar(Pillar, {{"REALVAL1", 0.12}});
  TFrm_StudyArcFlash *form = OpenStudy(*window);
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  SetTitle(*form, QStringLiteral("Refusals"));
  Boxes.Clear();
  EXPECT_EQ(ExceptionText([&] { form->ValidateStudy(); }), "Please select at least one fault.");
  EXPECT_EQ(form->PageControl1->currentWidget(), form->Tab_FaultList);
  AddEveryBusbar(*form);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("Your network contains busbars whose rated voltage is less than 0.208kV."));
  EXPECT_EQ(form->FaultList()->Count(), 5);
  EXPECT_EQ(form->FaultList()->IndexOf("PILLAR"), -1);

  form->PageControl1->setCurrentWidget(form->Tab_StudyParams);
  form->Ed_BoundaryEnergy->setText("0");
  form->PageControl1->setCurrentWidget(form->Tab_FaultList);
  EXPECT_EQ(ExceptionText([&] { form->ValidateStudy(); }), "Please ensure that the boundary energy is greater than 0.");
  EXPECT_EQ(form->PageControl1->currentWidget(), form->Tab_StudyParams);
  form->FaultList()->SetDisplayUnits(true);
  form->Ed_BoundaryEnergy->setText("1.2");
  form->ValidateStudy();
  EXPECT_NEAR(form->FaultList()->BoundaryEnergy().Joules, 5.0208, 1e-9);

  // Picking a 0.2 kV busbar tells why it is not taken; picking a selected busbar drops it.
  SetBusbar(Pillar, {{"REALVAL1", 0.2}});
  TFrm_ArcFlashFaultAdd wizard(*form, *form->FaultList());
  Boxes.Clear();
  EXPECT_FALSE(wizard.BusbarPicked(tcBusbar, Pillar, true));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("The rated voltage of the busbar you have selected is less than 0.208kV."));
  EXPECT_TRUE(wizard.Selection().empty());
  wizard.BusbarPicked(tcBusbar, SubALv, true);
  EXPECT_EQ(wizard.Selection(), std::vector<int32_t>{SubALv});
  wizard.BusbarPicked(tcBusbar, SubALv, true);
  EXPECT_TRUE(wizard.Selection().empty());
  form->close();
}

// The notes come from the installation's information folder; without the file Print is
// disabled and the form says what it could not find.
TEST_F(SampleArcFlashStudyTest, NotesWithoutTheirFileCannotBePrinted) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  const QString notes = TFrm_StudyArcFlash::NotesFileName();
  ASSERT_FALSE(notes.isEmpty()) << "the notes are installed";
  TFrm_StudyArcFlash *form = OpenStudy(*window);
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  EXPECT_TRUE(form->But_NotesPrint->isEnabled());
  form->close();
  Settle();
  ASSERT_TRUE(QFile::remove(notes));
  form = OpenStudy(*window);
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  EXPECT_FALSE(form->But_NotesPrint->isEnabled());
  EXPECT_TRUE(form->Re_Notes->toPlainText().startsWith("Could not locate ArcFlashNotes.htm"));
  form->close();
}

// A failed stability check closes the form and reports the failure for study 9; a network
// without protection devices is told so and the form closes.
TEST_F(SampleArcFlashStudyTest, WithoutProtectionTheStudyDoesNotOpen) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  std::vector<int> reported;
  SetStabilityFailureReport([&](TNetDiagWin &, int code) { reported.push_back(code); });
  {
    auto run = std::make_shared<TRecordedProtectionRun>();
    run->StabilityResult = 1;
    TRecordingProtectionEngineBinding binding(run);
    EXPECT_EQ(OpenStudy(*window), nullptr);
  }
  EXPECT_EQ(reported, std::vector<int>{9});
  Settle();
  TQuery devices(WorkingDBAlias);
  devices.SetSQL(QStringLiteral("DELETE FROM ") + SqlIdentifier(WorkingTableName(TNetworkTableKind::ED, SampleNet, SampleState)) +
                 QStringLiteral(" WHERE TYPECODE=:TypeCode"));
  devices.ParamByName("TypeCode").SetAsInteger(tcProtectionDevice);
  devices.ExecSQL();
  Boxes.Clear();
  EXPECT_EQ(OpenStudy(*window), nullptr);
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_TRUE(Boxes.Texts().back().startsWith("Please note that your network does not contain any protection devices."));
}

// A stored study of the first edition asks whether to move to the latest; No keeps it.
TEST_F(SampleArcFlashStudyTest, AStoredFirstEditionStudyKeepsItsEditionOnNo) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  TFrm_StudyArcFlash *form = OpenStudy(*window);
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  SetTitle(*form, QStringLiteral("First edition"));
  form->Cbo_NFPAEdition->setCurrentIndex(0);
  emit form->Cbo_NFPAEdition->activated(0);
  AddEveryBusbar(*form);
  form->But_Run->click();
  Settle();
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, SampleNet, SampleState));
  ss.SetReadOnly(true);
  ss.Open();
  ASSERT_TRUE(ss.Locate(QStringLiteral("STUDYTYPE;STUDY_TITLE"), {stArcFlash, "First edition"}));
  EXPECT_EQ(ss.FieldByName("INTVAL6").AsInteger(), 1);
  const int studySeq = ss.FieldByName("STUDYSEQ").AsInteger();
  Boxes.Clear();
  Boxes.QueueAnswer(mbNo);
  ShowArcFlashForm(*window, studySeq);
  Settle();
  form = ShownStudy();
  ASSERT_NE(form, nullptr);
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_EQ(Boxes.Texts().back(), GetArcFlashCommonMessage(1, 171));
  EXPECT_EQ(form->FaultList()->Edition(), 1);
  EXPECT_EQ(form->Cbo_NFPAEdition->currentIndex(), 0);
  form->close();
}
