#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

// Colours are 0xRRGGBB; NoWorkbookColour leaves the colour unset.
constexpr qint64 NoWorkbookColour = -1;

// Alignment, border and weight values are those of spreadsheet automation models (centre
// -4108, left -4131, right -4152, top -4160, bottom -4107; continuous line 1, none -4142;
// hairline 1, thin 2, medium -4138, thick 4), so callers pass them on unchanged.
struct TWorkbookBorder {
  int LineStyle = 0; // 0: no border set
  int Weight = 2;
};

enum TWorkbookBorderSide { wbLeft, wbTop, wbBottom, wbRight };

struct TWorkbookFormat {
  QString NumberFormat;
  QString FontName;
  double FontSize = 0;
  qint64 FontColour = NoWorkbookColour;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  qint64 Fill = NoWorkbookColour;
  int HorizontalAlignment = 0; // 0: general
  int VerticalAlignment = 0;   // 0: bottom, the default
  bool WrapText = false;
  int Rotation = 0;
  std::array<TWorkbookBorder, 4> Borders;
};

struct TWorkbookCell {
  enum TKind { ckEmpty, ckNumber, ckText, ckFormula };
  TKind Kind = ckEmpty;
  double Number = 0;
  QString Text; // the text, or the formula with its leading "="
  TWorkbookFormat Format;
};

// A cell range by numbers, counted from 1.
struct TWorkbookRange {
  int FirstRow = 1;
  int FirstColumn = 1;
  int LastRow = 1;
  int LastColumn = 1;
};

// A PNG picture placed with its top-left corner on a cell.
struct TWorkbookPicture {
  int Row = 1;
  int Column = 1;
  QByteArray Png;
};

// A chart of points joined by straight lines, placed with its top-left corner on a cell;
// each series takes its X and Y values from ranges of the sheet it stands on.
struct TWorkbookScatterSeries {
  QString Name;
  TWorkbookRange X, Y;
};
struct TWorkbookScatterChart {
  int Row = 1;
  int Column = 1;
  QString Title, XAxisTitle, YAxisTitle;
  std::vector<TWorkbookScatterSeries> Series;
};

class TWorksheet {
public:
  explicit TWorksheet(QString name) : FName(std::move(name)) {}

  const QString &Name() const { return FName; }
  void SetName(const QString &name) { FName = name; }

  // Creates the cell when missing.
  TWorkbookCell &Cell(int row, int column);
  // nullptr when the cell has never been written or formatted.
  const TWorkbookCell *FindCell(int row, int column) const;
  const std::map<std::pair<int, int>, TWorkbookCell> &Cells() const { return FCells; }
  // The cell's value as shown by its number format.
  QString DisplayText(int row, int column) const;

  // Every cell of the range, created when missing.
  void ForEachCell(const TWorkbookRange &range, const std::function<void(TWorkbookCell &, int, int)> &action);
  // Edges: 7 left, 8 top, 9 bottom, 10 right, 11 inside vertical, 12 inside horizontal.
  void SetBorder(const TWorkbookRange &range, int edge, const TWorkbookBorder &border);

  void Merge(const TWorkbookRange &range);
  const std::vector<TWorkbookRange> &Merges() const { return FMerges; }
  void SetColumnWidthPixels(int column, int pixels) { FColumnWidths[column] = pixels; }
  void SetRowHeightPixels(int row, int pixels) { FRowHeights[row] = pixels; }
  void SetColumnFill(int column, qint64 colour) { FColumnFills[column] = colour; }
  void SetRowFill(int row, qint64 colour) { FRowFills[row] = colour; }
  void HideRow(int row) { FHiddenRows.insert(row); }
  void AddPicture(const TWorkbookPicture &picture) { FPictures.push_back(picture); }
  const std::vector<TWorkbookPicture> &Pictures() const { return FPictures; }
  void AddScatterChart(const TWorkbookScatterChart &chart) { FScatterCharts.push_back(chart); }
  const std::vector<TWorkbookScatterChart> &ScatterCharts() const { return FScatterCharts; }
  const std::map<int, int> &ColumnWidths() const { return FColumnWidths; }
  const std::map<int, int> &RowHeights() const { return FRowHeights; }
  const std::map<int, qint64> &ColumnFills() const { return FColumnFills; }
  const std::map<int, qint64> &RowFills() const { return FRowFills; }
  const std::set<int> &HiddenRows() const { return FHiddenRows; }

  // Inserts copies of the columns (or the row) before the first of them, moving the cells
  // to the right (or down).
  void CopyAndInsertColumns(int firstColumn, int lastColumn);
  void CopyAndInsertRow(int row);

private:
  QString FName;
  std::map<std::pair<int, int>, TWorkbookCell> FCells;
  std::vector<TWorkbookRange> FMerges;
  std::map<int, int> FColumnWidths;
  std::map<int, int> FRowHeights;
  std::map<int, qint64> FColumnFills;
  std::map<int, qint64> FRowFills;
  std::set<int> FHiddenRows;
  std::vector<TWorkbookPicture> FPictures;
  std::vector<TWorkbookScatterChart> FScatterCharts;
};

// A spreadsheet workbook (.xlsx) held in memory: written whole by Save, read back (values,
// number formats, merges and hidden rows) by Read.
class TWorkbook {
public:
  TWorkbook();
  ~TWorkbook();

  // The classic 56-colour palette, colour 1 first.
  static const std::array<quint32, 56> &DefaultPalette();
  const std::array<quint32, 56> &Palette() const { return FPalette; }

  int SheetCount() const { return static_cast<int>(FSheets.size()); }
  TWorksheet &Sheet(int index) { return *FSheets.at(index); }
  const TWorksheet &Sheet(int index) const { return *FSheets.at(index); }
  // Added after the sheet at index (at the end for -1); a sheet of that name is refused.
  TWorksheet &AddSheet(const QString &name, int afterIndex = -1);
  TWorksheet &CopySheet(int index, const QString &name);
  void RemoveSheet(int index);
  int SheetIndex(const QString &name) const;
  // "Sheet<n>" for the lowest n not in use.
  QString UnusedSheetName() const;

  // Raises EOfficeFile when the file cannot be written; the file is replaced as a whole.
  void Save(const QString &path) const;
  // Raises EOfficeFile for a file that is not a readable workbook (.xls files included).
  static std::unique_ptr<TWorkbook> Read(const QString &path);

private:
  std::vector<std::unique_ptr<TWorksheet>> FSheets;
  std::array<quint32, 56> FPalette;
};

// Column letters of a column number ("A", "Z", "AA", "IV"), and back.
QString WorkbookColumnLetters(int column);
// A range in A1 form ("B2", "A1:C3"); raises EOfficeFile when it is not one.
TWorkbookRange ParseWorkbookRange(const QString &a1);
