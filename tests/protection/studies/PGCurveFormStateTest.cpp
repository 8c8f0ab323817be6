#include "protection/studies/PGCurveFormState.h"

#include "protection/models/core/InfoBox.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/PgDiscriminationBox.h"
#include "protection/studies/PGText.h"
#include "tests/support/FixedPlotGrid.h"

#include <gtest/gtest.h>

// The state keeps copies: the graph's own texts and boxes may go with the window.
TEST(PGCurveFormState, StoringKeepsCopiesOfWhatTheGraphShowsAndClearingLetsGo) {
  TpgCurveFormState state;
  EXPECT_FALSE(state.Held);
  TFixedPlotGrid plot;
  plot.Grid.ReferencekV = 11;
  plot.Grid.AxisUnits = 1;
  plot.Grid.GridStyle = 1;
  plot.Grid.SetAxisLimits(1, 5, -1, 2);
  TpgGridTextPlot textPlot(plot.Grid);
  TpgDiscriminationBoxColl discrimination;
  {
    TpgTextColl texts;
    auto text = std::make_unique<TpgText>(&textPlot);
    text->Rec.Text = QStringLiteral("Note");
    text->Rec.X = 250;
    texts.Add(std::move(text));
    TpgInfoBox box(TpgInfoBox::KindCurve);
    box.Identity = {4, 0, 0};
    box.Visible = false;
    TpgInfoBoxColl infos(&plot.Grid);
    infos.AddBox(&box);
    state.Store(discrimination, texts, QStringLiteral("Feeder 3"), 7, plot.Grid, infos, {1, 2, 3, 4, 5},
                {10, 20, 30, 40, 50});
  }
  EXPECT_TRUE(state.Held);
  EXPECT_EQ(state.GraphName, "Feeder 3");
  EXPECT_EQ(state.GraphSeq, 7);
  EXPECT_EQ(state.ReferencekV, 11);
  EXPECT_EQ(state.ScientificUnits, 1);
  EXPECT_EQ(state.EnhancedGrid, 1);
  EXPECT_EQ(state.LowestCurrentDecade, 1);
  EXPECT_EQ(state.HighestCurrentDecade, 5);
  EXPECT_EQ(state.LowestTimeDecade, -1);
  EXPECT_EQ(state.HighestTimeDecade, 2);
  EXPECT_EQ(state.LoadLines[4], 5);
  EXPECT_EQ(state.FaultLines[0], 10);
  ASSERT_EQ(state.Texts->Count(), 1);
  EXPECT_EQ(state.Texts->GetText(0)->Rec.Text, "Note");
  EXPECT_EQ(state.Texts->GetText(0)->Rec.X, 250);
  ASSERT_EQ(state.InfoBoxes->Count(), 1);
  EXPECT_EQ(state.InfoBoxes->GetInfoBox(0)->Identity, (TpgInfoBoxUniqueCode{4, 0, 0}));
  EXPECT_FALSE(state.InfoBoxes->GetInfoBox(0)->Visible);

  // The stored boxes go back onto a graph opened again.
  TpgInfoBox reopened(TpgInfoBox::KindCurve);
  reopened.Identity = {4, 0, 0};
  TpgInfoBoxColl infos(&plot.Grid);
  infos.AddBox(&reopened);
  infos.ApplyStates(*state.InfoBoxes);
  EXPECT_FALSE(reopened.Visible);

  state.Clear();
  EXPECT_FALSE(state.Held);
  EXPECT_EQ(state.Texts->Count(), 0);
  EXPECT_EQ(state.InfoBoxes->Count(), 0);
  EXPECT_EQ(state.ReferencekV, 0);
  EXPECT_EQ(state.LoadLines[4], 0);
}
