#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class TWordDocument;

// Line, border and alignment values as word processors number them in their automation
// models, so callers can pass them on unchanged.
enum class TWordAlignment { Left = 0, Center = 1, Right = 2, Justify = 3 };

// The edges of a cell block whose borders are set: the outer edges and the lines between
// the block's rows and columns.
enum class TWordBorderEdge { Top, Left, Bottom, Right, InsideHorizontal, InsideVertical };

// How a block of cells is deleted.
enum class TWordDeleteCells { ShiftLeft = 0, ShiftUp = 1, EntireRow = 2, EntireColumn = 3 };

// A colour as red, green and blue, or the automatic colour.
struct TWordColour {
  int Red = 0;
  int Green = 0;
  int Blue = 0;
  bool Automatic = false;
};

// One table of a document, rows and columns counted from 1. A table keeps its identity
// while other tables are added or removed; it is invalid once removed itself.
class TWordTable {
public:
  TWordTable() = default;
  TWordTable(TWordDocument *document, void *table) : FDocument(document), FTable(table) {}

  bool IsValid() const { return FTable != nullptr; }
  int RowCount() const;
  int ColumnCount() const;
  // Cells are counted along their row, so a row of merged cells has fewer of them.
  bool CellExists(int row, int column) const;
  QString CellText(int row, int column) const;
  // Each raises EOfficeFile when the cell does not exist.
  void AppendCellText(int row, int column, const QString &text);
  void SetCellText(int row, int column, const QString &text);
  void InsertCellPicture(int row, int column, const QByteArray &png);

  // New rows copy the layout of the row they are made from, without its text.
  void InsertRowsAbove(int row, int count);
  void InsertRowsBelow(int row, int count);
  void DeleteRows(int firstRow, int count);
  void DeleteColumn(int column);
  // Copies of the column, without its text, inserted to its right.
  void CopyColumn(int column, int count);
  void DeleteCells(int firstRow, int firstColumn, int lastRow, int lastColumn, TWordDeleteCells mode);

  // lineStyle: 0 none, 1 single, 2 dotted, 3 small dashes, 4 large dashes, 5 dash dot,
  // 6 dash dot dot, 7 double, 8 triple; lineWidth in eighths of a point.
  void SetBorder(int firstRow, int firstColumn, int lastRow, int lastColumn, TWordBorderEdge edge, int lineStyle,
                 int lineWidth, const TWordColour *colour);
  void SetShading(int firstRow, int firstColumn, int lastRow, int lastColumn, const TWordColour &colour);
  void SetFontColour(int firstRow, int firstColumn, int lastRow, int lastColumn, const TWordColour &colour);
  void SetColumnAlignment(int column, TWordAlignment alignment);
  // The rows (all when count is 0) as a table on the document's clipboard.
  void CopyRows(int firstRow, int count);
  void Remove();

  void *Node() const { return FTable; }

private:
  TWordDocument *FDocument = nullptr;
  void *FTable = nullptr;
};

// A word-processing document (.docx) or template (.dotx) held in memory and saved as a
// document. Editing works at a selection, as a person typing would: an insertion point in
// a paragraph of the body or of a table cell, or a bookmark's range once selected. Only the
// open file formats are read: older binary documents are refused with a clear error.
class TWordDocument {
public:
  ~TWordDocument();
  TWordDocument(const TWordDocument &) = delete;
  TWordDocument &operator=(const TWordDocument &) = delete;

  // A template (.dotx, .dotm) opens as a new, unnamed document made from it.
  static std::unique_ptr<TWordDocument> Open(const QString &path);
  static std::unique_ptr<TWordDocument> NewBlank();

  // The file the document came from or was last saved as; empty for a new document.
  const QString &FileName() const;
  // "Document<n>" for a document never saved.
  QString Name() const;
  bool FromTemplate() const;
  // Saving needs a file name; the document is always saved as .docx.
  void Save();
  void SaveAs(const QString &path);
  // Writes the document to path and keeps its own file name.
  void SaveCopyAs(const QString &path);

  void GoToStart();
  void GoToEnd();
  // Line breaks start new paragraphs, form feeds page breaks, tabs stay tabs.
  void TypeText(const QString &text);
  void TypeParagraph();
  void InsertPageBreak();
  void InsertSectionBreak(bool nextPage);
  void InsertPicture(const QByteArray &png);
  // Moves the insertion point to the start of a paragraph that many paragraphs away.
  void MoveParagraphs(int count);
  // Pastes what the last CopyRows of a table left on the clipboard; at an insertion point in
  // a table cell, as a table nested in that cell.
  void PasteTable();
  // The insertion point at the end of the cell's text.
  void SelectTableCell(const TWordTable &table, int row, int column);

  QStringList BookmarkNames() const;
  bool BookmarkExists(const QString &name) const;
  // Selects the bookmark's range; false when there is none of that name.
  bool SelectBookmark(const QString &name);
  // Replaces the selection (the selected bookmark's range, or nothing at an insertion
  // point) by the text, which becomes the selection. A replaced bookmark is removed with
  // its text, unless recreated around the new text.
  void ReplaceSelection(const QString &text, bool recreateBookmark);
  // The text of the insertion point's paragraph before it.
  QString TextBeforeCursor() const;
  // Selects that many characters before the insertion point.
  void SelectBack(int characters);
  // A bookmark around the selection, or at the insertion point.
  void AddBookmark(const QString &name);

  // Character and paragraph formatting of the selection and of text typed from now on.
  void SetFontName(const QString &name);
  void SetFontSize(double points);
  void SetParagraphIndent(double leftPoints, double rightPoints);
  void SetParagraphSpacing(double beforePoints, double afterPoints);
  void SetAlignment(TWordAlignment alignment);
  // Lines of spacing times 12 points; single spacing for 0.
  void SetLineSpacing(double linePoints);
  // Raises EOfficeFile when the document has no style of that name.
  void SetStyle(const QString &styleName);
  // The page set-up of the section holding the insertion point.
  void SetOrientation(bool landscape);
  void SetMargins(double topPoints, double bottomPoints, double leftPoints, double rightPoints);

  // A contents field from the heading styles of those levels at the insertion point; it
  // and every other field are brought up to date when the document is next opened.
  void InsertTableOfContents(int upperLevel, int lowerLevel);
  void UpdateFieldsOnOpen();
  void SetProofingDone();

  int TableCount() const;
  // Tables counted from 1; an invalid table outside the count.
  TWordTable Table(int index) const;

  // The text of the body, one line per paragraph, for checks.
  QString Text() const;
  // The main part as it would be saved.
  QByteArray DocumentXml() const;
  QByteArray PartXml(const QString &partName) const;

  struct TImpl;
  TImpl &Impl() const { return *FImpl; }

private:
  TWordDocument();
  std::unique_ptr<TImpl> FImpl;
};
