/*
 * Checks how an element handler turns table rows into drawing records, headers and hotspots, and
 * how it edits, saves and deletes them again. A test first adds symbol rows, then calls `Handler`,
 * because setting up the handlers reads the symbol table. It then adds an ED and a GR row per
 * element, moves to them with `Position` and calls `LoadElement`, which fills `drawn`, `headers`
 * and `hotspots`; later calls work on those collections and the same rows. Two tests at the end
 * cover set-up that must fail.
 */
#include "netdb/core/NetworkTableSet.h"
#include "network/Element.h"
#include "network/Elements.h"

#include "tests/support/ElementHandlerFixture.h"
#include "tests/support/RecordedTrace.h"
#include "tests/support/Throws.h"

#include <QBuffer>
#include <QImage>

namespace {

// Returns the bytes of a white BMP file. The format decides the bit depth written, and RGB888
// gives the 24 bits per pixel that the symbol set-up asks for.
QByteArray Bmp(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  image.fill(Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes;
}

// A handler with two symbol blocks, standing for a kind drawn from a busbar.
class TTestElement : public TElement {
public:
  explicit TTestElement(int32_t typecode) : TElement(typecode, 2) {}
};

// The handler of one kind, made for the test, over the rows of its network.
class ElementTest : public ElementHandlerTest {
protected:
  // A block that does not turn, with its own first image.
  void AddSymbol(int32_t id, int32_t variant, const QByteArray &bitmap1, int width, int height) {
    // The base class name is needed because this method hides the base one of the same name. The
    // attach values all differ, so a test can tell from one number which direction was read: -30
    // can only be AT3Y.
    ElementHandlerTest::AddSymbol(id, variant, width, height,
                                  {{"Bitmap1", bitmap1},
                                   {"Rotation", 0},
                                   {"WipeLine", 1},
                                   {"AT1X", -1},
                                   {"AT2X", -2},
                                   {"AT3X", -3},
                                   {"AT4X", -4},
                                   {"AT1Y", -10},
                                   {"AT2Y", -20},
                                   {"AT3Y", -30},
                                   {"AT4Y", -40}});
  }

  // A `rectype` of 0 makes live rows and -1 deleted ones; both tables get the same value so that
  // the pair stays together.
  void AddRows(int32_t tc, int32_t seq, int rectype, const QString &name, int32_t busbar1,
               const std::vector<QPoint> &points, QPoint symbol = {100, 200}) {
    AppendEd(tc, seq, name, busbar1, 0, {}, {{"RECTYPE", rectype}, {"INTVAL1", 0}});
    AppendGr(tc, seq, symbol, points, {{"RECTYPE", rectype}});
  }

  // Call this after AddSymbol: the symbol blocks are filled during this set-up, and a bad bitmap
  // throws from here.
  TElement &Handler(int32_t tc) {
    UseHandlers({{tc, Make<TTestElement>()}});
    return *ElementHandler(tc);
  }
};

} // namespace

TEST_F(ElementTest, LoadsRecordHeaderAndHotspotsWithTheExtent) {
  AddSymbol(tcInductionMachine, 0, Bmp(20, 10, QImage::Format_RGB888), 20, 10);
  TElement &motor = Handler(tcInductionMachine);
  EXPECT_EQ(motor.SymbolBlock(0).Width, 20);
  // Attach arrays count from 0, so index 2 holds AT3Y.
  EXPECT_EQ(motor.SymbolBlock(0).AttachY[2], -30);
  EXPECT_FALSE(motor.SymbolBlock(1).Images[0]); // no row: the block stays empty

  AddRows(tcInductionMachine, 3, 0, "MOTOR-ONE-LONG-NAME", 1, {{10, 10}, {10, 50}, {60, 50}});
  ASSERT_TRUE(Position(tcInductionMachine, 3));
  ASSERT_TRUE(motor.LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots));
  const TDrawElementRec *rec = drawn.FindElement(tcInductionMachine, 3);
  ASSERT_NE(rec, nullptr);
  // The drawing record keeps the first 12 characters of the name.
  EXPECT_EQ(rec->Name, "MOTOR-ONE-LO");
  EXPECT_EQ(rec->LineSections, 2);
  EXPECT_EQ((*rec->PointList)[2], QPoint(60, 50));
  EXPECT_FALSE(rec->Changed);
  ASSERT_NE(headers.FindElement(tcInductionMachine, 3), nullptr);
  EXPECT_FALSE(headers.FindElement(tcInductionMachine, 3)->IdentifierHidden);
  // Three point hotspots and the symbol centred on the last point.
  EXPECT_EQ(hotspots.Count(), 4);
  // The centre is the last point (60, 50). Half of the 20 by 10 symbol plus a margin of 1 gives x
  // from 49 to 71 and y from 44 to 56.
  EXPECT_EQ(hotspots.GetItem(hotspots.IndexOf(tcInductionMachine, 3, hkSymbol)),
            (THotspotRec{tcInductionMachine, 3, 0, 60 - 10 - 1, 50 - 5 - 1, 60 + 10 + 1, 50 + 5 + 1}));
  // Point hotspots count from 1. The one for (10, 10) reaches 3 to either side and runs 12 down
  // along the first segment, so it covers x 7 to 13 and y 10 to 22.
  EXPECT_EQ(hotspots.GetItem(hotspots.IndexOf(tcInductionMachine, 3, 1)), (THotspotRec{tcInductionMachine, 3, 1, 7, 10, 13, 22}));
  EXPECT_EQ(extent, QPoint(100, 200)); // symbol at (100, 200), size not yet set
}

// The orientation byte places the symbol hotspot and the result labels of an element with a
// line; it is the direction of the line's last segment.
TEST_F(ElementTest, OrientationFollowsTheLastSegmentOnLoadAndLineEdits) {
  AddSymbol(tcInductionMachine, 0, Bmp(20, 10, QImage::Format_RGB888), 20, 10);
  TElement &motor = Handler(tcInductionMachine);
  // The last segment runs from (10, 50) to (60, 50), to the right, which is direction 4; that of
  // the next row runs from (60, 10) down to (60, 50), which is direction 1.
  AddRows(tcInductionMachine, 3, 0, "RIGHT", 1, {{10, 10}, {10, 50}, {60, 50}});
  AddRows(tcInductionMachine, 4, 0, "DOWN", 1, {{10, 10}, {60, 10}, {60, 50}});
  for (int32_t seq : {3, 4}) {
    ASSERT_TRUE(Position(tcInductionMachine, seq));
    ASSERT_TRUE(motor.LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots));
  }
  TDrawElementRec &right = *drawn.FindElement(tcInductionMachine, 3);
  TDrawElementRec &down = *drawn.FindElement(tcInductionMachine, 4);
  EXPECT_EQ(right.Orientation, 4);
  EXPECT_EQ(down.Orientation, 1);
  // Rebuilt as the diagram window does after a load: at the last point plus the attach offset
  // of direction 4, (-4, -40).
  motor.RefreshHotspots(right, *headers.FindElement(tcInductionMachine, 3), hotspots);
  // The offset now places the top left corner, not the centre: (60 - 4, 50 - 40) = (56, 10). With
  // size 20 by 10 and the margin of 1, the box is x 55 to 77 and y 9 to 21.
  EXPECT_EQ(hotspots.GetItem(hotspots.IndexOf(tcInductionMachine, 3, hkSymbol)),
            (THotspotRec{tcInductionMachine, 3, hkSymbol, 55, 9, 77, 21}));
  // Without its corner the line ends in a segment that runs more across than down.
  motor.DeleteLinePoint(down, *headers.FindElement(tcInductionMachine, 4), *gr, 2, hotspots);
  // Points (10, 10) and (60, 50) remain, 50 across against 40 down, so the larger distance decides
  // and the direction changes from 1 to 4.
  EXPECT_EQ(down.Orientation, 4);
}

TEST_F(ElementTest, DeletedRowLoadsNothing) {
  TElement &motor = Handler(tcInductionMachine);
  AddRows(tcInductionMachine, 3, -1, "GONE", 1, {{10, 10}, {10, 50}});
  ASSERT_TRUE(Position(tcInductionMachine, 3, -1));
  EXPECT_FALSE(motor.LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots));
  // Counts cannot be negative, so a sum of 0 shows that none of the three collections received an
  // entry.
  EXPECT_EQ(drawn.Count() + headers.Count() + hotspots.Count(), 0);
}

TEST_F(ElementTest, NegativeCoordinatesAreRepairedAndMarkChanged) {
  TElement &motor = Handler(tcInductionMachine);
  AddRows(tcInductionMachine, 4, 0, "M", 1, {{-10, 10}, {10, 50}}, {-40, 30});
  ASSERT_TRUE(Position(tcInductionMachine, 4));
  ASSERT_TRUE(motor.LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots));
  const TDrawElementRec *rec = drawn.FindElement(tcInductionMachine, 4);
  // A negative coordinate loses its sign and is not cut to 0: -40 becomes 40, and the point's -10
  // becomes 10.
  EXPECT_EQ(rec->SymbolX, 40);
  EXPECT_EQ((*rec->PointList)[0], QPoint(10, 10));
  // The record now differs from its stored row, which is what the flag records; an ordinary load
  // leaves it false.
  EXPECT_TRUE(rec->Changed);
}

TEST_F(ElementTest, SectionCountBeyondThePointListIsRefused) {
  TElement &motor = Handler(tcInductionMachine);
  // The points all coincide, so nothing but their number can cause the refusal. A line has one
  // point more than it has segments: 52 points are one segment too many, and 51 points are exactly
  // at the limit.
  std::vector<QPoint> points(52, QPoint(5, 5)); // 51 segments
  AddRows(tcInductionMachine, 5, 0, "M", 1, points);
  std::vector<QPoint> most(51, QPoint(5, 5)); // 50 segments
  AddRows(tcInductionMachine, 6, 0, "M", 1, most);
  ASSERT_TRUE(Position(tcInductionMachine, 5));
  // Recording starts just before the refused load, so the single line expected below must come
  // from it.
  TRecordedTrace trace;
  EXPECT_FALSE(motor.LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots));
  // The row is refused before anything is inserted, so no half-loaded element stays behind.
  EXPECT_EQ(drawn.Count() + headers.Count(), 0);
  ASSERT_EQ(trace.Lines().size(), 1);
  EXPECT_EQ(trace.Lines()[0], "===>>>Error No.-2: LINESECTIONS error:     7     5    51 (at most 50 segments); the element "
                              "is not loaded");
  ASSERT_TRUE(Position(tcInductionMachine, 6));
  EXPECT_TRUE(motor.LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots));
  EXPECT_EQ(drawn.FindElement(tcInductionMachine, 6)->LineSections, MaxLineSections);
}

TEST_F(ElementTest, HeaderTakesItsFirstBusbarsColour) {
  TElement &motor = Handler(tcInductionMachine);
  // The busbar header must be in the collection before its elements are loaded, because the colour
  // is looked up during the load.
  auto busbar = std::make_unique<TElementHeaderRec>();
  busbar->Typecode = tcBusbar;
  busbar->SeqNo = 2;
  busbar->Colour = 0x00FF00;
  headers.Insert(std::move(busbar));
  AddRows(tcInductionMachine, 1, 0, "ON2", 2, {{1, 1}, {1, 9}});
  AddRows(tcInductionMachine, 2, 0, "ON9", 9, {{1, 1}, {1, 9}});
  for (int32_t seq : {1, 2}) {
    ASSERT_TRUE(Position(tcInductionMachine, seq));
    motor.LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots);
  }
  EXPECT_EQ(headers.FindElement(tcInductionMachine, 1)->Colour, 0x00FF00);
  // Busbar 9 has no header, so the colour stays 0 and the load does not depend on finding one.
  EXPECT_EQ(headers.FindElement(tcInductionMachine, 2)->Colour, 0);
}

TEST_F(ElementTest, DeleteMarksRowsUnlessTheKeyWasUsedBefore) {
  TElement &motor = Handler(tcInductionMachine);
  AddRows(tcInductionMachine, 1, 0, "LIVE", 1, {{1, 1}, {1, 9}});
  // Number 2 has been used twice: a deleted pair of rows and a live pair share type and number and
  // differ in RECTYPE.
  AddRows(tcInductionMachine, 2, -1, "OLD", 1, {{1, 1}, {1, 9}});
  AddRows(tcInductionMachine, 2, 0, "NEW", 1, {{1, 1}, {1, 9}});
  AddRows(tcInductionMachine, 3, 0, "NEXT", 1, {{1, 1}, {1, 9}});
  for (int32_t seq : {1, 2, 3}) {
    ASSERT_TRUE(Position(tcInductionMachine, seq));
    motor.LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots);
  }
  ASSERT_TRUE(motor.DeleteRecords({tcInductionMachine, 1, 0, 0}, *ed, *gr, headers, drawn, hotspots));
  // The rows are not removed but turned from RECTYPE 0 to -1, and CONTROL -1 marks the deletion as
  // still to be saved.
  EXPECT_TRUE(Position(tcInductionMachine, 1, -1));
  EXPECT_EQ(ed->FieldByName("CONTROL").AsInteger(), -1);
  EXPECT_EQ(gr->FieldByName("CONTROL").AsInteger(), -1);

  ASSERT_TRUE(motor.DeleteRecords({tcInductionMachine, 2, 0, 0}, *ed, *gr, headers, drawn, hotspots));
  // Here the live rows are really removed, since deleted rows already exist under number 2 and a
  // second pair would have the same key.
  EXPECT_FALSE(ed->Locate("TYPECODE;SEQNO;RECTYPE", {tcInductionMachine, 2, 0}));
  EXPECT_FALSE(gr->Locate("TYPECODE;SEQNO;RECTYPE", {tcInductionMachine, 2, 0}));
  // The earlier deleted rows, saved unmarked, now carry the deletion for the save; the
  // neighbour's rows are untouched.
  EXPECT_TRUE(Position(tcInductionMachine, 2, -1));
  EXPECT_EQ(ed->FieldByName("ELEMENT_NAME").AsString(), "OLD");
  EXPECT_EQ(ed->FieldByName("CONTROL").AsInteger(), -1);
  EXPECT_EQ(gr->FieldByName("CONTROL").AsInteger(), -1);
  EXPECT_TRUE(Position(tcInductionMachine, 3, 0));
  EXPECT_EQ(ed->FieldByName("ELEMENT_NAME").AsString(), "NEXT");
  // Three elements were loaded and two deleted, so just number 3 may remain.
  EXPECT_EQ(drawn.Count(), 1);
  EXPECT_EQ(headers.Count(), 1);
  EXPECT_EQ(hotspots.IndexOf(tcInductionMachine, 2, 1), -1);
  EXPECT_NE(hotspots.IndexOf(tcInductionMachine, 3, 1), -1);

  // Deleting a number that has no rows reports false.
  EXPECT_FALSE(motor.DeleteRecords({tcInductionMachine, 99, 0, 0}, *ed, *gr, headers, drawn, hotspots));
}

TEST_F(ElementTest, SavedGraphicsRowReadsBackTheSameRecord) {
  TElement &motor = Handler(tcInductionMachine);
  AddRows(tcInductionMachine, 8, 0, "M", 1, {{3, 4}, {3, 40}, {90, 40}});
  ASSERT_TRUE(Position(tcInductionMachine, 8));
  motor.LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots);
  TDrawElementRec *rec = drawn.FindElement(tcInductionMachine, 8);
  (*rec->PointList)[2] = QPoint(120, 40);
  rec->ResX[1] = 77;
  // The caller opens and posts the edit; SaveGraphicsRecord just fills the fields of the current
  // row.
  gr->Edit();
  motor.SaveGraphicsRecord(*gr, *rec, Net, *headers.FindElement(tcInductionMachine, 8));
  gr->Post();
  EXPECT_EQ(gr->FieldByName("CONTROL").AsInteger(), 1);
  // Fresh collections make sure the values compared below come from the table and not from the
  // record edited above.
  TDrawRecordCollection again;
  THeaderCollection againHeaders;
  ASSERT_TRUE(Position(tcInductionMachine, 8));
  motor.LoadElement(*ed, *gr, extent, false, againHeaders, again, hotspots);
  EXPECT_EQ((*again.FindElement(tcInductionMachine, 8)->PointList)[2], QPoint(120, 40));
  EXPECT_EQ(again.FindElement(tcInductionMachine, 8)->ResX[1], 77);
}

TEST_F(ElementTest, HandlerTableHasOnlyTheKindsWithAHandler) {
  Handler(tcInductionMachine);
  EXPECT_NE(ElementHandler(tcInductionMachine), nullptr);
  // An unknown type code gives null and no exception, so callers must check the result before
  // using it.
  EXPECT_EQ(ElementHandler(77), nullptr);
  EXPECT_EQ(ElementHandler(0), nullptr);
  // The key count of type 200 is known although no handler was set up for it.
  EXPECT_EQ(GetLibraryKeyCount(200), 1);
  // Freeing empties both the handler table and the symbol table: afterwards a handler lookup gives
  // null, but asking for the symbol table throws.
  FreeElements();
  EXPECT_EQ(ElementHandler(tcInductionMachine), nullptr);
  EXPECT_THROW(SymbolTable(), EElement);
}

TEST_F(ElementTest, DecorationBitmapMustHave24BitsPerPixel) {
  QByteArray bitmap = Bmp(8, 8, QImage::Format_RGB888);
  // The BMP file header takes 14 bytes and the bit count lies 14 bytes into the info header, so
  // its low byte is at 28. Just this number changes; the pixel data stays as written.
  bitmap[28] = 32; // the info header's bit count
  AddSymbol(131, 0, bitmap, 8, 8);
  // The error comes from the set-up itself, although the bad bitmap is stored under id 131 and not
  // under the kind being asked for.
  EXPECT_THROW(Handler(tcInductionMachine), EElement);
}

// A plain TEST is used so that no fixture prepares a symbol table first.
TEST(ElementSetup, MissingSymbolTableStopsTheSetUpWithAClearError) {
  // Without the alias the set-up cannot reach the table, and the error must name the table so that
  // the cause can be found.
  TSession::Default().DeleteAlias(QString(ConfigDBAlias));
  const QString thrown = ThrownMessage<EElement>([&] { InitElements(); });
  EXPECT_TRUE(thrown.contains("KAVROSYM.DB")) << thrown;
}
