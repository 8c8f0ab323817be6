// The busbar voltage profile report on a transient study's stored busbar voltages beside the
// load flow's: its order, differences, highlighting and the busbars it leaves out.
#include "studies/reports/Frm_TransientBusbarVoltageProfileReport.h"

#include "components/ValidatedEdits.h"
#include "network/core/DiagramCollections.h"
#include "office/qvTableGrid.h"
#include "studies/reports/TransientBusbarVoltageProfileHighlightOptions.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SourcePaths.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

constexpr int TransientSeq = 2;

// The fixture network's BB1 (11 kV) and BB2 (0.4 kV) with four busbars more; each busbar's
// load-flow and transient voltages are chosen so that the differences come out exact.
class BusbarVoltageProfileTest : public DiagramWindowTest {
protected:
  struct TBusbar {
    int Seq;
    const char *Name;
    double Kv, Loadflow, Transient;
    bool HasTransient;
  };
  static constexpr TBusbar Busbars[] = {
      {1, "BB1", 11, 10, 9, true},   // -10 %: on the low threshold, not below it
      {2, "BB2", 0.4, 0, 0.3, true}, // no load-flow voltage: 0
      {3, "GRID", 33, 25, 22, true}, // -12 %
      {4, "B", 11, 50, 53, true},    // +6 %
      {5, "a", 11, 20, 21, true},    // +5 %: on the high threshold
      {6, "NOTR", 11, 11, 0, false}, // no transient result: left out
  };

  void SetUp() override {
    DiagramWindowTest::SetUp();
    FixtureNetwork();
    for (const TBusbar &b : Busbars) {
      if (b.Seq > 2) {
        AddElement(tcBusbar, b.Seq, QLatin1String(b.Name), {{"REALVAL1", b.Kv}, {"DESCRIPTION", "Board"}});
        AddGraphics(tcBusbar, b.Seq, {100, 100 + 40 * b.Seq}, {{100, 100 + 40 * b.Seq}, {300, 100 + 40 * b.Seq}});
      }
      AddResult(stLoadflow, 0, b.Seq, b.Loadflow);
      if (b.HasTransient)
        AddResult(stTransientStability, TransientSeq, b.Seq, b.Transient);
    }
    Window = Open();
    ASSERT_NE(Window, nullptr);
    DiagramWindowHooks().ShowResults = [](TNetDiagWin &, int, int, int) {};
    Window->ShowResults(stTransientStability, TransientSeq, 0);
  }
  void TearDown() override {
    Report.reset();
    DiagramWindowTest::TearDown();
  }
  void AddResult(int AStudyType, int AStudySeq, int ASeq, double AVoltage) {
    AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State), {{"NETID", Net},
                                                                 {"STATEID", State},
                                                                 {"STUDYTYPE", AStudyType},
                                                                 {"STUDYSEQ", AStudySeq},
                                                                 {"STUDYSTAGE", 0},
                                                                 {"TYPECODE", tcBusbar},
                                                                 {"SEQNO", ASeq},
                                                                 {"REALVAL2", AVoltage}});
  }
  TFrm_TransientBusbarVoltageProfileReport &OpenReport() {
    Report = std::make_unique<TFrm_TransientBusbarVoltageProfileReport>(nullptr);
    Report->BindToDiagram(*Window);
    Report->Timer1Timer();
    return *Report;
  }
  QStringList Identifiers() const {
    QStringList names;
    for (const TBusVoltInfo &row : Report->Rows())
      names << row.Identifier;
    return names;
  }
  // The colour of a busbar's difference cell; 0 for none.
  TColor DifferenceColour(const QString &AName) const {
    TqvTableGrid &grid = *Report->Grid();
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row)
      if (grid.GetCellAsString(0, row) == AName)
        return grid.CellColourDefined(5, row) ? grid.GetCellColour(5, row) : 0;
    ADD_FAILURE() << "no row of " << AName.toStdString();
    return 0;
  }

  TNetDiagWin *Window = nullptr;
  std::unique_ptr<TFrm_TransientBusbarVoltageProfileReport> Report;
  TRecordedMessageBoxes Boxes;
};

} // namespace

TEST_F(BusbarVoltageProfileTest, RowsAreByVoltageThenIdentifierWithTheirDifferences) {
  TFrm_TransientBusbarVoltageProfileReport &report = OpenReport();
  EXPECT_EQ(Identifiers(), (QStringList{"GRID", "B", "BB1", "a", "BB2"}));
  ASSERT_EQ(report.Grid()->NumberOfRows(), 5);
  const struct {
    const char *Name;
    float Difference;
  } expected[] = {{"GRID", -12}, {"B", 6}, {"BB1", -10}, {"a", 5}, {"BB2", 0}};
  for (const auto &e : expected) {
    const auto row = std::find_if(report.Rows().begin(), report.Rows().end(),
                                  [&](const TBusVoltInfo &r) { return r.Identifier == e.Name; });
    ASSERT_NE(row, report.Rows().end()) << e.Name;
    EXPECT_FLOAT_EQ(row->Difference, e.Difference) << e.Name;
  }
  EXPECT_EQ(report.Grid()->GetCellAsString(1, report.Grid()->FixedRows()), "Board");
  EXPECT_EQ(report.Grid()->Config().Title.Text, "Busbar Voltage Profile Report");

  report.show();
  report.resize(760, 360);
  QCoreApplication::processEvents();
  QDir().mkpath(QString::fromUtf8(sourcepaths::RenderDir()));
  report.grab().save(QString::fromUtf8(sourcepaths::RenderDir()) + "/busbar_voltage_profile_report.png");
}

// The defaults colour -12 % low and 6 % high, -10 % and 5 % neither; both thresholds off
// colour nothing; Defaults brings back -10, 5 and both colours; a low above the high is refused.
TEST_F(BusbarVoltageProfileTest, TheDifferencesAreColouredByTheThresholdsApplied) {
  TFrm_TransientBusbarVoltageProfileReport &report = OpenReport();
  using TOptions = TTransientBusbarVoltageProfileHighlightOptions;
  const auto colours = [&] {
    return std::vector<TColor>{DifferenceColour("GRID"), DifferenceColour("B"), DifferenceColour("BB1"),
                               DifferenceColour("a"), DifferenceColour("BB2")};
  };
  EXPECT_EQ(colours(), (std::vector<TColor>{TOptions::DefaultLowColour, TOptions::DefaultHighColour, 0, 0, 0}));

  TFrm_TransientBusbarVoltageProfileReportFilterOptions dialog(&report);
  dialog.Assign(*report.HighlightOptions(),
                [&report](TFrm_GridHighlightingOptions &ADialog) { report.LoadFilterOptions(ADialog); });
  dialog.RefreshControls();
  dialog.Chk_LowThreshold->setChecked(false);
  dialog.Chk_HighThreshold->setChecked(false);
  dialog.But_ApplyClick();
  EXPECT_EQ(colours(), std::vector<TColor>(5, 0));

  dialog.But_DefaultsClick();
  EXPECT_TRUE(dialog.Chk_LowThreshold->isChecked());
  EXPECT_DOUBLE_EQ(dialog.Ed_LowThreshold->Value(), -10);
  EXPECT_DOUBLE_EQ(dialog.Ed_HighThreshold->Value(), 5);
  dialog.But_ApplyClick();
  EXPECT_EQ(colours(), (std::vector<TColor>{TOptions::DefaultLowColour, TOptions::DefaultHighColour, 0, 0, 0}));

  dialog.Ed_LowThreshold->SetValue(6);
  EXPECT_FALSE(dialog.ApplyOptions());
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_EQ(Boxes.Texts().back(),
            "Please ensure that the field \"Voltage Difference is less than\" is less than the field "
            "\"Voltage Difference is greater than\"");
}

TEST_F(BusbarVoltageProfileTest, ABusbarWithResultsOffIsListedOnlyWhenTicked) {
  Window->ElementHeaders()->FindElement(tcBusbar, 4)->ResultsHidden = 1;
  TFrm_TransientBusbarVoltageProfileReport &report = OpenReport();
  EXPECT_FALSE(Identifiers().contains("B"));
  report.Chk_IncludeBusbarsWithResultsOff->setChecked(true);
  EXPECT_TRUE(Identifiers().contains("B"));
  EXPECT_EQ(report.Grid()->NumberOfRows(), 5);
  report.Chk_IncludeBusbarsWithResultsOff->setChecked(false);
  EXPECT_EQ(report.Grid()->NumberOfRows(), 4);
}
