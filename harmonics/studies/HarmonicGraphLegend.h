#pragma once

#include "components/foundation/ColourConversions.h"

#include <QRect>
#include <QString>

#include <cmath>

class QPainter;
class TSpecialLineDraw;

inline int GraphRound(double AValue) { return int(std::nearbyint(AValue)); }

// The printed legend of a harmonic impedance graph: "Arial" at 8 points times the scale, in
// a rectangle whose width is halved when a second block stands to the right of the first.
// X is the text's left edge (a ninth of the width in), M half the width, L one and a half
// text heights; the value column lies M + W/9 right of a block's left edge.
class THarmonicLegendPainter {
public:
  THarmonicLegendPainter(QPainter &ACanvas, const QRect &ARect, bool AOneColumn, double AScale, bool ABlackAndWhite,
                         TSpecialLineDraw &ALineDraw);

  int W = 0, X = 0, M = 0, Hh = 0, L = 0;

  int ValueX() const { return X + M + W / 9; }
  // Text with its top-left corner at the point.
  void Text(int AX, int AY, const QString &AText);
  // A curve's sample line at Y from X: solid to ASolidEnd in the curve's colour (its grey in
  // black and white), or in black and white with the mono line style 0 a black dashed line
  // to ADashedEnd with dashes of ADash pixels.
  void SampleLine(int AY, int ASolidEnd, int ADashedEnd, TColor AColour, int ADash);
  // Starts the second block: below the first at AY in one column, else at the first line AFirstY
  // of the right half.
  void SecondBlock(int AY, int AFirstY);
  // A label at the block's left edge and its value in the value column; the next line is L below.
  void Line(const QString &ALabel, const QString &AValue);

private:
  QPainter &FCanvas;
  QRect FRect;
  bool FOneColumn;
  double FScale;
  bool FBlackAndWhite;
  TSpecialLineDraw &FLineDraw;
  int FY = 0;
};
