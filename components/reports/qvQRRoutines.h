#pragma once

#include <QString>

class QPainter;
class TQRLabel;

// Picks the largest font size at which a report text fits its box. The canvas measures the
// texts in the units of the boxes (points for report labels); its font is the caller's,
// left at the last size tried.
class TqvQRRoutines {
public:
  explicit TqvQRRoutines(QPainter &ACanvas) : FCanvas(ACanvas) {}

  // The first of 10, 9, 8, 7, 6, 5 points at which the text, spread over as many lines as
  // the box holds, is no wider than the box; 5 when none is.
  int BestFontSize(const QString &AText, int AWidth, int AHeight);
  void FitLabelFontSize(TQRLabel &ALabel);
  void FitFontSize(TQRLabel &AControl, const QString &AText);

private:
  QPainter &FCanvas;
};
