#include "diagram/GreyOutAnalysis.h"

#include "tests/support/GeneratedSupplyNetwork.h"

#include <gtest/gtest.h>

namespace {

TEST(GreyOutAnalysisTest, EqualsAPlainSearchOnGeneratedNetworks) {
  for (const uint32_t seed : {1u, 7u, 42u, 1234u, 99991u})
    for (const bool protectionShown : {false, true}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << (protectionShown ? " with" : " without")
                                      << " protection results");
      TGeneratedSupplyNetwork net(600, seed);
      TGreyOutAnalysis analysis;
      int steps = 0;
      analysis.Progress = [&](int) { ++steps; };
      ASSERT_TRUE(analysis.Run(net.Records, net.Headers, protectionShown));
      EXPECT_EQ(steps, 7);
      const auto grey = net.GreyHeaders();
      EXPECT_EQ(grey, net.DeenergisedByPlainSearch(protectionShown));
      // Something is fed and something is not: the comparison means something.
      EXPECT_GT(grey.size(), 0u);
      EXPECT_LT(grey.size(), size_t(net.Headers.Count()));
    }
}

TEST(GreyOutAnalysisTest, WithoutASourceEverythingIsGreyAndClearingUndoesIt) {
  TGeneratedSupplyNetwork net(300, 5, false);
  TGreyOutAnalysis().Run(net.Records, net.Headers, false);
  EXPECT_EQ(net.GreyHeaders().size(), size_t(net.Headers.Count()));
  TGreyOutAnalysis::ClearGreyOut(net.Headers);
  EXPECT_TRUE(net.GreyHeaders().empty());
}

// A hand-made feeder: infeed on busbar 1, line 1 to busbar 2 with an open switch at busbar 2,
// an open bus section 1 from busbar 1 to busbar 3, and a load on busbar 2.
TEST(GreyOutAnalysisTest, OpenSwitchesAndBusSectionsStopTheSpreading) {
  TDrawRecordCollection records;
  THeaderCollection headers;
  const auto add = [&](int32_t tc, int32_t seq, int32_t parentTc, int32_t parent, int32_t b1, int32_t b2) {
    auto rec = std::make_unique<TDrawElementRec>();
    *rec = TDrawElementRec{};
    rec->Typecode = tc;
    rec->SeqNo = seq;
    rec->ParentTypecode = parentTc;
    rec->ParentSeqNo = parent;
    rec->Busbar1 = b1;
    rec->Busbar2 = b2;
    TDrawElementRec *r = records.Insert(std::move(rec));
    auto header = std::make_unique<TElementHeaderRec>();
    header->Typecode = tc;
    header->SeqNo = seq;
    return std::pair(r, headers.Insert(std::move(header)));
  };
  for (int b = 1; b <= 3; ++b)
    add(tcBusbar, b, 0, 0, 0, 0);
  add(tcLine, 1, 0, 0, 1, 2);
  add(tcSwitch, 1, tcLine, 1, 2, 0).second->SymbolVariant = 0; // open
  add(tcBusSection, 1, 0, 0, 1, 3).second->SymbolVariant = 0;  // open
  add(tcShunt, 1, 0, 0, 2, 0);
  add(tcSynchronousMachine, 1, 0, 0, 1, 0).first->Subtype = 10;
  const auto grey = [&](int32_t tc, int32_t seq) {
    return (headers.FindElement(tc, seq)->DisplayFlags & dfGreyedOut) != 0;
  };
  TGreyOutAnalysis().Run(records, headers, false);
  EXPECT_FALSE(grey(tcLine, 1)); // live from its closed end
  EXPECT_TRUE(grey(tcBusbar, 2));
  EXPECT_TRUE(grey(tcShunt, 1));
  EXPECT_FALSE(grey(tcBusSection, 1)); // shown live, passes nothing on
  EXPECT_TRUE(grey(tcBusbar, 3));
  EXPECT_FALSE(grey(tcSwitch, 1)); // an open switch on a live line is shown live

  headers.FindElement(tcSwitch, 1)->SymbolHidden = 1; // removed: opens nothing
  TGreyOutAnalysis().Run(records, headers, false);
  EXPECT_FALSE(grey(tcBusbar, 2));
  EXPECT_FALSE(grey(tcShunt, 1));
}

} // namespace
