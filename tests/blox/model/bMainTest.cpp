#include "blox/model/bMain.h"

#include "blox/core/RecObj.h"
#include "blox/model/ConnPoint.h"
#include "tests/support/BloxOptionsScope.h"
#include "tests/support/BloxTestKinds.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SimModelRecords.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TTestBlock> NewBlock(int width = 80, int height = 44, int inputs = 1, uint8_t code = bLag) {
  return std::make_unique<TTestBlock>(code, nullptr, width, height, inputs);
}

} // namespace

TEST(BlockBase, NewBlockPlacesItsLabelAndHotSpots) {
  auto block = NewBlock(130, 44);
  EXPECT_EQ(block->LabelX, 10);
  EXPECT_EQ(block->LabelY, 54);
  EXPECT_EQ(block->HotSpots[SectorLeft], (TIntPoint{0, 18}));
  EXPECT_EQ(block->HotSpots[SectorTop], (TIntPoint{61, 0}));
  EXPECT_EQ(block->HotSpots[SectorRight], (TIntPoint{122, 18}));
  EXPECT_EQ(block->HotSpots[SectorBottom], (TIntPoint{61, 36}));
  EXPECT_EQ(block->Inputs[0].X, 65);
  EXPECT_EQ(block->Inputs[10].Y, 22);
  EXPECT_EQ(block->Label, "Lag");
  EXPECT_EQ(block->LabelEdit().Text(), "Lag");
  EXPECT_EQ(NewBlock(50, 50)->LabelX, -30) << "(50 - 110) div 2 rounds toward zero";
}

TEST(BlockBase, EndRecordCarriesPlaceMismatchAndOutput) {
  TRecordedMessageBoxes boxes;
  const struct {
    int StoredX, LabelX, LabelY, Y;
    double Output;
    int X;
    bool Mismatch, Known;
    int ExpectLabelX, ExpectLabelY;
  } cases[] = {
      {-10012, 5, 20, 50, 1.5, 12, true, true, 5, 20},
      {-10000, 5, 20, 50, 1.5, 0, true, true, 5, 20},
      {-5, 5, 20, 50, 1.5, 0, false, true, 5, 20},
      {40, 400, -60, 50, 1.5, 40, false, true, -15, 54},
      {40, 0, 301, 50, 1.5, 40, false, true, -15, 54},
      {40, -41, 20, 50, -3030.3, 40, false, false, -15, 20},
  };
  for (const auto &c : cases) {
    auto block = NewBlock();
    TRecObj end = BloxEnd("Lag 1", c.StoredX, c.Y, c.LabelX, c.LabelY, c.Output);
    block->GetPositionDataFromEndRecord(end);
    EXPECT_EQ(block->X, c.X) << c.StoredX;
    EXPECT_EQ(block->Mismatch, c.Mismatch) << c.StoredX;
    EXPECT_EQ(block->LabelX, c.ExpectLabelX) << c.StoredX;
    EXPECT_EQ(block->LabelY, c.ExpectLabelY) << c.StoredX;
    EXPECT_EQ(block->Inputs[0].Known, c.Known) << c.StoredX;
    EXPECT_EQ(block->Inputs[0].Value, c.Output);
    EXPECT_EQ(block->LabelEdit().Text(), "Lag 1");
  }
  EXPECT_TRUE(boxes.Requests().empty());
}

TEST(BlockBase, EndRecordWrittenAndReadBack) {
  auto block = NewBlock();
  block->Mismatch = true;
  block->X = 0;
  block->Y = 70;
  block->LabelX = 12;
  block->LabelY = 50;
  block->SetOutput(0.25);
  block->LabelEdit().SetText("Label of twenty-five!");
  TRecObj end;
  block->WritePositionDataToEndRecord(end);
  EXPECT_EQ(end.ReadI4(4), RecObjEndType);
  EXPECT_EQ(end.ReadI4(28), -10000);
  block->X = 33;
  block->WritePositionDataToEndRecord(end);
  EXPECT_EQ(end.ReadI4(28), -10033);

  auto back = NewBlock();
  back->GetPositionDataFromEndRecord(end);
  EXPECT_EQ(back->X, 33);
  EXPECT_TRUE(back->Mismatch);
  EXPECT_EQ(back->Y, 70);
  EXPECT_EQ(back->LabelX, 12);
  EXPECT_EQ(back->LabelY, 50);
  EXPECT_EQ(back->Inputs[0].Value, 0.25);
  EXPECT_EQ(back->LabelEdit().Text(), "Label of twenty-five") << "the title holds 20 characters";

  block->SetOutput(UndefinedValue);
  EXPECT_FALSE(block->Inputs[0].Known);
  block->WritePositionDataToEndRecord(end);
  back->GetPositionDataFromEndRecord(end);
  EXPECT_FALSE(back->Inputs[0].Known);
}

TEST(BlockBase, InputOneIsAssignedOnceExceptInOldModels) {
  TRecordedMessageBoxes boxes;
  auto block = NewBlock();
  block->SeqNo = 4;
  EXPECT_TRUE(block->AssignConnection(2));
  EXPECT_FALSE(block->AssignConnection(3));
  EXPECT_EQ(block->Inputs[1].SourceSeqNo, 2);
  EXPECT_EQ(block->noInputs(), 1);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], "Attempt to overwrite Input 1 for Block seq.no. 4 in TbMain.AssignConnection ");
  {
    TLegacyReadScope legacy;
    EXPECT_TRUE(block->AssignConnection(3));
  }
  EXPECT_EQ(block->Inputs[1].SourceSeqNo, 3);
  EXPECT_EQ(block->noInputs(), 2);
  EXPECT_EQ(boxes.Texts().size(), 1u);

  EXPECT_FALSE(NewBlock(30, 30, 0)->AssignConnection(1));
  EXPECT_EQ(boxes.Texts().back(), "This type of block does not accept inputs ");
}

TEST(BlockBase, InputsAreMatchedBySequenceNumberWhateverTheirSign) {
  TRecordedMessageBoxes boxes;
  auto block = NewBlock(50, 50, 3);
  block->Inputs[1].SourceSeqNo = 4;
  block->Inputs[2].SourceSeqNo = 7;
  block->Inputs[3].SourceSeqNo = -7;
  block->SetNoInputs(3);
  EXPECT_TRUE(block->BlockIsAnInput(-4));
  block->RemoveInput(-7);
  EXPECT_EQ(block->Inputs[2].SourceSeqNo, NoSourceBlock);
  EXPECT_EQ(block->noInputs(), 2);
  EXPECT_TRUE(block->ReplaceInput(7, 3));
  EXPECT_EQ(block->Inputs[3].SourceSeqNo, -3);
  EXPECT_FALSE(block->ReplaceInput(7, 3));
  block->RemoveInput(9);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Input block number mismatch in TbMain.RemoveInput : "});
}

TEST(BlockBase, CountersNeverGoBelowZero) {
  TRecordedMessageBoxes boxes;
  auto block = NewBlock();
  block->RemoveOutput();
  block->RemoveInput(1);
  EXPECT_EQ(block->noOutputs(), 0);
  EXPECT_EQ(block->noInputs(), 0);
  const std::vector<QString> expected{"noOutputs found to be 0 in RemoveOutput",
                                      "noInputs found to be 0 in RemoveInput\n Please save model and send to Kavro Support"};
  EXPECT_EQ(boxes.Texts(), expected);
  EXPECT_THROW(block->SetNoInputs(-1), EBloxBlock);
  EXPECT_EQ(block->noInputs(), 0);
}

TEST(BlockBase, ConnectionEndSnapsOntoTheBorder) {
  TBloxOptionsScope options;
  auto block = NewBlock(100, 50);
  const struct {
    TConnPoint Next;
    bool Snap;
    TIntPoint Expected;
  } cases[] = {
      {{300, 27}, false, {100, 27}}, // under 5 degrees: levelled with the next point
      {{300, 125}, false, {100, 45}},
      {{300, 125}, true, {100, 40}}, // 45 / 10 = 4.5 rounds to the even 4
      {{50, -200}, false, {50, 0}},
      {{-300, 25}, false, {0, 25}},
  };
  for (const auto &c : cases) {
    BloxOptions().SnapToGridOn = c.Snap;
    TConnPoint end(50, 25);
    block->SnapToConnectionArea(end, c.Next);
    EXPECT_EQ((TIntPoint{end.X, end.Y}), c.Expected) << c.Next.X << "," << c.Next.Y;
  }
}

TEST(BlockBase, SnapCoordToGridKeepsWithinTheRange) {
  EXPECT_EQ(TbMain::SnapCoordToGrid(47, 0, 10, 44), 40);
  EXPECT_EQ(TbMain::SnapCoordToGrid(3, 5, 10, 44), 10);
  EXPECT_EQ(TbMain::SnapCoordToGrid(3, 5, 10, 8), 3);
  EXPECT_EQ(TbMain::SnapCoordToGrid(25, 0, 10, 44), 20);
}

TEST(BlockBase, SidesOfTheBlock) {
  auto block = NewBlock(100, 50);
  block->X = 10;
  block->Y = 20;
  EXPECT_EQ(block->GetSecNum({60, 45}), SectorRight);
  EXPECT_EQ(block->GetSecNum({30, 30}), SectorLeft); // on the top-left diagonal
  EXPECT_EQ(block->GetSecNum({90, 30}), SectorTop);  // on the top-right diagonal
  EXPECT_EQ(block->GetSecNum({0, 0}), NoSector);

  TIntPoint point;
  ASSERT_TRUE(block->SetInputCoordsAndSecNum(0, {12, 45, -50, 45}, point));
  EXPECT_EQ(point, (TIntPoint{10, 45}));
  EXPECT_EQ(block->LastSector, SectorLeft);
  block->SetOutputCoordsAndSecNum({110, 44, 200, 44}, point);
  EXPECT_EQ(point, (TIntPoint{110, 45}));
  EXPECT_EQ(block->OutputSector, SectorRight);
  EXPECT_EQ(block->Inputs[0].X, 92);
  block->SetOutputCoordsAndSecNum({60, 70, 60, 200}, point);
  EXPECT_EQ(point, (TIntPoint{60, 70}));
  EXPECT_EQ(block->OutputSector, SectorRight) << "the first output fixes the side";
}

TEST(BlockBase, LevelsFollowTheInputBlocks) {
  TBlockColl blocks;
  for (int seqNo : {1, 2, 3}) {
    auto b = NewBlock(50, 50, 2);
    b->SeqNo = seqNo;
    blocks.Insert(std::move(b));
  }
  blocks.At(0)->Level = 2;
  blocks.At(1)->Level = 3;
  TbMain &sum = *blocks.At(2);
  sum.Inputs[1].SourceSeqNo = 1;
  sum.Inputs[2].SourceSeqNo = -2;
  EXPECT_TRUE(sum.SetLevel(false, 0, blocks));
  EXPECT_EQ(sum.Level, 4);
  EXPECT_FALSE(sum.SetLevel(false, 0, blocks)) << "a level is set once";

  sum.Level = 0;
  blocks.At(1)->Level = 0;
  EXPECT_FALSE(sum.SetLevel(false, 0, blocks));
  EXPECT_THROW(
      {
        try {
          sum.SetLevel(true, 0, blocks);
        } catch (const EBloxBlock &e) {
          EXPECT_EQ(e.Message(), "Serious logic error in TbSmallSummer.SetLevel");
          throw;
        }
      },
      EBloxBlock);
  EXPECT_TRUE(sum.SetLevel(true, 7, blocks));
  EXPECT_EQ(sum.Level, 7);
}

TEST(BlockBase, OldStatesExtrapolateTheOutput) {
  auto block = NewBlock();
  block->Inputs[0].Value = 2;
  block->Inputs[0].PrevValue = 1;
  block->BlockStoreOldStates(0, 1, 0); // A below 1E-6: the ratio is 1
  EXPECT_EQ(block->Inputs[0].Value, 3);
  EXPECT_EQ(block->Inputs[0].PrevValue, 2);
  block->BlockStoreOldStates(2, 1, 0); // ratio 0.5
  EXPECT_EQ(block->Inputs[0].Value, 3.5);
  block->StepBack(0);
  EXPECT_EQ(block->Inputs[0].Value, 3);
}

TEST(BlockBase, KindsWithoutEvaluationSaySo) {
  auto block = NewBlock();
  block->SeqNo = 9;
  try {
    block->OutputValueFromInputs();
    FAIL();
  } catch (const EBloxBlock &e) {
    EXPECT_EQ(e.Message(), "Attempt to use TbMain.OutputValueFromInputs for block type Lag                    SeqNo : 9");
  }
  try {
    block->CanAndHaveSetUnknownInputValue();
    FAIL();
  } catch (const EBloxBlock &e) {
    EXPECT_EQ(e.Message(), "Attempt to use TbMain.CanAndHaveSetUnknownInputValue by Lag block");
  }
}

TEST(BlockBase, ListingLineOfABlockWithoutInputsOrOutput) {
  auto block = NewBlock();
  block->SeqNo = 5;
  QStringList lines;
  block->GetIODetails(lines);
  ASSERT_EQ(lines.size(), 2);
  const QString blank9(9, ' ');
  EXPECT_EQ(lines[1], "  5 " + QString("Lag").leftJustified(21) + " ### ### ###" + "  " + " " + blank9 + " " + blank9 +
                          " " + blank9 + " Undefined unresolved");
}

TEST(BlockBase, LabelEditCommitsOrCancels) {
  auto block = NewBlock();
  block->EnableEditMode();
  EXPECT_TRUE(block->LabelEdit().Enabled());
  block->LabelEdit().SetText("A label longer than twenty");
  EXPECT_EQ(block->DisableEditMode(2), 1);
  EXPECT_EQ(block->Label, "A label longer than ");
  block->EnableEditMode();
  block->LabelEdit().SetText("dropped");
  block->DisableEditMode(1);
  EXPECT_EQ(block->LabelEdit().Text(), "A label longer than ");
  EXPECT_FALSE(block->LabelEdit().Enabled());
}
