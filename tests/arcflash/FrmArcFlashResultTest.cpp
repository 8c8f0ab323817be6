#include "arcflash/FrmArcFlashResult.h"

#include "arcflash/ArcFlashFault.h"
#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/ArcFlashFilterOptions.h"
#include "arcflash/ArcFlashHighlighting.h"
#include "components/FlowToolBar.h"
#include "components/foundation/ColourConversions.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "office/qvTableGrid.h"
#include "tests/support/ArcFlashListResultWindow.h"
#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/ToolBarCommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <gtest/gtest.h>

#include <array>

namespace {

// One protection outcome of a fault location.
struct TOutcome {
  double Current; // kA
  double Time = 0.1;
  bool Cleared = true;
  bool SeveralDevices = false;
  bool CurrentLimitingFuse = false;
};

// A fault list at 50 Hz with the 5 J/cm² boundary, and the shipped arc-flash texts.
class ArcFlashResultTableTest : public ArcFlashMessagesTest {
protected:
  void SetUp() override {
    ArcFlashMessagesTest::SetUp();
    InstallShippedMessages();
    WriteTestCatalogue(Root(), "5\t8032\t60\tby several\n5\t8032\t61\tby a fuse\n"
                               "5\t8032\t66\tCleared by several devices\n5\t8032\t67\tCleared by a limiting fuse\n");
    List.SetNetworkFrequency(50);
    List.SetBoundaryEnergyJoules(5.0);
  }
  void TearDown() override {
    FreeMessageTable();
    ArcFlashMessagesTest::TearDown();
  }
  // A solidly grounded switchgear location given its outcomes as a stored study gives them.
  void Add(const QString &AName, double AKV, double AGap, double ADistance, const TOutcome &ABolted,
           const TOutcome &AArcing, const TOutcome &AReduced) {
    auto fault = std::make_unique<TArcFlashFault>(List);
    fault->SetParameters(AName, AName, 2, 1, AKV, AGap, ADistance);
    fault->SetGrounding(0);
    std::array<TArcFlashProtResult, 3> results;
    const TOutcome *outcomes[] = {&ABolted, &AArcing, &AReduced};
    for (size_t i = 0; i < 3; ++i) {
      const TOutcome &o = *outcomes[i];
      fault->SetProtResult(results[i], o.Cleared, o.SeveralDevices, o.Time, o.Current, o.CurrentLimitingFuse);
    }
    fault->ApplyResults(results[0], results[1], results[2]);
    List.Insert(std::move(fault));
  }
  std::unique_ptr<TListResultWindow> Window() {
    auto window = std::make_unique<TListResultWindow>(List);
    window->BuildResultsGrid();
    window->FillResultsGrid();
    return window;
  }
  static QString Cell(const TFrm_ArcFlashResult &w, int col, int faultIndex) {
    return w.Grid()->GetCellAsString(col, w.Grid()->FixedRows() + faultIndex);
  }
  static QString Hint(const TFrm_ArcFlashResult &w, int col, int faultIndex) {
    QString hint;
    w.GridHintRequired(col, w.Grid()->FixedRows() + faultIndex, hint);
    return hint;
  }
  TArcFlashFaultColl List;
};

} // namespace

// 0.48 kV switchgear, solidly grounded, 20 kA arcing for 0.1 s, gap 32 mm, at 610 mm. By the
// IEEE 1584-2002 equations: lg En = -0.555 - 0.113 + 1.081 lg 20 + 0.0011 x 32 = 0.77361,
// En = 5.9376 J/cm²; E = 4.184 x 1.5 x 5.9376 x (0.1 / 0.2) x (610 / 610)^1.473 = 18.63 J/cm²,
// category 2 (above 16.74, up to 33.47); the 5 J/cm² boundary at 610 x (18.63 / 5)^(1 / 1.473)
// = 1490 mm, shown rounded up as 1.5 m.
TEST_F(ArcFlashResultTableTest, ColumnsFollowTheEditionAndRowsShowTheLocationsResults) {
  Add("A&&B", 0.48, 32, 610, {30}, {20}, {17});
  struct TCase {
    int Edition;
    int Columns, Boundary, Index;
  };
  for (const TCase c : {TCase{1, 17, 12, 16}, TCase{2, 15, 11, 14}}) {
    List.SetEdition(c.Edition);
    const auto w = Window();
    ASSERT_EQ(w->Grid()->ColCount(), c.Columns) << c.Edition;
    EXPECT_EQ(w->Columns().Boundary, c.Boundary);
    EXPECT_EQ(w->Columns().Index, c.Index);
    EXPECT_EQ(w->Grid()->ColWidth(c.Index), 0) << "the index column is hidden";
    EXPECT_EQ(w->Grid()->NumberOfRows(), 1);
    EXPECT_EQ(Cell(*w, TFrm_ArcFlashResult::LocationCol, 0), "A&B");
    EXPECT_EQ(Cell(*w, TFrm_ArcFlashResult::WorkingDistanceCol, 0), "610 mm");
    EXPECT_EQ(Cell(*w, TFrm_ArcFlashResult::EnergyCol, 0), "18.6");
    EXPECT_EQ(Cell(*w, TFrm_ArcFlashResult::LeeCol, 0), "No");
    EXPECT_EQ(Cell(*w, c.Boundary, 0), "1.5 m");
    EXPECT_EQ(Cell(*w, c.Index, 0), "0");
    EXPECT_EQ(w->Columns().Category >= 0 ? Cell(*w, w->Columns().Category, 0) : QString("-"),
              c.Edition == 1 ? "2" : "-");
  }
}

// A table of no locations still has its one (empty) row.
TEST_F(ArcFlashResultTableTest, AStudyWithoutLocationsShowsOneEmptyRow) {
  const auto w = Window();
  EXPECT_EQ(w->Grid()->NumberOfRows(), 1);
  EXPECT_EQ(Cell(*w, TFrm_ArcFlashResult::LocationCol, 0), "");
  EXPECT_FALSE(w->KeyNotCleared());
}

// The markers of the protection outcomes set the keys of the outputs and are explained in
// the cells' hints, as are the results that do not apply.
TEST_F(ArcFlashResultTableTest, MarkersSetTheKeysAndHintsExplainThem) {
  // Listed by busbar ID: "LV" (index 0) and then "MV" (index 1).
  Add("LV", 0.48, 32, 610, {30}, {20, 0.1, true, true}, {17, 0.1, true, false, true});
  Add("MV", 13.8, 153, 910, {15}, {12, 0.5, false}, {10, 0.5, false});
  List.SetEdition(1);
  const auto w = Window();
  EXPECT_TRUE(w->KeySeveralDevices());
  EXPECT_TRUE(w->KeyCurrentLimiting());
  EXPECT_TRUE(w->KeyNotCleared());
  EXPECT_EQ(w->KeyTexts()[1], "*   by several");
  const QString seeKey = "\n(" + GetArcFlashCommonMessage(1, 68) + ")";
  struct TCase {
    int Col, Fault;
    QString Hint;
  };
  for (const TCase &c : {TCase{TFrm_ArcFlashResult::ArcingCol, 0, "* Cleared by several devices" + seeKey},
                         TCase{TFrm_ArcFlashResult::ReducedCol, 0, "# Cleared by a limiting fuse" + seeKey},
                         TCase{TFrm_ArcFlashResult::EnergyCol, 1, "Fault Not Cleared"},
                         TCase{TFrm_ArcFlashResult::ReducedCol, 1, "Not Applicable - " + GetArcFlashCommonMessage(1, 64)},
                         TCase{TFrm_ArcFlashResult::BoltedCol, 0, ""}}) {
    EXPECT_EQ(Hint(*w, c.Col, c.Fault), c.Hint) << c.Col << " " << c.Fault;
  }
  EXPECT_EQ(Cell(*w, w->Columns().Category, 1), "X");
  EXPECT_EQ(Cell(*w, TFrm_ArcFlashResult::EnergyCol, 1), "FNC");
  QString heading;
  w->GridHeaderHintRequired(w->Columns().Boundary, 1, heading);
  EXPECT_TRUE(heading.endsWith(" 5.0 J/cm²")) << heading.toStdString();
}

namespace {

// The criteria's colours 1 to 8, told apart from the row colour.
void NumberTheColours(TArcFlashFilterOptions &AOptions) {
  for (int k = 0; k < TArcFlashFilterOptions::FilterCount; ++k)
    AOptions.SetColour(k, k + 1);
}

void SwitchEveryCriterionOff(TArcFlashFilterOptions &AOptions) {
  AOptions.SetFaultCurrent(ArcFlashCriterionOff);
  AOptions.SetArcingCurrent(ArcFlashCriterionOff);
  AOptions.SetIncidentEnergyJoules(ArcFlashCriterionOff);
  AOptions.SetHazardRiskCategory(int(ArcFlashCriterionOff));
  for (auto c : {TArcFlashFilterOptions::crArcFlashBoundary, TArcFlashFilterOptions::crLimitedBoundary,
                 TArcFlashFilterOptions::crRestrictedBoundary, TArcFlashFilterOptions::crProhibitedBoundary})
    AOptions.SetDistanceMm(c, ArcFlashCriterionOff);
}

} // namespace

// The low-voltage location (bolted 30 kA, arcing 20 kA, 18.63 J/cm², category 2, boundary
// 1.5 m, limited approach over 1 m) against fault current 25 kA, arcing current 25 kA,
// 5 J/cm², category 0, boundary 1000 mm, limited 100 mm, restricted off and prohibited 0 mm.
// The location that is not cleared exceeds the approach distances (and category "X" in the
// first edition): its "FNC" cells turn red. The later editions have no category or prohibited
// approach to exceed and colour their column 11, the boundary, by criterion 4.
TEST_F(ArcFlashResultTableTest, RowsExceedingACriterionAreColouredByIt) {
  Add("LV", 0.48, 32, 610, {30}, {20}, {17});
  Add("MV", 13.8, 153, 910, {15}, {12, 0.5, false}, {10, 0.5, false});
  struct TCase {
    int Edition;
    std::array<bool, 8> Exceeded;
  };
  for (const TCase c : {TCase{1, {true, false, true, true, true, true, false, true}},
                        TCase{2, {true, false, true, false, true, true, false, false}}}) {
    List.SetEdition(c.Edition);
    auto w = std::make_unique<TListResultWindow>(List);
    NumberTheColours(w->Options);
    w->Options.SetArcingCurrent(25);
    w->Options.SetDistanceMm(TArcFlashFilterOptions::crArcFlashBoundary, 1000);
    w->Options.SetDistanceMm(TArcFlashFilterOptions::crLimitedBoundary, 100);
    w->Options.SetDistanceMm(TArcFlashFilterOptions::crRestrictedBoundary, ArcFlashCriterionOff);
    w->Options.SetDistanceMm(TArcFlashFilterOptions::crProhibitedBoundary, 0);
    w->BuildResultsGrid();
    w->FillResultsGrid();
    const TArcFlashResultColumns &col = w->Columns();
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(w->Options.Exceeded(k), c.Exceeded[size_t(k)]) << "edition " << c.Edition << " criterion " << k;
    const int lv = w->Grid()->FixedRows(), mv = lv + 1;
    const auto colour = [&w](int column, int row) { return w->Grid()->GetCellColour(column, row); };
    EXPECT_EQ(colour(TFrm_ArcFlashResult::BoltedCol, lv), 1);
    EXPECT_EQ(colour(TFrm_ArcFlashResult::ArcingCol, lv), clInfoBk);
    EXPECT_EQ(colour(TFrm_ArcFlashResult::ArcingTimeCol, lv), clInfoBk);
    EXPECT_EQ(colour(TFrm_ArcFlashResult::EnergyCol, lv), 3);
    EXPECT_EQ(colour(col.Boundary, lv), 5) << "the boundary takes criterion 4's colour";
    EXPECT_EQ(colour(col.Limited, lv), 6);
    EXPECT_EQ(colour(col.Restricted, lv), clInfoBk);
    EXPECT_FALSE(w->Grid()->CellColourDefined(TFrm_ArcFlashResult::ReducedCol, lv)) << "no criterion colours it";
    if (c.Edition == 1) {
      EXPECT_EQ(colour(col.Category, lv), 4);
      EXPECT_EQ(colour(col.Prohibited, lv), 8);
      EXPECT_EQ(colour(col.Category, mv), 4) << "X exceeds category 0";
    }
    EXPECT_EQ(Cell(*w, TFrm_ArcFlashResult::EnergyCol, 1), "FNC");
    EXPECT_EQ(colour(TFrm_ArcFlashResult::EnergyCol, mv), TFrm_ArcFlashResult::NotClearedColour);
    EXPECT_EQ(colour(TFrm_ArcFlashResult::BoltedCol, mv), clInfoBk);

    // Nothing exceeded: the flags follow the last fill, and the "FNC" cells keep the row colour.
    SwitchEveryCriterionOff(w->Options);
    w->FillResultsGrid();
    for (int k = 0; k < 8; ++k)
      EXPECT_FALSE(w->Options.Exceeded(k)) << k;
    EXPECT_FALSE(w->Grid()->CellColourDefined(TFrm_ArcFlashResult::EnergyCol, mv));
    EXPECT_FALSE(w->Grid()->CellColourDefined(TFrm_ArcFlashResult::BoltedCol, lv));
  }
}

// A change of units refills the highlighting in the new units: 10 J/cm² is 2.39 cal/cm², which
// the location's 4.45 cal/cm² still exceeds, as its 18.63 J/cm² did.
TEST_F(ArcFlashResultTableTest, AUnitChangeComparesInTheNewUnits) {
  Add("LV", 0.48, 32, 610, {30}, {20}, {17});
  auto w = std::make_unique<TListResultWindow>(List);
  SwitchEveryCriterionOff(w->Options);
  w->Options.SetIncidentEnergyJoules(10);
  w->BuildResultsGrid();
  for (bool imperial : {false, true}) {
    List.SetDisplayUnits(imperial);
    w->FillResultsGrid();
    EXPECT_EQ(w->Options.SI(), !imperial);
    EXPECT_TRUE(w->Options.Exceeded(TArcFlashFilterOptions::crIncidentEnergy)) << imperial;
  }
  EXPECT_EQ(Cell(*w, TFrm_ArcFlashResult::EnergyCol, 0), "4.5");
}

// The table's Print, Print Preview and Send to Word items open the window's own commands, and
// at the window's first width every command of the tool bar shows.
TEST_F(ArcFlashResultTableTest, TheTablesMenusAndEveryToolBarCommandShow) {
  Add("LV", 0.48, 32, 610, {30}, {20}, {17});
  Add("MV", 13.8, 153, 910, {15}, {12, 0.5, false}, {10, 0.5, false});
  List.SetEdition(1);
  const auto w = Window();
  RestoreArcFlashHighlightingColours(w->Options);
  w->FillResultsGrid();
  const auto names = [](QAction *item) {
    QStringList list;
    for (QAction *a : item->menu()->actions())
      list << a->objectName();
    return list;
  };
  EXPECT_EQ(names(w->Grid()->MiPrint()), (QStringList{"actPrintTable", "actPrintLabels", "actPrintLabel"}));
  EXPECT_EQ(names(w->Grid()->MiPrintPreview()),
            (QStringList{"actPrintPreviewTable", "actPrintPreviewLabels", "actPrintPreviewLabel"}));
  EXPECT_EQ(names(w->Grid()->MiSendToWord()),
            (QStringList{"actPublishTabulonInWord", "actPublishWarningLabelsInWord", "actPublishWarningLabelInWord"}));
  EXPECT_EQ(w->Grid()->MiSendToWord()->text(), "Publish...in &Word");

  w->show();
  QApplication::processEvents();
  auto *bar = w->findChild<TFlowToolBar *>("ToolBar1");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(ToolBarCommands(*bar).size() - ToolBarCommands(*bar).count("|"), 14);
  EXPECT_EQ(ToolBarCommandsNotShown(*bar), QStringList());
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(w->grab().save(QDir(sourcepaths::RenderDir()).filePath("ArcFlashResultWindow.png")));
}
