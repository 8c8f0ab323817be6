#include "network/Element_2_2.h"

#include "tests/network/HandlerRowsFixture.h"

#include "network/BusSection.h"
#include "network/SeriesElement.h"

namespace {

class Element_2_2Test : public HandlerTest {
protected:
  void SetUp() override {
    HandlerTest::SetUp();
    Init();
  }

  TSeriesElement &series() { return Handler<TSeriesElement>(tcSeriesElement); }

  // A line of n segments zig-zagging down from (100, 100).
  static std::vector<QPoint> Line(int n) {
    std::vector<QPoint> points;
    for (int k = 0; k <= n; ++k)
      points.push_back({100 + (k % 2) * 100, 100 + 50 * k});
    return points;
  }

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
  rec.SymbolSegment = 4;
  ASSERT_TRUE(Position(tcSeriesElement, 1));
  gr->Edit();
  series().SaveGraphicsRecord(*gr, rec, NetId, *headers.FindElement(tcSeriesElement, 1));
  gr->Post();
  drawn.Clear();
  EXPECT_EQ(Load(tcSeriesElement, 1).SymbolSegment, 4);
}

TEST_F(Element_2_2Test, CentringPutsTheSymbolOnSegmentHalfNPlusOne) {
  TDrawElementRec rec;
  for (auto [sections, segment] : {std::pair{1, 1}, {2, 2}, {4, 3}, {5, 3}}) {
    rec.LineSections = sections;
    series().CentreSymbolSegment(rec);
    EXPECT_EQ(rec.SymbolSegment, segment);
  }
}

TEST_F(Element_2_2Test, SymbolMayBeDraggedOnlyAwayFromTheEndsAndFittedDevices) {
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
  FitSwitch(1, 1, 1);
  struct Case {
    int32_t kind;
    bool allowed;
  } cases[] = {{1, true}, {2, false}, {3, true}, {4, true}, {401, true}, {402, false}, {403, false}, {201, true}};
  for (const Case &c : cases)
    EXPECT_EQ(series().MoveAllowed(rec, c.kind, drawn), c.allowed) << c.kind;
}

TEST_F(Element_2_2Test, SymbolFollowsItsSegmentWhenPointsAreInsertedOrRemoved) {
  AddBranch(tcSeriesElement, 1, 1, 2, {{100, 100}, {100, 200}, {300, 200}, {300, 400}}, 0, 3);
  TDrawElementRec &rec = Load(tcSeriesElement, 1);
  const TElementHeaderRec &header = *headers.FindElement(tcSeriesElement, 1);
  auto &p = *rec.PointList;
  const auto insert = [&](int i, QPoint at) {
    for (int k = rec.LineSections; k >= i; --k)
      p[size_t(k + 1)] = p[size_t(k)];
    p[size_t(i)] = at;
    ++rec.LineSections;
  };
  // A point in segment 1, before the symbol's: the symbol segment moves up.
  insert(1, {100, 150});
  series().SymbolSegmentAfterInsert(rec, header, 1);
  EXPECT_EQ(rec.SymbolSegment, 4);
  EXPECT_EQ(QPoint(rec.SymbolX, rec.SymbolY), QPoint(300, 300));
  // Inside the symbol segment, on its first half: the symbol keeps the second half.
  insert(4, {300, 250});
  series().SymbolSegmentAfterInsert(rec, header, 4);
  EXPECT_EQ(rec.SymbolSegment, 5);
  EXPECT_EQ(QPoint(rec.SymbolX, rec.SymbolY), QPoint(300, 325));
  // On the second half: the symbol stays on the first.
  insert(5, {300, 350});
  series().SymbolSegmentAfterInsert(rec, header, 5);
  EXPECT_EQ(rec.SymbolSegment, 5);
  EXPECT_EQ(QPoint(rec.SymbolX, rec.SymbolY), QPoint(300, 300));
  // Removing the point before the segment's start brings it down by one.
  series().SymbolSegmentAfterDelete(rec, header, 1);
  EXPECT_EQ(rec.SymbolSegment, 4);
}

TEST_F(Element_2_2Test, PopupMenuAddsProtectionLinksToTheBranchEntries) {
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
  } cases[] = {
      {tcBusSection, hkSymbol, {"Switch In/Out"}}, // a bus section is switched from anywhere
      {tcSeriesElement, hkSymbol, {}},
      {tcSeriesElement, 1, {"Switch In/Out", "Insert Point"}},
  };
  for (const auto &c : cases) {
    TPopupMenuTable table;
    int count = 0;
    window.Selection = {c.tc, 1, 0, c.kind};
    ElementHandler(c.tc)->BuildPopupMenu(table, window, count);
    QStringList items;
    for (int i = 3; i <= count; ++i)
      items << table[size_t(i)].Caption;
    EXPECT_EQ(items, c.items) << c.tc << " " << c.kind;
    EXPECT_EQ(table[21].Caption, "P&roperties...");
    EXPECT_EQ(table[25].Caption, "&Protection Links");
    QStringList links;
    for (int i = 50; i <= 53; ++i)
      links << table[size_t(i)].Caption;
    EXPECT_EQ(links, QStringList({"&Show", "&Hide", "&New", "&Delete"}));
  }
}

} // namespace
