// The G5/4 results windows as the diagram opens them for a stored study: line L1 from busbar 1
// to busbar 2 is the PCC connection at its second end, so busbar 2 is the PCC busbar; the study
// calculated the 5th and 7th harmonics, 3 A and 2 A through the PCC. The limit tables are the
// test's own, so each limit read back is known: 10 A for every stage 1 order, 5 A (22 kV: 7 A)
// for stage 2, and planning levels of 1 % (THD 5 % at 400 V, 4 % at 6.6 to 20 kV, 3 % above).
#include "harmonics/studies/CurrentTable.h"
#include "harmonics/studies/G54LimitTables.h"
#include "harmonics/studies/G5_4_Print.h"
#include "harmonics/studies/G5_4_Stage2.h"
#include "harmonics/studies/G5_4_Stage3.h"
#include "harmonics/studies/G5_4_Stage3TablesToWord.h"
#include "harmonics/studies/StudyG54.h"
#include "harmonics/studies/VoltageTable.h"

#include "diagram/ResultForms.h"
#include "diagram/StudyQueue.h"
#include "foundation/BlobRoutines.h"
#include "foundation/Utils.h"
#include "network/StudyData.h"
#include "platform/base/Folders.h"
#include "platform/officefiles/WordDocument.h"
#include "platform/officefiles/ZipPackage.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ReportPreviews.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordingInjectionEngine.h"
#include "tests/support/StudyFormFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cmath>

namespace {

constexpr int ResultsDistortionKeyId = 8;

QByteArray G54Singles(std::initializer_list<float> values) {
  QByteArray bytes;
  for (const float v : values)
    WriteSingleToBlob(bytes, v, int(bytes.size()));
  return bytes;
}

// A measured voltage distortion spectrum: (order, L1, L2, L3) entries, angles 0.
QByteArray MeasuredSpectrum(std::initializer_list<std::array<float, 4>> entries) {
  QByteArray blob;
  WriteIntegerToBlob(blob, int32_t(entries.size()), 0);
  for (const auto &e : entries) {
    WriteIntegerToBlob(blob, int32_t(e[0]), int(blob.size()));
    for (int p = 1; p <= 3; ++p) {
      WriteSingleToBlob(blob, e[size_t(p)], int(blob.size()));
      WriteSingleToBlob(blob, 0, int(blob.size()));
    }
  }
  return blob;
}

std::vector<TG54LimitRow> LimitRows(bool voltage, double limit, double thd = 0, double limit2 = 0) {
  std::vector<TG54LimitRow> rows;
  if (voltage)
    rows.push_back({QStringLiteral("THD"), thd, thd});
  for (int h = 2; h <= 50; ++h)
    rows.push_back({QString::number(h), limit, limit2});
  return rows;
}

class G54ResultsWindowsTest : public StudyFormTest {
protected:
  void SetUp() override {
    StudyFormTest::SetUp();
    DiagramWindowHooks().ShowResults = nullptr;
    InstallG54StudyCommands();
    const QString config = GetConfigurationFolder();
    EnsureFolderExists(config);
    WriteG54LimitTable(config, 7, "Stage 1", LimitRows(false, 10));
    WriteG54LimitTable(config, 12, "Stage 2", LimitRows(false, 5, 0, 7));
    WriteG54LimitTable(config, 2, "400 V", LimitRows(true, 1, 5));
    WriteG54LimitTable(config, 3, "6.6 to 20 kV", LimitRows(true, 1, 4));
    WriteG54LimitTable(config, 4, "above 20 kV", LimitRows(true, 1, 3));
    DistortionKey = AddLibraryRecord(ResultsDistortionKeyId, tcHarmonicData, 0,
                                     {{"INTVAL1", 1},
                                      {"EXTRADATA1", MeasuredSpectrum({{5, 0.8f, 0.5f, 0.7f},
                                                                       {7, 0.3f, 0.3f, 0.3f},
                                                                       {11, 0.2f, 1.1f, 0.3f}})}});
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", stG54}, {"STUDYSEQ", 1}, {"INTVAL1", 2},
            {"EXTRADATA1", G54Singles({5, 7})}});
    // End 2 of L1 carries 3 A of the 5th and 2 A of the 7th.
    Result(stG54, 1, tcLine, 1, {{"EXTRADATA", G54Singles({0, 0, 3, 10, 0, 0, 2, 20})}});
    // The busbars' distortion: 0.4 % at the 5th, 0.3 % at the 7th; THD 0.5 %.
    for (const int busbar : {1, 2, 3})
      Result(stG54, 1, tcBusbar, busbar, {{"REALVAL1", 0.5}, {"EXTRADATA", G54Singles({0, 0, 0, 0.4f, 0, 0, 0, 0.3f})}});
  }
  void TearDown() override {
    RegisterResultForm(stG54, nullptr);
    RegisterStudyStarter(stG54, nullptr);
    StudyFormTest::TearDown();
  }
  void Result(int studyType, int seq, int typeCode, int seqNo, const TValues &values) {
    TValues all{{"NETID", Net},          {"STATEID", State}, {"STUDYTYPE", studyType}, {"STUDYSEQ", seq},
                {"STUDYSTAGE", 0},       {"TYPECODE", typeCode}, {"SEQNO", seqNo},      {"PHASE", 0},
                {"RECTYPE", 0}};
    all.insert(all.end(), values.begin(), values.end());
    AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State), all);
  }
  // The stored study: its stage, PCC busbar 2 at the kV given with the fault level given.
  void Study(int stageIndex, double kv, double faultLevel, const QByteArray &busbars = {}, int32_t key = 0) {
    SetRow(WorkingTableName(TNetworkTableKind::ED, Net, State), {Net, State, tcBusbar, 2}, {{"REALVAL1", kv}});
    Result(stLoadflow, 0, tcBusbar, 2, {{"REALVAL9", faultLevel}});
    AddSetup(State, 1, "Assessment",
             {{"INTVAL5", stageIndex}, {"INTVAL6", 1}, {"INTVAL7", 202}, {"INTVAL8", 1}, {"INTVAL9", key ? key : DistortionKey},
              {"INTVAL10", 2}, {"REALVAL4", 20.0}, {"EXTRADATA2", busbars}},
             stG54);
  }
  // The currents (A) of the 5th and 7th harmonics through end 2 of L1.
  void PccCurrents(float fifth, float seventh) {
    TTable er(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
    er.Open();
    ASSERT_TRUE(er.FindKey({Net, State, stG54, 1, 0, tcLine, 1, 0, 0}));
    er.Edit();
    er.FieldByName("EXTRADATA").SetAsBytes(G54Singles({0, 0, fifth, 0, 0, 0, seventh, 0}));
    er.Post();
  }
  template <class TForm> TForm *Shown() {
    Window->ShowResults(stG54, 1, 0);
    QCoreApplication::processEvents();
    return dynamic_cast<TForm *>(FindResultForm(*Window, stG54));
  }
  static QString Text(const TG54ResultTable &table, int col, int order) {
    return table.CellText(col, table.FindOrderRow(order));
  }
  static QStringList FileLines(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).split(QLatin1Char('\n')) : QStringList();
  }
  int32_t DistortionKey = 0;
};

// 11 kV, F = 150 MVA: C_h = sqrt(3) I k h 11000 100 / 150e6 with k = 2 up to order 8; the 5th adds
// arithmetically to its measured 0.8 %, the 7th by root of squares (the largest measured order is
// the 11th).
TEST_F(G54ResultsWindowsTest, Stage2AtElevenKilovolts) {
  Study(1, 11, 150);
  TRecordedMessageBoxes boxes;
  auto *form = Shown<TG5_4_Stage2>();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front().toStdString();
  EXPECT_EQ(form->PCtrl_TableContainer->count(), 3);
  const double c5 = std::sqrt(3.0) * 3 * 2 * 5 * 11000 * 100 / 150e6;
  const double c7 = std::sqrt(3.0) * 2 * 2 * 7 * 11000 * 100 / 150e6;
  const TVoltageTable &assessment = *form->AssessmentBox->Table;
  EXPECT_EQ(Text(assessment, 2, 7), QString::number(c7, 'f', 3));
  EXPECT_EQ(Text(assessment, 5, 5), QString::number(0.8 + c5, 'f', 3));
  EXPECT_EQ(Text(assessment, 5, 7), QString::number(std::sqrt(0.09 + c7 * c7), 'f', 3));
  EXPECT_EQ(assessment.GetFlag(5, assessment.FindOrderRow(5)), g54Exceeded) << "1.18 % is above the 1 % level";
  EXPECT_EQ(assessment.GetFlag(5, assessment.FindOrderRow(7)), g54Within);
  EXPECT_EQ(Text(*form->CurrentBox->Table, 1, 5), "5.0") << "table 12's 11 kV column";
  EXPECT_EQ(Text(*form->CurrentBox->Table, 2, 5), "3.000");
  EXPECT_EQ(Text(*form->MeasuredBox->Table, 6, 11), "110.0%");
  EXPECT_EQ(form->PCtrl_TableContainer->currentIndex(), 2) << "110 % of a planning level asks for the voltage assessment";
  EXPECT_FALSE(form->ForcedScaling);
  if (qEnvironmentVariableIsSet("G54_RENDERS")) {
    form->resize(900, 700);
    for (int page = 0; page < 3; ++page) {
      form->PCtrl_TableContainer->setCurrentIndex(page);
      form->grab().save(qEnvironmentVariable("G54_RENDERS") + QStringLiteral("/stage2_page%1.png").arg(page));
    }
  }
  const QStringList listing = FileLines(TG5_4_BaseForm::ListingPath());
  ASSERT_GT(listing.size(), 63);
  // Each section starts a page: five empty lines and six of header, an empty line and a rule,
  // so its title is the page's fourteenth line.
  for (const char *section : {"GENERAL STUDY PARAMETERS", "CURRENT ASSESSMENT FOR PCC CONNECTION ELEMENT"}) {
    const qsizetype at = listing.indexOf(QLatin1String(section));
    ASSERT_GE(at, 0) << section;
    EXPECT_EQ(at % 63, 13) << section;
  }
  EXPECT_TRUE(listing.contains(QStringLiteral("PCC Busbar Fault Level (MVA) = 150")));
  const QStringList csv = FileLines(TG5_4_BaseForm::ResultPath());
  EXPECT_TRUE(csv.contains(QStringLiteral("Voltage Assessment Data")));
  form->close();
}

// Print Preview prints the table of the page shown with its own report: the current table's
// three columns, the measured table, the assessment table with its exceeded 5th-order total
// white on red; each page carries the PCC, the subtitle and the maker's line.
TEST_F(G54ResultsWindowsTest, Stage2PrintsThePageShown) {
  Study(1, 11, 150);
  auto *form = Shown<TG5_4_Stage2>();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->TBut_Print->isEnabled());
  EXPECT_TRUE(form->actPrintPreview->isEnabled());
  // The study button is the main window's G5/4 button; a diagram window standing alone has none.
  ASSERT_EQ(Window->window()->findChild<QAction *>(QStringLiteral("SBut_G54")), nullptr);
  EXPECT_FALSE(form->Tbut_G54Study->isEnabled());
  struct PageCase {
    QWidget *Page;
    const char *Report;
    const char *Subtitle;
    QString Expected; // a cell's text the page prints
  };
  const std::vector<PageCase> pages{
      {form->CurrentPage, "CurrentReport1", "Current Assessment", Text(*form->CurrentBox->Table, 2, 5)},
      {form->MeasuredPage, "MeasuredVoltageReport1", "Measured Voltage Distortion Table", Text(*form->MeasuredBox->Table, 6, 11)},
      {form->AssessmentPage, "VoltageReport", "Voltage Assessment", Text(*form->AssessmentBox->Table, 5, 5)},
  };
  QTemporaryDir pdfs;
  for (const PageCase &c : pages) {
    form->PCtrl_TableContainer->setCurrentWidget(c.Page);
    const TShownPreview shown = ShownPreview([form] { form->actPrintPreview->trigger(); });
    EXPECT_EQ(shown.Caption, "Print Preview - G5/4 Stage 2 Results") << c.Report;
    EXPECT_EQ(shown.Pages, 1) << c.Report;
    auto *print = form->findChild<TFrm_G5_4_Print *>();
    ASSERT_NE(print, nullptr);
    TG54TableReport *report = print->Chosen();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->objectName(), c.Report);
    if (!PdfToolsAvailable())
      continue;
    const QString pdf = pdfs.filePath(QLatin1String(c.Report) + ".pdf");
    report->QuickRep->QRPrinter()->SaveAsPdf(pdf);
    const QString text = PdfText(pdf);
    for (const QString &expected : {QString(c.Subtitle), form->Lab_PCCLocation->text().trimmed(), c.Expected,
                                     QStringLiteral("Page 1"), QStringLiteral("Produced on KAVRO Software from"),
                                     QStringLiteral("Quarnel")})
      EXPECT_TRUE(text.contains(expected)) << c.Report << ": " << expected.toStdString();
    // Every order from 2 to 50 prints, the THD above them on the voltage tables.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b50\\b")))) << c.Report;
    EXPECT_EQ(text.contains(QStringLiteral("THD")), c.Page != form->CurrentPage) << c.Report;
    if (qEnvironmentVariableIsSet("G54_RENDERS"))
      RenderPdfPages(pdf, qEnvironmentVariable("G54_RENDERS") + "/" + c.Report, 60);
  }
  // The assessment's 5th-order total is above its 1 % level: red behind white text.
  auto *print = form->findChild<TFrm_G5_4_Print *>();
  const TVoltageTable &assessment = *form->AssessmentBox->Table;
  const TG54PrintCell fifth = print->VoltageReport->Cell(assessment, 5, assessment.FindOrderRow(5));
  EXPECT_TRUE(fifth.Highlighted);
  EXPECT_FALSE(print->VoltageReport->Cell(assessment, 5, assessment.FindOrderRow(7)).Highlighted);
  form->close();
}

// Which cells each report shows white on red or bold, by the table's flags: the current's last
// column, the totals of the voltage assessments, nothing on the measured table.
TEST(G54PrintCells, FlagsShownByReport) {
  TFrm_G5_4_Print print;
  TG54ResultTable table(nullptr, nullptr, nullptr, 1);
  table.setColumnCount(11);
  table.setRowCount(2);
  struct Case {
    TG54TableReport *Report;
    int Col;
    int Flag;
    bool Highlighted;
    bool Bold;
  };
  const std::vector<Case> cases{
      {print.CurrentReport1, 2, 1, true, false},          {print.CurrentReport1, 1, 1, false, false},
      {print.CurrentReport1, 2, 2, false, false},         {print.CurrentReport2, 3, 2, false, true},
      {print.CurrentReport2, 3, 1, true, false},          {print.CurrentReport2, 2, 1, false, false},
      {print.MeasuredVoltageReport1, 5, 1, false, false}, {print.VoltageReport, 5, 1, true, false},
      {print.VoltageReport, 7, 1, true, false},           {print.VoltageReport, 2, 1, false, false},
      {print.Stage3VoltageReport, 8, 1, true, false},     {print.Stage3VoltageReport, 5, 1, false, false},
      {print.Stage3VoltageReport, 10, 0, false, false},
  };
  for (const Case &c : cases) {
    table.SetCellText(c.Col, 1, QStringLiteral("1.234"));
    table.SetCellFlag(c.Col, 1, c.Flag);
    const TG54PrintCell cell = c.Report->Cell(table, c.Col, 1);
    EXPECT_EQ(cell.Text, "1.234");
    EXPECT_EQ(cell.Highlighted, c.Highlighted) << c.Report->objectName().toStdString() << " col " << c.Col;
    EXPECT_EQ(cell.Bold, c.Bold) << c.Report->objectName().toStdString() << " col " << c.Col;
  }
  EXPECT_EQ(print.CurrentReport1->FirstDataRow(), 1);
  EXPECT_EQ(print.VoltageReport->FirstDataRow(), 2);
  EXPECT_TRUE(print.Stage3VoltageReport->QuickRep->Landscape);
  EXPECT_FALSE(print.VoltageReport->QuickRep->Landscape);
}

// A measured value at 75.0 % of its planning level asks for the voltage assessment; 74.0 % does not.
TEST_F(G54ResultsWindowsTest, Stage2MeasuredAtThreeQuarters) {
  int32_t keyId = 20;
  for (const auto &[measured, turns] : {std::pair{0.75f, true}, std::pair{0.74f, false}}) {
    SCOPED_TRACE(measured);
    const int32_t key = AddLibraryRecord(++keyId, tcHarmonicData, 0,
                                         {{"INTVAL1", 1}, {"EXTRADATA1", MeasuredSpectrum({{13, measured, 0.1f, 0.1f}})}});
    TTable ss(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
    ss.Open();
    if (ss.FindKey({Net, State, stG54, 1}))
      ss.Delete();
    TTable er(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
    er.Open();
    if (er.FindKey({Net, State, stLoadflow, 0, 0, tcBusbar, 2}))
      er.Delete();
    Study(1, 11, 150, {}, key);
    auto *form = Shown<TG5_4_Stage2>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(*form->MeasuredBox->Table, 5, 13), QString::number(measured * 100, 'f', 1) + QLatin1Char('%'));
    EXPECT_EQ(form->PCtrl_TableContainer->currentIndex(), turns ? 2 : 0);
    EXPECT_EQ(form->Pnl_MeasuredDistortionLevels->isHidden(), turns);
    Window->ClearDiagramResults(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Without a fault level nothing is scaled and no distortion is calculated: the window, the
// listing and the result file say so.
TEST_F(G54ResultsWindowsTest, Stage2WithoutFaultLevel) {
  Study(1, 11, 0);
  TRecordedMessageBoxes boxes;
  auto *form = Shown<TG5_4_Stage2>();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->ForcedScaling);
  EXPECT_FALSE(form->Lab_NoFaultLevel->isHidden());
  EXPECT_TRUE(form->Lab_NoFaultLevel->text().contains(QStringLiteral("BB2")));
  EXPECT_EQ(Text(*form->AssessmentBox->Table, 2, 7), QString());
  EXPECT_EQ(Text(*form->AssessmentBox->Table, 5, 5), QString());
  EXPECT_TRUE(FileLines(TG5_4_BaseForm::ListingPath()).contains(form->Lab_NoFaultLevel->text()));
  EXPECT_TRUE(FileLines(TG5_4_BaseForm::ResultPath()).contains(form->Lab_NoFaultLevel->text()));
  form->close();
}

// At 3.3 kV G5/4 gives neither current limits nor planning levels; k is 0.
TEST_F(G54ResultsWindowsTest, Stage2AtUnsupportedVoltage) {
  Study(1, 3.3, 150);
  auto *form = Shown<TG5_4_Stage2>();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->CurrentBox->isHidden());
  EXPECT_TRUE(form->MeasuredBox->isHidden());
  EXPECT_TRUE(form->Lab_CurrAssessVoltage->text().startsWith(QStringLiteral("G5/4 does not specify stage 2 current limits")));
  EXPECT_TRUE(form->Lab_MeasVoltage->text().startsWith(QStringLiteral("G5/4 does not specify limits for a PCC at 3.3kV")));
  EXPECT_FLOAT_EQ(form->AssessmentBox->Calculated[7].L[0], 0);
  // The help picture shows the notes on red and bold values, the words so marked.
  QString notes;
  bool boldMarked = false;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    auto *info = dialog.findChild<QTextEdit *>("Re_Info");
    notes = info->toPlainText();
    QTextCursor at = info->document()->find("bold");
    boldMarked = !at.isNull() && at.charFormat().fontWeight() == QFont::Bold;
  });
  QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(form->Img_Help, &click);
  EXPECT_EQ(answerer.Seen, QStringList{"Frm_HelpMemo"});
  EXPECT_TRUE(notes.startsWith("General Notes")) << notes.toStdString();
  EXPECT_TRUE(notes.contains("A red font colour indicates a value which exceeds its limit."));
  EXPECT_TRUE(boldMarked);
  form->close();
}

// 0.415 kV, F = 8 MVA of the default 10: scaling is forced with limits of 8 A, so 9 A is red.
TEST_F(G54ResultsWindowsTest, Stage1ForcedScaling) {
  Study(0, 0.415, 8);
  PccCurrents(9, 7);
  TRecordedMessageBoxes boxes;
  auto *form = Shown<TG5_4_Stage1>();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts().front().startsWith(QStringLiteral("Please note: the fault level of 8.000 MVA")));
  const TCurrentTable &table = *form->CurrentBox->Table;
  EXPECT_TRUE(form->ForcedScaling);
  EXPECT_EQ(table.ColCount(), 4);
  EXPECT_EQ(Text(table, 2, 5), "8.0");
  EXPECT_EQ(table.GetFlag(table.FindOrderRow(5)), g54Exceeded);
  EXPECT_EQ(table.GetFlag(table.FindOrderRow(7)), g54Within);
  EXPECT_FALSE(form->Chk_ScaleLimits->isEnabled());
  form->close();
}

// F = 12 MVA: ticked, 11 A lies within the revised 12 A and shows bold; unticked it is red.
TEST_F(G54ResultsWindowsTest, Stage1ScalingByTheUser) {
  Study(0, 0.415, 12);
  PccCurrents(11, 7);
  auto *form = Shown<TG5_4_Stage1>();
  ASSERT_NE(form, nullptr);
  const TCurrentTable &table = *form->CurrentBox->Table;
  const int row5 = table.FindOrderRow(5);
  EXPECT_EQ(table.GetFlag(row5), g54Exceeded);
  form->Chk_ScaleLimits->click();
  EXPECT_EQ(table.ColCount(), 4);
  EXPECT_EQ(table.CellText(2, 0), "Limits based on 12.000 MVA");
  EXPECT_EQ(table.GetFlag(row5), g54RevisedOnly);
  form->Chk_ScaleLimits->click();
  EXPECT_EQ(table.ColCount(), 3);
  EXPECT_EQ(table.GetFlag(row5), g54Exceeded);
  EXPECT_EQ(table.CellText(2, row5), "11.000") << "the current back in its column";
  form->close();
}

// PCC busbar 2 at 11 kV with busbar 1 at 33 kV and busbar 3 at 0.4 kV to assess: one page each,
// planning levels of tables 3, 4 and 2; a busbar at 3.3 kV has none and its text is split in the
// listing.
TEST_F(G54ResultsWindowsTest, Stage3Busbars) {
  AddElement(tcBusbar, 3, "BB3", {{"REALVAL1", 0.4}});
  AddElement(tcBusbar, 4, "BB4", {{"REALVAL1", 3.3}});
  Result(stG54, 1, tcBusbar, 4, {{"REALVAL1", 0.5}, {"EXTRADATA", G54Singles({0, 0, 0, 0.4f, 0, 0, 0, 0.3f})}});
  SetRow(WorkingTableName(TNetworkTableKind::ED, Net, State), {Net, State, tcBusbar, 1}, {{"REALVAL1", 33.0}});
  TG54AssessBusbarColl busbars;
  for (const int b : {1, 3, 4})
    busbars.AddBusbar(b, DistortionKey, 1);
  TTable scratch(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
  scratch.Open();
  scratch.Append();
  busbars.SaveToRecord(scratch);
  const QByteArray blob = scratch.FieldByName("EXTRADATA2").AsBytes();
  scratch.Cancel();
  Study(2, 11, 150, blob);
  auto *form = Shown<TG5_4_Stage3>();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->Boxes.size(), 4u);
  const QStringList thd{"4.0", "3.0", "5.0"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Text(*form->Boxes[size_t(i)]->Table, 1, 1), thd[i]) << "box " << i;
  EXPECT_TRUE(form->Boxes[3]->isHidden());
  EXPECT_EQ(form->PCtrl_TableContainer->tabText(3), "BB4");
  // Busbar distortion 0.4 % at the 5th with measured 0.8 %: the 5th is dominant and adds.
  EXPECT_EQ(Text(*form->Boxes[0]->Table, 8, 5), QString::number(0.8 + 0.4, 'f', 3));
  EXPECT_EQ(Text(*form->Boxes[0]->Table, 8, 7), QString::number(std::sqrt(0.09 + 0.09), 'f', 3));
  const QStringList listing = FileLines(TG5_4_BaseForm::ListingPath());
  const qsizetype at = listing.indexOf(QRegularExpression(QStringLiteral("^G5/4 does not specify limits for a PCC at 3.3kV.*")));
  ASSERT_GE(at, 0);
  EXPECT_TRUE(listing.at(at + 1).startsWith(QStringLiteral("Additional busbars of 0.4kV")));

  // The page shown prints on the landscape stage 3 report, named after its busbar: the THD and
  // 49 orders take two landscape pages, each under the headings; a busbar without planning
  // levels prints nothing.
  form->PCtrl_TableContainer->setCurrentIndex(0);
  EXPECT_EQ(ShownPreview([form] { form->actPrintPreview->trigger(); }).Pages, 2);
  auto *print = form->findChild<TFrm_G5_4_Print *>();
  ASSERT_NE(print, nullptr);
  ASSERT_EQ(print->Chosen(), print->Stage3VoltageReport);
  if (PdfToolsAvailable()) {
    QTemporaryDir pdfs;
    const QString pdf = pdfs.filePath("stage3.pdf");
    print->Stage3VoltageReport->QuickRep->QRPrinter()->SaveAsPdf(pdf);
    const QList<QSizeF> sizes = PdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_GT(sizes[0].width(), sizes[0].height());
    for (int page = 1; page <= 2; ++page) {
      const QString text = PdfPageText(pdf, page);
      EXPECT_TRUE(text.contains("Results for busbar: " + form->PCtrl_TableContainer->tabText(0))) << page;
      EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(page))) << page;
    }
    EXPECT_TRUE(PdfPageText(pdf, 1).contains(QString::number(0.8 + 0.4, 'f', 3)));
    if (qEnvironmentVariableIsSet("G54_RENDERS"))
      RenderPdfPages(pdf, qEnvironmentVariable("G54_RENDERS") + "/Stage3VoltageReport", 60);
  }
  form->PCtrl_TableContainer->setCurrentIndex(3);
  EXPECT_EQ(ShownPreview([form] { form->actPrintPreview->trigger(); }).Pages, 0);

  // In Word: four busbars are published at once, a table each named in its first row, a page
  // apart; the dialog publishes the busbars ticked, and none ticked says so.
  QDir().mkpath(TG5_4_BaseForm::WordTemplateFolder());
  QFile::remove(TG5_4_BaseForm::WordTemplateFolder() + "G54_Stage3.dotx");
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/../data/templates/G54_Stage3.dotx",
                          TG5_4_BaseForm::WordTemplateFolder() + "G54_Stage3.dotx"));
  EXPECT_TRUE(form->Tbut_Word->isEnabled());
  TRecordedShell shell;
  const QString docx = form->actPublishInWordExecute();
  ASSERT_FALSE(docx.isEmpty());
  const std::unique_ptr<TWordDocument> document = TWordDocument::Open(docx);
  ASSERT_EQ(document->TableCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const TVoltageTableBox &box = *form->Boxes[size_t(i)];
    const TWordTable table = document->Table(i + 1);
    EXPECT_EQ(table.CellText(1, 2), box.BusbarName + " (" + FloatToGeneral5(box.RatedKV) + "kV)");
    ASSERT_EQ(table.RowCount(), box.Table->rowCount() + 1) << i;
    EXPECT_EQ(table.CellText(4, 2), box.Table->CellText(1, 2)) << i;
  }
  const QString xml = QString::fromUtf8(TZipPackage::Read(docx).Part(QStringLiteral("word/document.xml")));
  EXPECT_EQ(xml.count(QStringLiteral("w:type=\"page\"")), 3);

  TRecordedMessageBoxes boxes;
  TG5_4_Stage3TablesToWord dialog(form);
  dialog.Prepare(nullptr, form->Boxes, {TG5_4_BaseForm::WordTemplateFolder() + "G54_Stage3.dotx", "Supply", "S3", "Base", "Net"});
  EXPECT_EQ(dialog.SelectedCount(), 4);
  dialog.But_ClearAll->click();
  dialog.But_SendToWord->click();
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], "Please select at least one table.");
  dialog.Grid->item(1, 2)->setCheckState(Qt::Checked);
  dialog.Grid->item(3, 2)->setCheckState(Qt::Checked);
  const std::unique_ptr<TWordDocument> two = TWordDocument::Open(dialog.PublishTables());
  ASSERT_EQ(two->TableCount(), 2);
  EXPECT_TRUE(two->Table(1).CellText(1, 2).startsWith(form->Boxes[1]->BusbarName + " ("));
  EXPECT_TRUE(two->Table(2).CellText(1, 2).startsWith(form->Boxes[3]->BusbarName + " ("));
  form->close();
}

// A stage 2 study set up and run as the user runs it, on the recording engine: the diagram then
// opens the stage 2 window with its three pages, and the listing and result file are written.
TEST_F(G54ResultsWindowsTest, Stage2SetUpAndRun) {
  AddLoadFlow(0);
  SetRow(WorkingTableName(TNetworkTableKind::ED, Net, State), {Net, State, tcBusbar, 2},
         {{"REALVAL1", 11.0}, {"KEY1LIB", 1}, {"KEY1CODE", DistortionKey}});
  Result(stLoadflow, 0, tcBusbar, 2, {{"REALVAL9", 150.0}});
  QByteArray spectrum;
  WriteIntegerToBlob(spectrum, 1, 0);
  WriteSingleToBlob(spectrum, 5, 4);
  WriteSingleToBlob(spectrum, 4, 8);
  WriteSingleToBlob(spectrum, 0, 12);
  const int32_t harmonicKey = AddLibraryRecord(5, tcHarmonicData, 0, {{"INTVAL1", 0}, {"REALVAL1", 100.0}, {"EXTRADATA1", spectrum}});
  const int32_t shuntKey = AddLibraryRecord(7, tcShunt, 0, {{"REALVAL3", 20.0}, {"REALVAL4", 0.0}});
  AddElement(tcShunt, 1, "F1", {{"BUSBAR1", 2}, {"INTVAL1", 1}, {"INTVAL3", 19}, {"REALVAL1", 1.0}, {"KEY1LIB", 1}, {"KEY1CODE", shuntKey}});
  // L2 is not drawn, so the diagram counts it energised.
  AddElement(tcLine, 2, "L2", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
  TRecordingInjectionEngineBinding engine;
  engine.Run->Harmonics = {5, 7};
  engine.Run->Results = {{tcBusbar, {1, 2}}, {tcLine, {2}}};
  QFile::remove(TG5_4_BaseForm::ListingPath());
  QFile::remove(TG5_4_BaseForm::ResultPath());
  TRecordedMessageBoxes boxes;
  auto *form = new TFrm_StudyG54(Window);
  ShowStudyForm(*Window, NewStudySeq, form);
  EnterText(*form->DBEd_StudyTitle, QStringLiteral("Stage 2"));
  form->Cbo_StageChange(1);
  form->SelectPCC(202, 2);
  ASSERT_NE(form->Sources().AddSource(tcShunt, 1, false, 0, 1.0f, harmonicKey, 1), nullptr);
  form->RefreshSourceGrid();
  ASSERT_TRUE(Run(form)) << (boxes.Texts().empty() ? std::string() : boxes.Texts().back().toStdString());
  EXPECT_EQ(engine.Run->Setup.StudyType, stG54);
  EXPECT_EQ(engine.Run->Setup.PccBusbar, 2);
  QCoreApplication::processEvents();
  auto *results = dynamic_cast<TG5_4_Stage2 *>(FindResultForm(*Window, stG54));
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->PCtrl_TableContainer->count(), 3);
  EXPECT_TRUE(QFile::exists(TG5_4_BaseForm::ListingPath()));
  EXPECT_TRUE(QFile::exists(TG5_4_BaseForm::ResultPath()));
  for (const QString &text : boxes.Texts())
    ADD_FAILURE() << text.toStdString();

  // Published in Word: the study's details, the current table the window shows (three columns:
  // the four-column one is taken out) and both voltage tables, a Word row per grid row.
  QDir().mkpath(TG5_4_BaseForm::WordTemplateFolder());
  QFile::remove(TG5_4_BaseForm::WordTemplateFolder() + "G54_Stage2.dotx");
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/../data/templates/G54_Stage2.dotx",
                          TG5_4_BaseForm::WordTemplateFolder() + "G54_Stage2.dotx"));
  EXPECT_TRUE(results->Tbut_Word->isEnabled());
  TRecordedShell shell;
  const QString docx = results->actPublishInWordExecute();
  ASSERT_FALSE(docx.isEmpty());
  EXPECT_EQ(shell.Opened, QStringList{docx}) << "the document is left open for the user";
  EXPECT_FALSE(results->PBar->isVisible());
  const std::unique_ptr<TWordDocument> document = TWordDocument::Open(docx);
  ASSERT_EQ(document->TableCount(), 4);
  const TCurrentTable &current = *results->CurrentBox->Table;
  const TWordTable currentWord = document->Table(2);
  EXPECT_EQ(currentWord.ColumnCount(), 3);
  ASSERT_EQ(currentWord.RowCount(), current.rowCount());
  for (int r : {1, 10, current.rowCount() - 1})
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(currentWord.CellText(r + 1, c + 1), current.CellText(c, r)) << r << "," << c;
  const std::pair<const TVoltageTable *, int> voltages[] = {{results->MeasuredBox->Table, 3}, {results->AssessmentBox->Table, 4}};
  for (const auto &[grid, index] : voltages) {
    const TWordTable word = document->Table(index);
    ASSERT_EQ(word.RowCount(), grid->rowCount() + 1) << index;
    for (int r : {2, 3, grid->rowCount() - 1})
      for (int c = 0; c < grid->columnCount(); ++c)
        EXPECT_EQ(word.CellText(r + 2, c + 1), grid->CellText(c, r)) << index << ": " << r << "," << c;
  }
  const QString xml = QString::fromUtf8(TZipPackage::Read(docx).Part(QStringLiteral("word/document.xml")));
  for (const QString &text : {QStringLiteral(">Quarnel<"), QStringLiteral(">KAVRO<"), QStringLiteral(">Stage 2<"),
                              results->Lab_PCCLocation->text().trimmed()})
    EXPECT_TRUE(xml.contains(text)) << text.toStdString();
  results->close();
}

} // namespace
