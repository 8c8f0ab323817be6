#include "diagram/NetDiagWin.h"

#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QAction>

namespace {

class NetDiagWinGreyOutTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    FedFixtureNetwork();
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }
  bool Grey(int32_t tc, int32_t seq) const {
    return (Window->Headers().FindElement(tc, seq)->DisplayFlags & dfGreyedOut) != 0;
  }
  TNetDiagWin *Window = nullptr;
};

TEST_F(NetDiagWinGreyOutTest, AskingForEnergisationShowsTheAreasAndTogglingHidesThem) {
  ASSERT_FALSE(Window->IsolatedAreasShown());
  Window->ClearChangeFlags();
  EXPECT_FALSE(Window->IsElementEnergised(tcBusbar, 2)); // beyond the open switch
  EXPECT_TRUE(Window->IsolatedAreasShown());
  EXPECT_TRUE(Main->Command("SBut_IsolatedAreas")->isChecked());
  EXPECT_EQ(Window->ChangeFlags() & 1, 1);
  EXPECT_TRUE(Window->IsElementEnergised(tcBusbar, 1));
  EXPECT_TRUE(Window->IsElementEnergised(tcInductionMachine, 1));
  EXPECT_TRUE(Grey(tcLine, 1));
  EXPECT_FALSE(Window->IsElementDeenergised(99, 1)); // no such element

  // Closing the switch and refreshing feeds busbar 2 through the line.
  const_cast<TElementHeaderRec *>(Window->Headers().FindElement(tcSwitch, 1))->SymbolVariant = 1;
  Window->RefreshGreyOut(false);
  EXPECT_FALSE(Grey(tcBusbar, 2));
  EXPECT_FALSE(Grey(tcLine, 1));

  Window->ToggleIsolatedAreas();
  EXPECT_FALSE(Window->IsolatedAreasShown());
  EXPECT_FALSE(Main->Command("SBut_IsolatedAreas")->isChecked());
  for (int i = 0; i < Window->Headers().Count(); ++i)
    EXPECT_FALSE(Window->Headers().GetItem(i)->DisplayFlags & dfGreyedOut);
  Window->SetIsolatedAreasShown(false); // already hidden: nothing changes
  EXPECT_FALSE(Window->IsolatedAreasShown());
}

} // namespace
