// The survey report of a harmonic impedance survey, opened from the diagram window on stored
// results: a row per busbar, the disconnected ones grey, the resonance highlighting, and its
// printed, CSV and Word forms.
#include "harmonics/studies/Frm_HarmonicSurveyReport.h"

#include "components/ValidatedEdits.h"
#include "diagram/ResultForms.h"
#include "foundation/MessageTable.h"
#include "harmonics/studies/BusHarmImpedanceColl.h"
#include "harmonics/studies/HarmonicSurveyHighlightOptions.h"
#include "harmonics/studies/ImpedanceResultForms.h"
#include "harmonics/studies/zrHarmonicGraphBox.h"
#include "office/Frm_qvTableGridPrint.h"
#include "office/foundation/DelimitedString.h"
#include "office/qvTableGrid.h"
#include "platform/officefiles/ZipPackage.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/ImpedanceStudyRows.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/SaveDialogAnswer.h"
#include "tests/support/SourcePaths.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

class HarmonicSurveyReportTest : public ImpedanceStudyRowsTest {
protected:
  void SetUp() override {
    ImpedanceStudyRowsTest::SetUp();
    WriteInstalledCatalogue(Root(), QString::fromUtf8(sourcepaths::MessagesTxt()));
    InstallImpedanceResultForms();
    const std::vector<float> harmonics{1, 2, 3, 4, 5};
    AddStudy(1, 1, harmonics, Singles(harmonics));
    AddCurve(1, {1, 3, 1, 4, 2});                   // BB1, 11 kV: resonances at 2 and 4
    AddCurve(2, {0, 0, 0, 0, 0});                   // BB2, 0.4 kV: disconnected
    AddBusbarCurve(3, "GRID", 33, {1, 2, 5, 3, 2}); // one resonance, at 3
  }
  void TearDown() override {
    RegisterResultForm(stHarmonicImpedance, {});
    FreeMessageTable();
    ImpedanceStudyRowsTest::TearDown();
  }
  // The report the display opened, its table built.
  TFrm_HarmonicSurveyReport *OpenReport() {
    ShowStudy();
    auto *report = qobject_cast<TFrm_HarmonicSurveyReport *>(FindResultForm(*Window, stHarmonicImpedance));
    if (report)
      report->Timer1Timer();
    return report;
  }
  // The data row of the busbar named, -1 for none.
  static int RowOf(TFrm_HarmonicSurveyReport &AReport, const QString &AName) {
    TqvTableGrid &grid = *AReport.Grid();
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row)
      if (grid.GetCellAsString(0, row) == AName)
        return row;
    return -1;
  }

  TRecordedMessageBoxes Boxes;
  TRecordedShell Shell;
};

} // namespace

TEST_F(HarmonicSurveyReportTest, ARowPerBusbarWithTheDisconnectedOnesGreyAndNotFound) {
  // The graph as the installation's settings draw it: blue on white.
  auto saved = std::tie(ProgramSettings.GraphBgColour, ProgramSettings.GraphLineColours);
  const auto kept = std::make_tuple(ProgramSettings.GraphBgColour, ProgramSettings.GraphLineColours);
  ProgramSettings.GraphBgColour = 0xFFFFFF;
  ProgramSettings.GraphLineColours[0] = 0xFF0000;
  const auto restore = qScopeGuard([&] { saved = kept; });
  TFrm_HarmonicSurveyReport *report = OpenReport();
  ASSERT_NE(report, nullptr) << (Boxes.Texts().empty() ? std::string() : Boxes.Texts().back().toStdString());
  EXPECT_EQ(Window->HarmonicSurveyReportCaption(), "Harmonic Survey Report");
  TqvTableGrid &grid = *report->Grid();
  ASSERT_EQ(grid.NumberOfRows(), 3);
  // By rated voltage from the highest.
  EXPECT_EQ(grid.GetCellAsString(0, 2), "GRID");
  EXPECT_EQ(grid.GetCellAsString(0, 3), "BB1");
  EXPECT_EQ(grid.GetCellAsString(2, 0), GetMessageText(5, 8024, 18));

  const int dead = RowOf(*report, "BB2");
  ASSERT_GE(dead, 0);
  EXPECT_DOUBLE_EQ(grid.GetCellAsFloat(1, dead), 0.4);
  for (int col = 2; col <= TFrm_HarmonicSurveyReport::IdCol; ++col) {
    EXPECT_EQ(grid.GetCellColour(col, dead), TFrm_HarmonicSurveyReport::DisconnectedColour) << col;
    EXPECT_EQ(grid.GetCellHint(col, dead),
              "Driving point impedance was not calculated for this busbar as it is disconnected.");
    EXPECT_TRUE(grid.GetCellAsString(col, dead).isEmpty()) << col;
  }
  const int live = RowOf(*report, "BB1");
  EXPECT_EQ(grid.GetCellAsInteger(4, live), 2);
  EXPECT_EQ(grid.GetCellAsInteger(TFrm_HarmonicSurveyReport::IdCol, live), 1);
  EXPECT_DOUBLE_EQ(grid.GetCellAsFloat(2, live), 1);
  EXPECT_DOUBLE_EQ(grid.GetCellAsFloat(3, live), 4);

  // Find goes to a live busbar and does nothing for the disconnected one; the graph shows the
  // selected busbar's curve.
  grid.SelectRow(live);
  report->GridClick();
  EXPECT_EQ(Window->FocusedTypeCode(), tcBusbar);
  ASSERT_NE(report->GraphBox()->GetCurve(1), nullptr);
  EXPECT_EQ(report->GraphBox()->GetCurve(1)->Name.trimmed(), "BB1");
  Window->ClearFocusedElement();
  grid.SelectRow(dead);
  report->GridClick();
  EXPECT_EQ(Window->FocusedTypeCode(), 0);

  grid.SelectRow(live);
  report->GridClick();
  report->show();
  report->resize(900, 420);
  QCoreApplication::processEvents();
  QDir().mkpath(QString::fromUtf8(sourcepaths::RenderDir()));
  report->grab().save(QString::fromUtf8(sourcepaths::RenderDir()) + "/harmonic_survey_report.png");
}

// The defaults colour two or more resonances; off colours nothing; the dialog's Apply refills
// the table with its options.
TEST_F(HarmonicSurveyReportTest, TheResonanceHighlightFollowsTheOptionsApplied) {
  TFrm_HarmonicSurveyReport *report = OpenReport();
  ASSERT_NE(report, nullptr);
  TqvTableGrid &grid = *report->Grid();
  const int two = RowOf(*report, "BB1"), one = RowOf(*report, "GRID");
  EXPECT_EQ(grid.GetCellColour(4, two), THarmonicSurveyHighlightOptions::DefaultColour);
  EXPECT_FALSE(grid.CellColourDefined(4, one));

  TFrm_HarmonicSurveyReportFilterOptions dialog(report);
  dialog.Assign(*report->HighlightOptions(),
                [report](TFrm_GridHighlightingOptions &ADialog) { report->LoadFilterOptions(ADialog); });
  dialog.RefreshControls();
  const struct {
    const char *Name;
    bool Enabled;
    int Value;
    bool TwoColoured, OneColoured;
  } cases[] = {
      {"off", false, 1, false, false},
      {"above none", true, 0, true, true},
      {"defaults again", true, 1, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    dialog.Chk_NumResonance->setChecked(c.Enabled);
    dialog.Ed_NumResonance->SetValue(c.Value);
    dialog.But_ApplyClick();
    EXPECT_EQ(grid.CellColourDefined(4, two), c.TwoColoured);
    EXPECT_EQ(grid.CellColourDefined(4, one), c.OneColoured);
  }
  EXPECT_TRUE(report->HighlightOptions()->IsDefault());
}

// The table printed, saved as CSV and sent to Word from the survey's own template.
TEST_F(HarmonicSurveyReportTest, TheTableIsPrintedSavedAndPublished) {
  TFrm_HarmonicSurveyReport *report = OpenReport();
  ASSERT_NE(report, nullptr);
  TqvTableGrid &grid = *report->Grid();
  EXPECT_TRUE(report->actPrint->isEnabled());
  EXPECT_TRUE(report->actPublishInWord->isEnabled());

  const QString csv = DataDir() + "/survey.csv";
  grid.SaveDelimitedFile(csv, ListSeparator());
  QFile csvFile(csv);
  ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
  const QString csvText = QString::fromUtf8(csvFile.readAll());
  EXPECT_TRUE(csvText.contains("GRID")) << csvText.toStdString();
  EXPECT_TRUE(csvText.contains("BB2")) << csvText.toStdString();

  QDir().mkpath(report->TemplateFolder());
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/../data/templates/HarmonicSurveyReport.dotx",
                          report->TemplateFolder() + "HarmonicSurveyReport.dotx"));
  const QString docx = DataDir() + "/survey.docx";
  {
    TSaveDialogAnswer answer(docx);
    report->actPublishInWord->trigger();
  }
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << text.toStdString();
  ASSERT_TRUE(QFile::exists(docx));
  const QString document = QString::fromUtf8(TZipPackage::Read(docx).Part("word/document.xml"));
  for (const QString &text : {GetMessageText(5, 8024, 18), QStringLiteral("GRID"), QStringLiteral("BB1")})
    EXPECT_TRUE(document.contains(text)) << text.toStdString();

  std::unique_ptr<TFrm_qvTableGridPrint> print = report->GetPrintFormClass()();
  print->LoadReport(&grid);
  EXPECT_EQ(print->RecordCount - print->FirstRecord, 3);
  print->QuickRep->Prepare();
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  QTemporaryDir dir;
  print->QuickRep->QRPrinter()->SaveAsPdf(dir.filePath("survey.pdf"));
  const QString text = PdfText(dir.filePath("survey.pdf"));
  for (const char *expected : {"Busbar", "Resonances", "GRID", "BB2", "Impedance (pu)", "Network Name:"})
    EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
}
