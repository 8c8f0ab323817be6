#pragma once

#include "components/foundation/ColourConversions.h"
#include "platform/base/Exception.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QTableWidget>

#include <functional>
#include <memory>
#include <vector>

class TqvGrid;

KAVRO_EXCEPTION(EqvGrid, Exception)

// The input filter of a grid column.
enum TInputFilter {
  ifNone,       // anything
  ifInteger,    // whole numbers
  ifPosInteger, // whole numbers without a minus sign
  ifFloat,      // reals
  ifPosFloat,   // reals without a minus sign
  ifTick,       // the cell holds "tShow" or "tHide"
  ifAll,        // every key refused: a read-only column
  ifTime,       // hh:mm
  ifBitmap,     // the cell holds "bShow" or "bHide"
  ifComboBox,   // a drop-down list
};

// The texts of tick and picture cells, and of a cell that is painted as not used.
extern const char *const TickShown;
extern const char *const TickHidden;
extern const char *const BitmapShown;
extern const char *const BitmapHidden;
extern const char *const CellNotUsed;

// The cell editor: passes every key to its grid first, and pastes into number columns
// only what leaves a number.
class TqvInplaceEdit : public QLineEdit {
  Q_OBJECT
public:
  TqvInplaceEdit(TqvGrid *AGrid, QWidget *AParent);
  TInputFilter InputFilter() const { return FInputFilter; }
  void SetInputFilter(TInputFilter AFilter) { FInputFilter = AFilter; }
  void SetAllowContextMenu(bool AValue) { FAllowContextMenu = AValue; }
  // Pastes the clipboard text (CR LF pairs removed) when the result suits the filter.
  void PasteFiltered();

protected:
  void contextMenuEvent(QContextMenuEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  TqvGrid *FGrid;
  TInputFilter FInputFilter = ifNone;
  bool FAllowContextMenu = true;
};

// The drop-down list a grid shows over a combo-box column; on leaving it writes its text
// into the grid's current cell.
class TqvGridComboBox : public QComboBox {
  Q_OBJECT
public:
  // Raises an Exception when the owner is not a grid.
  explicit TqvGridComboBox(QWidget *AOwner);
  TqvGrid *Grid() const { return FGrid; }

protected:
  void focusOutEvent(QFocusEvent *event) override;

private:
  TqvGrid *FGrid;
};

// The editable grid of the data and library forms. Row 0 is the heading row, shown in the
// grid's header; data rows count from 1. Each column has an input filter, an alignment and
// on demand a drop-down list.
class TqvGrid : public QTableWidget {
  Q_OBJECT
public:
  explicit TqvGrid(QWidget *AParent = nullptr);
  ~TqvGrid() override;

  int ColCount() const { return columnCount(); }
  void SetColCount(int ACount);
  // Rows including the heading row.
  int RowCount() const { return rowCount() + 1; }
  void SetRowCount(int ACount);
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int ACount) { FFixedCols = ACount; }
  // The current cell; row -1 or column -1 when there is none.
  int Col() const { return currentColumn(); }
  int Row() const { return currentRow() < 0 ? -1 : currentRow() + 1; }
  // Makes the cell current when SelectCell allows it.
  bool MoveTo(int ACol, int ARow);

  bool AllowTickCellChange() const { return FAllowTickCellChange; }
  void SetAllowTickCellChange(bool AValue) { FAllowTickCellChange = AValue; }
  bool CentreHeadings() const { return FCentreHeadings; }
  void SetCentreHeadings(bool AValue);
  bool Editable() const { return FEditable; }
  void SetEditable(bool AValue);
  TColor EvenRowColour() const { return FEvenRowColour; }
  void SetEvenRowColour(TColor AColour);
  bool Searchable() const { return FSearchable; }
  void SetSearchable(bool AValue) { FSearchable = AValue; }
  int SearchCol() const { return FSearchCol; }
  void SetSearchCol(int ACol);
  const QString &SearchText() const { return FSearchText; }
  bool SelectionVisible() const { return FSelectionVisible; }
  void SetSelectionVisible(bool AValue);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool AValue);
  void SetGridEnabled(bool AValue);
  QPixmap &CellBitmap() { return FCellBitmap; }

  // Asked for the hint of a cell the mouse moves onto.
  std::function<void(int ACol, int ARow, QString &AHint)> OnHintRequired;

  // Raises an Exception for a column outside the grid.
  void CheckCol(int ACol) const;
  TInputFilter GetColInputFilter(int ACol) const;
  void SetColInputFilter(int ACol, TInputFilter AFilter);
  Qt::Alignment GetColAlignment(int ACol) const;
  void SetColAlignment(int ACol, Qt::Alignment AAlignment);
  // Made on first use; the owner fills its items.
  TqvGridComboBox *GetColComboBox(int ACol);

  QString GetCellText(int ACol, int ARow) const;
  void SetCellText(int ACol, int ARow, const QString &AText);
  int GetCellInteger(int ACol, int ARow) const;
  void SetCellInteger(int ACol, int ARow, int AValue);
  double GetCellFloat(int ACol, int ARow) const;
  void SetCellFloat(int ACol, int ARow, double AValue);
  bool GetCellTicked(int ACol, int ARow) const;
  void SetCellTicked(int ACol, int ARow, bool AValue);
  void SetCellBitmapShown(int ACol, int ARow, bool AValue);
  void SetCellTime(int ACol, int ARow, int AHours, int AMinutes);
  int GetCellComboIndex(int ACol, int ARow);
  void SetCellComboIndex(int ACol, int ARow, int AIndex);

  void ClearRow(int ARow);
  void ClearAllRows();
  bool IsRowEmpty(int ARow) const;
  int CountNonEmptyRows() const;

  void StretchColumn(int ACol);
  void FitColumnToText(int ACol);
  void FitColumnsToHeadings(int ACol);
  int GetDefaultColWidth() const;
  int GetTextColWidth(const QString &AText) const;
  // Sizes an unaligned grid with whole-row selection to show whole rows only.
  void FitHeightToWholeRows();
  // Presses and releases the left button on the first cell, without moving the pointer.
  void ClickFirstCell();

  // A derived grid answers whether the current cell's text differs from its own data.
  virtual bool IsCurrentCellModified() { return false; }
  // Asked before Tab or Enter moves the caret to another row; false keeps the caret.
  virtual bool CanLeaveRow(int ANewRow);
  // Whether the caret may move to the cell; also prepares the cell editor for its column.
  virtual bool SelectCell(int ACol, int ARow);

  // The key rules of the grid, for its own keys and those of its cell editor: true when
  // the key was dealt with and goes no further.
  bool HandleKeyDown(QKeyEvent *AEvent);
  bool FilterKeyPress(QKeyEvent *AEvent);
  TqvInplaceEdit *InplaceEditor() const { return FEditor; }

signals:
  void TickCellChange(int ACol, int ARow);
  void DeleteKeyUp();

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  bool viewportEvent(QEvent *event) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
  friend class TqvGridDelegate;
  friend class TqvInplaceEdit;
  struct TColumn;

  QTableWidgetItem *CellItem(int ACol, int ARow) const;
  QTableWidgetItem *EnsureCellItem(int ACol, int ARow);
  bool IsDataRow(int ARow) const { return ARow >= 1 && ARow < RowCount(); }
  void ToggleTickCell(int ACol, int ARow);
  bool TabKey(bool AShift);
  void EnterKey();
  void IncrementalSearch(QChar AChar);
  bool FindRowStartingWith(const QString &AText);
  bool NumberKeyAllowed(QChar AKey, const QString &AText, int ACaret, bool AAllSelected) const;
  bool TimeKeyAllowed(QChar AKey, const QString &AText, int ACaret, bool ASelected) const;
  bool LeaveTimeCell();
  QString CurrentCellText() const;
  bool EditorOpen() const;
  void ShowComboBox(int ACol, int ARow);
  void ApplyEditTriggers();
  TqvInplaceEdit *CreateEditor(QWidget *AParent);

  std::vector<TColumn> FColumns;
  QPointer<TqvInplaceEdit> FEditor;
  int FFixedCols = 0;
  bool FAllowTickCellChange = true;
  bool FCentreHeadings = false;
  bool FEditable = true;
  TColor FEvenRowColour = clInfoBk;
  bool FSearchable = false;
  int FSearchCol = 0;
  QString FSearchText;
  bool FSelectionVisible = true;
  bool FShowAccelChar = false;
  QString FSavedCellText;
  QPixmap FCellBitmap;
  QPixmap FTickPicture;
  QPoint FHintCell{-1, -1};
};
