#include "studies/ResultsLoading.h"

#include "foundation/ElementTypes.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/ViewingOptions.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/ResultsLoadingFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST_F(ResultsLoadingTest, EachLoadFlowItemReadsItsColumn) {
  Element(tcSynchronousMachine, 5, {{"INTVAL4", 10}}); // a grid infeed
  Element(tcSynchronousMachine, 6, {{"INTVAL4", 0}});
  struct Case {
    int TypeCode, Seq, Kind, Item, LabelIndex;
    const char *Expected;
  } cases[] = {
      {1, 1, 1, 1, 0, "1.25"},    {1, 1, 1, 16, 0, "16.25"},  {1, 1, 1, 17, 0, "18.25"},
      {1, 1, 1, 20, 0, "21.25"},  {2, 1, 2, 1, 0, "1.25"},    {2, 1, 2, 1, 1, "4.25"},
      {3, 1, 3, 6, 0, "13.25"},   {3, 1, 3, 6, 1, "14.25"},   {14, 1, 14, 11, 1, "18.25"},
      {41, 1, 4, 3, 0, "1.25"},   {42, 1, 4, 8, 0, "7.25"},   {43, 1, 4, 11, 0, "11.25"},
      {5, 1, 5, 1, 0, "7"},       {5, 1, 5, 2, 0, "1.25"},    {7, 1, 7, 1, 0, "4.25"},
      {7, 1, 7, 12, 0, "12.25"},  {8, 6, 8, 9, 0, "5.25"},    {8, 6, 8, 3, 0, "1.25"},
      {8, 5, 142, 6, 0, "7.25"},  {8, 5, 142, 3, 0, "6.25"},  {9, 1, 9, 8, 0, "6.25"},
      {10, 1, 10, 3, 0, "4.25"},  {15, 1, 15, 5, 0, "5.25"},  {15, 1, 15, 8, 0, "8.25"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type code " << c.TypeCode << " kind " << c.Kind << " item " << c.Item);
    Select({{1, c.Kind, c.Item}});
    ClearResults();
    Result(c.TypeCode, c.Seq, {{"INTVAL1", 1}, {"INTVAL2", c.TypeCode == tcTapChanger ? 7 : 1}});
    Load();
    const auto sent = std::find_if(Window.Sent.begin(), Window.Sent.end(),
                                   [&](const TSentLabel &l) { return l.Index() == c.LabelIndex; });
    ASSERT_NE(sent, Window.Sent.end());
    EXPECT_EQ(sent->TypeCode, c.TypeCode);
    EXPECT_EQ(sent->Lines, QStringList{QString::fromLatin1(c.Expected)});
  }
}

TEST_F(ResultsLoadingTest, SymbolsUnitsAndTheValueMarker) {
  Select({{1, 1, 1}, {1, 1, 2}, {1, 3, 1}, {1, 3, 6}});
  Window.Options.IncludeSymbols = true;
  Window.Options.IncludeUnits = true;
  Result(tcBusbar, 1, {{"REALVAL1", ResultValueMarker}});
  Result(tcCable, 2, {{"REALVAL4", ResultValueMarker}});
  Load();
  ASSERT_EQ(Window.Sent.size(), 3u);
  // The marker shows the symbol alone, without units, on a busbar and on a branch; an
  // 11-character symbol is dropped whole.
  EXPECT_EQ(Window.Sent[0].Lines, (QStringList{"V: ", "2.25 deg"}));
  EXPECT_EQ(Window.Sent[1].Lines, (QStringList{"P1: 1.25 MW", "A1: 13.25"}));
  EXPECT_EQ(Window.Sent[2].Lines, (QStringList{"P2: ", "A2: 14.25"}));

  Window.Options.IncludeSymbols = false;
  Load();
  EXPECT_EQ(Window.Sent[0].Lines, (QStringList{"", "2.25 deg"}));
  EXPECT_EQ(Window.Sent[1].Lines.first(), "1.25 MW");
}

// A stored value that is not a finite number shows the missing-value text on a busbar, on a
// reversed branch end (whose symbol's "#" is the end number, but not the value's) and in the
// summary's general-format item, never "inf" or "??.!!!".
TEST_F(ResultsLoadingTest, ValuesThatAreNotFiniteShowAsMissing) {
  Select({{1, 1, 1}, {1, 3, 1}, {1, 0, 18}});
  Window.Options.DirectionArrows = true;
  Window.Options.IncludeSymbols = true;
  Window.Options.IncludeUnits = true;
  const double infinity = std::numeric_limits<double>::infinity();
  Result(tcBusbar, 1, {{"REALVAL1", infinity}});
  Result(tcCable, 2, {{"INTVAL1", -1}, {"REALVAL1", -infinity}, {"REALVAL4", 3.5}});
  Load();
  const QString missing = FormatRealTrimmed(2, MissingRealValue);
  ASSERT_EQ(Window.Sent.size(), 3u);
  EXPECT_EQ(Window.Sent[0].Lines, QStringList{"V: " + missing + " kV"});
  EXPECT_EQ(Window.Sent[1].Lines, QStringList{"P1: " + missing + " MW"});
  EXPECT_EQ(Window.Sent[2].Lines, QStringList{"P2: 3.5 MW"});

  const QString summary = WorkingTableName(TNetworkTableKind::SR, Net, 0);
  Working().CreateTable(summary, WorkingTableSchema(TNetworkTableKind::SR), true);
  TTable row(Working(), summary);
  row.Open();
  row.Append();
  row.FieldByName(QStringLiteral("REALVAL13")).SetAsFloat(infinity);
  QStringList names, values;
  MakeResultsLoad(1, Window)->LoadSummaryResults(row, names, values);
  EXPECT_EQ(values, QStringList{missing});
}

TEST_F(ResultsLoadingTest, ReversedFlowsFlagsAndDirections) {
  Select({{1, 3, 1}, {1, 3, 2}, {1, 3, 6}, {1, 8, 3}});
  Window.Options.DirectionArrows = true;
  Element(tcSynchronousMachine, 4, {{"INTVAL4", 0}});
  Result(tcCable, 2, {{"INTVAL1", -1}, {"INTVAL2", -1}, {"REALVAL13", 30.0}, {"REALVAL14", -150.0}});
  Result(tcSynchronousMachine, 4, {{"INTVAL1", 1}, {"INTVAL2", 1}});
  Result(tcBusbar, 3, {{"INTVAL1", 1}}); // busbars not selected, but overloaded
  Result(tcBusbar, 4, {{"INTVAL1", 0}}); // nothing to show at all
  Result(tcBusbar, 5, {{"INTVAL1", 1}, {"RECTYPE", -1}});
  for (const int passedOver : {11, 17, 128})
    Result(passedOver, 1, {{"INTVAL1", 1}});
  Load();
  // Rows come in key order: the busbar, both ends of the cable, the machine.
  ASSERT_EQ(Window.Sent.size(), 4u);
  EXPECT_EQ(Window.Sent[0].SeqNo, 3);
  EXPECT_EQ(Window.Sent[0].Flags(), 3);
  EXPECT_TRUE(Window.Sent[0].Lines.isEmpty());
  const TSentLabel &end1 = Window.Sent[1];
  const TSentLabel &end2 = Window.Sent[2];
  EXPECT_EQ(end1.Lines, (QStringList{"-1.25", "-2.25", "-150"}));
  EXPECT_EQ(end2.Lines, (QStringList{"-4.25", "-5.25", "30"}));
  EXPECT_EQ(end1.Direction(), -1);
  EXPECT_EQ(end2.Direction(), -1);
  EXPECT_EQ(end2.Index(), 1);
  EXPECT_EQ(Window.Sent[3].TypeCode, tcSynchronousMachine);
  EXPECT_EQ(Window.Sent[3].Direction(), -1); // machines send their direction negated
  EXPECT_EQ(Window.Sent[3].Flags(), 3);
}

// From the first row the rows are read by one statement, from any other by walking the
// table: both give each row the same labels, a blank value reading as 0.
TEST_F(ResultsLoadingTest, ALoadFromALaterRowGivesThoseRowsTheSameLabels) {
  Select({{1, 1, 1}, {1, 1, 2}, {1, 3, 1}, {1, 3, 6}, {1, 5, 1}});
  Window.Options.DirectionArrows = true;
  Result(tcBusbar, 1, {{"REALVAL1", 11.125}, {"INTVAL1", 1}});
  Result(tcBusbar, 2, {{"REALVAL2", QVariant()}});
  Result(tcCable, 3, {{"INTVAL1", -1}, {"INTVAL2", 1}, {"REALVAL13", 30.0}});
  Result(tcTapChanger, 4, {{"INTVAL2", -3}});
  Load();
  const std::vector<TSentLabel> whole = Window.Sent;
  ASSERT_EQ(whole.size(), 5u);
  EXPECT_EQ(whole[0].Lines, (QStringList{"11.13", "2.25"})); // an exact half rounds up
  EXPECT_EQ(whole[1].Lines, (QStringList{"1.25", "0"}));
  EXPECT_EQ(whole[2].Lines, (QStringList{"-1.25", "-150"}));
  EXPECT_EQ(whole[4].Lines, QStringList{"-3"});

  Window.Sent.clear();
  const auto loader = MakeResultsLoad(1, Window);
  TTable t(Working(), ResultTable());
  t.SetReadFieldsOnDemand(true);
  t.Open();
  t.First();
  t.Next();
  loader->LoadResults(t);
  ASSERT_EQ(Window.Sent.size(), whole.size() - 1);
  for (size_t i = 0; i < Window.Sent.size(); ++i) {
    EXPECT_EQ(Window.Sent[i].SeqNo, whole[i + 1].SeqNo);
    EXPECT_EQ(Window.Sent[i].Lines, whole[i + 1].Lines);
    EXPECT_EQ(Window.Sent[i].Packed, whole[i + 1].Packed);
  }
}

TEST_F(ResultsLoadingTest, StudiesWithoutLoaderShowNothing) {
  Select({{6, 1, 1}});
  Result(tcBusbar, 1, {{"INTVAL1", 1}});
  TResultsDiagram &window = Window;
  EXPECT_EQ(MakeResultsLoad(6, window), nullptr);
  Load(6);
  EXPECT_TRUE(Window.Sent.empty());
}

TEST_F(ResultsLoadingTest, SummaryItems) {
  Select({{1, 0, 1}, {1, 0, 10}, {1, 0, 17}, {1, 0, 18}});
  Window.Options.IncludeSymbols = true;
  const QString summary = WorkingTableName(TNetworkTableKind::SR, Net, 0);
  Working().CreateTable(summary, WorkingTableSchema(TNetworkTableKind::SR), true);
  TTable row(Working(), summary);
  row.Open();
  row.Append();
  row.FieldByName(QStringLiteral("REALVAL9")).SetAsFloat(0.5);
  row.FieldByName(QStringLiteral("TEXTVAL1")).SetAsString(QStringLiteral("Bus 7"));
  row.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(4);
  row.FieldByName(QStringLiteral("REALVAL13")).SetAsFloat(0.000123456);
  const auto loader = MakeResultsLoad(1, Window);
  QStringList names, values;
  loader->LoadSummaryResults(row, names, values);
  EXPECT_EQ(loader->GetStudyName(), "Loadflow");
  EXPECT_EQ(values, (QStringList{"0.5", "Bus 7", "4", FloatToGeneral5(0.000123456)}));
  EXPECT_EQ(names.last(), "Mis: ");
}

} // namespace

#include "diagram/NetDiagWin.h"
#include "diagram/ResultsLoader.h"

#include <QLabel>
#include "tests/support/DiagramWindowFixture.h"

namespace {

// The load-flow loader registered with the diagram windows shows a stored load flow on the
// fixture network's window: busbar lines, and the overload flag of an element whose kind is
// not shown.
class LoadflowOnDiagramTest : public OpenDiagramWindowTest {
protected:
  void SetUp() override {
    OpenDiagramWindowTest::SetUp();
    RegisterStudyResultsLoaders();
  }
  void TearDown() override {
    for (const int studyType : {stLoadflow, stFault, stProtectionCoordination, stIec909})
      RegisterResultsLoader(studyType, nullptr);
    OpenDiagramWindowTest::TearDown();
  }
};

TEST_F(LoadflowOnDiagramTest, StoredLoadFlowShowsAsLabels) {
  TResultSelection selection;
  selection.Include(stLoadflow, tcBusbar, 1);
  selection.Include(stLoadflow, tcBusbar, 2);
  selection.Include(stLoadflow, 0, 1);
  {
    TTable vo(Folder(), WorkingTableName(TNetworkTableKind::VO, Net));
    vo.Open();
    vo.Append();
    vo.FieldByName("NETID").SetAsInteger(Net);
    vo.FieldByName("RECTYPE").SetAsInteger(0);
    selection.SaveToRecord(vo);
    vo.Post();
  }
  const auto result = [&](int tc, int seq, const TValues &more) {
    TValues values{{"NETID", Net},  {"STATEID", State}, {"STUDYTYPE", stLoadflow}, {"STUDYSEQ", 1},
                   {"STUDYSTAGE", 0}, {"TYPECODE", tc},   {"SEQNO", seq}};
    values.insert(values.end(), more.begin(), more.end());
    AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State), values);
  };
  result(tcBusbar, 1, {{"REALVAL1", 1.0}, {"REALVAL2", 11.0}, {"INTVAL1", 0}});
  result(tcInductionMachine, 1, {{"INTVAL1", 1}, {"INTVAL2", 1}});
  AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State), {{"NETID", Net},
                                                {"STATEID", State},
                                                {"STUDYTYPE", stLoadflow},
                                                {"STUDYSEQ", 1},
                                                {"STUDYSTAGE", 0},
                                                {"RECTYPE", 0},
                                                {"REALVAL9", 12.0}});
  Window->ShowResults(stLoadflow, 1, 0);
  // The summary box shows the selected total generation under the study's name.
  QWidget *box = Window->SummaryPanel();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isHidden());
  const auto *title = box->findChild<QLabel *>(QStringLiteral("SummaryTopPanel"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "Loadflow");
  const TElementHeaderRec &busbar = *Window->Headers().FindElement(tcBusbar, 1);
  ASSERT_TRUE(busbar.ResultTexts[0]);
  EXPECT_EQ(*busbar.ResultTexts[0], (QStringList{"1", "11"}));
  EXPECT_EQ(Window->Headers().FindElement(tcInductionMachine, 1)->DisplayFlags, 3);
}

} // namespace

namespace {

// A loader of a study type above this layer, as the harmonics and arc flash register theirs.
class TRegisteredLoad : public TResultsLoad {
public:
  explicit TRegisteredLoad(TResultsDiagram &window) : TResultsLoad(window) {}
  int GetStudyKind() const override { return 77; }
};

} // namespace

TEST_F(ResultsLoadingTest, LoadersOfOtherLayersAreMadeByTheirStudyType) {
  EXPECT_EQ(MakeResultsLoad(77, Window), nullptr);
  RegisterResultsLoad(77, [](TResultsDiagram &window) -> std::unique_ptr<TResultsLoad> {
    return std::make_unique<TRegisteredLoad>(window);
  });
  const auto loader = MakeResultsLoad(77, Window);
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->GetStudyKind(), 77);
  RegisterResultsLoad(77, {});
  EXPECT_EQ(MakeResultsLoad(77, Window), nullptr);
}

// The make-and-break duty study labels busbars only, each item from its column.
TEST_F(ResultsLoadingTest, MakeAndBreakBusbarItemsReadTheirColumns) {
  Select({{103, 1, 1}, {103, 1, 2}, {103, 1, 8}, {103, 1, 9}, {103, 1, 10}, {103, 1, 19}, {103, 2, 1}});
  Result(tcBusbar, 4, {{"REALVAL14", ResultValueMarker}});
  Result(tcLine, 5);
  Load(stMakeBreakDutyAnalyser);
  ASSERT_EQ(Window.Sent.size(), 1u);
  EXPECT_EQ(Window.Sent[0].TypeCode, tcBusbar);
  EXPECT_EQ(Window.Sent[0].SeqNo, 4);
  EXPECT_EQ(Window.Sent[0].Lines, (QStringList{"1.25", "", "21.25", "20.25", "25.25", "13.25"}));
}
