#include "transient/models/SimExtPar.h"

#include "foundation/BlobRoutines.h"
#include "tests/transient/models/SimModelFixture.h"

namespace {

QByteArray ExtParPairs(std::initializer_list<std::pair<int32_t, float>> pairs) {
  QByteArray blob;
  int offset = 0;
  for (const auto &[ordinal, value] : pairs) {
    WriteIntegerToBlob(blob, ordinal, offset);
    WriteSingleToBlob(blob, value, offset + 4);
    offset += 8;
  }
  return blob;
}

} // namespace

class SimExtParTest : public SimModelTest {
protected:
  // Blocks 1 "Gain" (parameter), 2 a gain block, 3 "gain" (parameter), 4 "Tr" (parameter).
  void SetUp() override {
    SimModelTest::SetUp();
    AddModel(1, 12, 0,
             ModelBlob(4, Join({Block(104, "Gain"), Block(23, "K"), Block(104, "gain"), Block(104, "Tr")})));
  }
  TTable &Element(const QByteArray &extraData) {
    AddElement(5, 1, Code(1), extraData);
    Rows = std::make_unique<TTable>(TDatabase(WorkingFolder()), ElementTable());
    Rows->Open();
    Rows->First();
    return *Rows;
  }
  std::unique_ptr<TTable> Rows;
};

TEST_F(SimExtParTest, NamesSharedWithoutRegardToCaseAreOneParameter) {
  TSimExtPar pars;
  // A trailing half pair is ignored.
  pars.Load(1, Element(ExtParPairs({{3, 2.5f}, {4, 0.1f}}) + QByteArray("abc")), Net);
  EXPECT_EQ(pars.Count(), 3);
  ASSERT_EQ(pars.NamedCount(), 2);
  EXPECT_EQ(pars.GetLabel(0), "Gain:");
  EXPECT_EQ(pars.GetValueText(0), "2.5");
  EXPECT_EQ(pars.GetLabel(1), "Tr:");
  EXPECT_FLOAT_EQ(pars.GetValue(1), 0.1f);
  EXPECT_THROW(pars.GetItem(2), ESimExtPar);
  EXPECT_THROW(pars.GetItem(-1), ESimExtPar);

  pars.GetItem(0).Value = 7;
  pars.ApplyNamedValues();
  EXPECT_EQ(pars.AsArray(), ExtParPairs({{1, 7}, {3, 7}, {4, 0.1f}}));
}

TEST_F(SimExtParTest, PairsOfBlocksTheModelNoLongerHasAreDroppedOnSave) {
  TSimExtPar pars;
  TTable &row = Element(ExtParPairs({{1, 3}, {7, 9}}));
  pars.Load(1, row, Net);
  pars.SaveToRecord(row);
  row.Post();
  EXPECT_EQ(row.FieldByName("EXTRADATA").AsBytes(), ExtParPairs({{1, 3}, {3, 0}, {4, 0}}));
}

TEST_F(SimExtParTest, ModelWithoutParametersLeavesTheBlobEmpty) {
  AddModel(2, 13, 0, ModelBlob(1, Block(23, "K")));
  AddElement(5, 2, Code(2), ExtParPairs({{1, 3}}));
  TTable row(TDatabase(WorkingFolder()), ElementTable());
  row.Open();
  ASSERT_TRUE(row.Locate("TYPECODE;SEQNO", {5, 2}));
  TSimExtPar pars;
  pars.Load(1, row, Net);
  EXPECT_EQ(pars.Count(), 0);
  EXPECT_TRUE(pars.AsArray().isEmpty());
  pars.SaveToRecord(row);
  row.Post();
  EXPECT_TRUE(row.FieldByName("EXTRADATA").AsBytes().isEmpty());
}
