#include "transient/models/SimBlocks.h"

#include "blox/core/BloxSignal.h"
#include "blox/core/bCreate.h"
#include "foundation/NetLibrary.h"
#include "tests/support/Throws.h"
#include "tests/transient/models/SimModelFixture.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <array>


TEST_F(SimModelTest, BlocksAreReadInRecordOrderWithLabelsFromTheirEndRecords) {
  AddModel(1, 13, 0,
           ModelBlob(3, Join({{Head(100, 68), Body(), Body(), End("Speed in")},
                              {Connection()},
                              Block(23, "K1"),
                              {Connection(), Connection()},
                              Block(999, "Start")})));
  TSimBlocks blocks(Net);
  blocks.LoadFromLib(Lib, Code(1));
  ASSERT_EQ(blocks.Count(), 3);
  EXPECT_EQ(blocks.ModelKind(), 1);
  EXPECT_EQ(blocks.ModelKindName(), "GOV");
  const struct {
    int32_t TypeCode;
    uint8_t Kind;
    const char *Caption;
  } expected[] = {
      {100, BlockKindInputSignal, "InputSignal: Speed in"},
      {23, 36, "Gain: K1"},
      {999, 64, "Block Type Not Found: 999: Start"},
  };
  for (int i = 0; i < 3; ++i) {
    const TBlock &b = *blocks.GetBlock(i);
    EXPECT_EQ(b.Ordinal(), i + 1);
    EXPECT_EQ(b.TypeCode(), expected[i].TypeCode);
    EXPECT_EQ(b.Kind(), expected[i].Kind);
    EXPECT_EQ(b.Caption(), expected[i].Caption);
  }
  EXPECT_EQ(blocks.GetBlock(2)->TypeName(), "Block Type Not Found: 999");
  EXPECT_EQ(blocks.GetBlock(0)->Label(), "Speed in");
}

TEST_F(SimModelTest, EmptyAndMissingModels) {
  AddModel(1, 12, 0, ModelBlob(1, Block(23, "K")));
  TSimBlocks blocks(Net);
  blocks.LoadFromLib(Lib, Code(1));
  EXPECT_EQ(blocks.ModelKindName(), "AVR");
  // Code 0: nothing read, the kind as it was.
  blocks.LoadFromLib(Lib, 0);
  EXPECT_EQ(blocks.Count(), 0);
  EXPECT_EQ(blocks.ModelKind(), 0);
  blocks.LoadFromLib(Lib, Code(42));
  EXPECT_EQ(blocks.Count(), 0);
  EXPECT_EQ(blocks.ModelKind(), ModelKindNone);
  EXPECT_TRUE(Boxes.Requests().empty());
}

TEST_F(SimModelTest, DamagedModelsAndBadLibrariesAreRefusedWithTheirTexts) {
  AddModel(1, 12, 0, ModelBlob(5, Join({Block(23, "A"), Block(23, "B"), Block(23, "C"), Block(23, "D")})));
  AddModel(2, 21, 0, ModelBlob(1, Join({{Head(23), Body(), Connection(), End("A")}})));
  AddModel(3, 21, 0, ModelBlob(1, Join({{Head(23), Body(), Connection(), End("A")}})), 8);
  AddModel(4, 12, 0, ModelBlob(1, {Head(23), Body()}));
  TSimBlocks blocks(Net);
  const struct {
    const char *Text; // empty: any refusal
    std::function<void()> Run;
  } cases[] = {
      {"TSimBlocks.LoadFromLib: No.Blocks Conflict: No.Specified (5): No.Read (4).",
       [&] { blocks.LoadFromLib(Lib, Code(1)); }},
      {"TSimBlocks.LoadFromLib: Invalid block. Body data or position data expected.",
       [&] { blocks.LoadFromLib(Lib, Code(2)); }},
      {"The structure for simulations has been modified and an inconsistency has been detected in your DFIG. "
       "Please edit the DFIG using the library facilities to address the inconsistency.",
       [&] { blocks.LoadFromLib(Lib, Code(3)); }},
      // A block whose end record never comes.
      {"", [&] { blocks.LoadFromLib(Lib, Code(4)); }},
      {"TSimBlocks.LoadFromLib: Invalid ALibNum: 3. Must be 1 or 2.", [&] { blocks.LoadFromLib(3, Code(1)); }},
      {"TSimBlocks.LoadFromLib: 2. Library 2 is not defined.", [&] { blocks.LoadFromLib(2, Code(1)); }},
      {"TSimBlocks.LoadFromNet: Unable to locate net record.", [&] { blocks.LoadFromNet(5, 1, 1, 0, Net); }},
  };
  for (const auto &c : cases) {
    const QString refusal = ExceptionText(c.Run);
    EXPECT_FALSE(refusal.isEmpty()) << c.Text;
    if (*c.Text)
      EXPECT_EQ(refusal, c.Text);
  }
}

TEST_F(SimModelTest, ModelIsFoundThroughTheElementRow) {
  AddModel(1, 20, 1, ModelBlob(1, Block(23, "K")));
  AddElement(5, 3, Code(1));
  TSimBlocks blocks(Net);
  blocks.LoadFromNet(5, 3, 1, 0, Net);
  EXPECT_EQ(blocks.Count(), 1);
  EXPECT_EQ(blocks.ModelKindName(), "ML");
}

TEST_F(SimModelTest, SignalQueriesAndRequiredSignals) {
  AddModel(1, 9, 22, ModelBlob(3, Join({Block(100, "I", 111), Block(101, "O5", 0, 5), Block(101, "In?", 6)})));
  TSimBlocks blocks(Net);
  blocks.LoadFromLib(Lib, Code(1));
  EXPECT_EQ(blocks.ModelKindName(), "CS");
  EXPECT_TRUE(blocks.UsesSensedBranchSignals());
  EXPECT_FALSE(blocks.UsesSensedBusbarSignals());
  EXPECT_FALSE(blocks.UsesSensedMachineSignals());
  EXPECT_FALSE(blocks.UsesSyncSwitchSignals());
  EXPECT_TRUE(blocks.HasBlockWithSignal(BlockKindOutput, 5, 3));
  // Code 6 sits in the input word of an output block, which is not an output of 6.
  EXPECT_FALSE(blocks.HasBlockWithSignal(BlockKindOutput, 6, 3));

  const std::array<int32_t, 2> outputs{5, 6};
  const QString names = SignalDescription(scOutputSignal, 5) + ", " + SignalDescription(scOutputSignal, 6);
  ASSERT_FALSE(SignalDescription(scOutputSignal, 6).isEmpty());
  EXPECT_EQ(ExceptionText([&] { blocks.CheckRequiredOutputs(outputs); }),
            "Your simulation does not contain one or all of the required outputs [" + names + "]");
  const std::array<int32_t, 1> windSpeed{68};
  EXPECT_EQ(ExceptionText([&] { blocks.CheckRequiredInputs(windSpeed); }),
            "Your simulation does not contain one or all of the required inputs [Wind Speed]");
  const std::array<int32_t, 1> branchSignal{111};
  EXPECT_NO_THROW(blocks.CheckRequiredInputs(branchSignal));
}

TEST(SimBlocksKindTest, LibraryTypesGiveModelKinds) {
  const struct {
    int TypeCode, Subclass, Kind;
  } cases[] = {{12, 7, 0}, {13, 0, 1}, {21, 0, 2}, {9, 22, 3}, {9, 21, 6},
               {20, 1, 4}, {20, 0, 6}, {21, 3, 5}, {21, -1, 5}, {99, 0, 6}};
  for (const auto &c : cases)
    EXPECT_EQ(ModelKindFromLibraryType(c.TypeCode, c.Subclass), c.Kind) << c.TypeCode << "/" << c.Subclass;
}

TEST(SimBlocksKindTest, TypeCodesMapToTheirPositionAndKind) {
  TRecordedMessageBoxes boxes;
  EXPECT_EQ(IndexFromTSCode(100), 0);
  EXPECT_EQ(IndexFromTSCode(44), 57);
  EXPECT_EQ(BlockKindFromTSCode(32), 37);
  EXPECT_EQ(BlockKindFromTSCode(18), 53);
  EXPECT_TRUE(boxes.Requests().empty());
  EXPECT_EQ(IndexFromTSCode(45), -1);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], "Block code not found in IndexFromTSCode : 45");
}

TEST(SimBlocksKindTest, BlocksNeedTheTypeNames) {
  FreeSimulationCodeNames();
  EXPECT_EQ(ExceptionText([] { TBlock(TRecObj(), 1, TRecObj()); }),
            "TBlock.Create: Coll_BlockTypeNames must be assigned.");
}

TEST(SimBlocksKindTest, HeaderNameAndKind) {
  TRecObj header;
  std::memset(header.Data() + 96, 'x', 16);
  SetModelNameInRecord("ABCDEFGHIJKLMNOP", header);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(header.Data()) + 96, 13), QByteArray("ABCDEFGHIJKL\0", 13));
  SetModelNameInRecord("AVR1", header);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(header.Data()) + 96, 12), QByteArray("AVR1\0\0\0\0\0\0\0\0", 12));
  SetModelKindInRecord(21, 4, header);
  EXPECT_EQ(header.ReadI4(108), 5);
}

TEST_F(SimModelTest, EngineCopyCarriesModeNameAndKind) {
  AddModel(1, 21, 0, ModelBlob(1, Block(23, "K")), 13, "DFIG");
  AddModel(2, 12, 0, ModelBlob(1, Block(23, "K")), 13, "AVR");
  AddModel(3, 13, 0, ModelBlob(1, Block(23, "K"), 3));
  AddElement(5, 1, Code(1));
  AddElement(5, 2, Code(2));
  AddElement(5, 3, Code(3));
  AddElement(5, 4, 0);
  AddElement(5, 5, Code(9));
  TNetLibrary libraries(Net);
  libraries.Open();
  TTable rows(TDatabase(WorkingFolder()), ElementTable());
  rows.Open();
  auto atSeq = [&](int seq) -> TTable & {
    EXPECT_TRUE(rows.Locate("TYPECODE;SEQNO", {5, seq}));
    return rows;
  };

  const auto dfig = SimulationAsCollection(libraries, atSeq(1), "1");
  ASSERT_TRUE(dfig);
  ASSERT_EQ(dfig->Count(), 3);
  const TRecObj &header = *static_cast<const TRecObj *>(dfig->GetItem(0));
  EXPECT_EQ(header.ReadI4(88), 1);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(header.Data()) + 96, 5), QByteArray("DFIG1"));
  EXPECT_EQ(header.ReadI4(108), 2);

  const auto avr = SimulationAsCollection(libraries, atSeq(2), "1");
  ASSERT_TRUE(avr);
  const TRecObj &avrHeader = *static_cast<const TRecObj *>(avr->GetItem(0));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(avrHeader.Data()) + 96, 4), QByteArray("AVR2"));
  EXPECT_EQ(avrHeader.ReadI4(108), 0);

  EXPECT_FALSE(SimulationAsCollection(libraries, atSeq(3), "1"));
  EXPECT_FALSE(SimulationAsCollection(libraries, atSeq(4), "1"));
  EXPECT_EQ(ExceptionText([&] { SimulationAsCollection(libraries, atSeq(5), "1"); }),
            "SimulationAsCollection: Unable to locate LD entry");
}
