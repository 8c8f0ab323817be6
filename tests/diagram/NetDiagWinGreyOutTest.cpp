#include "diagram/NetDiagWin.h"

#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QAction>

namespace {

// A box that reads a machine's subtype as the generator handler does (10 for a grid infeed).
class TBoxMachine : public TBoxElement {
public:
  using TBoxElement::TBoxElement;
  void ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) override {
    TBoxElement::ReadTypeFields(rec, ed, gr);
    rec.Subtype = ed.FieldByName("INTVAL4").AsInteger();
  }
};

// The fixture network fed by a grid infeed on busbar 1; switch 1 on line 1 at busbar 1 is
// open (its row gives no state).
class NetDiagWinGreyOutTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    const TMaker box = [](int32_t code) { return std::make_unique<TBoxElement>(code); };
    UseHandlers({{tcBusbar, box},
                 {tcLine, box},
                 {tcSwitch, box},
                 {tcInductionMachine, box},
                 {tcProtectionDevice, box},
                 {tcSynchronousMachine, [](int32_t code) { return std::make_unique<TBoxMachine>(code); }}});
    FixtureNetwork();
    AddElement(tcSynchronousMachine, 1, "G1", {{"BUSBAR1", 1}, {"INTVAL4", 10}});
    AddGraphics(tcSynchronousMachine, 1, {300, 300}, {{310, 240}, {310, 260}});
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
