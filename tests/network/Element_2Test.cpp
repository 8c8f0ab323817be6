/*
 * Checks branches that join two busbars, a line and a cable, from the first placing click to a
 * finished move. One fixture creates a new line and feeds it clicks through AcceptDrop, keeping
 * the busbar reported for each end. The other loads a cable and takes it through snapshot, drag
 * and FinishMove, with a switch fitted where a test needs one. Both work on the base fixture's
 * drawn elements, headers and hotspots, and refusals are recognised by the text of the recorded
 * message boxes.
 */
#include "network/Element_2.h"

#include "network/core/SegmentColl.h"
#include "tests/support/ElementHandlerFixture.h"

#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "network/Line.h"

#include <QPainter>

namespace {

// Compared whole with the recorded box texts, so a change of wording in the handler has to be made
// here as well.
const QString SameBusbar = "Cannot connect both ends of element to the same busbar.";
const QString SameVoltage = "Both ends of the element must be connected to busbars of the same voltage.";
const QString SameFrequency = "Both ends of the element must be connected to busbars of the same frequency.";

// Places a new line click by click, as the network does while the user adds one.
class Element_2Test : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    UseStandardHandlers();
    // Bus 1, 11 kV 50 Hz, at the top; below it buses of other voltages and frequencies.
    AddBusbar(1, {100, 100}, 300, 6, 11);
    // The two voltages lie on either side of the tolerance: 0.00004 kV away from bus 1 must pass
    // as equal, 0.1 kV away must not.
    AddBusbar(2, {100, 300}, 300, 6, 11.00004);
    AddBusbar(3, {100, 400}, 300, 6, 11.1);
    AddBusbar(4, {100, 500}, 300, 6, 0.4);
    // The voltage is that of bus 1, so a refusal here can come from the frequency alone.
    AddBusbar(5, {100, 600}, 300, 6, 11, 60);
    for (int32_t seq = 1; seq <= 5; ++seq)
      Load(tcBusbar, seq);
    link = line().NewElement(adds, {tcLine, 9, 0, 0}, {150, 60});
  }

  // The target busbar is passed in Hit, separately from the position. Without a busbar Hit stays
  // empty, and the click counts as one on empty diagram. The result is true only when the click
  // finished the line.
  bool Click(QPoint at, std::optional<int32_t> busbar = std::nullopt) {
    TPlacingClick click;
    click.Point = at;
    if (busbar)
      click.Hit = {tcBusbar, *busbar, 0, 0};
    click.Drawn = &drawn;
    click.Headers = &headers;
    click.Hotspots = &hotspots;
    click.ElementTable = ed.get();
    const bool placed = line().AcceptDrop(*link, click);
    // Every click gets a new TPlacingClick, so the maximum keeps the first end's busbar through
    // later clicks. The second end's value is simply that of the latest click.
    first = std::max(first, click.FirstEndBusbar);
    second = click.SecondEndBusbar;
    return placed;
  }

  // The rubber band: the point that follows the mouse.
  void MoveTo(QPoint at) { (*rec().PointList)[size_t(link->BranchValues[TElement_2::CurrentPointValue])] = at; }

  TDrawElementRec &rec() { return *link->DrawRec; }

  TLine &line() { return Handler<TLine>(tcLine); }

  TAddCollection adds;
  TElementLinkRec *link = nullptr;
  int32_t first = 0, second = 0;
};

TEST_F(Element_2Test, NewLineIsOneSegmentFiftyUnitsDown) {
  EXPECT_EQ(rec().LineSections, 1);
  // The start is the point given to NewElement in SetUp, and the other end lies 50 below it: 60 +
  // 50 = 110.
  EXPECT_EQ((*rec().PointList)[0], QPoint(150, 60));
  EXPECT_EQ((*rec().PointList)[1], QPoint(150, 110));
}

TEST_F(Element_2Test, FirstEndOnlyOnABusbarAndThePlacingEndsOnTheSecond) {
  // The grid is switched off so that coordinates such as 152 and 165 reach the handler as they
  // are. ProgramSettings is shared by the whole program, hence the saved value and its return on
  // the last line.
  const bool grid = ProgramSettings.GridEnabled;
  ProgramSettings.GridEnabled = false;
  EXPECT_FALSE(Click({150, 30})); // empty diagram: ignored
  EXPECT_EQ(first, 0);
  EXPECT_FALSE(Click({152, 101}, 1));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(rec().Busbar1, 1);
  MoveTo({158, 200});
  // A click on empty diagram fixes the current point and starts another segment, so placing goes
  // on and the result is still false.
  EXPECT_FALSE(Click({158, 200}));
  EXPECT_EQ(rec().LineSections, 2);
  MoveTo({165, 303});
  ASSERT_TRUE(Click({165, 303}, 2));
  EXPECT_EQ(second, 2);
  EXPECT_EQ(rec().Busbar2, 2);
  // Straightened into one vertical line; the second end, below the bar's middle, moves up to
  // its edge.
  EXPECT_EQ((*rec().PointList)[0], QPoint(152, 101));
  // The x values 158 and 165 both come to the first end's 152. The middle point keeps its y of
  // 200, while the last one goes from 303 to 297.
  EXPECT_EQ((*rec().PointList)[1], QPoint(152, 200));
  EXPECT_EQ((*rec().PointList)[2], QPoint(152, 297));
  EXPECT_TRUE(Boxes.Texts().empty());
  ProgramSettings.GridEnabled = grid;
}

TEST_F(Element_2Test, SecondEndIsRefusedOnTheSameBusbarOrAnotherVoltageOrFrequency) {
  struct Case {
    int32_t busbar;
    QString message;
  } cases[] = {{1, SameBusbar}, {3, SameVoltage}, {4, SameVoltage}, {5, SameFrequency}};
  // Puts the first end on bus 1, whose voltage and frequency the second end is then measured
  // against.
  ASSERT_FALSE(Click({152, 100}, 1));
  for (const Case &c : cases) {
    Boxes.Clear();
    // A copy by value, because rec() refers to the live record. A refused click must leave the
    // points as they were, and the next case and the final accepted click start from that same
    // state.
    const TDrawElementRec before = rec();
    EXPECT_FALSE(Click({160, 100 * c.busbar}, c.busbar)) << c.busbar;
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], c.message);
    EXPECT_EQ(Boxes.Requests()[0].Kind, TMessageKind::Information);
    EXPECT_EQ(rec().Busbar2, 0);
    EXPECT_EQ(rec().LineSections, before.LineSections);
    EXPECT_EQ(*rec().PointList, *before.PointList);
  }
  // 11 kV and 11.00004 kV are the same voltage.
  EXPECT_TRUE(Click({160, 300}, 2));
}

TEST_F(Element_2Test, FiftySegmentsAcceptOnlyABusbar) {
  ASSERT_FALSE(Click({152, 100}, 1));
  // A new line already has one segment and each of these clicks adds one, so counting from 2 ends
  // exactly at the limit. The steps of 2 keep the points apart.
  for (int k = 2; k <= MaxLineSections; ++k)
    ASSERT_FALSE(Click({152 + 2 * k, 100 + 2 * k}));
  ASSERT_EQ(rec().LineSections, MaxLineSections);
  EXPECT_FALSE(Click({300, 250}));
  EXPECT_EQ(rec().LineSections, MaxLineSections);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0],
            "The maximum number of segments has been reached you must now connect the element to a busbar.");
  // A busbar is still accepted at the limit, since it ends the current segment and needs no
  // further one.
  EXPECT_TRUE(Click({300, 300}, 2));
}

TEST_F(Element_2Test, NoPointIsInsertedInAnEndSegmentBesideAFittedDevice) {
  AddBranch(tcLine, 1, 1, 2, {{150, 100}, {150, 200}, {250, 200}, {250, 300}});
  const TDrawElementRec &branch = Load(tcLine, 1);
  // A switch fitted at the first end.
  auto device = std::make_unique<TDrawElementRec>();
  // The device belongs to the line through its parent typecode and number, and Busbar1 = 1 places
  // it at the first end. That closes segment 1; segment 3, at the other end, has no device and
  // stays open.
  device->Typecode = tcSwitch;
  device->SeqNo = 1;
  device->ParentTypecode = tcLine;
  device->ParentSeqNo = 1;
  device->Busbar1 = 1;
  drawn.Insert(std::move(device));
  struct Case {
    int32_t segment;
    bool allowed;
  } cases[] = {{1, false}, {2, true}, {3, true}};
  for (const Case &c : cases) {
    Boxes.Clear();
    EXPECT_EQ(line().CanInsertLinePoint(branch, SegmentHotspotBase + c.segment, c.segment, drawn), c.allowed) << c.segment;
    const std::vector<QString> expected =
        c.allowed ? std::vector<QString>{}
                  : std::vector<QString>{"A point cannot be inserted in this segment as it contains a switch or "
                                         "protection device."};
    EXPECT_EQ(Boxes.Texts(), expected) << c.segment;
  }
}

// A switch's handler as far as moves go: the base behaviour.
class TFittedDevice : public TElement {
public:
  explicit TFittedDevice(int32_t typecode) : TElement(typecode) {}
};

class BranchMoveTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    SetElementFactory(tcSwitch, [](int32_t code) { return std::make_unique<TFittedDevice>(code); });
    UseStandardHandlers();
    AddBusbar(1, {100, 100}, 300, 6, 11);
    AddBusbar(2, {100, 300}, 300, 6, 11);
    AddBusbar(3, {100, 500}, 300, 6, 0.4);
    AddBusbar(4, {500, 300}, 300, 6, 11);
    for (int32_t seq = 1; seq <= 4; ++seq)
      Load(tcBusbar, seq);
    // Four points, so hotspot kinds 1 to 4 are the points in order and kind 4 is the end on busbar
    // 2.
    AddBranch(tcCable, 1, 1, 2, {{150, 100}, {150, 200}, {160, 200}, {160, 300}});
    Load(tcCable, 1);
  }
  // Takes back the factory set in SetUp, so that tcSwitch does not keep giving this test's handler
  // class.
  void TearDown() override {
    SetElementFactory(tcSwitch, nullptr);
    ElementHandlerTest::TearDown();
  }

  // Adds a header as well as the drawing record, because Drag looks up both for every element that
  // moves and dereferences the results.
  void FitSwitch(int32_t busbar, QPoint at) {
    auto device = std::make_unique<TDrawElementRec>();
    device->Typecode = tcSwitch;
    device->SeqNo = 1;
    device->ParentTypecode = tcCable;
    device->ParentSeqNo = 1;
    device->Busbar1 = busbar;
    device->SymbolX = at.x();
    device->SymbolY = at.y();
    drawn.Insert(std::move(device));
    auto header = std::make_unique<TElementHeaderRec>();
    header->Typecode = tcSwitch;
    header->SeqNo = 1;
    headers.Insert(std::move(header));
  }

  TElement &cable() { return *ElementHandler(tcCable); }
  TDrawElementRec &rec() { return *drawn.FindElement(tcCable, 1); }

  // Drags the hotspot kind by the offset, with everything that moves along as the network
  // drags it, and drops it on the target.
  bool Drag(int32_t kind, QPoint offset, TElementKeyRec target, TMoveDrop &drop) {
    // False here means the hotspot may not be moved at all. False from FinishMove at the end means
    // the move was started but the drop was refused.
    if (!cable().SnapshotForMove(drawn, headers, moves, {tcCable, 1, 0, kind}, hotspots))
      return false;
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter canvas(&image);
    // Each entry goes to the handler of its own typecode with the same offset, which is how a
    // fitted switch travels with its cable.
    for (int i = 0; i < moves.Count(); ++i) {
      const TMoveEntryRec &moved = *moves.GetItem(i);
      ElementHandler(moved.Typecode)
          ->DragElement(*drawn.FindElement(moved.Typecode, moved.SeqNo),
                        *headers.FindElement(moved.Typecode, moved.SeqNo), nullptr, {}, 1.0, canvas, offset.x(),
                        offset.y(), moved);
    }
    // Entry 0 is the dragged cable; anything that moves along comes after it.
    TMoveEntryRec &entry = *moves.GetItem(0);
    drop.Target = target;
    drop.ConnectRequested = true;
    drop.ElementTable = ed.get();
    return cable().FinishMove(drawn, headers, moves, entry, drop, hotspots);
  }

  TMoveCollection moves;
};

TEST_F(BranchMoveTest, DroppedEndIsRefusedOnItsOtherBusbarOrAnotherVoltage) {
  struct Case {
    int32_t busbar;
    bool accepted;
  } cases[] = {{1, false}, {3, false}, {4, true}};
  for (const Case &c : cases) {
    Boxes.Clear();
    // The collection outlives a case and Drag reads entry 0, so old entries must go. Busbar2 is
    // likewise set back to 2 so that each case starts from the same connection.
    moves.Clear();
    rec().Busbar2 = 2;
    TMoveDrop drop;
    // With no offset the geometry plays no part and the target alone decides. Busbar 1 already
    // holds the other end, busbar 3 is 0.4 kV, and busbar 4 is 11 kV like busbar 1.
    EXPECT_EQ(Drag(4, {0, 0}, {tcBusbar, c.busbar, 0, hkSymbol}, drop), c.accepted) << c.busbar;
    if (c.accepted) {
      EXPECT_EQ(rec().Busbar2, c.busbar);
      EXPECT_EQ(drop.ChangedEnd, 2);
      EXPECT_TRUE(drop.ConnectionChanged);
      EXPECT_TRUE(Boxes.Texts().empty());
    } else {
      EXPECT_EQ(rec().Busbar2, 2);
      EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Error: Cannot finish move yet."});
    }
  }
}

TEST_F(BranchMoveTest, SwitchAtTheFirstEndKeepsPointTwoAndFollowsTheEnd) {
  FitSwitch(1, {150, 120});
  TMoveDrop drop;
  // Point 2 is where the switch's segment joins the rest of the cable, so it cannot be dragged by
  // itself. It moves only along with the end, as the next drag shows.
  EXPECT_FALSE(cable().SnapshotForMove(drawn, headers, moves, {tcCable, 1, 0, 2}, hotspots));
  moves.Clear();
  ASSERT_TRUE(Drag(1, {40, 0}, {tcBusbar, 1, 0, hkSymbol}, drop));
  EXPECT_EQ(moves.GetItem(0)->MoveMode, 1);
  ASSERT_EQ(moves.Count(), 2); // the switch moved along
  EXPECT_EQ(moves.GetItem(1)->Typecode, tcSwitch);
  // The end and its join point moved together, and the switch with them.
  EXPECT_EQ((*rec().PointList)[0], QPoint(190, 100));
  EXPECT_EQ((*rec().PointList)[1], QPoint(190, 200));
  const TDrawElementRec *device = drawn.FindElement(tcSwitch, 1);
  EXPECT_EQ(QPoint(device->SymbolX, device->SymbolY), QPoint(190, 120));
}

TEST_F(BranchMoveTest, FinishedMoveRefreshesTheLinesSegmentsAndOrientation) {
  TSegmentColl segments;
  // The segments are entered before the move, so the old last segment is there to be replaced when
  // the move is finished.
  segments.AddElementSegments(rec());
  TMoveDrop drop;
  drop.Segments = &segments;
  // The last end goes 100 along its busbar; the last segment now runs from (150, 200) across.
  ASSERT_TRUE(Drag(4, {100, 0}, {tcBusbar, 2, 0, hkSymbol}, drop));
  EXPECT_EQ((*rec().PointList)[3], QPoint(260, 300));
  // Gives the hotspot kind of the segment at a position, or 0 where there is none.
  const auto hit = [&](int x, int y) {
    TElementKeyRec key;
    bool found = false;
    segments.HitTest(x, y, key, found);
    return found ? key.HotspotKind : 0;
  };
  // The old segment ran from (160, 200) to (160, 300), with this point at its middle. The new one
  // runs from (150, 200) to (260, 300), and its middle is (205, 250).
  EXPECT_EQ(hit(160, 250), 0); // where the last segment was
  EXPECT_EQ(hit(205, 250), SegmentHotspotBase + 3);
  // The last segment now goes 110 across and 100 down.
  EXPECT_EQ(rec().Orientation, 4); // more across than down
}

} // namespace
