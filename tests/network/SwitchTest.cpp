/*
 * Checks the switch handler on switches fitted to a line's end: loading, switching, placing,
 * naming and deleting, and also the list of protection devices at such an end. Each test of the
 * handler's work on a line starts from two loaded busbars and draws its own line between them. A
 * switch then arises in one of two ways: AddSwitch writes rows that Load turns into records, while
 * Place sends a click through NewElement and AcceptDrop and leaves the result in link. Rename and
 * JoinParentLine go on from that link, so Place has to come before them. Results are read from the
 * records in memory or from the rows in ed.
 */
#include "network/Switch.h"

#include "network/ProtDevList.h"
#include "tests/support/ElementHandlerFixture.h"
#include "tests/support/Throws.h"

#include "foundation/MessageTable.h"
#include "network/core/HitCollection.h"

namespace {

// A line from a vertical 11 kV bar at x = 200 leftwards to a second bar at x = 40, with
// 16-unit switch blocks; switches are placed by clicking the line's end next to bar 1.
class SwitchTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    // Every status block gets a symbol of the same size, so the distances worked out when placing
    // do not depend on the switch's kind or state.
    for (int block = 0; block < TSwitch::StatusBlockCount; ++block)
      AddSymbol(tcSwitch, block, 16, 16);
    UseStandardHandlers();
    // Both bars reach from y = 50 to y = 350, so lines ending at y = 100 or y = 250 meet them.
    AddBusbar(1, {200, 50}, 6, 300, 11);
    AddBusbar(2, {40, 50}, 6, 300, 11);
    Load(tcBusbar, 1);
    Load(tcBusbar, 2);
  }

  TSwitch &handler() { return Handler<TSwitch>(tcSwitch); }

  // The branch is recorded from busbar 1 to busbar 2, so the first point must lie on bar 1 and the
  // last on bar 2.
  void AddLine(int32_t seq, const std::vector<QPoint> &points) {
    AddBranch(tcLine, seq, 1, 2, points);
    Load(tcLine, seq);
  }

  // A switch row of the kind and state fitted on line 1's end at bar 1.
  void AddSwitch(int32_t seq, std::optional<int> kind, int state, int parentSeq = 1,
                 std::initializer_list<std::pair<const char *, int>> more = {}) {
    AppendEd(tcSwitch, seq, QString("SW%1").arg(seq), 1, 0, {},
             {{"INTVAL1", state}, {"PARENTTC", tcLine}, {"PARENTSEQ", parentSeq}});
    ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcSwitch, seq}));
    ed->Edit();
    // Without a kind INTVAL3 is not touched and stays null, which differs from a stored 0 and is
    // what the load has to cope with.
    if (kind)
      ed->FieldByName("INTVAL3").SetAsInteger(*kind);
    for (auto [f, v] : more)
      ed->FieldByName(f).SetAsInteger(v);
    ed->Post();
    // This is where Place puts a switch too: half a block off the bar, x = 200 - 8 = 192, with
    // orientation 2 pointing left along the line.
    AppendGr(tcSwitch, seq, {192, 100}, {}, {{"ORIENTATION", 2}});
  }

  // Clicks end 1 of line 1 with a new switch of the kind; whether it was placed.
  bool Place(int32_t seq, int32_t lineSeq = 1) {
    // link is overwritten by each call, also when the drop is then refused, so it stands for the
    // latest attempt.
    link = handler().NewElement(adds, {tcSwitch, seq, 0, 0}, {0, 0});
    TPlacingClick click;
    click.Hit = {tcLine, lineSeq, 0, 1};
    click.Drawn = &drawn;
    click.Headers = &headers;
    click.Hotspots = &hotspots;
    return handler().AcceptDrop(*link, click);
  }

  // The record type is part of the search because a live row (0) and a retired one (-1) of the
  // same switch can exist side by side. A pair of 99s means there is no such row.
  std::pair<int, int> EdState(int32_t seq, int rectype) {
    if (!ed->Locate("TYPECODE;SEQNO;RECTYPE", {tcSwitch, seq, rectype}))
      return {99, 99};
    return {int(ed->FieldByName("RECTYPE").AsInteger()), int(ed->FieldByName("CONTROL").AsInteger())};
  }

  // Gives the live list and not a copy, so a later call shows what placing or joining did to it.
  // The line must be among the drawn records.
  const TPointList &LinePoints(int32_t lineSeq = 1) { return *drawn.FindElement(tcLine, lineSeq)->PointList; }

  TAddCollection adds;
  TElementLinkRec *link = nullptr;
};

// Each kind has an even base to which the state adds 0 or 1: kind 1 has base 2, so closed gives 3.
// The base is not simply twice the kind, since kind 2 starts at 6 and not at 4.
TEST_F(SwitchTest, StatusValueIsTheKindsBaseValuePlusTheState) {
  struct Case {
    int kind, state, status;
  } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 1, 3}, {2, 0, 6}, {3, 1, 9}, {4, 1, 11}, {5, 0, 12}, {6, 1, 15}};
  for (const Case &c : cases) {
    EXPECT_EQ(TSwitch::StatusValue(c.kind, c.state), c.status) << c.kind << "," << c.state;
    EXPECT_EQ(c.status % 2 == 1, c.state == 1);
  }
  uint16_t word = 0xABCD;
  // Setting the state may change the lowest bit and nothing else: 0xABCD becomes 0xABCC and comes
  // back with state 1.
  TSwitch::SetSwitchStateBit(0, word);
  EXPECT_EQ(word, 0xABCC);
  TSwitch::SetSwitchStateBit(1, word);
  EXPECT_EQ(word, 0xABCD);
}

TEST_F(SwitchTest, AClosedAirBreakerLoadsClosedAndSwitchingOpensItInItsRow) {
  AddLine(1, {{200, 100}, {40, 100}});
  AddSwitch(1, 1, 1);
  Load(tcSwitch, 1);
  TElementHeaderRec &header = *headers.FindElement(tcSwitch, 1);
  EXPECT_EQ(header.SymbolVariant, 3);
  EXPECT_EQ(drawn.FindElement(tcSwitch, 1)->Subtype, 1);
  // Kind 1 closed is variant 3; opening clears the lowest bit, giving 2. The row must follow at
  // once, with state 0 in INTVAL1 and CONTROL set to 1.
  handler().SwitchInOut({tcSwitch, 1}, header, *ed);
  EXPECT_EQ(header.SymbolVariant, 2);
  ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcSwitch, 1}));
  EXPECT_EQ(ed->FieldByName("INTVAL1").AsInteger(), 0);
  EXPECT_EQ(ed->FieldByName("CONTROL").AsInteger(), 1);
}

TEST_F(SwitchTest, ASwitchWithoutAKindLoadsPlainAndItsRowIsWritten) {
  AddLine(1, {{200, 100}, {40, 100}});
  AddSwitch(1, std::nullopt, 1);
  // Loading also writes here: the null kind is taken as 0 and stored back, and CONTROL becomes 1.
  // With state 1 the variant is 0 + 1 = 1.
  Load(tcSwitch, 1);
  EXPECT_EQ(headers.FindElement(tcSwitch, 1)->SymbolVariant, 1);
  ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcSwitch, 1}));
  EXPECT_FALSE(ed->FieldByName("INTVAL3").IsNull());
  EXPECT_EQ(ed->FieldByName("INTVAL3").AsInteger(), 0);
  EXPECT_EQ(ed->FieldByName("CONTROL").AsInteger(), 1);
}

// The switch stands 8 units off the bar, pointing away from it; the line must end 8 units past
// the 16-unit block. A bend between that join point and the bar is pushed past it, then the line
// takes the join point: onto a bend level with it and near it, else as a new point.
TEST_F(SwitchTest, PlacingOnALinesEndPutsTheSwitchBesideTheBarAndJoinsTheLine) {
  // The join point is x = 200 - 8 - 16 - 8 = 168. In the first case the bend at 180 lies between
  // it and the bar and is pushed 8 past it to 160, near enough to be moved onto 168 on joining. In
  // the second the bend at 100 is already beyond and too far off, so a fifth point is inserted.
  struct Case {
    std::vector<QPoint> line;
    QPoint bendAfterPlacing;
    std::vector<QPoint> joined;
  } cases[] = {
      {{{200, 100}, {180, 100}, {180, 250}, {40, 250}},
       {160, 100},
       {{200, 100}, {168, 100}, {180, 250}, {40, 250}}},
      {{{200, 100}, {100, 100}, {100, 250}, {40, 250}},
       {100, 100},
       {{200, 100}, {168, 100}, {100, 100}, {100, 250}, {40, 250}}},
  };
  int32_t lineSeq = 0;
  for (const Case &c : cases) {
    AddLine(++lineSeq, c.line);
    ASSERT_TRUE(Place(4 + lineSeq, lineSeq));
    const TDrawElementRec &sw = *link->DrawRec;
    EXPECT_EQ(QPoint(sw.SymbolX, sw.SymbolY), QPoint(192, 100));
    EXPECT_EQ(sw.Orientation, 2);
    EXPECT_EQ(sw.ParentTypecode, tcLine);
    EXPECT_EQ(sw.Busbar1, 1);
    EXPECT_EQ(handler().JoinPoint, QPoint(168, 100));
    // Read between the two steps, because AcceptDrop already pushes the bend while JoinParentLine
    // later moves or adds the point.
    EXPECT_EQ(LinePoints(lineSeq)[1], c.bendAfterPlacing);
    TDrawElementRec &line = *drawn.FindElement(tcLine, lineSeq);
    handler().JoinParentLine(sw, line, headers, hotspots, nullptr);
    // LineSections counts the stretches between points, so it has to grow together with the list;
    // a stop here also keeps the loop below within the list.
    ASSERT_EQ(line.LineSections + 1, int(c.joined.size()));
    for (size_t k = 0; k < c.joined.size(); ++k)
      EXPECT_EQ(LinePoints(lineSeq)[k], c.joined[k]) << k;
  }
}

TEST_F(SwitchTest, ASecondSwitchOnTheSameEndIsRefusedUnlessTheFirstWasRemoved) {
  AddLine(1, {{200, 100}, {40, 100}});
  AddSwitch(1, 0, 1);
  Load(tcSwitch, 1);
  EXPECT_FALSE(Place(5));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], "A switch is already fitted at this location.");
  // A hidden header marks a removed switch, which no longer occupies the line's end although its
  // records are still held.
  headers.FindElement(tcSwitch, 1)->SymbolHidden = 1;
  EXPECT_TRUE(Place(6));
}

TEST_F(SwitchTest, NamingHangsTheSwitchAtTheEndOfItsParentsChain) {
  AddLine(1, {{200, 100}, {40, 100}});
  // Switch 4 exists as rows but is not loaded, so placing switch 5 on the same end is not refused.
  AddSwitch(4, 0, 1, 1); // already the line's child
  ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcLine, 1}));
  ed->Edit();
  ed->FieldByName("CHILDTC").SetAsInteger(tcSwitch);
  ed->FieldByName("CHILDSEQ").SetAsInteger(4);
  ed->Post();
  AppendEd(tcSwitch, 5, "", 1, 0);
  ASSERT_TRUE(Place(5));
  handler().Rename(*link, "CB5", *ed, hotspots);
  EXPECT_TRUE(Boxes.Texts().empty());
  ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcSwitch, 4}));
  EXPECT_EQ(ed->FieldByName("CHILDTC").AsInteger(), tcSwitch);
  EXPECT_EQ(ed->FieldByName("CHILDSEQ").AsInteger(), 5);
  ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcSwitch, 5}));
  EXPECT_EQ(ed->FieldByName("PARENTTC").AsInteger(), tcLine);
  EXPECT_EQ(ed->FieldByName("PARENTSEQ").AsInteger(), 1);
  EXPECT_EQ(link->DrawRec->Name, "CB5");
}

// Without the parent's row the switch's own row keeps no half-made link.
TEST_F(SwitchTest, NamingWithoutTheParentsRowLeavesTheSwitchRowAsItWas) {
  AddLine(1, {{200, 100}, {40, 100}});
  AppendEd(tcSwitch, 5, "", 1, 0);
  ASSERT_TRUE(Place(5));
  ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcLine, 1}));
  // The row goes only after the placing, and the line's drawn record stays, so the naming is the
  // step that has to notice the loss.
  ed->Delete();
  handler().Rename(*link, "CB5", *ed, hotspots);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("Unable to link the element: the record of its parent cannot be found"))
      << Boxes.Texts()[0].toStdString();
  ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcSwitch, 5}));
  EXPECT_EQ(ed->FieldByName("PARENTTC").AsInteger(), 0);
  EXPECT_EQ(ed->FieldByName("CONTROL").AsInteger(), 0);
}

// The first deletion turns the live row into a retired one with RECTYPE -1. When the switch is put
// back and deleted again, that retired row is already there, so the live rows are removed and a
// single retired one remains.
TEST_F(SwitchTest, ADeletedSwitchKeepsItsRowsWhileItsLineStaysAndASecondDeleteRemovesTheLiveRows) {
  AddLine(1, {{200, 100}, {40, 100}});
  AddSwitch(1, 0, 1);
  Load(tcSwitch, 1);
  ASSERT_TRUE(handler().DeleteRecords({tcSwitch, 1}, *ed, *gr, headers, drawn, hotspots));
  EXPECT_EQ(EdState(1, -1), std::pair(-1, 1));
  EXPECT_EQ(drawn.FindElement(tcSwitch, 1), nullptr);
  // Put back in the same state, then deleted again.
  AddSwitch(1, 0, 1);
  Load(tcSwitch, 1);
  ASSERT_TRUE(handler().DeleteRecords({tcSwitch, 1}, *ed, *gr, headers, drawn, hotspots));
  EXPECT_EQ(EdState(1, 0), std::pair(99, 99));
  EXPECT_EQ(EdState(1, -1), std::pair(-1, 1));
  EXPECT_FALSE(gr->Locate("TYPECODE;SEQNO;RECTYPE", {tcSwitch, 1, 0}));
}

TEST_F(SwitchTest, ASwitchDeletedWithItsLineGoesWithIt) {
  AddLine(1, {{200, 100}, {40, 100}});
  AddSwitch(1, 0, 1);
  Load(tcSwitch, 1);
  // The line's row is still in ed; its absence from the drawn records is what tells the handler
  // that the line is gone. The retired switch then gets CONTROL -1 and not 1.
  drawn.Remove(tcLine, 1);
  ASSERT_TRUE(handler().DeleteRecords({tcSwitch, 1}, *ed, *gr, headers, drawn, hotspots));
  EXPECT_EQ(EdState(1, -1), std::pair(-1, -1));
}

// A breaker's trip units are protection-device rows whose parent is the breaker.
TEST_F(SwitchTest, ABreakerGoesWithItsTripUnitsOrNotAtAll) {
  AddLine(1, {{200, 100}, {40, 100}});
  // With INTVAL5 at 3 the deletion throws while trip unit 7 (index 0) is alone, and goes through
  // once unit 8 (index 1) has a row as well.
  AddSwitch(1, 2, 1, 1, {{"INTVAL5", 3}});
  Load(tcSwitch, 1);
  const auto tripUnit = [&](int seq, int index) {
    AppendEd(tcProtectionDevice, seq, QString("TU%1").arg(seq), 1, 0, {},
             {{"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}, {"INTVAL1", 17 + index}, {"INTVAL4", index}});
  };
  const auto rectype = [&](int32_t tc, int32_t seq) {
    return ed->Locate("TYPECODE;SEQNO", {tc, seq}) ? int(ed->FieldByName("RECTYPE").AsInteger()) : 99;
  };
  tripUnit(7, 0);
  EXPECT_THROW(handler().DeleteRecords({tcSwitch, 1}, *ed, *gr, headers, drawn, hotspots), EElement);
  // After the exception neither the breaker nor the unit that was found may be retired, so a
  // failed deletion leaves rows and drawn records as they were.
  EXPECT_EQ(rectype(tcSwitch, 1), 0);
  EXPECT_EQ(rectype(tcProtectionDevice, 7), 0);
  EXPECT_NE(drawn.FindElement(tcSwitch, 1), nullptr);
  tripUnit(8, 1);
  ASSERT_TRUE(handler().DeleteRecords({tcSwitch, 1}, *ed, *gr, headers, drawn, hotspots));
  EXPECT_EQ(rectype(tcSwitch, 1), -1);
  EXPECT_EQ(rectype(tcProtectionDevice, 7), -1);
  EXPECT_EQ(rectype(tcProtectionDevice, 8), -1);
}

TEST_F(SwitchTest, ProtectionDeviceListHoldsTheShownDevicesOfAPlaceInOrderWithoutTripUnits) {
  // Puts a device straight into the drawn records and headers without rows, as the list is built
  // from those two collections.
  const auto device = [&](int32_t seq, int32_t parentTc, int32_t parentSeq, int32_t busbar, int32_t subclass,
                          bool hidden = false) {
    auto rec = std::make_unique<TDrawElementRec>();
    rec->Typecode = tcProtectionDevice;
    rec->SeqNo = seq;
    rec->Subtype = subclass;
    rec->ModelKind = subclass;
    rec->ParentTypecode = parentTc;
    rec->ParentSeqNo = parentSeq;
    rec->Busbar1 = busbar;
    drawn.Replace(std::move(rec));
    auto header = std::make_unique<TElementHeaderRec>();
    header->Typecode = tcProtectionDevice;
    header->SeqNo = seq;
    header->SymbolHidden = hidden ? 1 : 0;
    headers.Replace(std::move(header));
  };
  device(9, tcLine, 1, 1, 1);       // a relay
  device(4, tcLine, 1, 1, 2);       // a fuse
  device(5, tcLine, 1, 1, 17);      // a breaker's trip unit on the same line
  device(6, tcLine, 1, 2, 1);       // the other end
  device(7, tcLine, 1, 1, 1, true); // removed
  // Of the five devices, 5 drops out as a trip unit, 6 for its busbar and 7 as hidden. The rest
  // are ordered by number, so 4 comes before 9 although it was added later.
  TProtDevList list(tcLine, 1, 1, headers, drawn);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0).SeqNo, 4);
  EXPECT_EQ(list.GetItem(1).SeqNo, 9);
  EXPECT_EQ(ExceptionText([&] { list.GetItem(2); }), "TProtDevList.GetItem: invalid item index [2]");
  // Starting from device 9 the place is taken from its own parent and busbar, which leads to the
  // same two devices.
  EXPECT_EQ(TProtDevList::CreateForSeqNo(9, headers, drawn)->Count(), 2);
}

} // namespace
