#include "blox/core/bCreate.h"
#include "blox/core/benCode.h"

#include "tests/support/RecordedMessageBoxes.h"

#include <gtest/gtest.h>

TEST(BlockRegistry, KeysTranslateAndNamesAreCaseSensitive) {
  TRecordedMessageBoxes boxes;
  EXPECT_EQ(bCodeFrombName("Output"), 11);
  EXPECT_EQ(IndexFromLegacyTSCode(29), IndexFrombName("Cosine"));
  EXPECT_EQ(BlockKindRows()[size_t(IndexFromLegacyTSCode(29))].TSCode, 28);
  EXPECT_EQ(IndexFromLegacyTSCode(31), IndexFrombName("SimpleLimiter"));
  EXPECT_EQ(TSCodeFrombCode(63), 998);
  EXPECT_EQ(TSCodeFrombCode(64), 999);
  EXPECT_FALSE(CheckDuplicatebCodes());
  EXPECT_TRUE(boxes.Requests().empty());

  EXPECT_EQ(bCodeFrombName("output"), 0);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], "Block name \"output\" not found in bCodeFrombName");
}

TEST(BlockRegistry, EveryRowIsReachedByEachOfItsKeys) {
  TRecordedMessageBoxes boxes;
  ASSERT_EQ(BlockKindRows().size(), 58u);
  for (int i = 0; i < BlockKindCount; ++i) {
    const TBlockKindRow &row = BlockKindRows()[size_t(i)];
    EXPECT_EQ(IndexFrombCode(row.bCode), i) << row.Name;
    EXPECT_EQ(IndexFromTSCode(row.TSCode), i) << row.Name;
    EXPECT_EQ(IndexFrombName(row.Name), i) << row.Name;
  }
  EXPECT_TRUE(boxes.Requests().empty());
}

TEST(BlockRegistry, LookUpsThatFindNothingSayWhich) {
  TRecordedMessageBoxes boxes;
  QString name;
  bNameFrombCode(9, name);
  EXPECT_EQ(name, "Block type (9) not found in bNameFrombCode");
  EXPECT_EQ(IndexFrombCode(68), -1);
  EXPECT_EQ(IndexFromTSCode(45), -1);
  EXPECT_EQ(IndexFrombName("Nothing"), -1);
  const std::vector<QString> expected{"Block type (9) not found in bNameFrombCode",
                                      "Block code not found in IndexFrombCode : 68",
                                      "Probable that SpeedButton tag needs setting : 68",
                                      "Block code not found in IndexFromTSCode : 45",
                                      "Block name \"Nothing\" not found in IndexFrombName"};
  EXPECT_EQ(boxes.Texts(), expected);
}

TEST(BlockRegistry, SpecialKindsAreFoundOnce) {
  const TSpecialBlockIndexes &s = SpecialBlockIndexes();
  EXPECT_EQ(s.InputSignal, 0);
  EXPECT_EQ(s.Output, 1);
  EXPECT_EQ(s.ControlInput, 5);
  EXPECT_EQ(s.Time0, 53);
  EXPECT_EQ(s.InitValue, 54);
}

TEST(CastbCode, NamesAreTwentyOneCharactersWide) {
  const struct {
    uint8_t Code;
    QString Text;
  } cases[] = {
      {51, "UnidirectionalFormula"},
      {65, "GETurbineSpeed       "},
      {10, "InputSignal          "},
      {68, "Out of range bCode value (68) in CastbCode"},
      {255, "Out of range bCode value (255) in CastbCode"},
      {9, "Illegal value in CastbCode"},
      {0, "Illegal value in CastbCode"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CastbCode(c.Code), c.Text) << int(c.Code);
}
