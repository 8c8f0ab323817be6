#pragma once

#include <QDate>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;
class QPicture;
class TPdfDocument;
class TQelAppProperty;
struct TProgramSettings;

// How a diagram goes onto its PDF page.
struct TDiagramPdfOptions {
  QSizeF PaperMM{210, 297}; // portrait width by height
  bool Landscape = false;
  bool IncludeBorder = true;
  bool IncludeLegend = false; // only inside a border
};

// The title block's texts, already expanded.
struct TDiagramLegend {
  QString Title, ProjectLine1, ProjectLine2, ProjectLine3;
  QString DrawingNumber, DrawnBy, CheckedBy, IssuedBy;
  QString Company, Address1, Address2, Telephone, Fax, EMail;
  QDate Date = QDate::currentDate();
};

// The legend of the user's profile, the title and project lines with their property names
// replaced.
TDiagramLegend LegendFromProfile(const TProgramSettings &ASettings, const TQelAppProperty &AProperties);

// Where the drawing goes, all in points.
struct TDiagramPdfLayout {
  QSizeF Page;
  double MarginX = 0, MarginY = 0;
  double UsableWidth = 0, UsableHeight = 0;
  double Scale = 1;
  QPointF TopLeft;
};

// Screen lengths on the page are enlarged by this factor, as the title block was designed.
constexpr double LegendScreenFactor = 1.0625;
// A length in millimetres of the title block, in points.
double LegendPoints(double mm);
// The height of the title block in points.
double LegendHeightPoints();

TDiagramPdfLayout DiagramPdfLayout(const TDiagramPdfOptions &AOptions, const QSizeF &ADrawingPoints);

// A legend text's font: Arial from 12 points, grown while it fits the cell and shrunk
// until it fits; never below 4 points, where a text still too wide is elided.
constexpr double LegendMinimumFontSize = 4;
struct TFittedText {
  double PointSize;
  QString Text;
};
TFittedText FitLegendText(const QString &AText, const QSizeF &ACell);

// Writes the drawing (a picture at its own resolution) onto a new page of the document,
// with the border and title block the options ask for.
void WriteDiagramPage(TPdfDocument &ADocument, const TDiagramPdfOptions &AOptions, const QPicture &ADrawing,
                      const TDiagramLegend &ALegend);
