/*
 * Checks the handler of free texts on the diagram, from loading and drawing to deleting, pasting,
 * saving, creating and moving them. Rows written by AddText are read by LoadAll into three
 * collections: the drawn records, kept once for the network, and the headers and hotspots, kept
 * per window. Tests that need no rows build a record with Placed and call the handler on it
 * directly. The table object tx is created closed, so a test has to open it, by LoadAll or itself,
 * before using its rows.
 */
#include "netdb/core/NetworkTableSet.h"
#include "network/Text.h"

#include "foundation/NetworkRowMarkers.h"
#include "foundation/QelAppProperty.h"
#include "network/ElementPaste.h"
#include "tests/support/ElementHandlerFixture.h"
#include "tests/support/InstalledProgram.h"

#include <QPainter>

namespace {

constexpr int32_t White = 0xFFFFFF;

// The text handler over network 12's text table, on a white diagram.
class TextTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    UseHandlers({{tcText, Make<TText>()}});
    // Text colours are compared with the window colour, so it is fixed here and does not depend on
    // the settings in force.
    ProgramSettings.WindowColour = White;
    tx = std::make_unique<TTable>(Folder(), WorkingTableName(TNetworkTableKind::TX, Net));
  }
  void TearDown() override {
    // The table belongs to the fixture's folder, so it is let go before the base class takes down
    // its own part.
    tx.reset();
    ElementHandlerTest::TearDown();
  }
  TText &Text() { return Handler<TText>(tcText); }

  void AddText(int32_t seqNo, const QString &text, const TValues &more = {}) {
    TValues values{{"NETID", Net}, {"SEQNO", seqNo}, {"RECTYPE", RecTypeNetworkText}, {"TEXT", text},
                   {"TEXTFONT", "DejaVu Sans"}, {"TEXTSIZE", 100}, {"TEXTCOLOUR", 0xFF}, {"BGCOLOUR", 4660},
                   {"XCOORD", 200}, {"YCOORD", 300}, {"CONTROL", 0}};
    // The extra values come after the defaults, so a field named in both ends up with the value
    // from the test.
    values.insert(values.end(), more.begin(), more.end());
    AddRow(WorkingTableName(TNetworkTableKind::TX, Net), values);
  }
  // Loads every row of the text table into one window's collections.
  void LoadAll(THeaderCollection &headers, THotspotCollection &hotspots) {
    tx->Open();
    for (tx->First(); !tx->Eof(); tx->Next())
      Text().LoadElement(*tx, *ed, Extent, false, headers, drawn, hotspots);
  }
  // Uses a table object of its own, so that tx keeps its position. -99 means no row, as against -1
  // for a retired one.
  int TextControl(int32_t seqNo) {
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::TX, Net));
    t.Open();
    return t.Locate("SEQNO", {seqNo}) ? t.FieldByName("CONTROL").AsInteger() : -99;
  }
  // A text record of the given size and rotation at (100, 100).
  static TDrawElementRec Placed(int rotation, int width = 40, int height = 10) {
    TDrawElementRec rec;
    rec.Typecode = tcText;
    rec.SeqNo = 1;
    rec.SymbolX = rec.SymbolY = 100;
    rec.Width = width;
    rec.Height = height;
    rec.TextAttr.Rotation = rotation;
    return rec;
  }

  std::unique_ptr<TTable> tx;
  // These three hide the base fixture's members of the same names, so the tests here see their
  // own, initially empty collections.
  TDrawRecordCollection drawn;
  THeaderCollection headers;
  THotspotCollection hotspots;
  QPoint Extent{1, 1};
};

TEST_F(TextTest, RowsLoadIntoOneSharedRecordAndAHeaderPerWindow) {
  AddText(1, "In the background colour", {{"TEXTCOLOUR", White}, {"BGCOLOUR", QVariant()}});
  AddText(2, "   ");
  AddText(3, "Deleted before", {{"CONTROL", -1}});
  AddText(4, "Study result", {{"RECTYPE", RecTypeResultsText}, {"STATEID", State}, {"STUDYTYPE", 5},
                              {"STUDYSEQ", 6}, {"STUDYSTAGE", 7}, {"XCOORD", -20}});
  LoadAll(headers, hotspots);
  THeaderCollection otherHeaders;
  THotspotCollection otherHotspots;
  // The second load meets records that are already in drawn and must reuse them, or the count
  // below would be 4 and not 2.
  LoadAll(otherHeaders, otherHotspots);

  // Empty and retired texts are passed over; each window has its own headers and hotspots over
  // the records the network keeps once.
  ASSERT_EQ(drawn.Count(), 2);
  EXPECT_EQ(headers.Count(), 2);
  EXPECT_EQ(otherHeaders.Count(), 2);
  EXPECT_NE(otherHotspots.IndexOf(tcText, 1, hkSymbol), -1);

  const TDrawElementRec &first = *drawn.FindElement(tcText, 1);
  // White on white is kept as black; no background colour reads as none.
  EXPECT_EQ(first.TextAttr.Colour, 0);
  EXPECT_EQ(first.TextAttr.BgColour, 4660);
  EXPECT_GT(first.Width, 0);
  EXPECT_GT(first.Height, 0);
  // Text 4 has the same y but its x of -20 is raised to 0, so the far corner of text 1 decides the
  // extent.
  EXPECT_EQ(Extent, QPoint(200 + first.Width, 300 + first.Height));

  const TDrawElementRec &study = *drawn.FindElement(tcText, 4);
  EXPECT_EQ(study.SymbolX, 0);
  const TElementHeaderRec &header = *headers.FindElement(tcText, 4);
  EXPECT_EQ(std::vector<int32_t>({header.TextRecType, header.TextStateId, header.TextStudyType, header.TextStudySeq,
                                  header.TextStudyStage}),
            std::vector<int32_t>({RecTypeResultsText, State, 5, 6, 7}));
}

// The position is the pivot and y grows downwards. At 90 degrees the width of 40 runs upwards and
// the height of 10 to the right, giving x from 100 to 110 and y from 60 to 100.
TEST_F(TextTest, BoundsTurnCounterclockwiseAboutThePosition) {
  struct TCase {
    int Rotation;
    QRect Bounds;
  } cases[] = {{0, QRect(QPoint(100, 100), QPoint(140, 110))},
               {90, QRect(QPoint(100, 60), QPoint(110, 100))},
               {180, QRect(QPoint(60, 90), QPoint(100, 100))},
               {270, QRect(QPoint(90, 100), QPoint(100, 140))}};
  for (const TCase &c : cases) {
    const TDrawElementRec rec = Placed(c.Rotation);
    EXPECT_EQ(TText::TextBounds(rec), c.Bounds) << c.Rotation;
    // Emptied for each case, so that item 0 is the hotspot just made.
    hotspots.Clear();
    Text().UpdateTextHotspot(rec, hotspots);
    const THotspotRec &spot = hotspots.GetItem(0);
    EXPECT_EQ(QRect(QPoint(spot.Left, spot.Top), QPoint(spot.Right, spot.Bottom)), c.Bounds) << c.Rotation;
  }
  // The bounding rectangle of the diagram's extent is not turned.
  EXPECT_EQ(Text().GetBoundingRect(Placed(90)), QRect(QPoint(100, 100), QPoint(140, 110)));
}

TEST_F(TextTest, TinyZoomsDrawNothingAndATextInTheBackgroundColourShowsInverted) {
  AddText(1, "XXXX", {{"TEXTCOLOUR", White}, {"XCOORD", 10}, {"YCOORD", 10}});
  LoadAll(headers, hotspots);
  TDrawElementRec &rec = *drawn.FindElement(tcText, 1);
  // Counts the dark pixels of a white canvas after drawing. The white text leaves dark ones
  // because loading turned its colour to black against the white window.
  const auto inked = [&](double zoom) {
    QImage canvas(400, 200, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
      // The painter lives in its own block so that drawing has ended before the pixels are read.
      QPainter painter(&canvas);
      Text().DrawElement(rec, *headers.FindElement(tcText, 1), false, {0, 0}, zoom, painter);
    }
    int dark = 0;
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x)
        dark += qGray(canvas.pixel(x, y)) < 128;
    return dark;
  };
  // The limit itself still draws: 0.09 gives nothing, 0.1 gives ink.
  EXPECT_EQ(inked(0.09), 0);
  EXPECT_GT(inked(0.1), 0);
  // A hidden text is not drawn at any zoom.
  headers.FindElement(tcText, 1)->SymbolHidden = 1;
  EXPECT_EQ(inked(1.0), 0);
}

TEST_F(TextTest, DeletingRetiresTheRowAndDropsTheRecords) {
  AddText(1, "Going");
  AddText(2, "Staying");
  LoadAll(headers, hotspots);
  // The row stays in the table with CONTROL -1, while the drawn record, the header and the hotspot
  // go.
  ASSERT_TRUE(Text().DeleteElement({tcText, 1}, *tx, *ed, headers, drawn, hotspots));
  EXPECT_EQ(TextControl(1), -1);
  EXPECT_EQ(TextControl(2), 0);
  EXPECT_EQ(drawn.FindElement(tcText, 1), nullptr);
  EXPECT_EQ(headers.FindElement(tcText, 1), nullptr);
  EXPECT_EQ(hotspots.IndexOf(tcText, 1, hkSymbol), -1);

  // A text whose row is gone is refused, and what the window holds of it stays.
  EXPECT_FALSE(Text().DeleteElement({tcText, 9}, *tx, *ed, headers, drawn, hotspots));
  EXPECT_EQ(Boxes.Texts().back(), GetMessageText(2, 5000, 29));
  EXPECT_NE(drawn.FindElement(tcText, 2), nullptr);

  // The retired text is not shown again by the next load.
  TDrawRecordCollection fresh;
  THeaderCollection freshHeaders;
  // Fresh collections show what a load takes from the table alone: text 1 is passed over as
  // retired, and text 2 is left.
  for (tx->First(); !tx->Eof(); tx->Next())
    Text().LoadElement(*tx, *ed, Extent, true, freshHeaders, fresh, hotspots);
  EXPECT_EQ(fresh.Count(), 1);
}

TEST_F(TextTest, PastedStudyTextBecomesTheStatesAndIsShifted) {
  AddText(7, "Fault level", {{"RECTYPE", RecTypeResultsText}, {"STATEID", 2}, {"STUDYTYPE", 4}});
  tx->Open();
  // Entries are counted from 1. The first renumbers text 7 to 30; the second names text 8, for
  // which no row was added, so its pasting must fail.
  TRenumberMap map{{tcText, 7, 30, 0}, {tcText, 8, 31, 0}};
  TPasteContext context;
  context.Map = &map;
  context.Entry = 1;
  context.Offset = QPoint(15, -25);
  // Source and target are the same table here. The results text of row 7 turns into a state text,
  // and its position moves from (200, 300) by (15, -25) to (215, 275).
  ASSERT_TRUE(Text().PasteElement(*tx, *gr, *tx, *gr, context, headers, drawn, hotspots));
  const TDrawElementRec &rec = *drawn.FindElement(tcText, 30);
  EXPECT_EQ(rec.TextAttr.RecType, RecTypeStateText);
  EXPECT_EQ(headers.FindElement(tcText, 30)->TextRecType, RecTypeStateText);
  EXPECT_EQ(QPoint(rec.SymbolX, rec.SymbolY), QPoint(215, 275));
  EXPECT_TRUE(rec.Changed);
  EXPECT_NE(hotspots.IndexOf(tcText, 30, hkSymbol), -1);

  // A source text that is not in its table is named in the message.
  context.Entry = 2;
  EXPECT_FALSE(Text().PasteElement(*tx, *gr, *tx, *gr, context, headers, drawn, hotspots));
  int count = 0;
  EXPECT_EQ(Boxes.Texts().back(), FormatMessageText(2, 7000, 26, {"128", "8"}, count));
}

TEST_F(TextTest, SavingWritesTheStudyFieldsOnlyForTheirRecordTypes) {
  // The header below carries all four study values each time; the record type decides which are
  // stored. A network text keeps none, a state text the state, a results text all four.
  struct TCase {
    int32_t RecType;
    std::vector<int> Stored; // STATEID, STUDYTYPE, STUDYSEQ, STUDYSTAGE
  } cases[] = {{RecTypeNetworkText, {0, 0, 0, 0}},
               {RecTypeStateText, {3, 0, 0, 0}},
               {RecTypeResultsText, {3, 4, 5, 6}}};
  tx->Open();
  int32_t seqNo = 0;
  for (const TCase &c : cases) {
    TDrawElementRec rec = Placed(90);
    rec.SeqNo = ++seqNo;
    rec.Text = QStringLiteral("Saved");
    rec.TextAttr.RecType = c.RecType;
    rec.TextAttr.BgColour = 4660;
    TElementHeaderRec header;
    header.TextStateId = 3;
    header.TextStudyType = 4;
    header.TextStudySeq = 5;
    header.TextStudyStage = 6;
    tx->Append();
    // Saving fills the fields of the current row and no more, so the caller has to append before
    // it and post after it.
    Text().SaveGraphicsRecord(*tx, rec, Net, header);
    tx->Post();
    ASSERT_TRUE(tx->Locate("SEQNO", {seqNo}));
    std::vector<int> stored;
    for (const char *field : {"STATEID", "STUDYTYPE", "STUDYSEQ", "STUDYSTAGE"})
      stored.push_back(tx->FieldByName(field).AsInteger());
    EXPECT_EQ(stored, c.Stored) << c.RecType;
    EXPECT_EQ(tx->FieldByName("CONTROL").AsInteger(), 1);
    EXPECT_EQ(tx->FieldByName("ROTATION").AsInteger(), 90);
  }
}

TEST_F(TextTest, NewTextsTakeTheUsersLookOrTheirOwn) {
  // A text made by NewElement takes its font and colour from these settings, whereas
  // NewElementWithText uses the attributes it is handed.
  ProgramSettings.TextFontName = QStringLiteral("DejaVu Serif");
  ProgramSettings.TextFontSize = 12;
  ProgramSettings.TextFontColour = 0x00FF00;
  TAddCollection adds;
  TElementLinkRec *link = Text().NewElement(adds, {tcText, 5}, {30, 40});
  EXPECT_EQ(*link->DrawRec->Text, "New Text");
  EXPECT_EQ(link->DrawRec->TextAttr.RecType, RecTypeNetworkText);
  EXPECT_EQ(link->DrawRec->TextAttr.FontName, "DejaVu Serif");
  EXPECT_EQ(link->DrawRec->TextAttr.Colour, 0x00FF00);
  EXPECT_EQ(link->DrawRec->TextAttr.BgColour, 4660);
  EXPECT_EQ(link->PlacementStage, 3);

  TAddCollection more;
  TTextAttributes look;
  look.RecType = RecTypeStateText;
  look.FontName = QString(50, 'F');
  look.Size = 9;
  look.Rotation = 270;
  // Unlike NewElement, this call puts the record and its header into the given collections at
  // once, and the link points at the record kept there.
  TElementLinkRec *given =
      Text().NewElementWithText(drawn, headers, QString(200, 'a'), look, {10, 10}, {tcText, 6}, more);
  const TDrawElementRec *rec = drawn.FindElement(tcText, 6);
  ASSERT_EQ(given->DrawRec, rec);
  // Overlong input is cut and not refused: 200 characters of text become 160, and a font name of
  // 50 becomes 40.
  EXPECT_EQ(rec->Text->size(), 160);
  EXPECT_EQ(rec->TextAttr.FontName.size(), 40);
  EXPECT_EQ(rec->TextAttr.Rotation, 270);
  EXPECT_EQ(headers.FindElement(tcText, 6)->TextRecType, RecTypeStateText);
}

TEST_F(TextTest, PlaceholdersShowTheApplicationsProperties) {
  MarkProgramInstalledIn(Root() + "/kavro");
  TQelAppProperty properties(QStringLiteral("KAVRO"));
  properties.AddProperty(QStringLiteral("Drawing"), QString(), true, QStringLiteral("D-42"));
  SetTextProperties(&properties);
  EXPECT_EQ(TText::ExpandText(QStringLiteral("Sheet [Drawing]")), "Sheet D-42");
  // The handler keeps a plain pointer to a local object, so it must be reset before the test ends.
  // Without properties the placeholder stays in the text as written.
  SetTextProperties(nullptr);
  EXPECT_EQ(TText::ExpandText(QStringLiteral("Sheet [Drawing]")), "Sheet [Drawing]");
}

TEST_F(TextTest, MovesStayOnTheDiagramAndScaleRoundsHalvesToEven) {
  const TDrawElementRec rec = Placed(0);
  int dx = -150, dy = -20;
  TMoveEntryRec entry;
  // The text at x = 100 can go left by at most 100, so -150 is cut to -100. Downwards and upwards
  // there is room: 100 - 20 = 80, and dy stays.
  Text().ClampMoveOffset(rec, dx, dy, entry);
  EXPECT_EQ(QPoint(dx, dy), QPoint(-100, -20));

  TDrawElementRec *held = drawn.Insert(std::make_unique<TDrawElementRec>(Placed(0)));
  held->SymbolX = 5;
  held->SymbolY = 7;
  // Halving 5 and 7 gives 2.5 and 3.5, and both round to the even neighbour, 2 and 4. Rounding
  // halves up would give 3 for the first.
  Text().ScaleElement(*held, headers, hotspots, 0.5, 0.5);
  EXPECT_EQ(QPoint(held->SymbolX, held->SymbolY), QPoint(2, 4));
  EXPECT_TRUE(held->Changed);
  EXPECT_NE(hotspots.IndexOf(tcText, 1, hkSymbol), -1);
}

} // namespace
