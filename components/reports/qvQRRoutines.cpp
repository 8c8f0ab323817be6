#include "components/reports/qvQRRoutines.h"

#include "platform/reports/QuickRep.h"

#include <QFontMetrics>
#include <QPainter>

int TqvQRRoutines::BestFontSize(const QString &AText, int AWidth, int AHeight) {
  for (int size : {10, 9, 8, 7, 6, 5}) {
    QFont font = FCanvas.font();
    font.setPointSize(size);
    FCanvas.setFont(font);
    const QFontMetrics metrics = FCanvas.fontMetrics();
    const int lines = AHeight / metrics.size(0, QStringLiteral("1")).height();
    if (lines > 0 && metrics.horizontalAdvance(AText) / lines <= AWidth)
      return size;
  }
  return 5;
}

void TqvQRRoutines::FitLabelFontSize(TQRLabel &ALabel) { FitFontSize(ALabel, ALabel.Caption); }

void TqvQRRoutines::FitFontSize(TQRLabel &AControl, const QString &AText) {
  AControl.Font.setPointSize(BestFontSize(AText, qRound(AControl.Width()), qRound(AControl.Height())));
}
