#include "arcflash/ResultsLoad_ArcFlash.h"

#include "arcflash/ArcFlashFault.h"
#include "arcflash/ArcFlashFaultColl.h"
#include "foundation/ElementTypes.h"
#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/ResultsLoadingFixture.h"

#include <gtest/gtest.h>

namespace {

// The arc-flash loader over the recording window, with the shipped arc-flash texts and a
// 0.48 kV switchgear location whose arcing current text carries both markers.
class ArcFlashResultsLoadTest : public ResultsLoadingTest {
protected:
  void SetUp() override {
    ResultsLoadingTest::SetUp();
    InstallShippedArcFlashMessages();
    InstallArcFlashResultsLoad();
    WriteTestCatalogue(Root(), "60\t13009\t105\tt\n600\t13009\t105\ts\n60\t13009\t106\tIa\n600\t13009\t106\tkA\n");
    List.SetNetworkFrequency(50);
    List.SetBoundaryEnergyJoules(5.0);
    auto fault = std::make_unique<TArcFlashFault>(List);
    fault->SetParameters("SWGR-1", "Switchgear", 2, 0, 0.48, 32, 610);
    fault->SetGrounding(0);
    TArcFlashProtResult results[3];
    fault->SetProtResult(results[0], false, false, 0.1, 30, false);
    fault->SetProtResult(results[1], true, true, 0.1, 20, true);
    fault->SetProtResult(results[2], true, false, 0.1, 17, false);
    fault->ApplyResults(results[0], results[1], results[2]);
    List.Insert(std::move(fault));
  }
  void TearDown() override {
    RegisterResultsLoad(stArcFlash, {});
    FreeArcFlashCommonMessages();
    ResultsLoadingTest::TearDown();
  }
  QStringList Labels(const std::vector<TResultItem> &AItems) {
    Select(AItems);
    Window.Sent.clear();
    auto loader = MakeResultsLoad(stArcFlash, Window);
    auto *arcFlash = dynamic_cast<TResultsLoad_ArcFlash *>(loader.get());
    if (!arcFlash)
      return {"<no loader>"};
    arcFlash->LoadFaultLabels(List.GetItem(0), 7);
    return Window.Sent.empty() ? QStringList() : Window.Sent.front().Lines;
  }
  TArcFlashFaultColl List;
};

} // namespace

// Without the arc-flash results window the study shows no labels.
TEST_F(ArcFlashResultsLoadTest, NoResultsWindowNoLabels) {
  Select({{9, 1, 3}});
  Window.Sent.clear();
  const auto loader = MakeResultsLoad(stArcFlash, Window);
  ASSERT_NE(loader, nullptr);
  EXPECT_TRUE(Window.Sent.empty());
}

// "FNC" shows without units whatever its letter case; marked currents show cleaned; label mode 2
// leaves out the category and the prohibited approach.
TEST_F(ArcFlashResultsLoadTest, TextsWithoutUnitsCleanedAndLeftOutByMode) {
  Window.Options.IncludeSymbols = true;
  Window.Options.IncludeUnits = true;
  const QStringList lines = Labels({{9, 1, 3}, {9, 1, 5}, {9, 1, 6}});
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "SWGR-1");
  EXPECT_EQ(lines[1], "t: " + List.GetItem(0).BoltedResult().ClearanceTimeUsedText) << "FNC: no units";
  EXPECT_EQ(List.GetItem(0).BoltedResult().ClearanceTimeUsedText.toUpper(), "FNC");
  const QString arcing = List.GetItem(0).ArcingResult().FaultCurrentText;
  EXPECT_TRUE(arcing.contains('*') && arcing.contains('#')) << arcing.toStdString();
  EXPECT_EQ(lines[2], "Ia: " + QString(arcing).remove('*').remove('#').trimmed() + " kA");

  for (int mode : {1, 2}) {
    Window.FaultOption = mode;
    const QStringList shown = Labels({{9, 1, 11}, {9, 1, 15}, {9, 1, 16}});
    EXPECT_EQ(shown.size(), mode == 1 ? 3 : 1) << mode;
  }
}
