/*
 * Places, draws, drags and stores a box of text lines together with its leader line. The x and y
 * values fix the top-right corner, and CalcRect turns them into the pixel rectangle that painting
 * and hit tests use, so Draw runs it before it paints. While the leader line is being dragged,
 * move calls go to it; otherwise they go to the base box. SaveToBlob and LoadFromBlob share one
 * field order and have to change together.
 */
#include "protection/models/core/InfoBox.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ProgramSettings.h"
#include "platform/base/Exception.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

const QString InfoBoxTag = QStringLiteral("TpgInfoBox");
const QString InfoBoxIdentityTag = QStringLiteral("TpgInfoBoxUniqueCode");

// Copies the value's raw memory, so sizeof(T) is the stored width; callers cast to the type the
// format needs.
template <typename T> void InfoBoxWrite(QByteArray &blob, const T &value, int &offset) {
  WriteBlobBytesAdvance(blob, &value, int(sizeof(T)), offset);
}

template <typename T> void InfoBoxRead(const QByteArray &blob, T &value, int &offset) {
  ReadBlobBytesAdvance(blob, &value, int(sizeof(T)), offset);
}

int InfoBoxTextHeight(const QPainter &canvas) { return QFontMetrics(canvas.font()).height(); }

} // namespace

TpgInfoBox::TpgInfoBox(int kind) : Font(QStringLiteral("Tahoma"), 7), Kind(kind) {}

// The line needs the same conversion as the box. It takes its copy first, because f cannot be
// relied on once it has been moved into the base.
void TpgInfoBox::SetValueToXPixel(TpgLine::TValueToPixel f) {
  Line.ValueToXPixel = f;
  TpgBox::SetValueToXPixel(std::move(f));
}

void TpgInfoBox::SetValueToYPixel(TpgLine::TValueToPixel f) {
  Line.ValueToYPixel = f;
  TpgBox::SetValueToYPixel(std::move(f));
}

void TpgInfoBox::SetXPixelToValue(TpgLine::TPixelToValue f) {
  Line.XPixelToValue = f;
  TpgBox::SetXPixelToValue(std::move(f));
}

void TpgInfoBox::SetYPixelToValue(TpgLine::TPixelToValue f) {
  Line.YPixelToValue = f;
  TpgBox::SetYPixelToValue(std::move(f));
}

// The box is anchored at its right edge, so its leftmost place has that edge one box width from
// pixel 0, which puts the left edge at 0.
double TpgInfoBox::LeftLimitValue() const { return XPixelToValue(Rect.Right - Rect.Left); }

double TpgInfoBox::RightLimitValue() const { return XPixelToValue(PaintBoxWidth()); }

void TpgInfoBox::Assign(const TpgBox &other) {
  // The type is tested before anything is copied, so a wrong source raises with the target
  // unchanged.
  const auto *box = dynamic_cast<const TpgInfoBox *>(&other);
  if (!box)
    throw Exception(QStringLiteral("TpgInfoBox.Assign: ApgBox type incorrect"));
  TpgBox::Assign(other);
  if (box->BoxNumber != KeepBoxNumber)
    BoxNumber = box->BoxNumber;
  Kind = box->Kind;
  Font = box->Font;
  FontColour = box->FontColour;
  Lines = box->Lines;
  Line.Assign(box->Line);
  Identity = box->Identity;
  FullText = box->FullText;
}

void TpgInfoBox::CancelMove() {
  if (Line.Moving)
    Line.CancelMove();
  else
    TpgBox::CancelMove();
}

void TpgInfoBox::EndMove() {
  if (Line.Moving) {
    Line.EndMove(LastX, LastY);
    // The box stays selected after a line drag, so Draw goes on showing the handles.
    Selected = true;
  } else {
    TpgBox::EndMove();
  }
}

void TpgInfoBox::MoveTo(int x, int y) {
  if (Line.Moving)
    Line.MoveTo(x, y);
  else
    TpgBox::MoveTo(x, y);
}

int TpgInfoBox::GetCursor(int x, int y) const {
  // A box drag in progress comes first, so the cursor does not change when the pointer crosses the
  // line.
  if (Moving)
    return TpgBox::GetCursor(x, y);
  if (Line.Moving || Line.HitTest(x, y))
    return Line.GetCursor(x, y);
  return 6;
}

bool TpgInfoBox::StartMove(int x, int y) {
  if (!Visible)
    return false;
  // Where line and box overlap, the line wins; if it refuses to start, the box itself is tried.
  if (Line.HitTest(x, y) && Line.StartMove(x, y))
    return true;
  return TpgBox::StartMove(x, y);
}

bool TpgInfoBox::HitTest(int x, int y) const { return Visible && (Rect.Contains(x, y) || Line.HitTest(x, y)); }

void TpgInfoBox::SetCurrentFactor(float factor) {
  // Scales by new over old: an end at 100 goes to 200 when the factor rises from 1 to 2. A zero or
  // negative factor on either side skips the scaling, which also keeps the division valid.
  if (factor > 0 && CurrentFactor > 0 && Line.EndXValue > 0)
    Line.EndXValue *= double(factor) / double(CurrentFactor);
  CurrentFactor = factor;
}

// Measures with the canvas's current font, so the caller must set that first. The box grows left
// and down from its anchor: with the corner at (200, 40), a widest line of 80, two lines of height
// 12 and a scaled padding of 10, Left is 110 and Bottom is 74.
void TpgInfoBox::CalcRect(QPainter &canvas, double scale) {
  const QFontMetrics metrics(canvas.font());
  const int h = InfoBoxTextHeight(canvas);
  int w = Lines.isEmpty() ? 50 : 0;
  for (const QString &line : Lines)
    w = std::max(w, metrics.horizontalAdvance(line));
  Rect.Right = ValueToXPixel(XValue);
  Rect.Top = ValueToYPixel(YValue);
  Rect.Left = Rect.Right - w - GraphScaled(10, scale);
  Rect.Bottom = Rect.Top + int(Lines.size()) * h + GraphScaled(10, scale);
}

void TpgInfoBox::Draw(QPainter &canvas, bool monochrome, double scale) {
  if (!Visible || !Shown)
    return;
  const QBrush previousBrush = canvas.brush();
  const QPen previousPen = canvas.pen();
  const QFont previousFont = canvas.font();
  QFont font = Font;
  font.setPointSizeF(Font.pointSizeF() * scale);
  // The scaled font must be on the canvas before CalcRect measures. OnRefresh also runs before it,
  // so the rectangle fits the refilled lines.
  canvas.setFont(font);
  if (OnRefresh)
    OnRefresh(*this);
  CalcRect(canvas, scale);
  // Shadow and leader line are painted before the fill, which then covers whatever part of them
  // lies inside the box.
  Shadow.Draw(Rect, canvas, monochrome, scale);
  Line.Draw(Rect, canvas, monochrome, scale);
  const TColor fill = monochrome ? ColourToGrey(BackgroundColour) : BackgroundColour;
  const QRect area(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
  canvas.setBrush(QBrush(ColourToQColor(fill), Qt::SolidPattern));
  canvas.fillRect(area, ColourToQColor(fill));
  TColor text = FontColour;
  // The contrast is taken against the fill after any greying, and this case goes before the
  // black-text setting.
  if (Kind == KindDiscrimination)
    text = ContrastingTextColour(fill);
  else if (ProgramSettings.InfoBoxTextBlack)
    text = clBlack;
  if (monochrome)
    text = ColourToGrey(text);
  Border.Draw(Rect, canvas, monochrome, scale);
  // Set after the border is drawn, so the text colour does not depend on the pen the border leaves
  // behind.
  canvas.setPen(ColourToQColor(text));
  const int h = InfoBoxTextHeight(canvas);
  const int ascent = QFontMetrics(canvas.font()).ascent();
  const int x = Rect.Left + GraphScaled(5, scale);
  int y = Rect.Top + GraphScaled(5, scale);
  for (const QString &line : Lines) {
    // Drawing text at a point puts the baseline there, so the ascent is added to the line's top.
    canvas.drawText(QPoint(x, y + ascent), line);
    y += h;
  }
  if (Selected || IsMoving()) {
    DrawCornerHandles(canvas);
    if (Line.Visible && !Line.IsEndRefused())
      DrawHandle(canvas, Line.LineEnd.EndX, Line.LineEnd.EndY, 0x008000);
  }
  canvas.setFont(previousFont);
  canvas.setPen(previousPen);
  canvas.setBrush(previousBrush);
}

// The order and widths of these writes are the stored format. Text lines, font, box number and
// current factor are not written here.
void TpgInfoBox::SaveToBlob(QByteArray &blob, int &offset) const {
  WriteBlobTag(blob, InfoBoxTag, 1, offset);
  WriteBlobTag(blob, InfoBoxIdentityTag, 1, offset);
  InfoBoxWrite(blob, Identity.Code1, offset);
  InfoBoxWrite(blob, Identity.Code2, offset);
  InfoBoxWrite(blob, Identity.Code3, offset);
  InfoBoxWrite(blob, quint8(Kind), offset);
  InfoBoxWrite(blob, int32_t(FontColour), offset);
  InfoBoxWrite(blob, quint8(Visible ? 1 : 0), offset);
  InfoBoxWrite(blob, int32_t(BackgroundColour), offset);
  InfoBoxWrite(blob, XValue, offset);
  InfoBoxWrite(blob, YValue, offset);
  InfoBoxWrite(blob, quint8(FullText ? 1 : 0), offset);
  Shadow.SaveToBlob(blob, offset);
  Border.SaveToBlob(blob, offset);
  Line.SaveToBlob(blob, offset);
}

// Reads in the order SaveToBlob writes. If the box's own tag is not found, it returns before any
// field is changed.
void TpgInfoBox::LoadFromBlob(const QByteArray &blob, int &offset) {
  int32_t version = 0;
  if (!ReadBlobTag(blob, InfoBoxTag, version, offset))
    return;
  if (ReadBlobTag(blob, InfoBoxIdentityTag, version, offset)) {
    InfoBoxRead(blob, Identity.Code1, offset);
    InfoBoxRead(blob, Identity.Code2, offset);
    InfoBoxRead(blob, Identity.Code3, offset);
  } else {
    // Another identity record: the box keeps its own identity and reads on after the record.
    offset += BlobTagSize + 3 * 4;
  }
  // Locals of the stored width are needed: Kind is an int, and reading straight into it would take
  // more than the one byte written.
  quint8 kind = 0, visible = 0, fullText = 0;
  int32_t fontColour = 0, background = 0;
  InfoBoxRead(blob, kind, offset);
  InfoBoxRead(blob, fontColour, offset);
  InfoBoxRead(blob, visible, offset);
  InfoBoxRead(blob, background, offset);
  InfoBoxRead(blob, XValue, offset);
  InfoBoxRead(blob, YValue, offset);
  InfoBoxRead(blob, fullText, offset);
  Kind = kind;
  FontColour = fontColour;
  Visible = visible != 0;
  BackgroundColour = background;
  FullText = fullText != 0;
  Shadow.LoadFromBlob(blob, offset);
  Border.LoadFromBlob(blob, offset);
  Line.LoadFromBlob(blob, offset);
  PositionSet = true;
}
