// The G5/4 tables over a harmonic-order control of the orders 5 and 7: clicks that step the
// order and those that must not, the revised column, the order rows and the heading height.
#include "harmonics/studies/CurrentTable.h"
#include "harmonics/studies/InjectionControl.h"
#include "harmonics/studies/VoltageTable.h"

#include "tests/support/CatalogueFixture.h"
#include "tests/support/HarmonicStudyFixture.h"

#include <QLabel>

namespace {

struct TStepDisplay : THarmonicDisplay {
  int Shown = 1;
  int NetworkId() const override { return 1; }
  int DataStateId() const override { return 1; }
  int StudyType() const override { return stHarmonicInjection; }
  int StudySeq() const override { return 1; }
  int HarmonicCount() const override { return 2; }
  int ShownHarmonic() const override { return Shown; }
  void ShowHarmonic(int n) override { Shown = n; }
  void SetPromptText(const QString &) override {}
};

class G54ResultTableTest : public HarmonicStudyTest {
protected:
  void SetUp() override {
    HarmonicStudyTest::SetUp();
    WriteTestCatalogue(Root(), "5\t8026\t51\tHarmonic * (* of *)\n");
    auto display = std::make_unique<TStepDisplay>();
    Display = display.get();
    Control = std::make_unique<TInjectionControl>(std::move(display), nullptr);
  }
  void TearDown() override {
    Control.reset();
    FreeMessageTable();
    HarmonicStudyTest::TearDown();
  }
  TStepDisplay *Display = nullptr;
  std::unique_ptr<TInjectionControl> Control;
  QLabel Label;
};

TEST_F(G54ResultTableTest, ClicksStepOnlyToCalculatedOrders) {
  TVoltageTable table(nullptr, Control.get(), &Label, {{"Harmonic Order", {}}, {"Limits", {}}, {"G", "L1"}, {{}, "L2"}, {{}, "L3"}},
                      QStringLiteral("VoltageDistortion"));
  Label.setText(QStringLiteral("unchanged"));
  for (const int row : {0, 1, 2}) // the headings and the THD row
    table.RowClicked(row);
  table.RowClicked(table.FindOrderRow(4)); // not calculated
  EXPECT_EQ(Display->Shown, 1);
  EXPECT_EQ(Label.text(), "unchanged");
  table.RowClicked(table.FindOrderRow(7));
  EXPECT_EQ(Display->Shown, 2);
  EXPECT_EQ(Label.text(), " Harmonic Order: 7 of 50 ");
  EXPECT_EQ(table.FindOrderRow(1), 2) << "order 1 is the THD row";
  EXPECT_EQ(table.FindOrderRow(51), -1);
  EXPECT_EQ(table.FindOrderRow(2), 3);
}

TEST_F(G54ResultTableTest, RevisedColumnOnAndOffTwice) {
  TCurrentTable table(nullptr, Control.get(), nullptr, {"Harmonic Order", "Limits (A)", "Current (A)", "Limits based on %.3f MVA"},
                      QStringLiteral("CurrentAssessment"));
  table.SetCellText(1, 4, QStringLiteral("10.0"));
  table.SetCellText(2, 4, QStringLiteral("11.000"));
  table.SetFlag(4, g54Exceeded);
  for (int i = 0; i < 2; ++i) {
    table.ShowRevisedColumn(true);
    EXPECT_EQ(table.ColCount(), 4);
    EXPECT_EQ(table.CellText(3, 4), "11.000") << "the current follows the revised column";
    EXPECT_EQ(table.GetFlag(4), g54Exceeded);
    table.SetCellText(2, 0, QStringLiteral("Limits based on 12.000 MVA"));
    table.ShowRevisedColumn(false);
    EXPECT_EQ(table.ColCount(), 3);
  }
  const QStringList headings{table.CellText(0, 0), table.CellText(1, 0), table.CellText(2, 0), table.CellText(3, 0)};
  EXPECT_EQ(headings, (QStringList{"Harmonic Order", "Limits (A)", "Current (A)", "Limits based on 12.000 MVA"}));
  EXPECT_EQ(table.CellText(2, 4), "11.000");
  EXPECT_EQ(table.GetFlag(4), g54Exceeded);
  EXPECT_TRUE(table.isColumnHidden(3));
}

// The heights measured for the headings decide: one line 17, two 30, three 45, at any density.
TEST(G54HeadingTest, HeaderRowHeightSteps) {
  const QStringList headings{"Order", "Limit", "Group", "x", "y"};
  struct Case {
    int Measured; // of the tallest heading, at 96 dpi
    double Scale;
    int Expected;
  };
  for (const Case &c : {Case{15, 1, 17}, Case{18, 1, 30}, Case{30, 1, 30}, Case{31, 1, 45}, Case{45, 1, 45},
                        Case{60, 1, 60}, Case{28, 1.5, 30}}) {
    const auto measure = [&](const QString &text, int) {
      return text == QLatin1String("Group") ? int(c.Measured * c.Scale) : int(10 * c.Scale);
    };
    EXPECT_EQ(HeaderRowHeight(measure, 500, 5, headings, "VoltageDistortion", true, c.Scale), int(std::lround(c.Expected * c.Scale)))
        << c.Measured << " at " << c.Scale;
  }
  // The order and limit headings of a voltage table are not measured; every current heading is.
  const auto tallFirst = [](const QString &text, int) { return text == QLatin1String("Order") ? 40 : 10; };
  EXPECT_EQ(HeaderRowHeight(tallFirst, 500, 5, headings, "VoltageDistortion", false), 17);
  EXPECT_EQ(HeaderRowHeight(tallFirst, 500, 5, headings, "CurrentAssessment", false), 45);
  // The first group is measured over its three columns: (500 - 24) / 5 = 95, so 3 x 95 + 3.
  int width = 0;
  HeaderRowHeight([&](const QString &text, int w) { if (text == QLatin1String("Group")) width = w; return 10; }, 500, 5,
                  headings, "VoltageDistortion", true);
  EXPECT_EQ(width, 288);
}

} // namespace
