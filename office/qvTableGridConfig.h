#pragma once

#include "components/foundation/ColourConversions.h"
#include "components/foundation/FontStyles.h"

#include <QString>

#include <vector>

// The text-drawing flags of the format values, with the values the stored configurations use.
constexpr int DT_LEFT = 0;
constexpr int DT_CENTER = 1;
constexpr int DT_RIGHT = 2;
constexpr int DT_VCENTER = 4;
constexpr int DT_BOTTOM = 8;
constexpr int DT_WORDBREAK = 16;
constexpr int DT_SINGLELINE = 32;
// Added to a heading cell's flags: the text is drawn turned 90 degrees anticlockwise.
constexpr int DT_VERTICALHEADING = 0x80000;

// The IDcol of a grid without an identifier column.
constexpr int TableGridNoIDColumn = -290662;

struct TqvColumnInfo {
  bool Stretch = true;
  int Width = 0; // pixels at 96 per inch; 0 hides the column
  int FormatFlags = DT_CENTER;
};

struct TqvHeadingRowInfo {
  TColor Colour = clBtnFace;
  int Height = 20; // pixels at 96 per inch
};

struct TqvHeadingCellInfo {
  QString Hint;
  QString Text;
  int FormatFlags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  int CellsX = 0; // further columns to the right the cell covers
  int CellsY = 0; // further heading rows below the cell covers
  TFontStyles FontStyle = 0;
  int FontSize = 8;
};

struct TqvTableGridTitle {
  TColor Colour = clWhite;
  int Height = 56;
  QString Hint;
  QString Text;
  int FormatFlags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  TFontStyles FontStyle = fsBold;
  int FontSize = 18;
  bool Visible = false;
};

// The fixed part of a table grid: its columns, heading rows and cells, the title row and the
// row colours. The grid keeps a copy of its own, so the caller may change or drop its one.
class TqvTableGridConfig {
public:
  TqvTableGridConfig(int ANumCols, int ANumHeadingRows, int AIDcol, TColor ADefHeadingRowColour);

  void Assign(const TqvTableGridConfig &AConfig);
  void InitHeadingCell(int ACol, int ARow);

  // Widths and heights are designed at 96 pixels per inch; these scale them to the screen's.
  void ScaleHeightAndWidthsToCurrentPixelsPerInch();
  void ScaleHeightAndWidthsToPixelsPerInch(int APixelsPerInch);
  int ScaleToPixelsPerInch(int A) const;
  // A at that resolution, rounded to the nearest integer and halves to the even one.
  static int ScaleToPixelsPerInch(int A, int APixelsPerInch);
  static int ScreenPixelsPerInch();

  // With a visible title, the title becomes heading row 0 spanning every column.
  void InsertTitleRow();

  int IDcol() const { return FIDcol; }
  int NumColumns() const { return FNumColumns; }
  int NumHeadingRows() const { return FNumHeadingRows; }

  TqvColumnInfo &ColumnInfo(int ACol) { return FColumnInfo.at(ACol); }
  const TqvColumnInfo &ColumnInfo(int ACol) const { return FColumnInfo.at(ACol); }
  TqvHeadingRowInfo &HeadingRowInfo(int ARow) { return FHeadingRowInfo.at(ARow); }
  const TqvHeadingRowInfo &HeadingRowInfo(int ARow) const { return FHeadingRowInfo.at(ARow); }
  TqvHeadingCellInfo &HeadingCellInfo(int ACol, int ARow) { return FHeadingCellInfo.at(ACol).at(ARow); }
  const TqvHeadingCellInfo &HeadingCellInfo(int ACol, int ARow) const { return FHeadingCellInfo.at(ACol).at(ARow); }

  TColor OddRowColour = clWindow;
  TColor EvenRowColour = clWindow;
  TColor SelectedRowColour = clHighlight;
  bool IncludeSaveAsEMF = false;
  TqvTableGridTitle Title;

private:
  int FIDcol;
  int FNumColumns;
  int FNumHeadingRows;
  std::vector<TqvColumnInfo> FColumnInfo;
  std::vector<TqvHeadingRowInfo> FHeadingRowInfo;
  std::vector<std::vector<TqvHeadingCellInfo>> FHeadingCellInfo; // [column][heading row]
};
