#include "diagram/NetDiagWin.h"

#include "network/core/ElementColl.h"
#include "tests/support/DiagramWindowFixture.h"

namespace {

using NetDiagWinServicesTest = OpenDiagramWindowTest;

TEST_F(NetDiagWinServicesTest, GraphicFlagsAreTheHeadersHighlightOrMinusOne) {
  Window->SetElementHighlight(tcBusbar, 1, dfFlashElement);
  const_cast<TElementHeaderRec *>(Window->Headers().FindElement(tcBusbar, 1))->DisplayFlags |= dfGreyedOut;
  EXPECT_EQ(Window->GetGraphicFlags(tcBusbar, 1), dfGreyedOut | dfFlashElement);
  EXPECT_EQ(Window->GetGraphicFlags(tcBusbar, 9), -1);
}

TEST_F(NetDiagWinServicesTest, TheBusbarListIsRefilledInPlace) {
  const TSeqNoList &first = Window->BuildBusbarSeqNoList();
  ASSERT_EQ(first.Count(), 2);
  EXPECT_EQ(std::pair(first.GetItem(0), first.GetItem(1)), std::pair(1, 2));
  const TSeqNoList &second = Window->BuildBusbarSeqNoList();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.Count(), 2);
}

// Only a live synchronous machine that is not a grid infeed and has the simple model counts.
TEST_F(NetDiagWinServicesTest, SimpleSynchronousMachinesLeaveOutGridInfeeds) {
  EXPECT_FALSE(Window->NetworkHasSimpleSyncMachines());
  AddElement(tcSynchronousMachine, 1, "G1", {{"INTVAL4", GridInfeedVariant}, {"INTVAL6", 1}, {"CONTROL", 0}});
  AddElement(tcSynchronousMachine, 2, "G2", {{"INTVAL4", 0}, {"INTVAL6", 1}, {"CONTROL", -1}});
  AddElement(tcSynchronousMachine, 3, "G3", {{"INTVAL4", 0}, {"INTVAL6", 0}, {"CONTROL", 0}});
  EXPECT_FALSE(Window->NetworkHasSimpleSyncMachines());
  AddElement(tcSynchronousMachine, 4, "G4", {{"INTVAL4", 0}, {"INTVAL6", 1}, {"CONTROL", 0}});
  EXPECT_TRUE(Window->NetworkHasSimpleSyncMachines());
  EXPECT_TRUE(Window->NetworkHasInductionMachines());
}

} // namespace
