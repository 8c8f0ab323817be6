#include "arcflash/FrmArcFlashResultPrint.h"

#include "arcflash/ArcFlashFilterOptions.h"
#include "office/qvTableGrid.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/ArcFlashFaultsFixture.h"
#include "tests/support/ArcFlashListResultWindow.h"
#include "tests/support/ArcFlashSingleCriterion.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ReportPreviews.h"
#include "tests/support/SourcePaths.h"

#include <QAction>
#include <QDir>
#include <gtest/gtest.h>

namespace {

using TOptions = TArcFlashFilterOptions;

class ArcFlashResultPrintTest : public ArcFlashFaultsTest {
protected:
  // Locations named so that the list keeps them in the order added; the first is not cleared.
  void AddLocations(int ACount) {
    AddFault(QStringLiteral("B000"), 0.48, 32, 610, {false, 0.1, 30}, {false, 0.1, 20}, {false, 0.1, 17});
    for (int i = 1; i < ACount; ++i)
      AddLowVoltageFault(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')));
  }
  // Only the fault current criterion, at the threshold given.
  std::unique_ptr<TListResultWindow> Window(float AFaultCurrent) {
    auto window = std::make_unique<TListResultWindow>(*List);
    KeepOnlyFaultCurrent(window->Options, AFaultCurrent);
    window->BuildResultsGrid();
    window->FillResultsGrid();
    return window;
  }
  // Fills the report's bands for the table's first location.
  static void FillFirstRow(TFrm_ArcFlashResultPrint &AReport, const TFrm_ArcFlashResult &AWindow) {
    AReport.ResetRecords();
    AReport.CurrentRecord = AWindow.Grid()->FixedRows();
    AReport.FillRecord();
  }
};

} // namespace

// Where the key goes: the space left under the last page's rows and notes against the key's
// title and criteria.
TEST(ArcFlashPrintPages, TheKeyStartsANewPageWhereItDoesNotFit) {
  struct TCase {
    int Rows, Notes, Criteria;
    bool NewPage;
  };
  // 445 - 20 x 21 - 19 = 6 left, 32 + 20 x 8 needed; 445 - 20 - 19 = 406 left, 72 needed;
  // 445 - 20 x 18 - 2 x 19 = 47 left, 52 needed; 445 - 20 x 18 = 85 left, 52 needed.
  for (const TCase c : {TCase{21, 1, 8, true}, TCase{1, 1, 2, false}, TCase{18, 2, 1, true}, TCase{18, 0, 1, false},
                        TCase{21, 5, 0, false}})
    EXPECT_EQ(TArcFlashPrintPages::KeyOnNewPage(c.Rows, c.Notes, c.Criteria), c.NewPage) << c.Rows << " " << c.Notes;
  EXPECT_TRUE(TArcFlashPrintPages::ShortHeaderAfterRows(22, false)) << "22 rows fill the page";
  EXPECT_FALSE(TArcFlashPrintPages::ShortHeaderAfterRows(21, false));
}

// The key follows the exceeded criteria; a printer without colour gets bold highlights, a grey
// "FNC" and its own key title without swatches.
TEST_F(ArcFlashResultPrintTest, KeyNotesAndCellsFollowThePrinter) {
  AddLocations(2);
  List->SetEdition(1);
  struct TCase {
    bool Colour;
    float FaultCurrent;
  };
  for (const TCase c : {TCase{true, 25}, TCase{false, 25}, TCase{true, ArcFlashCriterionOff}}) {
    SCOPED_TRACE(testing::Message() << "colour " << c.Colour << " threshold " << c.FaultCurrent);
    const auto window = Window(c.FaultCurrent);
    TFrm_ArcFlashResultPrint report;
    report.LoadWindow(*window, c.Colour);
    const bool exceeded = c.FaultCurrent != ArcFlashCriterionOff;
    EXPECT_EQ(report.KeyBand()->Enabled, exceeded);
    EXPECT_EQ(report.CriterionBand(TOptions::crFaultCurrent)->Enabled, exceeded);
    EXPECT_EQ(report.KeyTitle()->Caption, c.Colour ? "KEY" : "KEY FOR ITEMS IN BOLD");
    if (exceeded) {
      EXPECT_EQ(report.CriterionSwatch(TOptions::crFaultCurrent)->Enabled, c.Colour);
      EXPECT_TRUE(report.CriterionLabel(TOptions::crFaultCurrent)->Caption.contains("25 kA"))
          << report.CriterionLabel(TOptions::crFaultCurrent)->Caption.toStdString();
    }
    EXPECT_TRUE(report.NoteBand(TFrm_ArcFlashResultPrint::nHRC)->Enabled);
    EXPECT_FALSE(report.NoteBand(TFrm_ArcFlashResultPrint::nFNC)->Enabled);
    // The first location was not cleared: "FNC" cells, the bolted cell above 25 kA.
    FillFirstRow(report, *window);
    EXPECT_TRUE(report.NoteBand(TFrm_ArcFlashResultPrint::nFNC)->Enabled);
    int fnc = -1, bolted = -1;
    for (int k = 0; k < report.ColumnCount(); ++k) {
      if (report.Value(k)->Caption == "FNC")
        fnc = k;
      if (report.GridColumns[size_t(k)] == TFrm_ArcFlashResult::BoltedCol)
        bolted = k;
    }
    ASSERT_GE(fnc, 0);
    ASSERT_GE(bolted, 0);
    EXPECT_EQ(report.ValueShape(fnc)->Brush.color(), c.Colour ? QColor(Qt::red) : QColor(Qt::gray));
    EXPECT_EQ(report.Value(fnc)->Color, QColor(Qt::white));
    EXPECT_EQ(report.Value(bolted)->Font.bold(), !c.Colour && exceeded);
    EXPECT_EQ(report.ValueShape(bolted)->Enabled, c.Colour && exceeded);
  }
}

// The first "LV " of an equipment type goes, wherever it stands; a second stays, and the
// later editions print neither category nor prohibited approach.
TEST_F(ArcFlashResultPrintTest, OnlyTheFirstLVGoesAndLaterEditionsDropTwoColumns) {
  AddLocations(1);
  for (int edition : {1, 2}) {
    List->SetEdition(edition);
    const auto window = Window(25);
    window->Grid()->SetCellAsString(TFrm_ArcFlashResult::EquipmentTypeCol, window->Grid()->FixedRows(),
                                    "Open LV Panel LV 2");
    std::unique_ptr<TFrm_ArcFlashResultPrint> report = edition == 1 ? std::make_unique<TFrm_ArcFlashResultPrint>()
                                                                    : std::make_unique<TFrm_ArcFlashResultPrint_2015>();
    report->LoadWindow(*window, true);
    EXPECT_EQ(report->ColumnCount(), edition == 1 ? 16 : 14);
    EXPECT_EQ(report->CriterionBand(TOptions::crProhibitedBoundary) != nullptr, edition == 1);
    FillFirstRow(*report, *window);
    EXPECT_EQ(report->Value(1)->Caption, "Open Panel LV 2");
  }
}

// 22 locations fill the first page; the notes and the key come on a second page under the
// short header. The pages are left in build/renders to look at.
TEST_F(ArcFlashResultPrintTest, TwentyTwoRowsFillAPageAndTheKeyFollows) {
  AddLocations(22);
  List->SetEdition(1);
  const auto window = Window(25);
  QDir().mkpath(sourcepaths::RenderDir());
  const QString pdf = QDir(sourcepaths::RenderDir()).filePath("ArcFlashResultsReport.pdf");
  QFile::remove(pdf);
  const TShownPreview shown = ShownPreview([&] { window->findChild<QAction *>("actPrintPreviewTable")->trigger(); }, pdf);
  EXPECT_EQ(shown.Pages, 2);
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains("Fault Not Cleared"));
  EXPECT_TRUE(text.contains("KEY"));
}
