#pragma once

#include "components/reports/DiagramPdf.h"
#include "diagram/NetworkPrintLayout.h"
#include "network/DrawingWalks.h"

#include <QImage>
#include <QPoint>

#include <functional>
#include <map>
#include <tuple>
#include <vector>

class QPagedPaintDevice;
class QPainter;

// What a print shows besides the diagram.
struct TNetworkPrintOptions {
  bool Monochrome = true;
  bool ConnectorLabels = false;
  bool Border = true;
  bool Legend = true;
  // A framed area: each sheet is clipped to its printable rectangle.
  bool AreaMode = false;
};

// The summary box as printed: its picture at the print's scale and its diagram position.
struct TPrintedSummaryBox {
  QImage Bitmap;
  QPoint Position;
};

// A crossing of a sheet's edge with the label it was given.
struct TLabelledCrossing {
  TPageCrossingRec Crossing;
  QString Label;
};

// The connector labels of one print, kept by element segment so that the two sheets a segment
// joins show one label.
class TConnectorLabels {
public:
  // Gives each crossing of the page the label of the same segment on another page, or the
  // next label, and returns them.
  std::vector<TLabelledCrossing> Label(int page, const std::vector<TPageCrossingRec> &crossings);
  int Count() const { return FCount; }

private:
  using TKey = std::tuple<int32_t, int32_t, int32_t>;
  std::map<TKey, std::vector<TLabelledCrossing>> FBySegment;
  TConnectorLabelCounter FCounter;
  int FCount = 0;
};

// One print of a diagram laid out on sheets: draws each sheet, its connector labels, the
// summary box, the border and, on the last sheet, the title block.
class TNetworkPrintJob {
public:
  TNetworkPrintJob(const TNetworkDrawing &drawing, const THeaderCollection &headers, const TProtLinkColl &links,
                   const TPrintLayout &layout, const TNetworkPrintOptions &options);

  TDiagramLegend Legend;
  const TPrintedSummaryBox *SummaryBox = nullptr;
  // Told before each sheet is drawn (page, page count) and after it.
  std::function<void(int page, int pageCount)> OnPageStarted;
  std::function<void()> OnStep;

  // Prints every sheet on the device, a new sheet after each but the last; false when the
  // device cannot be painted on.
  bool Print(QPagedPaintDevice &device);

  // The parts of one sheet, on a painter whose units are printer pixels.
  void PrintPage(QPainter &canvas, int page);
  void PrintConnectorLabels(QPainter &canvas, int page);
  void PrintBorder(QPainter &canvas, int page);
  void PrintLegend(QPainter &canvas);
  // The diagram rectangle that shows on a sheet, for culling.
  QRect VisibleOnPage(int page) const;

  // The crossings of the sheet's edges, of the elements that reach the sheet.
  std::vector<TPageCrossingRec> PageCrossings(int page) const;
  const TConnectorLabels &Labels() const { return FLabels; }

private:
  void PrintText(QPainter &canvas, const TLegendCell &cell, const QString &text, const TLegendFonts &fonts);

  const TNetworkDrawing &FDrawing;
  const THeaderCollection &FHeaders;
  const TProtLinkColl &FLinks;
  TPrintLayout FLayout;
  TNetworkPrintOptions FOptions;
  TConnectorLabels FLabels;
};

// The page-number, connector-label and title-block fonts at a point size.
QFont PrintFont(const QString &family, int pointSize, bool bold = false);
