/*
 * Checks branches that carry their symbol on one of their segments, using a series element for
 * most tests and a bus section for protection links. The common thread is SymbolSegment, a number
 * counted from 1, which must keep pointing at the right stretch of the point list while points
 * come and go, with SymbolX and SymbolY at that segment's middle. Tests load a branch from stored
 * rows, or build a bare record, then call the handler and compare number and position. The rest
 * covers which hotspots may be dragged, the devices found at the ends, the link's rubber band and
 * the popup menu.
 */
#include "network/Element_2_2.h"

#include "tests/support/ElementHandlerFixture.h"

#include "network/BusSection.h"
#include "network/SeriesElement.h"

#include "foundation/ProgramSettings.h"
#include "network/core/HitCollection.h"

#include <QImage>
#include <QPainter>

namespace {

class Element_2_2Test : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    UseStandardHandlers();
  }

  TSeriesElement &series() { return Handler<TSeriesElement>(tcSeriesElement); }

  // A line of n segments zig-zagging down from (100, 100).
  static std::vector<QPoint> Line(int n) {
    // Segments number one less than points, so n segments need n + 1: (100, 100), (200, 150),
    // (100, 200) and so on.
    std::vector<QPoint> points;
    for (int k = 0; k <= n; ++k)
      points.push_back({100 + (k % 2) * 100, 100 + 50 * k});
    return points;
  }

  // The busbar chooses the end: branches here run from busbar 1 to busbar 2, so 1 means the first
  // end and 2 the last. A drawing record without a header is enough, as MoveAllowed is given just
  // the drawn elements.
  void FitSwitch(int32_t seq, int32_t busbar, int32_t parentSeq) {
    auto device = std::make_unique<TDrawElementRec>();
    device->Typecode = tcSwitch;
    device->SeqNo = seq;
    device->ParentTypecode = tcSeriesElement;
    device->ParentSeqNo = parentSeq;
    device->Busbar1 = busbar;
    drawn.Insert(std::move(device));
  }
};

TEST_F(Element_2_2Test, SymbolSegmentIsReadFromTheGraphicsRowOrPutInTheMiddle) {
  // A stored number is used when the line has such a segment, as with 2 of 5. Without one, or with
  // 0 or 9 on a line of three, the symbol goes to half the count plus one in whole numbers: 3 / 2
  // + 1 = 2.
  struct Case {
    int sections;
    std::optional<int> style;
    int segment;
  } cases[] = {{5, std::nullopt, 3}, {4, std::nullopt, 3}, {5, 2, 2}, {1, std::nullopt, 1}, {3, 9, 2}, {3, 0, 2}};
  int32_t seq = 0;
  for (const Case &c : cases) {
    AddBranch(tcSeriesElement, ++seq, 1, 2, Line(c.sections), 1, c.style);
    EXPECT_EQ(Load(tcSeriesElement, seq).SymbolSegment, c.segment) << c.sections;
  }
}

TEST_F(Element_2_2Test, SavedSymbolSegmentReadsBack) {
  AddBranch(tcSeriesElement, 1, 1, 2, Line(4), 1);
  TDrawElementRec &rec = Load(tcSeriesElement, 1);
  // With no stored number a line of four loads with segment 3, so 4 can only come back if it was
  // really saved.
  rec.SymbolSegment = 4;
  // The graphics table has to stand on this element's row before it is edited.
  ASSERT_TRUE(Position(tcSeriesElement, 1));
  gr->Edit();
  series().SaveGraphicsRecord(*gr, rec, Net, *headers.FindElement(tcSeriesElement, 1));
  gr->Post();
  // Empties the drawn elements so that Load builds the record anew from the row. The reference rec
  // must not be used after this.
  drawn.Clear();
  EXPECT_EQ(Load(tcSeriesElement, 1).SymbolSegment, 4);
}

TEST_F(Element_2_2Test, CentringPutsTheSymbolOnSegmentHalfNPlusOne) {
  TDrawElementRec rec;
  // The division is in whole numbers, so 4 and 5 segments both give 3, and a single segment gives
  // 0 + 1 = 1.
  for (auto [sections, segment] : {std::pair{1, 1}, {2, 2}, {4, 3}, {5, 3}}) {
    rec.LineSections = sections;
    series().CentreSymbolSegment(rec);
    EXPECT_EQ(rec.SymbolSegment, segment);
  }
}

TEST_F(Element_2_2Test, SymbolMayBeDraggedOnlyAwayFromTheEndsAndFittedDevices) {
  // The symbol is fixed on the first and last segments. A device at an end also fixes it on the
  // segment next to that end: with four segments, a device at the first end closes segment 2 but
  // leaves 3 open, and one at the last end does the reverse.
  struct Case {
    int sections, segment;
    bool deviceAtFirst, deviceAtLast, allowed;
  } cases[] = {
      {1, 1, false, false, false}, {2, 1, false, false, false}, {2, 2, false, false, false},
      {3, 2, false, false, true},  {3, 2, true, false, false},  {3, 2, false, true, false},
      {4, 2, false, true, true},   {4, 2, true, false, false},  {4, 3, true, false, true},
      {4, 3, false, true, false},  {5, 3, true, true, true},    {5, 5, false, false, false},
  };
  int32_t seq = 0;
  for (const Case &c : cases) {
    AddBranch(tcSeriesElement, ++seq, 1, 2, Line(c.sections), 0, c.segment);
    const TDrawElementRec &rec = Load(tcSeriesElement, seq);
    // Earlier branches and devices stay in the drawing, so the device numbers 2 * seq and 2 * seq
    // + 1 keep them distinct, and the parent number ties each to its own branch.
    if (c.deviceAtFirst)
      FitSwitch(2 * seq, 1, seq);
    if (c.deviceAtLast)
      FitSwitch(2 * seq + 1, 2, seq);
    EXPECT_EQ(series().MoveAllowed(rec, hkSymbol, drawn), c.allowed)
        << c.sections << " segments, symbol on " << c.segment;
  }
}

TEST_F(Element_2_2Test, LinePointsBesideAFittedDeviceStay) {
  AddBranch(tcSeriesElement, 1, 1, 2, Line(3), 0, 2);
  const TDrawElementRec &rec = Load(tcSeriesElement, 1);
  // The switch is at the first end, which holds point 2, its join point. Point 3, the counterpart
  // at the other end, has no device beside it and may move.
  FitSwitch(1, 1, 1);
  struct Case {
    int32_t kind;
    bool allowed;
  } cases[] = {{1, true}, {2, false}, {3, true}, {4, true}, {401, true}, {402, false}, {403, false}, {201, true}};
  for (const Case &c : cases)
    EXPECT_EQ(series().MoveAllowed(rec, c.kind, drawn), c.allowed) << c.kind;
}

TEST_F(Element_2_2Test, SymbolFollowsItsSegmentThroughTheLineEdits) {
  // The steps below build on one another, so their order matters. The symbol starts on segment 3,
  // from (300, 200) to (300, 400), with its middle at (300, 300).
  AddBranch(tcSeriesElement, 1, 1, 2, {{100, 100}, {100, 200}, {300, 200}, {300, 400}}, 0, 3);
  TDrawElementRec &rec = Load(tcSeriesElement, 1);
  const TElementHeaderRec &header = *headers.FindElement(tcSeriesElement, 1);
  const auto symbol = [&] { return QPoint(rec.SymbolX, rec.SymbolY); };
  // The segment number is passed twice, as the place of the new point and within the hotspot kind.
  const auto insert = [&](int index, QPoint at) {
    series().InsertLinePoint(rec, at, *gr, index, SegmentHotspotBase + index, hotspots, drawn);
  };
  // A point in segment 1, before the symbol's: the symbol segment moves up.
  insert(1, {100, 150});
  EXPECT_EQ(rec.SymbolSegment, 4);
  // Before the split the segment was still (300, 200) to (300, 400), so the number changed but the
  // position did not.
  EXPECT_EQ(symbol(), QPoint(300, 300));
  // Inside the symbol segment, on its first half: the symbol keeps the second half.
  insert(4, {300, 250});
  EXPECT_EQ(rec.SymbolSegment, 5);
  // The second half runs from (300, 250) to (300, 400), and its middle is y 325.
  EXPECT_EQ(symbol(), QPoint(300, 325));
  // On the second half: the symbol stays on the first.
  insert(5, {300, 350});
  EXPECT_EQ(rec.SymbolSegment, 5);
  // Cut at y 350, the first part runs from 250 to 350, which puts the middle back at 300.
  EXPECT_EQ(symbol(), QPoint(300, 300));
  // Removing the point before the segment's start brings it down by one.
  series().DeleteLinePoint(rec, header, *gr, 2, hotspots);
  EXPECT_EQ(rec.SymbolSegment, 4);
  EXPECT_EQ(symbol(), QPoint(300, 300));
  // A point added before the symbol segment, at (200, 200) beside point 1: the number moves up.
  series().AddLineSegment(rec, {tcSeriesElement, 1, 0, 2}, *gr, hotspots, drawn);
  // Hotspot kind 2 is the point at index 1, (100, 200). The new point goes halfway between it and
  // the next one, (300, 200).
  EXPECT_EQ((*rec.PointList)[2], QPoint(200, 200));
  EXPECT_EQ(rec.SymbolSegment, 5);
  EXPECT_EQ(symbol(), QPoint(300, 300));
  // A point added inside it, at its midpoint: the symbol goes to the second half.
  series().AddLineSegment(rec, {tcSeriesElement, 1, 0, 5}, *gr, hotspots, drawn);
  EXPECT_EQ((*rec.PointList)[5], QPoint(300, 300));
  EXPECT_EQ(rec.SymbolSegment, 6);
  EXPECT_EQ(symbol(), QPoint(300, 325));
  // Removing the first point of the symbol segment puts the symbol on the joined segment.
  series().DeleteLinePoint(rec, header, *gr, 6, hotspots);
  EXPECT_EQ(rec.SymbolSegment, 5);
  // Without the point at (300, 300) the segment again runs from y 250 to y 350.
  EXPECT_EQ(symbol(), QPoint(300, 300));
  EXPECT_EQ(rec.Orientation, 1);
  EXPECT_EQ(rec.LineSections, 6);
  // The point list went to the graphics row each time.
  drawn.Clear();
  // The drawn record is gone, so the six segments can only come from the saved row.
  EXPECT_EQ(Load(tcSeriesElement, 1).LineSections, 6);
  EXPECT_NE(hotspots.IndexOf(tcSeriesElement, 1, hkSymbol), -1);
}

TEST_F(Element_2_2Test, AddingAfterTheSymbolSegmentReplacesOrLeavesTheSymbol) {
  struct Case {
    int q;
    int segment;
    bool placed;
  } cases[] = {{1, 3, false}, {2, 3, true}, {3, 2, true}, {4, 2, false}};
  for (const Case &c : cases) {
    TDrawElementRec rec;
    // The record is built by hand, so the point list has to be created before points are written
    // to it.
    rec.PointList.emplace();
    rec.LineSections = 4;
    for (int k = 0; k <= 4; ++k)
      (*rec.PointList)[size_t(k)] = {100, 100 * k};
    rec.SymbolSegment = 2;
    // No point has a coordinate of -1, so a SymbolX still at -1 afterwards means the position was
    // left alone.
    rec.SymbolX = rec.SymbolY = -1;
    // The symbol is on segment 2. For q = 1 its number moves up but it stays put, for 2 it moves
    // up and is placed again, for 3 it keeps its number but is placed again, and for 4 nothing
    // changes.
    series().SymbolSegmentAfterAdd(rec, TElementHeaderRec{}, c.q);
    EXPECT_EQ(rec.SymbolSegment, c.segment) << c.q;
    EXPECT_EQ(rec.SymbolX != -1, c.placed) << c.q;
  }
}

TEST_F(Element_2_2Test, AJoinPointAtTheStartMovesTheSymbolSegmentUp) {
  AddBranch(tcSeriesElement, 1, 1, 2, {{100, 100}, {100, 200}, {300, 200}, {300, 400}}, 0, 2);
  TDrawElementRec &rec = Load(tcSeriesElement, 1);
  const TElementHeaderRec &header = *headers.FindElement(tcSeriesElement, 1);
  // The flag and the hotspots are reset so that the checks below show MarkModified set them
  // itself.
  rec.Changed = 0;
  hotspots.Clear();
  // A device fitted at end 1 put its join point in as point 1.
  auto &p = *rec.PointList;
  // Runs from the last point down, so that each point is copied before its place is overwritten.
  for (int k = rec.LineSections; k >= 1; --k)
    p[size_t(k + 1)] = p[size_t(k)];
  p[1] = {100, 140};
  ++rec.LineSections;
  // The flag true says the join point is at the first end. The stretch from (100, 200) to (300,
  // 200) is now segment 3 instead of 2, and its middle is still (200, 200).
  series().MarkModified(rec, header, hotspots, true);
  EXPECT_EQ(rec.SymbolSegment, 3);
  EXPECT_EQ(QPoint(rec.SymbolX, rec.SymbolY), QPoint(200, 200));
  EXPECT_EQ(rec.Orientation, 4);
  EXPECT_TRUE(rec.Changed);
  EXPECT_NE(hotspots.IndexOf(tcSeriesElement, 1, hkSymbol), -1);
  // One at end 2 leaves the number alone.
  series().MarkModified(rec, header, hotspots, false);
  EXPECT_EQ(rec.SymbolSegment, 3);
}

TEST_F(Element_2_2Test, ConnectionHitsAreTheShownDevicesOfTheKindAtEitherEnd) {
  AddBranch(tcSeriesElement, 1, 1, 2, Line(2));
  Load(tcSeriesElement, 1);
  const auto fit = [&](int32_t tc, int32_t seq, int32_t busbar, bool shown) {
    auto device = std::make_unique<TDrawElementRec>();
    device->Typecode = tc;
    device->SeqNo = seq;
    // The expected keys carry this 7 as their last value.
    device->Subtype = 7;
    device->ParentTypecode = tcSeriesElement;
    device->ParentSeqNo = 1;
    device->Busbar1 = busbar;
    drawn.Insert(std::move(device));
    auto header = std::make_unique<TElementHeaderRec>();
    header->Typecode = tc;
    header->SeqNo = seq;
    header->SymbolHidden = shown ? 0 : 1;
    headers.Insert(std::move(header));
  };
  fit(tcSwitch, 1, 1, true);
  // Hidden through its header, so it must be left out although it is fitted to the branch like the
  // others.
  fit(tcSwitch, 2, 2, false);
  fit(tcProtectionDevice, 3, 2, true);
  const auto hitsOf = [&](int32_t childTypecode) {
    THitCollection hits(4);
    series().AddConnectionHits(hits, childTypecode, headers, drawn, {tcSeriesElement, 1, 0, 0});
    std::vector<TElementKeyRec> keys;
    for (int i = 0; i < hits.Count(); ++i)
      keys.push_back(*hits.GetItem(i));
    return keys;
  };
  EXPECT_EQ(hitsOf(tcSwitch), (std::vector<TElementKeyRec>{{tcSwitch, 1, 0, 7}}));
  EXPECT_EQ(hitsOf(tcProtectionDevice), (std::vector<TElementKeyRec>{{tcProtectionDevice, 3, 0, 7}}));
}

TEST_F(Element_2_2Test, AProtectionLinkFromABusSectionFollowsTheMouse) {
  const auto saved = std::make_pair(ProgramSettings.WindowColour, ProgramSettings.ProtLinkColour);
  // The window colour is the white the image is filled with, so that a band drawn over in it
  // leaves no trace.
  ProgramSettings.WindowColour = 0xFFFFFF;
  ProgramSettings.ProtLinkColour = 0x00FF00;
  TElementLinkRec link;
  link.Typecode = tcBusSection;
  link.SeqNo = 1;
  link.Subtype = ProtLinkSubtype;
  link.DragState = -1;
  link.LinkStart = link.LinkCurrent = {100, 100};
  QImage image(300, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  TElement &busSection = *ElementHandler(tcBusSection);
  {
    // The painter lives in its own block because it must be finished before the pixels are read
    // and before another painter can start on the image.
    QPainter canvas(&image);
    busSection.DragNewElement(link, 50, 0, nullptr, {0, 0}, 1.0, canvas);
  }
  const QRgb green = qRgb(0, 255, 0);
  EXPECT_EQ(image.pixel(125, 100), green);
  {
    QPainter canvas(&image);
    // Offsets add to the current end, not to the start: (100, 100) + (50, 0) + (0, 50) = (150,
    // 150). The band now runs diagonally through (125, 125).
    busSection.DragNewElement(link, 0, 50, nullptr, {0, 0}, 1.0, canvas);
  }
  EXPECT_EQ(link.LinkCurrent, QPoint(150, 150));
  EXPECT_EQ(image.pixel(140, 100), qRgb(255, 255, 255)); // the old band is gone
  EXPECT_EQ(image.pixel(125, 125), green);
  std::tie(ProgramSettings.WindowColour, ProgramSettings.ProtLinkColour) = saved;
}

TEST_F(Element_2_2Test, PopupMenuOffersProtectionLinksOnBusSectionsOnly) {
  AddBranch(tcSeriesElement, 1, 1, 2, Line(2));
  AddBranch(tcBusSection, 1, 1, 2, Line(2));
  Load(tcSeriesElement, 1);
  Load(tcBusSection, 1);
  TPopupMenuWindow window;
  window.Drawn = &drawn;
  window.Headers = &headers;
  const struct {
    int32_t tc, kind;
    QStringList items;
    bool links;
  } cases[] = {
      {tcBusSection, hkSymbol, {"Switch In/Out"}, true}, // a bus section is switched from anywhere
      {tcSeriesElement, hkSymbol, {}, false},
      {tcSeriesElement, 1, {"Switch In/Out", "Insert Point"}, false},
  };
  for (const auto &c : cases) {
    // The table and the count are new for each case, so captions of the case before cannot show up
    // in the comparison.
    TPopupMenuTable table;
    int count = 0;
    window.Selection = {c.tc, 1, 0, c.kind};
    ElementHandler(c.tc)->BuildPopupMenu(table, window, count);
    QStringList items;
    // The entries that depend on the element and hotspot start at 3, and count is the last one
    // filled. A count below 3 gives an empty list, as for the symbol of a series element.
    for (int i = 3; i <= count; ++i)
      items << table[size_t(i)].Caption;
    EXPECT_EQ(items, c.items) << c.tc << " " << c.kind;
    EXPECT_EQ(table[21].Caption, "P&roperties...");
    EXPECT_EQ(table[25].Caption, c.links ? "&Protection Links" : "") << c.tc;
    QStringList links;
    // Entries 50 to 53 belong to the submenu opened from entry 25, so they are filled or empty
    // together with it.
    for (int i = 50; i <= 53; ++i)
      links << table[size_t(i)].Caption;
    EXPECT_EQ(links, c.links ? QStringList({"&Show", "&Hide", "&New", "&Delete"}) : QStringList({"", "", "", ""}))
        << c.tc;
  }
}

} // namespace
