// The G5/4 assessment of the shipped sample, run as a user runs it on the real injection engine:
// the load flow first (its fault level at SUB-A 11), then Calculate, G5/4, stage 2 with the PCC
// at OHL-A's end on SUB-A 11 and a drive of 10 A of the 7th harmonic in LOAD-A on SUB-A's 0.4 kV
// board; the current through the PCC and the distortion it causes worked out by hand from the
// sample's data; the stage 2 window, its listing, result file, Word document and print. The limit tables
// are the test's own (no copy of the recommendation's is shipped), so each limit read back is
// known: 5 A for every order, planning levels of 1 % (THD 4 %).
#include "harmonics/studies/CurrentTable.h"
#include "harmonics/studies/G54LimitTables.h"
#include "harmonics/studies/G5_4_Print.h"
#include "harmonics/studies/G5_4_Stage2.h"
#include "harmonics/studies/StudyG54.h"
#include "harmonics/studies/VoltageTable.h"

#include "diagram/ResultForms.h"
#include "diagram/StudyQueue.h"
#include "foundation/BlobRoutines.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/StudyData.h"
#include "platform/base/Folders.h"
#include "platform/officefiles/WordDocument.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/ReportPreviews.h"
#include "tests/support/SampleLibraryKeys.h"
#include "tests/support/SampleLoadFlow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>
#include <complex>

namespace {

constexpr int DriveKeyId = 41, MeasuredKeyId = 42;
constexpr int SubA11 = 2, OhlA = 1, LoadA = 1;

std::vector<TG54LimitRow> SampleLimitRows(bool voltage, double limit, double thd = 0) {
  std::vector<TG54LimitRow> rows;
  if (voltage)
    rows.push_back({QStringLiteral("THD"), thd, thd});
  for (int h = 2; h <= 50; ++h)
    rows.push_back({QString::number(h), limit, limit});
  return rows;
}

class SampleG54StudyTest : public SampleLoadFlowTest {
protected:
  void SetUp() override {
    SampleLoadFlowTest::SetUp();
    InstallG54StudyCommands();
  }
  void TearDown() override {
    RegisterStudyStarter(stG54, nullptr);
    RegisterResultForm(stG54, nullptr);
    SampleLoadFlowTest::TearDown();
  }
  static TFrm_StudyG54 *G54Form() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TFrm_StudyG54 *>(w); form && form->isVisible())
        return form;
    return nullptr;
  }
};

TEST_F(SampleG54StudyTest, Stage2AtSubstationAOnTheRealEngine) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  const double faultLevel = Real(tcBusbar, SubA11, 9);
  ASSERT_GT(faultLevel, 0) << "the load flow's three-phase fault level at SUB-A 11";

  const QString config = GetConfigurationFolder();
  EnsureFolderExists(config);
  WriteG54LimitTable(config, 12, "Stage 2", SampleLimitRows(false, 5));
  WriteG54LimitTable(config, 3, "6.6 to 20 kV", SampleLimitRows(true, 1, 4));
  // The drive: 10 A of the 7th harmonic; the background measured at SUB-A 11: 0.5 % of the 7th.
  QByteArray spectrum;
  WriteIntegerToBlob(spectrum, 1, 0);
  WriteSingleToBlob(spectrum, 7, 4);
  WriteSingleToBlob(spectrum, 10, 8);
  WriteSingleToBlob(spectrum, 0, 12);
  const int32_t drive = AddSampleLibraryKey(DriveKeyId, tcHarmonicData, 0, QStringLiteral("VSD-7TH"),
                                            QStringLiteral("Drive, 10 A of the 7th harmonic"),
                                            {{"INTVAL1", 0}, {"REALVAL1", 10.0}, {"EXTRADATA1", spectrum}});
  QByteArray measured;
  WriteIntegerToBlob(measured, 1, 0);
  WriteIntegerToBlob(measured, 7, 4);
  for (int p = 0; p < 3; ++p) {
    WriteSingleToBlob(measured, 0.5f, int(measured.size()));
    WriteSingleToBlob(measured, 0, int(measured.size()));
  }
  const int32_t background = AddSampleLibraryKey(MeasuredKeyId, tcHarmonicData, 0, QStringLiteral("SUBA-BG"),
                                                 QStringLiteral("Background at SUB-A 11"),
                                                 {{"INTVAL1", 1}, {"EXTRADATA1", measured}});
  {
    // The busbar's own measured distortion, as its data form keeps it.
    TTable ed(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, SampleNet, SampleState));
    ed.Open();
    ASSERT_TRUE(ed.FindKey({SampleNet, SampleState, tcBusbar, SubA11}));
    ed.Edit();
    ed.FieldByName("KEY1LIB").SetAsInteger(1);
    ed.FieldByName("KEY1CODE").SetAsInteger(background);
    ed.Post();
  }
  QFile::remove(TG5_4_BaseForm::ListingPath());
  QFile::remove(TG5_4_BaseForm::ResultPath());

  Boxes.Clear();
  Main->RunCommand(QStringLiteral("m_5_8"));
  TFrm_StudyG54 *form = G54Form();
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  form->DBEd_StudyTitle->setText(QStringLiteral("Drive at substation A"));
  emit form->DBEd_StudyTitle->textEdited(form->DBEd_StudyTitle->text());
  form->Cbo_StageChange(1);
  form->SelectPCC(202, OhlA);
  ASSERT_NE(form->Sources().AddSource(tcShunt, LoadA, false, 0, 1.0f, drive, 1), nullptr);
  form->RefreshSourceGrid();
  form->But_Run->click();
  Settle();
  ASSERT_EQ(G54Form(), nullptr) << BoxTexts(Boxes);

  auto *results = dynamic_cast<TG5_4_Stage2 *>(FindResultForm(*window, stG54));
  ASSERT_NE(results, nullptr) << BoxTexts(Boxes);
  EXPECT_EQ(results->PCtrl_TableContainer->count(), 3);
  EXPECT_TRUE(QFile::exists(TG5_4_BaseForm::ListingPath()));
  EXPECT_TRUE(QFile::exists(TG5_4_BaseForm::ResultPath()));

  // The 7th-harmonic current through the PCC: the drive's 10 A at 0.415 kV referred to 11 kV is
  // 10 x 0.415 / 11 = 0.377 A into SUB-A 11; from there it reaches PRIMARY both along OHL-A
  // (4.5 km of 0.30 + j0.33 ohm/km) and through the bus section, SUB-B 11 and CAB-B (2.2 km of
  // 0.164 + j0.09 ohm/km), the reactances seven times the fundamental's: OHL-A carries
  // |Z_cab / (Z_ohl + Z_cab)| = 1.432 / 11.905 = 12.0 % of it, 0.0454 A (LOAD-A's own share at the
  // 7th and the cable's charging take a little more).
  const TCurrentTable &current = *results->CurrentBox->Table;
  const int row7 = current.FindOrderRow(7);
  ASSERT_GE(row7, 0);
  const double i7 = current.CellText(current.ColCount() - 1, row7).toDouble();
  const std::complex<double> ohl(0.30 * 4.5, 7 * 0.33 * 4.5), cable(0.164 * 2.2, 7 * 0.09 * 2.2);
  const double expected = 10 * 0.415 / 11 * std::abs(cable / (ohl + cable));
  EXPECT_NEAR(i7, expected, 0.05 * expected);
  EXPECT_EQ(current.CellText(1, row7), "5.0") << "the test's stage 2 limit";
  // The distortion it causes at SUB-A 11: C_7 = sqrt(3) I k h V 100 / F with k = 2 up to order 8,
  // F the load flow's fault level.
  const TVoltageTable &assessment = *results->AssessmentBox->Table;
  const int v7 = assessment.FindOrderRow(7);
  ASSERT_GE(v7, 0);
  const double c7 = std::sqrt(3.0) * i7 * 2 * 7 * 11000 * 100 / (faultLevel * 1e6);
  EXPECT_NEAR(assessment.CellText(2, v7).toDouble(), c7, 0.002);
  // The 7th is the largest measured order, so it adds to its 0.5 % arithmetically.
  EXPECT_NEAR(assessment.CellText(5, v7).toDouble(), 0.5 + c7, 0.002);

  // Published in Word and previewed for print, as the toolbar does.
  QDir().mkpath(TG5_4_BaseForm::WordTemplateFolder());
  QFile::remove(TG5_4_BaseForm::WordTemplateFolder() + "G54_Stage2.dotx");
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/../data/templates/G54_Stage2.dotx",
                          TG5_4_BaseForm::WordTemplateFolder() + "G54_Stage2.dotx"));
  TRecordedShell shell;
  const QString docx = results->actPublishInWordExecute();
  ASSERT_FALSE(docx.isEmpty());
  EXPECT_EQ(TWordDocument::Open(docx)->TableCount(), 4);
  results->PCtrl_TableContainer->setCurrentWidget(results->AssessmentPage);
  EXPECT_EQ(ShownPreview([results] { results->actPrintPreview->trigger(); }).Pages, 1);
  for (const QString &text : Boxes.Texts())
    if (!text.startsWith(QLatin1String("The harmonic orders of the results cannot be stepped")))
      ADD_FAILURE() << "message shown: " << text.toStdString();
  results->close();
}

} // namespace
