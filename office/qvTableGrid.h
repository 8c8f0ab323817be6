#pragma once

#include "office/qvTableGridCells.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>

#include <functional>
#include <map>
#include <utility>

class QPainter;

// Supplies the hint of a cell: the handler sets AHint, which starts empty.
using TOnHintRequiredEvent = std::function<void(int ACol, int ARow, QString &AHint)>;

// The table grid on screen: the heading rows of its configuration above one row per record,
// selected by whole rows. It paints every cell itself and only the cells in view, so a grid
// of many thousands of rows costs no more to draw than one screenful. It scrolls by whole
// rows and columns; the heading rows stay in place.
class TqvTableGrid : public QAbstractScrollArea, public TqvTableGridCells {
  Q_OBJECT
public:
  static constexpr int DesignDefaultRowHeight = 17;

  // AOwner becomes the parent and the grid fills its client area. The configuration is
  // copied; a column 0 of width 0 is refused.
  TqvTableGrid(QWidget *AOwner, const TqvTableGridConfig &AConfig,
               int APixelsPerInch = TqvTableGridConfig::ScreenPixelsPerInch());
  ~TqvTableGrid() override;

  int DefaultRowHeight() const { return FDefaultRowHeight; }
  int RowHeight(int ARow) const;
  int LeftCol() const;
  int OrgFontSize() const { return FOrgFontSize; }
  const QFont &GridFont() const { return FGridFont; }
  // The cell's rectangle in the viewport (grid line excluded); empty when out of view.
  QRect CellRect(int ACol, int ARow) const;
  // The cell under a viewport point; false between or beyond the cells.
  bool MouseToCell(const QPoint &APos, int &ACol, int &ARow) const;

  // Makes the row the top data row shown, as far as the rows below fill the window.
  void SetTopRow(int ARow);
  void SetLeftCol(int ACol);
  void SetHeaderColour(TColor AColour);

  // The width that shows the column's lowest heading text and every data text whole.
  int GetFitWidth(int ACol) const;
  void AutoFitColumn(int ACol);
  void AutoFitAllColumns();
  void RestoreDefaultColumnWidths();
  // Shares the spare width of the window among the stretched columns.
  void ResizeColumns();

  TOnHintRequiredEvent OnHintRequired;
  TOnHintRequiredEvent OnHeaderHintRequired;
  // The hint showing now, for the cell (HintCol, HintRow); empty when none shows.
  const QString &CurrentHint() const { return FCurrentHint; }
  int HintCol() const { return FHintCol; }
  int HintRow() const { return FHintRow; }

  // Paints every row and column (not only those in view) with its top-left at (0, 0).
  void PaintWholeTable(QPainter &APainter);
  // The size of the whole table drawn by PaintWholeTable.
  QSize WholeTableSize() const;

protected:
  // Paints one cell in ARect, which may reach outside the window.
  virtual void DrawCell(QPainter &APainter, int ACol, int ARow, const QRect &ARect);

  void paintEvent(QPaintEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;
  void scrollContentsBy(int ADx, int ADy) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

  void CellsChanged() override;
  void LayoutChanged() override;

private:
  void PaintCells(QPainter &APainter, int ALeftCol, int ATopRow, const QSize &AArea);
  void DrawHeadingCell(QPainter &APainter, int ACol, int ARow, QRect ARect);
  void DrawDataCell(QPainter &APainter, int ACol, int ARow, QRect ARect);
  void DrawCellFrameAndText(QPainter &APainter, int ACol, int ARow, const QRect &ARect, int AFlags, bool AHeading);
  void DrawVerticalHeading(QPainter &APainter, int ACol, int ARow, const QRect &ARect, int AFlags);
  const QImage &VerticalHeadingImage(int ACol, int ARow, const QRect &ARect, int AFlags);
  int ColumnsWidth(int AFromCol, int AToCol) const;
  int RowsHeight(int AFromRow, int AToRow) const;
  int HeadingHeight() const { return RowsHeight(0, FixedRows()); }
  int VisibleDataRows() const;
  void UpdateScrollBars();
  void ScrollRowIntoView(int ARow);
  void MoveToRow(int ARow);
  void ShowCellHint(int ACol, int ARow, const QPoint &AGlobalPos);
  QFont HeadingFont(int ACol, int ARow) const;
  QFont DataFont(int ACol, int ARow) const;

  QFont FGridFont;
  int FDefaultRowHeight;
  int FOrgFontSize;
  int FHintCol = -1;
  int FHintRow = -1;
  QString FCurrentHint;
  int FPaintLeftCol = 0; // the first column of the painting under way
  int FShownRow = -1;    // the current row as last brought into view
  bool FSyncingScrollBars = false;
  std::map<std::pair<int, int>, QImage> FVerticalText; // by (column, heading row)
};
