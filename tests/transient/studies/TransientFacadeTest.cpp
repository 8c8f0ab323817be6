#include "transient/studies/TransientFacade.h"

#include "network/StudyData.h"
#include "tests/support/RecordedStudyMessages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TBlockRecord = std::array<uint8_t, 256>;

// A block record of the type whose word n (1-based) holds 100 n, but for the words given.
TBlockRecord NumberedBlock(int32_t type, std::vector<std::pair<int, int32_t>> words = {}) {
  TBlockRecord r{};
  for (int n = 1; n <= 64; ++n) {
    const int32_t v = n == 2 ? type : 100 * n;
    std::memcpy(r.data() + (n - 1) * 4, &v, 4);
  }
  for (const auto &[n, v] : words)
    std::memcpy(r.data() + (n - 1) * 4, &v, 4);
  return r;
}

int32_t WordOf(const TBlockRecord &r, int n) {
  int32_t v;
  std::memcpy(&v, r.data() + (n - 1) * 4, 4);
  return v;
}

} // namespace

TEST(TransientFacadeTest, BlockWordsGoWhereTheEngineReadsThemForTheirType) {
  const struct {
    int32_t Type;
    std::vector<std::pair<int, int32_t>> Words;  // source words changed from 100 n
    std::vector<std::pair<int, int32_t>> Expected;  // target words and values
  } cases[] = {
      // Words 7, 8 and 9 move to 8, 9 and 7; 1 to 3 and 32 stay, the rest is cleared.
      {25, {}, {{1, 100}, {2, 25}, {3, 300}, {4, 400}, {7, 900}, {8, 700}, {9, 800}, {10, 0}, {31, 0}, {32, 3200}}},
      // An unset word 5 becomes 0 where it lands.
      {9, {{5, -70707}}, {{4, 400}, {5, 0}, {6, 0}}},
      {1, {}, {{4, 700}, {5, 600}, {6, 500}, {7, 400}, {8, 0}}},
      {14, {}, {{4, 500}, {5, 400}, {6, 600}, {9, 900}, {10, 0}}},
      {16, {}, {{17, 1700}, {18, 0}}},
      {104, {}, {{3, 300}, {4, 0}, {32, 3200}}},
      // Every word stays, an unset one cleared.
      {40, {{20, -70707}}, {{4, 400}, {19, 1900}, {20, 0}, {31, 3100}}},
  };
  for (const auto &c : cases) {
    TRecordedStudyMessages sink;
    TBlockRecord r = NumberedBlock(c.Type, c.Words);
    ReOrderBloxRecord(r.data(), sink);
    for (const auto &[n, v] : c.Expected)
      EXPECT_EQ(WordOf(r, n), v) << "type " << c.Type << " word " << n;
    // The second half of the record is the engine's no more.
    EXPECT_EQ(WordOf(r, 33), 0) << c.Type;
    EXPECT_TRUE(sink.Texts.isEmpty());
  }
}

TEST(TransientFacadeTest, AnUnknownBlockTypeIsToldAndPassedAsStored) {
  TRecordedStudyMessages sink;
  TBlockRecord r = NumberedBlock(12345);
  const TBlockRecord stored = r;
  ReOrderBloxRecord(r.data(), sink);
  EXPECT_EQ(r, stored);
  EXPECT_EQ(sink.Texts, QStringList{QStringLiteral("ReOrderBloxRecord:  Unrecognised block type: 12345")});
}

TEST(TransientFacadeTest, ModelBlocksKeepTheHeaderAndRearrangeEachBlockCutToTheEnginesRecord) {
  TStudyModelBlocks blocks;
  blocks.KeyName = QStringLiteral("AVR1");
  blocks.Count = 2;
  const TBlockRecord header = NumberedBlock(0, {{1, 77}});
  const TBlockRecord block = NumberedBlock(25);
  blocks.Records.assign(header.begin(), header.end());
  blocks.Records.insert(blocks.Records.end(), block.begin(), block.end());
  TRecordedStudyMessages sink;
  const auto packed = PackModelBlocks(blocks, sink);
  ASSERT_EQ(packed->Data.Count, 2);
  EXPECT_EQ(std::string(packed->Data.KeyName, 12), "AVR1        ");
  ASSERT_EQ(packed->Bytes.size(), 2u * TsBlockRecordSize);
  EXPECT_EQ(std::memcmp(packed->Data.Records[0], header.data(), TsBlockRecordSize), 0);
  int32_t word7 = 0;
  std::memcpy(&word7, packed->Data.Records[1] + 7 * 4, 4);  // word 8 of the block
  EXPECT_EQ(word7, 700);
  // A header is never taken for a block of an unknown type.
  EXPECT_TRUE(sink.Texts.isEmpty());
}

TEST(TransientFacadeTest, SetupSendsTimesAndBranchesOnlyWhereTheOptionsAskForThem) {
  TTransientSettings s;
  s.OutputTimes = {0.5f, 1.0f, 1.5f};
  s.Branches = {{3, 2}, {4, 14}};
  const struct {
    int32_t OutputOption;
    int32_t TimeCount;  // the row's count of output times
    int32_t WriteBranchFlows;
    int32_t ReactanceOption;
    size_t Times;
    size_t Branches;
    int32_t SentReactance;
  } cases[] = {
      {2, 2, 0, 0, 0, 0, 2}, {3, 2, 1, 1, 2, 2, 1}, {5, 2, 1, 3, 2, 2, 3}, {1, 2, 2, -1, 0, 0, 2},
      // A count beyond the times list sends the times there are, never more.
      {3, 5, 0, 2, 3, 0, 2},
  };
  for (const auto &c : cases) {
    s.OutputOption = c.OutputOption;
    s.OutputTimeCount = c.TimeCount;
    s.WriteBranchFlows = c.WriteBranchFlows;
    s.ReactanceOption = c.ReactanceOption;
    const auto packed = PackTransientSetup(s, TTransientRunInfo{});
    const TTransientSetupRec &r = packed->Data;
    EXPECT_EQ(size_t(r.OutputTimeCount), c.Times) << c.OutputOption;
    EXPECT_EQ(r.OutputTimes == nullptr, c.Times == 0) << c.OutputOption;
    EXPECT_EQ(size_t(r.BranchCount), c.Branches) << c.OutputOption;
    EXPECT_EQ(r.Branches == nullptr, c.Branches == 0) << c.OutputOption;
    EXPECT_EQ(r.ReactanceOption, c.SentReactance) << c.OutputOption;
    EXPECT_EQ(r.RunState, 0);
    if (c.Times > 0)
      EXPECT_EQ(r.OutputTimes[1], 1.0f);
  }
}

TEST(TransientFacadeTest, SetupTextsAreBlankFilledAndCut) {
  TTransientSettings s;
  s.StudyTitle = QStringLiteral("Title");
  TTransientRunInfo run;
  run.NetworkName = QString(45, QLatin1Char('n'));
  run.ChangeDate = QStringLiteral("01-Jan-2026");
  const auto packed = PackTransientSetup(s, run);
  const auto bytes = reinterpret_cast<const char *>(&packed->Data);
  EXPECT_EQ(std::string(bytes, 40), std::string(40, 'n'));
  EXPECT_EQ(std::string(bytes + 80, 80), "Title" + std::string(75, ' '));
  EXPECT_EQ(std::string(bytes + 184, 11), "01-Jan-2026");
  int32_t runState = -1;
  std::memcpy(&runState, bytes + 199, 4);
  EXPECT_EQ(runState, 0);
}

TEST(TransientFacadeTest, PlotLabelsAreTheQuantityNamesBlankFilledAndCutAt35) {
  TTransientPlotColl plots;
  plots.AddPlot(8, 1, 2, "G1", "Rotor angle", -5, 5);
  plots.AddPlot(8, 2, 1, "G2", QString(40, QLatin1Char('x')), 0, 2);
  const auto packed = PackPlots(plots, -1, 1);
  ASSERT_EQ(packed->Data.Count, 2);
  EXPECT_EQ(packed->Data.YMin, -1);
  EXPECT_EQ(packed->Data.YMax, 1);
  const TTSPlotRec &first = packed->Data.Plots[0];
  EXPECT_EQ(std::make_tuple(first.SeqNo, first.TypeCode, first.QuantityCode), std::make_tuple(1, 8, 2));
  EXPECT_EQ(std::string(first.Label, 35), "Rotor angle" + std::string(24, ' '));
  EXPECT_EQ(std::make_pair(first.RangeMax, first.RangeMin), std::make_pair(5.0f, -5.0f));
  EXPECT_EQ(std::string(packed->Data.Plots[1].Label, 35), std::string(35, 'x'));
}
