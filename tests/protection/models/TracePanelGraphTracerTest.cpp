/*
 * Ties a graph to a trace strip through a tracer object and follows one trace from menu item to
 * label. The graph is drawn once so that its points have screen positions; then TraceClick starts
 * the strip, which asks for its points and receives them through the tracer. The tie lasts as long
 * as the tracer, and the final checks run after it is gone.
 */
#include "protection/models/TracePanelGraphTracer.h"

#include "protection/models/TracePanel.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/EventLoopWait.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// The graph of a three-point block traced through the strip below it: the strip gets the
// block's points from the graph and walks them; unchecking the item hides the strip.
TEST(TracePanelGraphTracer, TheStripWalksThePointsTheGraphHandsOver) {
  QWidget owner;
  auto *layout = new QVBoxLayout(&owner);
  auto *panel = new QWidget(&owner);
  layout->addWidget(panel, 1);
  owner.resize(500, 450);
  TqvMPGraphBox *graph = TqvMPGraphBox::CreateWithAxes(panel, QStringLiteral("Time (s)"), QStringLiteral("Current (A)"));
  TMpCurveBlock block;
  for (const auto &[x, y] : {std::pair{2.0f, 100.0f}, {5.0f, 10.0f}, {20.0f, 2.0f}}) {
    block.X[block.Count] = x;
    block.Y[block.Count] = y;
    ++block.Count;
  }
  graph->SetMPData(&block);
  TTracePanel panelTrace(&owner, graph->PaintBox(), nullptr);
  owner.show();
  graph->PaintBox()->resize(400, 300);
  {
    // Laid out as its paint event lays it out.
    QImage screen(graph->PaintBox()->size(), QImage::Format_RGB32);
    // Drawing sets the plot rectangle that the hand-over relies on. The inner scope ends the
    // painter before its image goes.
    QPainter painter(&screen);
    graph->Draw(painter, false, 1);
  }
  {
    TTracePanelGraphTracer tracer(panelTrace, *graph);
    // TraceClick acts on the item's state, so the tick is set first: ticked starts the trace,
    // unticked hides the strip.
    graph->TraceItem()->setChecked(true);
    graph->TraceClick();
    // The points arrive from the event loop some time after the click, so the test has to wait for
    // them.
    WaitUntil([&panelTrace] { return panelTrace.Points().Count() != 0; }, 5000);
    ASSERT_EQ(panelTrace.Points().Count(), 3);
    EXPECT_TRUE(panelTrace.Strip()->isVisible());
    // Indexes start at 0, so point 1 is the middle one, X = 5 and Y = 10, while the label "Plot
    // Point: 1" counts from 1.
    EXPECT_EQ(panelTrace.Points().GetPoint(1)->Current, 5);
    EXPECT_EQ(panelTrace.Points().GetPoint(1)->Time, 10);
    EXPECT_TRUE(graph->PlotRect().contains(panelTrace.Points().GetPoint(1)->X, panelTrace.Points().GetPoint(1)->Y));
    EXPECT_EQ(panelTrace.PointLabel()->text(), "Plot Point: 1");
    graph->TraceItem()->setChecked(false);
    graph->TraceClick();
    EXPECT_FALSE(panelTrace.Strip()->isVisible());
  }
  EXPECT_FALSE(panelTrace.OnNeedData) << "the strip no longer asks a graph it is not tied to";
  graph->TraceItem()->setChecked(true);
  // With the tracer destroyed, a click on the ticked item reaches no strip and must do nothing.
  EXPECT_NO_THROW(graph->TraceClick());
  EXPECT_FALSE(panelTrace.Strip()->isVisible());
}
