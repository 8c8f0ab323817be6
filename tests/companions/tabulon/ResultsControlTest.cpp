#include "companions/tabulon/ResultsControl.h"

#include "companions/tabulon/KavroResult.h"
#include "companions/tabulon/ResultDefinition.h"
#include "office/qvTableGrid.h"
#include "tests/support/TabulonFixture.h"
#include "tests/support/TabulonResults.h"
#include "tests/support/Throws.h"

#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

class ResultsControlTest : public TabulonTest {
protected:
  void SetUp() override {
    TabulonTest::SetUp();
    Pages = new QTabWidget(FForm.get());
    Control = std::make_unique<TResultsControl>(
        Pages, [this](int ATypeCode, int ASeqNum) { Selected.emplace_back(ATypeCode, ASeqNum); });
    Layout = TResultsLayout::Create<TTestResultsLayout>(Persist, QStringLiteral("LF"));
  }
  void TearDown() override {
    Control.reset();
    Layout.reset();
    TabulonTest::TearDown();
  }
  TResultDefinition &Busbars() const { return *Layout->BusbarResultDefinition(); }
  TResultDefinition &Lines() const { return *Layout->LineResultDefinition(); }
  void AddBus(const QString &AID, int ASeqNum, double AVpu) {
    Control->AddResult(&Busbars(), std::make_unique<TBusTestResult>(AID, ASeqNum, AVpu), 0);
  }
  void AddLine(const QString &AID, int ASeqNum) {
    auto line = std::make_unique<TBranchTestResult>(AID, 2, ASeqNum, AID + "-a", AID + "-b");
    line->End1->P = ASeqNum;
    line->End2->P = -ASeqNum;
    line->Loading = 50;
    Control->AddResult(&Lines(), std::move(line), 0);
  }
  // The texts of the grid's data rows in one column.
  static QStringList Column(const TqvTableGrid &AGrid, int ACol) {
    QStringList texts;
    for (int row = AGrid.FixedRows(); row < AGrid.RowCount(); ++row)
      texts.append(AGrid.GetCellAsString(ACol, row));
    return texts;
  }

  QTabWidget *Pages = nullptr; // the form's
  std::unique_ptr<TResultsControl> Control;
  std::unique_ptr<TTestResultsLayout> Layout;
  std::vector<std::pair<int, int>> Selected;
};

TEST_F(ResultsControlTest, AGridIsMadeFromTheLayoutEntryOnAPageOfItsOwn) {
  Control->SetDecimalPlaces(2);
  Control->LoadNetAndStudyInfo(std::make_unique<TNetworkAndStudyInfo>("Net", "Base", "Load Flow", "Peak"));
  AddBus("Bus1", 1, 1.0234);
  AddBus("Bus2", 2, 0.98);
  ASSERT_EQ(Pages->count(), 1);
  EXPECT_EQ(Pages->tabText(0), "Busbars");
  TqvTableGrid *grid = Busbars().Grid();
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->parentWidget(), Pages->widget(0));
  EXPECT_EQ(Control->ActiveGrid(), grid);
  // Five result columns and the hidden index column.
  ASSERT_EQ(grid->ColCount(), 6);
  EXPECT_EQ(grid->Config().IDcol(), 5);
  EXPECT_EQ(grid->GetCellAsString(5, 0), "Index");
  EXPECT_EQ(grid->GetCellAsString(3, 1), "V (pu)");
  // The first object filled the fresh grid's empty row.
  EXPECT_EQ(Column(*grid, 0), QStringList({"Bus1", "Bus2"}));
  EXPECT_EQ(Column(*grid, 1), QStringList({"1", "1"}));
  EXPECT_EQ(Column(*grid, 3), QStringList({"1.02", "0.98"}));
  EXPECT_EQ(grid->NetworkName, "Net");
  EXPECT_EQ(grid->StudyName, "Peak");
  EXPECT_EQ(grid->WordTemplate(), TemplateFolder() + "LFBusbars.dotx");
  Control->SetDecimalPlaces(3);
  EXPECT_EQ(grid->DecimalPlaces, 3);

  // Another table gets the next page; the pages go, and their definitions let go of the grids.
  AddLine("L1", 4);
  EXPECT_EQ(Pages->count(), 2);
  EXPECT_EQ(Pages->widget(1)->objectName(), "Lines");
  Control->ClearAllPages();
  EXPECT_EQ(Pages->count(), 0);
  EXPECT_EQ(Busbars().Grid(), nullptr);
  EXPECT_TRUE(Control->TableGridDefinitions().empty());
  EXPECT_EQ(Control->ActiveGrid(), nullptr);
}

// The results window is on screen when its tables are made: the grid of the page it shows
// first is seen, and so is the grid of a page turned to later.
TEST_F(ResultsControlTest, GridsMadeInAShownWindowAreSeen) {
  FForm->show();
  AddBus("Bus1", 1, 1.0234);
  AddLine("L1", 1);
  ASSERT_EQ(Pages->count(), 2);
  EXPECT_EQ(Pages->currentIndex(), 0);
  EXPECT_TRUE(Busbars().Grid()->isVisible());
  Pages->setCurrentIndex(1);
  EXPECT_TRUE(Lines().Grid()->isVisible());
  Pages->setCurrentIndex(0);
  EXPECT_TRUE(Busbars().Grid()->isVisible());
}

TEST_F(ResultsControlTest, ABranchTakesTwoRowsThatStayTogetherWhenOrdered) {
  AddLine("Line9", 9);
  AddLine("Line10", 10);
  TqvTableGrid &grid = *Lines().Grid();
  // The second row of each line: its second end, the rest left empty.
  EXPECT_EQ(Column(grid, 0), QStringList({"Line9", "", "Line10", ""}));
  EXPECT_EQ(Column(grid, 2), QStringList({"9", "9", "10", "10"}));
  EXPECT_EQ(Column(grid, 3), QStringList({"Line9-a", "Line9-b", "Line10-a", "Line10-b"}));
  EXPECT_EQ(Column(grid, 4), QStringList({"9", "-9", "10", "-10"}));
  EXPECT_EQ(Column(grid, 6), QStringList({"50", "", "50", ""}));
  Control->OrderTableGrid(&Lines());
  EXPECT_EQ(Column(grid, 0), QStringList({"Line10", "", "Line9", ""}));
  EXPECT_EQ(Column(grid, 3), QStringList({"Line10-a", "Line10-b", "Line9-a", "Line9-b"}));
  // Both rows of a line share its band.
  const int first = grid.FixedRows();
  EXPECT_EQ(grid.GetCellColour(3, first), grid.GetCellColour(3, first + 1));
  EXPECT_NE(grid.GetCellColour(3, first + 1), grid.GetCellColour(3, first + 2));
}

TEST_F(ResultsControlTest, RowsPerObjectFollowTheKeyListsAndTheLimit) {
  const struct {
    int Windings;
    int Limit;
    int Rows;
  } cases[] = {{2, 2, 2}, {3, 3, 3}, {4, 0, 4}, {4, 5, 4}};
  for (const auto &c : cases) {
    Control->ClearAllPages();
    TResultDefinition &transformers = *Layout->TransformerResultDefinition();
    Control->AddResult(&transformers, std::make_unique<TTransformerTestResult>("T1", 3, c.Windings), c.Limit);
    const TqvTableGrid &grid = *transformers.Grid();
    ASSERT_EQ(grid.NumberOfRows(), c.Rows) << c.Windings << " windings, limit " << c.Limit;
    EXPECT_EQ(grid.GetCellAsString(3, grid.RowCount() - 1), QStringLiteral("T1-W%1").arg(c.Rows));
  }
  // A layout with two key lists writes two rows, whatever the limit asks.
  AddLine("L1", 1);
  Control->AddResult(&Lines(), std::make_unique<TBranchTestResult>("L2", 2, 2, "a", "b"), 3);
  EXPECT_EQ(Lines().Grid()->NumberOfRows(), 4);
}

TEST_F(ResultsControlTest, GroupsAreSortedByCodeUnitsWithCase) {
  // Sequence numbers tell the elements apart; the fourth "Bus2" is not next to the first.
  const struct {
    const char *ID;
    int Seq;
  } rows[] = {{"Bus9", 1}, {"Bus2", 2}, {"bus1", 3}, {"Bus10", 4}, {"Bus2", 5}, {"", 6}};
  for (const auto &row : rows)
    AddBus(row.ID, row.Seq, 1);
  Control->OrderTableGrid();
  const TqvTableGrid &grid = *Busbars().Grid();
  // The second Bus2 joins the group made last (Bus10); an empty name sorts first.
  EXPECT_EQ(Column(grid, 0), QStringList({"", "Bus10", "Bus2", "Bus2", "Bus9", "bus1"}));
  EXPECT_EQ(Column(grid, 2), QStringList({"6", "4", "5", "2", "1", "3"}));
}

TEST_F(ResultsControlTest, KeysThatTheObjectCannotAnswerStopTheRow) {
  const struct {
    const char *Keys;
    const char *Message;
  } cases[] = {
      {"ID, TypeCode, SeqNum, End3.P, Angle", "Subrecord not found: End3"},
      {"ID, TypeCode, SeqNum, Vkv, Angle", "Record key from list doesnt exist in record provided: Vkv"},
      {"ID, TypeCode, SeqNum, End1, Angle", "Field type unknown... TKavroEndResult"},
      {"ID, TypeCode, SeqNum, Live, Angle", "Field type unknown... Boolean"},
  };
  for (const auto &c : cases) {
    Control->ClearAllPages();
    QByteArray layout = TabulonTestLayoutFile();
    layout.replace("ID, TypeCode, SeqNum, End1.BusID, End1.P, End1.Q, Loading",
                   QByteArray(c.Keys) + ", Loading, Loading");
    WriteTemplateFile("LFTableHeaderDefinitions.xml", layout);
    EXPECT_EQ(ThrownMessage<ETabulon>(
                  [&] { Control->AddResult(&Lines(), std::make_unique<TBranchTestResult>("L1", 2, 1, "a", "b"), 0); }),
              c.Message);
    // The row keeps what was written before the failing key.
    EXPECT_EQ(Lines().Grid()->GetCellAsString(0, Lines().Grid()->FixedRows()), "L1") << c.Keys;
  }
}

TEST_F(ResultsControlTest, ATableIsNotMadeFromAnIncompleteEntry) {
  EXPECT_EQ(ThrownMessage<ETabulon>([&] { Control->MakeTableGrid(nullptr); }),
            "Failed to make table grid, no definition was given:");
  const struct {
    const char *From, *To, *Message;
  } cases[] = {
      {"<KeysString>ID, TypeCode, SeqNum, Vpu, Angle</KeysString>", "",
       "KeysString wasnt provided in XML table definition... include them in a "
       "HeaderDefinitions/TableConfiguration/KeysString element"},
      {"ID, TypeCode, SeqNum, Vpu, Angle", "ID, TypeCode, SeqNum, Vpu",
       "Number of columns in table 'Busbars' (5) dont match number of keys in result definition (4)"},
      {"<Highlightable>Vpu, Angle</Highlightable>", "<Highlightable>Vpu</Highlightable>",
       "Bus: Number of highlightable descriptions does not match number of highlightable options in the XML "
       "Configuration file"},
  };
  for (const auto &c : cases) {
    WriteTemplateFile("LFTableHeaderDefinitions.xml", TabulonTestLayoutFile().replace(c.From, c.To));
    EXPECT_EQ(ThrownMessage<Exception>([&] { Control->MakeTableGrid(&Busbars()); }), c.Message);
    EXPECT_EQ(Pages->count(), 0);
    EXPECT_TRUE(Busbars().Keys().empty());
  }
}

TEST_F(ResultsControlTest, TheSelectedRowReportsItsElement) {
  AddLine("L1", 7);
  AddLine("L2", 8);
  TqvTableGrid &grid = *Lines().Grid();
  grid.SelectRow(grid.FixedRows() + 3);
  Control->RowSelected(grid);
  ASSERT_EQ(Selected.size(), 1u);
  EXPECT_EQ(Selected[0], std::make_pair(2, 8));
  grid.SetCellAsString(1, grid.FixedRows() + 3, "x");
  EXPECT_EQ(ThrownMessage<ETabulon>([&] { Control->RowSelected(grid); }), "'x' is not a valid integer value");
  EXPECT_EQ(Selected.size(), 1u);
}

TEST_F(ResultsControlTest, RulesComeBackWithTheTableAndColourIt) {
  AddBus("Bus1", 1, 0.9);
  Busbars().AddThresholdToList("Vpu", "Voltage (pu)", "Less Than", 0.95, clRed);
  Control->ClearAllPages();
  AddBus("Bus1", 1, 0.9);
  AddBus("Bus2", 2, 1.0);
  const TqvTableGrid &grid = *Busbars().Grid();
  ASSERT_EQ(Busbars().Thresholds().size(), 1u);
  EXPECT_EQ(grid.GetCellColour(3, grid.FixedRows()), clRed);
  EXPECT_EQ(grid.GetCellColour(3, grid.FixedRows() + 1), clSilver);
}

TEST_F(ResultsControlTest, RowsAddedTogetherAreColouredAsRowsAddedOneByOne) {
  const auto fill = [this] {
    for (int i = 0; i < 12; ++i)
      AddLine(QStringLiteral("L%1").arg(i % 5), i);
    Control->OrderTableGrid(&Lines());
  };
  Lines().AddThresholdKeys("P, Loading", "Active power, Loading");
  fill();
  Lines().AddThresholdToList("P", "Active power", "Greater Than", 4, clRed);
  Lines().AddThresholdToList("P", "Active power", "Less Than", 8, clRed);
  Lines().RefreshColours();
  std::vector<TColor> oneByOne;
  const TqvTableGrid *grid = Lines().Grid();
  for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
    for (int col = 0; col < grid->ColCount(); ++col)
      oneByOne.push_back(grid->GetCellColour(col, row));
  const std::vector<TThreshold *> rules = Lines().Thresholds();
  ASSERT_EQ(rules.size(), 2u);

  Control->ClearAllPages();
  Control->BeginUpdate();
  fill();
  grid = Lines().Grid();
  EXPECT_FALSE(grid->CellColourDefined(0, grid->FixedRows()));
  Control->EndUpdate();
  std::vector<TColor> together;
  for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
    for (int col = 0; col < grid->ColCount(); ++col)
      together.push_back(grid->GetCellColour(col, row));
  EXPECT_EQ(together, oneByOne);
  EXPECT_NE(std::count(together.begin(), together.end(), clRed), 0);
}

} // namespace

// A small result keeps two significant digits rather than rounding away: 6.9 A in a column of kA.
TEST(ResultsTableRealTextTest, SmallValuesKeepTwoSignificantDigits) {
  const struct {
    double Value;
    int Decimals;
    const char *Text;
  } cases[] = {{0.0069, 3, "0.0069"}, {0.00694, 3, "0.0069"}, {0.0123, 3, "0.012"}, {12.5, 3, "12.5"},
               {-0.0069, 2, "-0.0069"}, {0.00012, 3, "0.00012"},   {0.0, 3, "0"},       {1.23456, 2, "1.23"}, {0.98, 0, "1"}};
  for (const auto &c : cases)
    EXPECT_EQ(ResultsTableRealText(c.Value, c.Decimals), QLatin1String(c.Text)) << c.Value;
}
