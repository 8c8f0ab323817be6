#pragma once

#include "components/Collections.h"
#include "components/foundation/ColourConversions.h"
#include "components/foundation/FontStyles.h"
#include "office/MSApp.h"

#include <QDateTime>
#include <QString>

#include <memory>

class QImage;
class TFrm_MSWorkbookColourPicker;
class TWorkbook;
class TWorksheet;
class TXLWorkBook;
class TXLWorkBookColl;
class TXLWorkSheet;
class TXlApp;

KAVRO_EXCEPTION(EXlApp, Exception)

// Column letters as the worksheets address columns: one letter up to 26, two above.
QString XLColumnLetters(int ACol);

// The worksheets of a workbook, item 0 first.
class TXLWorkSheetColl : public TqvBaseColl {
public:
  explicit TXLWorkSheetColl(TXLWorkBook *AOwner);
  TXLWorkBook *Owner() const { return FOwner; }
  TXLWorkSheet *Items(int AIndex) const;
  // A new sheet after the last one.
  TXLWorkSheet *Add();
  // Nothing while the workbook has one sheet only, nor for a name or index not held.
  void Delete(const QString &ASheetName);
  void Delete(int ASheetIndex);
  // Wraps the sheet of the workbook at that index and appends it.
  TXLWorkSheet *Wrap(int ABookIndex);

private:
  TXLWorkBook *FOwner;
};

// One worksheet. Operations on ranges take Excel's A1 text; those on rows, columns and
// cells take numbers from 1, checked against 256 columns and MaxRows rows first.
class TXLWorkSheet {
public:
  TXLWorkSheet(TXLWorkSheetColl *AOwner, TWorksheet *AWorkSheet);

  TXLWorkSheetColl *Owner() const { return FOwner; }
  TWorksheet &WorkSheet() const { return *FWorkSheet; }
  QString Name() const;
  // 1048576 in a workbook whose name ends in ".xlsx", else 65536.
  int MaxRows() const;
  static int MaxRowsFor(const QString &AWorkbookName);

  void SetAllBorders(const QString &ARange, int AWeight);
  void SetTopBorder(const QString &ARange, int AWeight);
  void SetBottomBorder(const QString &ARange, int AWeight);
  void ClearBottomBorder(const QString &ARange);
  void SetHorizontalAlignment(const QString &ARange, int Alignment);
  void SetFontName(const QString &ARange, const QString &AName);
  void SetFontSize(const QString &ARange, double ASize);
  void SetFontColour(const QString &ARange, TColor AColour);
  void SetFontStyle(const QString &ARange, TFontStyles AFontStyle);
  // 1 centre (else 2 right, else left), 4 vertical centre (else 8 bottom, else top),
  // 0x10 wrap, 0x80000 text turned 90 degrees.
  void SetFormatFlags(const QString &ARange, int AFormatFlags);
  // An index into the workbook's palette, as the colour picker gives it.
  void SetInteriorColour(const QString &ARange, int AColourIndex);
  void Merge(const QString &ARange);
  // A picture on the clipboard goes onto the range, text into its cells (tabs between).
  void PasteFromClipboard(const QString &ARange);
  void CopyChartAsImage(const QString &ARange, const QImage &AChart);

  void CopyAndInsertColumns(int AStartCol, int AEndCol);
  void CopyAndInsertRow(int ARow);
  void HideRows(int AStartRow, int AEndRow);
  void AutoFitColumn(int ACol);
  void SetColumnColour(int ACol, TColor AColour);
  void SetRowColour(int ARow, TColor AColour);
  void SetColumnWidthPixels(int ACol, int APixels);
  void SetRowHeightInPixels(int ARow, int APixels);
  TXLWorkSheet *Copy();

  void SetCellAsGeneral(int ACol, int ARow, const QString &AValue);
  QString GetCellAsString(int ACol, int ARow) const;
  void SetCellAsString(int ACol, int ARow, const QString &AValue);
  int GetCellAsInteger(int ACol, int ARow) const;
  void SetCellAsInteger(int ACol, int ARow, int AValue);
  double GetCellAsFloat(int ACol, int ARow) const;
  void SetCellAsFloat(int ACol, int ARow, double AValue);
  QDateTime GetCellAsDate(int ACol, int ARow) const;
  void SetCellAsDate(int ACol, int ARow, const QDateTime &AValue);
  QDateTime GetCellAsTime(int ACol, int ARow) const;
  void SetCellAsTime(int ACol, int ARow, const QTime &AValue);
  QString GetCellFormula(int ACol, int ARow) const;
  // Formulas are written as Excel's R1C1 form gives them; A1 forms pass unchanged.
  void SetCellFormula(int ACol, int ARow, const QString &AValue);
  QString GetCellNumberFormat(int ACol, int ARow) const;
  void SetCellNumberFormat(int ACol, int ARow, const QString &AValue);
  void SetCellColour(int ACol, int ARow, TColor AColour);
  void SetCellFormatFlags(int ACol, int ARow, int AFormatFlags);
  void SetCellFontSize(int ACol, int ARow, double ASize);
  void SetCellFontStyle(int ACol, int ARow, TFontStyles AFontStyle);
  void SetCellFontColour(int ACol, int ARow, TColor AColour);
  void SetCellFontName(int ACol, int ARow, const QString &AName);
  // The cell's value as Excel shows it, through its number format.
  QString GetCellText(int ACol, int ARow) const;

private:
  void CheckCol(const QString &AOperation, int ACol) const;
  void CheckRow(const QString &AOperation, int ARow) const;
  void CheckCell(const QString &AOperation, int ACol, int ARow) const;
  QString CellRange(int ACol, int ARow) const;
  void Activate() const;
  // The cell's value as text, as Excel's Value reads.
  QString ValueText(int ACol, int ARow) const;

  TXLWorkSheetColl *FOwner;
  TWorksheet *FWorkSheet;
};

class TXLWorkBook {
public:
  explicit TXLWorkBook(TXLWorkBookColl *AOwner);
  ~TXLWorkBook();

  TXLWorkBookColl *Owner() const { return FOwner; }
  // The file name, or "Book<n>" before the workbook is saved.
  QString Name() const;
  TWorkbook *WorkBook() const { return FWorkBook.get(); }
  // Takes the workbook over, wraps its sheets and loads the colour picker's palette.
  void SetWorkBook(std::unique_ptr<TWorkbook> AWorkBook, const QString &AFileName);
  TXLWorkSheetColl &WorkSheets() const { return *FWorkSheets; }
  TFrm_MSWorkbookColourPicker &ColourPicker() const { return *FColourPicker; }
  const QString &FileName() const { return FFileName; }

  void SaveAs(const QString &AFilename);
  // Closes the workbook and removes the wrapper from its collection, which frees it.
  void Close();
  TXLWorkSheet *LastWorkSheet() const;

private:
  TXLWorkBookColl *FOwner;
  std::unique_ptr<TFrm_MSWorkbookColourPicker> FColourPicker;
  std::unique_ptr<TWorkbook> FWorkBook;
  std::unique_ptr<TXLWorkSheetColl> FWorkSheets;
  QString FFileName;
  int FUntitledNumber = 0;
};

// The open workbooks, item 0 first.
class TXLWorkBookColl : public TqvBaseColl {
public:
  explicit TXLWorkBookColl(TXlApp *AOwner);
  TXlApp *Owner() const { return FOwner; }
  TXLWorkBook *Items(int AIndex) const;
  // A new workbook; with ARemoveExtraSheets it keeps one sheet only.
  TXLWorkBook *Add(bool ARemoveExtraSheets);
  // nullptr after the information box when the file is missing.
  TXLWorkBook *Open(const QString &AFileName);
  void Remove(TXLWorkBook *ABook);

private:
  TXlApp *FOwner;
};

// Excel, as the suite's own workbook writer: workbooks are filled in memory and saved as
// .xlsx files; an .xlsx file opens with its values.
class TXlApp : public TMSApp {
public:
  TXlApp();
  ~TXlApp() override;

  TXLWorkBookColl &WorkBooks() const { return *FWorkBooks; }
  QString Version() const { return QStringLiteral("%1.0").arg(MajorVersionNumber()); }
  bool DisplayAlerts() const { return FDisplayAlerts; }
  void SetDisplayAlerts(bool AValue) { FDisplayAlerts = AValue; }
  void SetWindowState(TMSWindowState AState) override { FWindowState = AState; }
  TMSWindowState GetWindowState() const override { return FWindowState; }
  // Excel's own numbers for the window states.
  static int ExcelWindowState(TMSWindowState AState);
  static TMSWindowState WindowStateOfExcel(int AValue);

  TXLWorkBook *ActiveWorkBook() const;
  TXLWorkSheet *ActiveWorkSheet() const;
  // What the range and cell operations select.
  void Activate(TXLWorkBook *ABook, TXLWorkSheet *ASheet);
  void Forget(TXLWorkBook *ABook);
  int NextBookNumber() { return ++FBookNumber; }

protected:
  void DiscardAll() override;

private:
  std::unique_ptr<TXLWorkBookColl> FWorkBooks;
  bool FDisplayAlerts = true;
  TMSWindowState FWindowState = mswsNormal;
  TXLWorkBook *FActiveBook = nullptr;
  TXLWorkSheet *FActiveSheet = nullptr;
  int FBookNumber = 0;
};
