#include "studies/FaultResultsLoad.h"

#include "foundation/ElementTypes.h"
#include "tests/support/ResultsLoadingFixture.h"

#include <gtest/gtest.h>

namespace {

// Result rows of the short-circuit studies on network 17; REALVALn of a result row holds
// n + 0.25 and of the summary row n + 0.5 unless given, so a line names the column it read.
class FaultResultsLoadTest : public ResultsLoadingTest {
protected:
  void SetUp() override {
    ResultsLoadingTest::SetUp();
    WriteTestCatalogue(Root(), "60\t13002\t402\tIang#\n"
                               "600\t13002\t402\tdeg\n"
                               "60\t13005\t401\tI#\n"
                               "60\t13002\t401\tI#\n"
                               "60\t13002\t301\tI#\n"
                               "600\t13002\t301\tkA\n"
                               "60\t13002\t17\tFault\n"
                               "60\t13002\t12919\tFault\n");
  }
  TDataSet &SummaryRow() {
    const QString table = WorkingTableName(TNetworkTableKind::SR, Net, 0);
    FSummary.reset();
    Working().CreateTable(table, WorkingTableSchema(TNetworkTableKind::SR), true);
    FSummary = std::make_unique<TTable>(Working(), table);
    FSummary->Open();
    FSummary->Append();
    for (int n = 1; n <= 19; ++n)
      FSummary->FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(n + 0.5);
    return *FSummary;
  }
  QStringList SummaryValues(int studyType, QStringList *names = nullptr) {
    QStringList shown, values;
    MakeResultsLoad(studyType, Window)->LoadSummaryResults(SummaryRow(), shown, values);
    if (names)
      *names = shown;
    return values;
  }
  std::unique_ptr<TTable> FSummary;
};

// In a survey of every busbar the busbar items are those of kind 130; kind 1 is passed over,
// and the other way round for a fault at one element.
TEST_F(FaultResultsLoadTest, SurveyBusbarsShowKind130Items) {
  Select({{stFault, 1, 1}, {stFault, 130, 11}, {stFault, 130, 15}});
  Result(tcBusbar, 3);
  struct Case {
    int Option;
    QStringList Lines;
  } cases[] = {{2, {"11.25", "15.25"}}, {1, {"1.25"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Option);
    Window.FaultOption = c.Option;
    Load(stFault);
    ASSERT_EQ(Window.Sent.size(), 1u);
    EXPECT_EQ(Window.Sent[0].TypeCode, tcBusbar);
    EXPECT_EQ(Window.Sent[0].Lines, c.Lines);
  }
  Select({{stFault, 1, 1}});
  Window.FaultOption = 2;
  Load(stFault);
  EXPECT_TRUE(Window.Sent.empty());
}

// A "2ph OC" fault shows the 18 values of kind 129 and the fault-type line as item 19, a
// "3ph" fault the 16 of kind 0 and item 17.
TEST_F(FaultResultsLoadTest, SummaryKindFollowsTheFaultType) {
  Select({{stFault, 0, 1}, {stFault, 0, 16}, {stFault, 0, 17}, {stFault, 129, 1}, {stFault, 129, 18}, {stFault, 129, 19}});
  Window.Options.IncludeSymbols = true;
  struct Case {
    int FaultType;
    QStringList Values;
  } cases[] = {{6, {"1.5", "18.5", "2ph OC Fault"}}, {4, {"1.5", "16.5", "3ph Fault"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.FaultType);
    Window.FaultType = c.FaultType;
    QStringList names;
    EXPECT_EQ(SummaryValues(stFault, &names), c.Values);
    EXPECT_EQ(names.last(), "Fault: ");
  }
}

TEST_F(FaultResultsLoadTest, ProtectionSummaryStartsAtTheThirdColumn) {
  Select({{stProtectionCoordination, 0, 1}, {stProtectionCoordination, 0, 14}, {stProtectionCoordination, 0, 15}});
  Window.FaultType = 1;
  EXPECT_EQ(SummaryValues(stProtectionCoordination), (QStringList{"3.5", "16.5", "Ph-Eth Fault"}));
}

// Which one-end elements turn their angles with the direction arrows on, and the direction
// each sends: an induction machine when INTVAL1 is above 0, the others below 0; machines and
// infeeds send the direction negated.
TEST_F(FaultResultsLoadTest, SingleEndAnglesAndDirections) {
  Element(tcSynchronousMachine, 5, {{"INTVAL4", 10}}); // a grid infeed
  Element(tcSynchronousMachine, 6, {{"INTVAL4", 0}});
  Window.Options.DirectionArrows = true;
  struct Case {
    int TypeCode, Seq, Kind, LabelTypeCode, Direction;
    const char *Angle;
    int SentDirection;
  } cases[] = {
      {7, 1, 7, 7, 1, "-177.75", 1},    {7, 1, 7, 7, -1, "2.25", -1},     {8, 6, 8, 8, 1, "2.25", -1},
      {8, 6, 8, 8, -1, "-177.75", 1},   {8, 5, 142, 8, -1, "-177.75", 1}, {9, 1, 9, 9, -1, "-177.75", -1},
      {15, 1, 15, 15, -1, "-177.75", -1}, {10, 1, 10, 10, -1, "-177.75", -1}, {10, 1, 10, 10, 0, "2.25", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type code " << c.TypeCode << " direction " << c.Direction);
    Select({{stFault, c.Kind, 1}, {stFault, c.Kind, 2}, {stFault, c.Kind, 8}});
    ClearResults();
    Result(c.TypeCode, c.Seq, {{"INTVAL1", c.Direction}});
    Load(stFault);
    ASSERT_EQ(Window.Sent.size(), 1u);
    EXPECT_EQ(Window.Sent[0].TypeCode, c.LabelTypeCode);
    // Item 8 is a current's magnitude and never turns.
    EXPECT_EQ(Window.Sent[0].Lines, (QStringList{"1.25", c.Angle, "8.25"}));
    EXPECT_EQ(Window.Sent[0].Direction(), c.SentDirection);
    EXPECT_EQ(Window.Sent[0].Flags(), 0);
  }
}

// "#" in a winding's symbol is the winding number in a fault study and the row's type code in
// a protection study.
TEST_F(FaultResultsLoadTest, WindingNumberInTheSymbol) {
  Window.Options.IncludeSymbols = true;
  Result(42, 3, {{"INTVAL1", -1}});
  struct Case {
    int StudyType;
    QString Line;
  } cases[] = {{stFault, "I2: 1.25"}, {stProtectionCoordination, "I42: 1.25"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.StudyType);
    Select({{c.StudyType, 4, 1}});
    Load(c.StudyType);
    ASSERT_EQ(Window.Sent.size(), 1u);
    EXPECT_EQ(Window.Sent[0].TypeCode, 42);
    EXPECT_EQ(Window.Sent[0].Lines, QStringList{c.Line});
    EXPECT_EQ(Window.Sent[0].Direction(), -1);
  }
}

// Both ends of a branch are sent, also without lines, end 2 reading REALVAL15 on; a value the
// study could not give shows the symbol alone, also where its angle would turn.
TEST_F(FaultResultsLoadTest, BranchEndsAndTheMarker) {
  Window.Options.IncludeSymbols = true;
  Window.Options.IncludeUnits = true;
  Window.Options.DirectionArrows = true;
  Select({{stFault, 3, 1}, {stFault, 3, 2}});
  Result(tcCable, 4, {{"INTVAL1", 1}, {"INTVAL2", -1}, {"REALVAL15", ResultValueMarker}, {"REALVAL16", ResultValueMarker}});
  Result(tcLine, 5, {{"INTVAL1", -1}});
  Load(stFault);
  // Rows come in key order: the line's two ends, then the cable's.
  ASSERT_EQ(Window.Sent.size(), 4u);
  EXPECT_EQ(Window.Sent[0].TypeCode, tcLine);
  EXPECT_TRUE(Window.Sent[0].Lines.isEmpty());
  EXPECT_EQ(Window.Sent[0].Direction(), -1);
  EXPECT_EQ(Window.Sent[1].Index(), 1);
  EXPECT_EQ(Window.Sent[2].Lines, (QStringList{"I1: 1.25 kA", "2.25"}));
  EXPECT_EQ(Window.Sent[3].Lines, (QStringList{"I2: ", ""}));
  EXPECT_EQ(Window.Sent[3].Index(), 1);
  EXPECT_EQ(Window.Sent[3].Direction(), -1);
}

// The IEC 60909 study shows its seven busbar values and nothing of any other row.
TEST_F(FaultResultsLoadTest, IEC909ShowsBusbarsOnly) {
  Select({{stIec909, 1, 1}, {stIec909, 1, 7}, {stIec909, 3, 1}, {stIec909, 8, 1}, {stIec909, 0, 1}, {stIec909, 0, 7}});
  Result(tcBusbar, 2);
  Result(tcCable, 1);
  Result(tcSynchronousMachine, 1);
  Result(42, 1);
  Load(stIec909);
  ASSERT_EQ(Window.Sent.size(), 1u);
  EXPECT_EQ(Window.Sent[0].TypeCode, tcBusbar);
  EXPECT_EQ(Window.Sent[0].Lines, (QStringList{"1.25", "7.25"}));
  EXPECT_EQ(SummaryValues(stIec909), (QStringList{"1.5", "7.5"}));
  EXPECT_EQ(MakeResultsLoad(stIec909, Window)->GetStudyName(), "IEC 909");
}

} // namespace
