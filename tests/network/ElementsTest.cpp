#include "network/Elements.h"

#include "network/core/HotspotCollection.h"
#include "tests/support/ElementHandlerFixture.h"

namespace {

// The rows and records of network 12, state 3, with base handlers for the kinds used.
class ElementsTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    UseHandlers({{tcLine, Base()}, {tcSwitch, Base()}, {tcProtectionDevice, Base()}});
  }
};

} // namespace

TEST_F(ElementsTest, ControllersThatReferToAnElementAreFound) {
  TDrawElementRec &avr = Element(tcSynchronousMachine, 1, "G1", {{"INTVAL10", 4}, {"INTVAL9", 202}});
  avr.AvrFlag = 1;
  TDrawElementRec &governor = Element(tcSynchronousMachine, 2, "G2", {{"INTVAL18", 5}, {"INTVAL17", 7}});
  governor.GovernorFlag = 1;
  TDrawElementRec &shunt = Element(tcShunt, 1, "SH1", {{"INTVAL5", 9}, {"INTVAL6", 41}});
  shunt.ModelKind = 22;
  Element(tcShunt, 2, "SH2", {{"INTVAL5", 6}, {"INTVAL6", 301}}); // not a controlled shunt
  struct TCase {
    const char *Name;
    const TControllerColumns &Columns;
    TElementKeyRec Key;
    QString Expected;
  };
  const TCase cases[] = {
      {"AVR on a line end", BranchControllerColumns, {tcLine, 4}, "an AVR attached to synchronous machine with ID G1"},
      {"AVR names another number", BranchControllerColumns, {tcLine, 5}, ""},
      {"governor on a motor", OneBusbarControllerColumns, {tcInductionMachine, 5}, "a governor attached to synchronous machine with ID G2"},
      {"governor type is the motor's own code only", OneBusbarControllerColumns, {tcSynchronousMachine, 5}, ""},
      {"controlled shunt on a transformer winding", BranchControllerColumns, {tcTransformer, 9}, "a controlled shunt with ID SH1"},
      {"a plain shunt refers to nothing", BranchControllerColumns, {tcCable, 6}, ""},
      {"a busbar's type never matches", BranchControllerColumns, {tcBusbar, 9}, ""},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(FindControllerReference(c.Columns, c.Key, Net, State, drawn), c.Expected) << c.Name;
}

TEST_F(ElementsTest, DeletingAnElementTakesItsDevicesAtBothEnds) {
  Element(tcLine, 1, "L1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
  Element(tcSwitch, 1, "S1", {{"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}});
  Element(tcSwitch, 2, "S2", {{"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"BUSBAR1", 2}});
  Element(tcProtectionDevice, 1, "P1", {{"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"BUSBAR1", 2}});
  Element(tcSwitch, 3, "S3", {{"PARENTTC", tcLine}, {"PARENTSEQ", 7}, {"BUSBAR1", 1}}); // another line's
  ASSERT_TRUE(DeleteWithDependents({tcSwitch, tcProtectionDevice}, {tcLine, 1}, *ed, *gr, headers, drawn, hotspots));
  EXPECT_EQ(drawn.Count(), 1);
  EXPECT_NE(drawn.FindElement(tcSwitch, 3), nullptr);
  EXPECT_EQ(headers.Count(), 1);
  EXPECT_EQ(hotspots.Count(), 1);
  for (auto [tc, seq] : {std::pair{tcLine, 1}, {tcSwitch, 1}, {tcSwitch, 2}, {tcProtectionDevice, 1}})
    EXPECT_EQ(EdState(tc, seq).first, -1) << tc << " " << seq;
  EXPECT_EQ(EdState(tcSwitch, 3).first, 0);
}

TEST_F(ElementsTest, HiddenChildIsLeftAndAKindWithoutHandlerFails) {
  Element(tcLine, 1, "L1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
  Element(tcSwitch, 1, "S1", {{"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}});
  headers.FindElement(tcSwitch, 1)->SymbolHidden = 1;
  Element(tcTapChanger, 1, "T1", {{"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"BUSBAR1", 2}});
  EXPECT_TRUE(DeleteChildrenOfType(tcSwitch, 1, {tcLine, 1}, *ed, *gr, headers, drawn, hotspots));
  EXPECT_NE(drawn.FindElement(tcSwitch, 1), nullptr);
  EXPECT_FALSE(DeleteChildrenOfType(tcTapChanger, 2, {tcLine, 1}, *ed, *gr, headers, drawn, hotspots));
  EXPECT_FALSE(DeleteWithDependents({}, {tcLine, 9}, *ed, *gr, headers, drawn, hotspots));
}
