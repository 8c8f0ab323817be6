/*
 * Keeps the description of a grid's columns and headings, adds the title as one more heading row
 * and converts sizes designed at 96 pixels per inch to another resolution. InsertTitleRow has to
 * run before the scaling, or the title's height stays unscaled. Neither step may run twice on one
 * object, since a second call adds another title row or scales the sizes again.
 */
#include "office/qvTableGridConfig.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

TqvTableGridConfig::TqvTableGridConfig(int ANumCols, int ANumHeadingRows, int AIDcol, TColor ADefHeadingRowColour)
    : FIDcol(AIDcol), FNumColumns(ANumCols), FNumHeadingRows(ANumHeadingRows), FColumnInfo(ANumCols),
      FHeadingRowInfo(ANumHeadingRows, TqvHeadingRowInfo{ADefHeadingRowColour, 20}),
      FHeadingCellInfo(ANumCols, std::vector<TqvHeadingCellInfo>(ANumHeadingRows)) {}

void TqvTableGridConfig::Assign(const TqvTableGridConfig &AConfig) { *this = AConfig; }

void TqvTableGridConfig::InitHeadingCell(int ACol, int ARow) { HeadingCellInfo(ACol, ARow) = TqvHeadingCellInfo(); }

int TqvTableGridConfig::ScreenPixelsPerInch() {
  // Without a GUI application or a screen the result is 96, at which scaling changes nothing.
  const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
  return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

// At 144 pixels per inch, 3 gives 4.5 and becomes 4, while 5 gives 7.5 and becomes 8.
int TqvTableGridConfig::ScaleToPixelsPerInch(int A, int APixelsPerInch) {
  if (APixelsPerInch == 96)
    return A;
  // The product over 96 is exact in a double, so rint's ties-to-even decides the halves.
  return static_cast<int>(std::rint(static_cast<double>(A) * APixelsPerInch / 96.0));
}

int TqvTableGridConfig::ScaleToPixelsPerInch(int A) const { return ScaleToPixelsPerInch(A, ScreenPixelsPerInch()); }

void TqvTableGridConfig::ScaleHeightAndWidthsToCurrentPixelsPerInch() {
  ScaleHeightAndWidthsToPixelsPerInch(ScreenPixelsPerInch());
}

void TqvTableGridConfig::ScaleHeightAndWidthsToPixelsPerInch(int APixelsPerInch) {
  // A width of 0 stays 0, so a hidden column stays hidden at every resolution.
  for (TqvColumnInfo &column : FColumnInfo)
    column.Width = ScaleToPixelsPerInch(column.Width, APixelsPerInch);
  for (TqvHeadingRowInfo &row : FHeadingRowInfo)
    row.Height = ScaleToPixelsPerInch(row.Height, APixelsPerInch);
}

void TqvTableGridConfig::InsertTitleRow() {
  if (!Title.Visible)
    return;
  ++FNumHeadingRows;
  FHeadingRowInfo.insert(FHeadingRowInfo.begin(), TqvHeadingRowInfo{Title.Colour, Title.Height});
  for (std::vector<TqvHeadingCellInfo> &column : FHeadingCellInfo)
    column.insert(column.begin(), TqvHeadingCellInfo());
  // Without columns there is no cell to hold the title, and HeadingCellInfo(0, 0) would throw.
  if (FNumColumns == 0)
    return;
  TqvHeadingCellInfo &title = HeadingCellInfo(0, 0);
  title.Text = Title.Text;
  title.Hint = Title.Hint;
  title.FormatFlags = Title.FormatFlags;
  title.FontStyle = Title.FontStyle;
  title.FontSize = Title.FontSize;
  title.CellsX = FNumColumns - 1;
  title.CellsY = 0;
}
