#include "components/reports/qvPreview.h"

#include "components/pictures/qvMetafile.h"
#include "components/reports/DiagramPrinterService.h"
#include "foundation/MessageBoxes.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The space the zoom leaves around the sheets, in screen pixels.
constexpr int ZoomGap = 60;
// What the poster's last column and row keep visible past the drawing, in screen pixels.
constexpr int EdgeSlack = 10;

// One axis of the poster: where each column (or row) takes its part of the drawing.
struct TAxisCut {
  int Source = 0, Size = 0, Print = 0, Screen = 0; // Screen: printer pixels from the paper's edge
};

std::vector<TAxisCut> CutAxis(int ACount, int APrintable, int AMarginLow, int AMarginHigh, int ABorderLow,
                              int ABorderHigh) {
  std::vector<TAxisCut> cuts;
  int source = 0;
  for (int i = 0; i < ACount; ++i) {
    const bool first = i == 0, last = i == ACount - 1;
    TAxisCut cut;
    cut.Source = source;
    cut.Size = APrintable + (first ? AMarginLow - ABorderLow : 0) + (last ? AMarginHigh - ABorderHigh : 0);
    cut.Print = first ? ABorderLow - AMarginLow : 0;
    cut.Screen = first ? ABorderLow : AMarginLow;
    cuts.push_back(cut);
    source += cut.Size;
  }
  return cuts;
}

class TPreviewPaintBox : public QWidget {
public:
  TPreviewPaintBox(TqvPreview &APreview, QWidget *AParent) : QWidget(AParent), FPreview(APreview) {
    setObjectName(QStringLiteral("Pb"));
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    FPreview.PaintSheets(painter);
  }

private:
  TqvPreview &FPreview;
};

class TGradientPanel : public QWidget {
public:
  TGradientPanel(TqvPreview &APreview, QWidget *AParent) : QWidget(AParent), FPreview(APreview) {
    setObjectName(QStringLiteral("Gp"));
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    if (FPreview.ShadowStyle() == ssShadow) {
      painter.fillRect(rect(), palette().color(QPalette::Button));
      return;
    }
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, FPreview.GradientStartColour);
    gradient.setColorAt(1, FPreview.GradientEndColour);
    painter.fillRect(rect(), gradient);
  }

private:
  TqvPreview &FPreview;
};

} // namespace

TPrinterMetrics TPrinterMetrics::From(const TqvPrinterSettings &ASettings) {
  TPrinterMetrics m;
  m.PageWidth = ASettings.PhysicalWidth;
  m.PageHeight = ASettings.PhysicalHeight;
  m.PrintableWidth = ASettings.PrintableWidth;
  m.PrintableHeight = ASettings.PrintableHeight;
  m.MarginLeft = ASettings.MarginLeft();
  m.MarginTop = ASettings.MarginTop();
  m.MarginRight = ASettings.MarginRight();
  m.MarginBottom = ASettings.MarginBottom();
  m.PpiX = ASettings.PixelsPerInchX;
  m.PpiY = ASettings.PixelsPerInchY;
  return m;
}

TPixelBorders BorderPixels(const TPageBorders &ABorders, const TqvPrinterSettings &ASettings) {
  TPixelBorders b{ASettings.CmToPixels(ABorders.Left), ASettings.CmToPixels(ABorders.Top),
                  ASettings.CmToPixels(ABorders.Right), ASettings.CmToPixels(ABorders.Bottom)};
  if (ASettings.PrintableWidth - b.Left < b.Right)
    b.Left = ASettings.PrintableWidth - b.Right - EdgeSlack;
  if (ASettings.PrintableHeight - b.Top < b.Bottom)
    b.Bottom = ASettings.PrintableHeight - b.Top - EdgeSlack;
  return b;
}

TSheetLayout LayoutSheets(const TPrinterMetrics &AMetrics, const TPixelBorders &ABorders, int AAcross, int ADown,
                          double AScreenPerPrinter) {
  const std::vector<TAxisCut> columns = CutAxis(AAcross, AMetrics.PrintableWidth, AMetrics.MarginLeft,
                                                AMetrics.MarginRight, ABorders.Left, ABorders.Right);
  const std::vector<TAxisCut> rows = CutAxis(ADown, AMetrics.PrintableHeight, AMetrics.MarginTop,
                                             AMetrics.MarginBottom, ABorders.Top, ABorders.Bottom);
  TSheetLayout layout;
  const double f = AScreenPerPrinter;
  for (int row = 0; row < ADown; ++row)
    for (int column = 0; column < AAcross; ++column) {
      const TAxisCut &x = columns[size_t(column)];
      const TAxisCut &y = rows[size_t(row)];
      TSheetTile t;
      t.Width = x.Size;
      t.Height = y.Size;
      t.SourceLeft = x.Source;
      t.SourceTop = y.Source;
      t.SourceRight = x.Source + x.Size;
      t.SourceBottom = y.Source + y.Size;
      t.ScreenLeft = x.Screen * f;
      t.ScreenTop = y.Screen * f;
      t.ScreenRight = (x.Screen + x.Size) * f;
      t.ScreenBottom = (y.Screen + y.Size) * f;
      t.SheetX = column * AMetrics.PageWidth * f;
      t.SheetY = row * AMetrics.PageHeight * f;
      t.PrintX = x.Print;
      t.PrintY = y.Print;
      layout.Tiles.push_back(t);
    }
  layout.DrawingWidth = AAcross * AMetrics.PrintableWidth + AMetrics.MarginLeft + AMetrics.MarginRight -
                        ABorders.Left - ABorders.Right;
  layout.DrawingHeight = ADown * AMetrics.PrintableHeight + AMetrics.MarginTop + AMetrics.MarginBottom -
                         ABorders.Top - ABorders.Bottom;
  return layout;
}

double ZoomScale(TZoomState AState, int AZoom, QSizeF AClient, QSizeF APage, QSizeF AGrid) {
  double scale = 1;
  switch (AState) {
  case zsZoomToFitOnePage:
    scale = AClient.width() / AClient.height() < APage.width() / APage.height()
                ? (AClient.width() - ZoomGap) / APage.width()
                : (AClient.height() - ZoomGap) / APage.height();
    break;
  case zsZoomOther:
    scale = AZoom / 100.0;
    break;
  case zsZoomToWidth:
    scale = (AClient.width() - ZoomGap) / AGrid.width();
    break;
  case zsZoomToHeight:
    scale = (AClient.height() - ZoomGap) / AGrid.height();
    break;
  case zsZoomAllPages:
    scale = AGrid.width() / AGrid.height() > AClient.width() / AClient.height()
                ? (AClient.width() - ZoomGap) / AGrid.width()
                : (AClient.height() - ZoomGap) / AGrid.height();
    break;
  }
  // A client smaller than the gap still shows the sheets, tiny.
  return std::isfinite(scale) && scale > 0.01 ? scale : 0.01;
}

std::vector<int> PrintSequence(int AFrom, int ATo, int ACopies, bool ACollate) {
  std::vector<int> sheets;
  const int copies = std::max(1, ACopies);
  if (ACollate)
    for (int c = 0; c < copies; ++c)
      for (int s = AFrom; s <= ATo; ++s)
        sheets.push_back(s);
  else
    for (int s = AFrom; s <= ATo; ++s)
      sheets.insert(sheets.end(), size_t(copies), s);
  return sheets;
}

TqvPreview::TqvPreview(QWidget *AParent) : QScrollArea(AParent) {
  setObjectName(QStringLiteral("Preview"));
  setFrameShape(QFrame::NoFrame);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ShadowColour = palette().color(QPalette::Shadow);
  FGradientPanel = new TGradientPanel(*this, this);
  FPaintBox = new TPreviewPaintBox(*this, FGradientPanel);
  setWidget(FGradientPanel);
  setWidgetResizable(false);
}

TqvPreview::~TqvPreview() = default;

QPainter *TqvPreview::DrawingCanvas() const { return FCanvas.get(); }

double TqvPreview::ScreenPerPrinter() const {
  return PrinterSettings.PixelsPerInchX > 0 ? logicalDpiX() / double(PrinterSettings.PixelsPerInchX) : 1;
}

QSizeF TqvPreview::PageOnScreen() const {
  return QSizeF(PrinterSettings.PhysicalWidth, PrinterSettings.PhysicalHeight) * ScreenPerPrinter();
}

QSizeF TqvPreview::GridOnScreen() const {
  return QSizeF(PageSetup.SheetsAcross() * PrinterSettings.PhysicalWidth,
                PageSetup.SheetsDown() * PrinterSettings.PhysicalHeight) *
         ScreenPerPrinter();
}

void TqvPreview::SetPageSetup(const TqvPageSetup &APageSetup) {
  PageSetup.Assign(APageSetup);
  PageSetup.ApplyToPrinter();
  Refresh();
}

void TqvPreview::CalcLayout() {
  PrinterSettings.ReadDeviceCaps(ServicePrinter());
  if (PrinterSettings.PixelsPerInchX != PrinterSettings.PixelsPerInchY)
    ShowInfoMessage(QStringLiteral("This preview object assumes that the X & Y resolution of your printer are the "
                                   "same. This is not the case for the selected printer: Xppi=%1; Yppi=%2")
                        .arg(PrinterSettings.PixelsPerInchX)
                        .arg(PrinterSettings.PixelsPerInchY));
  FLayout = LayoutSheets(TPrinterMetrics::From(PrinterSettings), BorderPixels(PageSetup.Borders(), PrinterSettings),
                         PageSetup.SheetsAcross(), PageSetup.SheetsDown(), ScreenPerPrinter());
}

void TqvPreview::BeginDrawing() {
  if (FState != psIdle)
    return;
  CalcLayout();
  FCanvas.reset();
  FDrawing = std::make_unique<TqvMetafile>(1.0);
  FDrawing->SetWidth(FLayout.DrawingWidth);
  FDrawing->SetHeight(FLayout.DrawingHeight);
  FCanvas = std::make_unique<TMetafileCanvas>(*FDrawing);
  if (PageSetup.PrintBorder()) {
    // One pixel of the printer, and at least one of the screen in the preview.
    QPen pen(Qt::black, 1);
    pen.setCosmetic(true);
    pen.setJoinStyle(Qt::MiterJoin);
    FCanvas->setPen(pen);
    FCanvas->setBrush(Qt::NoBrush);
    FCanvas->drawRect(QRectF(0.5, 0.5, FLayout.DrawingWidth - 1, FLayout.DrawingHeight - 1));
  }
  Cancelled = false;
  FState = psDrawing;
}

void TqvPreview::EndDrawing() {
  if (FState != psDrawing)
    return;
  FCanvas.reset();
  FCurrentPage = 0;
  FState = psIdle;
  Refresh();
}

void TqvPreview::SetCurrentPage(int APage) {
  FCurrentPage = std::clamp(APage, 0, std::max(0, PageCount() - 1));
  Refresh();
}

void TqvPreview::SetZoomState(TZoomState AState) {
  FZoomState = AState;
  Refresh();
}

void TqvPreview::SetZoom(int APercent) {
  FZoom = APercent;
  FZoomState = zsZoomOther;
  Refresh();
}

void TqvPreview::SetShowPrintableBoundary(bool AOn) {
  FShowPrintableBoundary = AOn;
  Refresh();
}

void TqvPreview::SetShadowWidth(int AWidth) {
  FShadowWidth = std::clamp(AWidth, 1, 10);
  Refresh();
}

void TqvPreview::SetShadowStyle(TShadowStyle AStyle) {
  FShadowStyle = AStyle;
  Refresh();
}

void TqvPreview::SetPaperBorderSize(int ASize) {
  FPaperBorderSize = std::clamp(ASize, 0, 5);
  Refresh();
}

void TqvPreview::Refresh() {
  if (FState == psDrawing)
    return;
  CalcLayout();
  LayoutPaintBox();
  FPaintBox->update();
}

void TqvPreview::resizeEvent(QResizeEvent *AEvent) {
  QScrollArea::resizeEvent(AEvent);
  if (PrinterSettings.PhysicalWidth > 0)
    LayoutPaintBox();
}

void TqvPreview::LayoutPaintBox() {
  if (PrinterSettings.PhysicalWidth <= 0)
    CalcLayout();
  const QSize client = viewport()->size();
  const bool single = FZoomState == zsZoomToFitOnePage;
  const QSizeF shown = single ? PageOnScreen() : GridOnScreen();
  FScale = ZoomScale(FZoomState, FZoom, QSizeF(client), PageOnScreen(), GridOnScreen());
  const int s = ShadowExtent();
  const int frame = 2 * FPaperBorderSize;
  const QSize box(int(std::lround(shown.width() * FScale)) + s + frame - 1,
                  int(std::lround(shown.height() * FScale)) + s + frame - 1);
  const auto place = [](int ABox, int AClient, int AExtra, int &APos, int &APanel) {
    if (ABox > AClient + AExtra - ZoomGap) {
      APos = ZoomGap / 2;
      APanel = ABox + ZoomGap;
    } else {
      APos = (AClient - ABox) / 2;
      APanel = AClient;
    }
  };
  int x = 0, y = 0, panelWidth = 0, panelHeight = 0;
  place(box.width(), client.width(), s + frame, x, panelWidth);
  place(box.height(), client.height(), s + frame, y, panelHeight);
  FGradientPanel->resize(panelWidth, panelHeight);
  FPaintBox->setGeometry(x, y, box.width(), box.height());
}

void TqvPreview::DrawTile(int ASheet, QPainter &ACanvas) const {
  if (!FDrawing || ASheet < 0 || ASheet >= int(FLayout.Tiles.size()))
    return;
  const TSheetTile &t = FLayout.Tiles[size_t(ASheet)];
  const int slack = int(std::lround(EdgeSlack / FScale));
  const bool lastColumn = (ASheet + 1) % PageSetup.SheetsAcross() == 0;
  const bool lastRow = ASheet >= PageCount() - PageSetup.SheetsAcross();
  ACanvas.save();
  ACanvas.setClipRect(QRectF(0, 0, t.Width + (lastColumn ? slack : 0), t.Height + (lastRow ? slack : 0)),
                      Qt::IntersectClip);
  ACanvas.translate(-t.SourceLeft, -t.SourceTop);
  // A recording played on a device of another resolution (a printer) is enlarged by the
  // ratio of the resolutions; the drawing is in printer pixels already.
  if (const QPaintDevice *device = ACanvas.device(); device && device->logicalDpiX() > 0) {
    const double ratio = double(FDrawing->Picture().logicalDpiX()) / device->logicalDpiX();
    ACanvas.scale(ratio, double(FDrawing->Picture().logicalDpiY()) / device->logicalDpiY());
  }
  FDrawing->Draw(ACanvas, QRectF(0, 0, FDrawing->Width(), FDrawing->Height()));
  ACanvas.restore();
}

void TqvPreview::PaintSheets(QPainter &APainter) const {
  const QSize box = FPaintBox->size();
  const int s = ShadowExtent();
  APainter.fillRect(QRect(QPoint(0, 0), box), PrintableBoundaryColour);
  if (s > 0) {
    APainter.fillRect(QRect(box.width() - s, s, s, box.height() - s), ShadowColour);
    APainter.fillRect(QRect(s, box.height() - s, box.width() - s, s), ShadowColour);
    APainter.fillRect(QRect(box.width() - s, 0, s, s), palette().color(QPalette::Button));
    APainter.fillRect(QRect(0, box.height() - s, s, s), palette().color(QPalette::Button));
  }
  const bool single = FZoomState == zsZoomToFitOnePage;
  const double f = ScreenPerPrinter() * FScale;
  const QSizeF page = PageOnScreen() * FScale;
  for (int i = 0; i < int(FLayout.Tiles.size()); ++i) {
    if (single && i != FCurrentPage)
      continue;
    const TSheetTile &t = FLayout.Tiles[size_t(i)];
    const QPointF at = single ? QPointF(FPaperBorderSize, FPaperBorderSize)
                              : QPointF(FPaperBorderSize + t.SheetX * FScale, FPaperBorderSize + t.SheetY * FScale);
    APainter.fillRect(QRectF(at, page), PaperColour);
    if (FShowPrintableBoundary) {
      const TqvPrinterSettings &p = PrinterSettings;
      APainter.fillRect(QRectF(at, QSizeF(page.width(), p.MarginTop() * f)), PrintableBoundaryColour);
      APainter.fillRect(QRectF(at, QSizeF(p.MarginLeft() * f, page.height())), PrintableBoundaryColour);
      APainter.fillRect(QRectF(at.x() + p.PrintableRight() * f, at.y(), p.MarginRight() * f, page.height()),
                        PrintableBoundaryColour);
      APainter.fillRect(QRectF(at.x(), at.y() + p.PrintableBottom() * f, page.width(), p.MarginBottom() * f),
                        PrintableBoundaryColour);
    }
    if (FDrawing) {
      APainter.save();
      APainter.setClipRect(QRectF(at, page));
      // The part starts on a whole screen pixel, so that its clip keeps a frame on its first pixels.
      APainter.translate(std::round(at.x() + t.ScreenLeft * FScale), std::round(at.y() + t.ScreenTop * FScale));
      APainter.scale(f, f);
      DrawTile(i, APainter);
      APainter.restore();
    }
  }
  if (FPaperBorderSize > 0) {
    QPen pen(PaperBorderColour, FPaperBorderSize);
    pen.setJoinStyle(Qt::MiterJoin);
    APainter.setPen(pen);
    APainter.setBrush(Qt::NoBrush);
    const double half = FPaperBorderSize / 2.0;
    APainter.drawRect(QRectF(half, half, box.width() - s - FPaperBorderSize, box.height() - s - FPaperBorderSize));
  }
}

bool TqvPreview::BordersInsideMargins() const {
  const TPixelBorders b = BorderPixels(PageSetup.Borders(), PrinterSettings);
  return b.Left >= PrinterSettings.MarginLeft() && b.Top >= PrinterSettings.MarginTop() &&
         b.Right >= PrinterSettings.MarginRight() && b.Bottom >= PrinterSettings.MarginBottom();
}

bool TqvPreview::PrintAll(QProgressBar *AProgress) { return PrintRange(1, PageCount(), AProgress); }

bool TqvPreview::PrintRange(int AFrom, int ATo, QProgressBar *AProgress) {
  if (FState != psIdle || FLayout.Tiles.empty() || ATo < AFrom)
    return false;
  AFrom = std::max(1, AFrom);
  ATo = std::min(int(FLayout.Tiles.size()), ATo);
  if (!BordersInsideMargins() &&
      !ConfirmYesNo(QStringLiteral("One or more of your borders is set outside the printable area of the page. Do "
                                   "you want to continue?"))) {
    Cancelled = true;
    return false;
  }
  Cancelled = false;
  FState = psPrinting;
  const std::vector<int> sheets = PrintSequence(AFrom, ATo, Copies, Collate);
  if (AProgress) {
    AProgress->setRange(0, int(sheets.size()));
    AProgress->setValue(0);
    AProgress->show();
  }
  QPrinter &printer = ServicePrinter();
  printer.setDocName(Title);
  size_t printed = 0;
  {
    QPainter painter;
    if (painter.begin(&printer)) {
      for (const int sheet : sheets) {
        if (Cancelled)
          break;
        if (printed > 0 && !printer.newPage())
          break;
        const TSheetTile &t = FLayout.Tiles[size_t(sheet - 1)];
        painter.save();
        painter.translate(t.PrintX, t.PrintY);
        DrawTile(sheet - 1, painter);
        painter.restore();
        ++printed;
        if (AProgress)
          AProgress->setValue(int(printed));
      }
      if (printed < sheets.size())
        printer.abort();
      painter.end();
    }
  }
  if (AProgress)
    AProgress->hide();
  if (printed < sheets.size())
    Cancelled = true;
  printer.setDocName(QString());
  FState = psIdle;
  return !Cancelled;
}
