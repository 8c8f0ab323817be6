#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QPainter;
class TChart;
class TQRBand;
class TQRLabel;

// What one band of the library and network data reports draws, laid out in the designer's pixels (96 to
// the inch) from the band's top left; the band turns them into points as it prints.
class TLibPrintSheet {
public:
  static constexpr double PointsPerPixel = 0.75;
  // The printable width of an A4 page within margins of 12.7 mm.
  static constexpr double PageWidth = 697;
  static constexpr double LineHeight = 20;
  static constexpr double CaptionWidth = 210;
  static constexpr double ValueWidth = 140;

  struct TText {
    QRectF Box;
    QString Text;
    int Points = 10;
    bool Bold = false;
    // The largest size from the given one down to 5 points at which the text fits its box.
    bool Fit = false;
    // A fitted text may take as many lines as its box holds; otherwise it keeps to one.
    bool Wrap = true;
  };
  struct TChartBox {
    QRectF Box;
    std::function<void(TChart &chart)> Fill;
  };

  double Height = 0;
  std::vector<TText> Texts;
  std::vector<TChartBox> Charts;

  void Text(double x, double y, double width, const QString &text, bool bold = false, int points = 10);
  // A caption and its value on one line.
  void Pair(double x, double y, const QString &caption, const QString &value, double captionWidth = CaptionWidth,
            double valueWidth = ValueWidth);
  void Chart(const QRectF &box, std::function<void(TChart &chart)> fill);
  // The lowest text or chart plus a gap, when the height was not set.
  double ContentHeight() const;
  void Print(QPainter &painter, const QRectF &band) const;

  // The size, from the text's own down to 5 points, at which a fitted text fits its box (in
  // points), on the painter's font.
  static int FittedSize(QPainter &painter, const TText &text, const QRectF &box);

  // A label of a page header or footer, placed in pixels.
  static TQRLabel *Label(TQRBand *band, const QRectF &pixels, const QString &caption, int points = 10,
                         bool bold = false);
};
