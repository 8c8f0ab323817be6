#include "arcflash/FrmArcFlashFaultSummaryPrint.h"

#include "arcflash/FrmArcFlashFault.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartSeries.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/ArcFlashFaultsFixture.h"
#include "tests/support/FixturePrintSystem.h"
#include "tests/support/ReportPageRender.h"
#include "tests/support/SourcePaths.h"
#include "platform/reports/QRPrinter.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <QLabel>
#include <gtest/gtest.h>

namespace {

class SummaryPrintTest : public ArcFlashFaultsTest {
protected:
  // The window's chart goes to the form unless withChart is false.
  std::unique_ptr<TFrm_ArcFlashFaultSummaryPrint> Load(TArcFlashFault &fault, bool severalDevices = false, bool withChart = true) {
    Window = std::make_unique<TFrm_ArcFlashFaultSummary_Main>(nullptr);
    Window->ShowFault(fault, "Eastfield", "Arc flash 1", "Base");
    auto form = List->Edition() >= 2 ? std::make_unique<TFrm_ArcFlashFaultSummaryPrint_2015>()
                                     : std::make_unique<TFrm_ArcFlashFaultSummaryPrint>();
    form->LoadReport("Arc Flash Hazard Detail", "Network Name:", *Window, withChart ? Window->Chart() : nullptr, false, severalDevices, Window->CreditText(),
                     "Arc flash 1", "Study Name:", "Base", "Data State Name:", "Eastfield");
    return form;
  }
  TFixturePrintSystem Printers;
  std::unique_ptr<TFrm_ArcFlashFaultSummary_Main> Window;
};

double LineLeft() { return TFrm_ArcFlashFaultSummaryPrint::DiagramLineLeft * 0.75; }

} // namespace

// The labels copied from the window; the limited approach (3048 mm) beyond the boundary
// (1490 mm) lies at the end of the 600-pixel scale, the boundary at 293 pixels.
TEST_F(SummaryPrintTest, TheWindowsTextsAndTheDiagramScale) {
  auto form = Load(AddLowVoltageFault());
  EXPECT_EQ(form->Label("QR_ReportTitle")->Caption, "Arc Flash Hazard Detail");
  EXPECT_EQ(form->ArcFlashSummaryReport().ReportTitle, "Print Preview - Arc Flash Hazard Detail");
  EXPECT_EQ(form->Label("QRLabel_BusbarID_val")->Caption, "SWGR-1");
  EXPECT_EQ(form->Label("QRLabel_NetworkName")->Caption, "Eastfield");
  EXPECT_EQ(form->Label("QRLabel_IncidentEnergy_val")->Caption, Window->Label("Lab_IncidentEnergy_val")->text());
  EXPECT_EQ(form->Label("QRLab_CompanyName")->Caption, "Quarnel");
  EXPECT_DOUBLE_EQ(form->Shape("QRShape_LimitedVert")->Geometry.left(), LineLeft() + 600 * 0.75);
  EXPECT_DOUBLE_EQ(form->Shape("QRShape_FlashProtVert")->Geometry.left(), LineLeft() + 293 * 0.75);
  // The first page as printed, to look at.
  TQuickRep &report = form->ArcFlashSummaryReport();
  report.Prepare();
  ASSERT_GE(report.QRPrinter()->PageCount(), 1);
  const QSizeF points = report.PageSizePoints();
  QImage page(int(points.width() * 1.5), int(points.height() * 1.5), QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.scale(1.5, 1.5);
  report.QRPrinter()->DrawPage(painter, 1);
  painter.end();
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(page.save(QDir(sourcepaths::RenderDir()).filePath("ArcFlashFaultSummaryPrint.png")));
}

// Category X: white on red on a colour printer, black on white otherwise; the key letters and
// the "(F) " marks only without colour.
TEST_F(SummaryPrintTest, CategoryXStandsOutOnlyInColour) {
  List->SetEdition(1);
  TArcFlashFault &lee = AddFault("LINE-1", 20, 153, 910, {true, 0.5, 20}, {true, 0.5, 20}, {true, 0.5, 20}, 0);
  ASSERT_EQ(lee.Category(), QLatin1Char('X'));
  for (bool colour : {true, false}) {
    auto form = Load(lee);
    form->ApplyColours(colour);
    TQRLabel *category = form->Label("QRLabel_HazardRiskCategory_val");
    TQRShape *back = form->Shape("Back_QRLabel_HazardRiskCategory_val");
    EXPECT_EQ(category->Color, colour ? QColor(Qt::white) : QColor(Qt::black)) << colour;
    EXPECT_EQ(back->Enabled, colour) << colour;
    if (colour)
      EXPECT_EQ(back->Brush.color(), QColor(Qt::red));
    EXPECT_EQ(form->Label("QRMemo_ClothingDescription")->Color, colour ? QColor(Qt::white) : QColor(Qt::black));
    EXPECT_EQ(form->Label("QRLabel_KeyLetterF")->Enabled, !colour);
    EXPECT_EQ(form->Label("QRLabel_FlashProtDist")->Caption.endsWith("(F) "), !colour);
  }
}

// The marker band prints only with a marker to explain; the later edition has no prohibited
// approach line; no chart is copied, so the energy band carries none.
TEST_F(SummaryPrintTest, MarkerBandEditionAndNoChart) {
  TArcFlashFault &fault = AddLowVoltageFault();
  EXPECT_FALSE(Load(fault)->BandPrints("SymbolsExplanationText"));
  auto marked = Load(fault, true);
  EXPECT_TRUE(marked->BandPrints("SymbolsExplanationText"));
  EXPECT_TRUE(marked->Label("QRMemo_SymbolsExplanation")->Caption.startsWith("* "));
  List->SetEdition(3);
  auto later = Load(fault, false, false);
  EXPECT_EQ(later->Shape("QRShape_ProhibitedVert"), nullptr);
  EXPECT_EQ(later->Label("QRLabel_HazardRiskCategory_val"), nullptr);
  EXPECT_DOUBLE_EQ(later->Band("NFPAResults")->Height, 112 * 0.75);
  EXPECT_EQ(later->QRHRCChart().SeriesCount(), 0);
  EXPECT_FALSE(later->CrossLinesShown());
  EXPECT_EQ(later->Label("QRLabel_CrossLineExplanation")->Caption, "");
  EXPECT_TRUE(later->BandPrints("WorkingDistanceIncidentEnergyDetail"));
  later->ArcFlashSummaryReport().Prepare();
}

// The energy band of edition 1: the window's chart copied series by series with the calculator's
// cross lines and their explanation, and the working distances table of the window (the level
// distances worked by hand: 610 × (18.632 / E_k)^(1 / 1.473) mm). Without colour the level lines
// turn silver, the legend and the colour column go and the texts move 36 pixels left.
TEST_F(SummaryPrintTest, TheEnergyBandCopiesTheChartAndTheTable) {
  List->SetEdition(1);
  auto form = Load(AddLowVoltageFault());
  const TChart &shown = *Window->Chart();
  TChart &printed = form->QRHRCChart();
  ASSERT_EQ(printed.SeriesCount(), shown.SeriesCount());
  for (int i = 0; i < shown.SeriesCount(); ++i) {
    ASSERT_EQ(printed.Series(i)->Count(), shown.Series(i)->Count()) << i;
    EXPECT_EQ(printed.Series(i)->Title, shown.Series(i)->Title);
    EXPECT_DOUBLE_EQ(printed.Series(i)->YValue(1), shown.Series(i)->YValue(1));
  }
  EXPECT_TRUE(form->CrossLinesShown());
  EXPECT_EQ(form->Label("QRLabel_CrossLineExplanation")->Caption,
            QString::fromUtf8("At 18.63 J/cm² the working distance is 610 mm (location SWGR-1)."));
  EXPECT_EQ(form->Label("QRLabel_HRCTitle")->Caption, "Working Distances (for \"SWGR-1\")");
  EXPECT_EQ(form->Label("QRLabel_HRCHeadingDistance")->Caption, "D (mm)");
  const double handMm[5] = {1489.96, 656.00, 409.85, 189.09, 137.43};
  for (int row = 1; row <= 5; ++row)
    EXPECT_NEAR(form->Label(QStringLiteral("QRLabel_HRCDistance%1").arg(row))->Caption.toDouble(), handMm[row - 1], 0.1) << row;

  form->ApplyColours(true);
  EXPECT_TRUE(printed.LegendVisible);
  EXPECT_EQ(form->Shape("QRShape_HRCColour1")->Brush.color(), QColor(Qt::blue));
  EXPECT_EQ(printed.Series(5)->LinePen.color(), QColor(Qt::red));
  const double levelLeft = form->Label("QRLabel_HRCLevel1")->Geometry.left();
  TQuickRep &report = form->ArcFlashSummaryReport();
  report.Prepare();
  ASSERT_EQ(report.QRPrinter()->PageCount(), 2) << "the energy band does not fit beneath the diagram";
  EXPECT_TRUE(SaveReportPage(report, 2, "ArcFlashFaultSummaryPrintEnergy.png"));

  form->ApplyColours(false);
  EXPECT_FALSE(printed.LegendVisible);
  EXPECT_FALSE(form->Shape("QRShape_HRCColour1")->Enabled);
  EXPECT_FALSE(form->Label("QRLabel_HRCHeadingColour")->Enabled);
  EXPECT_EQ(printed.Series(0)->LinePen.color(), QColor(Qt::black));
  EXPECT_EQ(printed.Series(5)->LinePen.color(), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(printed.Series(5)->LinePen.style(), Qt::DashLine);
  EXPECT_DOUBLE_EQ(form->Label("QRLabel_HRCLevel1")->Geometry.left(), levelLeft - 36 * 0.75);
  report.Prepare();
  EXPECT_TRUE(SaveReportPage(report, 2, "ArcFlashFaultSummaryPrintEnergyMono.png"));

  // The later editions' form has no table.
  List->SetEdition(3);
  EXPECT_EQ(Load(AddLowVoltageFault("E3"))->Label("QRLabel_HRCTitle"), nullptr);
}
