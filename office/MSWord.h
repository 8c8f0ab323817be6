#pragma once

#include "components/Collections.h"
#include "components/foundation/ColourConversions.h"
#include "office/MSApp.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QImage;
class QProgressBar;
class QTableWidget;
class TMSWord;
class TMSWordDoc;
class TMSWordTable;
class TWordDocument;
class TWordTable;

KAVRO_EXCEPTION(EMSWord, Exception)

enum TMSWordSectionBreak { mswdSectionBreakContinuous, mswdSectionBreakNextPage };
enum TMSWordCellDeleteMode {
  mswdDeleteCellsShiftLeft,
  mswdDeleteCellsShiftUp,
  mswdDeleteCellsEntireRow,
  mswdDeleteCellsEntireColumn
};
enum TMSWordParagraphAlignment {
  mswdAlignParagraphLeft,
  mswdAlignParagraphCenter,
  mswdAlignParagraphRight,
  mswdAlignParagraphJustify
};
enum TMSWordParagraphLineSpace { mswdLineSpaceParagraphMultiple, mswdLineSpaceParagraphSingle };

// The tables of a document, item 1 being the document's table 1.
class TMSWordTableColl : public TqvBaseColl {
public:
  explicit TMSWordTableColl(TMSWordDoc *AOwner);
  TMSWordDoc *Owner() const { return FOwner; }
  // Wraps table number ATblIndex of the active document and appends it.
  TMSWordTable *Add(TMSWord *AWrdApp, int ATblIndex);
  // Removes the table from the document; numbers outside 1 to the count do nothing.
  void Delete(int ATblIndex);
  TMSWordTable *Items(int AIndex) const;

private:
  TMSWordDoc *FOwner;
};

// One table of the document. Rows and columns count from 1; an operation checks the cells
// it is given and names itself in the message when one is outside the table. A cell block
// ARect gives the first column as left, the first row as top, the last column as right and
// the last row as bottom.
class TMSWordTable {
public:
  TMSWordTable(TMSWord *AWrdApp, int ATblIndex, TMSWordTableColl *AOwner);
  ~TMSWordTable();

  TMSWordTableColl *Owner() const { return FOwner; }
  TMSWord *WrdApp() const { return FWrdApp; }
  int RowCount() const;
  int ColumnCount() const;
  TWordTable &Table() const { return *FTable; }
  // Stores the table and appends the wrapper to its owning collection.
  void SetTable(const TWordTable &ATable);

  void Select();
  void SelectCell(int ARow, int ACol);
  void SelectRow(int ARow);
  void Copy();
  void CopyRows(int ARowStart, int ANumRows);
  // The text goes after what the cell holds.
  void SetCellValue(int ARow, int ACol, const QString &AValue);
  // The cell holds the text alone.
  void InsertText(int ARow, int ACol, const QString &AText);
  void InsertImage(int ARow, int ACol, const QString &AImageFilePath);
  void InsertRows(int AFirstRow, int ANumRows);
  void InsertRowsBelow(int AFirstRow, int ANumRows);
  void DeleteRows(int ARowStart, int ANumRows);
  void DeleteCols(int AColStart, int ANumCols);
  // Inserts ANumCols copies of the column (without their text) to its right.
  void CopyCols(int ACol, int ANumCols);
  void DeleteCells(int ARowStart, int AColStart, int ARowEnd, int AColEnd, TMSWordCellDeleteMode ADeleteCellMode);
  void SetColumnAlignment(int ACol, TMSWordParagraphAlignment AAlignment);
  void SetCellColour(int ARow, int ACol, TColor AColour);
  void SetCellFontColour(int ARow, int ACol, TColor AColour);
  void SetBackgroundColour(const QRect &ARect, TColor AColour);
  void SetFontColour(const QRect &ARect, TColor AColour);
  // Line styles and widths as Word numbers them (1 single; widths in eighths of a point).
  void FormatTopBorder(const QRect &ARect, int ALineStyle, int ALineWidth, TColor AColour);
  void FormatLeftBorder(const QRect &ARect, int ALineStyle, int ALineWidth, TColor AColour);
  void FormatBottomBorder(const QRect &ARect, int ALineStyle, int ALineWidth, TColor AColour);
  void FormatRightBorder(const QRect &ARect, int ALineStyle, int ALineWidth, TColor AColour);
  // The top border of the whole row.
  void FormatTopBorder(int ARow, int ALineStyle, int ALineWidth, TColor AColour);
  void FormatAllBorders(const QRect &ARect, int ALineStyle, int ALineWidth, TColor AColour);
  void LoadFromStringGrid(const QTableWidget *AStringGrid, int AStartRowGrid, int AStartRowTable,
                          QProgressBar *AProgressBar);
  bool CellExists(int ARow, int ACol);
  // Row and column pairs; stops at the first missing cell.
  bool CellsExist(const std::vector<int> &ACells);

private:
  void CheckRow(const QString &AOperation, int ARow) const;
  void CheckCol(const QString &AOperation, int ACol) const;
  void CheckCell(const QString &AOperation, int ARow, int ACol) const;
  void CheckRect(const QString &AOperation, const QRect &ARect) const;
  // Colours of cells are left alone by Word 97; nullptr then.
  bool ColoursApply() const;
  void FormatBorder(const QString &AOperation, const QRect &ARect, int AEdge, int ALineStyle, int ALineWidth,
                    TColor AColour);

  TMSWordTableColl *FOwner;
  TMSWord *FWrdApp;
  std::unique_ptr<TWordTable> FTable;
};

// The active document of Word and the editing done at its selection.
class TMSWordDoc {
public:
  explicit TMSWordDoc(TMSWord *AOwner);
  ~TMSWordDoc();

  TMSWord *Owner() const { return FOwner; }
  TWordDocument *Document() const { return FDocument; }
  // Stores the document and wraps each of its tables.
  void SetDocument(TWordDocument *ADocument);
  TMSWordTableColl &Tables() const { return *FTables; }

  void Close();
  void CloseWithoutSavingChanges();
  void Save();
  void SaveAs(const QString &AFilename);
  void SaveAsPDF(const QString &AFilename, bool AOpenPDF);
  void GoToStart();
  void GoToEnd();
  void InsertText(const QString &AText);
  void AppendText(const QString &AText);
  void InsertParagraph();
  void InsertPageBreak();
  void InsertSectionBreak(TMSWordSectionBreak ASectionBreak);
  void InsertSymbol(int ADecUnicodeCharacterNumber);
  void InsertSymbol(const QString &AHexUnicodeCharacterNumber);
  bool BookmarkExists(const QString &ABookmark) const;
  void GoToBookmark(const QString &ABookmark);
  void InsertBookmarkAtCurrentSelection(const QString &ABookmarkName);
  void FillBookmark(const QString &ABookmark, const QString &AValue, bool ARecreateBookmark);
  void FillBookmark(const QString &ABookmark, int AValue, bool ARecreateBookmark);
  void FillBookmark(const QString &ABookmark, double AValue, bool ARecreateBookmark);
  void FillBookmark(const QString &ABookmark, const QImage &AValue);
  void CopyChartAsImage(const QImage &AChart);
  void Paste();
  void SelectPreviousWord();
  void SetFontName(const QString &AName);
  void SetFontSize(double ASize);
  void SetOrientation(bool ALandscape);
  void SetMargin(double ATopCm, double ABottomCm, double ALeftCm, double ARightCm);
  void SetParagraphIndent(double ALeftCm, double ARightCm);
  void SetParagraphSpace(double ABeforeCm, double AAfterCm);
  void SetParagraphAlignment(TMSWordParagraphAlignment AAlignment);
  void SetParagraphLineSpace(TMSWordParagraphLineSpace ALineSpace, double ANumLines);
  void SetSpellingAndGrammarChecked();
  void SetStyle(const QString &AStyleName);
  void MoveDownLine(int ACount);
  void MoveUpLine(int ACount);
  void AddTOC(int ALowerHeadingLevel);

  // The text a real value fills a bookmark with: general format, five significant digits.
  static QString GeneralFloatText(double AValue);

private:
  TWordDocument &Doc() const;

  TMSWord *FOwner;
  TWordDocument *FDocument = nullptr;
  std::unique_ptr<TMSWordTableColl> FTables;
};

// Word, as the suite's own document writer: documents and templates are opened and filled
// in memory and saved as .docx files.
class TMSWord : public TMSApp {
public:
  TMSWord();
  ~TMSWord() override;

  TMSWordDoc &ActiveDoc() const { return *FActiveDoc; }
  const QStringList &OpenDocumentNames() const { return FOpenDocumentNames; }
  int DocumentCount() const { return static_cast<int>(FDocuments.size()); }

  void NewDoc();
  // Makes the open document (counted from 0 in the order opened) the active one again.
  void ActivateDocument(int AIndex);
  // A template (an extension holding "DOT") makes a new document; a missing file is
  // reported in an information box and gives false.
  bool OpenDoc(const QString &ADocName);
  void UpdateAllFields();
  // The writer shows no panes; there is nothing to close.
  void CloseHeaderFooterPane() {}
  void SetWindowState(TMSWindowState AState) override { FWindowState = AState; }
  TMSWindowState GetWindowState() const override { return FWindowState; }

  static double CentimetersToPoints(double ACentimeters) { return ACentimeters / 0.035; }
  static double LinesToPoints(double ANumLines) { return ANumLines * 12; }

  // Takes the document out of the application (closing it); the active one becomes the
  // last still open.
  void CloseDocument(TWordDocument *ADocument);

protected:
  void DiscardAll() override;

private:
  void Activate(std::unique_ptr<TWordDocument> ADocument);

  std::vector<std::unique_ptr<TWordDocument>> FDocuments;
  std::unique_ptr<TMSWordDoc> FActiveDoc;
  QStringList FOpenDocumentNames;
  TMSWindowState FWindowState = mswsNormal;
};
