#include "platform/reports/BoxedText.h"
#include "platform/reports/QRPrinter.h"

#include <QFont>
#include <QPainter>
#include <QPicture>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The PDF's bytes but for the moment it was made.
QByteArray WithoutCreationDate(QByteArray pdf) {
  const qsizetype from = pdf.indexOf("/CreationDate (");
  if (from >= 0)
    pdf.remove(from, pdf.indexOf(')', from) + 1 - from);
  return pdf;
}

struct TBoxedCase {
  const char *Name;
  QRectF Box;
  int Flags;
  QString Text;
  int Points;
  bool Bold;
};

// Texts of a report page: captions and values on one line, right-aligned and centred ones,
// words wrapped over lines of a narrow box, texts at the top and foot of tall boxes, a text
// wider than its box (clipped to it), trailing and lone blanks, a line break, a tab, and a
// right-to-left word.
const std::vector<TBoxedCase> &BoxedCases() {
  static const std::vector<TBoxedCase> cases{
      {"caption", QRectF(28.35, 40.1, 157.5, 15), Qt::AlignLeft | Qt::AlignVCenter, "Library Key Name:", 10, false},
      {"value", QRectF(253.35, 40.1, 225, 15), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, "1.2346E6", 10,
       false},
      {"bold title", QRectF(28.35, 58.3, 300, 15), Qt::AlignLeft | Qt::AlignVCenter, "Electrical Data", 12, true},
      {"right", QRectF(266.85, 28.35, 300, 16.5), Qt::AlignRight | Qt::AlignVCenter, "Network name", 12, true},
      {"centred", QRectF(200.1, 800.2, 150, 13.5), Qt::AlignCenter, "Page 12", 8, false},
      {"wrapped", QRectF(300, 140, 120, 60), Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap,
       "Words that wrap over three lines of a narrow box", 10, false},
      {"foot", QRectF(30, 220, 200, 60), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
       "At the foot of a tall box", 9, false},
      {"overflow", QRectF(30, 300, 40, 8), Qt::AlignLeft | Qt::AlignVCenter, "A caption wider than its box", 10,
       false},
      {"trailing blanks", QRectF(30, 320, 200, 15), Qt::AlignRight | Qt::AlignVCenter, "Value   ", 10, false},
      {"blank", QRectF(30, 340, 200, 15), Qt::AlignLeft | Qt::AlignVCenter, " ", 10, false},
      {"wrapped blanks", QRectF(30, 360, 50, 45), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
       "Short words   and        blanks between", 10, false},
      {"line break", QRectF(30, 420, 200, 30), Qt::AlignLeft | Qt::AlignVCenter, "Two\nlines", 10, false},
      {"tab", QRectF(30, 460, 200, 15), Qt::AlignLeft | Qt::AlignVCenter, "A\ttab", 10, false},
      {"units", QRectF(30, 480, 200, 15), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("Impedance (Ω/km, µs, 20°C):"),
       10, false},
      {"right to left", QRectF(30, 500, 200, 15), Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8("שלום"), 10,
       false},
  };
  return cases;
}

// Pages of the cases drawn in the report's way: each text twice on a page, the second time
// lower down, and again on a second page, so that texts laid out before are placed anew.
QByteArray CasesPdf(int resolution, const std::function<void(QPainter &, const QRectF &, int, const QString &)> &draw) {
  TPdfDocument document(resolution);
  for (int page = 0; page < 2; ++page) {
    QPainter &painter = document.AddPage(QSizeF(595, 842));
    painter.save();
    for (const TBoxedCase &c : BoxedCases()) {
      QFont font(QStringLiteral("Arial"), c.Points);
      font.setBold(c.Bold);
      painter.setFont(font);
      for (double dy : {0.0, 3.7 + page})
        draw(painter, c.Box.translated(0, dy), c.Flags, c.Text);
    }
    painter.restore();
  }
  return WithoutCreationDate(document.Bytes());
}

// Laid out once and placed again, texts give the PDF the painter's own drawing of them gives,
// byte for byte: the same glyphs at the same places, the same clips, at the report's
// resolution and at the PDF's own.
TEST(BoxedTextTest, PdfIsThePaintersOwnByteForByte) {
  for (const int resolution : {QPicture().logicalDpiX(), 72}) {
    ClearBoxedTextLayouts();
    const QByteArray painters = CasesPdf(resolution, [](QPainter &p, const QRectF &box, int flags, const QString &text) {
      p.drawText(box, flags, text);
    });
    const QByteArray boxed = CasesPdf(resolution, DrawBoxedText);
    ASSERT_GT(painters.size(), 1000);
    EXPECT_TRUE(boxed == painters) << "at " << resolution << " dpi";
  }
  // Each case alone, so that a difference names its case.
  for (const TBoxedCase &c : BoxedCases()) {
    ClearBoxedTextLayouts();
    const auto one = [&c](const std::function<void(QPainter &, const QRectF &, int, const QString &)> &draw) {
      TPdfDocument document(QPicture().logicalDpiX());
      QPainter &painter = document.AddPage(QSizeF(595, 842));
      QFont font(QStringLiteral("Arial"), c.Points);
      font.setBold(c.Bold);
      painter.setFont(font);
      draw(painter, c.Box, c.Flags, c.Text);
      draw(painter, c.Box.translated(0.3, 5.1), c.Flags, c.Text);
      return WithoutCreationDate(document.Bytes());
    };
    EXPECT_TRUE(one(DrawBoxedText) ==
                one([](QPainter &p, const QRectF &box, int flags, const QString &text) { p.drawText(box, flags, text); }))
        << c.Name;
  }
}

} // namespace
