#pragma once
// The transient graph drawn into a rectangle of any canvas at a scale (1 on the screen, the
// output service's scale on a page or picture), in colour or black and white: axes, grid, curves,
// event lines and the plot-number labels; its printed legend; and the live run's new segments.

#include "components/foundation/ColourConversions.h"
#include "transient/forms/TSGraphData.h"

#include <QRectF>
#include <QString>

#include <array>
#include <vector>

class QPainter;
class QPicture;

// What a plot shows beside its curve.
struct TTSGraphPlotInfo {
  int32_t TypeCode = 0;
  QString ElementType;  // empty for a plot of no element
  QString ElementName;
  QString QuantityName;
  TTSPlotScale Scale;
};

// Everything the drawing reads of the graph window.
struct TTSGraphPicture {
  const std::vector<TTSStepRec> *Steps = nullptr;
  std::vector<TTSGraphPlotInfo> Plots;
  TTSAxes Axes;
  QString XTitle, YTitle;
  bool ShowEventLines = true;

  int PlotCount() const { return int(std::min<size_t>(Plots.size(), TSGraphPlotSlots)); }
};

// The user's graph settings.
struct TTSGraphStyle {
  TColor Background = clWhite;
  std::array<TColor, TSGraphPlotSlots> Lines{};
  int LineWidth = 1;
  int AxisWidth = 1;
  // Black and white: 1 draws each curve in the grey of its colour, 0 black with dashes of 4 i + 1.
  int MonoLineStyle = 0;
};
// From the program settings, widths held to 1 to 3 pixels.
TTSGraphStyle TSGraphStyleFromSettings();

// What a drawing leaves for the window: the geometry it used, the labels placed, and whether the
// values at the left edge could not be found because every step lies before it.
struct TTSDrawOutcome {
  TTSGraphGeometry Geometry;
  std::vector<TTSValueLabel> Labels;
  bool LeftEdgeAllBefore = false;
};

// Axes, curves, event lines and value labels into the rectangle (no background fill).
TTSDrawOutcome DrawTSGraph(QPainter &canvas, const TTSGraphPicture &graph, const TTSGraphStyle &style,
                           const QRectF &rect, double scale, bool blackAndWhite);
// The legend into the rectangle: one column or three; with an event-list picture, the legend
// keeps 60 % of the rectangle and the picture fills the rest.
void DrawTSGraphLegend(QPainter &canvas, const TTSGraphPicture &graph, const TTSGraphStyle &style, bool oneColumn,
                       const QRectF &rect, double scale, bool blackAndWhite, const QPicture *eventList = nullptr);
// The live run's latest segments, through the last three steps of each plot, on the geometry the
// last full paint used.
void DrawLatestSegments(QPainter &canvas, const TTSGraphPicture &graph, const TTSGraphStyle &style,
                        const TTSGraphGeometry &geometry);
// The curve's pen colour in colour or black and white.
QColor TSCurveColour(const TTSGraphStyle &style, int plot, bool blackAndWhite);
// The dash length of a plot drawn black in black and white; 0 when it is drawn solid.
int TSCurveDashLength(const TTSGraphStyle &style, int plot, bool blackAndWhite);
