#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

#include <vector>

class QPainter;
class TRulerOptions;

// One tick of a ruler: its pixel along the ruler, its length and, at long and medium ticks,
// its label (bold at long ticks).
struct TRulerTick {
  int Position = 0;
  int Length = 0;
  QString Label;
  bool Bold = false;
  friend bool operator==(const TRulerTick &, const TRulerTick &) = default;
};

// The ruler's scale value at diagram co-ordinate v: 0 diagram units, 1 and 2 millimetres,
// 3 tenths of an inch.
int RulerScaleValue(double v, int units, double pixelsPerInch);
// The ticks of pixels from .. to - 1 of a ruler whose pixel 0 lies at scroll origin
// origin; none at a zoom of 0.5 or less.
std::vector<TRulerTick> RulerTicks(int units, double zoom, int origin, int from, int to, double pixelsPerInch);

// The two rulers of a diagram window, drawn over the top and the left of its client area in
// the options' colour and blended by their transparency.
class TRuler {
public:
  void ApplyOptions(const TRulerOptions &options, int extentHeight, double pixelsPerInch);
  void SetVisible(bool shown) { FShown = shown; }
  bool Shown() const { return FShown; }
  int Thickness() const { return FThickness; }
  int Alpha() const { return FAlpha; }
  // Draws both rulers onto the window's picture.
  void Paint(QPainter &canvas, QSize client, QPoint origin, double zoom) const;
  // One ruler as it is blended: horizontal along width pixels, vertical down them.
  QImage RenderRuler(bool horizontal, int length, int origin, double zoom) const;

private:
  bool FShown = false;
  int FUnits = 2;
  int FAlpha = 153;
  int FThickness = 20;
  int FColour = 0;
  QString FFontName;
  int FFontSize = 7;
  double FPixelsPerInch = 96;
};
