#include "harmonics/studies/HarmonicGraphLegend.h"

#include "foundation/ProgramSettings.h"
#include "network/core/SpecialLineDraw.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

THarmonicLegendPainter::THarmonicLegendPainter(QPainter &ACanvas, const QRect &ARect, bool AOneColumn, double AScale,
                                               bool ABlackAndWhite, TSpecialLineDraw &ALineDraw)
    : FCanvas(ACanvas), FRect(ARect), FOneColumn(AOneColumn), FScale(AScale), FBlackAndWhite(ABlackAndWhite),
      FLineDraw(ALineDraw) {
  W = ARect.right() + 1 - ARect.left();
  if (!AOneColumn)
    W /= 2;
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(std::max(1, GraphRound(8 * AScale)));
  FCanvas.setFont(font);
  Hh = QFontMetrics(font, FCanvas.device()).height();
  L = GraphRound(1.5 * Hh);
  X = ARect.left() + W / 9;
  M = W / 2;
}

void THarmonicLegendPainter::Text(int AX, int AY, const QString &AText) {
  FCanvas.setPen(Qt::black);
  FCanvas.drawText(QRect(AX, AY, std::max(1, FRect.right() - AX), Hh + 2),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, AText);
}

void THarmonicLegendPainter::SampleLine(int AY, int ASolidEnd, int ADashedEnd, TColor AColour, int ADash) {
  const int penWidth = std::max(1, GraphRound(std::max(1, int(ProgramSettings.GraphLineWidth)) * FScale));
  if (FBlackAndWhite && ProgramSettings.MonoLineStyle == 0) {
    FCanvas.setPen(QPen(Qt::black, penWidth));
    FLineDraw.BeginDashedLine(&FCanvas, std::max(1, ADash), Qt::black);
    FLineDraw.DrawDashedLine(X, AY, ADashedEnd, AY);
    return;
  }
  FCanvas.setPen(QPen(ColourToQColor(FBlackAndWhite ? ColourToGrey(AColour) : AColour), penWidth));
  FCanvas.drawLine(X, AY, ASolidEnd, AY);
}

void THarmonicLegendPainter::SecondBlock(int AY, int AFirstY) {
  if (FOneColumn) {
    FY = AY;
    return;
  }
  FY = AFirstY;
  X = FRect.left() + W + W / 9;
}

void THarmonicLegendPainter::Line(const QString &ALabel, const QString &AValue) {
  Text(X, FY, ALabel);
  Text(ValueX(), FY, AValue);
  FY += L;
}
