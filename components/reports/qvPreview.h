#pragma once

#include "components/reports/qvPageSetup.h"
#include "components/reports/qvPrinterSettings.h"

#include <QColor>
#include <QScrollArea>
#include <QSizeF>

#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QProgressBar;
class TMetafileCanvas;
class TqvMetafile;

// The metrics a layout needs, in printer pixels.
struct TPrinterMetrics {
  int PageWidth = 0, PageHeight = 0;
  int PrintableWidth = 0, PrintableHeight = 0;
  int MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
  int PpiX = 300, PpiY = 300;
  static TPrinterMetrics From(const TqvPrinterSettings &ASettings);
};

// Borders in printer pixels from the paper's edges.
struct TPixelBorders {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The page setup's borders in printer pixels. Borders that leave no printable room keep 10
// pixels: horizontally the left border gives way, vertically the bottom one.
TPixelBorders BorderPixels(const TPageBorders &ABorders, const TqvPrinterSettings &ASettings);

// One sheet: the part of the drawing it carries, where that part lies on the sheet on screen
// (screen pixels at scale 1), the sheet's place in the grid, and where the part is printed
// (printer pixels from the printable area's corner).
struct TSheetTile {
  int Width = 0, Height = 0;
  int SourceLeft = 0, SourceTop = 0, SourceRight = 0, SourceBottom = 0;
  double ScreenLeft = 0, ScreenTop = 0, ScreenRight = 0, ScreenBottom = 0;
  double SheetX = 0, SheetY = 0;
  int PrintX = 0, PrintY = 0;
};

struct TSheetLayout {
  std::vector<TSheetTile> Tiles; // row by row
  int DrawingWidth = 0, DrawingHeight = 0;
};

// The poster of across × down sheets: the borders apply to the poster's outer edges only, and
// inside it every sheet uses its whole printable area. AScreenPerPrinter converts printer
// pixels to screen pixels at scale 1.
TSheetLayout LayoutSheets(const TPrinterMetrics &AMetrics, const TPixelBorders &ABorders, int AAcross, int ADown,
                          double AScreenPerPrinter);

enum TZoomState { zsZoomOther, zsZoomToWidth, zsZoomToHeight, zsZoomToFitOnePage, zsZoomAllPages };
enum TShadowStyle { ssShadow, ssGradient };

// The scale of the zoom (shown pixels per screen pixel at scale 1), from the client area, one
// page and the whole grid of sheets in screen pixels at scale 1.
double ZoomScale(TZoomState AState, int AZoom, QSizeF AClient, QSizeF APage, QSizeF AGrid);

// The sheets a print run prints, one-based, in order: copies of the range one after the other
// when collated, else each sheet's copies together.
std::vector<int> PrintSequence(int AFrom, int ATo, int ACopies, bool ACollate);

// The preview of a drawing on the page setup's sheets. The owner draws the picture once, in
// printer pixels, between BeginDrawing and EndDrawing; each sheet shows and prints its part.
class TqvPreview : public QScrollArea {
  Q_OBJECT
public:
  explicit TqvPreview(QWidget *AParent = nullptr);
  ~TqvPreview() override;

  TqvPrinterSettings PrinterSettings;
  TqvPageSetup PageSetup;
  QString Title;
  bool Cancelled = false;
  // Copies the print run makes itself, for a printer that makes none.
  int Copies = 1;
  bool Collate = true;

  enum TState { psIdle = 0, psDrawing = 1, psPrinting = 2 };
  TState State() const { return FState; }
  double Scale() const { return FScale; }
  const std::vector<TSheetTile> &Tiles() const { return FLayout.Tiles; }
  int DrawingWidth() const { return FLayout.DrawingWidth; }
  int DrawingHeight() const { return FLayout.DrawingHeight; }
  QPainter *DrawingCanvas() const;
  const TqvMetafile *Drawing() const { return FDrawing.get(); }

  void SetPageSetup(const TqvPageSetup &APageSetup);
  void BeginDrawing();
  void EndDrawing();
  int PageCount() const { return PageSetup.PageCount(); }
  int CurrentPage() const { return FCurrentPage; }
  void SetCurrentPage(int APage);
  // One-based sheet numbers; false when nothing was printed.
  bool PrintAll(QProgressBar *AProgress = nullptr);
  bool PrintRange(int AFrom, int ATo, QProgressBar *AProgress = nullptr);
  // Lays out again and paints.
  void Refresh();

  TZoomState ZoomState() const { return FZoomState; }
  void SetZoomState(TZoomState AState);
  int Zoom() const { return FZoom; }
  void SetZoom(int APercent);
  bool ShowPrintableBoundary() const { return FShowPrintableBoundary; }
  void SetShowPrintableBoundary(bool AOn);
  int ShadowWidth() const { return FShadowWidth; }
  void SetShadowWidth(int AWidth);
  TShadowStyle ShadowStyle() const { return FShadowStyle; }
  void SetShadowStyle(TShadowStyle AStyle);
  int PaperBorderSize() const { return FPaperBorderSize; }
  void SetPaperBorderSize(int ASize);
  int ShadowExtent() const { return FShadowStyle == ssShadow ? FShadowWidth : 0; }
  QWidget *PaintBox() const { return FPaintBox; }

  QColor PaperColour = Qt::white;
  QColor PaperBorderColour = Qt::black;
  QColor PrintableBoundaryColour{220, 214, 211};
  QColor ShadowColour;
  QColor GradientStartColour = Qt::white;
  QColor GradientEndColour{0, 157, 166};

  // Draws one sheet's part of the drawing, in printer pixels with its origin at the part's
  // corner, clipped to the part (widened by 10 screen pixels at the poster's right and
  // bottom edges).
  void DrawTile(int ASheet, QPainter &ACanvas) const;
  // Paints the sheets as the paint box shows them.
  void PaintSheets(QPainter &APainter) const;

protected:
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  void CalcLayout();
  void LayoutPaintBox();
  QSizeF PageOnScreen() const;
  QSizeF GridOnScreen() const;
  double ScreenPerPrinter() const;
  bool BordersInsideMargins() const;

  TState FState = psIdle;
  TSheetLayout FLayout;
  std::unique_ptr<TqvMetafile> FDrawing;
  std::unique_ptr<TMetafileCanvas> FCanvas;
  int FCurrentPage = 0;
  double FScale = 1;
  TZoomState FZoomState = zsZoomAllPages;
  int FZoom = 100;
  bool FShowPrintableBoundary = false;
  int FShadowWidth = 3;
  TShadowStyle FShadowStyle = ssShadow;
  int FPaperBorderSize = 1;
  QWidget *FGradientPanel;
  QWidget *FPaintBox;
};
