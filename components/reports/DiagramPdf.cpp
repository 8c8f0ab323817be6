#include "components/reports/DiagramPdf.h"

#include "foundation/ProgramSettings.h"
#include "foundation/QelAppProperty.h"
#include "platform/reports/QRPrinter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPicture>

#include <array>
#include <cmath>

namespace {

constexpr double PointsPerMM = 72.0 / 25.4;
constexpr double BorderMarginPoints = 14.173228; // 5 mm
constexpr double PlainMarginPoints = 8.503937;   // 3 mm
constexpr double BorderInsetPoints = 5.669291338582677; // 2 mm
constexpr double TitleBlockWidthMM = 195;

// Texts are measured as the PDF draws them: one unit a point.
const QPaintDevice &PointMeasure() {
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(72 / 0.0254));
    image.setDotsPerMeterY(qRound(72 / 0.0254));
    return image;
  }();
  return device;
}

QFont LegendFont(double pointSize) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(pointSize);
  return font;
}

bool TextFits(const QString &text, double pointSize, const QSizeF &cell, bool strictly) {
  const QFontMetricsF fm(LegendFont(pointSize), &PointMeasure());
  const double w = fm.horizontalAdvance(text), h = fm.height();
  return strictly ? w < cell.width() && h < cell.height() : w <= cell.width() && h <= cell.height();
}

// The title block's ruling: distances in millimetres back from the border's right (R)
// and bottom (B).
struct TLegendRule {
  double FromR1, FromB1, FromR2, FromB2;
};
constexpr std::array<TLegendRule, 9> LegendRules{{
    {46.5, 10.4, 0, 10.4},
    {46.5, 19.9, 46.5, 0},
    {46.8, 19.9, 46.8, 0},
    {25, 19.9, 25, 14.4},
    {17.5, 14.4, 17.5, 10.4},
    {32, 14.4, 32, 10.4},
    {108, 14.4, 108, 0},
    {108.3, 14.4, 108.3, 0},
    {143.5, 13.5, 143.5, 1.5},
}};
// Lines across the whole block, from its left edge to R.
constexpr std::array<double, 2> LegendCrossLines{19.9, 14.4};

enum TLegendField {
  lfProduced, lfDate, lfTitle, lfDrawn, lfChecked, lfIssued, lfDrawingNumber, lfFax, lfTelephone,
  lfEMail, lfCompany, lfAddress1, lfAddress2, lfProject1, lfProject2, lfProject3
};
struct TLegendCell {
  TLegendField Field;
  bool Centred;
  double LeftFromR, RightFromR, TopFromB, BottomFromB;
};
constexpr std::array<TLegendCell, 16> LegendCells{{
    {lfProduced, true, 192, 2, 25, 20},
    {lfDate, false, 24.5, 2, 19.6, 15},
    {lfTitle, true, 192, 47, 19.6, 15},
    {lfDrawn, false, 46, 33.5, 14.4, 10.5},
    {lfChecked, false, 31.5, 18, 14.4, 10.5},
    {lfIssued, false, 17, 2, 14.4, 10.5},
    {lfDrawingNumber, false, 46, 2, 8.5, 4},
    {lfFax, false, 142.5, 109.5, 14.4, 9.8},
    {lfTelephone, false, 142.5, 109.5, 9.8, 5.2},
    {lfEMail, false, 142.5, 109.5, 5.3, 0.6},
    {lfCompany, false, 192, 143.5, 14.4, 9.8},
    {lfAddress1, false, 192, 143.5, 9.8, 5.2},
    {lfAddress2, false, 192, 143.5, 5.2, 0.6},
    {lfProject1, false, 107, 43, 14.4, 9.8},
    {lfProject2, false, 107, 43, 9.8, 5.2},
    {lfProject3, false, 107, 43, 5.2, 0.6},
}};

QString LegendText(const TDiagramLegend &legend, TLegendField field) {
  switch (field) {
  case lfProduced: return QStringLiteral("Produced on KAVRO Software from Quarnel");
  case lfDate: return QStringLiteral("Date: ") + QLocale().toString(legend.Date, QLocale::ShortFormat);
  case lfTitle: return legend.Title;
  case lfDrawn: return QStringLiteral("Drn: ") + legend.DrawnBy;
  case lfChecked: return QStringLiteral("Chk: ") + legend.CheckedBy;
  case lfIssued: return QStringLiteral("Iss: ") + legend.IssuedBy;
  case lfDrawingNumber: return QStringLiteral("Drg No: ") + legend.DrawingNumber;
  case lfFax: return QStringLiteral("f: ") + legend.Fax;
  case lfTelephone: return QStringLiteral("t: ") + legend.Telephone;
  case lfEMail: return QStringLiteral("e: ") + legend.EMail;
  case lfCompany: return legend.Company;
  case lfAddress1: return legend.Address1;
  case lfAddress2: return legend.Address2;
  case lfProject1: return legend.ProjectLine1;
  case lfProject2: return legend.ProjectLine2;
  case lfProject3: return legend.ProjectLine3;
  }
  return {};
}

// One screen pixel, in points.
double PixelPoints(const QPicture &drawing) { return 72.0 / drawing.logicalDpiX(); }

void DrawLegend(QPainter &painter, const TDiagramLegend &legend, double borderLeft, double R, double B,
                double pixel) {
  const double x0 = std::max(borderLeft, R - LegendPoints(TitleBlockWidthMM));
  const double top = B - LegendHeightPoints();
  if (x0 > borderLeft)
    painter.drawLine(QPointF(x0, top), QPointF(x0, B));
  painter.drawLine(QPointF(x0, top), QPointF(R, top));
  for (double fromB : LegendCrossLines)
    painter.drawLine(QPointF(x0, B - LegendPoints(fromB)), QPointF(R, B - LegendPoints(fromB)));
  for (const TLegendRule &r : LegendRules) {
    painter.drawLine(QPointF(R - LegendPoints(r.FromR1), B - LegendPoints(r.FromB1)),
                     QPointF(R - LegendPoints(r.FromR2), B - LegendPoints(r.FromB2)));
  }
  for (const TLegendCell &cell : LegendCells) {
    const QRectF box(QPointF(R - LegendPoints(cell.LeftFromR), B - LegendPoints(cell.TopFromB)),
                     QPointF(R - LegendPoints(cell.RightFromR), B - LegendPoints(cell.BottomFromB)));
    const QString text = LegendText(legend, cell.Field);
    if (text.isEmpty())
      continue;
    const TFittedText fitted = FitLegendText(text, box.size());
    painter.setFont(LegendFont(fitted.PointSize));
    const Qt::Alignment align = (cell.Centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    painter.drawText(box.translated(0, pixel), static_cast<int>(align), fitted.Text);
  }
}

} // namespace

double LegendPoints(double mm) { return mm * PointsPerMM * LegendScreenFactor; }

double LegendHeightPoints() { return LegendPoints(25.4); }

TDiagramLegend LegendFromProfile(const TProgramSettings &ASettings, const TQelAppProperty &AProperties) {
  TDiagramLegend legend;
  legend.Title = AProperties.ExpandText(ASettings.PrintTitle);
  legend.ProjectLine1 = AProperties.ExpandText(ASettings.PrintText1);
  legend.ProjectLine2 = AProperties.ExpandText(ASettings.PrintText2);
  legend.ProjectLine3 = AProperties.ExpandText(ASettings.PrintText3);
  legend.DrawingNumber = ASettings.DrawingNumber;
  legend.DrawnBy = ASettings.DrawnBy;
  legend.CheckedBy = ASettings.CheckedBy;
  legend.IssuedBy = ASettings.IssuedBy;
  legend.Company = ASettings.Company;
  legend.Address1 = ASettings.Address1;
  legend.Address2 = ASettings.Address2;
  legend.Telephone = ASettings.Telephone;
  legend.Fax = ASettings.Fax;
  legend.EMail = ASettings.EMail;
  return legend;
}

TDiagramPdfLayout DiagramPdfLayout(const TDiagramPdfOptions &AOptions, const QSizeF &ADrawingPoints) {
  TDiagramPdfLayout layout;
  const QSizeF page(std::round(AOptions.PaperMM.width() * PointsPerMM), std::round(AOptions.PaperMM.height() * PointsPerMM));
  layout.Page = AOptions.Landscape ? page.transposed() : page;
  const bool legend = AOptions.IncludeBorder && AOptions.IncludeLegend;
  layout.MarginX = AOptions.IncludeBorder ? BorderMarginPoints : PlainMarginPoints;
  layout.MarginY = layout.MarginX + (legend ? LegendHeightPoints() / 2 : 0);
  layout.UsableWidth = std::round(layout.Page.width() - 2 * layout.MarginX);
  layout.UsableHeight = std::round(layout.Page.height() - 2 * layout.MarginY);
  const double byWidth = layout.UsableWidth / ADrawingPoints.width();
  const double byHeight = layout.UsableHeight / ADrawingPoints.height();
  layout.Scale = byHeight > byWidth ? byWidth : byHeight;
  layout.TopLeft = QPointF(layout.MarginX + (layout.UsableWidth - ADrawingPoints.width() * layout.Scale) / 2,
                           layout.MarginY + (layout.UsableHeight - ADrawingPoints.height() * layout.Scale) / 2 -
                               (legend ? LegendHeightPoints() / 2 : 0));
  return layout;
}

TFittedText FitLegendText(const QString &AText, const QSizeF &ACell) {
  double size = 12;
  if (TextFits(AText, size, ACell, false)) {
    while (TextFits(AText, size + 1, ACell, false))
      ++size;
    return {size, AText};
  }
  while (size > LegendMinimumFontSize && !TextFits(AText, size, ACell, true))
    --size;
  if (TextFits(AText, size, ACell, true))
    return {size, AText};
  const QFontMetricsF fm(LegendFont(size), &PointMeasure());
  return {size, fm.elidedText(AText, Qt::ElideRight, ACell.width())};
}

void WriteDiagramPage(TPdfDocument &ADocument, const TDiagramPdfOptions &AOptions, const QPicture &ADrawing,
                      const TDiagramLegend &ALegend) {
  const double pixel = PixelPoints(ADrawing);
  const QRect bounds = ADrawing.boundingRect();
  const TDiagramPdfLayout layout =
      DiagramPdfLayout(AOptions, QSizeF(bounds.width() * pixel, bounds.height() * pixel));
  QPainter &painter = ADocument.AddPage(layout.Page);
  painter.save();
  painter.translate(layout.TopLeft);
  painter.scale(layout.Scale * pixel, layout.Scale * pixel);
  painter.translate(-bounds.topLeft());
  painter.drawPicture(0, 0, ADrawing);
  painter.restore();
  if (!AOptions.IncludeBorder)
    return;
  painter.setPen(QPen(Qt::black, pixel));
  painter.setBrush(Qt::NoBrush);
  const double t = BorderInsetPoints;
  const double R = layout.Page.width() - t, B = layout.Page.height() - t;
  painter.drawRect(QRectF(QPointF(t, t), QPointF(R, B)));
  if (AOptions.IncludeLegend)
    DrawLegend(painter, ALegend, t, R, B, pixel);
}
