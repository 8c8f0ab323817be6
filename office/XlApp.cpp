#include "office/XlApp.h"

#include "foundation/MessageBoxes.h"
#include "office/Frm_MSWorkbookColourPicker.h"
#include "platform/officefiles/Workbook.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QMimeData>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr int XLMaxColumns = 256;
constexpr int XLNewWorkbookSheets = 3;

qint64 XLRgb(TColor AColour) {
  int red = 0;
  int green = 0;
  int blue = 0;
  ColourToRGBComponents(AColour, red, green, blue);
  return (qint64(red) << 16) | (green << 8) | blue;
}

QChar XLTimeSeparator() {
  for (const QChar c : QLocale().timeFormat(QLocale::ShortFormat))
    if (!c.isLetter() && !c.isSpace())
      return c;
  return QLatin1Char(':');
}

QDateTime XLSerialToDateTime(double ASerial) {
  return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(static_cast<qint64>(std::llround(ASerial * 86400000.0)));
}

double XLDateTimeToSerial(const QDateTime &AValue) {
  return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).msecsTo(AValue) / 86400000.0;
}

bool XLReadNumber(const QString &AText, double &AValue) {
  bool ok = false;
  AValue = QLocale().toDouble(AText.trimmed(), &ok);
  if (!ok)
    AValue = AText.trimmed().toDouble(&ok);
  return ok;
}

// What Excel makes of text typed into a cell: a formula, a number, a time, or text.
void XLEnterValue(TWorkbookCell &ACell, const QString &AText) {
  static const QRegularExpression time(QStringLiteral("^(\\d{1,2})\\D(\\d{2})(?:\\D(\\d{2}))?$"));
  double number = 0;
  if (AText.startsWith(QLatin1Char('=')) && AText.size() > 1) {
    ACell.Kind = TWorkbookCell::ckFormula;
    ACell.Text = AText;
  } else if (AText.isEmpty()) {
    ACell.Kind = TWorkbookCell::ckEmpty;
    ACell.Text.clear();
  } else if (XLReadNumber(AText, number)) {
    ACell.Kind = TWorkbookCell::ckNumber;
    ACell.Number = number;
  } else if (const QRegularExpressionMatch match = time.match(AText);
             match.hasMatch() && match.captured(1).toInt() < 24 && match.captured(2).toInt() < 60 &&
             match.captured(3).toInt() < 60) {
    ACell.Kind = TWorkbookCell::ckNumber;
    ACell.Number = (match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 + match.captured(3).toInt()) / 86400.0;
    if (ACell.Format.NumberFormat.isEmpty())
      ACell.Format.NumberFormat = match.captured(3).isEmpty() ? QStringLiteral("h:mm") : QStringLiteral("h:mm:ss");
  } else {
    ACell.Kind = TWorkbookCell::ckText;
    ACell.Text = AText;
  }
}

// R1C1 references ("R[-1]C", "R2C3") in A1 form as seen from the cell, outside quoted text.
QString XLFormulaToA1(const QString &AFormula, int ACol, int ARow) {
  static const QRegularExpression reference(
      QStringLiteral("(?<![A-Za-z0-9_$])R(\\[-?\\d+\\]|\\d+)?C(\\[-?\\d+\\]|\\d+)?(?![A-Za-z0-9_(])"));
  const auto part = [](const QString &AText, int AHere, bool &AAbsolute) {
    AAbsolute = !AText.isEmpty() && !AText.startsWith(QLatin1Char('['));
    if (AText.isEmpty())
      return AHere;
    if (AAbsolute)
      return AText.toInt();
    return AHere + AText.mid(1, AText.size() - 2).toInt();
  };
  QStringList pieces = AFormula.split(QLatin1Char('"'));
  for (int i = 0; i < pieces.size(); i += 2) {
    QString converted;
    qsizetype last = 0;
    auto matches = reference.globalMatch(pieces[i]);
    while (matches.hasNext()) {
      const QRegularExpressionMatch match = matches.next();
      bool rowAbsolute = false;
      bool colAbsolute = false;
      const int row = part(match.captured(1), ARow, rowAbsolute);
      const int col = part(match.captured(2), ACol, colAbsolute);
      converted += pieces[i].mid(last, match.capturedStart() - last) + (colAbsolute ? QStringLiteral("$") : QString()) +
                   WorkbookColumnLetters(col) + (rowAbsolute ? QStringLiteral("$") : QString()) + QString::number(row);
      last = match.capturedEnd();
    }
    pieces[i] = converted + pieces[i].mid(last);
  }
  return pieces.join(QLatin1Char('"'));
}

// Flag tables of SetFormatFlags: the value set when the flag holds, else the fallbacks.
void XLApplyFormatFlags(TWorkbookFormat &AFormat, int AFlags) {
  AFormat.HorizontalAlignment = (AFlags & 0x1) ? -4108 : ((AFlags & 0x2) ? -4152 : -4131);
  AFormat.VerticalAlignment = (AFlags & 0x4) ? -4108 : ((AFlags & 0x8) ? -4107 : -4160);
  AFormat.WrapText = (AFlags & 0x10) != 0;
  AFormat.Rotation = (AFlags & 0x80000) ? 90 : 0;
}

} // namespace

QString XLColumnLetters(int ACol) {
  if (ACol < 27)
    return QString(QChar(u'A' + ACol - 1));
  return QString(QChar(u'A' + (ACol - 1) / 26 - 1)) + QChar(u'A' + (ACol - 1) % 26);
}

// --- TXLWorkSheetColl ---

TXLWorkSheetColl::TXLWorkSheetColl(TXLWorkBook *AOwner) : TqvBaseColl(10, NoMaximumItems), FOwner(AOwner) {
  SetDescription(QStringLiteral("Excel worksheets"));
}

TXLWorkSheet *TXLWorkSheetColl::Items(int AIndex) const { return static_cast<TXLWorkSheet *>(GetItem(AIndex)); }

TXLWorkSheet *TXLWorkSheetColl::Wrap(int ABookIndex) {
  return AddItem(std::make_unique<TXLWorkSheet>(this, &FOwner->WorkBook()->Sheet(ABookIndex)));
}

TXLWorkSheet *TXLWorkSheetColl::Add() {
  TWorkbook &book = *FOwner->WorkBook();
  book.AddSheet(book.UnusedSheetName());
  TXLWorkSheet *sheet = Wrap(book.SheetCount() - 1);
  FOwner->Owner()->Owner()->Activate(FOwner, sheet);
  return sheet;
}

void TXLWorkSheetColl::Delete(const QString &ASheetName) {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Name().compare(ASheetName, Qt::CaseInsensitive) == 0) {
      Delete(i);
      return;
    }
}

void TXLWorkSheetColl::Delete(int ASheetIndex) {
  if (ASheetIndex < 0 || ASheetIndex >= Count() || Count() <= 1)
    return;
  TXlApp *app = FOwner->Owner()->Owner();
  const bool alerts = app->DisplayAlerts();
  app->SetDisplayAlerts(false);
  TWorkbook &book = *FOwner->WorkBook();
  book.RemoveSheet(book.SheetIndex(Items(ASheetIndex)->Name()));
  if (app->ActiveWorkSheet() == Items(ASheetIndex))
    app->Activate(FOwner, nullptr);
  DeleteItem(ASheetIndex);
  app->SetDisplayAlerts(alerts);
}

// --- TXLWorkSheet ---

TXLWorkSheet::TXLWorkSheet(TXLWorkSheetColl *AOwner, TWorksheet *AWorkSheet) : FOwner(AOwner), FWorkSheet(AWorkSheet) {}

QString TXLWorkSheet::Name() const { return FWorkSheet->Name(); }

int TXLWorkSheet::MaxRowsFor(const QString &AWorkbookName) {
  return AWorkbookName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? 1048576 : 65536;
}

int TXLWorkSheet::MaxRows() const { return MaxRowsFor(FOwner->Owner()->Name()); }

void TXLWorkSheet::CheckCol(const QString &AOperation, int ACol) const {
  if (ACol < 1 || ACol > XLMaxColumns)
    throw EXlApp(QStringLiteral("TXLWorkSheet.%1: invalid column reference: %2").arg(AOperation).arg(ACol));
}

void TXLWorkSheet::CheckRow(const QString &AOperation, int ARow) const {
  if (ARow < 1 || ARow > MaxRows())
    throw EXlApp(QStringLiteral("TXLWorkSheet.%1: invalid row reference: %2").arg(AOperation).arg(ARow));
}

void TXLWorkSheet::CheckCell(const QString &AOperation, int ACol, int ARow) const {
  CheckCol(AOperation, ACol);
  CheckRow(AOperation, ARow);
}

QString TXLWorkSheet::CellRange(int ACol, int ARow) const { return XLColumnLetters(ACol) + QString::number(ARow); }

void TXLWorkSheet::Activate() const {
  FOwner->Owner()->Owner()->Owner()->Activate(FOwner->Owner(), const_cast<TXLWorkSheet *>(this));
}

void TXLWorkSheet::SetAllBorders(const QString &ARange, int AWeight) {
  Activate();
  for (const int edge : {7, 8, 9, 10, 11, 12})
    FWorkSheet->SetBorder(ParseWorkbookRange(ARange), edge, {1, AWeight});
}

void TXLWorkSheet::SetTopBorder(const QString &ARange, int AWeight) {
  Activate();
  FWorkSheet->SetBorder(ParseWorkbookRange(ARange), 8, {1, AWeight});
}

void TXLWorkSheet::SetBottomBorder(const QString &ARange, int AWeight) {
  Activate();
  FWorkSheet->SetBorder(ParseWorkbookRange(ARange), 9, {1, AWeight});
}

void TXLWorkSheet::ClearBottomBorder(const QString &ARange) {
  Activate();
  FWorkSheet->SetBorder(ParseWorkbookRange(ARange), 9, {0, 2});
}

void TXLWorkSheet::SetHorizontalAlignment(const QString &ARange, int Alignment) {
  Activate();
  FWorkSheet->ForEachCell(ParseWorkbookRange(ARange),
                          [Alignment](TWorkbookCell &cell, int, int) { cell.Format.HorizontalAlignment = Alignment; });
}

void TXLWorkSheet::SetFontName(const QString &ARange, const QString &AName) {
  Activate();
  FWorkSheet->ForEachCell(ParseWorkbookRange(ARange), [&AName](TWorkbookCell &cell, int, int) { cell.Format.FontName = AName; });
}

void TXLWorkSheet::SetFontSize(const QString &ARange, double ASize) {
  Activate();
  FWorkSheet->ForEachCell(ParseWorkbookRange(ARange), [ASize](TWorkbookCell &cell, int, int) { cell.Format.FontSize = ASize; });
}

void TXLWorkSheet::SetFontColour(const QString &ARange, TColor AColour) {
  Activate();
  const qint64 rgb = XLRgb(AColour);
  FWorkSheet->ForEachCell(ParseWorkbookRange(ARange), [rgb](TWorkbookCell &cell, int, int) { cell.Format.FontColour = rgb; });
}

void TXLWorkSheet::SetFontStyle(const QString &ARange, TFontStyles AFontStyle) {
  Activate();
  FWorkSheet->ForEachCell(ParseWorkbookRange(ARange), [AFontStyle](TWorkbookCell &cell, int, int) {
    cell.Format.Bold = (AFontStyle & fsBold) != 0;
    cell.Format.Italic = (AFontStyle & fsItalic) != 0;
    cell.Format.Underline = (AFontStyle & fsUnderline) != 0;
  });
}

void TXLWorkSheet::SetFormatFlags(const QString &ARange, int AFormatFlags) {
  Activate();
  FWorkSheet->ForEachCell(ParseWorkbookRange(ARange),
                          [AFormatFlags](TWorkbookCell &cell, int, int) { XLApplyFormatFlags(cell.Format, AFormatFlags); });
}

void TXLWorkSheet::SetInteriorColour(const QString &ARange, int AColourIndex) {
  Activate();
  const auto &palette = FOwner->Owner()->WorkBook()->Palette();
  if (AColourIndex < 1 || AColourIndex > static_cast<int>(palette.size()))
    throw EXlApp(QStringLiteral("TXLWorkSheet.SetInteriorColour: invalid colour index: %1").arg(AColourIndex));
  const qint64 rgb = palette[AColourIndex - 1];
  FWorkSheet->ForEachCell(ParseWorkbookRange(ARange), [rgb](TWorkbookCell &cell, int, int) { cell.Format.Fill = rgb; });
}

void TXLWorkSheet::Merge(const QString &ARange) {
  Activate();
  FWorkSheet->Merge(ParseWorkbookRange(ARange));
}

void TXLWorkSheet::PasteFromClipboard(const QString &ARange) {
  Activate();
  const TWorkbookRange range = ParseWorkbookRange(ARange);
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  if (data && data->hasImage()) {
    CopyChartAsImage(ARange, qvariant_cast<QImage>(data->imageData()));
    return;
  }
  const QStringList lines = QGuiApplication::clipboard()->text().split(QRegularExpression(QStringLiteral("\r?\n")));
  for (int r = 0; r < lines.size(); ++r) {
    if (r == lines.size() - 1 && lines[r].isEmpty())
      break;
    const QStringList fields = lines[r].split(QLatin1Char('\t'));
    for (int c = 0; c < fields.size(); ++c)
      XLEnterValue(FWorkSheet->Cell(range.FirstRow + r, range.FirstColumn + c), fields[c]);
  }
}

void TXLWorkSheet::CopyChartAsImage(const QString &ARange, const QImage &AChart) {
  Activate();
  const TWorkbookRange range = ParseWorkbookRange(ARange);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (AChart.isNull() || !AChart.save(&buffer, "PNG"))
    throw EXlApp(QStringLiteral("The picture cannot be put in the worksheet"));
  FWorkSheet->AddPicture({range.FirstRow, range.FirstColumn, png});
}

void TXLWorkSheet::CopyAndInsertColumns(int AStartCol, int AEndCol) {
  CheckCol(QStringLiteral("CopyAndInsertColumns"), AStartCol);
  CheckCol(QStringLiteral("CopyAndInsertColumns"), AEndCol);
  if (AEndCol < AStartCol)
    return;
  Activate();
  FWorkSheet->CopyAndInsertColumns(AStartCol, AEndCol);
}

void TXLWorkSheet::CopyAndInsertRow(int ARow) {
  CheckRow(QStringLiteral("CopyAndInsertRow"), ARow);
  Activate();
  FWorkSheet->CopyAndInsertRow(ARow);
}

void TXLWorkSheet::HideRows(int AStartRow, int AEndRow) {
  CheckRow(QStringLiteral("HideRows"), AStartRow);
  CheckRow(QStringLiteral("HideRows"), AEndRow);
  for (int row = AStartRow; row <= AEndRow; ++row)
    FWorkSheet->HideRow(row);
}

void TXLWorkSheet::AutoFitColumn(int ACol) {
  CheckCol(QStringLiteral("AutofitColumn"), ACol);
  // About seven pixels a character of the default font, and a margin.
  qsizetype widest = 0;
  for (const auto &[key, cell] : FWorkSheet->Cells())
    if (key.second == ACol)
      widest = std::max(widest, FWorkSheet->DisplayText(key.first, key.second).size());
  FWorkSheet->SetColumnWidthPixels(ACol, static_cast<int>(std::max<qsizetype>(widest * 7 + 10, 20)));
}

void TXLWorkSheet::SetColumnColour(int ACol, TColor AColour) {
  CheckCol(QStringLiteral("SetColumnColour"), ACol);
  FWorkSheet->SetColumnFill(ACol, XLRgb(AColour));
}

void TXLWorkSheet::SetRowColour(int ARow, TColor AColour) {
  CheckRow(QStringLiteral("SetRowColour"), ARow);
  FWorkSheet->SetRowFill(ARow, XLRgb(AColour));
}

void TXLWorkSheet::SetColumnWidthPixels(int ACol, int APixels) {
  CheckCol(QStringLiteral("SetColumnWidthPixels"), ACol);
  FWorkSheet->SetColumnWidthPixels(ACol, APixels);
}

void TXLWorkSheet::SetRowHeightInPixels(int ARow, int APixels) {
  CheckRow(QStringLiteral("SetRowHeightInPixels"), ARow);
  FWorkSheet->SetRowHeightPixels(ARow, APixels);
}

TXLWorkSheet *TXLWorkSheet::Copy() {
  TWorkbook &book = *FOwner->Owner()->WorkBook();
  QString name;
  for (int n = 2; name.isEmpty() || book.SheetIndex(name) >= 0; ++n)
    name = QStringLiteral("%1 (%2)").arg(Name()).arg(n);
  book.CopySheet(book.SheetIndex(Name()), name);
  return FOwner->Wrap(book.SheetCount() - 1);
}

QString TXLWorkSheet::ValueText(int ACol, int ARow) const {
  const TWorkbookCell *cell = FWorkSheet->FindCell(ARow, ACol);
  if (!cell || cell->Kind == TWorkbookCell::ckEmpty)
    return {};
  if (cell->Kind == TWorkbookCell::ckNumber)
    return QString::number(cell->Number, 'g', 15).replace(QLatin1Char('.'), QLocale().decimalPoint());
  return cell->Text;
}

void TXLWorkSheet::SetCellAsGeneral(int ACol, int ARow, const QString &AValue) {
  CheckCell(QStringLiteral("SetCellAsGeneral"), ACol, ARow);
  XLEnterValue(FWorkSheet->Cell(ARow, ACol), AValue);
}

QString TXLWorkSheet::GetCellAsString(int ACol, int ARow) const {
  CheckCell(QStringLiteral("GetCellAsString"), ACol, ARow);
  return ValueText(ACol, ARow);
}

void TXLWorkSheet::SetCellAsString(int ACol, int ARow, const QString &AValue) {
  CheckCell(QStringLiteral("SetCellAsString"), ACol, ARow);
  TWorkbookCell &cell = FWorkSheet->Cell(ARow, ACol);
  cell.Kind = AValue.isEmpty() ? TWorkbookCell::ckEmpty : TWorkbookCell::ckText;
  cell.Text = AValue;
  cell.Format.NumberFormat = QStringLiteral("@");
}

int TXLWorkSheet::GetCellAsInteger(int ACol, int ARow) const {
  CheckCell(QStringLiteral("GetCellAsInteger"), ACol, ARow);
  return ValueText(ACol, ARow).toInt();
}

void TXLWorkSheet::SetCellAsInteger(int ACol, int ARow, int AValue) {
  CheckCell(QStringLiteral("SetCellAsInteger"), ACol, ARow);
  TWorkbookCell &cell = FWorkSheet->Cell(ARow, ACol);
  cell.Kind = TWorkbookCell::ckNumber;
  cell.Number = AValue;
  cell.Format.NumberFormat = QStringLiteral("0");
}

double TXLWorkSheet::GetCellAsFloat(int ACol, int ARow) const {
  CheckCell(QStringLiteral("GetCellAsFloat"), ACol, ARow);
  const QString text = ValueText(ACol, ARow);
  if (text.isEmpty())
    return 0;
  double value = 0;
  if (!XLReadNumber(text, value))
    throw EXlApp(QStringLiteral("'") + text + QStringLiteral("' is not a valid floating point value"));
  return value;
}

void TXLWorkSheet::SetCellAsFloat(int ACol, int ARow, double AValue) {
  CheckCell(QStringLiteral("SetCellAsFloat"), ACol, ARow);
  // The value reaches the cell as text of six significant digits and at most five decimals.
  const double shown = std::round(QString::number(AValue, 'g', 6).toDouble() * 1e5) / 1e5;
  TWorkbookCell &cell = FWorkSheet->Cell(ARow, ACol);
  cell.Kind = TWorkbookCell::ckNumber;
  cell.Number = shown;
  cell.Format.NumberFormat = QStringLiteral("0.000");
}

QDateTime TXLWorkSheet::GetCellAsDate(int ACol, int ARow) const {
  CheckCell(QStringLiteral("GetCellAsDate"), ACol, ARow);
  const TWorkbookCell *cell = FWorkSheet->FindCell(ARow, ACol);
  if (cell && cell->Kind == TWorkbookCell::ckNumber)
    return XLSerialToDateTime(cell->Number);
  const QString text = ValueText(ACol, ARow);
  const QDateTime read = QLocale().toDateTime(text, QLocale::ShortFormat);
  if (!read.isValid())
    throw EXlApp(QStringLiteral("'") + text + QStringLiteral("' is not a valid date and time"));
  return read;
}

void TXLWorkSheet::SetCellAsDate(int ACol, int ARow, const QDateTime &AValue) {
  CheckCell(QStringLiteral("SetCellAsDate"), ACol, ARow);
  TWorkbookCell &cell = FWorkSheet->Cell(ARow, ACol);
  cell.Kind = TWorkbookCell::ckNumber;
  cell.Number = XLDateTimeToSerial(QDateTime(AValue.date(), QTime(0, 0)));
  if (cell.Format.NumberFormat.isEmpty())
    cell.Format.NumberFormat = QStringLiteral("mm/dd/yyyy");
}

QDateTime TXLWorkSheet::GetCellAsTime(int ACol, int ARow) const {
  CheckCell(QStringLiteral("GetCellAsTime"), ACol, ARow);
  return GetCellAsDate(ACol, ARow);
}

void TXLWorkSheet::SetCellAsTime(int ACol, int ARow, const QTime &AValue) {
  CheckCell(QStringLiteral("SetCellAsTime"), ACol, ARow);
  const QChar separator = XLTimeSeparator();
  const QString text = QString::asprintf("%.2d", AValue.hour()) + separator + QString::asprintf("%.2d", AValue.minute()) +
                       separator + QString::asprintf("%.2d", AValue.second());
  TWorkbookCell &cell = FWorkSheet->Cell(ARow, ACol);
  XLEnterValue(cell, text);
  cell.Format.NumberFormat = QStringLiteral("hh:mm");
}

QString TXLWorkSheet::GetCellFormula(int ACol, int ARow) const {
  CheckCell(QStringLiteral("GetCellFormula"), ACol, ARow);
  return ValueText(ACol, ARow);
}

void TXLWorkSheet::SetCellFormula(int ACol, int ARow, const QString &AValue) {
  CheckCell(QStringLiteral("SetCellFormula"), ACol, ARow);
  XLEnterValue(FWorkSheet->Cell(ARow, ACol), AValue.startsWith(QLatin1Char('=')) ? XLFormulaToA1(AValue, ACol, ARow) : AValue);
}

QString TXLWorkSheet::GetCellNumberFormat(int ACol, int ARow) const {
  CheckCell(QStringLiteral("GetCellNumberFormat"), ACol, ARow);
  const TWorkbookCell *cell = FWorkSheet->FindCell(ARow, ACol);
  return cell && !cell->Format.NumberFormat.isEmpty() ? cell->Format.NumberFormat : QStringLiteral("General");
}

void TXLWorkSheet::SetCellNumberFormat(int ACol, int ARow, const QString &AValue) {
  CheckCell(QStringLiteral("SetCellNumberFormat"), ACol, ARow);
  FWorkSheet->Cell(ARow, ACol).Format.NumberFormat = AValue == QLatin1String("General") ? QString() : AValue;
}

void TXLWorkSheet::SetCellColour(int ACol, int ARow, TColor AColour) {
  CheckCell(QStringLiteral("SetCellColour"), ACol, ARow);
  FWorkSheet->Cell(ARow, ACol).Format.Fill = XLRgb(AColour);
}

void TXLWorkSheet::SetCellFormatFlags(int ACol, int ARow, int AFormatFlags) {
  CheckCell(QStringLiteral("SetCellAlignment"), ACol, ARow);
  SetFormatFlags(CellRange(ACol, ARow), AFormatFlags);
}

void TXLWorkSheet::SetCellFontSize(int ACol, int ARow, double ASize) {
  CheckCell(QStringLiteral("SetCellFontSize"), ACol, ARow);
  SetFontSize(CellRange(ACol, ARow), ASize);
}

void TXLWorkSheet::SetCellFontStyle(int ACol, int ARow, TFontStyles AFontStyle) {
  CheckCell(QStringLiteral("SetCellFontStyle"), ACol, ARow);
  SetFontStyle(CellRange(ACol, ARow), AFontStyle);
}

void TXLWorkSheet::SetCellFontColour(int ACol, int ARow, TColor AColour) {
  CheckCell(QStringLiteral("SetCellFontColour"), ACol, ARow);
  SetFontColour(CellRange(ACol, ARow), AColour);
}

void TXLWorkSheet::SetCellFontName(int ACol, int ARow, const QString &AName) {
  CheckCell(QStringLiteral("SetCellFontName"), ACol, ARow);
  SetFontName(CellRange(ACol, ARow), AName);
}

QString TXLWorkSheet::GetCellText(int ACol, int ARow) const {
  CheckCell(QStringLiteral("GetCellText"), ACol, ARow);
  return FWorkSheet->DisplayText(ARow, ACol);
}

// --- TXLWorkBook ---

TXLWorkBook::TXLWorkBook(TXLWorkBookColl *AOwner)
    : FOwner(AOwner), FColourPicker(std::make_unique<TFrm_MSWorkbookColourPicker>()) {}

TXLWorkBook::~TXLWorkBook() = default;

QString TXLWorkBook::Name() const {
  if (!FFileName.isEmpty())
    return QFileInfo(FFileName).fileName();
  return QStringLiteral("Book%1").arg(FUntitledNumber);
}

void TXLWorkBook::SetWorkBook(std::unique_ptr<TWorkbook> AWorkBook, const QString &AFileName) {
  FWorkBook = std::move(AWorkBook);
  FFileName = AFileName;
  if (FFileName.isEmpty())
    FUntitledNumber = FOwner->Owner()->NextBookNumber();
  FWorkSheets = std::make_unique<TXLWorkSheetColl>(this);
  for (int i = 0; i < FWorkBook->SheetCount(); ++i)
    FWorkSheets->Wrap(i);
  FColourPicker->LoadWindow(*this);
}

void TXLWorkBook::SaveAs(const QString &AFilename) {
  TXlApp *app = FOwner->Owner();
  const bool alerts = app->DisplayAlerts();
  app->SetDisplayAlerts(false);
  try {
    if (!AFilename.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
      throw EXlApp(QStringLiteral("Workbooks are written in the open format only (.xlsx): ") + AFilename);
    FWorkBook->Save(AFilename);
  } catch (...) {
    app->SetDisplayAlerts(alerts);
    throw;
  }
  app->SetDisplayAlerts(alerts);
  FFileName = QFileInfo(AFilename).absoluteFilePath();
}

void TXLWorkBook::Close() { FOwner->Remove(this); }

TXLWorkSheet *TXLWorkBook::LastWorkSheet() const {
  return FWorkSheets && FWorkSheets->Count() > 0 ? FWorkSheets->Items(FWorkSheets->Count() - 1) : nullptr;
}

// --- TXLWorkBookColl ---

TXLWorkBookColl::TXLWorkBookColl(TXlApp *AOwner) : TqvBaseColl(10, NoMaximumItems), FOwner(AOwner) {
  SetDescription(QStringLiteral("Excel workbooks"));
}

TXLWorkBook *TXLWorkBookColl::Items(int AIndex) const { return static_cast<TXLWorkBook *>(GetItem(AIndex)); }

TXLWorkBook *TXLWorkBookColl::Add(bool ARemoveExtraSheets) {
  auto workbook = std::make_unique<TWorkbook>();
  for (int i = 0; i < XLNewWorkbookSheets; ++i)
    workbook->AddSheet(workbook->UnusedSheetName());
  TXLWorkBook *book = AddItem(std::make_unique<TXLWorkBook>(this));
  book->SetWorkBook(std::move(workbook), QString());
  FOwner->Activate(book, book->WorkSheets().Items(0));
  if (ARemoveExtraSheets)
    while (book->WorkSheets().Count() > 1)
      book->WorkSheets().Delete(0);
  return book;
}

TXLWorkBook *TXLWorkBookColl::Open(const QString &AFileName) {
  if (!QFileInfo::exists(AFileName)) {
    ShowInfoMessage(QStringLiteral("Cannot locate file: ") + AFileName);
    return nullptr;
  }
  std::unique_ptr<TWorkbook> workbook = TWorkbook::Read(AFileName);
  TXLWorkBook *book = AddItem(std::make_unique<TXLWorkBook>(this));
  book->SetWorkBook(std::move(workbook), QFileInfo(AFileName).absoluteFilePath());
  FOwner->Activate(book, book->LastWorkSheet() ? book->WorkSheets().Items(0) : nullptr);
  return book;
}

void TXLWorkBookColl::Remove(TXLWorkBook *ABook) {
  for (int i = 0; i < Count(); ++i)
    if (Items(i) == ABook) {
      FOwner->Forget(ABook);
      DeleteItem(i);
      return;
    }
}

// --- TXlApp ---

TXlApp::TXlApp()
    : TMSApp(QStringLiteral("Excel.exe"), QStringLiteral("Excel.Application"), QStringLiteral("XLMAIN")),
      FWorkBooks(std::make_unique<TXLWorkBookColl>(this)) {}

TXlApp::~TXlApp() {
  if (HandsOver())
    for (int i = 0; i < FWorkBooks->Count(); ++i) {
      const TXLWorkBook *book = FWorkBooks->Items(i);
      const QString name = book->FileName().isEmpty() ? book->Name() + QStringLiteral(".xlsx") : book->Name();
      HandOverFile(name, [book](const QString &APath) { book->WorkBook()->Save(APath); });
    }
  FWorkBooks->Clear();
}

int TXlApp::ExcelWindowState(TMSWindowState AState) {
  static const int values[] = {-4143, -4140, -4137};
  return values[AState];
}

TMSWindowState TXlApp::WindowStateOfExcel(int AValue) {
  if (AValue == -4140)
    return mswsMinimised;
  if (AValue == -4137)
    return mswsMaximised;
  return mswsNormal;
}

TXLWorkBook *TXlApp::ActiveWorkBook() const { return FActiveBook; }
TXLWorkSheet *TXlApp::ActiveWorkSheet() const { return FActiveSheet; }

void TXlApp::Activate(TXLWorkBook *ABook, TXLWorkSheet *ASheet) {
  FActiveBook = ABook;
  FActiveSheet = ASheet;
}

void TXlApp::Forget(TXLWorkBook *ABook) {
  if (FActiveBook == ABook)
    Activate(nullptr, nullptr);
}

void TXlApp::DiscardAll() {
  Activate(nullptr, nullptr);
  FWorkBooks->Clear();
}
