/*
 * Checks tap changers, which sit on a transformer's winding: how many fit, where they stand, and
 * what happens on dragging, loading, removal and pasting. The fixture loads the bars first, then
 * two transformers with their windings, whose first points serve as the connection points. Fit
 * plays the placing click and, on success, moves the new records from the handler into drawn and
 * headers. The later steps of a test rely on that hand-over, because the handler judges the next
 * click by those collections.
 */
#include "network/TapChanger.h"

#include "network/ElementPaste.h"

#include "tests/support/ElementHandlerFixture.h"

#include "foundation/MessageTable.h"

#include <QPainter>

namespace {

// Transformers between an 11 kV bar (1) above and 0.4 kV bars (2, 3) below: transformer 1 with
// two windings, transformer 2 with three.
class TapChangerTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    AddSymbol(tcTapChanger, 0, 15, 15);
    UseStandardHandlers();
    AddBusbar(1, {100, 100}, 600, 6, 11);
    AddBusbar(2, {100, 300}, 300, 6, 0.4);
    AddBusbar(3, {450, 300}, 250, 6, 0.4);
    for (int32_t seq : {1, 2, 3})
      Load(tcBusbar, seq);
    AddTransformer(1, 2, 150);
    AddTransformer(2, 3, 500);
  }

  // The windings leave the transformer at y = 176 for the first and y = 224 for the others, the
  // third 40 units further right. With x = 500, winding 3 therefore starts at (540, 224).
  void AddTransformer(int32_t seq, int windings, int x) {
    AppendEd(tcTransformer, seq, QString("TX%1").arg(seq), 0, 0, {}, {{"INTVAL2", windings}});
    AppendGr(tcTransformer, seq, {x - 24, 176}, {});
    const int busbars[] = {1, 2, 3};
    for (int w = 1; w <= windings; ++w) {
      // Windings share their transformer's number and differ by type code alone, which works
      // because the winding codes follow one another.
      AppendEd(tcWinding1 + w - 1, seq, "", busbars[w - 1], 0, {},
               {{"INTVAL1", 1}, {"PARENTTC", tcTransformer}, {"PARENTSEQ", seq}});
      const int along = w == 1 ? 176 : 224;
      AppendGr(tcWinding1 + w - 1, seq, {0, 0}, {{x + (w == 3 ? 40 : 0), along}, {x + (w == 3 ? 40 : 0), w == 1 ? 100 : 300}});
    }
    Load(tcTransformer, seq);
    for (int w = 1; w <= windings; ++w)
      Load(tcWinding1 + w - 1, seq);
  }

  TTapChanger &handler() { return Handler<TTapChanger>(tcTapChanger); }

  // Clicks winding w of transformer tx with new tap changer seq; whether it was fitted. A
  // fitted one joins the drawn records.
  bool Fit(int32_t seq, int32_t tx, int w) {
    // A new link is made for each attempt, also for one that is refused; in that case there are no
    // records to take over.
    TElementLinkRec *link = handler().NewElement(adds, {tcTapChanger, seq, 0, 0}, {0, 0});
    TPlacingClick click;
    click.Hit = {tcWinding1 + w - 1, tx, 0, 0};
    click.Drawn = &drawn;
    click.Headers = &headers;
    if (!handler().AcceptDrop(*link, click))
      return false;
    // A tap changer sits on one winding and not between two bars, so both ends report the same
    // busbar.
    EXPECT_EQ(click.FirstEndBusbar, click.SecondEndBusbar);
    drawn.Replace(handler().TakeNewDrawRecord());
    headers.Replace(handler().TakeNewHeader());
    return true;
  }

  TAddCollection adds;
};

// Transformer 1 has two windings and takes one tap changer; transformer 2 has three and takes two.
// Fit(2, 1, 1) breaks both rules, and the occupied winding is reported (message 15) ahead of the
// full transformer (message 16). The other two refusals hit free windings of full transformers.
TEST_F(TapChangerTest, ATransformerTakesOneTapChangerFewerThanItHasWindings) {
  ASSERT_TRUE(Fit(1, 1, 1));
  const TDrawElementRec &fitted = *drawn.FindElement(tcTapChanger, 1);
  EXPECT_EQ(fitted.ParentTypecode, tcWinding1);
  EXPECT_EQ(fitted.ParentSeqNo, 1);
  EXPECT_EQ(fitted.Busbar1, 1);
  EXPECT_EQ(fitted.Busbar2, 1);
  EXPECT_EQ(QPoint(fitted.SymbolX, fitted.SymbolY), QPoint(150, 176));
  EXPECT_FALSE(Fit(2, 1, 1));
  EXPECT_FALSE(Fit(3, 1, 2));
  ASSERT_TRUE(Fit(4, 2, 1));
  ASSERT_TRUE(Fit(5, 2, 3));
  EXPECT_FALSE(Fit(6, 2, 2));
  int count = 0;
  const QStringList expected = {FormatMessageText(2, 5000, 15, {}, count), FormatMessageText(2, 5000, 16, {}, count),
                                FormatMessageText(2, 5000, 16, {}, count)};
  ASSERT_EQ(Boxes.Texts().size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Boxes.Texts()[size_t(i)], expected[i]) << i;
  // A click on anything but a winding fits nothing and says nothing.
  TElementLinkRec *link = handler().NewElement(adds, {tcTapChanger, 7, 0, 0}, {0, 0});
  TPlacingClick click;
  click.Hit = {tcTransformer, 1, 0, 0};
  click.Drawn = &drawn;
  EXPECT_FALSE(handler().AcceptDrop(*link, click));
  EXPECT_EQ(Boxes.Texts().size(), 3u);
}

// The winding takes its tap changer along: wherever a drag left it, finishing the move puts it
// back on the winding's connection point; a drag of the winding's busbar end leaves it alone.
TEST_F(TapChangerTest, ATapChangerStaysOnItsWindingsConnectionPoint) {
  ASSERT_TRUE(Fit(1, 1, 1));
  TDrawElementRec &fitted = *drawn.FindElement(tcTapChanger, 1);
  const TElementHeaderRec &header = *headers.FindElement(tcTapChanger, 1);
  QImage image(300, 300, QImage::Format_RGB32);
  QPainter canvas(&image);
  TMoveEntryRec entry;
  entry.Typecode = tcTapChanger;
  entry.SeqNo = 1;
  entry.HotspotKind = 2;
  // With hotspot kind 2 the offset of 30 is ignored. With the symbol's own hotspot the same record
  // moves by (30, 5), from (150, 176) to (180, 181).
  handler().DragElement(fitted, header, nullptr, {0, 0}, 1.0, canvas, 30, 0, entry);
  EXPECT_EQ(QPoint(fitted.SymbolX, fitted.SymbolY), QPoint(150, 176));
  entry.HotspotKind = hkSymbol;
  handler().DragElement(fitted, header, nullptr, {0, 0}, 1.0, canvas, 30, 5, entry);
  EXPECT_EQ(QPoint(fitted.SymbolX, fitted.SymbolY), QPoint(180, 181));
  (*drawn.FindElement(tcWinding1, 1)->PointList)[0] = QPoint(170, 180);
  TMoveDrop drop;
  // The winding's first point now lies at (170, 180), and finishing the move takes that point,
  // whatever position the drag had reached.
  ASSERT_TRUE(handler().FinishMove(drawn, headers, moves, entry, drop, hotspots));
  EXPECT_EQ(QPoint(fitted.SymbolX, fitted.SymbolY), QPoint(170, 180));
}

// The load's repositioning puts a tap changer on its winding's connection point wherever it
// was saved.
TEST_F(TapChangerTest, TheLoadPutsATapChangerBackOnItsWinding) {
  ASSERT_TRUE(Fit(1, 2, 3));
  TDrawElementRec &fitted = *drawn.FindElement(tcTapChanger, 1);
  // Zeroes stand for a wrongly saved position. The link below is filled by hand from the fitted
  // records, and the call must bring the symbol back to x = 500 + 40, y = 224.
  fitted.SymbolX = fitted.SymbolY = 0;
  TElementLinkRec link;
  link.Typecode = tcTapChanger;
  link.SeqNo = 1;
  link.DrawRec = &fitted;
  link.Header = headers.FindElement(tcTapChanger, 1);
  handler().OnRenamed(link, drawn, 2, headers);
  EXPECT_EQ(QPoint(fitted.SymbolX, fitted.SymbolY), QPoint(540, 224));
}

TEST_F(TapChangerTest, ARemovedTapChangerIsLoadedHiddenAndNoLongerCounts) {
  AppendEd(tcTapChanger, 1, "", 1, 1, {}, {{"PARENTTC", tcWinding1}, {"PARENTSEQ", 1}, {"RECTYPE", -1}});
  AppendGr(tcTapChanger, 1, {150, 176}, {}, {{"RECTYPE", -1}});
  // LoadElement reads the rows the two tables stand on, so both are first set to the retired row.
  ASSERT_TRUE(Position(tcTapChanger, 1, -1));
  ASSERT_TRUE(handler().LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots));
  EXPECT_TRUE(headers.FindElement(tcTapChanger, 1)->SymbolHidden);
  QImage image(300, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QImage blank = image;
  QPainter canvas(&image);
  handler().DrawElement(*drawn.FindElement(tcTapChanger, 1), *headers.FindElement(tcTapChanger, 1), false, {0, 0},
                        1.0, canvas);
  // Painting has to be finished before the image is compared. An unchanged image shows that a
  // hidden tap changer draws nothing.
  canvas.end();
  EXPECT_EQ(image, blank);
  // Transformer 1 has room for one tap changer, so this succeeds only because the removed one is
  // not counted.
  EXPECT_TRUE(Fit(2, 1, 2));
}

TEST_F(TapChangerTest, APastedTapChangerWithoutItsRegulatedBusbarRegulatesItsWindings) {
  // Busbar 3 is missing from the map. Regulated busbar 2 becomes 12, while 3 has no counterpart
  // and falls back to the winding's own busbar, 1 become 11. The parent's number changes from 1 to
  // 13 through the transformer's entry, since a winding carries its transformer's number.
  TRenumberMap map{{tcBusbar, 1, 11, 0}, {tcBusbar, 2, 12, 0}, {tcTransformer, 1, 13, 0}};
  TPasteContext context;
  context.Map = &map;
  struct Case {
    int32_t regulated, pastedRegulated;
  } cases[] = {{2, 12}, {3, 11}};
  int32_t seq = 0;
  for (const Case &c : cases) {
    AppendEd(tcTapChanger, ++seq, "", 1, c.regulated, {}, {{"PARENTTC", tcWinding1}, {"PARENTSEQ", 1}});
    ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcTapChanger, seq}));
    // The remapping writes into the current row, so the row must be in edit state; Cancel then
    // drops the changes.
    ed->Edit();
    EXPECT_TRUE(handler().RemapBusbars(*ed, context)) << c.regulated;
    EXPECT_EQ(ed->FieldByName("BUSBAR1").AsInteger(), 11);
    EXPECT_EQ(ed->FieldByName("BUSBAR2").AsInteger(), c.pastedRegulated);
    EXPECT_EQ(ed->FieldByName("PARENTSEQ").AsInteger(), 13);
    ed->Cancel();
  }
}

} // namespace
