#include "network/ElementDraw.h"

#include "tests/support/ElementHandlerFixture.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// A canvas with a different colour in nearly every pixel, so that a drawing that leaves any
// pixel changed is seen.
QImage PatternCanvas() {
  QImage image(160, 160, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb(x, y, (x * 7 + y * 3) & 0xFF));
  return image;
}

class ElementDrawTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    line = &AddLine(tcLine, 1, {{40, 20}, {40, 60}, {100, 60}});
    line->DocListState = 2;
    line->Withstand = 1;
    line->Name = "FEEDER-1";
    header = headers.FindElement(tcLine, 1);
    header->Colour = 0x0000FF;
    header->IdentifierHidden = 0;
    header->ResultLineCount = 2;
    header->ResultTexts[0] = QStringList{"11.0 kV", "250 A"};
    header->DisplayFlags = dfCross | dfMarker;
    header->DirectionFirst = 1;
    header->DirectionLast = 255;
  }

  // Draws on the canvas in screen mode, once.
  void Draw(QImage &canvas, const std::function<void(QPainter &)> &drawing) {
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QColor(Qt::white));
    drawing(painter);
  }

  TDrawElementRec *line = nullptr;
  TElementHeaderRec *header = nullptr;
  const QPoint origin{0, 0};
};

// Printed labels take a font scaled from the screen font to the canvas: the same asked again
// gives the same font, whatever was asked between, and a canvas of another resolution its own.
TEST(ScaledLabelFontTest, FollowsEveryChangeOfItsSizeZoomStyleAndCanvas) {
  QImage screen(100, 100, QImage::Format_RGB32), page(100, 100, QImage::Format_RGB32);
  page.setDotsPerMeterX(11811); // 300 dots per inch
  page.setDotsPerMeterY(11811);
  struct TAsked {
    QImage *image;
    int size;
    double zoom;
    int style;
  };
  const auto fontFor = [](const TAsked &asked) {
    QPainter canvas(asked.image);
    SetScaledLabelFont(canvas, LabelMeasureFontName, asked.size, asked.zoom, asked.style, 0);
    return canvas.font();
  };
  const TAsked first{&screen, 8, 1.0, 0};
  const std::vector<TAsked> others = {
      {&screen, 12, 1.0, 0}, {&screen, 8, 0.5, 0}, {&screen, 8, 1.0, 1}, {&page, 8, 1.0, 0}};
  const QFont expected = fontFor(first);
  for (const TAsked &other : others) {
    const QFont between = fontFor(other);
    EXPECT_NE(between, expected) << other.size << " " << other.zoom << " " << other.style;
    EXPECT_EQ(fontFor(first), expected) << other.size << " " << other.zoom << " " << other.style;
  }
  EXPECT_EQ(fontFor(first), expected);
}

} // namespace

TEST(ElementDrawRounding, HalvesGoToTheEvenNeighbour) {
  const struct {
    double value;
    int rounded;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {4.8, 5}, {0.49, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
  // (15 - 10) x 0.5 = 2.5 and (17 - 10) x 0.5 = 3.5.
  EXPECT_EQ(ToPixel(QPoint(15, 17), QPoint(10, 10), 0.5), QPoint(2, 4));
  EXPECT_EQ(ScaledFontSize(8, 0.6), 5);
  EXPECT_EQ(ScaledFontSize(8, 0.75), 6);
}

TEST_F(ElementDrawTest, ScreenDrawingTwiceRestoresTheCanvas) {
  THandlerTestElement &h = TestHandler(tcLine);
  ElementDrawState().DirectionArrows = true;
  const TConnectionBlockRec &block = h.SymbolBlock(0);
  const QPoint end(100, 60);
  const struct {
    const char *name;
    std::function<void(QPainter &)> drawing;
  } cases[] = {
      {"symbol image with its wipe line", [&](QPainter &c) { h.DrawSymbolImage(block, 4, false, *header, origin, end, 1.0, c, *line); }},
      {"turned symbol image, selected", [&](QPainter &c) { h.DrawSymbolImage(block, 3, true, *header, origin, end, 1.5, c, *line); }},
      {"symbol box", [&](QPainter &c) { h.DrawSymbolBox(block, 1, false, *header, origin, end, 0.5, c); }},
      {"polyline with arrowheads", [&](QPainter &c) { h.DrawLineArray(*line, *header, false, origin, 1.0, c); }},
      {"dashed polyline", [&](QPainter &c) { h.DrawLineArray(*line, *header, true, origin, 2.0, c); }},
      {"identifier label", [&](QPainter &c) { h.DrawIdentifierLabel(*line, *header, false, origin, 1.0, c); }},
      {"result label", [&](QPainter &c) { h.DrawResultLabels(*line, *header, false, 1, origin, 1.0, c); }},
      {"document marker with its glyph",
       [&](QPainter &c) { h.DrawDocMarker(*line, *header, TRasterOp::SrcInvert, h.InverseGlyph(), h.DocMarkerImage(), origin, 1.0, c); }},
      {"withstand symbol", [&](QPainter &c) { h.DrawWithstandSymbol(*line, *header, TRasterOp::SrcInvert, h.WithstandImage(), origin, 1.0, c); }},
      {"marker symbol", [&](QPainter &c) { h.DrawMarkerSymbol(*line, *header, block, origin, 1.0, c); }},
      {"cross", [&](QPainter &c) { h.DrawCross(*line, *header, block, false, origin, 1.0, c); }},
      {"selection cross", [&](QPainter &c) { h.DrawSelectionCross(*line, *header, origin, 1.0, c); }},
      {"selection markers", [&](QPainter &c) {
         const TElementKeyRec key{tcLine, 1, 0, 0};
         h.Select(&key, drawn, origin, 1.0, c, headers);
       }},
      {"name of a selected element", [&](QPainter &c) { h.DrawElement(*line, *header, true, origin, 1.0, c); }},
  };
  for (const auto &c : cases) {
    const QImage before = PatternCanvas();
    QImage canvas = before;
    Draw(canvas, c.drawing);
    EXPECT_NE(canvas, before) << c.name << " drew nothing";
    Draw(canvas, c.drawing);
    EXPECT_EQ(canvas, before) << c.name << " left a trace";
  }
}

TEST_F(ElementDrawTest, ScreenSymbolShowsInTheElementColourOverTheBackground) {
  ProgramSettings.WindowColour = 0xFFFFFF;
  ProgramSettings.GreyOutColour = 0x808080;
  THandlerTestElement &h = TestHandler(tcLine);
  const struct {
    uint8_t flags;
    int32_t shown;
  } cases[] = {{0, 0x0000FF}, {dfOverloaded, ProgramSettings.OverloadColour}, {dfGreyedOut | dfOverloaded, 0x808080}};
  for (const auto &c : cases) {
    header->DisplayFlags = c.flags;
    QImage canvas(80, 80, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    // Block 0 hangs below (40, 0): its stroke runs across y = 10, its wipe line down x = 40.
    Draw(canvas, [&](QPainter &p) { h.DrawSymbolImage(h.SymbolBlock(0), 1, false, *header, origin, {40, 0}, 1.0, p, *line); });
    for (const QPoint &ink : {QPoint(35, 10), QPoint(40, 5)})
      EXPECT_EQ(canvas.pixel(ink) & 0xFFFFFF, ColourToRgb(c.shown) & 0xFFFFFF) << int(c.flags);
    EXPECT_EQ(canvas.pixel(35, 5), qRgb(255, 255, 255));
  }
}

TEST_F(ElementDrawTest, LabelsNeedAScaledFontAboveFivePoints) {
  THandlerTestElement &h = TestHandler(tcLine);
  const struct {
    double zoom;
    bool drawn;
  } cases[] = {{0.6, false}, {0.75, true}, {0.5, false}, {1.0, true}};
  for (const auto &c : cases) {
    const QImage before = PatternCanvas();
    QImage canvas = before;
    Draw(canvas, [&](QPainter &p) {
      h.DrawResultLabels(*line, *header, false, 1, origin, c.zoom, p);
      h.DrawIdentifierLabel(*line, *header, false, origin, c.zoom, p);
    });
    EXPECT_EQ(canvas != before, c.drawn) << c.zoom;
  }
}

TEST_F(ElementDrawTest, LabelInTheBackgroundColourStillShows) {
  ProgramSettings.WindowColour = 0xFFFFFF;
  THandlerTestElement &h = TestHandler(tcLine);
  header->Colour = 0xFFFFFF;
  QImage canvas(160, 160, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  const QImage before = canvas;
  Draw(canvas, [&](QPainter &p) { h.DrawResultLabels(*line, *header, false, 1, origin, 1.0, p); });
  EXPECT_NE(canvas, before);
}

TEST_F(ElementDrawTest, DecorationsNeedADetailedZoom) {
  THandlerTestElement &h = TestHandler(tcLine);
  const struct {
    double zoom;
    bool drawn;
  } cases[] = {{0.5, false}, {0.6, false}, {0.7, true}};
  for (const auto &c : cases) {
    const QImage before = PatternCanvas();
    QImage canvas = before;
    Draw(canvas, [&](QPainter &p) {
      h.DrawDocMarker(*line, *header, TRasterOp::SrcInvert, h.InverseGlyph(), h.DocMarkerImage(), origin, c.zoom, p);
      h.DrawWithstandSymbol(*line, *header, TRasterOp::SrcInvert, h.WithstandImage(), origin, c.zoom, p);
    });
    EXPECT_EQ(canvas != before, c.drawn) << c.zoom;
  }
}

TEST_F(ElementDrawTest, PrintingIsOpaqueInk) {
  THandlerTestElement &h = TestHandler(tcLine);
  const struct {
    bool black;
    QRgb ink;
  } cases[] = {{true, qRgb(0, 0, 0)}, {false, qRgb(255, 0, 0)}};
  for (const auto &c : cases) {
    QImage canvas(80, 80, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    const auto print = [&] {
      QPainter p(&canvas);
      h.PrintSymbolImage(h.SymbolBlock(0), 1, c.black, *header, origin, {40, 0}, 1.0, p, *line);
    };
    print();
    const QImage once = canvas;
    print();
    EXPECT_EQ(canvas, once) << "printing again must not erase";
    EXPECT_EQ(canvas.pixel(35, 10), c.ink);
    EXPECT_EQ(canvas.pixel(35, 5), qRgb(255, 255, 255));
  }
}

TEST_F(ElementDrawTest, MoreThanTwentyResultLinesPrintNothingAndSayWhy) {
  THandlerTestElement &h = TestHandler(tcLine);
  header->ResultLineCount = 21;
  header->ResultTexts[0] = QStringList(21, "1.0");
  QImage canvas(160, 160, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  const QImage before = canvas;
  {
    QPainter p(&canvas);
    h.PrintResultLabels(*line, *header, TRasterOp::SrcCopy, false, 1, origin, 1.0, p);
  }
  EXPECT_EQ(canvas, before);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], "Number of results passed to PrintResults = 21 Typecode 2");
}

TEST(ElementDrawArrows, ArrowheadsAtTheEndsOfTheLine) {
  const double s = std::sin(std::numbers::pi / 7) * 10, k = std::cos(std::numbers::pi / 7) * 10;
  TDrawElementRec rec;
  rec.Typecode = tcLine;
  rec.PointList.emplace();
  rec.LineSections = 2;
  (*rec.PointList)[0] = QPoint(100, 100);
  (*rec.PointList)[1] = QPoint(100, 200); // a vertical first segment, downwards
  (*rec.PointList)[2] = QPoint(300, 200); // the last segment runs right
  const struct {
    uint8_t marker;
    int end;
    QPointF wing1, tip, wing2;
  } cases[] = {
      // Into the element: the tip 10 units down the line, the wings back towards the end.
      {1, 1, {100 - s, 110 - k}, {100, 110}, {100 + s, 110 - k}},
      // Out of the element: the tip on the end point, the wings along the line.
      {255, 1, {100 + s, 100 + k}, {100, 100}, {100 - s, 100 + k}},
      // End 2 looks back from the last point, leftwards.
      {1, 2, {290 + k, 200 - s}, {290, 200}, {290 + k, 200 + s}},
  };
  for (const auto &c : cases) {
    const auto arrow = DirectionArrowPoints(rec, c.marker, c.end);
    const QPointF expected[] = {c.wing1, c.tip, c.wing2};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(arrow[size_t(i)].x(), expected[i].x(), 0.01) << int(c.marker) << " end " << c.end << " point " << i;
      EXPECT_NEAR(arrow[size_t(i)].y(), expected[i].y(), 0.01) << int(c.marker) << " end " << c.end << " point " << i;
    }
  }
}

TEST_F(ElementDrawTest, SegmentsLeavingThePageGiveCrossings) {
  THandlerTestElement &h = TestHandler(tcLine);
  const QRect page(0, 0, 1000, 800);
  const struct {
    QPoint a, b;
    int count;
    uint8_t side;
    QPoint at;
  } cases[] = {
      {{900, 100}, {1100, 200}, 1, 2, {1000, 150}}, // out through the right, y interpolated
      {{900, 100}, {1100, 300}, 1, 2, {1000, 200}}, // as steep as wide, yet it leaves through the side
      {{900, 790}, {1100, 900}, 1, 3, {918, 800}},  // mostly level, yet it leaves through the bottom
      {{100, 100}, {-100, 150}, 1, 4, {0, 125}},
      {{500, 700}, {520, 900}, 1, 3, {510, 800}},
      {{500, -100}, {540, 100}, 1, 1, {520, 0}},
      {{100, 100}, {200, 200}, 0, 0, {}},      // both ends inside
      {{1100, 100}, {1200, 200}, 0, 0, {}},    // both outside
  };
  int32_t seqNo = 0;
  for (const auto &c : cases) {
    TDrawElementRec &cable = AddLine(tcCable, ++seqNo, {c.a, c.b});
    headers.FindElement(tcCable, seqNo)->Colour = 0x123456;
    std::vector<TPageCrossingRec> crossings;
    h.OnPrintPage(cable, headers, 3, crossings, page);
    ASSERT_EQ(int(crossings.size()), c.count);
    if (c.count) {
      EXPECT_EQ(crossings[0].Side, c.side);
      EXPECT_EQ(QPoint(crossings[0].X, crossings[0].Y), c.at);
      EXPECT_EQ(crossings[0].PointIndex, 1);
      EXPECT_EQ(crossings[0].Page, 3);
      EXPECT_EQ(crossings[0].Colour, 0x123456);
    }
  }
  // Kinds without a line of their own cross no page border.
  std::vector<TPageCrossingRec> none;
  TDrawElementRec motor = *line;
  motor.Typecode = tcInductionMachine;
  h.OnPrintPage(motor, headers, 1, none, QRect(0, 0, 50, 50));
  EXPECT_TRUE(none.empty());
}

TEST_F(ElementDrawTest, ProtectionLinkJoinsTheDeviceToTheSwitchOpaque) {
  TestHandler(tcLine);
  ProgramSettings.ProtLinkWidth = 1;
  AddDevice(tcProtectionDevice, 2, *line, 1, {20, 30});
  AddDevice(tcSwitch, 8, *line, 1, {120, 30});
  TProtLinkRec link;
  link.Device = 2;
  link.Element = 8;
  link.ElementType = tcSwitch;
  QImage canvas(160, 160, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  const auto drawLink = [&] {
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    DrawProtectionLink(link, drawn, 0x00FF00, {0, 0}, 1.0, painter);
    EXPECT_EQ(painter.compositionMode(), QPainter::RasterOp_SourceXorDestination) << "the mode is given back";
  };
  drawLink();
  drawLink();
  for (int x : {20, 70, 119})
    EXPECT_EQ(canvas.pixel(x, 30), qRgb(0, 255, 0)) << x;
  EXPECT_EQ(canvas.pixel(70, 40), qRgb(255, 255, 255));
  link.Element = 99; // a switch the diagram does not hold
  canvas.fill(Qt::white);
  const QImage before = canvas;
  {
    QPainter painter(&canvas);
    DrawProtectionLink(link, drawn, 0x00FF00, {0, 0}, 1.0, painter);
  }
  EXPECT_EQ(canvas, before);
}
