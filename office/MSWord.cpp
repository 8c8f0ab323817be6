#include "office/MSWord.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "platform/base/Folders.h"
#include "platform/officefiles/OfficeFileError.h"
#include "platform/officefiles/PdfConversion.h"
#include "platform/officefiles/WordDocument.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QProgressBar>
#include <QTableWidget>

namespace {

TWordColour MSWordColour(TColor AColour) {
  TWordColour colour;
  ColourToRGBComponents(AColour, colour.Red, colour.Green, colour.Blue);
  return colour;
}

QByteArray MSWordPng(const QImage &AImage) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (AImage.isNull() || !AImage.save(&buffer, "PNG"))
    throw EMSWord(QStringLiteral("The picture cannot be put in the document"));
  return png;
}

} // namespace

// --- TMSWordTableColl ---

TMSWordTableColl::TMSWordTableColl(TMSWordDoc *AOwner) : TqvBaseColl(10, NoMaximumItems), FOwner(AOwner) {
  SetDescription(QStringLiteral("Word tables"));
}

TMSWordTable *TMSWordTableColl::Add(TMSWord *AWrdApp, int ATblIndex) {
  auto table = std::make_unique<TMSWordTable>(AWrdApp, ATblIndex, this);
  return AddItem(std::move(table));
}

void TMSWordTableColl::Delete(int ATblIndex) {
  if (ATblIndex < 1 || ATblIndex > Count())
    return;
  Items(ATblIndex)->Table().Remove();
  DeleteItem(ATblIndex - 1);
}

TMSWordTable *TMSWordTableColl::Items(int AIndex) const { return static_cast<TMSWordTable *>(GetItem(AIndex - 1)); }

// --- TMSWordTable ---

TMSWordTable::TMSWordTable(TMSWord *AWrdApp, int ATblIndex, TMSWordTableColl *AOwner)
    : FOwner(AOwner), FWrdApp(AWrdApp),
      FTable(std::make_unique<TWordTable>(AWrdApp->ActiveDoc().Document()->Table(ATblIndex))) {
  if (!FTable->IsValid())
    throw EMSWord(QStringLiteral("The requested member of the collection does not exist."));
}

TMSWordTable::~TMSWordTable() = default;

int TMSWordTable::RowCount() const { return FTable->RowCount(); }
int TMSWordTable::ColumnCount() const { return FTable->ColumnCount(); }

void TMSWordTable::SetTable(const TWordTable &ATable) {
  *FTable = ATable;
  // The collection takes the wrapper over from here on.
  FOwner->AddItem(std::unique_ptr<TMSWordTable>(this));
}

void TMSWordTable::CheckRow(const QString &AOperation, int ARow) const {
  if (ARow < 1 || ARow > RowCount())
    throw EMSWord(QStringLiteral("TMSWordTable.%1: Invalid row index: %2: should be between between 1 and %3")
                      .arg(AOperation)
                      .arg(ARow)
                      .arg(RowCount()));
}

void TMSWordTable::CheckCol(const QString &AOperation, int ACol) const {
  if (ACol < 1 || ACol > ColumnCount())
    throw EMSWord(QStringLiteral("TMSWordTable.%1: Invalid column index: %2: should be between between 1 and %3")
                      .arg(AOperation)
                      .arg(ACol)
                      .arg(ColumnCount()));
}

void TMSWordTable::CheckCell(const QString &AOperation, int ARow, int ACol) const {
  CheckCol(AOperation, ACol);
  CheckRow(AOperation, ARow);
}

void TMSWordTable::CheckRect(const QString &AOperation, const QRect &ARect) const {
  CheckCell(AOperation, ARect.top(), ARect.left());
  CheckCell(AOperation, ARect.bottom(), ARect.right());
}

bool TMSWordTable::ColoursApply() const { return FWrdApp->MajorVersionNumber() > 8; }

void TMSWordTable::Select() { FWrdApp->ActiveDoc().Document()->SelectTableCell(*FTable, 1, 1); }

void TMSWordTable::SelectCell(int ARow, int ACol) {
  CheckCell(QStringLiteral("SelectCell"), ARow, ACol);
  FWrdApp->ActiveDoc().Document()->SelectTableCell(*FTable, ARow, ACol);
}

void TMSWordTable::SelectRow(int ARow) {
  CheckRow(QStringLiteral("SelectRow"), ARow);
  FWrdApp->ActiveDoc().Document()->SelectTableCell(*FTable, ARow, 1);
}

void TMSWordTable::Copy() { FTable->CopyRows(1, 0); }

void TMSWordTable::CopyRows(int ARowStart, int ANumRows) {
  CheckRow(QStringLiteral("CopyRows"), ARowStart);
  CheckRow(QStringLiteral("CopyRows"), ARowStart + ANumRows - 1);
  FTable->CopyRows(ARowStart, ANumRows);
}

void TMSWordTable::SetCellValue(int ARow, int ACol, const QString &AValue) {
  CheckCell(QStringLiteral("SetCellValue"), ARow, ACol);
  FTable->AppendCellText(ARow, ACol, AValue);
}

void TMSWordTable::InsertText(int ARow, int ACol, const QString &AText) {
  CheckCell(QStringLiteral("InsertText"), ARow, ACol);
  FTable->SetCellText(ARow, ACol, AText);
}

void TMSWordTable::InsertImage(int ARow, int ACol, const QString &AImageFilePath) {
  CheckCell(QStringLiteral("InsertImage"), ARow, ACol);
  const QImage image(AImageFilePath);
  if (image.isNull())
    throw EMSWord(QStringLiteral("Cannot read the picture ") + AImageFilePath);
  FTable->InsertCellPicture(ARow, ACol, MSWordPng(image));
}

void TMSWordTable::InsertRows(int AFirstRow, int ANumRows) {
  CheckRow(QStringLiteral("InsertRows"), AFirstRow);
  FTable->InsertRowsAbove(AFirstRow, ANumRows);
}

void TMSWordTable::InsertRowsBelow(int AFirstRow, int ANumRows) {
  CheckRow(QStringLiteral("InsertRowsBelow"), AFirstRow);
  FTable->InsertRowsBelow(AFirstRow, ANumRows);
}

void TMSWordTable::DeleteRows(int ARowStart, int ANumRows) {
  CheckRow(QStringLiteral("DeleteRows"), ARowStart);
  CheckRow(QStringLiteral("DeleteRows"), ARowStart + ANumRows - 1);
  FTable->DeleteRows(ARowStart, ANumRows);
}

void TMSWordTable::DeleteCols(int AColStart, int ANumCols) {
  CheckCol(QStringLiteral("DeleteCols"), AColStart);
  CheckCol(QStringLiteral("DeleteCols"), AColStart + ANumCols - 1);
  for (int i = 0; i < ANumCols; ++i)
    FTable->DeleteColumn(AColStart);
}

void TMSWordTable::CopyCols(int ACol, int ANumCols) {
  CheckCol(QStringLiteral("CopyCols"), ACol);
  if (ANumCols > 0)
    FTable->CopyColumn(ACol, ANumCols);
}

void TMSWordTable::DeleteCells(int ARowStart, int AColStart, int ARowEnd, int AColEnd,
                               TMSWordCellDeleteMode ADeleteCellMode) {
  CheckCell(QStringLiteral("DeleteCells"), ARowStart, AColStart);
  CheckCell(QStringLiteral("DeleteCells"), ARowEnd, AColEnd);
  if (ARowEnd < ARowStart)
    throw EMSWord(QStringLiteral("TMSWordTable.DeleteCells: End row [%1] must be greater than or equal to the start "
                                 "row [%2]")
                      .arg(ARowEnd)
                      .arg(ARowStart));
  if (AColEnd < AColStart)
    throw EMSWord(QStringLiteral("TMSWordTable.DeleteCells: End col [%1] must be greater than or equal to the start "
                                 "col [%2]")
                      .arg(AColEnd)
                      .arg(AColStart));
  FTable->DeleteCells(ARowStart, AColStart, ARowEnd, AColEnd, static_cast<TWordDeleteCells>(ADeleteCellMode));
}

void TMSWordTable::SetColumnAlignment(int ACol, TMSWordParagraphAlignment AAlignment) {
  CheckCol(QStringLiteral("SetColumnAlignment"), ACol);
  FTable->SetColumnAlignment(ACol, static_cast<TWordAlignment>(AAlignment));
}

void TMSWordTable::SetCellColour(int ARow, int ACol, TColor AColour) {
  CheckCell(QStringLiteral("SetCellColour"), ARow, ACol);
  if (ColoursApply())
    FTable->SetShading(ARow, ACol, ARow, ACol, MSWordColour(AColour));
}

void TMSWordTable::SetCellFontColour(int ARow, int ACol, TColor AColour) {
  SetFontColour(QRect(QPoint(ACol, ARow), QPoint(ACol, ARow)), AColour);
}

void TMSWordTable::SetBackgroundColour(const QRect &ARect, TColor AColour) {
  CheckRect(QStringLiteral("SetBackgroundColour"), ARect);
  if (ColoursApply())
    FTable->SetShading(ARect.top(), ARect.left(), ARect.bottom(), ARect.right(), MSWordColour(AColour));
}

void TMSWordTable::SetFontColour(const QRect &ARect, TColor AColour) {
  CheckRect(QStringLiteral("SetFontColour"), ARect);
  if (ColoursApply())
    FTable->SetFontColour(ARect.top(), ARect.left(), ARect.bottom(), ARect.right(), MSWordColour(AColour));
}

void TMSWordTable::FormatBorder(const QString &AOperation, const QRect &ARect, int AEdge, int ALineStyle,
                                int ALineWidth, TColor AColour) {
  CheckRect(AOperation, ARect);
  // Word numbers the edges -1 top, -2 left, -3 bottom, -4 right, -5 inside horizontal,
  // -6 inside vertical.
  static const TWordBorderEdge edges[] = {TWordBorderEdge::Top,    TWordBorderEdge::Left,
                                          TWordBorderEdge::Bottom, TWordBorderEdge::Right,
                                          TWordBorderEdge::InsideHorizontal, TWordBorderEdge::InsideVertical};
  const TWordColour colour = MSWordColour(AColour);
  FTable->SetBorder(ARect.top(), ARect.left(), ARect.bottom(), ARect.right(), edges[-AEdge - 1], ALineStyle,
                    ALineWidth, ColoursApply() ? &colour : nullptr);
}

void TMSWordTable::FormatTopBorder(const QRect &ARect, int ALineStyle, int ALineWidth, TColor AColour) {
  FormatBorder(QStringLiteral("FormatTopBorder"), ARect, -1, ALineStyle, ALineWidth, AColour);
}

void TMSWordTable::FormatLeftBorder(const QRect &ARect, int ALineStyle, int ALineWidth, TColor AColour) {
  FormatBorder(QStringLiteral("FormatLeftBorder"), ARect, -2, ALineStyle, ALineWidth, AColour);
}

void TMSWordTable::FormatBottomBorder(const QRect &ARect, int ALineStyle, int ALineWidth, TColor AColour) {
  FormatBorder(QStringLiteral("FormatBottomBorder"), ARect, -3, ALineStyle, ALineWidth, AColour);
}

void TMSWordTable::FormatRightBorder(const QRect &ARect, int ALineStyle, int ALineWidth, TColor AColour) {
  FormatBorder(QStringLiteral("FormatRightBorder"), ARect, -4, ALineStyle, ALineWidth, AColour);
}

void TMSWordTable::FormatTopBorder(int ARow, int ALineStyle, int ALineWidth, TColor AColour) {
  CheckRow(QStringLiteral("FormatTopBorder"), ARow);
  FormatBorder(QStringLiteral("FormatTopBorder"), QRect(QPoint(1, ARow), QPoint(ColumnCount(), ARow)), -1,
               ALineStyle, ALineWidth, AColour);
}

void TMSWordTable::FormatAllBorders(const QRect &ARect, int ALineStyle, int ALineWidth, TColor AColour) {
  for (const int edge : {-1, -2, -4, -3, -5, -6})
    FormatBorder(QStringLiteral("FormatAllBorders"), ARect, edge, ALineStyle, ALineWidth, AColour);
}

void TMSWordTable::LoadFromStringGrid(const QTableWidget *AStringGrid, int AStartRowGrid, int AStartRowTable,
                                      QProgressBar *AProgressBar) {
  const int extraRows = AStringGrid->rowCount() - AStartRowGrid - 1;
  if (extraRows > 0)
    InsertRows(AStartRowTable, extraRows);
  for (int r = AStartRowGrid; r < AStringGrid->rowCount(); ++r) {
    if (AProgressBar)
      AProgressBar->setValue(AProgressBar->value() + 1);
    for (int c = 0; c < AStringGrid->columnCount(); ++c) {
      const QTableWidgetItem *item = AStringGrid->item(r, c);
      SetCellValue(AStartRowTable + r - AStartRowGrid, c + 1, item ? item->text() : QString());
    }
  }
}

bool TMSWordTable::CellExists(int ARow, int ACol) {
  try {
    SetCellValue(ARow, ACol, QString());
    return true;
  } catch (const Exception &) {
    return false;
  }
}

bool TMSWordTable::CellsExist(const std::vector<int> &ACells) {
  if (ACells.size() % 2 != 0)
    throw EMSWord(QStringLiteral("TMSWordTable.CellsExist: ACells must contain an even number of values."));
  for (std::size_t i = 0; i < ACells.size(); i += 2)
    if (!CellExists(ACells[i], ACells[i + 1]))
      return false;
  return true;
}

// --- TMSWordDoc ---

TMSWordDoc::TMSWordDoc(TMSWord *AOwner) : FOwner(AOwner), FTables(std::make_unique<TMSWordTableColl>(this)) {}

TMSWordDoc::~TMSWordDoc() = default;

TWordDocument &TMSWordDoc::Doc() const {
  if (!FDocument)
    throw EMSWord(QStringLiteral("There is no active document"));
  return *FDocument;
}

void TMSWordDoc::SetDocument(TWordDocument *ADocument) {
  FDocument = ADocument;
  FTables->Clear();
  if (!FDocument)
    return;
  for (int i = 1; i <= FDocument->TableCount(); ++i)
    FTables->Add(FOwner, i);
}

void TMSWordDoc::Close() { FOwner->CloseDocument(&Doc()); }

void TMSWordDoc::CloseWithoutSavingChanges() { FOwner->CloseDocument(&Doc()); }

void TMSWordDoc::Save() { Doc().Save(); }

void TMSWordDoc::SaveAs(const QString &AFilename) { Doc().SaveAs(AFilename); }

void TMSWordDoc::SaveAsPDF(const QString &AFilename, bool AOpenPDF) {
  try {
    const QString folder = Folders::UserWorkFolder();
    Folders::EnsurePrivateFolder(folder);
    // The document is converted from a copy, so its own file name stays as it was.
    const QString copy = folder + QLatin1Char('/') + QFileInfo(AFilename).completeBaseName() + QStringLiteral(".docx");
    Doc().SaveCopyAs(copy);
    ConvertToPdf(copy, AFilename);
    QFile::remove(copy);
  } catch (const std::exception &) {
    throw EMSWord(QStringLiteral(
        "TMSWordDoc.SaveAsPDF: Unable to save as PDF. Please check that this PDF is not currently open."));
  }
  if (AOpenPDF)
    OpenWithAssociatedApp(AFilename);
}

void TMSWordDoc::GoToStart() { Doc().GoToStart(); }
void TMSWordDoc::GoToEnd() { Doc().GoToEnd(); }
void TMSWordDoc::InsertText(const QString &AText) { Doc().TypeText(AText); }

void TMSWordDoc::AppendText(const QString &AText) {
  GoToEnd();
  InsertText(AText);
}

void TMSWordDoc::InsertParagraph() { Doc().TypeParagraph(); }
void TMSWordDoc::InsertPageBreak() { Doc().InsertPageBreak(); }

void TMSWordDoc::InsertSectionBreak(TMSWordSectionBreak ASectionBreak) {
  Doc().InsertSectionBreak(ASectionBreak == mswdSectionBreakNextPage);
}

void TMSWordDoc::InsertSymbol(int ADecUnicodeCharacterNumber) {
  const char32_t code = static_cast<char32_t>(ADecUnicodeCharacterNumber);
  Doc().TypeText(QString::fromUcs4(&code, 1));
}

void TMSWordDoc::InsertSymbol(const QString &AHexUnicodeCharacterNumber) {
  bool ok = false;
  const int code = AHexUnicodeCharacterNumber.toInt(&ok, 16);
  if (!ok)
    throw EMSWord(QStringLiteral("'") + AHexUnicodeCharacterNumber + QStringLiteral("' is not a valid integer value"));
  InsertSymbol(code);
}

bool TMSWordDoc::BookmarkExists(const QString &ABookmark) const { return Doc().BookmarkExists(ABookmark); }

void TMSWordDoc::GoToBookmark(const QString &ABookmark) { Doc().SelectBookmark(ABookmark); }

void TMSWordDoc::InsertBookmarkAtCurrentSelection(const QString &ABookmarkName) { Doc().AddBookmark(ABookmarkName); }

void TMSWordDoc::FillBookmark(const QString &ABookmark, const QString &AValue, bool ARecreateBookmark) {
  if (!Doc().SelectBookmark(ABookmark))
    return;
  Doc().ReplaceSelection(AValue, ARecreateBookmark);
}

void TMSWordDoc::FillBookmark(const QString &ABookmark, int AValue, bool ARecreateBookmark) {
  FillBookmark(ABookmark, QString::number(AValue), ARecreateBookmark);
}

void TMSWordDoc::FillBookmark(const QString &ABookmark, double AValue, bool ARecreateBookmark) {
  FillBookmark(ABookmark, GeneralFloatText(AValue), ARecreateBookmark);
}

void TMSWordDoc::FillBookmark(const QString &ABookmark, const QImage &AValue) {
  if (!Doc().SelectBookmark(ABookmark))
    return;
  Doc().InsertPicture(MSWordPng(AValue));
}

void TMSWordDoc::CopyChartAsImage(const QImage &AChart) {
  GoToEnd();
  Doc().InsertPicture(MSWordPng(AChart));
}

void TMSWordDoc::Paste() {
  Doc().PasteTable();
  if (Doc().TableCount() > FTables->Count())
    FTables->Add(FOwner, Doc().TableCount());
}

void TMSWordDoc::SelectPreviousWord() {
  // A word takes the blanks after it along; a full stop counts as a word of its own, and
  // the word before it comes with it.
  const QString before = Doc().TextBeforeCursor();
  const auto wordStart = [&before](qsizetype end) {
    qsizetype at = end;
    while (at > 0 && before.at(at - 1).isSpace())
      --at;
    if (at > 0 && before.at(at - 1) == QLatin1Char('.'))
      return at - 1;
    while (at > 0 && !before.at(at - 1).isSpace() && before.at(at - 1) != QLatin1Char('.'))
      --at;
    return at;
  };
  qsizetype start = wordStart(before.size());
  if (start > 0 && before.at(start - 1) == QLatin1Char('.'))
    start = wordStart(wordStart(start));
  Doc().SelectBack(static_cast<int>(before.size() - start));
}

void TMSWordDoc::SetFontName(const QString &AName) { Doc().SetFontName(AName); }
void TMSWordDoc::SetFontSize(double ASize) { Doc().SetFontSize(ASize); }
void TMSWordDoc::SetOrientation(bool ALandscape) { Doc().SetOrientation(ALandscape); }

void TMSWordDoc::SetMargin(double ATopCm, double ABottomCm, double ALeftCm, double ARightCm) {
  Doc().SetMargins(TMSWord::CentimetersToPoints(ATopCm), TMSWord::CentimetersToPoints(ABottomCm),
                   TMSWord::CentimetersToPoints(ALeftCm), TMSWord::CentimetersToPoints(ARightCm));
}

void TMSWordDoc::SetParagraphIndent(double ALeftCm, double ARightCm) {
  Doc().SetParagraphIndent(TMSWord::CentimetersToPoints(ALeftCm), TMSWord::CentimetersToPoints(ARightCm));
}

void TMSWordDoc::SetParagraphSpace(double ABeforeCm, double AAfterCm) {
  Doc().SetParagraphSpacing(TMSWord::CentimetersToPoints(ABeforeCm), TMSWord::CentimetersToPoints(AAfterCm));
}

void TMSWordDoc::SetParagraphAlignment(TMSWordParagraphAlignment AAlignment) {
  Doc().SetAlignment(static_cast<TWordAlignment>(AAlignment));
}

void TMSWordDoc::SetParagraphLineSpace(TMSWordParagraphLineSpace ALineSpace, double ANumLines) {
  Doc().SetLineSpacing(ALineSpace == mswdLineSpaceParagraphSingle ? 0 : TMSWord::LinesToPoints(ANumLines));
}

void TMSWordDoc::SetSpellingAndGrammarChecked() { Doc().SetProofingDone(); }
void TMSWordDoc::SetStyle(const QString &AStyleName) { Doc().SetStyle(AStyleName); }

void TMSWordDoc::MoveDownLine(int ACount) {
  if (ACount > 0)
    Doc().MoveParagraphs(ACount);
}

void TMSWordDoc::MoveUpLine(int ACount) {
  if (ACount > 0)
    Doc().MoveParagraphs(-ACount);
}

void TMSWordDoc::AddTOC(int ALowerHeadingLevel) {
  if (!Doc().SelectBookmark(QStringLiteral("TOCHere")))
    return;
  Doc().InsertTableOfContents(1, ALowerHeadingLevel);
}

QString TMSWordDoc::GeneralFloatText(double AValue) {
  // The general format: plain digits while they fit in five, else a mantissa and "E" with
  // the exponent written bare ("1.2346E5").
  QString text = QString::number(AValue, 'g', 5);
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  if (e >= 0) {
    const int exponent = text.mid(e + 1).toInt();
    text = text.left(e) + QLatin1Char('E') + QString::number(exponent);
  }
  return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// --- TMSWord ---

TMSWord::TMSWord()
    : TMSApp(QStringLiteral("WinWord.exe"), QStringLiteral("Word.Application"), QStringLiteral("OpusApp")),
      FActiveDoc(std::make_unique<TMSWordDoc>(this)) {
  // A new instance holds no documents the user had open before: FOpenDocumentNames stays empty.
}

TMSWord::~TMSWord() {
  if (HandsOver())
    for (const auto &document : FDocuments) {
      const QString name = document->FileName().isEmpty() ? document->Name() + QStringLiteral(".docx")
                                                          : QFileInfo(document->FileName()).fileName();
      HandOverFile(name, [&document](const QString &APath) { document->SaveCopyAs(APath); });
    }
  FActiveDoc->SetDocument(nullptr);
}

void TMSWord::Activate(std::unique_ptr<TWordDocument> ADocument) {
  FDocuments.push_back(std::move(ADocument));
  FActiveDoc->SetDocument(FDocuments.back().get());
}

void TMSWord::NewDoc() { Activate(TWordDocument::NewBlank()); }

void TMSWord::ActivateDocument(int AIndex) {
  if (AIndex < 0 || AIndex >= DocumentCount())
    throw EMSWord(QStringLiteral("TMSWord.ActivateDocument: Invalid index [%1]").arg(AIndex));
  FActiveDoc->SetDocument(FDocuments[size_t(AIndex)].get());
}

bool TMSWord::OpenDoc(const QString &ADocName) {
  if (!QFileInfo::exists(ADocName)) {
    ShowInfoMessage(QStringLiteral("Document does not exist: ") + ADocName);
    return false;
  }
  Activate(TWordDocument::Open(ADocName));
  FActiveDoc->SetSpellingAndGrammarChecked();
  return true;
}

void TMSWord::UpdateAllFields() {
  TWordDocument *document = FActiveDoc->Document();
  if (!document)
    return;
  document->UpdateFieldsOnOpen();
  document->GoToStart();
}

void TMSWord::CloseDocument(TWordDocument *ADocument) {
  const auto found = std::find_if(FDocuments.begin(), FDocuments.end(),
                                  [ADocument](const auto &held) { return held.get() == ADocument; });
  if (found == FDocuments.end())
    return;
  FDocuments.erase(found);
  FActiveDoc->SetDocument(FDocuments.empty() ? nullptr : FDocuments.back().get());
}

void TMSWord::DiscardAll() {
  FActiveDoc->SetDocument(nullptr);
  FDocuments.clear();
}
