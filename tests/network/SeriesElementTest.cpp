/*
 * Checks where a series element puts its symbol on its line, where the line enters and leaves the
 * symbol block, and how labels and symbol follow a dragged point. Each test adds a branch with its
 * points and symbol segment, loads it through the handler and compares the resulting draw record.
 * Blocks are 12 wide and 16 high, so the half block is 8 units on a vertical line and 6 on a
 * horizontal one.
 */
#include "network/SeriesElement.h"

#include "tests/support/ElementHandlerFixture.h"

#include "network/core/DiagramCollections.h"

#include <QPainter>

namespace {

class SeriesElementTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    // Inductor, capacitor and resistor blocks, 16 high and 12 wide.
    for (int kind = 0; kind < TSeriesElement::KindCount; ++kind)
      AddSymbol(tcSeriesElement, kind, 12, 16);
    UseStandardHandlers();
  }

  TSeriesElement &series() { return Handler<TSeriesElement>(tcSeriesElement); }
};

TEST_F(SeriesElementTest, CapacitorOnADownwardSegmentSitsOnItsMidpointRoundedToEven) {
  // The last two arguments are the subtype, 1 for a capacitor, and the segment that carries the
  // symbol, here the second, from (100, 40) down to (100, 141).
  AddBranch(tcSeriesElement, 1, 1, 2, {{40, 40}, {100, 40}, {100, 141}, {160, 141}}, 1, 2);
  const TDrawElementRec &rec = Load(tcSeriesElement, 1);
  EXPECT_EQ(rec.Subtype, 1);
  EXPECT_EQ(rec.Orientation, 1);
  // (40 + 141) / 2 = 90.5 rounds to the even 90; the line enters the 16 high block 8 above.
  EXPECT_EQ(QPoint(rec.SymbolX, rec.SymbolY), QPoint(100, 90));
  EXPECT_EQ(series().EntryPoint(rec, 1), QPoint(100, 82));
  // The block hangs below the entry point, centred on the line, and the hotspot grows by 1.
  EXPECT_EQ(series().SymbolRect(rec, 1, 1), QRect(94, 82, 12, 16));
  // One unit is added on each side of the block: 94 and 82 become 93 and 81, and the far edges 106
  // and 98 become 107 and 99.
  EXPECT_EQ(Hotspot(tcSeriesElement, 1, hkSymbol), (THotspotRec{tcSeriesElement, 1, hkSymbol, 93, 81, 107, 99}));
  EXPECT_EQ(series().ExitPoint(rec, 1), QPoint(100, 98));
}

TEST_F(SeriesElementTest, EntryPointLiesHalfABlockBackAlongEachDirection) {
  struct Case {
    QPoint from, to;
    int direction;
    QPoint symbol, entry;
  } cases[] = {
      {{100, 40}, {100, 140}, 1, {100, 90}, {100, 82}},
      {{200, 50}, {100, 50}, 2, {150, 50}, {156, 50}},
      {{100, 140}, {100, 40}, 3, {100, 90}, {100, 98}},
      {{100, 50}, {201, 50}, 4, {150, 50}, {144, 50}}, // 150.5 rounds to 150
      {{100, 50}, {103, 50}, 4, {102, 50}, {96, 50}},  // 101.5 rounds to 102
  };
  int32_t seq = 0;
  // The entry point lies on the side the line comes from, so a line running left enters on the
  // right, at 150 + 6 = 156. Halves round to the even number, which is down for 150.5 but up for
  // 101.5.
  for (const Case &c : cases) {
    AddBranch(tcSeriesElement, ++seq, 1, 2, {c.from, c.to}, 0, 1);
    const TDrawElementRec &rec = Load(tcSeriesElement, seq);
    EXPECT_EQ(rec.Orientation, c.direction) << seq;
    EXPECT_EQ(QPoint(rec.SymbolX, rec.SymbolY), c.symbol) << seq;
    EXPECT_EQ(series().EntryPoint(rec, 0), c.entry) << seq;
  }
}

TEST_F(SeriesElementTest, LoadedLabelTwoAtANegativePlaceGoesToTheLastPoint) {
  AddBranch(tcSeriesElement, 1, 1, 2, {{100, 40}, {100, 140}}, 2, 1);
  // Only branch 1 gets the negative coordinate; branch 2 keeps its label and shows that an
  // ordinary one is neither moved nor marked as changed.
  gr->Locate("TYPECODE;SEQNO", {tcSeriesElement, 1});
  gr->Edit();
  gr->FieldByName("RES2XCOORD").SetAsInteger(-60);
  gr->Post();
  AddBranch(tcSeriesElement, 2, 1, 2, {{100, 40}, {100, 140}}, 2, 1);
  const TDrawElementRec &moved = Load(tcSeriesElement, 1);
  EXPECT_TRUE(moved.Changed);
  EXPECT_EQ(moved.ResY[1] < 140, true); // above the last point of a downward line
  EXPECT_GE(moved.ResX[1], 0);
  EXPECT_EQ(QPoint(moved.ResX[0], moved.ResY[0]), QPoint(40, 40)); // label 1 was placed already
  const TDrawElementRec &kept = Load(tcSeriesElement, 2);
  EXPECT_FALSE(kept.Changed);
  EXPECT_EQ(QPoint(kept.ResX[1], kept.ResY[1]), QPoint(60, 60));
}

TEST_F(SeriesElementTest, DraggedEndTakesItsLabelAndAnInnerPointReplacesTheSymbol) {
  AddBranch(tcSeriesElement, 1, 1, 2, {{100, 40}, {100, 140}, {200, 140}}, 0, 2);
  TDrawElementRec &rec = Load(tcSeriesElement, 1);
  const TElementHeaderRec &header = *headers.FindElement(tcSeriesElement, 1);
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter canvas(&image);
  struct Case {
    int32_t kind;
    QPoint label1, symbol;
  } cases[] = {
      {1, {50, 40}, {150, 140}},  // point 0: label 1 follows, the symbol's segment does not change
      {2, {50, 40}, {155, 140}},  // the inner point: no label moves, the symbol follows its segment
  };
  // The second case continues from the first. Moving point 0 by 10 takes label 1 from 40 to 50;
  // moving the inner point to x = 110 then puts the symbol at (110 + 200) / 2 = 155 and leaves the
  // label at 50.
  for (const Case &c : cases) {
    // A new snapshot is taken for each drag, since the record has moved since the last one.
    TMoveCollection moves;
    ASSERT_TRUE(series().SnapshotForMove(drawn, headers, moves, {tcSeriesElement, 1, 0, c.kind}, hotspots));
    series().DragElement(rec, header, nullptr, {}, 1.0, canvas, 10, 0, *moves.GetItem(0));
    EXPECT_EQ(QPoint(rec.ResX[0], rec.ResY[0]), c.label1) << c.kind;
    EXPECT_EQ(QPoint(rec.SymbolX, rec.SymbolY), c.symbol) << c.kind;
  }
}

} // namespace
