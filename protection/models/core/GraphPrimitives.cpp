/*
 * Draws the boxes' decorations on a graph (border, shadow, leader line with its end symbol) and
 * handles dragging of boxes and line ends. TRectLine::Draw also works out the start point, handle,
 * hit rectangle and slope that the mouse methods read, so a line must be drawn before it can be
 * hit or dragged. TpgLine and TpgBox hold their places as graph values and turn them to and from
 * pixels through functions given by the owner. A drag runs StartMove, MoveTo for each step, then
 * EndMove or CancelMove.
 */
#include "protection/models/core/GraphPrimitives.h"

#include "foundation/BlobRoutines.h"
#include "platform/base/Exception.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

QColor GraphDrawColour(TColor colour, bool monochrome) {
  return ColourToQColor(monochrome ? ColourToGrey(colour) : colour);
}

// A pen of the canvas's own kind with another colour and width.
void GraphSetPen(QPainter &canvas, const QColor &colour, int width) {
  // Starting from a copy keeps the canvas pen's cap and join styles.
  QPen pen = canvas.pen();
  pen.setStyle(Qt::SolidLine);
  pen.setColor(colour);
  pen.setWidth(width);
  canvas.setPen(pen);
}

// The rectangle a Windows drawing call fills between (left, top) and (right, bottom), right
// and bottom edges left out, as Qt's outlined shapes take it.
QRect GraphOutlineRect(int left, int top, int right, int bottom) {
  // Qt's one-pixel outline covers one pixel more than the rectangle's width. From 7 to 13 the
  // width passed is 5, and the outline covers pixels 7 to 12.
  return QRect(left, top, right - left - 1, bottom - top - 1);
}

} // namespace

// In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
int GraphScaled(double value, double scale) { return int(std::lrint(value * scale)); }

// Going through the setter fills HalfAngle, which would otherwise stay 0 beside an Angle of 30.
TqvArrow::TqvArrow() { SetAngle(30); }

void TqvArrow::SetAngle(double degrees) {
  Angle = std::clamp(degrees, 30.0, 90.0);
  // Half the angle, in radians: 60 degrees gives pi / 6. The clamp keeps it at pi / 4 or less, so
  // Corners never divides by a cosine near zero.
  HalfAngle = Angle * std::numbers::pi / 360;
}

void TqvArrow::SetLength(double length) { Length = std::max(length, 5.0); }

void TqvArrow::SetPoints(int startX, int startY, int endX, int endY) {
  StartX = startX;
  StartY = startY;
  EndX = endX;
  EndY = endY;
  PointsSet = true;
}

void TqvArrow::Corners(double scale, int &x1, int &y1, int &x2, int &y2) const {
  // The length of a side from tip to back corner, longer than Length because the side is slanted.
  // With an angle of 90, Length 10 and scale 1 it is about 14.14, and a line running right gets
  // corners 10 pixels behind the tip and 10 above and below it.
  const double reach = Length * scale / std::cos(HalfAngle);
  // A line of no length has no direction; its head points up the screen.
  const double beta =
      StartX == EndX && StartY == EndY ? -std::numbers::pi / 2 : std::atan2(double(EndY - StartY), double(EndX - StartX));
  x1 = EndX - int(std::lrint(reach * std::cos(beta - HalfAngle)));
  y1 = EndY - int(std::lrint(reach * std::sin(beta - HalfAngle)));
  x2 = EndX - int(std::lrint(reach * std::cos(beta + HalfAngle)));
  y2 = EndY - int(std::lrint(reach * std::sin(beta + HalfAngle)));
}

void TqvArrow::Draw(QPainter &canvas, bool monochrome, double scale) const {
  if (!PointsSet)
    return;
  int x1, y1, x2, y2;
  Corners(scale, x1, y1, x2, y2);
  const QColor colour = GraphDrawColour(Colour, monochrome);
  GraphSetPen(canvas, colour, canvas.pen().width());
  // An open head covers what lies beneath with white.
  canvas.setBrush(QBrush(Filled ? colour : QColor(Qt::white), Qt::SolidPattern));
  const QPoint points[3] = {{EndX, EndY}, {x1, y1}, {x2, y2}};
  canvas.drawPolygon(points, 3);
}

// The setters bring the arrow's angle, fill and length and HalfSize into step with the style and
// size.
TqvLineEnd::TqvLineEnd() {
  SetStyle(3);
  SetSize(0);
}

void TqvLineEnd::SetStyle(quint8 style) {
  Style = style;
  if (style >= 1 && style <= 6) {
    static constexpr double angles[3] = {90, 30, 60};
    // Each angle serves a filled and an open style: style 4 gives index 1, so 30 degrees, and is
    // open. Other styles leave the arrow's angle and fill alone, as Draw does not use the arrow
    // for them.
    Arrow.SetAngle(angles[(style - 1) / 2]);
    Arrow.Filled = style % 2 == 1;
  }
  UpdateArrowLength();
}

void TqvLineEnd::SetSize(quint8 size) {
  Size = size;
  // Any size above 1 counts as the largest, here and in UpdateArrowLength, while Size keeps the
  // number given.
  HalfSize = size == 0 ? 3 : size == 1 ? 5 : 7;
  UpdateArrowLength();
}

// Rows go by size, columns by the style's angle (90, 30, 60), so both setters must call this.
// Style 3 with size 1 gives 15; the 4 in the first row becomes 5 through SetLength's lower limit.
void TqvLineEnd::UpdateArrowLength() {
  static constexpr int lengths[3][3] = {{4, 9, 6}, {8, 15, 10}, {12, 20, 15}};
  const int row = std::min<int>(Size, 2);
  const int column = Style == 1 || Style == 2 ? 0 : Style == 3 || Style == 4 ? 1 : 2;
  Arrow.SetLength(lengths[row][column]);
}

void TqvLineEnd::SetColour(TColor colour) {
  Colour = colour;
  Arrow.Colour = colour;
}

void TqvLineEnd::SetPoints(int startX, int startY, int endX, int endY) {
  StartX = startX;
  StartY = startY;
  EndX = endX;
  EndY = endY;
  // The arrow keeps its own copy of the points and draws from that, not from the fields above.
  Arrow.SetPoints(startX, startY, endX, endY);
}

// Copying through the setters also updates HalfSize and the arrow.
void TqvLineEnd::Assign(const TqvLineEnd &other) {
  SetPoints(other.StartX, other.StartY, other.EndX, other.EndY);
  SetColour(other.Colour);
  SetStyle(other.Style);
  SetSize(other.Size);
}

void TqvLineEnd::Draw(QPainter &canvas, bool monochrome, double scale) const {
  if (Style == 0)
    return;
  const QColor colour = GraphDrawColour(Colour, monochrome);
  GraphSetPen(canvas, colour, 1);
  if (Style <= 6) {
    Arrow.Draw(canvas, monochrome, scale);
    return;
  }
  // The far edges take one more than the near ones because they are left out of the drawing. With
  // HalfSize 3 at scale 1 the symbol covers x - 3 to x + 3, so it is centred on the end point.
  const int h = GraphScaled(HalfSize, scale);
  const int h1 = GraphScaled(HalfSize + 1, scale);
  const int x = EndX, y = EndY;
  const bool filled = Style % 2 == 1;
  canvas.setBrush(QBrush(filled ? colour : QColor(Qt::white), Qt::SolidPattern));
  if (Style <= 8) {
    canvas.drawEllipse(GraphOutlineRect(x - h, y - h, x + h1, y + h1));
  } else if (Style <= 10) {
    canvas.drawRect(GraphOutlineRect(x - h, y - h, x + h1, y + h1));
  } else {
    const QPoint diamond[4] = {{x - h, y}, {x, y - h}, {x + h, y}, {x, y + h}};
    canvas.drawPolygon(diamond, 4);
  }
}

void TRectAttribute::Assign(const TRectAttribute &other) {
  Width = other.Width;
  Visible = other.Visible;
  // The virtual setter lets TRectLine pass the colour on to its end symbol.
  SetColour(other.Colour);
}

void TRectAttribute::LoadFromBlob(const QByteArray &blob, int &offset) {
  int32_t version = 0;
  // When the tag does not match, the fields keep their present values.
  if (!ReadBlobTag(blob, Name(), version, offset))
    return;
  int32_t width = 0, colour = 0;
  quint8 visible = 0;
  ReadBlobBytesAdvance(blob, &width, 4, offset);
  ReadBlobBytesAdvance(blob, &colour, 4, offset);
  ReadBlobBytesAdvance(blob, &visible, 1, offset);
  Width = width;
  // Set directly, not through SetColour; TRectLine::LoadExtra hands the colour to its end symbol
  // afterwards.
  Colour = colour;
  Visible = visible != 0;
  LoadExtra(blob, offset);
}

// Width, colour and visibility take nine bytes after the tag, then the subclass's own fields
// follow. LoadFromBlob reads them in this same order, so the two must change together.
void TRectAttribute::SaveToBlob(QByteArray &blob, int &offset) const {
  WriteBlobTag(blob, Name(), 1, offset);
  const int32_t width = Width, colour = Colour;
  const quint8 visible = Visible ? 1 : 0;
  WriteBlobBytesAdvance(blob, &width, 4, offset);
  WriteBlobBytesAdvance(blob, &colour, 4, offset);
  WriteBlobBytesAdvance(blob, &visible, 1, offset);
  SaveExtra(blob, offset);
}

TRectBorder::TRectBorder() {
  Width = 1;
  Colour = clBlack;
}

void TRectBorder::Draw(const TGraphRect &rect, QPainter &canvas, bool monochrome, double scale) {
  if (!Visible)
    return;
  const QPen previous = canvas.pen();
  // The mitre join keeps the corners square for wide borders. A width that scales to 0 still
  // shows, as Qt draws such a pen one pixel wide.
  canvas.setPen(QPen(GraphDrawColour(monochrome ? Colour : ColourToRGBValue(Colour), monochrome),
                     GraphScaled(Width, scale), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  const QPoint corners[4] = {{rect.Left, rect.Top}, {rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left, rect.Bottom}};
  canvas.drawPolygon(corners, 4);
  canvas.setPen(previous);
}

TRectShadow::TRectShadow() {
  Width = 4;
  Colour = clBtnShadow;
  Visible = false;
}

void TRectShadow::Draw(const TGraphRect &rect, QPainter &canvas, bool monochrome, double scale) {
  if (!Visible)
    return;
  // The shadow is a full rectangle of the box's size moved right and down, so the box has to be
  // painted over it afterwards.
  const int offset = GraphScaled(Width, scale);
  // fillRect leaves the canvas's brush as it was.
  canvas.fillRect(QRect(rect.Left + offset, rect.Top + offset, rect.Right - rect.Left, rect.Bottom - rect.Top),
                  ColourToQColor(Colour));
}

TRectLine::TRectLine() {
  Width = 1;
  Colour = clBlack;
  Visible = false;
  LineEnd.SetStyle(0);
  // Negative coordinates mark an end not yet placed, which IsEndRefused refuses.
  LineEnd.SetPoints(-1, -1, -1, -1);
}

void TRectLine::SetColour(TColor colour) {
  TRectAttribute::SetColour(colour);
  LineEnd.SetColour(colour);
}

void TRectLine::Assign(const TRectAttribute &other) {
  const auto *line = dynamic_cast<const TRectLine *>(&other);
  if (!line)
    throw Exception(QStringLiteral("TRectLine.Assign: ARectAttribute must be a TRectLine"));
  TRectAttribute::Assign(other);
  LineEnd.Assign(line->LineEnd);
  // LineEnd.Assign has just copied the other symbol's own colour; this puts the symbol back to the
  // line's colour.
  LineEnd.SetColour(Colour);
}

void TRectLine::Draw(const TGraphRect &rect, QPainter &canvas, bool monochrome, double scale) {
  if (!Visible)
    return;
  // The start follows the box on each visible draw; for edges 10 and 31 the centre is 20.
  StartX = rect.Left + (rect.Right - rect.Left) / 2;
  StartY = rect.Top + (rect.Bottom - rect.Top) / 2;
  const int endX = LineEnd.EndX, endY = LineEnd.EndY;
  GraphSetPen(canvas, GraphDrawColour(Colour, monochrome), GraphScaled(Width, scale));
  canvas.drawLine(StartX, StartY, endX, endY);
  // MoveTo and TpgLine's setters write the end fields directly, so the arrow only learns the new
  // end here.
  LineEnd.SetPoints(StartX, StartY, endX, endY);
  LineEnd.Draw(canvas, monochrome, scale);
  EndHandle = {endX - 4, endY - 4, endX + 4, endY + 4};
  // The margin of two pixels gives a level or upright line an area that can be hit.
  HitRect = {std::min(StartX, endX) - 2, std::min(StartY, endY) - 2, std::max(StartX, endX) + 2,
             std::max(StartY, endY) + 2};
  // An upright line has no slope; HitTest answers for it before using these fields. From (10, 20)
  // to (30, 60) the slope is 2 and the intercept 0.
  if (endX != StartX) {
    Slope = double(StartY - endY) / double(StartX - endX);
    Intercept = StartY - StartX * Slope;
  }
}

bool TRectLine::IsEndRefused() const {
  if (LineEnd.EndX < 0 || LineEnd.EndY < 0)
    return true;
  // Without an EndCheck any end with no negative coordinate is accepted.
  return EndCheck && EndCheck();
}

bool TRectLine::HitTest(int x, int y) const {
  if (!Visible)
    return false;
  if (EndHandle.Contains(x, y))
    return true;
  if (!HitRect.Contains(x, y))
    return false;
  // For a level or upright line the hit rectangle is already a narrow band around it.
  if (LineEnd.EndX == StartX || LineEnd.EndY == StartY)
    return true;
  // The line's height at x, with a small tolerance: with slope 2 and intercept 0, x = 20 gives 40,
  // and y from 38 to 41 hits.
  const int yl = int(std::lrint(x * Slope + Intercept));
  return TGraphRect{x - 2, yl - 2, x + 2, yl + 2}.Contains(x, y);
}

// The results are TGraphCursor numbers: 12 while the dragged end would be refused, 11 while it is
// acceptable, 6 over the handle and 5 elsewhere.
int TRectLine::GetCursor(int x, int y) const {
  if (!Visible)
    return 0;
  if (Moving)
    return IsEndRefused() ? 12 : 11;
  return EndHandle.Contains(x, y) ? 6 : 5;
}

bool TRectLine::StartMove(int x, int y) {
  if (!Visible || !EndHandle.Contains(x, y))
    return false;
  // Kept for CancelMove, and for EndMove when the new end is refused.
  SavedEndX = LineEnd.EndX;
  SavedEndY = LineEnd.EndY;
  LastX = x;
  LastY = y;
  Moving = true;
  return true;
}

void TRectLine::MoveTo(int x, int y) {
  // Moving by the step since the last mouse position keeps the end at the same distance from the
  // pointer as when it was grabbed.
  LineEnd.EndX += x - LastX;
  LineEnd.EndY += y - LastY;
  LastX = x;
  LastY = y;
}

void TRectLine::EndMove(int x, int y) {
  Moving = false;
  if (IsEndRefused()) {
    LineEnd.EndX = SavedEndX;
    LineEnd.EndY = SavedEndY;
  }
}

void TRectLine::CancelMove() {
  LineEnd.EndX = SavedEndX;
  LineEnd.EndY = SavedEndY;
  Moving = false;
}

void TRectLine::LoadExtra(const QByteArray &blob, int &offset) {
  int32_t endX = 0, endY = 0;
  quint8 size = 0, style = 0;
  ReadBlobBytesAdvance(blob, &endX, 4, offset);
  ReadBlobBytesAdvance(blob, &endY, 4, offset);
  ReadBlobBytesAdvance(blob, &size, 1, offset);
  ReadBlobBytesAdvance(blob, &style, 1, offset);
  // The start is not stored in the blob, since Draw takes it from the box; only the end is
  // replaced here.
  LineEnd.SetPoints(LineEnd.StartX, LineEnd.StartY, endX, endY);
  LineEnd.SetSize(size);
  LineEnd.SetStyle(style);
  LineEnd.SetColour(Colour);
}

void TRectLine::SaveExtra(QByteArray &blob, int &offset) const {
  const int32_t endX = LineEnd.EndX, endY = LineEnd.EndY;
  const quint8 size = LineEnd.Size, style = LineEnd.Style;
  WriteBlobBytesAdvance(blob, &endX, 4, offset);
  WriteBlobBytesAdvance(blob, &endY, 4, offset);
  WriteBlobBytesAdvance(blob, &size, 1, offset);
  WriteBlobBytesAdvance(blob, &style, 1, offset);
}

// Copies the end as pixels and as graph values. The owner's functions and Unresolved are not
// copied, so the target keeps its own.
void TpgLine::Assign(const TRectAttribute &other) {
  const auto *line = dynamic_cast<const TpgLine *>(&other);
  if (!line)
    throw Exception(QStringLiteral("TpgLine.Assign: ARectAttribute must be a TpgLine"));
  TRectLine::Assign(other);
  EndXValue = line->EndXValue;
  EndYValue = line->EndYValue;
}

void TpgLine::SetEndXValue(double value) {
  EndXValue = value;
  // Without a conversion function the value is still kept and the pixel stays as it was.
  if (ValueToXPixel)
    LineEnd.EndX = ValueToXPixel(value);
}

void TpgLine::SetEndYValue(double value) {
  EndYValue = value;
  if (ValueToYPixel)
    LineEnd.EndY = ValueToYPixel(value);
}

void TpgLine::Draw(const TGraphRect &rect, QPainter &canvas, bool monochrome, double scale) {
  const bool valuesSet = EndXValue > 0 && EndYValue > 0;
  // On the first draw, unset values are not converted, as they would overwrite the pixel end. An
  // end that is still refused is then placed by the owner.
  if (Unresolved) {
    if (valuesSet) {
      SetEndXValue(EndXValue);
      SetEndYValue(EndYValue);
    }
    if (IsEndRefused() && PlaceEnd)
      PlaceEnd();
    Unresolved = false;
  } else {
    // Later draws always derive the pixels from the values, which makes the end follow a change of
    // axes.
    SetEndXValue(EndXValue);
    SetEndYValue(EndYValue);
  }
  TRectLine::Draw(rect, canvas, monochrome, scale);
}

// Must follow each change of the pixel end by the mouse; otherwise the next Draw would put the end
// back where the old values place it.
void TpgLine::EndValuesFromPixel() {
  if (XPixelToValue)
    EndXValue = XPixelToValue(LineEnd.EndX);
  if (YPixelToValue)
    EndYValue = YPixelToValue(LineEnd.EndY);
}

void TpgLine::MoveTo(int x, int y) {
  TRectLine::MoveTo(x, y);
  EndValuesFromPixel();
}

void TpgLine::EndMove(int x, int y) {
  // The base call comes first because it may restore the saved end, and the values must be taken
  // from the final one.
  TRectLine::EndMove(x, y);
  EndValuesFromPixel();
}

void TpgLine::CancelMove() {
  TRectLine::CancelMove();
  EndValuesFromPixel();
}

void TpgLine::LoadExtra(const QByteArray &blob, int &offset) {
  // The two values follow the base class's fields in the blob, in the order SaveExtra writes them.
  TRectLine::LoadExtra(blob, offset);
  ReadBlobBytesAdvance(blob, &EndXValue, 8, offset);
  ReadBlobBytesAdvance(blob, &EndYValue, 8, offset);
}

void TpgLine::SaveExtra(QByteArray &blob, int &offset) const {
  TRectLine::SaveExtra(blob, offset);
  WriteBlobBytesAdvance(blob, &EndXValue, 8, offset);
  WriteBlobBytesAdvance(blob, &EndYValue, 8, offset);
}

// Drag state, selection and the owner's functions stay those of the target.
void TpgBox::Assign(const TpgBox &other) {
  BackgroundColour = other.BackgroundColour;
  Rect = other.Rect;
  Border.Assign(other.Border);
  Shadow.Assign(other.Shadow);
  Visible = other.Visible;
  XValue = other.XValue;
  YValue = other.YValue;
  PositionSet = other.PositionSet;
}

bool TpgBox::StartMove(int x, int y) {
  if (!Visible || !Rect.Contains(x, y))
    return false;
  LastX = x;
  LastY = y;
  // The graph values are saved, not the pixels, so CancelMove needs no conversion.
  SavedXValue = XValue;
  SavedYValue = YValue;
  Moving = true;
  return true;
}

void TpgBox::MoveTo(int x, int y) {
  // The anchor moves by the mouse step: with Rect.Top 50 and LastY 60, a y of 65 gives a top of
  // 55. Rect is read but not updated here, so it must be worked out again from the values before
  // the next move, or this step is lost. The conversion functions must be set.
  XValue = XPixelToValue(x + AnchorX() - LastX);
  YValue = YPixelToValue(y + Rect.Top - LastY);
  LastX = x;
  LastY = y;
}

void TpgBox::CancelMove() {
  XValue = SavedXValue;
  YValue = SavedYValue;
  Moving = false;
}

void TpgBox::EndMove() {
  Moving = false;
  KeepInside();
  Selected = true;
}

bool TpgBox::HitTest(int x, int y) const { return Visible && Rect.Contains(x, y); }

// The mouse position is not looked at; HitTest tells whether the pointer is over the box. During a
// drag, 12 shows that an edge lies outside the paint box and 11 that the box is wholly inside.
int TpgBox::GetCursor(int x, int y) const {
  if (!Moving)
    return 6;
  if (Rect.Left < 0 || Rect.Top < 0)
    return 12;
  return Rect.Right <= PaintBoxWidth() && Rect.Bottom <= PaintBoxHeight() ? 11 : 12;
}

void TpgBox::SetPosition(double xValue, double yValue) {
  XValue = xValue;
  YValue = yValue;
  PositionSet = true;
}

// The reverse of the usual direction: takes the values from a rectangle already known in pixels.
void TpgBox::PositionFromRect() {
  XValue = XPixelToValue(AnchorX());
  YValue = YPixelToValue(Rect.Top);
  PositionSet = true;
}

void TpgBox::KeepInside() {
  // The left edge is tested first, so a box that sticks out on both sides goes to the left limit;
  // the top edge has the same precedence below. Only the values change, and Rect follows when it
  // is next calculated.
  if (Rect.Left < 0)
    XValue = LeftLimitValue();
  else if (PaintBoxWidth() < Rect.Right)
    XValue = RightLimitValue();
  const int height = PaintBoxHeight();
  if (Rect.Top < 0)
    YValue = YPixelToValue(0);
  else if (height < Rect.Bottom)
    YValue = YPixelToValue(height + Rect.Top - Rect.Bottom);
}

void TpgBox::DrawHandle(QPainter &canvas, int x, int y, TColor colour) {
  canvas.fillRect(QRect(x - 3, y - 3, 6, 6), ColourToQColor(colour));
  const QPen previousPen = canvas.pen();
  const QBrush previousBrush = canvas.brush();
  canvas.setPen(QPen(Qt::black, 1));
  // Without this the outline would be filled with the canvas's brush and cover the handle's
  // colour.
  canvas.setBrush(Qt::NoBrush);
  canvas.drawRect(GraphOutlineRect(x - 3, y - 3, x + 3, y + 3));
  canvas.setPen(previousPen);
  canvas.setBrush(previousBrush);
}

// Takes the corners from Rect, which must be up to date. The handles have a fixed pixel size,
// whatever the drawing scale.
void TpgBox::DrawCornerHandles(QPainter &canvas) const {
  constexpr TColor handleGreen = 0x008000;
  DrawHandle(canvas, Rect.Right, Rect.Top, handleGreen);
  DrawHandle(canvas, Rect.Left, Rect.Top, handleGreen);
  DrawHandle(canvas, Rect.Left, Rect.Bottom, handleGreen);
  DrawHandle(canvas, Rect.Right, Rect.Bottom, handleGreen);
}
