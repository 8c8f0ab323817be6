/*
 * Runs the protection device handler against two 11 kV bars joined by one line, with every device
 * sharing the line's end at bar 1 unless a test says otherwise. Rows go into the data tables
 * first, loading turns them into draw records, headers and hotspots, and grouping then writes the
 * combined label into the header of the first device at the place. Drawing reads those results, so
 * the image tests load, group and only then count pixels. Deleting, pasting and dropping are
 * checked through the table rows, the collections and the message boxes they leave behind. Program
 * and drawing settings are global, so the fixture saves and restores them around each test.
 */
#include "network/ProtectionDevice.h"

#include "network/ElementPaste.h"
#include "network/ProtDevList.h"
#include "network/ViewingOptions.h"
#include "tests/support/ElementHandlerFixture.h"

#include "foundation/MessageTable.h"
#include "network/core/HitCollection.h"

#include <QPainter>

namespace {

// Red sits in the low byte here, the reverse of a QRgb, so pixel comparisons pass these through
// ColourToRgb first.
constexpr int32_t PdRed = 0x0000FF;
constexpr int32_t PdWhite = 0xFFFFFF;
constexpr int32_t PdGrey = 0xC0C0C0;

// A line leaving a vertical 11 kV bar at x = 200 towards a second bar at x = 40; the devices
// sit on its end at bar 1. Device blocks are 16 by 16, the group block too.
class ProtectionDeviceTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    // The flag is stored as 0 or 1 so that both settings fit one integer array; TearDown turns it
    // back into a bool.
    saved = {ProgramSettings.WindowColour, ProgramSettings.HighlightProtStatus ? 1 : 0};
    savedDrawing = DrawingSettings;
    ProgramSettings.WindowColour = PdWhite;
    for (int block = 0; block < TProtectionDevice::BlockCount; ++block)
      AddSymbol(tcProtectionDevice, block, 16, 16);
    // The document marker, 10 by 12.
    AddSymbol(131, 0, 10, 12);
    // The switch blocks are needed by the trip unit test, which puts a circuit breaker on the same
    // line.
    for (int block = 0; block < 16; ++block)
      AddSymbol(tcSwitch, block, 16, 16);
    UseStandardHandlers();
    AddBusbar(1, {200, 50}, 6, 300, 11);
    AddBusbar(2, {40, 50}, 6, 300, 11);
    Load(tcBusbar, 1);
    Load(tcBusbar, 2);
    headers.FindElement(tcBusbar, 1)->Colour = PdRed;
    AddBranch(tcLine, 1, 1, 2, {{200, 100}, {40, 100}});
    Load(tcLine, 1);
  }
  // Tests change these globals freely and may stop early on a failed assertion, so they are put
  // back here and not at the end of each test.
  void TearDown() override {
    ProgramSettings.WindowColour = saved[0];
    ProgramSettings.HighlightProtStatus = saved[1] != 0;
    DrawingSettings = savedDrawing;
    ElementHandlerTest::TearDown();
  }

  TProtectionDevice &handler() { return Handler<TProtectionDevice>(tcProtectionDevice); }

  // A device row of the subclass on line 1's end at bar 1, drawn at (160, 100) pointing left.
  void AddDevice(int32_t seq, int32_t subclass, std::initializer_list<std::pair<const char *, int>> more = {},
                 int orientation = 2) {
    // The row starts with INTVAL2 at 1, and the extra fields are written afterwards, so a test can
    // override a default: {"INTVAL2", 0} replaces the 1 set here.
    AppendEd(tcProtectionDevice, seq, QString("PD%1").arg(seq), 1, 0, {},
             {{"INTVAL1", subclass}, {"INTVAL2", 1}, {"PARENTTC", tcLine}, {"PARENTSEQ", 1}});
    // A failed ASSERT leaves this helper only; the calling test carries on, without the drawing
    // row that would have been added below.
    ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcProtectionDevice, seq}));
    ed->Edit();
    for (auto [f, v] : more)
      ed->FieldByName(f).SetAsInteger(v);
    ed->Post();
    AppendGr(tcProtectionDevice, seq, {160, 100}, {}, {{"ORIENTATION", orientation}, {"IDXCOORD", 190}, {"IDYCOORD", 100}},
             {0, 0}, {0, 0});
  }
  void SetBlob(int32_t seq, const QByteArray &blob) {
    ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcProtectionDevice, seq}));
    ed->Edit();
    ed->FieldByName("EXTRADATA").SetAsBytes(blob);
    ed->Post();
  }
  // Builds a zero-filled blob of the given size in bytes and writes the values one after another
  // from the front. The values must fit: Ints({5, 0, 7}, 40) sets the first three of ten integers
  // and leaves the other seven zero.
  static QByteArray Ints(std::initializer_list<int32_t> values, int size) {
    QByteArray blob(size, '\0');
    int offset = 0;
    for (int32_t v : values)
      offset += WriteIntegerToBlob(blob, v, offset);
    return blob;
  }

  // Header and Rec dereference the lookup directly, so the device must already be loaded and not
  // yet deleted. A test for absence calls FindElement itself and compares with null.
  TElementHeaderRec &Header(int32_t seq) { return *headers.FindElement(tcProtectionDevice, seq); }
  TDrawElementRec &Rec(int32_t seq) { return *drawn.FindElement(tcProtectionDevice, seq); }
  // Loading alone does not give the tests their label texts; this call collects them from the
  // devices of the place, so it comes before label checks and before drawings that should show a
  // label.
  void Group(int32_t seq) { handler().ShowLinkedDevices({tcProtectionDevice, seq}, headers, drawn, &hotspots); }
  // List 0 holds the names, list 1 the direction arrows and list 2 the state strings, with one
  // entry per labelled device in the same order. A list that was never built reads as empty.
  QStringList Label(int32_t seq, int list) { return Header(seq).ResultTexts[size_t(list)].value_or(QStringList()); }
  bool HasSymbolHotspot(int32_t seq) const { return hotspots.IndexOf(tcProtectionDevice, seq, hkSymbol) >= 0; }

  static QImage Blank() {
    QImage image(400, 250, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(ColourToRgb(PdWhite)));
    return image;
  }
  // Draws the devices in collection order, starting at the first one and stopping at the first
  // record of another type, which relies on records of one type lying together. With no device
  // loaded the index is negative and nothing is drawn. The black flag has an effect only when
  // printing.
  void DrawAll(QImage &image, double zoom, bool print = false, bool black = false) {
    QPainter canvas(&image);
    for (int i = drawn.IndexOfFirstTypeCode(tcProtectionDevice);
         i >= 0 && i < drawn.Count() && drawn.GetItem(i)->Typecode == tcProtectionDevice; ++i) {
      TDrawElementRec &rec = *drawn.GetItem(i);
      if (print)
        handler().PrintElement(rec, Header(rec.SeqNo), black, {0, 0}, zoom, canvas);
      else
        handler().DrawElement(rec, Header(rec.SeqNo), false, {0, 0}, zoom, canvas);
    }
  }
  // Counts the pixels that match the colour, or those that are not white when the colour is 0. A
  // plain 0 therefore cannot ask for black, but qRgb(0, 0, 0) can, as its alpha byte makes it
  // non-zero. The area's edges are included: a width of 8 from x = 173 covers 173 to 180.
  static int Ink(const QImage &image, const QRect &area, QRgb colour = 0) {
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        // Forcing the alpha byte on both sides keeps a difference in alpha from hiding a colour
        // match.
        const QRgb p = image.pixel(x, y) | 0xFF000000;
        ink += colour ? (p == (colour | 0xFF000000)) : (p != (ColourToRgb(PdWhite) | 0xFF000000));
      }
    return ink;
  }

  std::array<int32_t, 2> saved{};
  TDrawingSettings savedDrawing;
};

// The groups are built again from each place's first device, unless its symbol is hidden.
TEST_F(ProtectionDeviceTest, UpdatingTheGroupsRebuildsEachShownPlace) {
  AddDevice(3, 4);
  AddDevice(5, 11);
  for (int32_t seq : {3, 5})
    Load(tcProtectionDevice, seq);
  for (const bool hidden : {false, true}) {
    Header(3).SymbolHidden = hidden ? 1 : 0;
    // The label and the variant left by loading or by the previous round are wiped, so whatever is
    // found afterwards was put there by the update. With the first symbol hidden they must stay
    // wiped, even though device 5 is still shown.
    Header(3).ResultTexts = {};
    Header(3).SymbolVariant = 0;
    UpdateProtectionGroups(headers, drawn, hotspots);
    EXPECT_EQ(Label(3, 0), hidden ? QStringList() : QStringList({"PD3", "PD5"})) << hidden;
    EXPECT_EQ(Header(3).SymbolVariant, hidden ? 0 : TProtectionDevice::GroupVariant) << hidden;
  }
}

// Subclass 4 and its multiples by ten share symbol 0, and unknown values such as 99 or 0 fall back
// to symbol 5. Subclass 16 maps to 7, past the number reserved for the group symbol.
TEST_F(ProtectionDeviceTest, SubclassesPickTheirSymbolAndToolbarSubtypesTheirSubclass) {
  struct Case {
    int32_t subclass, index;
  } cases[] = {{4, 0}, {40, 0}, {400, 0}, {4000, 0}, {11, 1}, {12, 2}, {14, 3}, {15, 4},
               {13, 5}, {99, 5}, {0, 5}, {16, 7}, {17, 0}, {18, 0}, {19, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(TProtectionDevice::SymbolIndex(c.subclass), c.index) << c.subclass;
  // Each toolbar subtype must survive the trip to a subclass and back. The group variant is left
  // out because it stands for several devices and has no subclass, which the -1 below confirms.
  for (int32_t t = 0; t < TProtectionDevice::BlockCount; ++t)
    if (t != TProtectionDevice::GroupVariant)
      EXPECT_EQ(TProtectionDevice::SymbolIndex(TProtectionDevice::SubclassOfToolbarSubtype(t)), t) << t;
  EXPECT_EQ(TProtectionDevice::SubclassOfToolbarSubtype(TProtectionDevice::GroupVariant), -1);
}

// An entry of the element bar that names no device kind (the group's, or one outside the bar)
// adds nothing, where it used to add a miniature breaker; the breaker's own entry still does.
TEST_F(ProtectionDeviceTest, AnEntryWithoutADeviceKindAddsNoDevice) {
  // The values cover both sides of the valid range, one step and far beyond it, plus the group
  // variant, which lies inside the range but is still refused.
  for (const int32_t t : {-1, int32_t(TProtectionDevice::GroupVariant), int32_t(TProtectionDevice::BlockCount), 99}) {
    TAddCollection adds;
    EXPECT_THROW(handler().NewElement(adds, {tcProtectionDevice, 9, t, 0}, {100, 100}), EElement) << t;
    EXPECT_EQ(adds.Count(), 0) << t;
  }
  TAddCollection adds;
  // Toolbar subtype 7 is the breaker's entry and gives subclass 16, the inverse of the {16, 7}
  // pair in the symbol table test.
  const TElementLinkRec *link = handler().NewElement(adds, {tcProtectionDevice, 9, 7, 0}, {100, 100});
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->DrawRec->ModelKind, 16);
}

// The relay first, the fuse stacked behind it: only the relay is drawn, with the group symbol,
// and its label lists both, relay first. A hidden identifier leaves the label but not the place.
TEST_F(ProtectionDeviceTest, ARelayAndAFuseShareAPlaceUnderTheRelaysGroupSymbol) {
  AddDevice(3, 4);
  AddDevice(5, 11);
  AddDevice(6, 12);
  // Device 6 keeps its symbol and its place; only its identifier is switched off, before loading,
  // because the flag is read from the drawing row.
  ASSERT_TRUE(gr->Locate("TYPECODE;SEQNO", {tcProtectionDevice, 6}));
  gr->Edit();
  gr->FieldByName("ID_SHOWN").SetAsBoolean(false);
  gr->Post();
  for (int32_t seq : {3, 5, 6})
    Load(tcProtectionDevice, seq);
  // ProtectionByte2 is the device's zero-based position at the place, in loading order here: 0 for
  // the relay, 1 and 2 for those behind it.
  EXPECT_EQ(Header(3).ProtectionByte2, 0);
  EXPECT_EQ(Header(3).SymbolVariant, TProtectionDevice::GroupVariant);
  EXPECT_EQ(Header(5).ProtectionByte2, 1);
  // A device behind the first keeps its own symbol number, here 1 for subclass 11, so it has the
  // right symbol ready if it later becomes the first.
  EXPECT_EQ(Header(5).SymbolVariant, 1);
  EXPECT_EQ(Header(6).ProtectionByte2, 2);
  EXPECT_TRUE(HasSymbolHotspot(3));
  EXPECT_FALSE(HasSymbolHotspot(5));
  Group(3);
  EXPECT_EQ(Label(3, 0), QStringList({"PD3", "PD5"}));
  // The state list has two entries, not three: a device with a hidden identifier is left out of
  // every list, which keeps the lists in step.
  EXPECT_EQ(Label(3, 2), QStringList({"10", "10"}));
  EXPECT_TRUE(hotspots.IndexOf(tcProtectionDevice, 3, hkIdentifierLabel) >= 0);
  // Only the first device of the place draws anything.
  for (int32_t seq : {5, 6}) {
    QImage image = Blank();
    // The copy shares its pixels until the painter writes to the image, at which point Qt
    // separates them, so this one stays blank for the comparison.
    const QImage blank = image;
    QPainter canvas(&image);
    handler().DrawElement(Rec(seq), Header(seq), false, {0, 0}, 1.0, canvas);
    canvas.end();
    EXPECT_EQ(image, blank) << seq;
  }
}

// Three devices are stored at (160, 100), but the trip unit and the removed one are loaded with
// hidden symbols. They must neither take a position nor turn the remaining fuse into a group.
TEST_F(ProtectionDeviceTest, TripUnitsAndRemovedDevicesAreLoadedHiddenAndNeverCounted) {
  AppendEd(tcSwitch, 1, "CB1", 1, 0, {}, {{"INTVAL1", 1}, {"INTVAL3", 1}, {"PARENTTC", tcLine}, {"PARENTSEQ", 1}});
  AppendGr(tcSwitch, 1, {192, 100}, {}, {{"ORIENTATION", 2}});
  Load(tcSwitch, 1);
  // Subclass 17 makes this a trip unit; its row goes in directly because it needs the library keys
  // and no identifier position.
  AppendEd(tcProtectionDevice, 2, "TU2", 1, 0, {},
           {{"INTVAL1", 17}, {"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"KEY1LIB", 1}, {"KEY1CODE", 65537}});
  AppendGr(tcProtectionDevice, 2, {160, 100}, {}, {{"ORIENTATION", 2}});
  AddDevice(4, 4, {{"RECTYPE", -1}});
  AddDevice(7, 11);
  for (int32_t seq : {2, 7})
    Load(tcProtectionDevice, seq);
  // The removed device is located with its RECTYPE of -1 and handed to LoadElement directly, with
  // both tables standing on its rows.
  ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO;RECTYPE", {tcProtectionDevice, 4, -1}));
  ASSERT_TRUE(gr->Locate("TYPECODE;SEQNO", {tcProtectionDevice, 4}));
  ASSERT_TRUE(handler().LoadElement(*ed, *gr, extent, false, headers, drawn, hotspots));
  EXPECT_TRUE(Header(2).SymbolHidden);
  EXPECT_EQ(Rec(2).AvrFlag, 1);
  EXPECT_TRUE(Header(4).SymbolHidden);
  EXPECT_FALSE(HasSymbolHotspot(2));
  EXPECT_FALSE(HasSymbolHotspot(4));
  // The fuse is alone at its place.
  EXPECT_EQ(Header(7).ProtectionByte2, 0);
  // Variant 1 is the fuse's own symbol; the group variant here would mean that a hidden device had
  // been counted.
  EXPECT_EQ(Header(7).SymbolVariant, 1);
  EXPECT_EQ(TProtDevList::CreateForSeqNo(7, headers, drawn)->Count(), 1);
  QImage image = Blank();
  const QImage blank = image;
  QPainter canvas(&image);
  handler().DrawElement(Rec(2), Header(2), false, {0, 0}, 1.0, canvas);
  canvas.end();
  EXPECT_EQ(image, blank);
}

// The limit is ten shown devices. Positions count from zero, so the tenth has position 9, and the
// next request for the place is refused with a message.
TEST_F(ProtectionDeviceTest, AnEleventhDeviceAtAPlaceIsRefusedUnlessOneIsRemoved) {
  for (int32_t seq = 1; seq <= TProtectionDevice::MaxDevicesAtPlace; ++seq) {
    AddDevice(seq, 11);
    Load(tcProtectionDevice, seq);
  }
  EXPECT_EQ(Header(10).ProtectionByte2, 9);
  int32_t busbar = 0;
  // The last field names the end of the line: 1 is the end at bar 1, where the devices sit, and 2
  // the end at bar 2.
  const TElementKeyRec lineEnd{tcLine, 1, 0, 1};
  EXPECT_FALSE(handler().GetConnectedBusbar(drawn, &headers, busbar, lineEnd));
  // A click on a device of the place names the same place.
  EXPECT_FALSE(handler().GetConnectedBusbar(drawn, &headers, busbar, {tcProtectionDevice, 4, 0, 0}));
  ASSERT_EQ(Boxes.Texts().size(), 2u);
  EXPECT_EQ(Boxes.Texts()[0], "The maximum number of protection devices are already fitted at this location.");
  // Hiding one symbol brings the count down to nine, so the same request now succeeds and returns
  // the bar.
  Header(4).SymbolHidden = 1;
  EXPECT_TRUE(handler().GetConnectedBusbar(drawn, &headers, busbar, lineEnd));
  EXPECT_EQ(busbar, 1);
  // The far end of the line is another place; the middle of the line is none.
  EXPECT_TRUE(handler().GetConnectedBusbar(drawn, &headers, busbar, {tcLine, 1, 0, 2}));
  EXPECT_EQ(busbar, 2);
  // Still two messages, so the accepted requests added none.
  EXPECT_EQ(Boxes.Texts().size(), 2u);
}

// The length alone selects the form: 40 bytes are ten plain switch numbers, 80 bytes are ten pairs
// of type and number. Zero entries are skipped wherever they stand, and in a pair it is the type
// that decides, so {0, 9} is dropped and the {6, 2} after it is still read.
TEST_F(ProtectionDeviceTest, LinksComeFromBlobsOfEitherFormAndNoneFromAnyOtherLength) {
  struct Case {
    const char *name;
    QByteArray blob;
    TProtectionDevice::TLinkList links;
  } cases[] = {
      {"ten switch numbers", Ints({5, 0, 7}, 40), {{tcSwitch, 5}, {tcSwitch, 7}}},
      {"pairs", Ints({10, 3}, 80), {{tcBusSection, 3}}},
      {"pairs after a gap", Ints({0, 9, 6, 2}, 80), {{tcSwitch, 2}}},
      {"64 bytes", Ints({6, 1, 6, 2}, 64), {}},
      {"a damaged blob shorter than a pair", Ints({6}, 6), {}},
      {"too long", Ints({6, 1}, 120), {}},
      {"empty", QByteArray(), {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TProtectionDevice::ReadLinks(c.blob), c.links) << c.name;
  // Packing writes the pair form at its full 80 bytes even for two links; the unused pairs stay
  // zero, which reading then skips.
  EXPECT_EQ(TProtectionDevice::PackLinks({{6, 5}, {10, 3}}), Ints({6, 5, 10, 3}, 80));
}

TEST_F(ProtectionDeviceTest, ARelaysLinksEnterTheWindowsCollectionAndOtherDevicesHaveNone) {
  AddDevice(3, 4);
  SetBlob(3, Ints({5, 0, 7}, 40));
  AddDevice(5, 11);
  // The blob is well formed and names a switch, so if device 5 adds no link, that is due to its
  // subclass and not to its data.
  SetBlob(5, Ints({6, 9}, 80));
  TProtLinkColl links;
  for (int32_t seq : {3, 5}) {
    Load(tcProtectionDevice, seq);
    // LoadProtectionLinks reads the row the table stands on, so the table is placed on the device
    // again after loading.
    ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcProtectionDevice, seq}));
    handler().LoadProtectionLinks(*ed, links);
  }
  ASSERT_EQ(links.Count(), 2);
  // A link carries the device, the linked element's number and type, and then the parent line; the
  // switch number 0 in the middle of the blob has left no entry.
  EXPECT_EQ(links.GetItem(0), (TProtLinkRec{3, 5, tcSwitch, tcLine, 1, 0}));
  EXPECT_EQ(links.GetItem(1), (TProtLinkRec{3, 7, tcSwitch, tcLine, 1, 0}));
}

// Direction 1 points away from the busbar along the parent, 2 towards it.
TEST_F(ProtectionDeviceTest, ArrowsFollowTheFirstDevicesOrientation) {
  struct Case {
    int orientation;
    int32_t away, towards;
  } cases[] = {{1, 2, 1}, {2, 3, 4}, {3, 1, 2}, {4, 4, 3}, {0, 3, 4}};
  // Orientations 1 to 4 point down, left, up and right, while the arrow indexes 1 to 4 are up,
  // down, left and right. So orientation 1 gives index 2 away from the bar and 1 towards it.
  // Orientation 0 is treated as 2, and direction 0 gives index 0, a blank.
  for (const Case &c : cases) {
    EXPECT_EQ(TProtectionDevice::ArrowIndexOf(1, c.orientation), c.away) << c.orientation;
    EXPECT_EQ(TProtectionDevice::ArrowIndexOf(2, c.orientation), c.towards) << c.orientation;
    EXPECT_EQ(TProtectionDevice::ArrowIndexOf(0, c.orientation), 0) << c.orientation;
  }
  const QStringList glyphs = {" ", QString(QChar(0x2191)), QString(QChar(0x2193)), QString(QChar(0x2190)),
                              QString(QChar(0x2192))};
  for (int i = 0; i < glyphs.size(); ++i)
    EXPECT_EQ(TProtectionDevice::ArrowGlyph(i), glyphs[i]);
}

TEST_F(ProtectionDeviceTest, DirectionalDevicesShowArrowsAndTheDMarker) {
  // INTVAL4 holds the direction: 1 for the relay, 2 for the fuse and none for device 6. All three
  // point up, so away is an up arrow and towards a down arrow.
  AddDevice(3, 4, {{"INTVAL4", 1}}, 3);
  AddDevice(5, 11, {{"INTVAL4", 2}}, 3);
  AddDevice(6, 12, {}, 3);
  for (int32_t seq : {3, 5, 6})
    Load(tcProtectionDevice, seq);
  Group(3);
  EXPECT_EQ(Label(3, 1), QStringList({QString(QChar(0x2191)), QString(QChar(0x2193)), " "}));
  // The 2 comes from device 5; device 6 behind it has no direction and does not reset the value.
  EXPECT_EQ(Header(3).DirectionLast, 2);
  // The D marker stands right of the symbol's top-left (152, 84) by (21, 11).
  const QRect marker(173, 95, 8, 8);
  for (bool shown : {true, false}) {
    // The setting is read while drawing, so the marker disappears without loading or grouping
    // again.
    DrawingSettings.ProtMarker = shown;
    QImage image = Blank();
    DrawAll(image, 1.0);
    EXPECT_EQ(Ink(image, marker) > 0, shown) << shown;
  }
}

// A device out of its normal state is greyed while the program highlights the status.
TEST_F(ProtectionDeviceTest, LabelLinesOfDevicesOutOfTheirNormalStateAreGrey) {
  struct Case {
    const char *state;
    bool highlight, black;
    int32_t colour;
  } cases[] = {{"00", true, false, PdGrey}, {"00", false, false, PdRed}, {"00", true, true, 0},
               {"10", true, false, PdRed},  {"12", true, false, PdRed}};
  // Grey needs a leading 0 in the state and the highlight switched on. Black printing wins over
  // both, as "00" with highlight and black gives 0, and the second digit does not matter, as "12"
  // stays red.
  for (const Case &c : cases) {
    ProgramSettings.HighlightProtStatus = c.highlight;
    EXPECT_EQ(TProtectionDevice::LabelLineColour(c.state, PdRed, c.black), c.colour) << c.state << c.highlight;
  }
  // The first digit is 1 only for state 1, so 3 gives 0. The second is the document state, or 0
  // while the marker is not shown, which is why (0, false, 2) gives "00".
  EXPECT_EQ(TProtectionDevice::StateString(1, true, 2), "12");
  EXPECT_EQ(TProtectionDevice::StateString(0, false, 2), "00");
  EXPECT_EQ(TProtectionDevice::StateString(3, true, 1), "01");

  // INTVAL2 at 0 puts the device out of its normal state, so its label line carries "00".
  AddDevice(3, 4, {{"INTVAL2", 0}});
  Load(tcProtectionDevice, 3);
  Header(3).Colour = PdRed;
  Group(3);
  const QRect label(190, 95, 100, 30);
  ProgramSettings.HighlightProtStatus = true;
  QImage grey = Blank();
  DrawAll(grey, 1.0);
  EXPECT_GT(Ink(grey, label, ColourToRgb(PdGrey)), 0);
  // Counting red as well shows that the whole line changed colour and was not merely drawn over in
  // part.
  EXPECT_EQ(Ink(grey, label, ColourToRgb(PdRed)), 0);
  // Only the setting changes between the two images; the colour is chosen at drawing time and
  // needs no new grouping.
  ProgramSettings.HighlightProtStatus = false;
  QImage red = Blank();
  DrawAll(red, 1.0);
  EXPECT_GT(Ink(red, label, ColourToRgb(PdRed)), 0);
}

// Only devices that show their document marker count towards the place's largest document
// state, which makes room for the markers (and the glyph of state 2) before the names.
TEST_F(ProtectionDeviceTest, DocumentMarkersStandBeforeTheNamesOfTheirDevices) {
  AddDevice(3, 4);
  AddDevice(5, 11);
  // Device 3 shows a marker with state 2, while device 5 has state 1 but keeps its marker hidden,
  // so its second digit becomes 0.
  for (auto [seq, state, shown] : {std::tuple{3, 2, true}, {5, 1, false}}) {
    ASSERT_TRUE(gr->Locate("TYPECODE;SEQNO", {tcProtectionDevice, seq}));
    gr->Edit();
    gr->FieldByName("DocListState").SetAsInteger(state);
    gr->FieldByName("ShowDocMarker").SetAsBoolean(shown);
    gr->Post();
    Load(tcProtectionDevice, seq);
  }
  Group(3);
  EXPECT_EQ(Label(3, 2), QStringList({"12", "10"}));
  // The largest state among shown markers is 2; device 5 contributes nothing.
  EXPECT_EQ(Header(3).ProtectionByte1, 2);
  // The right edge is noted while the label still has room for markers, to be compared after that
  // room is given up.
  const int withMarkers = Hotspot(tcProtectionDevice, 3, hkIdentifierLabel).Right;
  // The marker of line 0 stands 12 units in, for the glyph, and 2 units down.
  QImage image = Blank();
  DrawAll(image, 1.0);
  // The label starts at (190, 100), so the 10 by 12 marker begins at (202, 102). The rectangle
  // lies one unit inside it, and the next one is a text line of 12 units lower.
  EXPECT_GT(Ink(image, QRect(203, 103, 8, 10)), 0);
  EXPECT_EQ(Ink(image, QRect(203, 115, 8, 10)), 0) << "the second device shows no marker";
  // With no marker shown the label shrinks by the marker's width of 10, a further 4, and the 12
  // kept for the glyph, 26 in all.
  Header(3).DocMarkerShown = 0;
  Group(3);
  EXPECT_EQ(Header(3).ProtectionByte1, 0);
  EXPECT_EQ(withMarkers - Hotspot(tcProtectionDevice, 3, hkIdentifierLabel).Right, 10 + 4 + 12);
}

// The limit itself still draws: 0.59 leaves the image blank and 0.6 does not, on screen and in
// print alike.
TEST_F(ProtectionDeviceTest, NothingIsDrawnBelowZoomSixTenths) {
  AddDevice(3, 4);
  Load(tcProtectionDevice, 3);
  Group(3);
  for (auto [zoom, drawnAtAll] : {std::pair{0.59, false}, {0.6, true}})
    for (bool print : {false, true}) {
      QImage image = Blank();
      DrawAll(image, zoom, print);
      EXPECT_EQ(Ink(image, image.rect()) > 0, drawnAtAll) << zoom << print;
    }
}

// A device named on the first end of a line coming in from the left at x = 200 stands 40 units
// out, pointing left; the line gets a new point where it meets the device's block.
TEST_F(ProtectionDeviceTest, ANewDeviceIsPlacedOnItsParentsEndAndJoinsTheLine) {
  TAddCollection adds;
  TElementLinkRec *link = handler().NewElement(adds, {tcProtectionDevice, 8, 0, 0}, {0, 0});
  // The row starts without a parent; NameDevice fills it in from the drop, as the PARENTSEQ check
  // further down shows.
  AppendEd(tcProtectionDevice, 8, "", 0, 0, {}, {{"INTVAL1", 4}, {"INTVAL2", 1}, {"INTVAL4", 1}});
  TPlacingClick click;
  // The hit names end 1 of the line. AcceptDrop takes parent, bar and colour from it, so it must
  // run before NameDevice, which works out the position.
  click.Hit = {tcLine, 1, 0, 1};
  click.Drawn = &drawn;
  click.Headers = &headers;
  ASSERT_TRUE(handler().AcceptDrop(*link, click));
  EXPECT_EQ(click.FirstEndBusbar, 1);
  EXPECT_EQ(link->DrawRec->ParentTypecode, tcLine);
  EXPECT_EQ(link->Header->Colour, headers.FindElement(tcLine, 1)->Colour);
  handler().NameDevice(*link, "R8", *ed, drawn, headers, hotspots);
  const TDrawElementRec &rec = Rec(8);
  // The bar is at x = 200, so 40 units out gives 160, and the identifier stands 30 units back
  // towards the bar at 190. The 16 wide block reaches from 160 to 144, which is where the line
  // gets its new point.
  EXPECT_EQ(QPoint(rec.SymbolX, rec.SymbolY), QPoint(160, 100));
  EXPECT_EQ(rec.Orientation, 2);
  EXPECT_EQ(QPoint(rec.IdX, rec.IdY), QPoint(190, 100));
  EXPECT_EQ(handler().JoinPoint, QPoint(144, 100));
  EXPECT_EQ(Points(*drawn.FindElement(tcLine, 1)), (std::vector<QPoint>{{200, 100}, {144, 100}, {40, 100}}));
  EXPECT_EQ(Header(8).DirectionFirst, 1);
  EXPECT_EQ(Label(8, 0), QStringList({"R8"}));
  ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcProtectionDevice, 8}));
  EXPECT_EQ(ed->FieldByName("PARENTSEQ").AsInteger(), 1);

  // A second device joins the place behind the first, leaving the line alone.
  TElementLinkRec *second = handler().NewElement(adds, {tcProtectionDevice, 9, 1, 0}, {0, 0});
  AppendEd(tcProtectionDevice, 9, "", 0, 0, {}, {{"INTVAL1", 11}, {"INTVAL2", 1}});
  // This time the click lands on the first device and not on the line, and must lead to the same
  // place.
  click.Hit = {tcProtectionDevice, 8, 0, 0};
  ASSERT_TRUE(handler().AcceptDrop(*second, click));
  handler().NameDevice(*second, "F9", *ed, drawn, headers, hotspots);
  EXPECT_EQ(Header(9).ProtectionByte2, 1);
  EXPECT_EQ(Header(8).SymbolVariant, TProtectionDevice::GroupVariant);
  EXPECT_EQ(QPoint(Rec(9).SymbolX, Rec(9).SymbolY), QPoint(160, 100));
  // Two sections are what the first device left behind; a third would mean the line had been
  // joined again.
  EXPECT_EQ(drawn.FindElement(tcLine, 1)->LineSections, 2);
  EXPECT_EQ(Label(8, 0), QStringList({"R8", "F9"}));
}

// The load places each device again: a new network's line is joined to the device once however
// often that happens, a saved network's line keeps its points.
TEST_F(ProtectionDeviceTest, TheLoadPlacesADeviceAgainAndJoinsANewNetworksLineOnce) {
  AddDevice(5, 4);
  Load(tcProtectionDevice, 5);
  TElementLinkRec link;
  // The link is filled by hand but points at the stored record and header, so both calls work on
  // the loaded device.
  link.Typecode = tcProtectionDevice;
  link.SeqNo = 5;
  link.DrawRec = &Rec(5);
  link.Header = &Header(5);
  TDrawElementRec &line = *drawn.FindElement(tcLine, 1);
  struct TCase {
    int Mode;
    std::vector<QPoint> Line;
  } cases[] = {{1, {{200, 100}, {144, 100}, {40, 100}}}, {2, {{200, 100}, {40, 100}}}};
  for (const TCase &c : cases) {
    // The line goes back to its original two points before each mode, since the new network case
    // leaves a third one behind.
    line.LineSections = 1;
    (*line.PointList)[0] = {200, 100};
    (*line.PointList)[1] = {40, 100};
    // Clearing the position shows that it is worked out again from the parent and not merely kept.
    Rec(5).SymbolX = Rec(5).SymbolY = 0;
    // A second pass that did not notice the existing join would insert (144, 100) twice.
    for (int pass = 0; pass < 2; ++pass) {
      handler().OnRenamed(link, drawn, c.Mode, headers);
      handler().RenameDependents(link, drawn, hotspots, headers);
    }
    EXPECT_EQ(QPoint(Rec(5).SymbolX, Rec(5).SymbolY), QPoint(160, 100)) << c.Mode;
    EXPECT_EQ(Points(line), c.Line) << c.Mode;
  }
}

// A bend nearer the bar than the device is pushed out beyond the join point.
TEST_F(ProtectionDeviceTest, PlacingPushesANearBendBeyondTheDevice) {
  // The bend at x = 180 lies only 20 units from the bar, where the device has to stand, between
  // 160 and 144. It moves to 140, 4 units past the join point; the following points stay put, so
  // the next section becomes slanted.
  AddBranch(tcLine, 2, 1, 2, {{200, 200}, {180, 200}, {180, 240}, {40, 240}});
  Load(tcLine, 2);
  TDrawElementRec rec;
  rec.Typecode = tcProtectionDevice;
  rec.SeqNo = 20;
  rec.ParentTypecode = tcLine;
  rec.ParentSeqNo = 2;
  rec.Busbar1 = 1;
  TElementHeaderRec header;
  header.SymbolVariant = 0;
  handler().PlaceOnParent(rec, header, drawn, headers, 0);
  EXPECT_EQ(QPoint(rec.SymbolX, rec.SymbolY), QPoint(160, 200));
  EXPECT_EQ(Points(*drawn.FindElement(tcLine, 2)),
            (std::vector<QPoint>{{200, 200}, {140, 200}, {180, 240}, {40, 240}}));
}

// Removing the first device must move the second up: it takes position 0, its own symbol, a
// hotspot and a label of its own, all without another grouping call from the test. The relay's
// link has to go with it.
TEST_F(ProtectionDeviceTest, DeletingOneOfTwoDevicesLeavesTheOtherAloneWithItsOwnSymbol) {
  AddDevice(3, 4);
  SetBlob(3, Ints({6, 1}, 80));
  AddDevice(5, 11);
  TProtLinkColl links;
  for (int32_t seq : {3, 5}) {
    Load(tcProtectionDevice, seq);
    ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcProtectionDevice, seq}));
    handler().LoadProtectionLinks(*ed, links);
  }
  Group(3);
  ASSERT_EQ(links.Count(), 1);
  ASSERT_TRUE(handler().DeleteRecords({tcProtectionDevice, 3}, *ed, *gr, headers, drawn, hotspots, &links));
  EXPECT_EQ(links.Count(), 0);
  EXPECT_EQ(drawn.FindElement(tcProtectionDevice, 3), nullptr);
  EXPECT_EQ(Header(5).ProtectionByte2, 0);
  EXPECT_EQ(Header(5).SymbolVariant, 1);
  EXPECT_TRUE(HasSymbolHotspot(5));
  EXPECT_EQ(Label(5, 0), QStringList({"PD5"}));
  // The removal is kept in the data state while the device's own row was not killed.
  EXPECT_EQ(EdState(tcProtectionDevice, 3), std::make_pair(-1, 0));
  ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcProtectionDevice, 3}));
  EXPECT_EQ(ed->FieldByName("CONTROL").AsInteger(), 1);
}

// A device whose own row was killed (CONTROL -1) leaves no removal in the data state.
TEST_F(ProtectionDeviceTest, ADeletedDevicesRowsKeepTheControlOfItsOwnRow) {
  struct Case {
    int32_t control, retired;
  } cases[] = {{0, 1}, {1, 1}, {-1, -1}};
  int32_t seq = 0;
  for (const Case &c : cases) {
    AddDevice(++seq, 11, {{"CONTROL", c.control}});
    Load(tcProtectionDevice, seq);
    ASSERT_TRUE(handler().DeleteRecords({tcProtectionDevice, seq}, *ed, *gr, headers, drawn, hotspots));
    ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO;RECTYPE", {tcProtectionDevice, seq, -1})) << c.control;
    EXPECT_EQ(ed->FieldByName("CONTROL").AsInteger(), c.retired) << c.control;
    ASSERT_TRUE(gr->Locate("TYPECODE;SEQNO;RECTYPE", {tcProtectionDevice, seq, -1})) << c.control;
    EXPECT_EQ(gr->FieldByName("CONTROL").AsInteger(), c.retired) << c.control;
  }
}

// Entry 25 is the link submenu and 53 its delete entry. The links collection lives across the
// cases, so the relay without a link has to be tried before the link is added.
TEST_F(ProtectionDeviceTest, ARelaysLinkDeleteEntryNeedsALinkAndOtherDevicesHaveNoLinkMenu) {
  AddDevice(3, 4);
  AddDevice(5, 11);
  Load(tcProtectionDevice, 3);
  TProtLinkColl links;
  struct Case {
    int32_t seq;
    bool linked;
    uint8_t deleteEnabled, submenuVisible;
  } cases[] = {{3, false, 0, 1}, {3, true, 1, 1}, {5, false, 1, 0}};
  for (const Case &c : cases) {
    // Device 5 is loaded only for its own case, so the relay stands alone at the place in the
    // first two.
    if (c.seq == 5)
      Load(tcProtectionDevice, 5);
    if (c.linked)
      links.AddLink(3, tcLine, 1, tcSwitch, 9, false);
    TPopupMenuTable table;
    TPopupMenuWindow window;
    window.Selection = {tcProtectionDevice, c.seq, 0, 0};
    window.Drawn = &drawn;
    window.Headers = &headers;
    window.Links = &links;
    int count = 0;
    handler().BuildPopupMenu(table, window, count);
    EXPECT_EQ(table[2].Enabled, 0) << c.seq;
    EXPECT_EQ(table[25].Visible, c.submenuVisible) << c.seq;
    // Entry 53 is checked only where its submenu is visible; the value given for device 5 is never
    // compared.
    if (c.submenuVisible)
      EXPECT_EQ(table[53].Enabled, c.deleteEnabled) << c.seq << c.linked;
  }
}

// The relay is a circle, a stroke and a square; the group symbol has a diamond where the
// square's corners were. Worked for a device at (160, 100) pointing left: its block's top-left
// is (144, 92), the square runs from (151, 108) to (166, 123).
TEST_F(ProtectionDeviceTest, VectorSymbolsTellTheRelayFromTheGroupAndTheFuse) {
  AddDevice(3, 4);
  const TDrawElementRec &rec = Load(tcProtectionDevice, 3);
  const TConnectionBlockRec &block = static_cast<TElement &>(handler()).SymbolBlock(0);
  // Each call draws on a fresh image with the variant passed in, so the variant in the loaded
  // header plays no part.
  const auto symbol = [&](int variant) {
    QImage image = Blank();
    QPainter canvas(&image);
    canvas.setPen(Qt::black);
    handler().DrawSymbol(block, 2, {0, 0}, {160, 100}, 1.0, canvas, rec, variant);
    canvas.end();
    return image;
  };
  const QRgb black = qRgb(0, 0, 0);
  const QImage relay = symbol(0), group = symbol(TProtectionDevice::GroupVariant), fuse = symbol(1);
  // The relay's square has a corner at (151, 108), which the diamond leaves empty. The diamond's
  // tip lies midway along that edge, at (151 + 166) / 2 = 158.5, drawn at 159.
  EXPECT_EQ(relay.pixel(151, 108), black);
  EXPECT_NE(group.pixel(151, 108), black);
  EXPECT_EQ(group.pixel(159, 108), black);
  EXPECT_EQ(relay.pixel(154, 97), black); // the circle's left side
  EXPECT_EQ(fuse.pixel(150, 96), black);
  EXPECT_EQ(Ink(fuse, QRect(150, 105, 10, 10)), 0);
  // Links meet a device pointing left at three quarters of its height.
  EXPECT_EQ(handler().GetConnectionPoint(rec), QPoint(144 + 8, 92 + 12));
}

// The refusal must come before anything is touched: device 3 stays loaded and the user gets a
// single message.
TEST_F(ProtectionDeviceTest, DeletingAMissingDeviceIsRefusedAndChangesNothing) {
  AddDevice(3, 4);
  Load(tcProtectionDevice, 3);
  EXPECT_FALSE(handler().DeleteRecords({tcProtectionDevice, 4}, *ed, *gr, headers, drawn, hotspots));
  EXPECT_NE(drawn.FindElement(tcProtectionDevice, 3), nullptr);
  EXPECT_EQ(Boxes.Texts().size(), 1u);
}

// Pasted links follow the elements pasted with the relay; those left behind are dropped and
// the rest packed to the front, and the older blob of switch numbers is carried as pairs.
TEST_F(ProtectionDeviceTest, PastedLinksAreRemappedPackedAndWrittenAsPairs) {
  // Switch 7 is left out of the map on purpose, as the element left behind. In the pairs case {6,
  // 7} is dropped, {6, 5} becomes {6, 13}, the empty pair is skipped and {10, 3} becomes {10, 14},
  // so two pairs end up at the front.
  TRenumberMap map{{tcBusbar, 1, 11, 0}, {tcLine, 1, 12, 0}, {tcSwitch, 5, 13, 0}, {tcBusSection, 3, 14, 0}};
  TPasteContext context;
  context.Map = &map;
  struct Case {
    const char *name;
    QByteArray blob;
    bool pasted;
    QByteArray result;
  } cases[] = {
      {"pairs", Ints({6, 7, 6, 5, 0, 0, 10, 3}, 80), true, Ints({6, 13, 10, 14}, 80)},
      {"switch numbers", Ints({5, 0, 7}, 40), true, Ints({6, 13}, 80)},
      {"none", QByteArray(), true, QByteArray()},
      {"damaged", Ints({6, 5}, 12), false, Ints({6, 5}, 12)},
  };
  int32_t seq = 0;
  for (const Case &c : cases) {
    AddDevice(++seq, 4);
    SetBlob(seq, c.blob);
    ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcProtectionDevice, seq}));
    // The row must be in edit mode because RemapBusbars writes to its fields; the Cancel below
    // discards the changes once they are checked.
    ed->Edit();
    // A 12 byte blob matches neither form, so the paste is refused, the blob stays as it was and
    // the message gives its length. The other three cases add no message.
    EXPECT_EQ(handler().RemapBusbars(*ed, context), c.pasted) << c.name;
    if (c.pasted) {
      EXPECT_EQ(ed->FieldByName("PARENTSEQ").AsInteger(), 12) << c.name;
      EXPECT_EQ(ed->FieldByName("BUSBAR1").AsInteger(), 11) << c.name;
    }
    EXPECT_EQ(ed->FieldByName("EXTRADATA").AsBytes(), c.result) << c.name;
    ed->Cancel();
  }
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("12 bytes")) << Boxes.Texts()[0].toStdString();
}

} // namespace
