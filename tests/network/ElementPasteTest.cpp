/*
 * Exercises pasting elements from a source network into a destination network: new numbers, name
 * clashes, busbar translation and whole copies of a line, a neutral earth and a switch. The tests
 * share `map`, whose entries pair a type code and source number with a destination number, and
 * `context.Entry`, which counts from 1 and picks the entry being pasted. They write source rows,
 * open tables on them, run the paste step, then read back destination rows, map flags and the
 * texts caught in `Boxes`. A line must be in the destination before things are hung on it, since
 * they attach to the end of its chain.
 */
#include "netdb/core/NetworkTableSet.h"
#include "network/ElementPaste.h"

#include "network/Switch.h"

#include "network/core/HotspotCollection.h"
#include "tests/support/ElementPasteFixture.h"

namespace {

// A line handler whose rows carry one library key pair.
class TKeyedLine : public TElement {
public:
  // Without the count of 1, the line test could not expect its KEY1LIB, KEY1CODE and LIBKEY1
  // fields to end up as an entry in `keys[1]`.
  explicit TKeyedLine(int32_t typecode) : TElement(typecode) { SetLibraryKeyCount(1); }
};

class ElementPasteTest : public ElementPasteSourceTest {
protected:
  void SetUp() override {
    ElementPasteSourceTest::SetUp();
    // Neutral earth needs no handler here because it is pasted through the free function
    // PasteNeutralEarth.
    UseHandlers({{tcBusbar, Base()},
                 {tcLine, [](int32_t code) { return std::make_unique<TKeyedLine>(code); }},
                 {tcSwitch, [](int32_t code) { return std::make_unique<TSwitch>(code); }}});
  }
};

} // namespace

TEST_F(ElementPasteTest, SequenceNumbersOfEndsAndSubRecordsAreTheirElements) {
  map = {{tcCable, 7, 70}, {tcSynchronousMachine, 5, 50}, {tcLine, 1, 10}, {tcTransformer, 2, 20}, {tcBusbar, 3, 30}};
  // Each case is type code, source number, expected number. Sub-record types resolve through their
  // element's entry: 302 and 301 with number 7 find the cable's 70, and 201 with number 1 finds
  // the line's 10. A pair without an entry gives 0; cable 5 does so although the synchronous
  // machine has a number 5, so the type must match as well.
  const int32_t cases[][3] = {{302, 7, 70},  {301, 7, 70}, {2089, 5, 50}, {2090, 5, 50}, {201, 1, 10},
                              {42, 2, 20},   {tcBusbar, 3, 30}, {tcBusbar, 4, 0}, {tcCable, 0, 0}, {tcCable, 5, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(RemapSeqNo(c[0], c[1], map), c[2]) << c[0] << " " << c[1];
}

TEST_F(ElementPasteTest, NamesThatExistInTheDestinationAreFlagged) {
  for (auto [tc, seq, name] : {std::tuple{tcBusbar, 1, "MAIN"}, {tcLine, 1, "FEEDER"}}) {
    auto rec = std::make_unique<TDrawElementRec>();
    rec->Typecode = tc;
    rec->SeqNo = seq;
    rec->Name = name;
    drawn.Insert(std::move(rec));
  }
  struct TCase {
    int32_t Typecode;
    const char *Name;
    int32_t Flags;
  };
  // Surrounding blanks do not hide a clash, and a busbar gets a flag of its own. Names are
  // compared within one type: a line called MAIN does not clash with the busbar MAIN. A blank name
  // sets no flag.
  const TCase cases[] = {{tcBusbar, " MAIN ", rfBusbarNameExists}, {tcLine, "FEEDER", rfNameExists},
                         {tcLine, "MAIN", 0}, {tcCable, "  ", 0}};
  int seq = 0;
  for (const TCase &c : cases) {
    AddSource(c.Typecode, ++seq, {{"ELEMENT_NAME", c.Name}});
    TTable source(Folder(), SourceEd());
    source.Open();
    ASSERT_TRUE(source.Locate("TYPECODE;SEQNO", {c.Typecode, seq}));
    // The entry is rebuilt with flags 0 for each case, so a flag set by the case before cannot
    // carry over.
    map = {{c.Typecode, seq, 5, 0}};
    context.Entry = 1;
    // The busbar handler serves all the cases, including lines and a cable, so the type does not
    // come from the handler. A clash still returns true: it is reported through the flags and does
    // not stop the paste.
    EXPECT_TRUE(ElementHandler(tcBusbar)->CheckElementName(source, drawn, context));
    EXPECT_EQ(map[0].Flags, c.Flags) << c.Name;
  }
}

TEST_F(ElementPasteTest, BusbarsOutsideTheBlockFailThePaste) {
  map = {{tcBusbar, 1, 11}, {tcLine, 1, 10}};
  context.Entry = 2;
  AddSource(tcLine, 1, {{"BUSBAR1", 1}, {"BUSBAR2", 0}});
  // One unmapped busbar is enough to fail: BUSBAR2 is in the map, but busbar 4 is not.
  AddSource(tcLine, 2, {{"BUSBAR1", 4}, {"BUSBAR2", 1}});
  TTable source(Folder(), SourceEd());
  source.Open();
  TElement &line = *ElementHandler(tcLine);
  ASSERT_TRUE(source.Locate("TYPECODE;SEQNO", {tcLine, 1}));
  // RemapBusbars writes into the current row, so the row must be in edit state; the Cancel
  // afterwards drops the changes and leaves the source as it was.
  source.Edit();
  EXPECT_TRUE(line.RemapBusbars(source, context));
  EXPECT_EQ(source.FieldByName("BUSBAR1").AsInteger(), 11);
  // Busbar 0 means no connection at that end, so it stays 0 and is not treated as missing from the
  // map.
  EXPECT_EQ(source.FieldByName("BUSBAR2").AsInteger(), 0);
  source.Cancel();
  ASSERT_TRUE(source.Locate("TYPECODE;SEQNO", {tcLine, 2}));
  source.Edit();
  EXPECT_FALSE(line.RemapBusbars(source, context));
  source.Cancel();
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  int count = 0;
  EXPECT_TRUE(Boxes.Texts()[0].startsWith(FormatMessageText(2, 7000, 23, {"2", "2"}, count)));
}

TEST_F(ElementPasteTest, LineIsCopiedWithItsChainKeysAndOffset) {
  // Line 1 from busbar 1 to 2; its chain: end 201, switch 1 (an element of its own), end 202.
  AddSource(tcLine, 1,
            {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"CHILDTC", 201}, {"CHILDSEQ", 1}, {"KEY1LIB", 2},
             {"KEY1CODE", (5 << 16) | 3}, {"LIBKEY1", "CABLE-XLPE95"}, {"ELEMENT_NAME", "L1"}});
  // CHILDTC and CHILDSEQ name the next row of the chain, while PARENTTC and PARENTSEQ name the
  // line itself in every sub-record.
  AddSource(201, 1, {{"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
  AddSource(tcSwitch, 1, {{"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"CHILDTC", 202}, {"CHILDSEQ", 1}});
  AddSource(202, 1, {{"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"BUSBAR1", 2}});
  // The earth names the line as its parent, but no source row names the earth as its child.
  AddSource(tcNeutralEarth, 4, {{"PARENTTC", tcLine}, {"PARENTSEQ", 1}});
  // LINEARRAY takes x and y as 32-bit integers, lowest byte first. The four values make the points
  // (100, 50) and (100, 250), hence one line section.
  QByteArray points;
  for (int32_t v : {100, 50, 100, 250})
    for (int b = 0; b < 4; ++b)
      points.append(char((uint32_t(v) >> (8 * b)) & 0xFF));
  AddRow(WorkingTableName(TNetworkTableKind::GR, SourceNet), {{"NETID", SourceNet}, {"TYPECODE", tcLine}, {"SEQNO", 1}, {"IDXCOORD", 0},
                                            {"IDYCOORD", 90}, {"RESXCOORD", 120}, {"LINESECTIONS", 1},
                                            {"LINEARRAY", points}});
  // The switch has no entry here, which is why it must drop out of the copied chain.
  map = {{tcBusbar, 1, 31}, {tcBusbar, 2, 32}, {tcLine, 1, 10}, {tcNeutralEarth, 4, 6}};
  context.Entry = 3;
  context.Offset = QPoint(1000, 10);
  TTable sourceEd(Folder(), SourceEd()), sourceGr(Folder(), WorkingTableName(TNetworkTableKind::GR, SourceNet));
  TTable destEd(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State)), destGr(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
  for (TTable *t : {&sourceEd, &sourceGr, &destEd, &destGr})
    t->Open();
  ASSERT_TRUE(ElementHandler(tcLine)->PasteElement(sourceEd, sourceGr, destEd, destGr, context, headers, drawn, hotspots));
  EXPECT_TRUE(Boxes.Texts().empty());

  auto line = DestRow(tcLine, 10);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->FieldByName("NETID").AsInteger(), Net);
  EXPECT_EQ(line->FieldByName("STATEID").AsInteger(), State);
  EXPECT_EQ(line->FieldByName("BUSBAR1").AsInteger(), 31);
  EXPECT_EQ(line->FieldByName("BUSBAR2").AsInteger(), 32);
  EXPECT_EQ(line->FieldByName("CONTROL").AsInteger(), 1);
  // The key's library has no counterpart in the destination: it is collected once, its slot
  // marked as waiting for the copy.
  EXPECT_EQ(line->FieldByName("KEY1LIB").AsInteger(), -2);
  ASSERT_EQ(keys[1].size(), 1u);
  // KEY1CODE packs both parts into one number: 5 * 65536 + 3 = 327683 gives id 5 from the upper
  // bits and version 3 from the lower 16.
  EXPECT_EQ(keys[1][0].KeyId, 5);
  EXPECT_EQ(keys[1][0].KeyVersion, 3);
  EXPECT_EQ(keys[1][0].KeyName, "CABLE-XLPE95");
  EXPECT_TRUE(map[2].Flags & rfLibraryKeysMissing);
  // The chain without the switch: line -> 201 -> 202, all under the new number.
  EXPECT_EQ(line->FieldByName("CHILDTC").AsInteger(), 201);
  EXPECT_EQ(line->FieldByName("CHILDSEQ").AsInteger(), 10);
  auto end1 = DestRow(201, 10);
  ASSERT_TRUE(end1);
  EXPECT_EQ(end1->FieldByName("CHILDTC").AsInteger(), 202);
  EXPECT_EQ(end1->FieldByName("PARENTSEQ").AsInteger(), 10);
  auto end2 = DestRow(202, 10);
  ASSERT_TRUE(end2);
  EXPECT_EQ(end2->FieldByName("BUSBAR1").AsInteger(), 32);
  EXPECT_EQ(end2->FieldByName("CHILDTC").AsInteger(), 0);
  EXPECT_FALSE(DestRow(tcSwitch, 10));

  // Loaded shifted by the offset; an identifier x of 0 stays unset.
  const TDrawElementRec *rec = drawn.FindElement(tcLine, 10);
  ASSERT_NE(rec, nullptr);
  // The second point (100, 250) plus the offset (1000, 10) gives (1100, 260); likewise the
  // identifier y goes from 90 to 100 and the result x from 120 to 1120.
  EXPECT_EQ((*rec->PointList)[1], QPoint(1100, 260));
  EXPECT_EQ(rec->IdX, 0);
  EXPECT_EQ(rec->IdY, 100);
  EXPECT_EQ(rec->ResX[0], 1120);
  EXPECT_TRUE(rec->Changed);
  EXPECT_NE(hotspots.IndexOf(tcLine, 10, 2), -1);

  // The neutral earth hangs at the end of its new parent's chain.
  context.Entry = 4;
  ASSERT_TRUE(PasteNeutralEarth(sourceEd, destEd, context));
  auto earth = DestRow(tcNeutralEarth, 6);
  ASSERT_TRUE(earth);
  EXPECT_EQ(earth->FieldByName("PARENTSEQ").AsInteger(), 10);
  // Read again, because the paste has just written the child link into this row.
  end2 = DestRow(202, 10);
  EXPECT_EQ(end2->FieldByName("CHILDTC").AsInteger(), tcNeutralEarth);
  EXPECT_EQ(end2->FieldByName("CHILDSEQ").AsInteger(), 6);
}

// A switch goes under its parent's new number at the end of that parent's chain; a broken
// chain fails the paste and leaves no switch rows behind.
TEST_F(ElementPasteTest, SwitchIsHungOnItsPastedParentOrLeavesNothing) {
  AddSource(tcSwitch, 1, {{"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"PHASE", 2}, {"INTVAL3", 1}});
  AddRow(WorkingTableName(TNetworkTableKind::GR, SourceNet), {{"NETID", SourceNet}, {"TYPECODE", tcSwitch}, {"SEQNO", 1}});
  const QString destName = WorkingTableName(TNetworkTableKind::ED, Net, State);
  // The line names a child row 201 with number 10 that is not added until later, so its chain is
  // broken for the second attempt.
  AddRow(destName, {{"NETID", Net}, {"TYPECODE", tcLine}, {"SEQNO", 10}, {"CHILDTC", 201}, {"CHILDSEQ", 10}});
  TTable sourceEd(Folder(), SourceEd()), sourceGr(Folder(), WorkingTableName(TNetworkTableKind::GR, SourceNet));
  TTable destEd(Folder(), destName), destGr(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
  for (TTable *t : {&sourceEd, &sourceGr, &destEd, &destGr})
    t->Open();
  context.Entry = 2;
  // The three attempts make the same call; just the map and the destination rows differ between
  // them.
  const auto paste = [&] {
    return ElementHandler(tcSwitch)->PasteElement(sourceEd, sourceGr, destEd, destGr, context, headers, drawn, hotspots);
  };
  int count = 0;

  map = {{tcBusbar, 1, 31}, {tcSwitch, 1, 7}}; // the line stays behind
  EXPECT_FALSE(paste());
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith(FormatMessageText(2, 7000, 23, {"6", "7"}, count)));

  map = {{tcBusbar, 1, 31}, {tcSwitch, 1, 7}, {tcLine, 1, 10}};
  EXPECT_FALSE(paste()); // the line's chain names a row that is not there
  // The failure shows up only when the chain is followed, so both table rows and the drawing
  // record must be absent afterwards.
  EXPECT_FALSE(DestRow(tcSwitch, 7));
  EXPECT_FALSE(destGr.Locate("TYPECODE;SEQNO", {tcSwitch, 7}));
  EXPECT_EQ(drawn.FindElement(tcSwitch, 7), nullptr);
  // Texts pile up across attempts: one from the missing parent and one from the broken chain.
  EXPECT_EQ(Boxes.Texts().size(), 2u);

  // This supplies the missing link, so the same map now succeeds and the switch becomes the child
  // of 201.
  AddRow(destName, {{"NETID", Net}, {"TYPECODE", 201}, {"SEQNO", 10}, {"PARENTTC", tcLine}, {"PARENTSEQ", 10}});
  ASSERT_TRUE(paste());
  auto sw = DestRow(tcSwitch, 7);
  ASSERT_TRUE(sw);
  EXPECT_EQ(sw->FieldByName("PARENTSEQ").AsInteger(), 10);
  EXPECT_EQ(sw->FieldByName("BUSBAR1").AsInteger(), 31);
  // The phase 2 of the source row is not carried over.
  EXPECT_EQ(sw->FieldByName("PHASE").AsInteger(), 0);
  auto end = DestRow(201, 10);
  EXPECT_EQ(end->FieldByName("CHILDTC").AsInteger(), tcSwitch);
  EXPECT_EQ(end->FieldByName("CHILDSEQ").AsInteger(), 7);
  EXPECT_NE(drawn.FindElement(tcSwitch, 7), nullptr);
}
