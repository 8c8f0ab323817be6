#include "protection/studies/PGText.h"

#include "components/foundation/FontStyles.h"
#include "components/qvFontDialog.h"
#include "foundation/BlobRoutines.h"
#include "foundation/ProgramSettings.h"
#include "network/Text.h"
#include "platform/base/CodePage.h"
#include "protection/models/core/PgGrid.h"
#include "protection/studies/TextEditorGraph.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QPainter>
#include <QtEndian>

#include <cmath>

namespace {

const QString TextTag = QStringLiteral("TPgText");
constexpr int TextTagVersion = 1;
constexpr int HandleReach = 3;
constexpr int CursorAtRest = 5;
constexpr int CursorInside = 11;
constexpr int CursorOutside = 12;

int Round(double v) { return int(std::nearbyint(v)); }

// A length byte and up to length Windows-1252 characters, in a field of length + 1 bytes.
void PutShortString(QByteArray &bytes, int offset, const QString &text, int length) {
  const QByteArray chars = ToWindows1252(text.left(length));
  bytes[offset] = char(chars.size());
  for (int i = 0; i < chars.size(); ++i)
    bytes[offset + 1 + i] = chars[i];
}

QString ShortString(const QByteArray &bytes, int offset, int length) {
  const int n = std::min(int(uint8_t(bytes[offset])), length);
  return FromWindows1252(bytes.constData() + offset + 1, n);
}

void PutInt(QByteArray &bytes, int offset, int32_t v) { qToLittleEndian(v, bytes.data() + offset); }

int32_t Int(const QByteArray &bytes, int offset) { return qFromLittleEndian<int32_t>(bytes.constData() + offset); }

QFont TextFont(const TpgTextRec &rec, double scale) {
  QFont font(rec.FontName);
  font.setPointSize(std::max(1, Round(rec.FontSize * scale)));
  ApplyFontStyles(font, rec.Style);
  return font;
}

} // namespace

QByteArray TpgTextRec::ToBytes() const {
  QByteArray bytes(Size, '\0');
  PutShortString(bytes, 0, Text, TextLength);
  PutShortString(bytes, 81, FontName, FontNameLength);
  const std::pair<int, int32_t> values[] = {{116, FontSize}, {120, Style},  {124, int32_t(Colour)},
                                            {128, X},        {132, Y},      {136, Reserved},
                                            {140, Marker},   {144, Angle},  {148, int32_t(Background)}};
  for (const auto &[offset, v] : values)
    PutInt(bytes, offset, v);
  return bytes;
}

TpgTextRec TpgTextRec::FromBytes(const QByteArray &source, int size) {
  QByteArray bytes = source.left(size);
  bytes.resize(Size, '\0');
  TpgTextRec rec;
  rec.Text = ShortString(bytes, 0, TextLength);
  rec.FontName = ShortString(bytes, 81, FontNameLength);
  rec.FontSize = Int(bytes, 116);
  rec.Style = Int(bytes, 120);
  rec.Colour = TColor(Int(bytes, 124));
  rec.X = Int(bytes, 128);
  rec.Y = Int(bytes, 132);
  rec.Reserved = Int(bytes, 136);
  rec.Marker = Int(bytes, 140);
  rec.Angle = size >= Size ? Int(bytes, 144) : 0;
  rec.Background = size >= Size ? TColor(Int(bytes, 148)) : NoBackground;
  return rec;
}

TpgText::TpgText(const TpgTextPlot *plot) : FPlot(plot) {
  Rec.Text = QStringLiteral("New Text");
  Rec.FontName = ProgramSettings.TextFontName.Text();
  Rec.FontSize = ProgramSettings.TextFontSize;
  Rec.Style = ProgramSettings.TextFontStyle;
  Rec.Colour = TColor(ProgramSettings.TextFontColour);
}

QRect TpgText::Plot() const { return FPlot ? FPlot->PlotRect() : QRect(); }

QString TpgText::GetDisplayText() const { return TText::ExpandText(Rec.Text).trimmed(); }

void TpgText::CalcRect(QPainter &canvas) {
  const QRect plot = Plot();
  const QFontMetrics metrics(canvas.font());
  const int left = Round(plot.width() * Rec.X / 1000.0) + plot.left();
  const int top = Round(plot.height() * Rec.Y / 1000.0) + plot.top();
  FRect = QRect(QPoint(left, top), QPoint(left + metrics.horizontalAdvance(GetDisplayText()), top + metrics.height()));
}

void TpgText::MeasureRect() {
  QImage device(1, 1, QImage::Format_RGB32);
  QPainter canvas(&device);
  canvas.setFont(TextFont(Rec, 1));
  CalcRect(canvas);
}

void TpgText::Draw(QPainter &canvas, bool monochrome, double scale) {
  canvas.save();
  canvas.setFont(TextFont(Rec, scale));
  CalcRect(canvas);
  DrawStyledText(GetDisplayText(), canvas, Rec.Style, monochrome, Rec.Colour, Rec.Background,
                 TColor(ProgramSettings.GraphBgColour), FRect.left(), FRect.top());
  if (FDragging) {
    const QRect handle(QPoint(FRect.left() - HandleReach, FRect.top() - HandleReach),
                       QPoint(FRect.left() + HandleReach, FRect.top() + HandleReach));
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::gray);
    canvas.drawRect(handle);
  }
  canvas.restore();
}

// The rectangle's right and bottom lie one beyond the text, as its hit test reads them.
bool TpgText::HitTest(int x, int y) const {
  return FRect.left() <= x && x < FRect.right() && FRect.top() <= y && y < FRect.bottom();
}

void TpgText::StartDrag(int x, int y) {
  const QRect plot = Plot();
  FDragging = true;
  FLastX = x;
  FLastY = y;
  if (Rec.X == TpgTextRec::NotPlaced) {
    FRect.moveTopLeft(QPoint(x, y));
    Rec.X = Round((x - plot.left()) * 1000.0 / plot.width());
    Rec.Y = Round((y - plot.top()) * 1000.0 / plot.height());
  }
  FSavedX = Rec.X;
  FSavedY = Rec.Y;
}

// The rectangle follows at once, so that steps between two drawings add up.
void TpgText::DragTo(int x, int y) {
  const QRect plot = Plot();
  const int left = x + FRect.left() - FLastX, top = y + FRect.top() - FLastY;
  Rec.X = Round((left - plot.left()) * 1000.0 / plot.width());
  Rec.Y = Round((top - plot.top()) * 1000.0 / plot.height());
  FRect.moveTopLeft(QPoint(left, top));
  FLastX = x;
  FLastY = y;
}

void TpgText::CancelDrag() {
  FDragging = false;
  Rec.X = FSavedX;
  Rec.Y = FSavedY;
}

void TpgText::EndDrag() {
  FDragging = false;
  KeepInside();
}

void TpgText::KeepInside() {
  const QRect plot = Plot();
  if (FRect.left() < plot.left())
    Rec.X = 0;
  else if (plot.left() + plot.width() < FRect.right())
    Rec.X = Round((plot.width() + FRect.left() - FRect.right()) * 1000.0 / plot.width());
  if (FRect.top() < plot.top())
    Rec.Y = 0;
  else if (plot.top() + plot.height() < FRect.bottom())
    Rec.Y = Round((plot.height() + FRect.top() - FRect.bottom()) * 1000.0 / plot.height());
}

int TpgText::GetDragCursor() const {
  if (!FDragging)
    return CursorAtRest;
  const QRect plot = Plot();
  const bool outside = FRect.left() < plot.left() || FRect.top() < plot.top() ||
                       FRect.right() > plot.left() + plot.width() || FRect.bottom() > plot.top() + plot.height();
  return outside ? CursorOutside : CursorInside;
}

void TpgText::Rescale(int a, int c, int p, int q) {
  if (!FPlot)
    return;
  const int A = FPlot->LowestCurrentDecade(), C = FPlot->HighestCurrentDecade();
  const int P = FPlot->HighestTimeDecade(), Q = FPlot->LowestTimeDecade();
  Rec.X = Round((double(Rec.X) * (c - a) - (A - a) * 1000.0) / (C - A));
  Rec.Y = Round((double(p - q) * Rec.Y + (P - p) * 1000.0) / (P - Q));
  MeasureRect();
  KeepInside();
}

bool TpgText::Edit(QWidget *window) { return EditGraphText(window, Rec); }

int TpgText::LoadFromBlob(const QByteArray &blob, int offset) {
  const int start = offset;
  int32_t version = 0;
  const int size = ReadBlobTag(blob, TextTag, version, offset) ? TpgTextRec::Size : TpgTextRec::OlderSize;
  Rec = TpgTextRec::FromBytes(blob.mid(offset, size), size);
  return offset + size - start;
}

int TpgText::SaveToBlob(QByteArray &blob, int offset) const {
  const int start = offset;
  WriteBlobTag(blob, TextTag, TextTagVersion, offset);
  const QByteArray bytes = Rec.ToBytes();
  WriteBlobBytesAdvance(blob, bytes.constData(), int(bytes.size()), offset);
  return offset - start;
}

TpgText *TpgTextColl::Add(std::unique_ptr<TpgText> text) {
  FTexts.push_back(std::move(text));
  return FTexts.back().get();
}

TpgText *TpgTextColl::AddText(const TpgTextPlot *plot, QWidget *window) {
  if (!plot)
    throw Exception(QStringLiteral("TpgTextColl.Add: AGrid must be assigned"));
  auto text = std::make_unique<TpgText>(plot);
  if (!text->Edit(window))
    return nullptr;
  return Add(std::move(text));
}

void TpgTextColl::Assign(const TpgTextColl &other, const TpgTextPlot *plot) {
  Clear();
  for (const auto &text : other.FTexts) {
    auto copy = std::make_unique<TpgText>(plot);
    copy->Rec = text->Rec;
    Add(std::move(copy));
  }
}

void TpgTextColl::Draw(QPainter &canvas, bool monochrome, double scale) {
  for (const auto &text : FTexts)
    text->Draw(canvas, monochrome, scale);
}

void TpgTextColl::Rescale(int a, int c, int p, int q) {
  for (const auto &text : FTexts)
    text->Rescale(a, c, p, q);
}

int TpgTextColl::SaveToBlob(QByteArray &blob, int offset, const QString &title) const {
  const int start = offset;
  const bool titled = !title.isEmpty();
  offset += WriteIntegerToBlob(blob, Count() + (titled ? 1 : 0), offset);
  for (const auto &text : FTexts)
    offset += text->SaveToBlob(blob, offset);
  if (titled) {
    TpgText carrier(nullptr);
    carrier.Rec.Text = title.left(TpgTextRec::TextLength);
    carrier.Rec.Marker = TpgTextRec::TitleMarker;
    offset += carrier.SaveToBlob(blob, offset);
  }
  return offset - start;
}

int TpgTextColl::LoadFromBlob(const TpgTextPlot *plot, const QByteArray &blob, QString &title, int offset) {
  const int start = offset;
  Clear();
  title.clear();
  int32_t count = 0;
  offset += ReadIntegerFromBlob(blob, count, offset);
  CheckBlobCount(blob, count, TpgTextRec::OlderSize, offset, QStringLiteral("TpgTextColl.LoadFromBlob"));
  for (int i = 0; i < count; ++i) {
    auto text = std::make_unique<TpgText>(plot);
    offset += text->LoadFromBlob(blob, offset);
    if (text->Rec.Marker == TpgTextRec::TitleMarker)
      title = text->Rec.Text;
    else
      Add(std::move(text));
  }
  return offset - start;
}

bool EditGraphText(QWidget *window, TpgTextRec &rec) {
  TTextEditorGraphDialog dialog(window);
  dialog.Setup(rec.Text, rec.FontName, rec.FontSize, rec.Colour, rec.Style, rec.Angle, rec.Background);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  rec.Text = dialog.Text().left(TpgTextRec::TextLength);
  rec.FontName = dialog.Font().family().left(TpgTextRec::FontNameLength);
  rec.FontSize = dialog.Font().pointSize();
  rec.Colour = dialog.FontColour();
  rec.Style = dialog.GetStyleFlags();
  rec.Angle = dialog.GetAngle();
  rec.Background = dialog.GetBackgroundColour();
  return true;
}

QRect TpgGridTextPlot::PlotRect() const { return FGrid.PlotRect(); }

int TpgGridTextPlot::LowestCurrentDecade() const { return FGrid.CurrentDecadeLow; }

int TpgGridTextPlot::HighestCurrentDecade() const { return FGrid.CurrentDecadeHigh; }

int TpgGridTextPlot::LowestTimeDecade() const { return FGrid.TimeDecadeLow; }

int TpgGridTextPlot::HighestTimeDecade() const { return FGrid.TimeDecadeHigh; }
