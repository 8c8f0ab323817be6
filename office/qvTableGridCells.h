#pragma once

#include "office/foundation/DelimitedString.h"
#include "office/qvTableGridConfig.h"

#include <QString>

#include <vector>

KAVRO_EXCEPTION(ETableGrid, Exception)

// Which heading cell paints a heading position: itself, or the cell whose span covers it.
struct TqvHeaderCellInfo {
  bool IsDrawn = true;
  int ARow = 0;
  int ACol = 0;
};

// The cells, selection and column layout of a table grid, apart from its painting.
//
// Every data cell holds five fields joined by ",": the shown text, the cell's own colour
// (decimal, empty for none), its hint, its font style bits and "1" for a frame. The text and
// the hint are stored escaped, so that a comma or a double quote in them splits nothing.
// Heading cells hold only the escaped heading text.
class TqvTableGridCells {
public:
  static constexpr int GridLineWidth = 1;

  // Copies the configuration, inserts its title row and scales it to the resolution.
  explicit TqvTableGridCells(const TqvTableGridConfig &AConfig,
                             int APixelsPerInch = TqvTableGridConfig::ScreenPixelsPerInch());
  virtual ~TqvTableGridCells() = default;
  TqvTableGridCells(const TqvTableGridCells &) = default;
  TqvTableGridCells &operator=(const TqvTableGridCells &) = default;

  static QString EscapeCellText(const QString &AText);
  static QString UnescapeCellText(const QString &AText);

  const TqvTableGridConfig &Config() const { return FConfig; }
  int ColCount() const { return FConfig.NumColumns(); }
  int RowCount() const { return static_cast<int>(FCells.size()); }
  int FixedRows() const { return FConfig.NumHeadingRows(); }
  int NumberOfRows() const { return RowCount() - FixedRows(); }
  void SetNumberOfRows(int ARows);
  // The stored value of a cell, as the grid keeps it.
  const QString &Cells(int ACol, int ARow) const { return FCells.at(ARow).at(ACol); }

  QString GetCellAsString(int ACol, int ARow) const;
  void SetCellAsString(int ACol, int ARow, const QString &AValue);
  int GetCellAsInteger(int ACol, int ARow) const;
  void SetCellAsInteger(int ACol, int ARow, int AValue);
  double GetCellAsFloat(int ACol, int ARow) const;
  void SetCellAsFloat(int ACol, int ARow, double AValue);
  float GetCellAsPercent(int ACol, int ARow) const;
  void SetCellAsPercent(int ACol, int ARow, float AValue);
  bool GetCellAsBoolean(int ACol, int ARow) const;
  void SetCellAsBoolean(int ACol, int ARow, bool AValue);
  // Without a colour of its own a cell takes the colour of an odd or an even row.
  TColor GetCellColour(int ACol, int ARow) const;
  // -1 takes the cell's own colour away.
  void SetCellColour(int ACol, int ARow, TColor AColour);
  bool CellColourDefined(int ACol, int ARow) const;
  QString GetCellHint(int ACol, int ARow) const;
  void SetCellHint(int ACol, int ARow, const QString &AHint);
  TFontStyles GetCellFontStyle(int ACol, int ARow) const;
  void SetCellFontStyle(int ACol, int ARow, TFontStyles AStyle);
  bool GetCellHasBorder(int ACol, int ARow) const;
  void SetCellHasBorder(int ACol, int ARow, bool AHasBorder);

  // Puts the data rows in a new order, cells whole: AOrder[i] is the data row (counted from 0)
  // that becomes data row i. Raises ETableGrid unless AOrder holds every data row once.
  void ReorderDataRows(const std::vector<int> &AOrder);

  void Clear();
  void ClearRow(int ARow, bool AIncludeHeadingRows = false);
  void ClearCell(int ACol, int ARow);
  void SetRowColour(int ARow, TColor AColour);
  void SetTitleText(const QString &AText);
  // ARow counts the configured heading rows, the title not included; a covered cell passes
  // the text to the cell that covers it.
  void SetHeaderCellText(const QString &AText, int ACol, int ARow);

  int DecimalPlaces = 3;
  bool OverwriteCellColourWhenSelected = false;

  // The background a data cell is painted in, the selected row's colour applied.
  TColor PaintedBackground(int ACol, int ARow) const;

  int Col() const { return FCol; }
  int Row() const { return FRow; }
  int TopRow() const { return FTopRow; }
  int SelectedRow() const { return FSelectedRow; }
  void SelectRow(int ARow);
  // The current cell; its row becomes the selected one. A cell outside the data is ignored.
  void SelectCell(int ACol, int ARow);
  bool HasIDColumn() const;
  // Selects the first data row whose identifier is AID; nothing changes without a match.
  void SelectRecord(int AID);
  // The identifier of the current row; 0 on a grid without data rows, whose one row shows empty.
  // The identifier of the current row; 0 on a grid without data rows, as its one empty row reads.
  int SelectedID() const;
  void SetSelectedID(int AID) { SelectRecord(AID); }
  void FocusFirstRow();
  void FocusLastRow();
  void FocusNextRow();

  // Lays out spans over hidden columns and the stretched columns from the configuration.
  void LayoutColumnsAndHeadings();
  // Shares the width left over in a client area of that width among the stretched columns.
  void Resize(int AClientWidth);
  int ColWidth(int ACol) const { return FColWidths.at(ACol); }
  int OrgColWidth(int ACol) const { return FOrgColWidth.at(ACol); }
  int OrgHeadingCellInfoCellsX(int ACol, int ARow) const { return FOrgHeadingCellInfoCellsX.at(ACol).at(ARow); }
  int OrgNumColsToStretch() const { return FOrgNumColsToStretch; }

  // The column's configured and shown width become AFitWidth; a column outside the grid is
  // ignored. The caller shares out the spare width again (Resize).
  void AutoFitColumn(int ACol, int AFitWidth);
  // Stretching stops and every configured column shows at its fit width.
  void AutoFitAllColumns(const std::vector<int> &AFitWidths);
  // Back to the widths laid out at creation; the caller shares out the spare width again.
  void RestoreDefaultColumnWidths();
  // Shows (or hides) the column and the columns its heading in the first configured heading
  // row spans now, then lays the headings out again.
  void ShowColumnGroup(int ACol, bool AShow);
  // The first configured heading row: row 1 below a shown title, else row 0.
  int FirstConfiguredHeadingRow() const { return FConfig.Title.Visible ? 1 : 0; }
  bool IsTitleRow(int ARow) const { return FConfig.Title.Visible && ARow == 0; }
  int ColSpans(int ACol) const { return FColSpans.at(ACol); }
  const TqvHeaderCellInfo &HeaderCellInfo(int ACol, int ARow) const { return FHeaderCellInfo.at(ACol).at(ARow); }
  int NumColsToStretch() const { return FNumColsToStretch; }
  int NumHiddenCols() const { return FNumHiddenCols; }
  int MinWidth() const { return FMinWidth; }
  bool ShowHint() const { return FShowHint; }

protected:
  // Told of every change the painting follows: cell values, and the rows, widths, spans or
  // the top row.
  virtual void CellsChanged() {}
  virtual void LayoutChanged() {}
  void SetTopRow(int ARow);
  TqvTableGridConfig &MutableConfig() { return FConfig; }

private:
  QString Field(int ACol, int ARow, int AField) const;
  int FieldCount(int ACol, int ARow) const;
  void SetField(int ACol, int ARow, int AField, QStringView AValue);
  QString EmptyCellValue() const;

  TqvTableGridConfig FConfig;
  mutable TDelimitedString FTextFilter;
  std::vector<std::vector<QString>> FCells; // [row][column]
  std::vector<int> FOrgColWidth;
  std::vector<bool> FOrgColStretch;
  std::vector<std::vector<int>> FOrgHeadingCellInfoCellsX; // [column][heading row]
  std::vector<int> FColWidths;
  std::vector<bool> FColStretched;
  std::vector<int> FColSpans;
  std::vector<std::vector<TqvHeaderCellInfo>> FHeaderCellInfo; // [column][heading row]
  int FNumColsToStretch = 0;
  int FOrgNumColsToStretch = 0;
  int FNumHiddenCols = 0;
  int FMinWidth = 0;
  bool FShowHint = false;
  int FCol = 0;
  int FRow = 0;
  int FTopRow = 0;
  int FSelectedRow = 0;
};
