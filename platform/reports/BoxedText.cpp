#include "platform/reports/BoxedText.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <vector>

namespace {

// The flags a laid-out text follows; a text with any other is drawn by the painter itself.
constexpr int LaidOutFlags = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignBottom |
                             Qt::AlignVCenter | Qt::TextWordWrap;
// Texts kept at most; past it the layouts start afresh (a report's captions come back at once).
constexpr qsizetype MostLayouts = 20000;

struct TLayoutKey {
  QString Text;
  double Width, Height;
  int Flags;
  Qt::LayoutDirection Direction;
  bool operator==(const TLayoutKey &other) const {
    return Width == other.Width && Height == other.Height && Flags == other.Flags && Direction == other.Direction &&
           Text == other.Text;
  }
};
size_t qHash(const TLayoutKey &key, size_t seed = 0) {
  return qHashMulti(seed, key.Text, key.Width, key.Height, key.Flags, int(key.Direction));
}

// A text laid out in a box of its size: each line's glyphs with the line's place from the box's
// top left, and the rectangle the lines take, which tells whether the text overflows the box.
struct TLaidOutText {
  struct TRun {
    QPointF Origin;
    QGlyphRun Glyphs;
  };
  std::vector<TRun> Runs;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  // A line of no characters, which the painter treats apart: it draws such a text itself.
  bool ByPainter = false;
};

struct TFontLayouts {
  QFont Font;
  int Dpi = 0;
  QHash<TLayoutKey, TLaidOutText> Texts;
};

struct TLayouts {
  std::vector<TFontLayouts> Fonts;
  qsizetype Count = 0;
};

TLayouts &Layouts() {
  static TLayouts layouts;
  return layouts;
}

// Texts of left-to-right scripts without line breaks, tabs or other controls.
bool IsPlainText(const QString &text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool plain = (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u < 0x590) || (u >= 0x2010 && u <= 0x2027) ||
                       (u >= 0x2030 && u <= 0x205E) || (u >= 0x2070 && u < 0x2C00);
    if (!plain)
      return false;
  }
  return true;
}

// The lines as the painter lays out a text in a box: each as wide as the box when the text
// wraps, on whole pixels one below the other with the font's leading between them, until the
// box is full; the block then aligned in the box.
TLaidOutText LayOut(const QFont &font, const TLayoutKey &key) {
  TLaidOutText result;
  QTextLayout layout(key.Text, font);
  QTextOption option;
  option.setTextDirection(key.Direction);
  option.setAlignment(Qt::AlignLeft);
  layout.setTextOption(option);
  const bool wrap = key.Flags & Qt::TextWordWrap;
  const qreal lineWidth = wrap ? qMax<qreal>(0, key.Width) : 0x01000000;
  const qreal leading = QFontMetricsF(font).leading();
  qreal height = -leading, width = 0;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid())
      break;
    line.setLineWidth(lineWidth);
    height += leading;
    height = qCeil(height);
    line.setPosition(QPointF(0, height));
    height += line.ascent() + line.descent();
    width = qMax(width, line.naturalTextWidth());
    if (height >= key.Height)
      break;
  }
  layout.endLayout();

  double top = 0, left = 0;
  if (key.Flags & Qt::AlignBottom)
    top = key.Height - height;
  else if (key.Flags & Qt::AlignVCenter)
    top = (key.Height - height) / 2;
  if (key.Flags & Qt::AlignRight)
    left = key.Width - width;
  else if (key.Flags & Qt::AlignHCenter)
    left = (key.Width - width) / 2;
  result.Left = left;
  result.Top = top;
  result.Width = width;
  result.Height = height;

  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    if (line.textLength() == 0) {
      result.ByPainter = true;
      result.Runs.clear();
      break;
    }
    double x = 0;
    if (key.Flags & Qt::AlignRight)
      x = key.Width - line.horizontalAdvance();
    else if (key.Flags & Qt::AlignHCenter)
      x = (key.Width - line.horizontalAdvance()) / 2;
    // The line's glyphs up to the next line, its trailing blanks with them.
    for (const QGlyphRun &run : line.glyphRuns(line.textStart(), int(key.Text.size()) - line.textStart()))
      result.Runs.push_back({QPointF(x, top), run});
  }
  return result;
}

const TLaidOutText &LaidOut(QPainter &painter, const TLayoutKey &key) {
  TLayouts &layouts = Layouts();
  const QFont &font = painter.font();
  const int dpi = painter.device()->logicalDpiY();
  auto fontLayouts = std::find_if(layouts.Fonts.begin(), layouts.Fonts.end(),
                                  [&](const TFontLayouts &f) { return f.Dpi == dpi && f.Font == font; });
  if (fontLayouts == layouts.Fonts.end()) {
    layouts.Fonts.push_back({font, dpi, {}});
    fontLayouts = layouts.Fonts.end() - 1;
  }
  // The painter's font of the moment, so that the next comparison finds it shared.
  fontLayouts->Font = font;
  QHash<TLayoutKey, TLaidOutText> &texts = fontLayouts->Texts;
  if (const auto found = texts.constFind(key); found != texts.constEnd())
    return *found;
  if (layouts.Count >= MostLayouts) {
    for (TFontLayouts &f : layouts.Fonts)
      f.Texts.clear();
    layouts.Count = 0;
  }
  ++layouts.Count;
  return *texts.insert(key, LayOut(font, key));
}

} // namespace

void DrawBoxedText(QPainter &painter, const QRectF &box, int flags, const QString &text) {
  if (!painter.isActive() || text.isEmpty() || painter.pen().style() == Qt::NoPen)
    return;
  const QPaintEngine *engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Pdf || (flags & ~LaidOutFlags) ||
      painter.layoutDirection() == Qt::RightToLeft || !painter.worldTransform().isAffine() || !IsPlainText(text)) {
    painter.drawText(box, flags, text);
    return;
  }
  const TLaidOutText &laidOut = LaidOut(painter, {text, box.width(), box.height(), flags, painter.layoutDirection()});
  if (laidOut.ByPainter) {
    painter.drawText(box, flags, text);
    return;
  }
  // A text that overflows its box is clipped to it, in a state of its own, as the painter does.
  const bool clipped =
      !box.contains(QRectF(box.x() + laidOut.Left, box.y() + laidOut.Top, laidOut.Width, laidOut.Height));
  if (clipped) {
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
  }
  for (const TLaidOutText::TRun &run : laidOut.Runs)
    painter.drawGlyphRun(QPointF(box.x() + run.Origin.x(), box.y() + run.Origin.y()), run.Glyphs);
  if (clipped)
    painter.restore();
}

void ClearBoxedTextLayouts() {
  Layouts() = TLayouts();
}
