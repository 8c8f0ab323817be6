/*
 * Draws the elements of a network diagram, on screen and in print, through one QPainter passed
 * down the calls. Diagram coordinates become pixels in ToPixel, which takes off the origin and
 * multiplies by the zoom. The Draw methods mostly combine with the canvas by exclusive-or, in
 * colours already mixed with the window background, so the same call made twice restores the
 * pixels; the Print methods lay ink on white paper by copy or AND. Label font, clipping and arrow
 * settings come from the one shared ElementDrawState, so they must be set before drawing starts.
 */
#include "network/ElementDraw.h"

#include "components/foundation/FontStyles.h"

#include "network/Element.h"
#include "network/Elements.h"
#include "network/XorLines.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "network/core/DiagramCollections.h"
#include "office/foundation/KavroMonitor.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <numbers>

// A pen one pixel wide on a painter that does not scale is cosmetic: the raster engine then
// draws its lines directly, where a pen of the same width in user units is stroked and filled
// as a polygon per line. On a scaling painter (a PDF page) the width keeps following the scale.
void SetPenWidth(const QPainter &canvas, QPen &pen, int width) {
  // A width that rounded to zero at a small zoom is raised to one, so a line never vanishes
  // through its zoom.
  pen.setWidth(std::max(width, 1));
  pen.setCosmetic(width <= 1 && !canvas.transform().isScaling());
}

namespace {

constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 12;
// An element with more lines than this is reported and prints no results; exactly 20 lines still
// print.
constexpr int MaxPrintedResultLines = 20;
// In diagram units, so arrows grow and shrink with the zoom like the lines that carry them.
constexpr double ArrowLength = 10.0;
// Angle between the line and each barb, about 25.7 degrees.
constexpr double ArrowSpread = std::numbers::pi / 7;

QPainter::CompositionMode ModeOf(TRasterOp op) {
  switch (op) {
  case TRasterOp::SrcInvert:
    return QPainter::RasterOp_SourceXorDestination;
  case TRasterOp::SrcAnd:
    return QPainter::RasterOp_SourceAndDestination;
  case TRasterOp::NotSrcCopy:
    return QPainter::RasterOp_NotSource;
  case TRasterOp::SrcCopy:
    // Copying is the mode for any value not handled above, so the return after the switch serves
    // both cases.
    break;
  }
  return QPainter::CompositionMode_Source;
}

// Keeps the canvas's pen, brush, font and mode for the caller.
class TCanvasState {
public:
  // Saving here and restoring in the destructor pairs the two on every early return. The painter
  // is held by reference and must outlive this object.
  explicit TCanvasState(QPainter &canvas) : FCanvas(canvas) { FCanvas.save(); }
  ~TCanvasState() { FCanvas.restore(); }

private:
  QPainter &FCanvas;
};

// Masked to 24 bits so it can be compared with, and exclusive-ored into, element colours that are
// masked the same way.
int32_t Background() { return ProgramSettings.WindowColour & 0xFFFFFF; }

QColor ColourOf(int32_t colour) { return QColor::fromRgb(ColourToRgb(colour)); }

// Unlike UseLinePen this also sets the width, given in pixels already scaled by the caller. The
// pen stays on the canvas, so callers that must not disturb it hold a TCanvasState first.
void SetPen(QPainter &canvas, int32_t colour, int width) {
  QPen pen(ColourOf(colour));
  SetPenWidth(canvas, pen, width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  canvas.setPen(pen);
}

// Screen drawing combines with the canvas by exclusive-or; antialiasing would colour pixels
// that a second drawing does not find the same.
void ScreenMode(QPainter &canvas) {
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  canvas.setRenderHint(QPainter::Antialiasing, false);
  canvas.setRenderHint(QPainter::TextAntialiasing, false);
}

bool Outside(const QRect &rect, const QRect &clip) { return !rect.intersects(clip); }

// The point list must be present and k within it; nothing is checked here, so callers test
// PointList first and take k from 0 to DrawnLineSections.
const QPoint &PointAt(const TDrawElementRec &rec, int k) { return (*rec.PointList)[size_t(k)]; }

bool DocMarkerShown(const TDrawElementRec &rec, const TElementHeaderRec &header) {
  return rec.DocListState > 0 && header.DocMarkerShown;
}

// The stored size is scaled by the zoom first and only then turned into pixels, so each step
// rounds once.
QFont CurrentLabelFont(double zoom) {
  const TElementDrawState &state = ElementDrawState();
  return LabelFont(state.LabelFontName, FontPixelHeight(ScaledFontSize(state.LabelFontSize, zoom)),
                   state.LabelFontStyle);
}

// Strictly larger: a label whose scaled size equals the smallest one is left out.
bool LabelLargeEnough(double zoom) {
  return ScaledFontSize(ElementDrawState().LabelFontSize, zoom) > SmallestLabelFontSize;
}

// The rectangle of a decoration image scaled from its diagram top-left.
QRect DecorationRect(const QPoint &topLeft, const QImage &image, const QPoint &origin, double zoom) {
  return ToPixelRect(topLeft, image.width(), image.height(), origin, zoom);
}


} // namespace

// Renders one line of text as a bitmap holding just the two colours. Without antialiasing there
// are no blended edge pixels, which matters because callers combine the result by exclusive-or or
// AND: paper 0 leaves the canvas unchanged under exclusive-or, and paper 0xFFFFFF leaves it
// unchanged under AND.
QImage TextBitmap(const QString &text, const QFont &font, int32_t ink, int32_t paper) {
  const QFontMetrics metrics(font);
  // Empty text still gets an image one pixel wide, since a painter cannot open on an image without
  // a size.
  QImage bitmap(std::max(metrics.horizontalAdvance(text), 1), std::max(metrics.height(), 1), QImage::Format_RGB32);
  bitmap.fill(ColourOf(paper));
  QPainter painter(&bitmap);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(font);
  painter.setPen(ColourOf(ink));
  // drawText places the baseline, so the ascent moves the text down until its top meets the top of
  // the bitmap.
  painter.drawText(QPoint(0, metrics.ascent()), text);
  return bitmap;
}

// The image is stretched to the target if their sizes differ. The composition mode is put back on
// return, so callers can mix operations without tracking it.
void DrawImageWith(QPainter &canvas, const QRect &target, const QImage &image, TRasterOp op) {
  TCanvasState keep(canvas);
  canvas.setCompositionMode(ModeOf(op));
  canvas.drawImage(target, image);
}

// One instance serves all callers and is returned by reference: a change made through it affects
// every later drawing, on any canvas.
TElementDrawState &ElementDrawState() {
  static TElementDrawState state;
  return state;
}

// Follows the floating-point rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives 4.
// Positions and sizes all pass through here, so lines and symbols that share a diagram point land
// on the same pixel.
int RoundHalfEven(double value) { return int(std::nearbyint(value)); }

// The origin is taken off before scaling: point (110, 60) with origin (10, 10) at zoom 1.5 becomes
// pixel (150, 75).
QPoint ToPixel(const QPoint &point, const QPoint &origin, double zoom) {
  return {RoundHalfEven((point.x() - origin.x()) * zoom), RoundHalfEven((point.y() - origin.y()) * zoom)};
}

QPoint ToPixel(const QPointF &point, const QPoint &origin, double zoom) {
  return {RoundHalfEven((point.x() - origin.x()) * zoom), RoundHalfEven((point.y() - origin.y()) * zoom)};
}

// Width and height are rounded apart from the corner, so a symbol keeps one pixel size wherever it
// stands. Rounding the far corner instead would let the size change by a pixel from place to
// place.
QRect ToPixelRect(const QPoint &topLeft, int width, int height, const QPoint &origin, double zoom) {
  return QRect(ToPixel(topLeft, origin, zoom), QSize(RoundHalfEven(width * zoom), RoundHalfEven(height * zoom)));
}

int ScaledFontSize(int size, double zoom) { return RoundHalfEven(size * zoom); }

// Converts points to pixels at 96 per inch; adding 36, half the divisor, rounds to the nearest.
// Size 8 gives 804 / 72, which is 11, for an exact 10.67.
int FontPixelHeight(int size) { return (size * 96 + 36) / 72; }

// Without clipping this is the whole device from (0, 0). Without a device it is an empty
// rectangle, which intersects nothing, so the callers' visibility tests then skip the drawing.
QRect CanvasClipRect(const QPainter &canvas) {
  if (canvas.hasClipping())
    return canvas.clipBoundingRect().toAlignedRect();
  const QPaintDevice *device = canvas.device();
  return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

// Stored colours hold red in the lowest byte and blue in the third, the reverse of Qt's order, so
// the outer two bytes swap and green stays. 0x0000FF becomes 0xFFFF0000, opaque red. The top byte
// of the input is ignored.
uint32_t ColourToRgb(int32_t colour) {
  return 0xFF000000u | (uint32_t(colour & 0xFF) << 16) | (uint32_t(colour) & 0xFF00u) | (uint32_t(colour >> 16) & 0xFFu);
}

// Sets colour and line ends but leaves the width at the pen's default; DrawLineArray later takes
// this pen from the canvas and gives it the width for the zoom.
void UseLinePen(QPainter &canvas, int32_t colour) {
  QPen pen(ColourOf(colour));
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  canvas.setPen(pen);
}

// Greying out wins over overload when both flags are set, and the element's own colour shows only
// when neither is.
int32_t GetElementColour(const TElementHeaderRec &header) {
  if (header.DisplayFlags & dfGreyedOut)
    return ProgramSettings.GreyOutColour;
  if (header.DisplayFlags & dfOverloaded)
    return ProgramSettings.OverloadColour;
  return header.Colour;
}

// Gives the value that, exclusive-ored onto the plain background, shows the element's colour. On a
// 0xFFFFFF window, colour 0x0000FF gives pen 0xFFFF00, and 0xFFFFFF ^ 0xFFFF00 is 0x0000FF again.
// A selected element uses 0xFFFFFF instead, which inverts whatever lies beneath.
int32_t ScreenPenColour(const TElementHeaderRec &header, bool selected) {
  return selected ? 0xFFFFFF : (GetElementColour(header) ^ Background()) & 0xFFFFFF;
}

// A label in the background's own colour would mix to 0 and change no pixel. It is passed on
// unmixed instead: white on a white window is drawn with 0xFFFFFF and appears black.
int32_t ScreenLabelColour(int32_t colour, bool selected) {
  if (selected)
    return 0xFFFFFF;
  return (colour & 0xFFFFFF) == Background() ? colour : (colour ^ Background()) & 0xFFFFFF;
}

// Plots each stroke pixel by pixel without a painter, so the glyph holds exactly the two colours
// given. The stroke coordinates must stay inside the glyph's width and height, because setPixel
// needs valid positions.
QImage MakeMarkerGlyph(int32_t background, int32_t ink) {
  QImage glyph(GlyphWidth, GlyphHeight, QImage::Format_RGB32);
  glyph.fill(ColourOf(background));
  const uint32_t rgb = ColourToRgb(ink);
  // Each stroke runs from its first point up to, not including, its last.
  constexpr std::array<std::array<int, 4>, 7> strokes = {
      {{1, 1, 1, 5}, {2, 0, 2, 8}, {3, 0, 3, 8}, {4, 1, 4, 5}, {2, 9, 4, 9}, {1, 10, 5, 10}, {2, 11, 4, 11}}};
  for (const auto &s : strokes) {
    // The longer axis sets the number of pixels, which leaves no gaps. Stroke {1, 1, 1, 5} takes 4
    // steps and sets rows 1 to 4 of column 1; a stroke of no length would set nothing and never
    // reach the division.
    const int steps = std::max(std::abs(s[2] - s[0]), std::abs(s[3] - s[1]));
    for (int i = 0; i < steps; ++i)
      glyph.setPixel(s[0] + (s[2] - s[0]) * i / steps, s[1] + (s[3] - s[1]) * i / steps, rgb);
  }
  return glyph;
}

// Turns a symbol into two colours by brightness: light pixels, grey 128 and above, become ink and
// darker ones become paper. The caller's image stays unchanged, as the work is done on a converted
// copy that detaches when its lines are written.
QImage ColouredSymbolImage(const QImage &symbol, int32_t ink, int32_t paper) {
  QImage coloured = symbol.convertToFormat(QImage::Format_RGB32);
  const uint32_t inkRgb = ColourToRgb(ink), paperRgb = ColourToRgb(paper);
  for (int y = 0; y < coloured.height(); ++y) {
    auto *line = reinterpret_cast<uint32_t *>(coloured.scanLine(y));
    for (int x = 0; x < coloured.width(); ++x)
      line[x] = qGray(line[x]) >= 128 ? inkRgb : paperRgb;
  }
  return coloured;
}

// Finds the symbol's top-left corner in diagram units. Directions 1 to 4 pick the attachment
// offset for that side; any other value centres the symbol on the end point, so a 30 by 20 block
// at (100, 100) starts at (85, 90).
QPoint SymbolTopLeft(const TConnectionBlockRec &block, int direction, const QPoint &endPoint) {
  if (direction >= 1 && direction <= 4)
    return endPoint + QPoint(block.AttachX[size_t(direction - 1)], block.AttachY[size_t(direction - 1)]);
  return endPoint - QPoint(block.Width / 2, block.Height / 2);
}

// Returns barb, tip, barb in diagram units, ready to be joined as one polyline. The direction
// comes from the outermost section at the chosen end, looking into the line. A winding has its
// arrow at the last point whichever end is asked for.
std::array<QPointF, 3> DirectionArrowPoints(const TDrawElementRec &rec, uint8_t marker, int end) {
  const int n = DrawnLineSections(rec);
  const bool first = end == 1 && !IsWinding(rec.Typecode);
  // With no sections both points are point 0, as the indexes are held within the list; the angle
  // then comes out as 0 rather than undefined.
  const QPointF from = first ? QPointF(PointAt(rec, 0)) : QPointF(PointAt(rec, n));
  const QPointF to = first ? QPointF(PointAt(rec, std::min(1, n))) : QPointF(PointAt(rec, std::max(n - 1, 0)));
  double dx = to.x() - from.x();
  const double dy = to.y() - from.y();
  // A vertical segment would divide by zero.
  if (dx == 0)
    dx = 0.001;
  // atan covers only half the circle, so half a turn is added when the section runs to the left.
  const double angle = std::atan(dy / dx) + (dx < 0 ? std::numbers::pi : 0.0);
  const auto along = [](double a) { return QPointF(ArrowLength * std::cos(a), ArrowLength * std::sin(a)); };
  // Marker 255 puts the tip on the end point, pointing out of the line. For a line leaving (0, 0)
  // to the right the barbs are near (9.0, -4.3) and (9.0, 4.3).
  if (marker == 255)
    return {from + along(angle - ArrowSpread), from, from + along(angle + ArrowSpread)};
  // Other markers point into the line: the tip lies 10 units inside and the barbs reach back
  // towards the end. For the same line the tip is (10, 0) and the barbs are near (1.0, 4.3) and
  // (1.0, -4.3).
  const QPointF tip = from + along(angle);
  return {tip - along(angle - ArrowSpread), tip, tip - along(angle + ArrowSpread)};
}

QFont LabelFont(const QString &name, int pixelHeight, int style) {
  QFont font(name);
  // Qt refuses a pixel size of zero or less, so small zooms are held at 1.
  font.setPixelSize(std::max(pixelHeight, 1));
  ApplyFontStyles(font, style);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

namespace {

// The canvas font of the last label size, zoom and style asked for on a device of a kind and
// resolution, measured against the screen's resolution: the labels of a whole print ask for the
// same, and measuring it is most of the cost of printing a label.
struct TScaledLabelFontMemo {
  QString Name;
  int Size = 0;
  double Zoom = 0;
  int Style = 0;
  std::array<int, 4> Device = {-1, 0, 0, 0};
  QFont Font;
  // False until the first measurement, so a first request that happens to equal the default values
  // is not answered with the empty font.
  bool Held = false;
};

// Finds the point size at which text on the canvas matches its screen size times the zoom. The
// digit 1 is measured in both fonts and the ratio corrects the size: 8 pixels on screen against 67
// on the device, at zoom 6 and size 10, gives 7.16, so 7 points. If the device reports no height,
// the unscaled size stays.
QFont MeasuredLabelFont(const QString &name, int size, double zoom, int style, const QPaintDevice *device) {
  const QFont screenFont = LabelFont(name, FontPixelHeight(size), 0);
  QFont canvasFont(name, std::max(size, 1));
  const int screenHeight = QFontMetrics(screenFont).boundingRect(QStringLiteral("1")).height();
  const int canvasHeight = QFontMetrics(canvasFont, device).boundingRect(QStringLiteral("1")).height();
  if (canvasHeight > 0)
    canvasFont.setPointSize(std::max(RoundHalfEven(double(screenHeight) / canvasHeight * zoom * size), 1));
  // The style goes on after measuring, so both heights are taken from the plain font.
  ApplyFontStyles(canvasFont, style);
  return canvasFont;
}

} // namespace

// Leaves both font and pen changed on the canvas, so callers that need the old ones hold a
// TCanvasState around it.
void SetScaledLabelFont(QPainter &canvas, const QString &name, int size, double zoom, int style, int32_t penColour) {
  // One memo per thread holds just the latest request. Name, size, zoom, style and device kind
  // must all match, or the font is measured again; anything new that affects the measurement has
  // to join this comparison.
  thread_local TScaledLabelFontMemo memo;
  const QPaintDevice *device = canvas.device();
  const QScreen *screen = QGuiApplication::primaryScreen();
  const int screenDpi = screen ? qRound(screen->logicalDotsPerInchY()) : 0;
  const std::array<int, 4> kind =
      device ? std::array<int, 4>{device->devType(), device->logicalDpiX(), device->logicalDpiY(), screenDpi}
             : std::array<int, 4>{-1, 0, 0, screenDpi};
  if (!memo.Held || memo.Name != name || memo.Size != size || memo.Zoom != zoom || memo.Style != style ||
      memo.Device != kind)
    memo = {name, size, zoom, style, kind, MeasuredLabelFont(name, size, zoom, style, device), true};
  canvas.setFont(memo.Font);
  canvas.setPen(ColourOf(penColour));
}

// Joins a protection device to the element it belongs to, in diagram positions supplied by their
// handlers. The link is skipped silently unless both ends are in the drawn records and both types
// have a handler.
void DrawProtectionLink(const TProtLinkRec &link, const TDrawRecordCollection &drawn, int32_t colour,
                        const QPoint &origin, double zoom, QPainter &canvas) {
  const TDrawElementRec *device = drawn.FindElement(tcProtectionDevice, link.Device);
  const TDrawElementRec *element = drawn.FindElement(link.ElementType, link.Element);
  const TElement *deviceHandler = ElementHandler(tcProtectionDevice);
  const TElement *elementHandler = ElementHandler(link.ElementType);
  if (!device || !element || !deviceHandler || !elementHandler)
    return;
  TCanvasState keep(canvas);
  // The line replaces what it crosses instead of combining with it, so drawing the link a second
  // time does not remove it.
  canvas.setCompositionMode(QPainter::CompositionMode_Source);
  // The setting is limited to 1 to 3 before the zoom is applied, so the line can still be wider
  // than 3 pixels on an enlarged page.
  const int width = std::clamp(ProgramSettings.ProtLinkWidth, 1, 3);
  SetPen(canvas, colour, RoundHalfEven(zoom * width));
  canvas.drawLine(ToPixel(deviceHandler->GetConnectionPoint(*device), origin, zoom),
                  ToPixel(elementHandler->GetConnectionPoint(*element), origin, zoom));
}

QPoint TElement::GetConnectionPoint(const TDrawElementRec &rec) const { return {rec.SymbolX, rec.SymbolY}; }

// Draws with the colour and composition mode already on the canvas, so the caller sets those
// first; only the width is set here. Solid lines go out as one polyline, dashed ones section by
// section through FLineDraw, and the direction arrows follow with the canvas's pen.
void TElement::DrawLineArray(const TDrawElementRec &rec, const TElementHeaderRec &header, bool dashed,
                             const QPoint &origin, double zoom, QPainter &canvas) {
  if (!rec.PointList)
    return;
  const int n = DrawnLineSections(rec);
  // The size relies on DrawnLineSections never exceeding MaxLineSections: n sections need n + 1
  // points.
  std::array<QPoint, MaxLineSections + 1> pixels;
  for (int k = 0; k <= n; ++k)
    pixels[size_t(k)] = ToPixel(PointAt(rec, k), origin, zoom);
  QPen pen = canvas.pen();
  SetPenWidth(canvas, pen, RoundHalfEven(zoom));
  canvas.setPen(pen);
  if (dashed) {
    const QRect clip = CanvasClipRect(canvas);
    const bool clipping = ElementDrawState().Clipping;
    FLineDraw.BeginDashedLine(&canvas, std::max(1, RoundHalfEven(zoom * 4)), pen.color());
    for (int k = 1; k <= n; ++k) {
      const QPoint &a = pixels[size_t(k - 1)], &b = pixels[size_t(k)];
      // A section is skipped only if both its ends lie beyond the same edge. One whose ends lie
      // beyond different edges may still cross the visible area and is drawn.
      const bool hidden = clipping && ((a.x() < 0 && b.x() < 0) || (a.y() < 0 && b.y() < 0) ||
                                       (a.x() > clip.right() && b.x() > clip.right()) ||
                                       (a.y() > clip.bottom() && b.y() > clip.bottom()));
      // The dashed drawer is moved to the end of a skipped section, so that it stands at the point
      // where the next section begins.
      if (hidden)
        FLineDraw.MoveDashedLineTo(b);
      else
        FLineDraw.DrawDashedLinePts(a, b);
    }
  } else if (n > 0) {
    canvas.drawPolyline(pixels.data(), n + 1);
  }
  if (header.DirectionFirst != 0)
    DrawDirectionArrow(header.DirectionFirst, 1, origin, zoom, canvas, rec);
  if (header.DirectionLast != 0)
    DrawDirectionArrow(header.DirectionLast, 2, origin, zoom, canvas, rec);
  // The canvas is left with a solid pen of the line's colour and width, whichever branch drew the
  // line.
  pen.setStyle(Qt::SolidLine);
  canvas.setPen(pen);
}

bool TElement::XorLineArray(const TDrawElementRec &rec, const TElementHeaderRec &header, bool dashed, int32_t colour,
                            const QPoint &origin, double zoom, QPainter &canvas) {
  const auto arrow = [](uint8_t marker) { return marker == 1 || marker == 255; };
  const bool arrows = ElementDrawState().DirectionArrows && (arrow(header.DirectionFirst) || arrow(header.DirectionLast));
  // Dashes, arrows and lines wider than a pixel are drawn through the canvas.
  if (dashed || arrows || !rec.PointList || RoundHalfEven(zoom) > 1)
    return false;
  const int n = DrawnLineSections(rec);
  std::array<QPoint, MaxLineSections + 1> pixels;
  for (int k = 0; k <= n; ++k)
    pixels[size_t(k)] = ToPixel(PointAt(rec, k), origin, zoom);
  return XorAxisPolyline(canvas, pixels.data(), n + 1, ColourToRgb(colour));
}

// Takes 1 for the line's first end and 2 for its last. The three points are scaled here, after
// being computed in diagram units. Marker values other than 1 and 255 draw nothing, even though
// DrawLineArray passes on anything that is not zero.
void TElement::DrawDirectionArrow(uint8_t marker, int end, const QPoint &origin, double zoom, QPainter &canvas,
                                  const TDrawElementRec &rec) {
  if (!ElementDrawState().DirectionArrows || !rec.PointList || (marker != 1 && marker != 255))
    return;
  const std::array<QPointF, 3> arrow = DirectionArrowPoints(rec, marker, end);
  const std::array<QPoint, 3> pixels = {ToPixel(arrow[0], origin, zoom), ToPixel(arrow[1], origin, zoom),
                                        ToPixel(arrow[2], origin, zoom)};
  canvas.drawPolyline(pixels.data(), 3);
}

// Places the marker left of the first result label with a gap of 4 units: ResX 200 and a 16 wide
// marker put its left edge at 180. The raster operation and images come from the caller, so screen
// and print share the same placement.
void TElement::DrawDocMarker(const TDrawElementRec &rec, const TElementHeaderRec &header, TRasterOp op,
                             const QImage &glyph, const QImage &marker, const QPoint &origin, double zoom,
                             QPainter &canvas) {
  if (!DocMarkerShown(rec, header) || zoom <= ZoomDetailThreshold || marker.isNull())
    return;
  const QRect target =
      DecorationRect(QPoint(rec.ResX[0] - marker.width() - 4, rec.ResY[0]), marker, origin, zoom);
  if (ElementDrawState().Clipping && Outside(target, CanvasClipRect(canvas)))
    return;
  DrawImageWith(canvas, target, marker, op);
  // State 2 adds the glyph directly against the marker's left edge. It is placed in pixels from
  // the marker's rounded rectangle, so no gap opens between them at odd zooms.
  if (rec.DocListState == 2 && !glyph.isNull()) {
    const int width = RoundHalfEven(glyph.width() * zoom);
    DrawImageWith(canvas, QRect(target.left() - width, target.top(), width, RoundHalfEven(glyph.height() * zoom)),
                  glyph, op);
  }
}

void TElement::PrintDocMarker(const TDrawElementRec &rec, const TElementHeaderRec &header, bool black,
                              const QPoint &origin, double zoom, QPainter &canvas) {
  DrawDocMarker(rec, header, TRasterOp::SrcCopy, black ? BlackGlyph() : RedGlyph(), DocMarkerPrintImage(), origin,
                zoom, canvas);
}

// Draws just the name, and only for a selected element when the zoom makes the text large enough.
// White text on black paper under exclusive-or inverts the pixels below it, so a second call takes
// the name away again.
void TElement::DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected,
                           const QPoint &origin, double zoom, QPainter &canvas) {
  const int height = RoundHalfEven(8 * zoom);
  if (!selected || height <= SmallestLabelFontSize)
    return;
  const QImage text = TextBitmap(rec.Name, LabelFont(LabelMeasureFontName, height, 0), 0xFFFFFF, 0);
  DrawImageWith(canvas, QRect(ToPixel(QPoint(rec.IdX, rec.IdY), origin, zoom), text.size()), text,
                TRasterOp::SrcInvert);
}

// Records the label's pixel size in the record as a side effect. A label that is hidden, too small
// or off the canvas returns before that and keeps the size from its last drawing.
void TElement::DrawIdentifierLabel(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected,
                                   const QPoint &origin, double zoom, QPainter &canvas) {
  if (header.IdentifierHidden)
    return;
  const QPoint at = ToPixel(QPoint(rec.IdX, rec.IdY), origin, zoom);
  const QRect clip = CanvasClipRect(canvas);
  // Only the right and bottom edges can be tested here, since the text's extent to the right and
  // down is not known until it has been rendered.
  if (at.x() > clip.right() || at.y() > clip.bottom() || !LabelLargeEnough(zoom))
    return;
  const QImage text = TextBitmap(rec.Name, CurrentLabelFont(zoom), ScreenLabelColour(header.Colour, selected), 0);
  rec.IdTextWidth = text.width();
  rec.IdTextHeight = text.height();
  DrawImageWith(canvas, QRect(at, text.size()), text, TRasterOp::SrcInvert);
}

// The label's size is recorded before the choice of method, so it is up to date even when the text
// is then too small to print as a bitmap. Vector printing does not apply that smallest size.
void TElement::PrintIdentifierLabel(TDrawElementRec &rec, const TElementHeaderRec &header, bool black,
                                    const QPoint &origin, double zoom, QPainter &canvas) {
  if (header.IdentifierHidden)
    return;
  const QFont font = CurrentLabelFont(zoom);
  const QFontMetrics metrics(font);
  rec.IdTextWidth = metrics.horizontalAdvance(rec.Name);
  rec.IdTextHeight = metrics.height();
  if (ElementDrawState().PrintUsingVectors) {
    PrintIdentifierText(rec, header, black, origin, zoom, canvas);
    return;
  }
  if (!LabelLargeEnough(zoom))
    return;
  const QImage text = TextBitmap(rec.Name, font, black ? 0 : header.Colour, 0xFFFFFF);
  // AND with white paper leaves earlier print visible around the letters, where a plain copy would
  // blank out the label's whole rectangle.
  DrawImageWith(canvas, QRect(ToPixel(QPoint(rec.IdX, rec.IdY), origin, zoom), text.size()), text,
                TRasterOp::SrcAnd);
}

void TElement::PrintIdentifierText(TDrawElementRec &rec, const TElementHeaderRec &header, bool black,
                                   const QPoint &origin, double zoom, QPainter &canvas) {
  TCanvasState keep(canvas);
  const TElementDrawState &state = ElementDrawState();
  SetScaledLabelFont(canvas, state.LabelFontName, state.LabelFontSize, zoom, state.LabelFontStyle,
                     black ? 0 : GetElementColour(header));
  const QPoint at = ToPixel(QPoint(rec.IdX, rec.IdY), origin, zoom);
  // The ascent is read from the canvas after the font is set, so IdY marks the top of the text
  // here as it does for the bitmap label.
  canvas.drawText(at + QPoint(0, canvas.fontMetrics().ascent()), rec.Name);
}

// Draws the symbol by exclusive-or and, for blocks with WipeLine, a line across it. The first
// image is required: it stands in when the block does not rotate, the direction is not 1 to 4, or
// that direction has no image.
void TElement::DrawSymbolImage(const TConnectionBlockRec &block, int direction, bool selected,
                               const TElementHeaderRec &header, const QPoint &origin, const QPoint &endPoint,
                               double zoom, QPainter &canvas, const TDrawElementRec &rec) {
  if (!block.Images[0])
    return;
  const bool rotates = direction >= 1 && direction <= 4 && block.Rotation && block.Images[size_t(direction - 1)];
  const QImage &image = rotates ? *block.Images[size_t(direction - 1)] : *block.Images[0];
  const QRect target = ToPixelRect(SymbolTopLeft(block, direction, endPoint), block.Width, block.Height, origin, zoom);
  if (Outside(target, CanvasClipRect(canvas)))
    return;
  const int32_t pen = ScreenPenColour(header, selected);
  // Paper 0 changes nothing under exclusive-or, so only the symbol's ink touches the canvas.
  DrawImageWith(canvas, target, ColouredSymbolImage(image, pen, 0), TRasterOp::SrcInvert);
  if (!block.WipeLine || direction < 1 || direction > 4)
    return;
  // The vector from the end point to the opposite attachment, found as the difference between
  // opposite offsets. For direction 1 with AttachY[0] 0 and AttachY[2] -20 it is (0, 20), straight
  // across a 20 high symbol.
  const std::array<QPoint, 4> across = {QPoint(0, block.AttachY[0] - block.AttachY[2]),
                                        QPoint(block.AttachX[1] - block.AttachX[3], 0),
                                        QPoint(0, block.AttachY[2] - block.AttachY[0]),
                                        QPoint(block.AttachX[3] - block.AttachX[1], 0)};
  TCanvasState keep(canvas);
  ScreenMode(canvas);
  SetPen(canvas, pen, RoundHalfEven(zoom));
  // Exclusive-or with the element's pen cancels a line of the same colour and width already drawn
  // along this path, so that line no longer shows through the symbol.
  canvas.drawLine(ToPixel(endPoint, origin, zoom), ToPixel(endPoint + across[size_t(direction - 1)], origin, zoom));
}

// The image is copied with white paper, covering anything printed earlier inside its rectangle, so
// no wiping line is needed as on screen. The element's lines should therefore be printed first
// where they run under the symbol.
void TElement::PrintSymbolImage(const TConnectionBlockRec &block, int direction, bool black,
                                const TElementHeaderRec &header, const QPoint &origin, const QPoint &endPoint,
                                double zoom, QPainter &canvas, const TDrawElementRec &rec) {
  if (!block.Images[0])
    return;
  const bool rotates = direction >= 1 && direction <= 4 && block.Rotation && block.Images[size_t(direction - 1)];
  const QImage &image = rotates ? *block.Images[size_t(direction - 1)] : *block.Images[0];
  const QRect target = ToPixelRect(SymbolTopLeft(block, direction, endPoint), block.Width, block.Height, origin, zoom);
  const int32_t ink = black ? 0 : GetElementColour(header);
  DrawImageWith(canvas, target, ColouredSymbolImage(image, ink, 0xFFFFFF), TRasterOp::SrcCopy);
}

// A filled box in the symbol's place, drawn by exclusive-or, so it too disappears when drawn again
// with the same selection.
void TElement::DrawSymbolBox(const TConnectionBlockRec &block, int direction, bool selected,
                             const TElementHeaderRec &header, const QPoint &origin, const QPoint &endPoint,
                             double zoom, QPainter &canvas) {
  const QRect target = ToPixelRect(SymbolTopLeft(block, direction, endPoint), block.Width, block.Height, origin, zoom);
  if (target.isEmpty() || Outside(target, CanvasClipRect(canvas)))
    return;
  TCanvasState keep(canvas);
  ScreenMode(canvas);
  canvas.fillRect(target, ColourOf(ScreenPenColour(header, selected)));
}

void TElement::PrintSymbolBox(const TConnectionBlockRec &block, int direction, bool black,
                              const TElementHeaderRec &header, const QPoint &origin, const QPoint &endPoint,
                              double zoom, QPainter &canvas) {
  const QRect target = ToPixelRect(SymbolTopLeft(block, direction, endPoint), block.Width, block.Height, origin, zoom);
  TCanvasState keep(canvas);
  // On white paper AND yields the ink itself; over earlier print it can only darken.
  canvas.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  canvas.fillRect(target, ColourOf(black ? 0 : GetElementColour(header)));
}

// Draws one of up to three groups of result lines, numbered from 1, each line as its own bitmap
// below the last. The number selects both the texts and their position.
void TElement::DrawResultLabels(const TDrawElementRec &rec, const TElementHeaderRec &header, bool selected,
                                int label, const QPoint &origin, double zoom, QPainter &canvas) {
  if (label < 1 || label > 3 || header.ResultLineCount == 0 || header.ResultsHidden ||
      !header.ResultTexts[size_t(label - 1)])
    return;
  const QStringList &lines = *header.ResultTexts[size_t(label - 1)];
  QPoint at = ToPixel(QPoint(rec.ResX[size_t(label - 1)], rec.ResY[size_t(label - 1)]), origin, zoom);
  const QRect clip = CanvasClipRect(canvas);
  if (at.x() > clip.right() || at.y() > clip.bottom() || !LabelLargeEnough(zoom))
    return;
  const QFont font = CurrentLabelFont(zoom);
  // The same rule as in ScreenLabelColour, but the greyed-out and overload colours apply unless
  // the header's own colour equals the background.
  const int32_t textColour = selected                                    ? 0xFFFFFF
                             : (header.Colour & 0xFFFFFF) == Background() ? header.Colour
                                                                          : (GetElementColour(header) ^ Background());
  const int height = QFontMetrics(font).height();
  // The header's count and the list may differ in length; the smaller one keeps the index inside
  // the list.
  const int count = std::min<int>(header.ResultLineCount, int(lines.size()));
  // The step down is in the loop header, so a line skipped for lying left of the clip still takes
  // up its row.
  for (int i = 0; i < count && at.y() <= clip.bottom(); ++i, at.ry() += height) {
    const QImage text = TextBitmap(lines[i], font, textColour, 0);
    if (at.x() + text.width() < clip.left())
      continue;
    DrawImageWith(canvas, QRect(at, text.size()), text, TRasterOp::SrcInvert);
  }
}

// Prints one result group either as real text or as bitmaps combined with the operation given.
// Both ways start at the same pixel, but the smallest label size applies to bitmaps alone.
void TElement::PrintResultLabels(const TDrawElementRec &rec, const TElementHeaderRec &header, TRasterOp op,
                                 bool black, int label, const QPoint &origin, double zoom, QPainter &canvas) {
  if (label < 1 || label > 3 || header.ResultLineCount == 0 || header.ResultsHidden ||
      !header.ResultTexts[size_t(label - 1)])
    return;
  if (header.ResultLineCount > MaxPrintedResultLines) {
    ShowInfoMessage(QStringLiteral("Number of results passed to PrintResults = %1 Typecode %2")
                        .arg(header.ResultLineCount)
                        .arg(rec.Typecode));
    return;
  }
  const QStringList &lines = *header.ResultTexts[size_t(label - 1)];
  const int count = std::min<int>(header.ResultLineCount, int(lines.size()));
  QPoint at = ToPixel(QPoint(rec.ResX[size_t(label - 1)], rec.ResY[size_t(label - 1)]), origin, zoom);
  const TElementDrawState &state = ElementDrawState();
  if (state.PrintUsingVectors) {
    // Declared inside the branch, so font and pen are restored when the vector text is done.
    TCanvasState keep(canvas);
    SetScaledLabelFont(canvas, state.LabelFontName, state.LabelFontSize, zoom, state.LabelFontStyle,
                       black ? 0 : GetElementColour(header));
    const QFontMetrics metrics = canvas.fontMetrics();
    for (int i = 0; i < count; ++i, at.ry() += metrics.height())
      canvas.drawText(at + QPoint(0, metrics.ascent()), lines[i]);
    return;
  }
  if (!LabelLargeEnough(zoom))
    return;
  const QFont font = CurrentLabelFont(zoom);
  for (int i = 0; i < count; ++i) {
    const QImage text = TextBitmap(lines[i], font, black ? 0 : header.Colour, 0xFFFFFF);
    DrawImageWith(canvas, QRect(at, text.size()), text, op);
    at.ry() += text.height();
  }
}

void TElement::DrawSelectionCross(const TDrawElementRec &rec, const TElementHeaderRec &header,
                                  const QPoint &origin, double zoom, QPainter &canvas) {
  TCanvasState keep(canvas);
  ScreenMode(canvas);
  // The width is one pixel at any zoom, while the arms, 3 units each way from the symbol's centre,
  // scale with the diagram.
  SetPen(canvas, ScreenPenColour(header, false), 1);
  const QPoint centre(rec.SymbolX, rec.SymbolY);
  canvas.drawLine(ToPixel(centre + QPoint(-3, -3), origin, zoom), ToPixel(centre + QPoint(3, 3), origin, zoom));
  canvas.drawLine(ToPixel(centre + QPoint(3, -3), origin, zoom), ToPixel(centre + QPoint(-3, 3), origin, zoom));
}

void TElement::DrawWithstandSymbol(const TDrawElementRec &rec, const TElementHeaderRec &header, TRasterOp op,
                                   const QImage &image, const QPoint &origin, double zoom, QPainter &canvas) {
  if (!rec.Withstand || !header.WithstandSymbolShown || zoom <= ZoomDetailThreshold || image.isNull())
    return;
  const QImage &marker = DocMarkerImage();
  // When the document marker is shown, this symbol moves down past it by its height and one unit.
  // With a 16 by 16 marker and ResX 200, ResY 50, the top-left becomes (178, 67). The offset uses
  // the screen marker's size for print too.
  const int below = DocMarkerShown(rec, header) ? marker.height() + 1 : 0;
  const QRect target =
      DecorationRect(QPoint(rec.ResX[0] - marker.width() - 6, rec.ResY[0] + below), image, origin, zoom);
  if (ElementDrawState().Clipping && Outside(target, CanvasClipRect(canvas)))
    return;
  DrawImageWith(canvas, target, image, op);
}

void TElement::DrawMarkerSymbol(const TDrawElementRec &rec, const TElementHeaderRec &header,
                                const TConnectionBlockRec &block, const QPoint &origin, double zoom,
                                QPainter &canvas) {
  const QImage &image = MarkerSymbolImage();
  if (!(header.DisplayFlags & dfMarker) || image.isNull())
    return;
  // Exclusive-or with the untouched image, with no recolouring for the element's state or
  // selection.
  DrawImageWith(canvas, DecorationRect(GetDrawOffset(rec, block), image, origin, zoom), image, TRasterOp::SrcInvert);
}

// Draws two diagonals, 24 units wide and high, centred on the second draw offset, with a pen that
// scales with the zoom.
void TElement::DrawCross(const TDrawElementRec &rec, const TElementHeaderRec &header, const TConnectionBlockRec &block,
                         bool black, const QPoint &origin, double zoom, QPainter &canvas) {
  if (!(header.DisplayFlags & dfCross))
    return;
  const QPoint p = GetSecondDrawOffset(rec, block);
  TCanvasState keep(canvas);
  if (black) {
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    SetPen(canvas, 0x808080, RoundHalfEven(zoom * 4));
  } else {
    ScreenMode(canvas);
    // Mixed with the background beforehand, so on the plain window the cross shows the same
    // 0x808080 that the other branch paints directly.
    SetPen(canvas, Background() ^ 0x808080, RoundHalfEven(zoom * 4));
  }
  canvas.drawLine(ToPixel(p - QPoint(12, 12), origin, zoom), ToPixel(p + QPoint(12, 12), origin, zoom));
  canvas.drawLine(ToPixel(p + QPoint(12, -12), origin, zoom), ToPixel(p + QPoint(-12, 12), origin, zoom));
}

// Adds to crossings one entry for each section that has exactly one end on the page, giving the
// edge, the point on it and the element. Sides count clockwise from the top: 1 top, 2 right, 3
// bottom, 4 left. Existing entries are kept, so one list can gather several pages.
void TElement::OnPrintPage(const TDrawElementRec &rec, const THeaderCollection &headers, int page,
                           std::vector<TPageCrossingRec> &crossings, const QRect &pageRect) {
  const int32_t tc = rec.Typecode;
  const bool kind = tc == tcLine || tc == tcCable || tc == tcBusSection || tc == tcSeriesElement || IsWinding(tc);
  if (!kind || !rec.PointList)
    return;
  const TElementHeaderRec *header = headers.FindElement(tc, rec.SeqNo);
  // The page holds its left and top edges, not its right and bottom ones.
  const int left = pageRect.left(), top = pageRect.top();
  // Computed from the size because QRect::right() and bottom() give the last pixel inside, one
  // less than the edge wanted here.
  const int right = left + pageRect.width(), bottom = top + pageRect.height();
  const auto inside = [&](const QPoint &p) { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; };
  for (int k = 1; k <= DrawnLineSections(rec); ++k) {
    const QPoint &a = PointAt(rec, k - 1), &b = PointAt(rec, k);
    // Both ends inside, or both outside, give no entry; this includes a section that passes right
    // over the page.
    if (inside(a) == inside(b))
      continue;
    // The inner and outer ends decide which edge is crossed, while the interpolation below works
    // from a and b in their stored order.
    const QPoint &in = inside(a) ? a : b, &out = inside(a) ? b : a;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    TPageCrossingRec crossing;
    const auto acrossSide = [&] {
      crossing.Side = in.x() < out.x() ? 2 : 4;
      crossing.X = crossing.Side == 2 ? right : left;
      crossing.Y = RoundHalfEven(a.y() + (crossing.X - a.x()) * dy / dx);
    };
    const auto acrossTopOrBottom = [&] {
      crossing.Side = in.y() < out.y() ? 3 : 1;
      crossing.Y = crossing.Side == 3 ? bottom : top;
      crossing.X = RoundHalfEven(a.x() + (crossing.Y - a.y()) * dx / dy);
    };
    // A slanting segment may leave through the other kind of side than its slope suggests; the
    // crossing is then taken where it really leaves, never off the page's edge.
    if (std::abs(dy) < std::abs(dx)) {
      // On a page 1000 by 700 from (0, 0), a section from (900, 650) to (1100, 800) meets the
      // right side at Y 725, below the page. The bottom is then taken instead: Y 700 and X 967.
      // Neither division meets zero, as each formula runs only where its divisor has been shown to
      // differ from zero.
      acrossSide();
      if (crossing.Y < top || crossing.Y > bottom)
        acrossTopOrBottom();
    } else {
      acrossTopOrBottom();
      if (crossing.X < left || crossing.X > right)
        acrossSide();
    }
    crossing.Typecode = tc;
    crossing.SeqNo = rec.SeqNo;
    // The index of the section's later point, whichever end is on the page.
    crossing.PointIndex = k;
    crossing.Colour = header ? header->Colour : 0;
    crossing.Page = uint8_t(page);
    crossings.push_back(crossing);
  }
}

// The marker is 7 units square and starts 3 before the point, so at zoom 1 it covers one point and
// 3 pixels on each side. Being exclusive-ored, it is removed by drawing it again.
void TElement::DrawLineMarker(const QPoint &point, const QPoint &origin, double zoom, QPainter &canvas) {
  const int size = RoundHalfEven(7 * zoom);
  DrawImageWith(canvas, QRect(ToPixel(point - QPoint(3, 3), origin, zoom), QSize(size, size)), SelectionMarker(),
                TRasterOp::SrcInvert);
}

void TElement::DrawSymbolMarkers(const TConnectionBlockRec &block, int direction, const QPoint &origin,
                                 const QPoint &endPoint, double zoom, QPainter &canvas) {
  const QPoint tl = SymbolTopLeft(block, direction, endPoint);
  for (const QPoint &corner : {tl, tl + QPoint(block.Width, 0), tl + QPoint(0, block.Height),
                               tl + QPoint(block.Width, block.Height)})
    DrawLineMarker(corner, origin, zoom, canvas);
}

// Puts a marker on every point of the element's line, then leaves the rest to DrawExtraMarkers. It
// reports a missing key, drawn record or header to the monitor and returns without drawing; a
// standard exception becomes an error message, so none reaches the caller.
void TElement::Select(const TElementKeyRec *key, const TDrawRecordCollection &drawn, const QPoint &origin,
                      double zoom, QPainter &canvas, const THeaderCollection &headers) {
  if (!key) {
    KavroMonitor().SendString(QStringLiteral("TElement.Select: ASelection is Nil."), 0);
    return;
  }
  const QString what = QStringLiteral("Typecode = %1 SeqNo = %2").arg(key->Typecode).arg(key->SeqNo);
  try {
    const TDrawElementRec *rec = drawn.FindElement(key->Typecode, key->SeqNo);
    if (!rec) {
      KavroMonitor().SendString(QStringLiteral("TElement.Select: Unable to locate NetElement: ") + what, 0);
      return;
    }
    const TElementHeaderRec *header = headers.FindElement(key->Typecode, key->SeqNo);
    if (!header) {
      KavroMonitor().SendString(QStringLiteral("TElement.Select: Unable to locate WinElement: ") + what, 0);
      return;
    }
    if (rec->PointList)
      for (int k = 0; k <= DrawnLineSections(*rec); ++k)
        DrawLineMarker(PointAt(*rec, k), origin, zoom, canvas);
    DrawExtraMarkers(*rec, *header, drawn, headers, origin, zoom, canvas);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TElement.Select"), QStringLiteral("Error selecting element: ") + what,
                         QString::fromUtf8(e.what()));
  }
}

// Repeats the unselected drawing on the overview with its own origin and zoom. A missing overview,
// or one without a canvas, is simply passed over. Values that drawing stores in the record end up
// being those of the last canvas drawn.
void TElement::DrawOnBoth(TDrawElementRec &rec, const TElementHeaderRec &header, const TCanvasView *overview,
                          const QPoint &origin, double zoom, QPainter &canvas) {
  DrawElement(rec, header, false, origin, zoom, canvas);
  if (overview && overview->Canvas)
    DrawElement(rec, header, false, overview->Origin, overview->Zoom, *overview->Canvas);
}

// These accessors dereference their pointers unchecked, so the images must be in place before
// anything is drawn with them.
const QImage &TElement::DocMarkerPrintImage() const { return *FDocMarkerPrintImage; }
const QImage &TElement::WithstandPrintImage() const { return *FWithstandPrintImage; }
const QImage &TElement::BlackGlyph() const { return *FBlackGlyph; }
const QImage &TElement::RedGlyph() const { return *FRedGlyph; }
const QImage &TElement::InverseGlyph() const { return *FInverseGlyph; }
const QImage &TElement::SelectionMarker() const { return *FSelectionMarker; }

// Holds the stored count between 0 and MaxLineSections. The fixed pixel arrays depend on the upper
// limit; with a count of 0 loops over the points still read point 0, so a point list must hold at
// least one.
int DrawnLineSections(const TDrawElementRec &rec) { return std::clamp(rec.LineSections, 0, MaxLineSections); }

namespace {

// The neutral-earthing templates: points in units along the axis (x) and across it (y).
constexpr std::array<QPoint, 7> NeutralImpedanceTemplate = {
    {{0, 0}, {5, 0}, {5, -3}, {5, 3}, {23, 3}, {23, -3}, {5, -3}}};
// Read in pairs, each a separate line: the lead, then three bars across the axis that get shorter
// with distance.
constexpr std::array<QPoint, 8> NeutralEarthTemplate = {
    {{0, 0}, {4, 0}, {4, -5}, {4, 6}, {7, -3}, {7, 4}, {10, -1}, {10, 2}}};
// Must equal the rectangle's far edge in NeutralImpedanceTemplate, since the earth symbol is
// attached there.
constexpr int NeutralImpedanceLength = 23;

// Turns a template point to the wanted axis. The start is already in pixels, so only the offsets
// are scaled. With start (100, 100), axis Up and zoom 2, template point (4, -5) lands on (110,
// 92).
QPoint NeutralTemplatePoint(const QPoint &start, TEarthAxis axis, const QPoint &p, double zoom) {
  const auto z = [zoom](int v) { return RoundHalfEven(zoom * v); };
  switch (axis) {
  case TEarthAxis::Right: return {start.x() + z(p.x()), start.y() + z(p.y())};
  case TEarthAxis::Left: return {start.x() - z(p.x()), start.y() + z(p.y())};
  case TEarthAxis::Down: return {start.x() + z(p.y()), start.y() + z(p.x())};
  case TEarthAxis::Up: break;
  }
  return {start.x() - z(p.y()), start.y() - z(p.x())};
}

} // namespace

// Draws with whatever pen and mode the canvas has, and returns the pixel where the earth part
// begins. That is the start itself, or the far side of the impedance: from (100, 50) to the right
// at zoom 1 it returns (123, 50).
QPoint DrawNeutralEarthSymbol(QPainter &canvas, const QPoint &start, TEarthAxis axis, bool impedance, double zoom) {
  const auto at = [&](const QPoint &from, const QPoint &p) { return NeutralTemplatePoint(from, axis, p, zoom); };
  QPoint earth = start;
  if (impedance) {
    canvas.drawLine(at(start, NeutralImpedanceTemplate[0]), at(start, NeutralImpedanceTemplate[1]));
    // Starts at the third point, since the second ends the lead and is not a corner; the four
    // lines from there close the rectangle.
    for (size_t i = 2; i + 1 < NeutralImpedanceTemplate.size(); ++i)
      canvas.drawLine(at(start, NeutralImpedanceTemplate[i]), at(start, NeutralImpedanceTemplate[i + 1]));
    earth = at(start, QPoint(NeutralImpedanceLength, 0));
  }
  // Steps by two because the template holds separate pairs; stepping by one would join the bars to
  // each other.
  for (size_t i = 0; i + 1 < NeutralEarthTemplate.size(); i += 2)
    canvas.drawLine(at(earth, NeutralEarthTemplate[i]), at(earth, NeutralEarthTemplate[i + 1]));
  return earth;
}
