#include "harmonics/studies/InjectionResultsLoad.h"

#include "foundation/ElementTypes.h"
#include "tests/support/ResultsLoadingFixture.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Result rows carrying a spectrum block of two harmonic orders: entry e of order h holds
// 10 h + e, so a line names the order and the entry it read.
class InjectionResultsLoadTest : public ResultsLoadingTest {
protected:
  void SetUp() override {
    ResultsLoadingTest::SetUp();
    InstallInjectionResultsLoads();
    Window.Harmonics = 2;
  }
  void TearDown() override {
    RegisterResultsLoad(stHarmonicInjection, {});
    RegisterResultsLoad(stG54, {});
    ResultsLoadingTest::TearDown();
  }
  static QByteArray Block(int entrySize) {
    QByteArray block;
    for (int h = 1; h <= 2; ++h)
      for (int e = 0; e < entrySize / 4; ++e) {
        const float value = float(10 * h + e);
        char bytes[4];
        qToLittleEndian(value, bytes);
        block.append(bytes, 4);
      }
    return block;
  }
  void Row(int typeCode, int seq, int entrySize, const TValues &values = {}) {
    TValues all{{"EXTRADATA", Block(entrySize)}};
    all.insert(values.begin(), values.end());
    Result(typeCode, seq, all);
  }
};

} // namespace

// Items 1 and 2 are the row's own; 3 to 6 follow the order shown.
TEST_F(InjectionResultsLoadTest, BusbarItemsFollowTheHarmonicOrderShown) {
  Select({{3, 1, 1}, {3, 1, 2}, {3, 1, 3}, {3, 1, 6}});
  Row(tcBusbar, 1, 16);
  struct TCase {
    int Shown;
    QStringList Lines;
  };
  for (const TCase &c : {TCase{1, {"1.25", "2.25", "10", "13"}}, TCase{2, {"1.25", "2.25", "20", "23"}}}) {
    Window.Shown = c.Shown;
    Load(stHarmonicInjection);
    ASSERT_EQ(Window.Sent.size(), 1u) << c.Shown;
    EXPECT_EQ(Window.Sent[0].Lines, c.Lines) << c.Shown;
  }
}

// The G5/4 assessment reads the rows the same way, with its own selected items (8, kind, n).
TEST_F(InjectionResultsLoadTest, G54UsesItsOwnItems) {
  Select({{8, 1, 1}});
  Row(tcBusbar, 1, 16);
  Load(stHarmonicInjection);
  EXPECT_TRUE(Window.Sent.empty()) << "no injection item selected";
  Load(stG54);
  ASSERT_EQ(Window.Sent.size(), 1u);
  EXPECT_EQ(Window.Sent[0].Lines, QStringList{"1.25"});
}

// Each branch end has its label, sent even empty; a machine flagged in INTVAL10 asks for a repaint.
TEST_F(InjectionResultsLoadTest, BranchEndsAndSingleEndFlags) {
  Select({{3, 3, 3}, {3, 7, 2}, {3, 9, 3}});
  Window.Shown = 2;
  Row(tcCable, 2, 16);
  Row(tcInductionMachine, 3, 8, {{"INTVAL10", 1}});
  Row(tcShunt, 4, 8, {{"INTVAL10", 0}});
  Load(stHarmonicInjection);
  ASSERT_EQ(Window.Sent.size(), 4u);
  EXPECT_EQ(Window.Sent[0].Lines, QStringList{"20"}) << "pair 1 of end 1";
  EXPECT_EQ(Window.Sent[1].Index(), 1);
  EXPECT_EQ(Window.Sent[1].Lines, QStringList{"22"}) << "pair 1 of end 2";
  EXPECT_EQ(Window.Sent[2].Flags(), ResultFlagRepaint);
  EXPECT_EQ(Window.Sent[2].Lines, QStringList{"20"});
  EXPECT_EQ(Window.Sent[3].Flags(), 0);
  EXPECT_EQ(Window.Sent[3].Lines, QStringList{"21"});
}
