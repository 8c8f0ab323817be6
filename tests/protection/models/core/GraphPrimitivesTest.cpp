/*
 * Exercises the drawing and dragging pieces of a graph: arrow heads, line ends, shadows, borders,
 * boxes and leader lines. Drawing tests paint on a small image and probe single pixels, while drag
 * tests go through StartMove, MoveTo and EndMove or CancelMove and compare positions. Boxes and
 * graph lines convert between pixels and graph values through callbacks that their owner supplies,
 * so these are installed before any move. Blob tests write and read records through a running
 * offset.
 */
#include "protection/models/core/GraphPrimitives.h"

#include "foundation/BlobRoutines.h"
#include "platform/base/Exception.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage GraphTestImage(QColor background, int size = 60) {
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(background);
  return image;
}

// The mask drops the alpha byte, which is 0xFF in this image format, so the result compares
// directly with constants such as GraphRed.
QRgb GraphTestPixel(const QImage &image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// A line end of the style and size drawn at (30, 30) from a line coming from the left.
QImage GraphTestLineEnd(QColor background, int style, int size, int startX = 0) {
  QImage image = GraphTestImage(background);
  TqvLineEnd end;
  end.SetSize(quint8(size));
  end.SetStyle(quint8(style));
  end.SetPoints(startX, 30, 30, 30);
  QPainter canvas(&image);
  end.Draw(canvas, false, 1);
  return image;
}

constexpr QRgb GraphBlack = 0x000000, GraphWhite = 0xFFFFFF, GraphRed = 0xFF0000;

} // namespace

TEST(GraphArrow, HeadGeometryAndLimits) {
  TqvArrow arrow;
  // Angles are held between 30 and 90 degrees, so 10 becomes 30 and 120 becomes 90. HalfAngle
  // follows in radians: half of 90 degrees is pi / 4.
  arrow.SetAngle(10);
  EXPECT_EQ(arrow.Angle, 30);
  arrow.SetAngle(120);
  EXPECT_EQ(arrow.Angle, 90);
  EXPECT_DOUBLE_EQ(arrow.HalfAngle, M_PI / 4);
  arrow.SetLength(3);
  EXPECT_EQ(arrow.Length, 5);

  // A 30-degree head 20 long on a line to the right: its base lies 20 behind the tip and is
  // 2 x 20 tan 15 degrees = 10.7 wide.
  arrow.SetAngle(30);
  arrow.SetLength(20);
  arrow.SetPoints(0, 50, 50, 50);
  int x1, y1, x2, y2;
  arrow.Corners(1, x1, y1, x2, y2);
  EXPECT_EQ(QPoint(x1, y1), QPoint(30, 55));
  EXPECT_EQ(QPoint(x2, y2), QPoint(30, 45));
  // At scale 2 the head is 40 long, so its base lies at 50 - 40 = 10. The half width is 40 tan 15
  // degrees = 10.7, rounded to 11, hence y = 61; doubling the already rounded 5 would give 60.
  arrow.Corners(2, x1, y1, x2, y2);
  EXPECT_EQ(QPoint(x1, y1), QPoint(10, 61)) << "lengths scale with the drawing";

  // A line of zero length points the head up the canvas: both corners below the tip.
  arrow.SetAngle(90);
  arrow.SetLength(10);
  // Half of 90 degrees has tangent 1, so the half width equals the length: the corners lie 10 to
  // either side of x = 20 and 10 below the tip.
  arrow.SetPoints(20, 20, 20, 20);
  arrow.Corners(1, x1, y1, x2, y2);
  EXPECT_EQ(QPoint(x1, y1), QPoint(30, 30));
  EXPECT_EQ(QPoint(x2, y2), QPoint(10, 30));
}

TEST(GraphLineEnd, ArrowLengthBySizeAndStyle) {
  // For sizes 0, 1 and 2 the length is 5, 8, 12 with styles 1 and 2, then 9, 15, 20 with styles 3
  // and 4, and 6, 10, 15 with the other styles tried. Size 5 gives the same 12 as size 2.
  const struct {
    int Size, Style;
    double Length;
  } cases[] = {{0, 1, 5},  {0, 2, 5},   {0, 3, 9},  {0, 7, 6},  {1, 2, 8},   {1, 4, 15},
               {1, 12, 10}, {2, 1, 12}, {2, 3, 20}, {2, 0, 15}, {5, 1, 12}, {2, 6, 15}};
  for (const auto &c : cases) {
    TqvLineEnd end;
    end.SetSize(quint8(c.Size));
    end.SetStyle(quint8(c.Style));
    EXPECT_EQ(end.Arrow.Length, c.Length) << "size " << c.Size << " style " << c.Style;
  }
  // A new line end is already consistent: style 3 at size 0 has the length 9 of the table above,
  // without any setter having run.
  TqvLineEnd fresh;
  EXPECT_EQ(fresh.Style, 3);
  EXPECT_EQ(fresh.Size, 0);
  EXPECT_EQ(fresh.HalfSize, 3);
  EXPECT_EQ(fresh.Arrow.Length, 9);
  fresh.SetStyle(6);
  EXPECT_EQ(fresh.Arrow.Angle, 60);
  EXPECT_FALSE(fresh.Arrow.Filled);
  fresh.SetStyle(9);
  EXPECT_EQ(fresh.Arrow.Angle, 60) << "a non-arrow style leaves the arrow as it was";
}

TEST(GraphLineEnd, StyleZeroDrawsNothing) {
  // Comparing whole images also shows that the line from (5, 30) to the end is not painted here.
  EXPECT_EQ(GraphTestLineEnd(Qt::white, 0, 2, 5), GraphTestImage(Qt::white));
}

// Open symbols cover the background with white inside their outline; filled ones take the
// colour. The probe lies inside each symbol.
TEST(GraphLineEnd, OpenSymbolsAreWhiteInsideFilledOnesColoured) {
  const struct {
    int Style;
    QPoint Inside;
  } cases[] = {{1, {26, 30}}, {2, {26, 30}}, {3, {20, 30}}, {4, {20, 30}},  {5, {22, 30}},  {6, {22, 30}},
               {7, {30, 30}}, {8, {30, 30}}, {9, {30, 30}}, {10, {30, 30}}, {11, {30, 30}}, {12, {30, 30}}};
  for (const auto &c : cases) {
    const QImage image = GraphTestLineEnd(Qt::red, c.Style, 2);
    // Odd styles are the filled ones and even styles the open ones. The red background tells both
    // from a pixel that was never painted, and (30, 50), which is 20 below the end, must stay red.
    EXPECT_EQ(GraphTestPixel(image, c.Inside.x(), c.Inside.y()), c.Style % 2 ? GraphBlack : GraphWhite) << c.Style;
    EXPECT_EQ(GraphTestPixel(image, 30, 50), GraphRed) << c.Style;
  }
}

TEST(GraphLineEnd, SquareLeavesOutItsRightAndBottomEdges) {
  // Half size 3 around (30, 30): from 27 to 33 inclusive.
  const QImage image = GraphTestLineEnd(Qt::red, 10, 0);
  EXPECT_EQ(GraphTestPixel(image, 27, 30), GraphBlack);
  EXPECT_EQ(GraphTestPixel(image, 33, 30), GraphBlack);
  // 34 is the first column past 30 + 3; a square that included its right edge would turn it black.
  EXPECT_EQ(GraphTestPixel(image, 34, 30), GraphRed);
  EXPECT_EQ(GraphTestPixel(image, 30, 33), GraphBlack);
  EXPECT_EQ(GraphTestPixel(image, 30, 34), GraphRed);
  EXPECT_EQ(GraphTestPixel(image, 26, 30), GraphRed);
}

TEST(GraphRectAttributes, ShadowAndBorder) {
  QImage image = GraphTestImage(Qt::white);
  TRectShadow shadow;
  EXPECT_FALSE(shadow.Visible);
  shadow.Visible = true;
  shadow.SetColour(clRed);
  TRectBorder border;
  border.Width = 3;
  {
    // The block ends the painter, so drawing is complete before the pixels are read.
    QPainter canvas(&image);
    // The shadow goes first because the border then fills the box over it. Its default width of 4
    // carries it past the edge at 30 up to pixel 33, and 34 stays white.
    shadow.Draw({10, 10, 30, 30}, canvas, true, 1);
    canvas.setBrush(Qt::white);
    border.Draw({10, 10, 30, 30}, canvas, false, 1);
  }
  EXPECT_EQ(GraphTestPixel(image, 33, 33), GraphRed) << "the shadow keeps its colour in monochrome";
  EXPECT_EQ(GraphTestPixel(image, 34, 33), GraphWhite);
  EXPECT_EQ(GraphTestPixel(image, 20, 20), GraphWhite) << "the border fills with the canvas brush";
  // A pen 3 wide centred on the edge at 10 covers 9 to 11. A bevelled corner would leave (9, 9)
  // unpainted.
  EXPECT_EQ(GraphTestPixel(image, 9, 9), GraphBlack) << "mitred corner";
  EXPECT_EQ(GraphTestPixel(image, 11, 20), GraphBlack);
}

namespace {

// A box 40 by 20 pixels whose graph values are its pixels, on a paint box 200 by 100.
class TGraphTestBox : public TpgBox {
public:
  TGraphTestBox() {
    SetXPixelToValue([](int p) { return double(p); });
    SetYPixelToValue([](int p) { return double(p); });
    PaintBoxWidth = [] { return 200; };
    PaintBoxHeight = [] { return 100; };
  }
  double LeftLimitValue() const override { return 0; }
  // The largest XValue that keeps the 40 wide box inside the paint box of 200, so a box dropped at
  // 180 ends at 160.
  double RightLimitValue() const override { return 200 - 40; }
  int AnchorX() const override { return Rect.Left; }
  void CalcRect(QPainter &, double) override { Recalc(); }
  // Rect does not follow XValue and YValue by itself. Call this after a change of position and
  // before a hit test.
  void Recalc() { Rect = {int(XValue), int(YValue), int(XValue) + 40, int(YValue) + 20}; }
  void Draw(QPainter &, bool, double) override {}
  void LoadFromBlob(const QByteArray &, int &) override {}
  void SaveToBlob(QByteArray &, int &) const override {}
};

} // namespace

TEST(GraphBox, DroppedBoxIsPulledInside) {
  const struct {
    QPoint Drop;
    QPointF Expected;
  } cases[] = {{{180, 20}, {160, 20}}, {{-30, 20}, {0, 20}}, {{50, 95}, {50, 80}}, {{50, -5}, {50, 0}}, {{70, 40}, {70, 40}}};
  for (const auto &c : cases) {
    TGraphTestBox box;
    box.SetPosition(60, 30);
    box.Recalc();
    ASSERT_TRUE(box.StartMove(65, 35));
    EXPECT_EQ(box.GetCursor(65, 35), 11);
    // The box is grabbed 5 right of and 5 below its corner (60, 30), so the mouse goes to the drop
    // point plus that distance. For a drop at (180, 20) it moves to (185, 25).
    box.MoveTo(65 + c.Drop.x() - 60, 35 + c.Drop.y() - 30);
    box.Recalc();
    // During a move the cursor tells whether the place is accepted (11) or the box will be pulled
    // back (12). The mouse position does not matter then, so (0, 0) will do.
    EXPECT_EQ(box.GetCursor(0, 0), c.Expected == QPointF(c.Drop) ? 11 : 12) << c.Drop.x() << "," << c.Drop.y();
    box.EndMove();
    EXPECT_EQ(QPointF(box.XValue, box.YValue), c.Expected) << c.Drop.x() << "," << c.Drop.y();
    EXPECT_TRUE(box.Selected);
    EXPECT_FALSE(box.Moving);
    EXPECT_EQ(box.GetCursor(0, 0), 6);
  }
  TGraphTestBox box;
  box.SetPosition(60, 30);
  box.Recalc();
  EXPECT_FALSE(box.StartMove(100, 30)) << "the right edge lies outside";
  ASSERT_TRUE(box.StartMove(60, 30));
  box.MoveTo(10, 10);
  box.CancelMove();
  EXPECT_EQ(QPointF(box.XValue, box.YValue), QPointF(60, 30));
}

namespace {

// A leader line from the box (0, 0)-(20, 20), whose centre is (10, 10), drawn to the end.
void DrawGraphTestLine(TRectLine &line, int endX, int endY) {
  // The image is thrown away; the call is made for the state that Draw leaves in the line. The
  // start (0, 0) given to SetPoints is not where the line begins, as the hit tests count from the
  // box's centre.
  QImage image = GraphTestImage(Qt::white, 200);
  line.Visible = true;
  line.LineEnd.SetPoints(0, 0, endX, endY);
  QPainter canvas(&image);
  line.Draw({0, 0, 20, 20}, canvas, false, 1);
}

} // namespace

TEST(GraphLine, HitTests) {
  // The tolerance is uneven: beside the vertical line x = 10 a probe at 8 or 11 hits and 12
  // misses. On the slope to (110, 60) the line is at y = 10 + 40 / 2 = 30 for x = 50, where 28 and
  // 31 hit but 27 and 32 miss.
  const struct {
    QPoint End, Probe;
    bool Hit;
  } cases[] = {
      {{10, 100}, {11, 50}, true},   {{10, 100}, {8, 50}, true},    {{10, 100}, {12, 50}, false},
      {{10, 100}, {10, 104}, false}, {{100, 10}, {50, 8}, true},    {{100, 10}, {50, 11}, true},
      {{100, 10}, {50, 12}, false},  {{110, 60}, {50, 30}, true},   {{110, 60}, {50, 28}, true},
      {{110, 60}, {50, 31}, true},   {{110, 60}, {50, 32}, false},  {{110, 60}, {50, 27}, false},
      {{110, 60}, {50, 50}, false},  {{110, 60}, {113, 63}, true},  {{110, 60}, {114, 60}, false},
  };
  // The area around the end is no circle: (113, 63) is 4.2 pixels from (110, 60) and hits, while
  // (114, 60) is 4 away and misses.
  for (const auto &c : cases) {
    TRectLine line;
    DrawGraphTestLine(line, c.End.x(), c.End.y());
    EXPECT_EQ(line.HitTest(c.Probe.x(), c.Probe.y()), c.Hit)
        << "end " << c.End.x() << "," << c.End.y() << " probe " << c.Probe.x() << "," << c.Probe.y();
  }
  TRectLine hidden;
  DrawGraphTestLine(hidden, 10, 100);
  // Hidden only after drawing, so the line has valid points and the flag alone must suppress the
  // hit.
  hidden.Visible = false;
  EXPECT_FALSE(hidden.HitTest(10, 50));
  EXPECT_EQ(hidden.GetCursor(10, 100), 0);
}

TEST(GraphLine, RefusedEndShowsNoEntryAndJumpsBack) {
  TRectLine line;
  // EndCheck returns true to refuse an end, not to accept it. Here an x above 50 is refused, so 40
  // and 45 are fine and the drag towards 71 is not.
  line.EndCheck = [&line] { return line.LineEnd.EndX > 50; };
  DrawGraphTestLine(line, 40, 40);
  EXPECT_EQ(line.GetCursor(40, 40), 6);
  // Cursor 5 marks the line away from its end. A press there starts no move, because only the end
  // can be dragged.
  EXPECT_EQ(line.GetCursor(30, 30), 5);
  EXPECT_FALSE(line.StartMove(30, 30));
  // One pixel off the end is still close enough to pick it up.
  ASSERT_TRUE(line.StartMove(41, 41));
  line.MoveTo(71, 41);
  EXPECT_EQ(line.GetCursor(71, 41), 12);
  line.EndMove(71, 41);
  EXPECT_EQ(QPoint(line.LineEnd.EndX, line.LineEnd.EndY), QPoint(40, 40));

  ASSERT_TRUE(line.StartMove(40, 40));
  line.MoveTo(45, 50);
  EXPECT_EQ(line.GetCursor(45, 50), 11);
  line.EndMove(45, 50);
  EXPECT_EQ(QPoint(line.LineEnd.EndX, line.LineEnd.EndY), QPoint(45, 50));

  TRectLine unplaced;
  EXPECT_TRUE(unplaced.IsEndRefused()) << "an end never placed is at (-1, -1)";
}

TEST(GraphLine, GraphLineFollowsItsValues) {
  double pixelsPerValue = 1;
  TpgLine line;
  // The callbacks hold pixelsPerValue by reference, so changing it later acts like a zoom of the
  // graph.
  line.ValueToXPixel = [&](double v) { return int(v * pixelsPerValue); };
  line.ValueToYPixel = [&](double v) { return int(v * pixelsPerValue); };
  line.XPixelToValue = [&](int p) { return p / pixelsPerValue; };
  line.YPixelToValue = [&](int p) { return p / pixelsPerValue; };
  int placed = 0;
  line.EndCheck = [&line] { return line.LineEnd.EndY != 70; };
  line.PlaceEnd = [&] {
    ++placed;
    line.SetEndXValue(60);
    line.SetEndYValue(70);
  };
  // Draw turns these values into pixel (60, 65). EndCheck refuses it because y is not 70, and
  // PlaceEnd then supplies a value that passes. The (-1, -1) handed to the helper is replaced on
  // the way.
  line.EndXValue = 60;
  line.EndYValue = 65;
  DrawGraphTestLine(line, -1, -1);
  EXPECT_EQ(placed, 1) << "the refused end is put on the owner's curve once";
  EXPECT_FALSE(line.Unresolved);
  EXPECT_EQ(QPoint(line.LineEnd.EndX, line.LineEnd.EndY), QPoint(60, 70));

  // Values stay and pixels follow: (60, 70) is now drawn at (120, 140). EndCheck would refuse a
  // pixel y of 140, yet placed remains 1, so an end that has been resolved is not placed again on
  // a later draw.
  pixelsPerValue = 2;
  QImage image = GraphTestImage(Qt::white, 200);
  {
    QPainter canvas(&image);
    line.Draw({0, 0, 20, 20}, canvas, false, 1);
  }
  EXPECT_EQ(QPoint(line.LineEnd.EndX, line.LineEnd.EndY), QPoint(120, 140));
  EXPECT_EQ(placed, 1);

  ASSERT_TRUE(line.StartMove(120, 140));
  // Pixel 130 at two pixels per value is 65. CancelMove must bring back the values as well as the
  // pixels, since the next draw starts from the values.
  line.MoveTo(130, 150);
  EXPECT_EQ(line.EndXValue, 65);
  line.CancelMove();
  EXPECT_EQ(line.EndXValue, 60);
  EXPECT_EQ(line.EndYValue, 70);
}

TEST(GraphLine, AssignChecksTheClass) {
  TRectLine plain;
  TpgLine graphLine;
  TRectBorder border;
  const struct {
    TRectAttribute *Target;
    const TRectAttribute *Source;
    const char *Message;
  } cases[] = {{&plain, &border, "TRectLine.Assign: ARectAttribute must be a TRectLine"},
               {&graphLine, &plain, "TpgLine.Assign: ARectAttribute must be a TpgLine"}};
  for (const auto &c : cases) {
    try {
      // The call goes through the base type, so a wrong pair compiles and shows up only as an
      // exception at run time. A TpgLine refuses even a TRectLine.
      c.Target->Assign(*c.Source);
      ADD_FAILURE() << c.Message;
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
    }
  }
  TpgLine source;
  // SetColour passes the colour on to the line end, whose Colour is checked below.
  source.SetColour(clRed);
  source.Width = 3;
  source.LineEnd.SetStyle(8);
  source.LineEnd.SetSize(2);
  source.EndXValue = 5;
  graphLine.Assign(source);
  EXPECT_EQ(graphLine.LineEnd.Style, 8);
  EXPECT_EQ(graphLine.LineEnd.HalfSize, 7);
  EXPECT_EQ(graphLine.LineEnd.Colour, clRed);
  EXPECT_EQ(graphLine.Width, 3);
  EXPECT_EQ(graphLine.EndXValue, 5);
}

TEST(GraphBlobRecords, RoundTripAndAnotherTag) {
  TpgLine line;
  line.Width = 2;
  line.SetColour(clRed);
  line.Visible = true;
  line.LineEnd.SetPoints(0, 0, 33, 44);
  line.LineEnd.SetSize(1);
  line.LineEnd.SetStyle(11);
  line.EndXValue = 1250.5;
  line.EndYValue = 0.02;
  QByteArray blob;
  int offset = 0;
  line.SaveToBlob(blob, offset);
  // The 91 bytes are a tag of 56, 9 for the fields a border also stores (its record is 56 + 9 =
  // 65), 10 for the line end and 16 for the two end values.
  EXPECT_EQ(offset, 56 + 9 + 10 + 16);

  TpgLine read;
  offset = 0;
  read.LoadFromBlob(blob, offset);
  EXPECT_EQ(offset, 91);
  EXPECT_EQ(read.Width, 2);
  EXPECT_EQ(read.Colour, clRed);
  EXPECT_EQ(read.LineEnd.Colour, clRed);
  EXPECT_TRUE(read.Visible);
  EXPECT_EQ(QPoint(read.LineEnd.EndX, read.LineEnd.EndY), QPoint(33, 44));
  EXPECT_EQ(read.LineEnd.Size, 1);
  EXPECT_EQ(read.LineEnd.Style, 11);
  EXPECT_EQ(read.EndXValue, 1250.5);
  EXPECT_EQ(read.EndYValue, 0.02);

  // A border's record where a shadow is expected: nothing read, the shadow keeps its defaults.
  TRectBorder border;
  border.Width = 3;
  QByteArray other;
  offset = 0;
  border.SaveToBlob(other, offset);
  EXPECT_EQ(offset, 65);
  TRectShadow shadow;
  offset = 0;
  shadow.LoadFromBlob(other, offset);
  // The offset must not move on a mismatch, or the caller would lose the start of the record that
  // is really there.
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(shadow.Width, 4);
  EXPECT_EQ(shadow.Colour, clBtnShadow);
  EXPECT_FALSE(shadow.Visible);
}
