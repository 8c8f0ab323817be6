#include "components/reports/LibPrintSheet.h"

#include "components/reports/qvQRRoutines.h"
#include "platform/charts/Chart.h"
#include "platform/reports/BoxedText.h"
#include "platform/reports/QuickRep.h"

#include <QHash>
#include <QPainter>

#include <algorithm>

void TLibPrintSheet::Text(double x, double y, double width, const QString &text, bool bold, int points) {
  Texts.push_back({QRectF(x, y, width, LineHeight), text, points, bold, false});
}

void TLibPrintSheet::Pair(double x, double y, const QString &caption, const QString &value, double captionWidth,
                          double valueWidth) {
  // Long captions and values shrink to their boxes rather than run into the next column.
  Texts.push_back({QRectF(x, y, captionWidth - 4, LineHeight), caption, 10, false, true, false});
  Texts.push_back({QRectF(x + captionWidth, y, valueWidth, LineHeight), value, 10, false, true, false});
}

void TLibPrintSheet::Chart(const QRectF &box, std::function<void(TChart &chart)> fill) {
  Charts.push_back({box, std::move(fill)});
}

double TLibPrintSheet::ContentHeight() const {
  double bottom = 0;
  for (const TText &text : Texts)
    bottom = std::max(bottom, text.Box.bottom());
  for (const TChartBox &chart : Charts)
    bottom = std::max(bottom, chart.Box.bottom());
  return bottom + 8;
}

namespace {

// The size a text fits its box at, measured once for each text, box and font: a long report
// repeats its captions on every element.
struct TFitKey {
  QString Text;
  int Width, Height, Points;
  bool Bold, Wrap;
  bool operator==(const TFitKey &other) const {
    return Text == other.Text && Width == other.Width && Height == other.Height && Points == other.Points &&
           Bold == other.Bold && Wrap == other.Wrap;
  }
};
size_t qHash(const TFitKey &key, size_t seed = 0) {
  return qHashMulti(seed, key.Text, key.Width, key.Height, key.Points, key.Bold, key.Wrap);
}

} // namespace

int TLibPrintSheet::FittedSize(QPainter &painter, const TText &text, const QRectF &box) {
  static QHash<TFitKey, int> fitted;
  const TFitKey key{text.Text, qRound(box.width()), qRound(box.height()), text.Points, text.Bold, text.Wrap};
  if (const auto found = fitted.constFind(key); found != fitted.constEnd())
    return *found;
  int size = text.Points;
  // Most texts fit on one line at their own size, which one measure tells.
  if (painter.fontMetrics().horizontalAdvance(text.Text) > box.width()) {
    // One line of the text's own size is room for one line at every smaller size.
    const double room = text.Wrap ? box.height() : std::min(box.height(), painter.fontMetrics().height() * 1.0);
    size = TqvQRRoutines(painter).BestFontSize(text.Text, qRound(box.width()), qRound(room));
  }
  // A report of many elements names each once: the measures of its values are not kept.
  if (fitted.size() < 100000)
    fitted.insert(key, size);
  return size;
}

void TLibPrintSheet::Print(QPainter &painter, const QRectF &band) const {
  const auto place = [&band](const QRectF &box) {
    return QRectF(band.left() + box.left() * PointsPerPixel, band.top() + box.top() * PointsPerPixel,
                  box.width() * PointsPerPixel, box.height() * PointsPerPixel);
  };
  painter.save();
  painter.setPen(Qt::black);
  // The painter's font changes only where the size or weight does: most texts of a sheet share
  // one, and each change has the font looked up again when the next text is drawn.
  QFont font(QStringLiteral("Arial"), 10);
  painter.setFont(font);
  const auto useFont = [&](int points, bool bold) {
    if (font.pointSize() == points && font.bold() == bold)
      return;
    font.setPointSize(points);
    font.setBold(bold);
    painter.setFont(font);
  };
  for (const TText &text : Texts) {
    const QRectF box = place(text.Box);
    useFont(text.Points, text.Bold);
    const bool wrap = text.Fit && text.Wrap;
    if (text.Fit)
      useFont(FittedSize(painter, text, box), text.Bold);
    DrawBoxedText(painter, box, Qt::AlignLeft | Qt::AlignVCenter | (wrap ? Qt::TextWordWrap : 0), text.Text);
  }
  for (const TChartBox &box : Charts) {
    // The chart draws in its own pixels; the page's painter scales them into the box.
    TChart chart;
    chart.LegendVisible = false;
    box.Fill(chart);
    const QRectF target = place(box.Box);
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(PointsPerPixel, PointsPerPixel);
    chart.Draw(painter, QRect(0, 0, int(box.Box.width()), int(box.Box.height())));
    painter.restore();
  }
  painter.restore();
}

TQRLabel *TLibPrintSheet::Label(TQRBand *band, const QRectF &pixels, const QString &caption, int points, bool bold) {
  auto *label = new TQRLabel(band);
  label->Geometry = QRectF(pixels.left() * PointsPerPixel, pixels.top() * PointsPerPixel,
                           pixels.width() * PointsPerPixel, pixels.height() * PointsPerPixel);
  label->Caption = caption;
  label->Font = QFont(QStringLiteral("Arial"), points);
  label->Font.setBold(bold);
  return label;
}
