#include "diagram/NetDiagWin.h"

#include "network/core/ElementColl.h"
#include "shell/StudyEntryPoints.h"
#include "platform/tables/Field.h"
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

// Each machine of the table alone in the state: its state (INTVAL1), variant (INTVAL4),
// simple model (INTVAL6) and its library record's model kind (INTVAL3).
TEST_F(NetDiagWinServicesTest, MachinesOfLibraryKindFourCountByStateVariantAndModel) {
  struct TCase {
    const char *Name;
    int State, Variant, Simple, LibraryKind;
    bool Any, Selected;
  };
  const TCase cases[] = {
      {"running simple machine", 1, 0, 1, 4, true, true},
      {"available machine, full model", 2, 0, 0, 4, true, false},
      {"running grid infeed", 1, GridInfeedVariant, 1, 4, true, true},
      {"available grid infeed", 2, GridInfeedVariant, 1, 4, false, false},
      {"machine out of service", 0, 0, 1, 4, false, false},
      {"machine of another kind", 1, 0, 1, 3, false, false},
  };
  int seq = 0;
  for (const TCase &c : cases) {
    ++seq;
    const int32_t key = AddLibraryRecord(seq, tcSynchronousMachine, 0, {{"INTVAL3", c.LibraryKind}});
    AddElement(tcSynchronousMachine, seq, QStringLiteral("G%1").arg(seq),
               {{"INTVAL1", c.State}, {"INTVAL4", c.Variant}, {"INTVAL6", c.Simple}, {"KEY1LIB", 1}, {"KEY1CODE", key}});
    Window->ReopenLibraries();
    EXPECT_EQ(Window->NetworkHasMachineType4(), c.Any) << c.Name;
    EXPECT_EQ(Window->NetworkHasMachineType4Selected(), c.Selected) << c.Name;
    ed->Refresh();
    ASSERT_TRUE(ed->FindKey({Net, State, tcSynchronousMachine, seq, 0, 0}));
    ed->Edit();
    ed->FieldByName("CONTROL").SetAsInteger(-1);
    ed->Post();
  }
  // A deleted machine is passed over even when its key cannot be found.
  EXPECT_FALSE(Window->NetworkHasMachineType4());
}

TEST_F(NetDiagWinServicesTest, AMachineKeyMissingFromTheLibraryIsAnError) {
  AddLibraryRecord(1, tcSynchronousMachine, 0, {{"INTVAL3", 4}});
  AddElement(tcSynchronousMachine, 1, "G1", {{"INTVAL1", 1}, {"KEY1LIB", 1}, {"KEY1CODE", (7 << 16) | 1}});
  Window->ReopenLibraries();
  EXPECT_THROW(Window->NetworkHasMachineType4(), std::exception);
}

TEST_F(NetDiagWinServicesTest, TheVoltageProfileReportOpensOnlyOverTransientResults) {
  std::vector<int> opened;
  SetStudyEntryPoint("ShowTransientBusbarVoltageProfileReport",
                     [&opened](TShellDiagramWindow &, int seq, int) { opened.push_back(seq); });
  DiagramWindowHooks().ShowResults = [](TNetDiagWin &, int, int, int) {};
  for (const auto &[type, seq] : {std::pair{stLoadflow, 1}, {0, 0}, {stTransientStability, 4}}) {
    Window->ShowResults(type, seq, 0);
    const TStudyEntryPoint *entry = FindStudyEntryPoint("ShowBusbarVoltageProfileReport");
    ASSERT_NE(entry, nullptr);
    (*entry)(*Window, 0, 0);
  }
  SetStudyEntryPoint("ShowTransientBusbarVoltageProfileReport", nullptr);

  EXPECT_EQ(opened, std::vector<int>{4});
  Window->ShowBusbarVoltageProfileReport();
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("transient busbar voltage profile report"));
}

} // namespace
