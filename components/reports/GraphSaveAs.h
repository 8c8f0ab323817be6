#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QWidget;
class TqvMetafile;

// The graph windows whose pictures are copied and saved. Kind 6 stands for two windows,
// told apart by the form's class.
enum TGraphWindow {
  gwHarmonicWaveforms,    // kind 3
  gwTransientStability,   // kind 4
  gwHarmonicImpedance,    // kind 6, the impedance graph window
  gwHarmonicSurveyReport, // kind 6, the survey report graph
  gwHarmonicProfile,      // kind 8: no legend
  gwProtectionGrading,    // kind 99
};

// Draws a graph or its legend into the rectangle of the canvas, in black and white or
// not, at the scale.
using TGraphDrawProc =
    std::function<void(QWidget &AGraphForm, QPainter &ACanvas, bool ABlackAndWhite, double AScale, const QRect &ARect)>;

// A graph window registers its drawing routines, and the class of its form.
void RegisterGraphDrawing(TGraphWindow AWindow, const QString &AFormClassName, TGraphDrawProc AGraph,
                          TGraphDrawProc ALegend);
void UnregisterGraphDrawing(TGraphWindow AWindow);

// The page a graph is drawn on: 800 by 1100 units, the graph above its legend.
constexpr int GraphPageWidth = 800;
constexpr int GraphPageHeight = 1100;

// One copy or save of a graph: the form, its kind and whether the legend is drawn.
class TGraphSaveAs {
public:
  // Raises Exception when no graph window of the kind (and the form's class) is registered.
  TGraphSaveAs(QWidget &AGraphForm, int AKind, bool ALegend);

  TGraphWindow Window() const { return FWindow; }
  bool DrawsLegend() const;
  // The graph's and the legend's rectangles on the page (right and bottom exclusive).
  QRect GraphRect() const;
  QRect LegendRect() const;
  // The page as a metafile of 800 by 1100.
  std::unique_ptr<TqvMetafile> Page(bool ABlackAndWhite) const;
  // The page stretched onto the canvas into (0, 0) to the page size times the scale.
  void CopyToCanvas(QPainter &ACanvas, bool ABlackAndWhite, double AScale) const;

private:
  QWidget &FForm;
  TGraphWindow FWindow;
  bool FLegend;
};

// Shows the image-size form over the graph's page ("Copy Graph to..."), which copies or
// saves it at the size chosen.
void SaveGraphToBitmap(QWidget &AGraphForm, int AKind, bool ALegend);
// The graph in colour on the clipboard, as SVG and PNG, at the image-size form's default size.
void CopyGraphToClipboard(QWidget &AGraphForm, int AKind, bool ALegend);
// Asks for the file through the PDF save form and writes the page as a raster picture on
// one PDF page; the clipboard is left alone.
void SaveGraphAsPdf(QWidget &AGraphForm, int AKind, bool ALegend, const QString &ADefaultFileName);
