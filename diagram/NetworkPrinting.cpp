#include "diagram/NetworkPrinting.h"

#include "foundation/MessageTable.h"
#include "network/Element.h"
#include "network/Elements.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>

namespace {

QRect ToRect(const TEdges &e) { return {e.Left, e.Top, e.Width(), e.Height()}; }

// Text drawn with its top-left at the point, as the printer's text output places it.
void TextOut(QPainter &canvas, QPoint topLeft, const QString &text) {
  canvas.drawText(topLeft + QPoint(0, canvas.fontMetrics().ascent()), text);
}

QSize TextSize(const QFont &font, const QPaintDevice *device, const QString &text) {
  const QFontMetrics metrics(font, device);
  return {metrics.horizontalAdvance(text), metrics.height()};
}

} // namespace

QFont PrintFont(const QString &family, int pointSize, bool bold) {
  QFont font(family);
  font.setPointSize(std::max(pointSize, 1));
  font.setBold(bold);
  return font;
}

std::vector<TLabelledCrossing> TConnectorLabels::Label(int page, const std::vector<TPageCrossingRec> &crossings) {
  std::vector<TLabelledCrossing> labelled;
  for (const TPageCrossingRec &crossing : crossings) {
    std::vector<TLabelledCrossing> &segment = FBySegment[{crossing.Typecode, crossing.SeqNo, crossing.PointIndex}];
    QString label;
    for (const TLabelledCrossing &other : segment)
      if (other.Crossing.Page != page && !other.Label.isEmpty()) {
        label = other.Label;
        break;
      }
    if (label.isEmpty()) {
      label = FCounter.Next();
      ++FCount;
    }
    segment.push_back({crossing, label});
    labelled.push_back({crossing, label});
  }
  return labelled;
}

TNetworkPrintJob::TNetworkPrintJob(const TNetworkDrawing &drawing, const THeaderCollection &headers,
                                   const TProtLinkColl &links, const TPrintLayout &layout,
                                   const TNetworkPrintOptions &options)
    : FDrawing(drawing), FHeaders(headers), FLinks(links), FLayout(layout), FOptions(options) {}

bool TNetworkPrintJob::Print(QPagedPaintDevice &device) {
  QPainter canvas;
  if (!canvas.begin(&device))
    return false;
  for (int page = 1; page <= FLayout.PageCount; ++page) {
    if (OnPageStarted)
      OnPageStarted(page, FLayout.PageCount);
    if (FOptions.AreaMode)
      canvas.setClipRect(ToRect(FLayout.Pages[size_t(page - 1)].Printer));
    PrintPage(canvas, page);
    if (OnStep)
      OnStep();
    if (FOptions.ConnectorLabels)
      PrintConnectorLabels(canvas, page);
    if (FOptions.AreaMode)
      canvas.setClipping(false);
    if (FOptions.Border)
      PrintBorder(canvas, page);
    if (page < FLayout.PageCount)
      device.newPage();
  }
  if (FOptions.Legend)
    PrintLegend(canvas);
  if (OnStep)
    OnStep();
  return canvas.end();
}

QRect TNetworkPrintJob::VisibleOnPage(int page) const {
  const TEdges &diagram = FLayout.Pages[size_t(page - 1)].Diagram;
  // Everything that lands anywhere on the sheet, the margins included.
  return {diagram.Left, diagram.Top, int(std::ceil(FLayout.Page.width() / FLayout.Scale)) + 1,
          int(std::ceil(FLayout.Page.height() / FLayout.Scale)) + 1};
}

void TNetworkPrintJob::PrintPage(QPainter &canvas, int page) {
  const TEdges &diagram = FLayout.Pages[size_t(page - 1)].Diagram;
  const QPoint origin(diagram.Left, diagram.Top);
  const QRect visible = VisibleOnPage(page);
  canvas.save();
  DrawNetworkForPrint(FDrawing, canvas, FOptions.Monochrome, origin, FLayout.Scale, FLinks, FHeaders, &visible);
  canvas.restore();
  if (SummaryBox && !SummaryBox->Bitmap.isNull()) {
    const QPoint at(PrintRound((SummaryBox->Position.x() - origin.x()) * FLayout.Scale),
                    PrintRound((SummaryBox->Position.y() - origin.y()) * FLayout.Scale));
    canvas.drawImage(at, SummaryBox->Bitmap);
  }
  if (FLayout.PageCount > 1) {
    canvas.save();
    canvas.setFont(PrintFont(QStringLiteral("Arial"), 14, true));
    canvas.setPen(Qt::black);
    const QString number = QString::number(page).left(2);
    const int width = canvas.fontMetrics().horizontalAdvance(number);
    TextOut(canvas, {FLayout.Page.width() - width - FLayout.Margin - 4, FLayout.Margin + 4}, number);
    canvas.restore();
  }
}

std::vector<TPageCrossingRec> TNetworkPrintJob::PageCrossings(int page) const {
  const QRect rect = ToRect(FLayout.Pages[size_t(page - 1)].Diagram);
  std::vector<TPageCrossingRec> crossings;
  FDrawing.DrawRecords.Walk(
      [&](TDrawElementRec &rec) {
        TElement *handler = ElementHandler(rec.Typecode);
        if (handler && MayShowIn(rec, &rect))
          handler->OnPrintPage(rec, FHeaders, page, crossings, rect);
      },
      true);
  return crossings;
}

void TNetworkPrintJob::PrintConnectorLabels(QPainter &canvas, int page) {
  const std::vector<TLabelledCrossing> labelled = FLabels.Label(page, PageCrossings(page));
  canvas.save();
  canvas.setFont(PrintFont(QStringLiteral("MS Sans Serif"), 8));
  canvas.setPen(Qt::black);
  for (const TLabelledCrossing &c : labelled) {
    const QSize size = TextSize(canvas.font(), canvas.device(), c.Label);
    TextOut(canvas,
            ConnectorLabelPosition(c.Crossing.Side, {c.Crossing.X, c.Crossing.Y}, FLayout, page, size), c.Label);
  }
  canvas.restore();
}

void TNetworkPrintJob::PrintBorder(QPainter &canvas, int page) {
  const unsigned sides = BorderSides(page, FLayout.Across, FLayout.PageCount);
  const int m = FLayout.Margin, right = FLayout.Page.width() - m, bottom = FLayout.Page.height() - m;
  canvas.save();
  canvas.setPen(QPen(Qt::black, 2, Qt::SolidLine));
  const std::pair<TBorderSide, QLine> lines[] = {{bsTop, QLine(m, m, right, m)},
                                                 {bsRight, QLine(right, m, right, bottom)},
                                                 {bsBottom, QLine(m, bottom, right, bottom)},
                                                 {bsLeft, QLine(m, m, m, bottom)}};
  for (const auto &[side, line] : lines)
    if (sides & side)
      canvas.drawLine(line);
  canvas.restore();
}

void TNetworkPrintJob::PrintText(QPainter &canvas, const TLegendCell &cell, const QString &text,
                                 const TLegendFonts &fonts) {
  if (text.isEmpty())
    return;
  const TLegendFrame frame = LegendFrameOf(FLayout.Page, FLayout.Margin, FLayout.Sheet);
  const int start = cell.Font == 3 ? fonts.Large : cell.Font == 2 ? fonts.Medium : fonts.Small;
  const QPaintDevice *device = canvas.device();
  const int size = FittedLegendFontSize(
      [&](int points) { return TextSize(PrintFont(QStringLiteral("Arial"), points), device, text); }, start,
      LegendCellSize(frame, cell));
  const QFont font = PrintFont(QStringLiteral("Arial"), size);
  const TLegendTextPlace place = PlaceLegendText(frame, FLayout.Margin, cell, TextSize(font, device, text));
  canvas.save();
  canvas.setClipRect(place.Cell);
  canvas.setFont(font);
  TextOut(canvas, place.TopLeft, text);
  canvas.restore();
}

void TNetworkPrintJob::PrintLegend(QPainter &canvas) {
  const TLegendFrame frame = LegendFrameOf(FLayout.Page, FLayout.Margin, FLayout.Sheet);
  const int m = FLayout.Margin;
  canvas.save();
  canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  for (const TLegendLine &line : LegendLines(FLayout.Sheet, FLayout.PageCount, FLayout.Across)) {
    const QPoint from = LegendPoint(frame, m, line.X1, line.Y1), to = LegendPoint(frame, m, line.X2, line.Y2);
    if (from != to)
      canvas.drawLine(from, to);
  }
  const std::vector<TLegendCaption> captions = LegendCaptions(FLayout.Sheet);
  const QString reference = GetMessageText(5, 6000, FLayout.Sheet == poPortrait ? captions[0].Message : captions[1].Message);
  const QPaintDevice *device = canvas.device();
  const TLegendFonts fonts = LegendFontsFrom(LegendLargeFontSize(
      [&](int points) { return TextSize(PrintFont(QStringLiteral("Arial"), points), device, reference); },
      LegendReferenceCell(frame, FLayout.Sheet)));
  for (const TLegendCaption &caption : captions)
    PrintText(canvas, caption.Cell, GetMessageText(5, 6000, caption.Message), fonts);
  const QString values[] = {Legend.Company,       Legend.Address1,     Legend.Address2,     Legend.Telephone,
                            Legend.Fax,           Legend.EMail,        Legend.Title,        Legend.ProjectLine1,
                            Legend.ProjectLine2,  Legend.ProjectLine3, Legend.DrawnBy,      Legend.CheckedBy,
                            Legend.IssuedBy,      Legend.DrawingNumber,
                            QLocale().toString(Legend.Date, QLocale::ShortFormat)};
  const std::array<TLegendCell, 15> cells = LegendValueCells(FLayout.Sheet);
  for (size_t i = 0; i < cells.size(); ++i)
    PrintText(canvas, cells[i], values[i], fonts);
  canvas.restore();
}
