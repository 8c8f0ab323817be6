#include "office/qvTableGridCells.h"

#include "foundation/Utils.h"

#include <algorithm>

namespace {

const QString TableGridComma = QStringLiteral("&comqv;");
const QString TableGridQuote = QStringLiteral("&quotqv;");
constexpr int TableGridCellFields = 5;

TqvTableGridConfig TableGridOwnConfig(const TqvTableGridConfig &AConfig, int APixelsPerInch) {
  if (AConfig.NumColumns() < 1 || AConfig.ColumnInfo(0).Width == 0)
    throw ETableGrid(QStringLiteral("Zero width for column 0 is not allowed."));
  TqvTableGridConfig own(AConfig);
  own.InsertTitleRow();
  own.ScaleHeightAndWidthsToPixelsPerInch(APixelsPerInch);
  return own;
}

// A real as the grid reads it: with the locale's decimal separator, else with a point; 0 for
// any other text.
double TableGridReadReal(const QString &AText) {
  const QString text = AText.trimmed();
  bool ok = false;
  double value = QString(text).replace(DecimalSeparator(), QLatin1Char('.')).toDouble(&ok);
  if (!ok)
    value = text.toDouble(&ok);
  return ok ? value : 0.0;
}

QStringView TableGridTrimmed(QStringView AText) {
  while (!AText.isEmpty() && AText.front().unicode() <= u' ')
    AText = AText.sliced(1);
  while (!AText.isEmpty() && AText.back().unicode() <= u' ')
    AText.chop(1);
  return AText;
}

// The fields of a cell value without a text qualifier, split at every comma and each trimmed
// of blanks and controls, as the delimited-string reader splits them but without copying the
// value for every field: the first AMax of them in AFields, and their number. -1 for a value
// with a qualifier, which that reader reads.
int TableGridPlainFields(const QString &AValue, QStringView *AFields, int AMax) {
  if (AValue.contains(QLatin1Char('"')))
    return -1;
  const QStringView whole = TableGridTrimmed(AValue);
  if (whole.isEmpty())
    return 0;
  int count = 0;
  for (qsizetype start = 0;;) {
    const qsizetype comma = whole.indexOf(QLatin1Char(','), start);
    const qsizetype end = comma < 0 ? whole.size() : comma;
    if (count < AMax)
      AFields[count] = TableGridTrimmed(whole.sliced(start, end - start));
    ++count;
    if (comma < 0)
      return count;
    start = comma + 1;
  }
}

} // namespace

TqvTableGridCells::TqvTableGridCells(const TqvTableGridConfig &AConfig, int APixelsPerInch)
    : FConfig(TableGridOwnConfig(AConfig, APixelsPerInch)) {
  FTextFilter.SetDelimiter(QLatin1Char(','));
  const int cols = FConfig.NumColumns();
  const int headingRows = FConfig.NumHeadingRows();
  FCells.assign(headingRows + 1, std::vector<QString>(cols));
  FOrgColWidth.resize(cols);
  FOrgColStretch.resize(cols);
  FOrgHeadingCellInfoCellsX.assign(cols, std::vector<int>(headingRows));
  for (int col = 0; col < cols; ++col) {
    FOrgColWidth[col] = FConfig.ColumnInfo(col).Width;
    FOrgColStretch[col] = FConfig.ColumnInfo(col).Stretch;
    for (int row = 0; row < headingRows; ++row)
      FOrgHeadingCellInfoCellsX[col][row] = FConfig.HeadingCellInfo(col, row).CellsX;
  }
  LayoutColumnsAndHeadings();
  FRow = headingRows;
  FTopRow = headingRows;
  FSelectedRow = headingRows;
}

QString TqvTableGridCells::EscapeCellText(const QString &AText) {
  if (!AText.contains(QLatin1Char(',')) && !AText.contains(QLatin1Char('"')))
    return AText;
  return QString(AText).replace(QLatin1Char(','), TableGridComma).replace(QLatin1Char('"'), TableGridQuote);
}

QString TqvTableGridCells::UnescapeCellText(const QString &AText) {
  if (!AText.contains(QLatin1Char('&')))
    return AText;
  return QString(AText)
      .replace(TableGridComma, QStringLiteral(","), Qt::CaseInsensitive)
      .replace(TableGridQuote, QStringLiteral("\""), Qt::CaseInsensitive);
}

void TqvTableGridCells::SetNumberOfRows(int ARows) {
  FCells.resize(FixedRows() + std::max(ARows, 0), std::vector<QString>(ColCount()));
  const int last = RowCount() - 1;
  FRow = std::min(FRow, last);
  FSelectedRow = std::min(FSelectedRow, last);
  FTopRow = std::min(FTopRow, std::max(last, FixedRows()));
  LayoutChanged();
}

int TqvTableGridCells::FieldCount(int ACol, int ARow) const {
  const int count = TableGridPlainFields(Cells(ACol, ARow), nullptr, 0);
  if (count >= 0)
    return count;
  FTextFilter.SetText(Cells(ACol, ARow));
  return FTextFilter.Count();
}

QString TqvTableGridCells::Field(int ACol, int ARow, int AField) const {
  QStringView fields[TableGridCellFields];
  const int count = TableGridPlainFields(Cells(ACol, ARow), fields, TableGridCellFields);
  if (count >= 0)
    return AField < std::min(count, TableGridCellFields) ? fields[AField].toString() : QString();
  FTextFilter.SetText(Cells(ACol, ARow));
  return AField < FTextFilter.Count() ? FTextFilter.GetStrField(AField) : QString();
}

void TqvTableGridCells::SetField(int ACol, int ARow, int AField, QStringView AValue) {
  QString &cell = FCells.at(ARow).at(ACol);
  QString joined;
  QStringView plain[TableGridCellFields];
  const int count = std::min(TableGridPlainFields(cell, plain, TableGridCellFields), TableGridCellFields);
  if (count >= 0) {
    // Sized exactly, and written in place: a large table holds many cells.
    qsizetype size = TableGridCellFields - 1;
    for (int i = 0; i < TableGridCellFields; ++i)
      size += i == AField ? AValue.size() : i < count ? plain[i].size() : 0;
    joined = QString(size, Qt::Uninitialized);
    QChar *out = joined.data();
    for (int i = 0; i < TableGridCellFields; ++i) {
      if (i > 0)
        *out++ = QLatin1Char(',');
      const QStringView field = i == AField ? AValue : i < count ? plain[i] : QStringView();
      out = std::copy(field.begin(), field.end(), out);
    }
  } else {
    FTextFilter.SetText(cell);
    QStringList fields;
    for (int i = 0; i < TableGridCellFields; ++i)
      fields.append(i < FTextFilter.Count() ? FTextFilter.GetStrField(i) : QString());
    fields[AField] = AValue.toString();
    joined = fields.join(QLatin1Char(','));
  }
  cell = std::move(joined);
  CellsChanged();
}

QString TqvTableGridCells::EmptyCellValue() const { return QString(TableGridCellFields - 2, QLatin1Char(',')); }

QString TqvTableGridCells::GetCellAsString(int ACol, int ARow) const { return UnescapeCellText(Field(ACol, ARow, 0)); }

void TqvTableGridCells::SetCellAsString(int ACol, int ARow, const QString &AValue) {
  SetField(ACol, ARow, 0, EscapeCellText(AValue));
}

int TqvTableGridCells::GetCellAsInteger(int ACol, int ARow) const {
  bool ok = false;
  const int value = GetCellAsString(ACol, ARow).trimmed().toInt(&ok);
  return ok ? value : 0;
}

void TqvTableGridCells::SetCellAsInteger(int ACol, int ARow, int AValue) {
  SetCellAsString(ACol, ARow, QString::number(AValue));
}

double TqvTableGridCells::GetCellAsFloat(int ACol, int ARow) const {
  return TableGridReadReal(GetCellAsString(ACol, ARow));
}

// A number holds no comma or quote to escape unless the separator is one.
void TqvTableGridCells::SetCellAsFloat(int ACol, int ARow, double AValue) {
  const QChar separator = DecimalSeparator();
  const QString text = FormatRealTrimmed(DecimalPlaces, AValue, separator);
  if (separator == QLatin1Char(',') || separator == QLatin1Char('"'))
    SetCellAsString(ACol, ARow, text);
  else
    SetField(ACol, ARow, 0, text);
}

float TqvTableGridCells::GetCellAsPercent(int ACol, int ARow) const {
  const QString text = GetCellAsString(ACol, ARow);
  return static_cast<float>(TableGridReadReal(text.left(text.indexOf(QLatin1Char('%')))));
}

void TqvTableGridCells::SetCellAsPercent(int ACol, int ARow, float AValue) {
  SetCellAsString(ACol, ARow, FormatRealTrimmed(2, AValue) + QStringLiteral(" %"));
}

bool TqvTableGridCells::GetCellAsBoolean(int ACol, int ARow) const {
  return GetCellAsString(ACol, ARow).compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
}

void TqvTableGridCells::SetCellAsBoolean(int ACol, int ARow, bool AValue) {
  SetCellAsString(ACol, ARow, AValue ? QStringLiteral("Yes") : QStringLiteral("No"));
}

bool TqvTableGridCells::CellColourDefined(int ACol, int ARow) const { return !Field(ACol, ARow, 1).isEmpty(); }

TColor TqvTableGridCells::GetCellColour(int ACol, int ARow) const {
  bool ok = false;
  const TColor own = Field(ACol, ARow, 1).toInt(&ok);
  if (ok)
    return own;
  return ARow % 2 != 0 ? FConfig.OddRowColour : FConfig.EvenRowColour;
}

void TqvTableGridCells::SetCellColour(int ACol, int ARow, TColor AColour) {
  SetField(ACol, ARow, 1, AColour == -1 ? QString() : QString::number(AColour));
}

QString TqvTableGridCells::GetCellHint(int ACol, int ARow) const { return UnescapeCellText(Field(ACol, ARow, 2)); }

void TqvTableGridCells::SetCellHint(int ACol, int ARow, const QString &AHint) {
  SetField(ACol, ARow, 2, EscapeCellText(AHint));
}

TFontStyles TqvTableGridCells::GetCellFontStyle(int ACol, int ARow) const {
  if (FieldCount(ACol, ARow) < 4)
    return 0;
  return static_cast<TFontStyles>(Field(ACol, ARow, 3).toInt()) & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
}

void TqvTableGridCells::SetCellFontStyle(int ACol, int ARow, TFontStyles AStyle) {
  SetField(ACol, ARow, 3, QString::number(AStyle & (fsBold | fsItalic | fsUnderline | fsStrikeOut)));
}

bool TqvTableGridCells::GetCellHasBorder(int ACol, int ARow) const {
  return FieldCount(ACol, ARow) == TableGridCellFields && Field(ACol, ARow, 4) == QLatin1String("1");
}

void TqvTableGridCells::SetCellHasBorder(int ACol, int ARow, bool AHasBorder) {
  SetField(ACol, ARow, 4, AHasBorder ? QStringLiteral("1") : QStringLiteral("0"));
}

void TqvTableGridCells::ReorderDataRows(const std::vector<int> &AOrder) {
  const int rows = NumberOfRows();
  std::vector<bool> taken(rows, false);
  bool whole = static_cast<int>(AOrder.size()) == rows;
  for (std::size_t i = 0; whole && i < AOrder.size(); ++i) {
    whole = AOrder[i] >= 0 && AOrder[i] < rows && !taken[AOrder[i]];
    if (whole)
      taken[AOrder[i]] = true;
  }
  if (!whole)
    throw ETableGrid(QStringLiteral("The new order of the rows must name every data row once"));
  std::vector<std::vector<QString>> reordered;
  reordered.reserve(rows);
  for (int from : AOrder)
    reordered.push_back(std::move(FCells[FixedRows() + from]));
  std::move(reordered.begin(), reordered.end(), FCells.begin() + FixedRows());
  CellsChanged();
}

void TqvTableGridCells::Clear() {
  for (int row = FixedRows(); row < RowCount(); ++row)
    for (int col = 0; col < ColCount(); ++col)
      ClearCell(col, row);
}

void TqvTableGridCells::ClearRow(int ARow, bool AIncludeHeadingRows) {
  if (ARow < 0 || ARow >= RowCount() || (ARow < FixedRows() && !AIncludeHeadingRows))
    return;
  for (int col = 0; col < ColCount(); ++col)
    ClearCell(col, ARow);
}

void TqvTableGridCells::ClearCell(int ACol, int ARow) {
  FCells.at(ARow).at(ACol) = EmptyCellValue();
  CellsChanged();
}

void TqvTableGridCells::SetRowColour(int ARow, TColor AColour) {
  for (int col = 0; col < ColCount(); ++col)
    SetCellColour(col, ARow, AColour);
}

void TqvTableGridCells::SetTitleText(const QString &AText) {
  FConfig.Title.Text = AText;
  if (!FConfig.Title.Visible)
    return;
  // The configuration keeps it as well, so that laying the headings out again keeps the title.
  FConfig.HeadingCellInfo(0, 0).Text = AText;
  FCells.at(0).at(0) = EscapeCellText(AText);
  CellsChanged();
}

void TqvTableGridCells::SetHeaderCellText(const QString &AText, int ACol, int ARow) {
  int row = ARow + (FConfig.Title.Visible ? 1 : 0);
  int col = ACol;
  if (col < 0 || col >= ColCount() || row < 0 || row >= FixedRows())
    return;
  const TqvHeaderCellInfo &info = HeaderCellInfo(col, row);
  if (!info.IsDrawn) {
    col = info.ACol;
    row = info.ARow;
  }
  FConfig.HeadingCellInfo(col, row).Text = AText;
  FCells.at(row).at(col) = EscapeCellText(AText);
  CellsChanged();
}

TColor TqvTableGridCells::PaintedBackground(int ACol, int ARow) const {
  if (ARow != FSelectedRow)
    return GetCellColour(ACol, ARow);
  if (!OverwriteCellColourWhenSelected && CellColourDefined(ACol, ARow)) {
    const TColor own = GetCellColour(ACol, ARow);
    if (own != FConfig.OddRowColour && own != FConfig.EvenRowColour)
      return own;
  }
  return FConfig.SelectedRowColour;
}

void TqvTableGridCells::SelectRow(int ARow) { SelectCell(FCol, ARow); }

void TqvTableGridCells::SelectCell(int ACol, int ARow) {
  if (ACol < 0 || ACol >= ColCount() || ARow < FixedRows() || ARow >= RowCount())
    return;
  FCol = ACol;
  FRow = ARow;
  FSelectedRow = ARow;
  LayoutChanged();
}

void TqvTableGridCells::SetTopRow(int ARow) {
  FTopRow = std::clamp(ARow, FixedRows(), std::max(FixedRows(), RowCount() - 1));
}

bool TqvTableGridCells::HasIDColumn() const { return FConfig.IDcol() >= 0 && FConfig.IDcol() < ColCount(); }

void TqvTableGridCells::SelectRecord(int AID) {
  if (!HasIDColumn())
    return;
  for (int row = FixedRows(); row < RowCount(); ++row)
    if (GetCellAsInteger(FConfig.IDcol(), row) == AID) {
      SelectRow(row);
      return;
    }
}

int TqvTableGridCells::SelectedID() const {
  if (!HasIDColumn())
    throw ETableGrid(QStringLiteral("TqvBaseGrid.GetSelectedID: IDcol is not set"));
  if (FRow < FixedRows() || FRow >= RowCount())
    return 0;
  return GetCellAsInteger(FConfig.IDcol(), FRow);
}

void TqvTableGridCells::FocusFirstRow() {
  if (NumberOfRows() < 2)
    return;
  FTopRow = FixedRows();
  SelectRow(FixedRows());
}

void TqvTableGridCells::FocusLastRow() {
  if (NumberOfRows() < 2)
    return;
  FTopRow = RowCount() - 1;
  SelectRow(RowCount() - 1);
}

void TqvTableGridCells::FocusNextRow() {
  if (FRow < RowCount() - 1)
    SelectRow(FRow + 1);
}

void TqvTableGridCells::LayoutColumnsAndHeadings() {
  const int cols = ColCount();
  const int headingRows = FixedRows();
  FColWidths.assign(cols, 0);
  FColStretched.assign(cols, false);
  FColSpans.assign(cols, 0);
  FHeaderCellInfo.assign(cols, std::vector<TqvHeaderCellInfo>(headingRows));
  FNumHiddenCols = 0;
  FNumColsToStretch = 0;
  FMinWidth = 0;
  for (int col = 0; col < cols; ++col) {
    if (FConfig.ColumnInfo(col).Width == 0)
      ++FNumHiddenCols;
    for (int row = 0; row < headingRows; ++row) {
      FConfig.HeadingCellInfo(col, row).CellsX = FOrgHeadingCellInfoCellsX[col][row];
      FHeaderCellInfo[col][row] = TqvHeaderCellInfo{true, row, col};
    }
  }

  for (int col = 0; col < cols; ++col) {
    const int width = FConfig.ColumnInfo(col).Width;
    FColStretched[col] = width != 0 && FOrgColStretch[col];
    if (FColStretched[col])
      ++FNumColsToStretch;
    FColWidths[col] = width;
    FMinWidth += width + GridLineWidth;
    for (int row = 0; row < headingRows; ++row) {
      const TqvHeadingCellInfo &cell = FConfig.HeadingCellInfo(col, row);
      FCells[row][col] = EscapeCellText(cell.Text);
      if (!cell.Hint.isEmpty())
        FShowHint = true;
      if (width != 0) {
        if (cell.Text.isEmpty())
          continue;
        FHeaderCellInfo[col][row] = TqvHeaderCellInfo{true, row, col};
        for (int i = 1; i <= cell.CellsX && col + i < cols; ++i)
          FHeaderCellInfo[col + i][row] = TqvHeaderCellInfo{false, row, col};
        for (int j = 1; j <= cell.CellsY && row + j < headingRows; ++j)
          FHeaderCellInfo[col][row + j] = TqvHeaderCellInfo{false, row, col};
      } else if (col > 0) {
        // A hidden column belongs to whatever paints its left neighbour.
        const TqvHeaderCellInfo &left = FHeaderCellInfo[col - 1][row];
        const int ownerCol = left.IsDrawn ? col - 1 : left.ACol;
        const int ownerRow = left.IsDrawn ? row : left.ARow;
        FHeaderCellInfo[col][row] = TqvHeaderCellInfo{false, ownerRow, ownerCol};
        if (ownerRow == row && !IsTitleRow(row))
          ++FConfig.HeadingCellInfo(ownerCol, ownerRow).CellsX;
      }
    }
  }
  FOrgNumColsToStretch = FNumColsToStretch;

  int current = 0;
  for (int col = 1; col < cols; ++col) {
    if (FColWidths[col] != 0)
      current = col;
    else
      ++FColSpans[current];
  }
  LayoutChanged();
}

void TqvTableGridCells::Resize(int AClientWidth) {
  if (FNumColsToStretch <= 0 || FMinWidth >= AClientWidth)
    return;
  const int extra = (AClientWidth - FMinWidth) / FNumColsToStretch;
  for (int col = 0; col < ColCount(); ++col)
    if (FColStretched[col])
      FColWidths[col] = FConfig.ColumnInfo(col).Width + extra;
  LayoutChanged();
}

void TqvTableGridCells::AutoFitColumn(int ACol, int AFitWidth) {
  if (ACol < 0 || ACol >= ColCount())
    return;
  FMinWidth += AFitWidth - FColWidths[ACol];
  FConfig.ColumnInfo(ACol).Width = AFitWidth;
  FOrgColWidth[ACol] = AFitWidth;
  FColWidths[ACol] = AFitWidth;
  LayoutChanged();
}

void TqvTableGridCells::AutoFitAllColumns(const std::vector<int> &AFitWidths) {
  FNumColsToStretch = 0;
  for (int col = 0; col < ColCount(); ++col)
    if (FConfig.ColumnInfo(col).Width > 0)
      FColWidths[col] = AFitWidths.at(col);
  LayoutChanged();
}

void TqvTableGridCells::RestoreDefaultColumnWidths() {
  FNumColsToStretch = FOrgNumColsToStretch;
  FColWidths = FOrgColWidth;
  LayoutChanged();
}

void TqvTableGridCells::ShowColumnGroup(int ACol, bool AShow) {
  if (ACol < 0 || ACol >= ColCount())
    return;
  const int headingRow = FirstConfiguredHeadingRow();
  const int span = headingRow < FixedRows() ? FConfig.HeadingCellInfo(ACol, headingRow).CellsX : 0;
  const int last = std::min(ColCount() - 1, ACol + span);
  for (int col = ACol; col <= last; ++col)
    FConfig.ColumnInfo(col).Width = AShow ? FOrgColWidth[col] : 0;
  LayoutColumnsAndHeadings();
}
