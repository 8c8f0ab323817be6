/*
 * Draws cable withstand curves on a chart, once from incomplete library data and once from a curve
 * whose ownership passes to the chart.
 */
#include "protection/models/charts/CharacteristicCharts.h"

#include "platform/charts/Chart.h"
#include "platform/charts/ChartSeries.h"
#include "protection/models/core/WithstandCurve.h"
#include "tests/support/CableLibraryRow.h"

#include <gtest/gtest.h>

#include <memory>

using CharacteristicChartsTest = CableLibraryRowTest;

TEST_F(CharacteristicChartsTest, IncompleteLibraryDataLeaveTheCurveUndefinedAndTheChartDisabled) {
  // This one zero value is enough to leave the curve undefined, and drawing it then disables the
  // chart.
  Set("REALVAL18", 0);
  TWithstandCurve_Cable cable;
  cable.LoadLibraryData(*Row);
  EXPECT_FALSE(cable.Defined);
  TChart chart;
  DrawWithstandOnChart(cable, chart);
  EXPECT_FALSE(chart.isEnabled());
}

TEST_F(CharacteristicChartsTest, ReportChartKeepsAHandedOverCurveForEveryDrawing) {
  auto cable = std::make_shared<TWithstandCurve_Cable>();
  cable->LoadLibraryData(*Row);
  cable->SelectRating(3);
  // A weak pointer watches the curve without keeping it alive. After the move the chart must hold
  // it, since later drawings still use it, and release it when destroyed.
  const std::weak_ptr<TWithstandCurve> watch = cable;
  auto chart = std::make_unique<TChart>();
  chart->ToImage(QSize(400, 300));
  HandWithstandToChart(std::move(cable), *chart);
  EXPECT_TRUE(chart->isEnabled());
  EXPECT_EQ(chart->Series(0)->Count(), 50);
  EXPECT_EQ(chart->Series(1)->Count(), 2);
  // Two drawings (a preview page and a resize) after the caller let go of the curve.
  chart->ToImage(QSize(400, 300));
  chart->ToImage(QSize(640, 480));
  EXPECT_FALSE(watch.expired());
  chart.reset();
  EXPECT_TRUE(watch.expired());
}
