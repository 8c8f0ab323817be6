#include "studies/TransientResultsLoad.h"

#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "tests/support/ResultsLoadingFixture.h"

#include <gtest/gtest.h>

namespace {

using TState = std::array<int, 4>;

class TransientResultsLoadTest : public ResultsLoadingTest {
protected:
  void SetUp() override {
    ResultsLoadingTest::SetUp();
    WriteTestCatalogue(Root(), "60\t13004\t301\tP#\n"
                               "600\t13004\t301\tMW\n"
                               "60\t13004\t309\tT#\n"
                               "60\t13004\t401\tP#\n"
                               "60\t13004\t16\tFault\n");
  }
  void LoadTransient() {
    Window.SwitchStates.clear();
    Load(stTransientStability);
  }
};

TEST_F(TransientResultsLoadTest, ConnectionsSetTheSwitchesAtTheElementsEnds) {
  Select({{4, 1, 1}});
  Result(tcBusbar, 1, {{"CONNECTION", 0}});
  Result(tcCable, 2, {{"CONNECTION", 1}});
  Result(tcCable, 3, {{"CONNECTION", -1}});
  Result(tcLine, 4, {{"CONNECTION", 2}});
  Result(tcSeriesElement, 5, {{"CONNECTION", 3}});
  Result(42, 6, {{"CONNECTION", 0}});
  // Motor items are not chosen: its switch follows the stored state all the same.
  Result(tcInductionMachine, 7, {{"CONNECTION", 1}});
  Result(tcBusSection, 8, {{"CONNECTION", 1}});
  Result(tcBusSection, 9, {{"CONNECTION", -1}});
  LoadTransient();
  // Rows come in key order; a busbar has no switch of its own, and no state is no change.
  EXPECT_EQ(Window.SwitchStates, (std::vector<TState>{{tcLine, 4, 1, 0},
                                                      {tcLine, 4, 2, 1},
                                                      {tcCable, 2, 1, 1},
                                                      {tcCable, 2, 2, 0},
                                                      {tcInductionMachine, 7, 1, 1},
                                                      {tcBusSection, 8, 0, 1},
                                                      {tcSeriesElement, 5, 1, 1},
                                                      {tcSeriesElement, 5, 2, 1},
                                                      {42, 6, 1, 0}}));
}

TEST_F(TransientResultsLoadTest, FlagsAndDirectionsOfEachKind) {
  Select({{4, 7, 1}, {4, 8, 1}, {4, 142, 1}, {4, 9, 1}, {4, 15, 1}, {4, 1, 1}});
  Window.Options.DirectionArrows = true;
  Element(tcSynchronousMachine, 3, {{"INTVAL4", 10}});
  Element(tcSynchronousMachine, 4, {{"INTVAL4", 0}});
  const TValues reversedAndOverloaded{{"INTVAL1", -1}, {"INTVAL2", 1}, {"CONNECTION", -1}};
  Result(tcBusbar, 1, {{"INTVAL1", 1}});
  Result(tcInductionMachine, 2, reversedAndOverloaded);
  Result(tcSynchronousMachine, 3, reversedAndOverloaded);
  Result(tcSynchronousMachine, 4, reversedAndOverloaded);
  Result(tcShunt, 5, reversedAndOverloaded);
  Result(tcWindTurbineGenerator, 6, reversedAndOverloaded);
  LoadTransient();
  struct Expected {
    int TypeCode, SeqNo, Flags, Direction;
    const char *Line;
  } expected[] = {
      {tcBusbar, 1, 1, 0, "1.25"},
      {tcInductionMachine, 2, 1, -1, "-1.25"},
      {tcSynchronousMachine, 3, 1, 1, "-1.25"}, // a grid infeed
      {tcSynchronousMachine, 4, 1, 1, "-1.25"},
      {tcShunt, 5, 1, -1, "-1.25"},
      {tcWindTurbineGenerator, 6, 0, 1, "-1.25"}, // never flagged
  };
  ASSERT_EQ(Window.Sent.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(testing::Message() << "type code " << expected[i].TypeCode);
    EXPECT_EQ(Window.Sent[i].TypeCode, expected[i].TypeCode);
    EXPECT_EQ(Window.Sent[i].SeqNo, expected[i].SeqNo);
    EXPECT_EQ(Window.Sent[i].Flags(), expected[i].Flags);
    EXPECT_EQ(Window.Sent[i].Direction(), expected[i].Direction);
    EXPECT_EQ(Window.Sent[i].Lines, QStringList{expected[i].Line});
  }
}

// Both ends' lines, "#" the end number; item 9 reads REALVAL17 at both ends, 10 and 11
// REALVAL19 and REALVAL20; a value the study could not give shows the symbol alone.
TEST_F(TransientResultsLoadTest, BranchEndsAndWindings) {
  Window.Options.IncludeSymbols = true;
  Window.Options.IncludeUnits = true;
  Select({{4, 3, 1}, {4, 3, 5}, {4, 3, 9}, {4, 3, 10}, {4, 3, 11}, {4, 4, 1}, {4, 4, 8}});
  Result(tcCable, 1, {{"INTVAL3", 1}, {"CONNECTION", -1}});
  Result(tcCable, 2, {{"REALVAL1", ResultValueMarker}, {"CONNECTION", -1}});
  Result(42, 3, {{"INTVAL2", 1}, {"CONNECTION", -1}});
  LoadTransient();
  ASSERT_EQ(Window.Sent.size(), 5u);
  EXPECT_EQ(Window.Sent[0].Lines, (QStringList{"P1: 1.25 MW", "5.25", "T1: 17.25", "19.25", "20.25"}));
  EXPECT_EQ(Window.Sent[0].Flags(), 1);
  EXPECT_EQ(Window.Sent[1].Lines, (QStringList{"P2: 9.25 MW", "13.25", "T2: 17.25", "19.25", "20.25"}));
  EXPECT_EQ(Window.Sent[1].Index(), 1);
  EXPECT_EQ(Window.Sent[2].Lines.first(), "P1: ");
  EXPECT_EQ(Window.Sent[4].TypeCode, 42);
  EXPECT_EQ(Window.Sent[4].Lines, (QStringList{"P2: 1.25", "8.25"}));
  EXPECT_EQ(Window.Sent[4].Flags(), 1);
}

TEST_F(TransientResultsLoadTest, SummaryItemsAndTheFaultType) {
  Select({{4, 0, 1}, {4, 0, 15}, {4, 0, 16}});
  Window.Options.IncludeSymbols = true;
  Window.FaultType = 4;
  const QString summary = WorkingTableName(TNetworkTableKind::SR, Net, 0);
  Working().CreateTable(summary, WorkingTableSchema(TNetworkTableKind::SR), true);
  TTable row(Working(), summary);
  row.Open();
  row.Append();
  row.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(0.5);
  row.FieldByName(QStringLiteral("REALVAL15")).SetAsFloat(2.0);
  QStringList names, values;
  const auto loader = MakeResultsLoad(stTransientStability, Window);
  loader->LoadSummaryResults(row, names, values);
  EXPECT_EQ(loader->GetStudyName(), "Transient");
  EXPECT_EQ(values, (QStringList{"0.5", "2", "3ph Fault"}));
  EXPECT_EQ(names.last(), "Fault: ");
}

} // namespace

#include "diagram/NetDiagWin.h"
#include "tests/support/SampleLoadFlow.h"

namespace {

// A stored transient stage on the shipped sample: CAB-B's breaker CB-B sits at its first end
// (PRIMARY), the bus section joins the two substations.
class SampleTransientTest : public SampleLoadFlowTest {
protected:
  void Row(TNetworkTableKind kind, int typeCode, int seqNo, int connection) {
    TTable t(QString(WorkingDBAlias), WorkingTableName(kind, SampleNet, SampleState));
    t.Open();
    t.Append();
    for (const auto &[name, value] : std::initializer_list<std::pair<const char *, int>>{
             {"NETID", SampleNet}, {"STATEID", SampleState}, {"STUDYTYPE", stTransientStability}, {"STUDYSEQ", 9},
             {"STUDYSTAGE", 0}, {"RECTYPE", 0}})
      t.FieldByName(QString::fromLatin1(name)).SetAsInteger(value);
    if (kind == TNetworkTableKind::ER) {
      t.FieldByName(QStringLiteral("TYPECODE")).SetAsInteger(typeCode);
      t.FieldByName(QStringLiteral("SEQNO")).SetAsInteger(seqNo);
      t.FieldByName(QStringLiteral("PHASE")).SetAsInteger(0);
      t.FieldByName(QStringLiteral("CONNECTION")).SetAsInteger(connection);
    }
    t.Post();
  }
  static int State(const TNetDiagWin &window, int typeCode, int seqNo) {
    return window.Headers().FindElement(typeCode, seqNo)->SymbolVariant;
  }
};

TEST_F(SampleTransientTest, TheStageDrawsItsSwitchStatesUntilTheDisplayGoes) {
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  const int breaker = State(*window, tcSwitch, 3), pillarSwitch = State(*window, tcSwitch, 1);
  ASSERT_EQ(breaker & 1, 1);
  Row(TNetworkTableKind::SR, 0, 0, 0);
  Row(TNetworkTableKind::ER, tcCable, 1, 2);  // end 1 disconnected, end 2 connected
  Row(TNetworkTableKind::ER, tcCable, 2, -1); // no state stored
  Row(TNetworkTableKind::ER, tcBusSection, 1, 0);
  window->ShowResults(stTransientStability, 9, 0);
  EXPECT_EQ(State(*window, tcSwitch, 3), breaker & ~1);
  EXPECT_EQ(State(*window, tcSwitch, 1), pillarSwitch);
  EXPECT_EQ(State(*window, tcBusSection, 1), 0);
  // Taking the display off restores the drawn states.
  window->ClearDiagramResults(true);
  EXPECT_EQ(State(*window, tcSwitch, 3), breaker);
  EXPECT_EQ(State(*window, tcBusSection, 1), 1);
}

} // namespace
