#include "network/Busbar.h"

#include "tests/support/ElementHandlerFixture.h"

#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "network/VoltageLevels.h"
#include "network/core/DiagramCollections.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <functional>

namespace {

class BusbarTest : public ElementHandlerTest {
protected:
  TBusbar &Busbar() {
    UseStandardHandlers();
    return Handler<TBusbar>(tcBusbar);
  }

  static TDrawElementRec Bar(QPoint at, int width, int height, int32_t seq = 1) {
    TDrawElementRec rec;
    rec.Typecode = tcBusbar;
    rec.SeqNo = seq;
    rec.SymbolX = at.x();
    rec.SymbolY = at.y();
    rec.Width = width;
    rec.Height = height;
    return rec;
  }
};

TEST_F(BusbarTest, NewBarsTakeTheNetworksDefaultsAndNodesAreSmallSquares) {
  struct Case {
    int variant;
    QSize size;
    int y;
    int orientation;
    bool identifierHidden;
  } cases[] = {{1, {200, 6}, 100, 0, false}, {2, {6, 200}, 100, 1, false}, {3, {8, 8}, 96, 0, true}};
  for (const Case &c : cases) {
    TDrawElementRec rec = Bar({50, 100}, 0, 0);
    TElementHeaderRec header;
    TBusbar::ShapeNewBusbar(rec, header, c.variant, 200, 6);
    EXPECT_EQ(QSize(rec.Width, rec.Height), c.size) << c.variant;
    EXPECT_EQ(rec.SymbolY, c.y) << c.variant;
    EXPECT_EQ(rec.Orientation, c.orientation) << c.variant;
    EXPECT_EQ(bool(header.IdentifierHidden), c.identifierHidden) << c.variant;
    EXPECT_EQ(bool(header.AdditionalSymbolsShown), !c.identifierHidden) << c.variant;
  }
}

TEST_F(BusbarTest, NewBarTakesTheSizeTheNetworkPublished) {
  TBusbar &busbar = Busbar();
  const TDrawingSettings saved = DrawingSettings;
  DrawingSettings.DefBusLength = 200;
  DrawingSettings.DefBusThickness = 6;
  TAddCollection adds;
  const TElementLinkRec *link = busbar.NewElement(adds, {tcBusbar, 7, 1, 0}, {100, 50});
  EXPECT_EQ(QRect(link->DrawRec->SymbolX, link->DrawRec->SymbolY, link->DrawRec->Width, link->DrawRec->Height),
            QRect(100, 50, 200, 6));
  // Six units at each end are left for the handles.
  busbar.AddSymbolHotspots(*link->DrawRec, *link->Header, 0, 0, hotspots);
  EXPECT_EQ(Hotspot(tcBusbar, 7, hkSymbol), (THotspotRec{tcBusbar, 7, hkSymbol, 106, 46, 294, 54}));
  DrawingSettings = saved;
}

TEST_F(BusbarTest, ColourIsThatOfTheBusbarsVoltageLevel) {
  Busbar();
  TVoltageLevels levels;
  levels.SetDefaults();
  SetCurrentVoltageLevels(&levels);
  AddBusbar(1, {100, 50}, 200, 6, 11);
  AddBusbar(2, {100, 150}, 200, 6, 0.4);
  Load(tcBusbar, 1);
  Load(tcBusbar, 2);
  EXPECT_EQ(headers.FindElement(tcBusbar, 1)->Colour, levels.ColourOfVoltage(11));
  EXPECT_EQ(headers.FindElement(tcBusbar, 2)->Colour, levels.ColourOfVoltage(0.4));
  EXPECT_NE(levels.ColourOfVoltage(11), levels.ColourOfVoltage(0.4));
  SetCurrentVoltageLevels(nullptr);
}

TEST_F(BusbarTest, EditedOrNamedBusbarTakesTheColourOfItsNewVoltage) {
  TBusbar &busbar = Busbar();
  TVoltageLevels levels;
  levels.SetDefaults();
  SetCurrentVoltageLevels(&levels);
  AddBusbar(1, {100, 50}, 200, 6, 11);
  Load(tcBusbar, 1);
  ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcBusbar, 1}));
  ed->Edit();
  ed->FieldByName("REALVAL1").SetAsFloat(0.4);
  ed->Post();
  ed->First(); // the edit form leaves the table anywhere
  bool redraw = false;
  busbar.AfterEdit(*ed, *gr, {tcBusbar, 1, 0, 0}, redraw, "LV BOARD", headers, drawn);
  EXPECT_TRUE(redraw);
  EXPECT_EQ(drawn.FindElement(tcBusbar, 1)->Name, "LV BOARD");
  EXPECT_EQ(headers.FindElement(tcBusbar, 1)->Colour, levels.ColourOfVoltage(0.4));

  // A new bar is named once the user has given its data.
  TAddCollection adds;
  TElementLinkRec *link = busbar.NewElement(adds, {tcBusbar, 7, 1, 0}, {100, 300});
  AppendEd(tcBusbar, 7, "NEW", 0, 0, {{"REALVAL1", 0.4}});
  busbar.Rename(*link, "NEW", *ed, hotspots);
  EXPECT_EQ(link->Header->Colour, levels.ColourOfVoltage(0.4));
  SetCurrentVoltageLevels(nullptr);
  EXPECT_NE(levels.ColourOfVoltage(11), levels.ColourOfVoltage(0.4));
}

TEST_F(BusbarTest, EndHandlesAreATenthOfTheLengthRoundedToEvenAndAtMostSix) {
  TBusbar &busbar = Busbar();
  struct Case {
    int length;
    int handle;
  } cases[] = {{200, 6}, {40, 4}, {25, 2}, {35, 4}, {45, 4}, {55, 6}};
  for (const Case &c : cases) {
    hotspots.Clear();
    const TDrawElementRec rec = Bar({100, 50}, c.length, 6);
    busbar.AddSymbolHotspots(rec, TElementHeaderRec{}, 0, 0, hotspots);
    // Half the thickness plus one either side of the centre line.
    EXPECT_EQ(Hotspot(tcBusbar, 1, hkSymbol), (THotspotRec{tcBusbar, 1, hkSymbol, 100 + c.handle, 46, 100 + c.length - c.handle, 54}))
        << c.length;
    EXPECT_EQ(Hotspot(tcBusbar, 1, hkBusbarStart), (THotspotRec{tcBusbar, 1, hkBusbarStart, 99, 46, 100 + c.handle, 54}));
    EXPECT_EQ(Hotspot(tcBusbar, 1, hkBusbarEnd),
              (THotspotRec{tcBusbar, 1, hkBusbarEnd, 100 + c.length - c.handle, 46, 101 + c.length, 54}));
  }
}

TEST_F(BusbarTest, VerticalBarsAndNodesHaveTheirOwnHotspots) {
  TBusbar &busbar = Busbar();
  busbar.AddSymbolHotspots(Bar({100, 50}, 8, 100), TElementHeaderRec{}, 0, 0, hotspots);
  EXPECT_EQ(Hotspot(tcBusbar, 1, hkSymbol), (THotspotRec{tcBusbar, 1, hkSymbol, 95, 56, 105, 144}));
  EXPECT_EQ(Hotspot(tcBusbar, 1, hkBusbarEnd), (THotspotRec{tcBusbar, 1, hkBusbarEnd, 95, 144, 105, 151}));
  hotspots.Clear();
  busbar.AddSymbolHotspots(Bar({100, 50}, 8, 8), TElementHeaderRec{}, 0, 0, hotspots);
  EXPECT_EQ(Hotspot(tcBusbar, 1, hkSymbol), (THotspotRec{tcBusbar, 1, hkSymbol, 95, 49, 104, 58}));
  EXPECT_EQ(hotspots.Count(), 1); // a node has no handles
}

TEST_F(BusbarTest, LoadingReadsTheBarAndGivesTypicalArcFlashValuesOnce) {
  Busbar();
  AddBusbar(1, {100, 50}, 200, 6, 11);
  // Never given arc-flash values.
  AppendEd(tcBusbar, 2, "LV", 0, 0, {{"REALVAL1", 0.4}});
  AppendGr(tcBusbar, 2, {100, 300}, {}, {{"WIDTH", 6}, {"HEIGHT", 150}});
  AppendEd(tcBusbar, 3, "HV", 0, 0, {{"REALVAL1", 11}});
  AppendGr(tcBusbar, 3, {400, 300}, {}, {{"WIDTH", 150}, {"HEIGHT", 6}});
  const TDrawElementRec &bar = Load(tcBusbar, 1);
  EXPECT_EQ(QRect(bar.SymbolX, bar.SymbolY, bar.Width, bar.Height), QRect(100, 50, 200, 6));
  EXPECT_FALSE(bar.PointList);
  EXPECT_GE(extent.x(), 300);
  ASSERT_TRUE(Position(tcBusbar, 1));
  EXPECT_EQ(ed->FieldByName("REALVAL6").AsFloat(), 32); // its own value stays
  EXPECT_TRUE(ed->FieldByName("INTVAL1").IsNull());

  // Switchgear (IEEE 1584-2002, tables 2 and 3): 610 mm and 32 mm gap below 1 kV; 910 mm and
  // 153 mm in the 15 kV class.
  struct Case {
    int32_t seq;
    double distance, gap;
  } cases[] = {{2, 610, 32}, {3, 910, 153}};
  for (const Case &c : cases) {
    Load(tcBusbar, c.seq);
    ASSERT_TRUE(Position(tcBusbar, c.seq));
    EXPECT_EQ(ed->FieldByName("INTVAL1").AsInteger(), 2);
    EXPECT_EQ(ed->FieldByName("INTVAL2").AsInteger(), 1);
    EXPECT_DOUBLE_EQ(ed->FieldByName("REALVAL5").AsFloat(), c.distance);
    EXPECT_DOUBLE_EQ(ed->FieldByName("REALVAL6").AsFloat(), c.gap);
    EXPECT_EQ(ed->FieldByName("CONTROL").AsInteger(), 1);
    // A user's own gap is kept on the next load.
    ed->Edit();
    ed->FieldByName("REALVAL6").SetAsFloat(99);
    ed->Post();
    drawn.Clear();
    Load(tcBusbar, c.seq);
    ASSERT_TRUE(Position(tcBusbar, c.seq));
    EXPECT_DOUBLE_EQ(ed->FieldByName("REALVAL6").AsFloat(), 99);
  }
}

TEST_F(BusbarTest, SavedBarReadsBackWithItsSizeAndSymbolFlag) {
  TBusbar &busbar = Busbar();
  AddBusbar(1, {100, 50}, 200, 6, 11);
  TDrawElementRec &bar = Load(tcBusbar, 1);
  TElementHeaderRec &header = *headers.FindElement(tcBusbar, 1);
  EXPECT_TRUE(header.AdditionalSymbolsShown); // a null column means shown
  bar.Width = 240;
  header.AdditionalSymbolsShown = 0;
  ASSERT_TRUE(Position(tcBusbar, 1));
  gr->Edit();
  busbar.SaveGraphicsRecord(*gr, bar, Net, header);
  gr->Post();
  drawn.Clear();
  headers.Clear();
  const TDrawElementRec &again = Load(tcBusbar, 1);
  EXPECT_EQ(QSize(again.Width, again.Height), QSize(240, 6));
  EXPECT_FALSE(headers.FindElement(tcBusbar, 1)->AdditionalSymbolsShown);
}

TEST_F(BusbarTest, ResizeMovesTheDraggedEndUnlessItPassesAConnection) {
  Busbar();
  AddBusbar(1, {100, 50}, 200, 6, 11);
  AddBusbar(2, {100, 300}, 200, 6, 11);
  AddBranch(tcLine, 1, 1, 2, {{150, 50}, {150, 300}});
  AddBranch(tcCable, 2, 2, 1, {{260, 300}, {260, 50}});
  Load(tcBusbar, 1);
  Load(tcBusbar, 2);
  Load(tcLine, 1);
  Load(tcCable, 2);
  struct Case {
    int32_t handle, dx, dy;
    QRect bar;
    QPoint offsets;
  } cases[] = {
      {hkBusbarStart, 40, 3, {140, 50, 160, 6}, {40, 0}},   // up to the leftmost connection
      {hkBusbarStart, 60, 0, {100, 50, 200, 6}, {0, 0}},    // past it: refused
      {hkBusbarStart, -100, 0, {100, 50, 200, 6}, {0, 0}},  // the start would leave the diagram
      {hkBusbarStart, -20, 0, {80, 50, 220, 6}, {-20, 0}},
      {hkBusbarEnd, -40, 0, {100, 50, 160, 6}, {-40, 0}},   // down to the rightmost connection
      {hkBusbarEnd, -41, 0, {100, 50, 200, 6}, {0, 0}},
      {hkBusbarEnd, 30, 0, {100, 50, 230, 6}, {30, 0}},
  };
  for (const Case &c : cases) {
    TMoveCollection moves;
    TBusbar &busbar = Handler<TBusbar>(tcBusbar);
    busbar.BeginResize(drawn, headers, moves, {tcBusbar, 1, 0, c.handle}, hotspots);
    EXPECT_EQ(moves.Count(), 3); // the bar and its two connections
    TDrawElementRec bar = *drawn.FindElement(tcBusbar, 1);
    int32_t dx = c.dx, dy = c.dy;
    busbar.ResizeStep(bar, TElementHeaderRec{}, dx, dy, c.handle, drawn, moves, nullptr);
    EXPECT_EQ(QRect(bar.SymbolX, bar.SymbolY, bar.Width, bar.Height), c.bar) << c.handle << " " << c.dx;
    EXPECT_EQ(QPoint(dx, dy), c.offsets) << c.handle << " " << c.dx;
  }
}

TEST_F(BusbarTest, BarShorterThanThickTurnsAboutItsOtherEnd) {
  struct Case {
    QRect before;
    int32_t handle, dx, dy;
    QRect after;
    QPoint offsets;
  } cases[] = {
      // A horizontal bar 30 long dragged 26 back at its end becomes a vertical bar 30 long.
      {{100, 50, 30, 6}, hkBusbarEnd, -26, 0, {100, 50, 6, 30}, {-30, 30}},
      {{100, 50, 30, 6}, hkBusbarStart, 26, 0, {130, 20, 6, 30}, {30, -30}},
      {{100, 50, 6, 30}, hkBusbarEnd, 0, -26, {100, 50, 30, 6}, {30, -30}},
      {{100, 50, 6, 30}, hkBusbarStart, 0, 26, {70, 80, 30, 6}, {-30, 30}},
  };
  TBusbar &busbar = Busbar();
  TDrawRecordCollection none;
  TMoveCollection noMoves;
  for (const Case &c : cases) {
    TDrawElementRec bar = Bar(c.before.topLeft(), c.before.width(), c.before.height());
    int32_t dx = c.dx, dy = c.dy;
    busbar.ResizeStep(bar, TElementHeaderRec{}, dx, dy, c.handle, none, noMoves, nullptr);
    EXPECT_EQ(QRect(bar.SymbolX, bar.SymbolY, bar.Width, bar.Height), c.after) << c.handle;
    EXPECT_EQ(QPoint(dx, dy), c.offsets) << c.handle;
  }
}

TEST_F(BusbarTest, QuarterTurnsWhilePlacingComeBackAfterFourAndNodesNeverTurn) {
  TDrawElementRec bar = Bar({100, 200}, 120, 6);
  const QRect turns[] = {{100, 200, 6, 120}, {-20, 200, 120, 6}, {100, 80, 6, 120}, {100, 200, 120, 6}};
  for (const QRect &expected : turns) {
    TBusbar::TurnWhilePlacing(bar);
    EXPECT_EQ(QRect(bar.SymbolX, bar.SymbolY, bar.Width, bar.Height), expected);
  }
  EXPECT_EQ(bar.Orientation, 0);
  TDrawElementRec node = Bar({100, 200}, 8, 8);
  TBusbar::TurnWhilePlacing(node);
  EXPECT_EQ(QRect(node.SymbolX, node.SymbolY, node.Width, node.Height), QRect(100, 200, 8, 8));
  EXPECT_EQ(node.Orientation, 0);
}

TEST_F(BusbarTest, ThicknessKeepsTheCentreLineAndReportsTheShift) {
  struct Case {
    QSize before;
    int32_t thickness;
    QRect after;
    QPoint offsets;
  } cases[] = {
      {{200, 6}, 10, {100, 50, 200, 10}, {0, 2}},
      {{6, 200}, 12, {100, 50, 12, 200}, {3, 0}},
      {{8, 8}, 12, {100, 48, 12, 12}, {2, 2}},
      {{8, 8}, 4, {100, 52, 4, 4}, {-2, -2}},
  };
  TBusbar &busbar = Busbar();
  for (const Case &c : cases) {
    TDrawElementRec bar = Bar({100, 50}, c.before.width(), c.before.height());
    int32_t dx = 0, dy = 0;
    busbar.SetThickness(bar, TElementHeaderRec{}, dy, dx, c.thickness, nullptr);
    EXPECT_EQ(QRect(bar.SymbolX, bar.SymbolY, bar.Width, bar.Height), c.after);
    EXPECT_EQ(QPoint(dx, dy), c.offsets);
  }
}

TEST_F(BusbarTest, NodeBecomesABarOfFourGridSpacesSnappedToTheGrid) {
  TBusbar &busbar = Busbar();
  const auto saved = std::make_tuple(ProgramSettings.GridXSpace, ProgramSettings.GridYSpace, ProgramSettings.GridEnabled);
  ProgramSettings.GridXSpace = 10;
  ProgramSettings.GridYSpace = 12;
  ProgramSettings.GridEnabled = true;
  struct Case {
    int mode;
    QRect after;
    int orientation;
  } cases[] = {{1, {80, 51, 40, 8}, 0}, {2, {103, 24, 8, 48}, 1}, {0, {103, 47, 8, 8}, 0}};
  for (const Case &c : cases) {
    TDrawElementRec node = Bar({103, 47}, 8, 8);
    busbar.ChangeShape(node, TElementHeaderRec{}, hotspots, c.mode, nullptr);
    EXPECT_EQ(QRect(node.SymbolX, node.SymbolY, node.Width, node.Height), c.after) << c.mode;
    EXPECT_EQ(node.Orientation, c.orientation) << c.mode;
    EXPECT_NE(hotspots.IndexOf(tcBusbar, 1, hkSymbol), -1);
  }
  // Flipping a bar exchanges its width and height.
  TDrawElementRec bar = Bar({100, 50}, 200, 6);
  busbar.ChangeShape(bar, TElementHeaderRec{}, hotspots, 0, nullptr);
  EXPECT_EQ(QSize(bar.Width, bar.Height), QSize(6, 200));
  std::tie(ProgramSettings.GridXSpace, ProgramSettings.GridYSpace, ProgramSettings.GridEnabled) = saved;
}

// The editor's busbar modes change the bar on the screen: its old picture goes and the new one
// is drawn, so the canvas shows what a fresh drawing of the changed bar shows.
TEST_F(BusbarTest, ResizingThickeningReshapingAndTurningRedrawTheBar) {
  TBusbar &busbar = Busbar();
  const int32_t window = ProgramSettings.WindowColour;
  ProgramSettings.WindowColour = 0xFFFFFF;
  TElementHeaderRec header;
  header.Typecode = tcBusbar;
  header.SeqNo = 1;
  header.Colour = 0x0000FF;
  header.IdentifierHidden = 1;
  const auto blank = [] {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
  };
  const auto drawnAlone = [&](TDrawElementRec bar) {
    QImage image = blank();
    QPainter painter(&image);
    busbar.DrawElement(bar, header, false, {0, 0}, 1.0, painter);
    painter.end();
    return image;
  };
  TDrawRecordCollection none;
  TMoveCollection noMoves;
  THotspotCollection spots;
  const struct {
    const char *Name;
    QSize Size;
    std::function<void(TDrawElementRec &, const TCanvasView &)> Edit;
  } edits[] = {
      {"resize", {200, 6},
       [&](TDrawElementRec &bar, const TCanvasView &view) {
         int32_t dx = -60, dy = 0;
         busbar.ResizeStep(bar, header, dx, dy, hkBusbarEnd, none, noMoves, &view);
       }},
      {"thickness", {200, 6},
       [&](TDrawElementRec &bar, const TCanvasView &view) {
         int32_t dx = 0, dy = 0;
         busbar.SetThickness(bar, header, dy, dx, 12, &view);
       }},
      {"flip", {200, 6},
       [&](TDrawElementRec &bar, const TCanvasView &view) { busbar.ChangeShape(bar, header, spots, 0, &view); }},
      {"node to bar", {8, 8},
       [&](TDrawElementRec &bar, const TCanvasView &view) { busbar.ChangeShape(bar, header, spots, 1, &view); }},
  };
  for (const auto &e : edits) {
    TDrawElementRec bar = Bar({100, 50}, e.Size.width(), e.Size.height());
    QImage image = drawnAlone(bar);
    {
      QPainter painter(&image);
      e.Edit(bar, TCanvasView{&painter, {0, 0}, 1.0});
    }
    EXPECT_NE(QSize(bar.Width, bar.Height), e.Size) << e.Name;
    EXPECT_EQ(image, drawnAlone(bar)) << e.Name;
  }

  // A bar being placed turns a quarter turn on the screen once it has been drawn.
  const TDrawingSettings settings = DrawingSettings;
  DrawingSettings.DefBusLength = 120;
  DrawingSettings.DefBusThickness = 6;
  TAddCollection adds;
  TElementLinkRec *link = busbar.NewElement(adds, {tcBusbar, 9, 1, 0}, {150, 100});
  *link->Header = header;
  QImage image = blank();
  {
    QPainter painter(&image);
    busbar.DragNewElement(*link, 0, 0, nullptr, {0, 0}, 1.0, painter);
    busbar.DrawExtras(adds, TCanvasView{&painter, {0, 0}, 1.0}, nullptr);
  }
  EXPECT_EQ(link->DrawRec->Orientation, 1);
  EXPECT_EQ(image, drawnAlone(*link->DrawRec));
  DrawingSettings = settings;
  ProgramSettings.WindowColour = window;
}

TEST_F(BusbarTest, ScalingStretchesABarAlongItsAxisAndKeepsANodesSize) {
  TBusbar &busbar = Busbar();
  TDrawElementRec bar = Bar({100, 50}, 200, 6);
  bar.IdX = 30, bar.IdY = 50, bar.ResX[0] = 30, bar.ResY[0] = 63;
  busbar.ScaleElement(bar, headers, hotspots, 1.5, 2);
  EXPECT_EQ(QRect(bar.SymbolX, bar.SymbolY, bar.Width, bar.Height), QRect(150, 100, 300, 6));
  EXPECT_EQ(QPoint(bar.ResX[0], bar.ResY[0]), QPoint(45, 126));
  TDrawElementRec node = Bar({100, 46}, 8, 8);
  node.IdX = node.IdY = node.ResX[0] = node.ResY[0] = 1;
  busbar.ScaleElement(node, headers, hotspots, 2, 2);
  // The node's middle (y 50) doubles to 100: its top goes to 96.
  EXPECT_EQ(QRect(node.SymbolX, node.SymbolY, node.Width, node.Height), QRect(200, 96, 8, 8));
  EXPECT_TRUE(node.Changed);
}

TEST_F(BusbarTest, ConnectionsCountBranchesAtEitherEndAndMachinesAtTheirFirst) {
  Busbar();
  AddBusbar(1, {100, 50}, 200, 6, 11);
  AddBusbar(2, {100, 300}, 200, 6, 11);
  AddBusbar(3, {400, 300}, 200, 6, 11);
  AddBranch(tcLine, 1, 1, 2, {{150, 50}, {150, 300}});
  AddBranch(tcCable, 2, 2, 1, {{260, 300}, {260, 50}});
  AddBranch(tcLine, 3, 2, 3, {{290, 300}, {400, 300}});
  for (int32_t seq : {1, 2, 3})
    Load(tcBusbar, seq);
  for (auto [tc, seq] : {std::pair{tcLine, 1}, {tcCable, 2}, {tcLine, 3}})
    Load(tc, seq);
  EXPECT_EQ(TBusbar::CountConnections(*drawn.FindElement(tcBusbar, 1), drawn), 2);
  EXPECT_EQ(TBusbar::CountConnections(*drawn.FindElement(tcBusbar, 2), drawn), 3);
  EXPECT_EQ(TBusbar::CountConnections(*drawn.FindElement(tcBusbar, 3), drawn), 1);
}

// The extent a load grows takes in the whole bounding rectangle, identifier included, whether
// or not the identifier's text had to be measured for it: wide, empty and non-ASCII names,
// identifiers inside the extent, past its right edge and below it, bars of no size.
TEST_F(BusbarTest, TheExtentTakesInTheWholeBoundingRectangle) {
  TBusbar &busbar = Busbar();
  struct Case {
    const char *what;
    QString name;
    QPoint id, start;
    int width, height;
  } cases[] = {
      {"short name left of the bar", QStringLiteral("B1"), {60, 50}, {0, 0}, 200, 6},
      {"wide name left of the bar", QStringLiteral("WWWWWWWWWWWW"), {60, 50}, {0, 0}, 200, 6},
      {"wide name at the bar's end", QStringLiteral("WWWWWWWWWWWW"), {290, 50}, {0, 0}, 200, 6},
      {"name past a wider extent", QStringLiteral("MMMMMMMM"), {990, 50}, {1000, 900}, 200, 6},
      {"name below the extent", QStringLiteral("B1"), {100, 1200}, {1000, 900}, 200, 6},
      {"empty name", QString(), {60, 50}, {0, 0}, 200, 6},
      {"non-ASCII name", QStringLiteral("\u00dc\u00dc\u00dc\u00dc\u6bcd\u7ebf"), {250, 50}, {0, 0}, 200, 6},
      {"bar of no size", QStringLiteral("B1"), {60, 50}, {0, 0}, 0, 0},
      {"bar drawn backwards", QStringLiteral("B12"), {30, 50}, {0, 0}, -80, 6},
  };
  for (const Case &c : cases) {
    TDrawElementRec rec = Bar({100, 50}, c.width, c.height);
    rec.Name = c.name;
    rec.IdX = c.id.x();
    rec.IdY = c.id.y();
    rec.ResX[0] = c.id.x();
    rec.ResY[0] = c.id.y() + 14;
    const QRect bounds = busbar.GetBoundingRect(rec);
    const QPoint expected(std::max(c.start.x(), bounds.right() + 1), std::max(c.start.y(), bounds.bottom() + 1));
    QPoint extent = c.start;
    busbar.GrowExtent(rec, extent);
    EXPECT_EQ(extent, expected) << c.what;
  }
  // By hand: the short name left of the bar ends before the bar's end at 300.
  QPoint extent(0, 0);
  TDrawElementRec rec = Bar({100, 50}, 200, 6);
  rec.Name = QStringLiteral("B1");
  rec.IdX = 60;
  rec.IdY = 50;
  rec.ResX[0] = 60;
  rec.ResY[0] = 64;
  busbar.GrowExtent(rec, extent);
  EXPECT_EQ(extent.x(), 300);
}

TEST_F(BusbarTest, PopupMenuOffersWhatTheBarsShapeAndConnectionsAllow) {
  TBusbar &busbar = Busbar();
  AddBusbar(1, {100, 50}, 200, 6, 11);
  AddBusbar(2, {100, 300}, 200, 6, 11);
  AddBusbar(3, {400, 300}, 6, 200, 11);
  AddBusbar(4, {500, 300}, 8, 8, 11);
  AddBranch(tcLine, 1, 1, 4, {{150, 50}, {504, 300}});
  for (int32_t seq : {1, 2, 3, 4})
    Load(tcBusbar, seq);
  Load(tcLine, 1);
  drawn.FindElement(tcBusbar, 2)->AvrFlag = 1; // has a distortion key
  headers.FindElement(tcBusbar, 2)->AdditionalSymbolsShown = 1;
  headers.FindElement(tcBusbar, 3)->IdentifierHidden = 1;
  const struct {
    int32_t seq;
    bool editable;
    QStringList items;
    bool conversion;
  } cases[] = {
      {1, true, {"Hide &Identifier", "Adjust &Thickness"}, false}, // connected: no flip
      {2, true, {"Hide Measured Voltage Distortion Symbol", "Hide &Identifier", "Adjust &Thickness", "&Flip Vertical"}, false},
      {3, false, {"Show &Identifier", "&Flip Horizontal"}, false},
      {4, false, {"Hide &Identifier"}, true}, // a connected node still converts
  };
  for (const auto &c : cases) {
    bool conversion = false;
    TPopupMenuWindow window;
    window.Drawn = &drawn;
    window.Headers = &headers;
    window.Editable = c.editable;
    window.ShowConvertBusbarItems = [&] { conversion = true; };
    window.Selection = {tcBusbar, c.seq, 0, 0};
    TPopupMenuTable table;
    int count = 0;
    busbar.BuildPopupMenu(table, window, count);
    QStringList items;
    for (int i = 3; i <= count; ++i)
      items << table[size_t(i)].Caption;
    EXPECT_EQ(items, c.items) << c.seq;
    EXPECT_EQ(conversion, c.conversion) << c.seq;
    EXPECT_EQ(table[21].Caption, "P&roperties...");
  }
}

} // namespace

namespace {

const QString InUse = "Unable to delete this busbar: elements are connected to it.";

class BusbarDeleteTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    FreeMessageTable();
    EnsureFolderExists(GetConfigurationFolder());
    QFile source(Root() + "/messages.txt");
    source.open(QIODevice::WriteOnly);
    source.write(("2\t5000\t1\t" + InUse + "\n").toUtf8());
    source.close();
    WriteMessageCatalogue(Root() + "/messages.txt", GetConfigurationFolder() + MessagesTableName);
    UseStandardHandlers();
    AddBusbar(1, {100, 50}, 200, 6, 11);
    AddBusbar(2, {100, 300}, 200, 6, 11);
    Load(tcBusbar, 1);
    Load(tcBusbar, 2);
  }

  // A drawn record standing for an element whose data row the check reads.
  void Add(int32_t tc, int32_t seq, int32_t busbar1, int32_t busbar2, bool avr = false, bool governor = false,
           const std::vector<std::pair<const char *, int>> &ints = {}) {
    AppendEd(tc, seq, QString("E%1-%2").arg(tc).arg(seq), busbar1, busbar2);
    ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tc, seq}));
    ed->Edit();
    for (auto [f, v] : ints)
      ed->FieldByName(f).SetAsInteger(v);
    ed->Post();
    auto rec = std::make_unique<TDrawElementRec>();
    rec->Typecode = tc;
    rec->SeqNo = seq;
    rec->Name = QString("E%1-%2").arg(tc).arg(seq);
    rec->Busbar1 = busbar1;
    rec->Busbar2 = busbar2;
    rec->AvrFlag = avr;
    rec->GovernorFlag = governor;
    drawn.Insert(std::move(rec));
  }

  void TearDown() override {
    FreeMessageTable();
    ElementHandlerTest::TearDown();
  }

  QString Reason() {
    QString reason;
    const bool allowed = Handler<TBusbar>(tcBusbar).CanDelete({tcBusbar, 2, 0, 0}, drawn, *ed, reason);
    EXPECT_EQ(allowed, reason.isEmpty());
    return reason;
  }
};

TEST_F(BusbarDeleteTest, FirstReferenceInCollectionOrderGivesTheReason) {
  EXPECT_EQ(Reason(), "");
  Add(tcTapChanger, 4, 0, 2);
  EXPECT_EQ(Reason(), "Unable to delete this busbar as the tap changer with ID E5-4 is referencing it.");
  Add(tcLine, 1, 1, 2);
  EXPECT_EQ(Reason(), InUse); // the line comes first
}

TEST_F(BusbarDeleteTest, MachinesAndShuntsThatOnlyReferToTheBusbarAreNamed) {
  struct Case {
    int32_t tc, busbar1, busbar2;
    bool avr, governor;
    std::vector<std::pair<const char *, int>> ints;
    QString reason;
  } cases[] = {
      {tcShunt, 1, 2, false, false, {}, "Unable to delete this busbar as the controlled shunt with ID E9-1 is referencing it."},
      {tcSynchronousMachine, 1, 0, true, false, {{"INTVAL8", 2}},
       "Unable to delete this busbar as the AVR attached to the synchronous machine with ID E8-2 is referencing it."},
      {tcSynchronousMachine, 1, 0, false, true, {{"INTVAL11", 2}},
       "Unable to delete this busbar as the governor attached to the synchronous machine with ID E8-3 is referencing "
       "it."},
      {tcSynchronousMachine, 1, 0, false, false, {{"INTVAL16", 1}, {"INTVAL7", 2}},
       "Unable to delete this busbar as the synchronous machine with ID E8-4 is referencing it."},
      // An AVR reference without an AVR counts for nothing.
      {tcSynchronousMachine, 1, 0, false, false, {{"INTVAL8", 2}}, ""},
      {tcWindTurbineGenerator, 2, 0, false, false, {}, InUse},
  };
  int32_t seq = 0;
  for (const Case &c : cases) {
    drawn.Clear();
    ++seq;
    Add(c.tc, seq, c.busbar1, c.busbar2, c.avr, c.governor, c.ints);
    EXPECT_EQ(Reason(), c.reason) << seq;
  }
}

} // namespace
