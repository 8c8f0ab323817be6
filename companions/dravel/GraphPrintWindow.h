#pragma once

#include "components/listings/GraphPrintEntryPoints.h"

#include <QRect>
#include <QString>

#include <functional>

class QPrinter;
class QPainter;

// One graph sent to the printer: the page shows the names above the graph and the legend
// below it, each drawn by the caller's routine.
struct TGraphPrintJob {
  // Draws on the painter in the rectangle at the scale (printer pixels per screen pixel), in
  // black and white or colour, on a portrait (0) or landscape (1) page.
  using TDraw = std::function<void(QPainter &ACanvas, int AOrientation, const TGraphPrintRect &ARect, double AScale,
                                   bool ABlackAndWhite)>;
  QRect Owner;
  int PrinterIndex = -1;
  QString NetworkName;
  QString DataStateName;
  QString Title;
  TDraw DrawGraph;
  TDraw DrawLegend; // none: the graph has the page alone
};

// Where the print window puts its pages: the program's shows the print preview on the printer,
// a test prints without a dialog.
class TGraphPrintService {
public:
  virtual ~TGraphPrintService() = default;
  // Opens the printer's window near the owner; APaint draws the pages on the printer as often as
  // asked. True when the pages were printed.
  virtual bool Preview(QPrinter &APrinter, const QRect &AOwner, const std::function<void(QPrinter *)> &APaint) = 0;
};
TGraphPrintService &GraphPrintService();
// Installs a service (nullptr: the program's own again) and returns the one it replaces.
TGraphPrintService *SetGraphPrintService(TGraphPrintService *AService);

// The page's parts in printer pixels: names, graph and legend, within the page's paint area.
struct TGraphPageLayout {
  QRect Heading;
  QRect Graph;
  QRect Legend;
};
TGraphPageLayout LayGraphPage(const QRect &APage, int AHeadingHeight, bool ALegend);

// Draws the job's page on the printer.
void PaintGraphPage(QPrinter &APrinter, const TGraphPrintJob &AJob);
// Shows the print window for the job on the printer of that index (the default printer out of
// range) and returns the index of the printer printed on; the index given when nothing printed.
int RunGraphPrint(const TGraphPrintJob &AJob);
