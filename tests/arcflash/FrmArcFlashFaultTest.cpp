#include "arcflash/FrmArcFlashFault.h"

#include "components/foundation/ColourConversions.h"
#include "components/foundation/qvPanels.h"
#include "foundation/ProgramSettings.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"

#include "tests/support/ArcFlashFaultsFixture.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/Throws.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <cmath>
#include <optional>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAction>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class FrmArcFlashFaultTest : public ArcFlashFaultsTest {
protected:
  void SetUp() override {
    ArcFlashFaultsTest::SetUp();
    // The chart in the graph options' defaults: a white background and axes 2 pixels wide.
    FSavedGraph = {ProgramSettings.GraphBgColour, ProgramSettings.GraphAxisWidth};
    ProgramSettings.GraphBgColour = 0xFFFFFF;
    ProgramSettings.GraphAxisWidth = 2;
    Owned = std::make_unique<TFrm_ArcFlashFaultSummary_Main>(nullptr);
  }
  void TearDown() override {
    Owned.reset();
    ProgramSettings.GraphBgColour = FSavedGraph.first;
    ProgramSettings.GraphAxisWidth = FSavedGraph.second;
    ArcFlashFaultsTest::TearDown();
  }
  void Show(TArcFlashFault &fault) { Window().ShowFault(fault, "Eastfield", "Arc flash 1", "Base"); }
  QString Text(const char *name) { return Window().Label(QLatin1String(name))->text(); }
  QString Hint(const char *name) { return Window().Label(QLatin1String(name))->toolTip(); }
  TFrm_ArcFlashFaultSummary_Main &Window() { return *Owned; }
  std::unique_ptr<TFrm_ArcFlashFaultSummary_Main> Owned;
  std::pair<qint32, qint32> FSavedGraph;
};

} // namespace

// 20 kV lies outside the empirical model: the Lee method, its hint and its description on the
// energy and the boundary.
TEST_F(FrmArcFlashFaultTest, TheLeeMethodShowsYesWithItsHint) {
  TArcFlashFault &lee = AddFault("LINE-1", 20, 153, 910, {true, 0.5, 20}, {true, 0.5, 20}, {true, 0.5, 20}, 0);
  ASSERT_TRUE(lee.LeeMethod());
  Show(lee);
  EXPECT_EQ(Text("Lab_LeeMethodUsed_val"), "Yes");
  EXPECT_EQ(Hint("Lab_LeeMethodUsed_val"), "the Lee method was used");
  EXPECT_EQ(Hint("Lab_LeeMethodUsed"), "Has the Lee method been used?");
  EXPECT_EQ(Hint("Lab_IncidentEnergy_val"), GetArcFlashCommonMessage(1, 87));
  EXPECT_EQ(Hint("Lab_FlashProtectionBoundary_val"), GetArcFlashCommonMessage(1, 87));
}

// From 1 kV there is no reduced arcing case: N/A, with the rated-voltage reason.
TEST_F(FrmArcFlashFaultTest, MediumVoltageShowsNoReducedCaseWithTheVoltageReason) {
  Show(AddFault("SWGR-2", 13.8, 153, 910, {true, 0.5, 20}, {true, 0.5, 19}, {true, 0.6, 16}));
  const QString why = "Not Applicable - " + GetArcFlashCommonMessage(1, 64);
  EXPECT_EQ(Text("Lab_CurrentRA_val"), "N/A");
  EXPECT_EQ(Hint("Lab_CurrentRA_val"), why);
  EXPECT_EQ(Hint("Lab_ClearanceTimeRA_val"), why);
  EXPECT_EQ(Text("Lab_LeeMethodUsed_val"), "No");
}

// The later editions drop the category and the prohibited boundary; the arc rating rows move up.
TEST_F(FrmArcFlashFaultTest, TheEditionDecidesTheRowsShown) {
  const struct {
    int Edition;
    bool Shown;
    std::array<int, 4> Tops;
  } cases[] = {{1, true, {40, 40, 63, 80}}, {3, false, {17, 17, 40, 57}}};
  for (const auto &c : cases) {
    List->SetEdition(c.Edition);
    TFrm_ArcFlashFaultSummary_Main window(nullptr);
    window.ShowFault(AddLowVoltageFault(QStringLiteral("E%1").arg(c.Edition)), "N", "S", "D");
    for (const char *name : {"Lab_HazardRiskCategory", "Lab_HazardRiskCategory_val", "Lab_ProhibitedApproachBoundary",
                             "Lab_ProhibitedApproachBoundary_val"})
      EXPECT_EQ(!window.Label(QLatin1String(name))->isHidden(), c.Shown) << name << " edition " << c.Edition;
    const char *rows[] = {"Lab_MinimumArcRating", "Lab_MinimumArcRating_val", "Lab_ClothingDescription",
                          "Mem_ClothingDescription"};
    for (size_t k = 0; k < 4; ++k)
      EXPECT_EQ(window.findChild<QWidget *>(QLatin1String(rows[k]))->y(), c.Tops[k]) << rows[k] << " edition " << c.Edition;
    EXPECT_EQ(window.Pnl_BoundaryDiagram->Layout().Drawn(TArcFlashBoundaryLayout::Prohibited), c.Shown);
    EXPECT_EQ(window.Pnl_BoundaryDiagram->LegendRect().height(), c.Shown ? 80 : 61);
  }
}

// 0.48 kV switchgear worked by hand: 18.63 J/cm² at 610 mm, boundary 1490 mm; the limited
// approach for a moveable conductor below 750 V is 10 ft (3048 mm), beyond the boundary, so it
// lies at the diagram's end and the boundary at 1490 / 3048 × 600 = 293.
TEST_F(FrmArcFlashFaultTest, TheCalculatorAndTheDiagramOfAWorkedCase) {
  List->SetEdition(1);
  TArcFlashFault &fault = AddLowVoltageFault();
  Show(fault);
  Window().Ed_WorkingDistance->setText("610");
  emit Window().Ed_WorkingDistance->textEdited("610");
  EXPECT_EQ(Window().Ed_IncidentEnergy->text(), "18.63");
  EXPECT_EQ(Window().Lab_CaseDescription->text(), GetArcFlashCommonMessage(1, 88));
  Window().Ed_IncidentEnergy->setText("5");
  emit Window().Ed_IncidentEnergy->textEdited("5");
  EXPECT_NEAR(Window().Ed_WorkingDistance->text().toDouble(), 1490.0, 0.1) << "the boundary energy's distance";
  EXPECT_NEAR(fault.Limited().Mm, 3048, 0.5);
  const TArcFlashBoundaryLayout &layout = Window().Pnl_BoundaryDiagram->Layout();
  EXPECT_EQ(layout.X[TArcFlashBoundaryLayout::Limited], 600);
  EXPECT_EQ(layout.X[TArcFlashBoundaryLayout::ArcFlash], 293);
  EXPECT_TRUE(Window().CalculatorShown());
  QDir().mkpath(sourcepaths::RenderDir());
  Window().resize(1100, 720);
  EXPECT_TRUE(Window().grab().save(QDir(sourcepaths::RenderDir()).filePath("ArcFlashFaultSummary.png")));
  Window().PageControl1->setCurrentWidget(Window().Tab_Detail);
  EXPECT_TRUE(Window().grab().save(QDir(sourcepaths::RenderDir()).filePath("ArcFlashFaultSummaryDetail.png")));
}

// An arcing run that did not clear: every "FNC" value reads "* Fault Not Cleared *", and the
// detail page shows the message instead of the calculator.
TEST_F(FrmArcFlashFaultTest, AFaultNotClearedShowsItsMessageInsteadOfTheCalculator) {
  Show(AddFault("SWGR-2", 13.8, 153, 910, {true, 0.5, 20}, {false, 0.5, 19}, {true, 0.6, 16}));
  EXPECT_FALSE(Window().Cleared());
  EXPECT_EQ(Text("Lab_ClearanceTimeA_val"), "* Fault Not Cleared *");
  EXPECT_EQ(Text("Lab_IncidentEnergy_val"), "* Fault Not Cleared *");
  EXPECT_EQ(Text("Lab_HazardRiskCategory_val"), " X ");
  EXPECT_TRUE(Window().Lab_NotCleared->text().startsWith("The fault at this location is not cleared"));
  EXPECT_FALSE(Window().CalculatorShown());
}

TEST_F(FrmArcFlashFaultTest, OnlyTheResultsWindowOpensTheDetail) {
  TArcFlashFault &fault = AddLowVoltageFault();
  QWidget other;
  EXPECT_EQ(ExceptionText([&] { ShowArcFlashFaultSummary(&other, fault, "N", "S", "D"); }),
            "ShowArcFlashFaultSummary: ACallingForm must be TFrm_ArcFlashResult");
}

// The fault view disables its caller until it closes.
TEST_F(FrmArcFlashFaultTest, TheFaultViewHoldsItsCallerUntilClosed) {
  TArcFlashFault &fault = AddLowVoltageFault();
  QWidget caller;
  TFrm_ArcFlashFaultView view(nullptr);
  view.ShowFault(&caller, fault);
  EXPECT_FALSE(caller.isEnabled());
  EXPECT_EQ(view.findChild<QLabel *>("Lab_BusbarID_val")->text(), "SWGR-1");
  EXPECT_EQ(view.findChild<QLabel *>("Lab_WorkDist_val")->text(), fault.DisplayWorkingDistance().TextUnit);
  EXPECT_TRUE(view.But_OK->isHidden());
  view.But_Cancel->click();
  EXPECT_TRUE(caller.isEnabled());
  // A view the caller owns stays usable while the caller waits.
  TFrm_ArcFlashFaultView owned(&caller);
  owned.ShowFault(&caller, fault);
  EXPECT_FALSE(caller.isEnabled());
  EXPECT_TRUE(owned.isEnabled());
  EXPECT_TRUE(owned.But_Cancel->isEnabled());
}

namespace {

// The worked case (0.48 kV switchgear, 32 mm, 20 kA arcing for 0.1 s) by hand: lg En = −0.555
// − 0.113 + 1.081 lg 20 + 0.0011 × 32, E(D) = 4.184 × 1.5 × En × 0.1 / 0.2 × (610 / D)^1.473,
// and the distance of a category level's energy E_k is 610 × (E(610) / E_k)^(1 / 1.473).
constexpr double HandEnergyAt610 = 18.6323;
constexpr double HandLevelMm[5] = {1489.96, 656.00, 409.85, 189.09, 137.43};
constexpr double HandLevelJoules[5] = {5.0, 16.74, 33.47, 104.6, 167.36};
// The curve reaches 1.1 × the boundary distance; its 47th of 94 points lies halfway.
constexpr double HandReachMm = 1638.96;
constexpr double HandHalfwayJoules = 12.0619;

// The y of the series at x, when a point lies there.
std::optional<double> PointAt(const TLineSeries &series, double x, double tolerance) {
  for (int i = 0; i < series.Count(); ++i)
    if (std::abs(series.XValue(i) - x) <= tolerance)
      return series.YValue(i);
  return std::nullopt;
}

} // namespace

// The energy chart and the category table of the worked case, in metric and US units: the curve
// through the working distance's energy and each level's distance, the dashed level lines across
// the curve's reach, the table's distances, all against the hand-worked figures.
TEST_F(FrmArcFlashFaultTest, TheEnergyChartAndCategoryTableFollowTheModel) {
  const struct {
    bool Imperial;
    double DistanceScale, EnergyScale, AxisTop;
    const char *EnergyHeading, *DistanceHeading;
  } cases[] = {{false, 1.0, 1.0, 180, "E (J/cm²)", "D (mm)"}, {true, 1 / 25.4, 1 / 4.184, 50, "E (cal/cm²)", "D (in.)"}};
  for (const auto &c : cases) {
    List->SetEdition(1);
    TArcFlashFault &fault = AddLowVoltageFault(c.Imperial ? "US" : "SI");
    List->SetDisplayUnits(c.Imperial);
    TFrm_ArcFlashFaultSummary_Main window(nullptr);
    window.ShowFault(fault, "N", "S", "D");
    ASSERT_NE(window.Chart(), nullptr);
    const TChart &chart = *window.Chart();
    EXPECT_EQ(chart.Title, QStringLiteral("Incident Energy at Distance (for \"%1\")").arg(c.Imperial ? "US" : "SI"));
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), c.AxisTop);
    ASSERT_EQ(chart.SeriesCount(), 6) << "the curve and five category levels";
    const TLineSeries &curve = *chart.Series(0);
    EXPECT_FALSE(curve.ShowInLegend);
    EXPECT_EQ(curve.Count(), 94 + 1 + 5);
    const auto near = [&](double mm, double joules, const char *what) {
      const std::optional<double> y = PointAt(curve, mm * c.DistanceScale, 0.001 * mm * c.DistanceScale);
      ASSERT_TRUE(y.has_value()) << what << (c.Imperial ? " US" : " SI");
      EXPECT_NEAR(*y, joules * c.EnergyScale, 0.001 * joules * c.EnergyScale) << what << (c.Imperial ? " US" : " SI");
    };
    near(610, HandEnergyAt610, "working distance");
    near(HandReachMm / 2, HandHalfwayJoules, "halfway");
    for (int k = 0; k < 5; ++k)
      near(HandLevelMm[k], HandLevelJoules[k], "level");
    for (int k = 0; k < 5; ++k) {
      const TLineSeries &level = *chart.Series(k + 1);
      EXPECT_EQ(level.Title, QStringLiteral("Category %1").arg(k));
      EXPECT_EQ(level.LinePen.style(), Qt::DashLine);
      ASSERT_EQ(level.Count(), 3);
      EXPECT_NEAR(level.XValue(2), HandReachMm * c.DistanceScale, 0.002 * HandReachMm * c.DistanceScale);
      EXPECT_NEAR(level.YValue(0), HandLevelJoules[k] * c.EnergyScale, 0.01);
    }
    EXPECT_TRUE(window.CategoryTableShown());
    const QTableWidget &table = *window.Grid_HRCWorkingDistances;
    EXPECT_EQ(table.item(0, 2)->text(), QString::fromUtf8(c.EnergyHeading));
    EXPECT_EQ(table.item(0, 3)->text(), QString::fromUtf8(c.DistanceHeading));
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(table.item(k + 1, 3)->text().toDouble(), HandLevelMm[k] * c.DistanceScale, 0.1) << k;
      EXPECT_EQ(table.item(k + 1, 0)->background().color(), ColourToQColor(ArcFlashLevelColours[size_t(k)]));
    }
    EXPECT_EQ(window.Gb_HRCWorkingDistances->title(), QStringLiteral("Working Distances (for \"%1\")").arg(c.Imperial ? "US" : "SI"));
  }
  // The later editions draw the curve alone and show no table.
  List->SetEdition(3);
  List->SetDisplayUnits(false);
  TFrm_ArcFlashFaultSummary_Main later(nullptr);
  later.ShowFault(AddLowVoltageFault("E3"), "N", "S", "D");
  EXPECT_EQ(later.Chart()->SeriesCount(), 1);
  EXPECT_FALSE(later.CategoryTableShown());
}

// The calculator's cross lines: silver at the typed distance and its energy, the vertical one
// only while the distance lies on the chart's distance axis.
TEST_F(FrmArcFlashFaultTest, TheCalculatorMarksItsValuesOnTheChart) {
  List->SetEdition(3);
  Show(AddLowVoltageFault());
  TChart &chart = *Window().Chart();
  const auto column = [&](double mm) {
    Window().Ed_WorkingDistance->setText(QString::number(mm));
    emit Window().Ed_WorkingDistance->textEdited(Window().Ed_WorkingDistance->text());
    const QImage image = chart.ToImage(QSize(600, 400));
    // Above the curve, at an energy no line of the chart reaches.
    const int x = chart.BottomAxis().CalcPosPoint(mm), y = chart.LeftAxis().CalcPosPoint(150);
    return image.pixelColor(x, y);
  };
  EXPECT_EQ(column(610), ColourToQColor(clSilver));
  EXPECT_EQ(Window().Ed_IncidentEnergy->text(), "18.63");
  const double beyond = chart.BottomAxis().Maximum() + 100;
  Window().Ed_WorkingDistance->setText(QString::number(beyond));
  emit Window().Ed_WorkingDistance->textEdited(Window().Ed_WorkingDistance->text());
  const QImage image = chart.ToImage(QSize(600, 400));
  const int right = chart.BottomAxis().CalcPosPoint(chart.BottomAxis().Maximum());
  EXPECT_NE(image.pixelColor(right, chart.LeftAxis().CalcPosPoint(150)), ColourToQColor(clSilver));
}

// The tool bar's own commands, and the status label showing the hint under the mouse.
TEST_F(FrmArcFlashFaultTest, TheToolBarAndTheStatusHint) {
  Show(AddFault("SWGR-2", 13.8, 153, 910, {true, 0.5, 20}, {true, 0.5, 19}, {true, 0.6, 16}));
  QStringList texts;
  for (QAction *action : Window().ToolBar1->actions())
    if (auto *button = qobject_cast<QToolButton *>(Window().ToolBar1->widgetForAction(action)); button && !action->isSeparator())
      texts << button->text();
  EXPECT_EQ(texts, QStringList({"Configure Study Options", "Print...", "Print Preview...", "Select Printer", "Help"}));
  QLabel *reduced = Window().Label("Lab_CurrentRA_val");
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(reduced, &enter);
  EXPECT_EQ(Window().Lab_Hint->text(), "Not Applicable - " + GetArcFlashCommonMessage(1, 64));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(reduced, &leave);
  EXPECT_EQ(Window().Lab_Hint->text(), "");
}

// A location not cleared: no chart or table; its message fades to red while the detail page
// shows and loses the colour when the page is left.
TEST_F(FrmArcFlashFaultTest, TheNotClearedMessageFadesInOnTheDetailPage) {
  Show(AddFault("SWGR-2", 13.8, 153, 910, {true, 0.5, 20}, {false, 0.5, 19}, {true, 0.6, 16}));
  EXPECT_EQ(Window().Chart(), nullptr);
  EXPECT_FALSE(Window().CategoryTableShown());
  EXPECT_FALSE(Window().Fader->Running());
  Window().PageControl1->setCurrentWidget(Window().Tab_Detail);
  ASSERT_TRUE(Window().Fader->Running());
  EXPECT_EQ(Window().Fader->Control(), Window().Lab_NotCleared);
  for (int step = 0; step < 255; ++step)
    Window().Fader->Step();
  EXPECT_FALSE(Window().Fader->Running());
  EXPECT_TRUE(Window().Lab_NotCleared->autoFillBackground());
  // The last of the 255 steps lies within a step of red.
  const QColor faded = Window().Lab_NotCleared->palette().color(QPalette::Window);
  EXPECT_EQ(faded.red(), 255);
  EXPECT_LE(faded.green(), 2);
  EXPECT_LE(faded.blue(), 2);
  Window().PageControl1->setCurrentWidget(Window().Tab_Parameters);
  EXPECT_FALSE(Window().Lab_NotCleared->autoFillBackground());
  EXPECT_EQ(Window().Fader->Control(), nullptr);
}
