#include "companions/dravel/GraphPrintWindow.h"

#include "platform/reports/PrintSystem.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

#include <utility>

namespace {

// The print preview on the printer, its pages painted again whenever it asks.
class TPreviewGraphPrintService : public TGraphPrintService {
public:
  bool Preview(QPrinter &APrinter, const QRect &AOwner, const std::function<void(QPrinter *)> &APaint) override {
    QPrintPreviewDialog dialog(&APrinter);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (AOwner.isValid())
      dialog.setGeometry(AOwner);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, APaint);
    return dialog.exec() == QDialog::Accepted;
  }
};

TGraphPrintService *&InstalledGraphPrintService() {
  static TGraphPrintService *service = nullptr;
  return service;
}

double ScreenPixelsPerInch() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  return screen && screen->logicalDotsPerInch() > 0 ? screen->logicalDotsPerInch() : 96.0;
}

TGraphPrintRect ToPrintRect(const QRect &ARect) {
  return TGraphPrintRect{ARect.left(), ARect.top(), ARect.right() + 1, ARect.bottom() + 1};
}

void DrawPart(QPainter &APainter, const TGraphPrintJob::TDraw &ADraw, int AOrientation, const QRect &ARect,
              double AScale, bool ABlackAndWhite) {
  if (!ADraw || ARect.isEmpty())
    return;
  APainter.save();
  APainter.setClipRect(ARect);
  ADraw(APainter, AOrientation, ToPrintRect(ARect), AScale, ABlackAndWhite);
  APainter.restore();
}

} // namespace

TGraphPrintService &GraphPrintService() {
  static TPreviewGraphPrintService preview;
  TGraphPrintService *installed = InstalledGraphPrintService();
  return installed ? *installed : preview;
}

TGraphPrintService *SetGraphPrintService(TGraphPrintService *AService) {
  return std::exchange(InstalledGraphPrintService(), AService);
}

TGraphPageLayout LayGraphPage(const QRect &APage, int AHeadingHeight, bool ALegend) {
  TGraphPageLayout layout;
  layout.Heading = QRect(APage.left(), APage.top(), APage.width(), AHeadingHeight);
  const QRect body(APage.left(), APage.top() + AHeadingHeight, APage.width(), APage.height() - AHeadingHeight);
  if (!ALegend) {
    layout.Graph = body;
    return layout;
  }
  // The graph takes three fifths of the page below the names, the legend the rest.
  const int graphHeight = body.height() * 3 / 5;
  layout.Graph = QRect(body.left(), body.top(), body.width(), graphHeight);
  layout.Legend = QRect(body.left(), body.top() + graphHeight, body.width(), body.height() - graphHeight);
  return layout;
}

void PaintGraphPage(QPrinter &APrinter, const TGraphPrintJob &AJob) {
  QPainter painter(&APrinter);
  const double scale = APrinter.resolution() / ScreenPixelsPerInch();
  const bool blackAndWhite = APrinter.colorMode() == QPrinter::GrayScale;
  const int orientation = APrinter.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
  const QRect page(QPoint(0, 0), APrinter.pageLayout().paintRectPixels(APrinter.resolution()).size());
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSizeF(9);
  painter.setFont(font);
  const QStringList names{AJob.NetworkName, AJob.DataStateName, AJob.Title};
  const int lineHeight = painter.fontMetrics().height();
  const TGraphPageLayout layout = LayGraphPage(page, lineHeight * (int(names.size()) + 1), bool(AJob.DrawLegend));
  painter.setPen(Qt::black);
  for (int i = 0; i < names.size(); ++i)
    painter.drawText(QRect(layout.Heading.left(), layout.Heading.top() + i * lineHeight, layout.Heading.width(),
                           lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, names[i]);
  DrawPart(painter, AJob.DrawGraph, orientation, layout.Graph, scale, blackAndWhite);
  DrawPart(painter, AJob.DrawLegend, orientation, layout.Legend, scale, blackAndWhite);
}

int RunGraphPrint(const TGraphPrintJob &AJob) {
  QPrinter printer(QPrinter::HighResolution);
  const QStringList printers = Printer().Printers();
  if (AJob.PrinterIndex >= 0 && AJob.PrinterIndex < printers.size())
    printer.setPrinterName(printers[AJob.PrinterIndex]);
  const bool printed =
      GraphPrintService().Preview(printer, AJob.Owner, [&AJob](QPrinter *APrinter) { PaintGraphPage(*APrinter, AJob); });
  if (!printed)
    return AJob.PrinterIndex;
  const int chosen = int(printers.indexOf(printer.printerName()));
  return chosen >= 0 ? chosen : AJob.PrinterIndex;
}
