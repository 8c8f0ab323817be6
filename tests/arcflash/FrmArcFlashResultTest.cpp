#include "arcflash/FrmArcFlashResult.h"

#include "arcflash/ArcFlashFault.h"
#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "office/qvTableGrid.h"
#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/CatalogueFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The window over a fault list in memory.
class TListResultWindow : public TFrm_ArcFlashResult {
public:
  explicit TListResultWindow(TArcFlashFaultColl &AFaults) : TFrm_ArcFlashResult(nullptr) {
    SetFaults(AFaults);
    CreateBase();
  }
  QString GetSoftwareCredit() const override { return {}; }
  QString GetStudyName() const override { return QStringLiteral("Study 1"); }
  QString GetUserShortName() const override { return {}; }
  QString GetStudyRunDate() const override { return {}; }
  QString GetDataChangedBy() const override { return {}; }
  QString GetDataChangeDate() const override { return {}; }
  void ShowHelp() override {}
  void ConfigureStudyOptions() override {}

protected:
  QString ProgramFolder() const override { return {}; }
};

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
