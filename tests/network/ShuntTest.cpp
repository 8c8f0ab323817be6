#include "network/Shunt.h"

#include "foundation/ConfigTable.h"
#include "network/ElementDraw.h"
#include "network/ElementPaste.h"
#include "tests/support/ElementHandlerFixture.h"

#include <QPainter>

namespace {

// Network 12, state 3 with the program's handlers, a busbar 1 and the one-busbar symbols of
// the fixture (shunt blocks 20 by 20).
class ShuntTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    AddOneBusbarSymbols();
    UseStandardHandlers();
    AddBusbar(1, {100, 100}, 400, 6, 11);
    Load(tcBusbar, 1);
  }
  TShunt &Shunt() { return Handler<TShunt>(tcShunt); }
};

// Each shunt kind drawn with vectors for a lead arriving downwards at (50, 20): the symbol's
// rectangle runs from (40, 20) to (60, 40). Where each shape must and must not leave ink.
TEST_F(ShuntTest, EachShuntKindHasItsShape) {
  struct TCase {
    int Kind;
    std::vector<QPoint> Ink, Clear;
  } cases[] = {
      {0, {{40, 30}, {60, 30}, {50, 20}}, {{42, 22}}},            // box with "PQ"
      {1, {{60, 30}, {57, 37}, {50, 20}, {45, 30}}, {{43, 37}}},  // inductor: no lower-left quarter
      {2, {{45, 20}, {45, 28}}, {{45, 24}, {45, 36}}},                    // capacitor plates 8 apart
      {3, {{46, 30}, {54, 30}, {50, 40}}, {{50, 30}, {42, 30}}},          // resistor 8 wide
      {4, {{40, 30}, {60, 30}}, {{42, 22}}},                              // box with "Z"
      {5, {{50, 20}, {50, 30}, {47, 25}}, {{50, 35}, {50, 25}}},          // triangle
      {6, {}, {{50, 20}, {40, 30}}},                                      // none
  };
  TDrawElementRec rec;
  for (const TCase &c : cases) {
    QImage image(100, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter canvas(&image);
      canvas.setPen(Qt::black);
      Shunt().DrawSymbol(Shunt().SymbolBlock(std::min(c.Kind, 5)), 1, {}, {50, 20}, 1.0, canvas, rec, c.Kind);
    }
    // Curves and text land within a pixel of where they are worked out.
    const auto inkNear = [&](const QPoint &p) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (image.pixel(p + QPoint(dx, dy)) != qRgb(255, 255, 255))
            return true;
      return false;
    };
    for (const QPoint &p : c.Ink)
      EXPECT_TRUE(inkNear(p)) << c.Kind << " ink at " << p.x() << "," << p.y();
    for (const QPoint &p : c.Clear)
      EXPECT_EQ(image.pixel(p), qRgb(255, 255, 255)) << c.Kind << " clear at " << p.x() << "," << p.y();
  }
}

TEST_F(ShuntTest, RowsBeforeVersionSixGetTheirScalingFactorsOnTheFirstLoad) {
  ConfigVersion = 13;
  struct TCase {
    double Version;
    bool ForceNew;
    double Real1, NewVersion;
  } cases[] = {{5, true, 1.0, 13}, {6, true, 0.5, 6}, {5, false, 0.5, 5}};
  int32_t seq = 0;
  for (const TCase &c : cases) {
    AppendEd(tcShunt, ++seq, QString("SH%1").arg(seq), 1, 0, {{"REALVAL1", 0.5}, {"REALVAL2", 0.5}, {"VERSION", c.Version}},
             {{"INTVAL2", 2}, {"INTVAL3", 22}});
    AppendGr(tcShunt, seq, {0, 0}, {{150, 100}, {150, 150}});
    ASSERT_TRUE(Position(tcShunt, seq));
    ASSERT_TRUE(Shunt().LoadElement(*ed, *gr, extent, c.ForceNew, headers, drawn, hotspots));
    ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcShunt, seq}));
    EXPECT_DOUBLE_EQ(ed->FieldByName("REALVAL1").AsFloat(), c.Real1) << c.Version << c.ForceNew;
    EXPECT_DOUBLE_EQ(ed->FieldByName("REALVAL2").AsFloat(), c.Real1) << c.Version << c.ForceNew;
    EXPECT_DOUBLE_EQ(ed->FieldByName("VERSION").AsFloat(), c.NewVersion) << c.Version << c.ForceNew;
    const TElementHeaderRec &header = *headers.FindElement(tcShunt, seq);
    EXPECT_EQ(header.SymbolVariant, 2);
    EXPECT_TRUE(header.Controlled);
    EXPECT_EQ(drawn.FindElement(tcShunt, seq)->ModelKind, 22);
  }
}

TEST_F(ShuntTest, PastedControlledShuntFollowsWhatWasPastedWithIt) {
  // Busbars 1 and 2 and motor 3 were in the block, as 10, 11 and 12.
  TRenumberMap map{{tcBusbar, 1, 10, 0}, {tcBusbar, 2, 11, 0}, {tcInductionMachine, 3, 12, 0}};
  TPasteContext context;
  context.Map = &map;
  struct TCase {
    const char *Name;
    int Busbar1, Busbar2, Controller, Model;
    bool Pasted;
    int NewBusbar1, NewBusbar2, NewController;
  } cases[] = {{"everything in the block", 1, 2, 3, 22, true, 10, 11, 12},
               {"controller and controlled busbar outside", 1, 5, 9, 22, true, 10, 5, 9},
               {"a plain shunt keeps BUSBAR2", 2, 1, 3, 6, true, 11, 1, 3},
               {"busbar outside the block", 4, 2, 3, 22, false, 4, 2, 3}};
  int32_t seq = 0;
  for (const TCase &c : cases) {
    AppendEd(tcShunt, ++seq, "SH", c.Busbar1, c.Busbar2, {},
             {{"INTVAL3", c.Model}, {"INTVAL5", c.Controller}, {"INTVAL6", tcInductionMachine}});
    ASSERT_TRUE(ed->Locate("TYPECODE;SEQNO", {tcShunt, seq}));
    ed->Edit();
    EXPECT_EQ(Shunt().RemapBusbars(*ed, context), c.Pasted) << c.Name;
    EXPECT_EQ(ed->FieldByName("BUSBAR1").AsInteger(), c.NewBusbar1) << c.Name;
    EXPECT_EQ(ed->FieldByName("BUSBAR2").AsInteger(), c.NewBusbar2) << c.Name;
    EXPECT_EQ(ed->FieldByName("INTVAL5").AsInteger(), c.NewController) << c.Name;
    ed->Cancel();
  }
  ASSERT_EQ(Boxes.Requests().size(), 1u);
  EXPECT_TRUE(Boxes.Requests()[0].Text.contains("its busbar is not among the pasted elements"));
}

} // namespace
