#pragma once

#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <vector>

// The geometry of a printed diagram: how the printed rectangle is spread over one sheet or a
// poster of sheets, which border sides each sheet carries, the connector labels and the title
// block. Everything is a function of the sheet size (printer pixels), the orientation and the
// rectangle (diagram units), so that the printing form and its tests share one source.

// Left, top, right and bottom, as the printer and the diagram give their rectangles (the
// right and bottom edges are the ones past the last pixel or unit).
struct TEdges {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TEdges &) const = default;
};

// One printed sheet: its printable rectangle in printer pixels and the diagram rectangle it
// prints. A diagram point lands on the sheet at (point - diagram left/top) x scale.
struct TPrintPageRec {
  TEdges Printer;
  TEdges Diagram;
  bool operator==(const TPrintPageRec &) const = default;
};

enum TPrintOrientation { poPortrait = 0, poLandscape = 1 };

// Rounds as the layout does, halves to even.
int PrintRound(double value);

constexpr int MaxPrintPages = 16;
// The pages choices after "one page".
constexpr int PosterChoices = 8;

// Pages across and down of a pages choice (0 one page, 1 to 8 the posters) for the
// orientation chosen.
QSize PagesAcrossDown(int pagesIndex, TPrintOrientation orientation);

// The title block's height as a fraction of the printable page height, by sheet orientation.
float LegendFraction(TPrintOrientation sheet);

struct TPrintLayout {
  TPrintOrientation Sheet = poPortrait; // the orientation the printer takes
  QSize Page;                           // the sheet in that orientation, printer pixels
  int Margin = 0;
  int Across = 1, Down = 1, PageCount = 1;
  double Scale = 1; // printer pixels per diagram unit
  std::array<TPrintPageRec, MaxPrintPages> Pages{};
};

// Spreads the rectangle over the sheets of the pages choice. portraitSheet is the sheet in
// portrait orientation; a poster whose pages across and down differ is made of sheets of the
// other orientation than the one chosen.
TPrintLayout LayOutPrint(QSize portraitSheet, TPrintOrientation chosen, int pagesIndex, const TEdges &rect);

// A framed area small enough to fit five times each way prints on one page only.
bool AreaFitsOnePage(QSize sheet, const TEdges &rect);

// The border sides a sheet carries, so that the sheets together outline the composite.
enum TBorderSide : unsigned { bsTop = 1, bsRight = 2, bsBottom = 4, bsLeft = 8 };
unsigned BorderSides(int page, int across, int pageCount);

// Connector labels: A0 ... A9, B0 ... Z9, a0 and on, the letter advancing by character code.
class TConnectorLabelCounter {
public:
  QString Next();
  void Reset() { FIssued = 0; }

private:
  int FIssued = 0;
};

// Where a connector label of a crossing is printed (top-left of its text), by the page edge
// crossed (1 top, 2 right, 3 bottom, 4 left).
QPoint ConnectorLabelPosition(int side, QPoint crossing, const TPrintLayout &layout, int page, QSize text);

// --- The title block on the last sheet ---

struct TLegendFrame {
  int Height = 0; // LH
  int Top = 0;    // LT
  int PrintableWidth = 0;
  int PrintableHeight = 0;
};
TLegendFrame LegendFrameOf(QSize page, int margin, TPrintOrientation sheet);

// A point of the title block given in per cent of the printable width and of the legend height.
QPoint LegendPoint(const TLegendFrame &frame, int margin, double xPercent, double yPercent);

struct TLegendLine {
  double X1, Y1, X2, Y2;
};
// The lines of the title block: thirteen, and a fourteenth on a poster at least two sheets wide.
std::vector<TLegendLine> LegendLines(TPrintOrientation sheet, int pageCount, int across);

// A text cell of the title block: font 1 small, 2 medium, 3 large.
struct TLegendCell {
  int Font;
  double Left, Top, Right, Bottom;
  bool Centred;
};
struct TLegendCaption {
  int Message; // 5/6000/Message
  TLegendCell Cell;
};
std::vector<TLegendCaption> LegendCaptions(TPrintOrientation sheet);
// The cells of the values 1 to 15 (company ... date), in that order.
std::array<TLegendCell, 15> LegendValueCells(TPrintOrientation sheet);

// Measures a text at a font size in points, in printer pixels.
using TTextMeasure = std::function<QSize(int pointSize)>;

// The large font size of the title block: the reference caption's size, from 12, that just
// fits its cell measured against the printable page height; never below 1.
int LegendLargeFontSize(const TTextMeasure &measure, QSize cell);
struct TLegendFonts {
  int Large = 12, Medium = 10, Small = 8;
};
TLegendFonts LegendFontsFrom(int large);

// A text's size in its cell: lowered by 1 from the start size until it fits; a text that does
// not fit at 1 point is printed at 1 point, clipped to its cell.
int FittedLegendFontSize(const TTextMeasure &measure, int startSize, QSize cell);

struct TLegendTextPlace {
  QRect Cell;   // printer pixels
  QPoint TopLeft; // of the text
};
TLegendTextPlace PlaceLegendText(const TLegendFrame &frame, int margin, const TLegendCell &cell, QSize text);
QSize LegendCellSize(const TLegendFrame &frame, const TLegendCell &cell);
// The reference caption's cell, whose height is measured against the printable page height.
QSize LegendReferenceCell(const TLegendFrame &frame, TPrintOrientation sheet);
