/*
 * Checks the handlers of elements that hang on one busbar by a single lead, here an induction
 * motor and a synchronous generator. Where a test needs a stored element it writes the element and
 * graphics rows, lets Load turn them into a drawing record, header and hotspots, and then calls
 * the handler on those shared collections. Placing goes through NewElement, clicks and a drag,
 * while moving goes through a snapshot followed by FinishMove. Deletion is checked twice, once for
 * whether it is allowed and once for what it does to related rows.
 */
#include "network/Element_1.h"
#include "network/Generator.h"
#include "network/Motor.h"

#include "network/core/HotspotCollection.h"
#include "tests/support/ElementHandlerFixture.h"

#include <QPainter>

namespace {

// Network 12, state 3 with the program's handlers: 11 kV busbars 1 (from (100, 100), 400 wide)
// and 2 (from (100, 300)), and the one-busbar symbols of the fixture.
class Element_1Test : public ElementHandlerTest {
protected:
  // Loading puts the busbars into drawn and headers, where the tests look them up. Both are 11 kV,
  // so taking a lead from busbar 1 to busbar 2 changes no voltage.
  void SetUp() override {
    ElementHandlerTest::SetUp();
    AddOneBusbarSymbols();
    UseStandardHandlers();
    AddBusbar(1, {100, 100}, 400, 6, 11);
    AddBusbar(2, {100, 300}, 400, 6, 11);
    Load(tcBusbar, 1);
    Load(tcBusbar, 2);
  }

  TElement_1 &Handler1(int32_t tc) { return Handler<TElement_1>(tc); }
};

// Five points are stored. The loaded lead keeps the first two and takes the fifth, (200, 160), as
// its third, so (180, 130) and (180, 160) are dropped while the busbar end and the symbol end stay
// where they were.
TEST_F(Element_1Test, LeadStoredWithFourSegmentsLoadsWithTwoEndingAtItsOldLastPoint) {
  AppendEd(tcInductionMachine, 1, "M1", 1, 0, {}, {{"INTVAL1", 1}});
  AppendGr(tcInductionMachine, 1, {0, 0}, {{150, 100}, {150, 130}, {180, 130}, {180, 160}, {200, 160}});
  const TDrawElementRec &rec = Load(tcInductionMachine, 1);
  EXPECT_EQ(Points(rec), (std::vector<QPoint>{{150, 100}, {150, 130}, {200, 160}}));
  EXPECT_EQ(QPoint(rec.SymbolX, rec.SymbolY), QPoint(200, 160));
  // These kinds never show an identifier, whatever the row says.
  EXPECT_TRUE(headers.FindElement(tcInductionMachine, 1)->IdentifierHidden);
  // The symbol hotspot stands right of the last point, where the lead arrives from the left.
  const THotspotRec symbol = Hotspot(tcInductionMachine, 1, hkSymbol);
  // The box is 32 by 32. Its left edge is one unit before the lead's end, 200 - 1 = 199, and it
  // reaches 16 above and 16 below y 160.
  EXPECT_EQ(QRect(QPoint(symbol.Left, symbol.Top), QPoint(symbol.Right, symbol.Bottom)),
            QRect(QPoint(199, 144), QPoint(231, 176)));
}

// The decoration column stands left of result label 1, below the document marker and the
// withstand symbol where those are shown; the governor follows the AVR by its height + 1.
TEST_F(Element_1Test, AvrSymbolSitsBelowTheMarkersShownAndTheGovernorBelowIt) {
  AppendEd(tcSynchronousMachine, 1, "G1", 1, 0, {}, {{"INTVAL1", 2}, {"KEY2CODE", 65537}, {"KEY3CODE", 65537}});
  // The last argument puts the result label at (300, 200). The expected boxes are measured from
  // it: the AVR box starts 16 to its left, at 284, and at y 200 when nothing stands above.
  AppendGr(tcSynchronousMachine, 1, {0, 0}, {{150, 100}, {150, 150}}, {}, {300, 200});
  TDrawElementRec &rec = Load(tcSynchronousMachine, 1);
  TElementHeaderRec &header = *headers.FindElement(tcSynchronousMachine, 1);
  ASSERT_TRUE(header.AdditionalSymbolsShown); // BOOLVAL1 null
  // The record's value stays 1 through the loop, so the header's flag alone decides whether the
  // withstand symbol takes up room.
  rec.Withstand = 1;
  struct TCase {
    bool Doc, Withstand;
    int AvrTop;
  } cases[] = {{false, false, 200}, {true, false, 213}, {false, true, 207}, {true, true, 220}};
  // The document marker pushes the column down by 13 and the withstand symbol by 7, and the two
  // add up: 200 + 13 + 7 = 220. Each pass changes the same record and header in place, so the
  // refresh also has to replace the boxes of the pass before.
  for (const TCase &c : cases) {
    rec.DocListState = c.Doc ? 1 : 0;
    header.WithstandSymbolShown = c.Withstand;
    Handler1(tcSynchronousMachine).RefreshHotspots(rec, header, hotspots);
    const THotspotRec avr = Hotspot(tcSynchronousMachine, 1, hkAvrSymbol);
    const THotspotRec governor = Hotspot(tcSynchronousMachine, 1, hkGovernorSymbol);
    EXPECT_EQ(QRect(QPoint(avr.Left, avr.Top), QPoint(avr.Right, avr.Bottom)),
              QRect(QPoint(284, c.AvrTop), QPoint(309, c.AvrTop + 11)))
        << c.Doc << c.Withstand;
    // The AVR box is 11 high, and one more unit separates the two: an AVR at 200 puts the governor
    // at 212.
    EXPECT_EQ(governor.Top, c.AvrTop + 12) << c.Doc << c.Withstand;
  }
  // Hidden decorations have no hotspots.
  header.AdditionalSymbolsShown = 0;
  // The loop left an AVR hotspot in the collection, so it is deleted first. The refresh must then
  // not bring it back.
  Handler1(tcSynchronousMachine).DeleteMarkerHotspots(rec, hotspots);
  Handler1(tcSynchronousMachine).RefreshHotspots(rec, header, hotspots);
  EXPECT_EQ(hotspots.IndexOf(tcSynchronousMachine, 1, hkAvrSymbol), -1);
}

TEST_F(Element_1Test, PlacingConnectsOnABusbarClickAndEndsOnTheNextClick) {
  // AcceptDrop returns false while placing goes on and true once the element is finished. The miss
  // and the first good click therefore both return false, and PlacementStage tells them apart (0
  // and 3).
  TAddCollection adds;
  TElement_1 &motor = Handler1(tcInductionMachine);
  TElementLinkRec &link = *motor.NewElement(adds, {tcInductionMachine, 5, 1, 0}, {140, 80});
  EXPECT_TRUE(link.Header->AdditionalSymbolsShown);
  TPlacingClick click;
  click.Drawn = &drawn;
  click.Headers = &headers;
  // A colour set on the busbar here, so that the check below shows the new motor took its colour
  // from the busbar it was connected to.
  headers.FindElement(tcBusbar, 1)->Colour = 0x00FF00;
  // A click beside any busbar does nothing.
  click.Point = {140, 80};
  EXPECT_FALSE(motor.AcceptDrop(link, click));
  EXPECT_EQ(link.PlacementStage, 0);
  click.Point = {160, 101};
  click.Hit = {tcBusbar, 1, 0, hkSymbol};
  EXPECT_FALSE(motor.AcceptDrop(link, click));
  EXPECT_EQ(link.PlacementStage, 3);
  EXPECT_EQ(link.DrawRec->Busbar1, 1);
  EXPECT_EQ(click.FirstEndBusbar, 1);
  EXPECT_EQ(link.Header->Colour, 0x00FF00);
  // The symbol end follows the mouse; the second click straightens the lead and puts its start
  // on the busbar's body.
  QImage image(600, 400, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter canvas(&image);
    // The offset carries the free end from the first click to the second: (160, 101) + (5, 60) =
    // (165, 161).
    motor.DragNewElement(link, 5, 60, nullptr, {}, 1.0, canvas);
  }
  // The click record is used again, so the old busbar hit has to be cleared. The symbol end
  // finishes on empty diagram, and its x of 165 is brought back to the start's 160.
  click.Hit = {};
  click.Point = {165, 161};
  EXPECT_TRUE(motor.AcceptDrop(link, click));
  EXPECT_EQ(Points(*link.DrawRec), (std::vector<QPoint>{{160, 101}, {160, 161}}));
  EXPECT_EQ(QPoint(link.DrawRec->SymbolX, link.DrawRec->SymbolY), QPoint(160, 161));
}

TEST_F(Element_1Test, BusbarEndDropsOnlyOntoABusbar) {
  AppendEd(tcSynchronousMachine, 1, "G1", 1, 0, {}, {{"INTVAL1", 2}});
  AppendGr(tcSynchronousMachine, 1, {0, 0}, {{150, 100}, {150, 150}});
  AddBranch(tcLine, 1, 1, 2, {{300, 100}, {300, 300}});
  Load(tcSynchronousMachine, 1);
  Load(tcLine, 1);
  struct TCase {
    const char *Name;
    TElementKeyRec Target;
    bool Finished;
    int32_t Busbar;
  } cases[] = {{"on a line", {tcLine, 1, 0, hkSymbol}, false, 1},
               {"on nothing", {}, false, 1},
               {"on busbar 2", {tcBusbar, 2, 0, hkSymbol}, true, 2}};
  // The refused drops come first because the accepted one changes the loaded record for good. Each
  // pass takes its own snapshot into an empty collection, which makes entry 0 the generator.
  for (const TCase &c : cases) {
    TMoveCollection moves;
    TElement_1 &generator = Handler1(tcSynchronousMachine);
    // Point hotspots are numbered from 1 at the busbar end, so kind 1 is index 0 of the point
    // list.
    ASSERT_TRUE(generator.SnapshotForMove(drawn, headers, moves, {tcSynchronousMachine, 1, 0, 1}, hotspots));
    TMoveDrop drop;
    drop.Target = c.Target;
    drop.ConnectRequested = true;
    drop.ElementTable = ed.get();
    EXPECT_EQ(generator.FinishMove(drawn, headers, moves, *moves.GetItem(0), drop, hotspots), c.Finished) << c.Name;
    EXPECT_EQ(drawn.FindElement(tcSynchronousMachine, 1)->Busbar1, c.Busbar) << c.Name;
    EXPECT_EQ(drop.ChangedEnd, c.Finished ? 1 : 0) << c.Name;
  }
  // The symbol and the last point move the element alone; an inner point does not move.
  auto &rec = *drawn.FindElement(tcSynchronousMachine, 1);
  (*rec.PointList)[2] = {200, 150};
  // With a second segment, hotspot kind 2 (index 1) turns from the lead's last point into an inner
  // one.
  rec.LineSections = 2;
  TMoveCollection moves;
  EXPECT_FALSE(Handler1(tcSynchronousMachine).SnapshotForMove(drawn, headers, moves, {tcSynchronousMachine, 1, 0, 2},
                                                               hotspots));
}

TEST_F(Element_1Test, AMotorReferredToByAControlledShuntCannotBeDeleted) {
  Element(tcInductionMachine, 3, "M3", {{"BUSBAR1", 1}, {"INTVAL1", 1}}).Subtype = 1;
  Element(tcInductionMachine, 4, "M4", {{"BUSBAR1", 1}});
  // INTVAL7 and INTVAL8 together name the machine the shunt refers to, by sequence number and
  // typecode. Motor 4 sits on the same busbar but no shunt names it.
  Element(tcShunt, 1, "SH1", {{"INTVAL7", 3}, {"INTVAL8", tcInductionMachine}}).ModelKind = 22;
  const auto &motor = dynamic_cast<const TElement_1 &>(*ElementHandler(tcInductionMachine));
  QString reason;
  EXPECT_FALSE(motor.CanDelete({tcInductionMachine, 3}, Net, State, drawn, reason));
  EXPECT_EQ(reason, "Unable to delete this Induction Motor as it is referenced by a controlled shunt with ID SH1");
  // Cleared so that the last check shows an allowed delete writes no reason.
  reason.clear();
  EXPECT_TRUE(motor.CanDelete({tcInductionMachine, 4}, Net, State, drawn, reason));
  EXPECT_TRUE(reason.isEmpty());
}

TEST_F(Element_1Test, DeletingAGeneratorRetiresTheChildrenOfItsSubRecords) {
  AppendEd(tcSynchronousMachine, 1, "G1", 1, 0, {}, {{"INTVAL1", 2}});
  AppendGr(tcSynchronousMachine, 1, {0, 0}, {{150, 100}, {150, 150}});
  Load(tcSynchronousMachine, 1);
  // The parent code of these rows is the generator's tag, not its typecode, so the deletion has to
  // match the tag together with the sequence number. PARENTSEQ 1 belongs to the deleted machine
  // and PARENTSEQ 2 does not.
  AddElement(77, 1, "", {{"PARENTTC", TGenerator::DynamicModelTag}, {"PARENTSEQ", 1}});
  AddElement(77, 2, "", {{"PARENTTC", TGenerator::DynamicModelTag}, {"PARENTSEQ", 2}});
  ASSERT_TRUE(Handler1(tcSynchronousMachine).DeleteElement({tcSynchronousMachine, 1}, *ed, *gr, headers, drawn,
                                                           hotspots));
  EXPECT_EQ(EdState(tcSynchronousMachine, 1).first, -1);
  EXPECT_EQ(EdState(77, 1).second, -1);
  EXPECT_EQ(EdState(77, 2).second, 0); // another machine's
  EXPECT_EQ(drawn.FindElement(tcSynchronousMachine, 1), nullptr);
}

} // namespace
