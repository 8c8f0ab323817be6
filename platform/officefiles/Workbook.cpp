#include "platform/officefiles/Workbook.h"

#include "platform/officefiles/OfficeFileError.h"
#include "platform/officefiles/OfficeXml.h"
#include "platform/officefiles/ZipPackage.h"

#include <xlsxwriter.h>

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr int WorkbookMaxRows = 1048576;
constexpr int WorkbookMaxColumns = 16384;

void CheckWorkbookCell(int row, int column) {
  if (row < 1 || row > WorkbookMaxRows || column < 1 || column > WorkbookMaxColumns)
    throw EOfficeFile(QStringLiteral("The cell is outside the worksheet: row %1, column %2").arg(row).arg(column));
}

// Excel counts days from 30 December 1899.
QDateTime WorkbookSerialToDateTime(double serial) {
  const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  return epoch.addMSecs(static_cast<qint64>(std::llround(serial * 86400000.0)));
}

// The value shown through the date, time and number tokens of a number format.
QString WorkbookFormatNumber(double value, const QString &format) {
  static const QRegularExpression fixed(QStringLiteral("^0(\\.(0+))?$"));
  const QRegularExpressionMatch match = fixed.match(format);
  if (match.hasMatch())
    return QString::number(value, 'f', static_cast<int>(match.capturedLength(2)));
  if (!format.contains(QRegularExpression(QStringLiteral("[hsdy]"), QRegularExpression::CaseInsensitiveOption)))
    return QString::number(value, 'g', 15);
  const QDateTime moment = WorkbookSerialToDateTime(value);
  QString shown;
  bool afterHour = false;
  for (int i = 0; i < format.size();) {
    const QChar c = format.at(i).toLower();
    int run = 1;
    while (i + run < format.size() && format.at(i + run).toLower() == c)
      ++run;
    const bool minutesNext = format.indexOf(QLatin1Char('s'), i, Qt::CaseInsensitive) >= 0 &&
                             format.indexOf(QRegularExpression(QStringLiteral("[dy]"), QRegularExpression::CaseInsensitiveOption), i) < 0;
    const auto twoOrOne = [run](int number) { return run >= 2 ? QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')) : QString::number(number); };
    if (c == QLatin1Char('y'))
      shown += run >= 4 ? QString::number(moment.date().year()) : twoOrOne(moment.date().year() % 100);
    else if (c == QLatin1Char('d'))
      shown += twoOrOne(moment.date().day());
    else if (c == QLatin1Char('h'))
      shown += twoOrOne(moment.time().hour());
    else if (c == QLatin1Char('s'))
      shown += twoOrOne(moment.time().second());
    else if (c == QLatin1Char('m'))
      shown += (afterHour || minutesNext) ? twoOrOne(moment.time().minute()) : twoOrOne(moment.date().month());
    else
      shown += format.mid(i, run);
    if (c.isLetter())
      afterHour = c == QLatin1Char('h');
    i += run;
  }
  return shown;
}

} // namespace

// --- ranges and letters ---

QString WorkbookColumnLetters(int column) {
  QString letters;
  for (int n = column; n > 0; n = (n - 1) / 26)
    letters.prepend(QChar(u'A' + (n - 1) % 26));
  return letters;
}

TWorkbookRange ParseWorkbookRange(const QString &a1) {
  static const QRegularExpression cellPattern(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
  const QStringList ends = a1.trimmed().split(QLatin1Char(':'));
  if (ends.size() > 2)
    throw EOfficeFile(QStringLiteral("Not a cell range: ") + a1);
  std::array<std::pair<int, int>, 2> cells;
  for (int i = 0; i < 2; ++i) {
    const QRegularExpressionMatch match = cellPattern.match(ends.value(i, ends.first()));
    if (!match.hasMatch())
      throw EOfficeFile(QStringLiteral("Not a cell range: ") + a1);
    int column = 0;
    for (const QChar c : match.captured(1).toUpper())
      column = column * 26 + (c.unicode() - u'A' + 1);
    cells[i] = {match.captured(2).toInt(), column};
    CheckWorkbookCell(cells[i].first, cells[i].second);
  }
  return {std::min(cells[0].first, cells[1].first), std::min(cells[0].second, cells[1].second),
          std::max(cells[0].first, cells[1].first), std::max(cells[0].second, cells[1].second)};
}

// --- TWorksheet ---

TWorkbookCell &TWorksheet::Cell(int row, int column) {
  CheckWorkbookCell(row, column);
  return FCells[{row, column}];
}

const TWorkbookCell *TWorksheet::FindCell(int row, int column) const {
  const auto found = FCells.find({row, column});
  return found == FCells.end() ? nullptr : &found->second;
}

QString TWorksheet::DisplayText(int row, int column) const {
  const TWorkbookCell *cell = FindCell(row, column);
  if (!cell || cell->Kind == TWorkbookCell::ckEmpty)
    return {};
  if (cell->Kind != TWorkbookCell::ckNumber)
    return cell->Text;
  return WorkbookFormatNumber(cell->Number, cell->Format.NumberFormat);
}

void TWorksheet::ForEachCell(const TWorkbookRange &range, const std::function<void(TWorkbookCell &, int, int)> &action) {
  for (int row = range.FirstRow; row <= range.LastRow; ++row)
    for (int column = range.FirstColumn; column <= range.LastColumn; ++column)
      action(Cell(row, column), row, column);
}

void TWorksheet::SetBorder(const TWorkbookRange &range, int edge, const TWorkbookBorder &border) {
  ForEachCell(range, [&](TWorkbookCell &cell, int row, int column) {
    auto &sides = cell.Format.Borders;
    switch (edge) {
    case 7:
      if (column == range.FirstColumn)
        sides[wbLeft] = border;
      break;
    case 8:
      if (row == range.FirstRow)
        sides[wbTop] = border;
      break;
    case 9:
      if (row == range.LastRow)
        sides[wbBottom] = border;
      break;
    case 10:
      if (column == range.LastColumn)
        sides[wbRight] = border;
      break;
    case 11:
      if (column > range.FirstColumn)
        sides[wbLeft] = border;
      if (column < range.LastColumn)
        sides[wbRight] = border;
      break;
    case 12:
      if (row > range.FirstRow)
        sides[wbTop] = border;
      if (row < range.LastRow)
        sides[wbBottom] = border;
      break;
    default:
      throw EOfficeFile(QStringLiteral("Not a border edge: %1").arg(edge));
    }
  });
}

void TWorksheet::Merge(const TWorkbookRange &range) {
  if (range.FirstRow == range.LastRow && range.FirstColumn == range.LastColumn)
    return;
  const auto overlaps = [&range](const TWorkbookRange &other) {
    return other.FirstRow <= range.LastRow && range.FirstRow <= other.LastRow &&
           other.FirstColumn <= range.LastColumn && range.FirstColumn <= other.LastColumn;
  };
  // A merge over merged cells takes their place, as it does on screen.
  std::erase_if(FMerges, overlaps);
  FMerges.push_back(range);
}

void TWorksheet::CopyAndInsertColumns(int firstColumn, int lastColumn) {
  const int width = lastColumn - firstColumn + 1;
  std::map<std::pair<int, int>, TWorkbookCell> moved;
  for (auto &[key, cell] : FCells) {
    const auto [row, column] = key;
    if (column >= firstColumn)
      moved[{row, column + width}] = cell;
    else
      moved[key] = cell;
    if (column >= firstColumn && column <= lastColumn)
      moved[key] = cell;
  }
  FCells = std::move(moved);
}

void TWorksheet::CopyAndInsertRow(int row) {
  std::map<std::pair<int, int>, TWorkbookCell> moved;
  for (auto &[key, cell] : FCells) {
    if (key.first >= row)
      moved[{key.first + 1, key.second}] = cell;
    if (key.first <= row)
      moved[key] = cell;
  }
  FCells = std::move(moved);
  std::set<int> hidden;
  for (int hiddenRow : FHiddenRows)
    hidden.insert(hiddenRow > row ? hiddenRow + 1 : hiddenRow);
  FHiddenRows = std::move(hidden);
}

// --- TWorkbook ---

const std::array<quint32, 56> &TWorkbook::DefaultPalette() {
  static const std::array<quint32, 56> palette = {
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
      0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
      0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
      0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
      0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
      0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
  return palette;
}

TWorkbook::TWorkbook() : FPalette(DefaultPalette()) {}
TWorkbook::~TWorkbook() = default;

int TWorkbook::SheetIndex(const QString &name) const {
  for (int i = 0; i < SheetCount(); ++i)
    if (FSheets[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

QString TWorkbook::UnusedSheetName() const {
  int number = 1;
  while (SheetIndex(QStringLiteral("Sheet%1").arg(number)) >= 0)
    ++number;
  return QStringLiteral("Sheet%1").arg(number);
}

TWorksheet &TWorkbook::AddSheet(const QString &name, int afterIndex) {
  if (SheetIndex(name) >= 0)
    throw EOfficeFile(QStringLiteral("The workbook already has a sheet named ") + name);
  const auto at = afterIndex < 0 || afterIndex >= SheetCount() ? FSheets.end() : FSheets.begin() + afterIndex + 1;
  return **FSheets.insert(at, std::make_unique<TWorksheet>(name));
}

TWorksheet &TWorkbook::CopySheet(int index, const QString &name) {
  TWorksheet copy = Sheet(index);
  copy.SetName(name);
  TWorksheet &added = AddSheet(name);
  added = std::move(copy);
  return added;
}

void TWorkbook::RemoveSheet(int index) { FSheets.erase(FSheets.begin() + index); }

// --- writing ---

namespace {

struct TWorkbookXlsxCloser {
  void operator()(lxw_workbook *book) const { lxw_workbook_free(book); }
};

QString WorkbookFormatKey(const TWorkbookFormat &f) {
  QStringList parts{f.NumberFormat, f.FontName, QString::number(f.FontSize), QString::number(f.FontColour),
                    QString::number(f.Bold), QString::number(f.Italic), QString::number(f.Underline),
                    QString::number(f.Fill), QString::number(f.HorizontalAlignment),
                    QString::number(f.VerticalAlignment), QString::number(f.WrapText), QString::number(f.Rotation)};
  for (const TWorkbookBorder &b : f.Borders)
    parts << QStringLiteral("%1/%2").arg(b.LineStyle).arg(b.Weight);
  return parts.join(QLatin1Char('|'));
}

uint8_t WorkbookBorderStyle(const TWorkbookBorder &border) {
  if (border.LineStyle == 0 || border.LineStyle == -4142)
    return LXW_BORDER_NONE;
  const bool medium = border.Weight == -4138;
  const bool thick = border.Weight == 4;
  switch (border.LineStyle) {
  case -4115: // dashes
    return medium || thick ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
  case -4118: // dots
    return LXW_BORDER_DOTTED;
  case -4119: // double
    return LXW_BORDER_DOUBLE;
  default:
    break;
  }
  if (thick)
    return LXW_BORDER_THICK;
  if (medium)
    return LXW_BORDER_MEDIUM;
  return border.Weight == 1 ? LXW_BORDER_HAIR : LXW_BORDER_THIN;
}

uint8_t WorkbookAlignment(int value) {
  static const std::map<int, uint8_t> alignments = {
      {-4108, LXW_ALIGN_CENTER}, {-4131, LXW_ALIGN_LEFT},    {-4152, LXW_ALIGN_RIGHT},
      {-4130, LXW_ALIGN_JUSTIFY}, {7, LXW_ALIGN_CENTER_ACROSS}, {5, LXW_ALIGN_FILL}};
  const auto found = alignments.find(value);
  return found == alignments.end() ? uint8_t{LXW_ALIGN_NONE} : found->second;
}

uint8_t WorkbookVerticalAlignment(int value) {
  static const std::map<int, uint8_t> alignments = {{-4108, LXW_ALIGN_VERTICAL_CENTER},
                                                    {-4160, LXW_ALIGN_VERTICAL_TOP},
                                                    {-4107, LXW_ALIGN_VERTICAL_BOTTOM},
                                                    {-4130, LXW_ALIGN_VERTICAL_JUSTIFY}};
  const auto found = alignments.find(value);
  return found == alignments.end() ? uint8_t{LXW_ALIGN_NONE} : found->second;
}

// One libxlsxwriter format per distinct cell format, as the library wants them shared.
class TWorkbookFormats {
public:
  explicit TWorkbookFormats(lxw_workbook *book) : FBook(book) {}

  lxw_format *Of(const TWorkbookFormat &f) {
    const QString key = WorkbookFormatKey(f);
    if (key == FDefaultKey)
      return nullptr;
    auto &slot = FFormats[key];
    if (!slot)
      slot = Make(f);
    return slot;
  }
  lxw_format *Fill(qint64 colour) {
    TWorkbookFormat f;
    f.Fill = colour;
    return Of(f);
  }

private:
  lxw_format *Make(const TWorkbookFormat &f) {
    lxw_format *format = workbook_add_format(FBook);
    if (!f.NumberFormat.isEmpty())
      format_set_num_format(format, f.NumberFormat.toUtf8().constData());
    if (!f.FontName.isEmpty())
      format_set_font_name(format, f.FontName.toUtf8().constData());
    if (f.FontSize > 0)
      format_set_font_size(format, f.FontSize);
    if (f.FontColour != NoWorkbookColour)
      format_set_font_color(format, static_cast<lxw_color_t>(f.FontColour));
    if (f.Bold)
      format_set_bold(format);
    if (f.Italic)
      format_set_italic(format);
    if (f.Underline)
      format_set_underline(format, LXW_UNDERLINE_SINGLE);
    if (f.Fill != NoWorkbookColour) {
      format_set_pattern(format, LXW_PATTERN_SOLID);
      format_set_bg_color(format, static_cast<lxw_color_t>(f.Fill));
    }
    if (const uint8_t align = WorkbookAlignment(f.HorizontalAlignment))
      format_set_align(format, align);
    if (const uint8_t align = WorkbookVerticalAlignment(f.VerticalAlignment))
      format_set_align(format, align);
    if (f.WrapText)
      format_set_text_wrap(format);
    if (f.Rotation != 0)
      format_set_rotation(format, static_cast<int16_t>(f.Rotation));
    format_set_left(format, WorkbookBorderStyle(f.Borders[wbLeft]));
    format_set_top(format, WorkbookBorderStyle(f.Borders[wbTop]));
    format_set_bottom(format, WorkbookBorderStyle(f.Borders[wbBottom]));
    format_set_right(format, WorkbookBorderStyle(f.Borders[wbRight]));
    return format;
  }

  lxw_workbook *FBook;
  std::map<QString, lxw_format *> FFormats;
  const QString FDefaultKey = WorkbookFormatKey(TWorkbookFormat());
};

[[noreturn]] void RaiseWorkbookWrite(const QString &path, lxw_error error) {
  throw EOfficeFile(QStringLiteral("Cannot write the workbook ") + path + QStringLiteral(": ") +
                    QString::fromUtf8(lxw_strerror(error)));
}

void WriteWorkbookCell(lxw_worksheet *sheet, const QString &path, int row, int column, const TWorkbookCell &cell,
                       lxw_format *format) {
  const auto r = static_cast<lxw_row_t>(row - 1);
  const auto c = static_cast<lxw_col_t>(column - 1);
  lxw_error error = LXW_NO_ERROR;
  switch (cell.Kind) {
  case TWorkbookCell::ckEmpty:
    error = format ? worksheet_write_blank(sheet, r, c, format) : LXW_NO_ERROR;
    break;
  case TWorkbookCell::ckNumber:
    error = worksheet_write_number(sheet, r, c, cell.Number, format);
    break;
  case TWorkbookCell::ckText:
    error = cell.Text.isEmpty() ? worksheet_write_blank(sheet, r, c, format)
                                : worksheet_write_string(sheet, r, c, cell.Text.toUtf8().constData(), format);
    break;
  case TWorkbookCell::ckFormula:
    error = worksheet_write_formula(sheet, r, c, cell.Text.toUtf8().constData(), format);
    break;
  }
  if (error != LXW_NO_ERROR)
    RaiseWorkbookWrite(path, error);
}

void WriteScatterChart(lxw_workbook *book, lxw_worksheet *sheet, const TWorksheet &source,
                       const TWorkbookScatterChart &chart, const QString &path) {
  lxw_chart *drawing = workbook_add_chart(book, LXW_CHART_SCATTER_STRAIGHT);
  if (!drawing)
    throw EOfficeFile(QStringLiteral("Cannot write the workbook ") + path + QStringLiteral(": the chart was refused"));
  const QByteArray sheetName = source.Name().toUtf8();
  const auto cells = [&](lxw_chart_series *series, const TWorkbookRange &range, bool x) {
    const auto set = x ? chart_series_set_categories : chart_series_set_values;
    set(series, sheetName.constData(), static_cast<lxw_row_t>(range.FirstRow - 1),
        static_cast<lxw_col_t>(range.FirstColumn - 1), static_cast<lxw_row_t>(range.LastRow - 1),
        static_cast<lxw_col_t>(range.LastColumn - 1));
  };
  for (const TWorkbookScatterSeries &item : chart.Series) {
    lxw_chart_series *series = chart_add_series(drawing, nullptr, nullptr);
    cells(series, item.X, true);
    cells(series, item.Y, false);
    chart_series_set_name(series, item.Name.toUtf8().constData());
  }
  chart_title_set_name(drawing, chart.Title.toUtf8().constData());
  chart_axis_set_name(drawing->x_axis, chart.XAxisTitle.toUtf8().constData());
  chart_axis_set_name(drawing->y_axis, chart.YAxisTitle.toUtf8().constData());
  const lxw_error error = worksheet_insert_chart(sheet, static_cast<lxw_row_t>(chart.Row - 1),
                                                 static_cast<lxw_col_t>(chart.Column - 1), drawing);
  if (error != LXW_NO_ERROR)
    RaiseWorkbookWrite(path, error);
}

void WriteWorksheet(lxw_worksheet *sheet, const TWorksheet &source, TWorkbookFormats &formats, const QString &path) {
  std::set<int> columns;
  for (const auto &[column, width] : source.ColumnWidths())
    columns.insert(column);
  for (const auto &[column, fill] : source.ColumnFills())
    columns.insert(column);
  for (const int column : columns) {
    const auto fill = source.ColumnFills().find(column);
    lxw_format *format = fill == source.ColumnFills().end() ? nullptr : formats.Fill(fill->second);
    const auto width = source.ColumnWidths().find(column);
    const auto c = static_cast<lxw_col_t>(column - 1);
    if (width != source.ColumnWidths().end())
      worksheet_set_column_pixels(sheet, c, c, static_cast<uint32_t>(width->second), format);
    else
      worksheet_set_column(sheet, c, c, LXW_DEF_COL_WIDTH, format);
  }
  std::set<int> rows(source.HiddenRows());
  for (const auto &[row, height] : source.RowHeights())
    rows.insert(row);
  for (const auto &[row, fill] : source.RowFills())
    rows.insert(row);
  for (const int row : rows) {
    const auto fill = source.RowFills().find(row);
    lxw_format *format = fill == source.RowFills().end() ? nullptr : formats.Fill(fill->second);
    lxw_row_col_options options{};
    options.hidden = source.HiddenRows().count(row) ? 1 : 0;
    const auto height = source.RowHeights().find(row);
    const auto r = static_cast<lxw_row_t>(row - 1);
    if (height != source.RowHeights().end())
      worksheet_set_row_pixels_opt(sheet, r, static_cast<uint32_t>(height->second), format, &options);
    else
      worksheet_set_row_opt(sheet, r, LXW_DEF_ROW_HEIGHT, format, &options);
  }
  for (const TWorkbookRange &merge : source.Merges()) {
    const TWorkbookCell *first = source.FindCell(merge.FirstRow, merge.FirstColumn);
    const TWorkbookCell blank;
    const TWorkbookCell &cell = first ? *first : blank;
    const lxw_error error =
        worksheet_merge_range(sheet, static_cast<lxw_row_t>(merge.FirstRow - 1), static_cast<lxw_col_t>(merge.FirstColumn - 1),
                              static_cast<lxw_row_t>(merge.LastRow - 1), static_cast<lxw_col_t>(merge.LastColumn - 1), "",
                              formats.Of(cell.Format));
    if (error != LXW_NO_ERROR)
      RaiseWorkbookWrite(path, error);
  }
  // Cells come after the merges, so a merged range's first cell keeps its own value.
  for (const auto &[key, cell] : source.Cells())
    WriteWorkbookCell(sheet, path, key.first, key.second, cell, formats.Of(cell.Format));
  for (const TWorkbookPicture &picture : source.Pictures()) {
    const lxw_error error = worksheet_insert_image_buffer(
        sheet, static_cast<lxw_row_t>(picture.Row - 1), static_cast<lxw_col_t>(picture.Column - 1),
        reinterpret_cast<const unsigned char *>(picture.Png.constData()), static_cast<size_t>(picture.Png.size()));
    if (error != LXW_NO_ERROR)
      RaiseWorkbookWrite(path, error);
  }
}

} // namespace

void TWorkbook::Save(const QString &path) const {
  const QByteArray encodedPath = QFile::encodeName(path);
  std::unique_ptr<lxw_workbook, TWorkbookXlsxCloser> book(workbook_new(encodedPath.constData()));
  if (!book)
    throw EOfficeFile(QStringLiteral("Cannot write the workbook ") + path);
  TWorkbookFormats formats(book.get());
  for (const auto &source : FSheets) {
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), source->Name().toUtf8().constData());
    if (!sheet)
      throw EOfficeFile(QStringLiteral("Cannot write the workbook ") + path + QStringLiteral(": the sheet name ") +
                        source->Name() + QStringLiteral(" is not allowed"));
    WriteWorksheet(sheet, *source, formats, path);
    for (const TWorkbookScatterChart &chart : source->ScatterCharts())
      WriteScatterChart(book.get(), sheet, *source, chart, path);
  }
  const lxw_error error = workbook_close(book.release());
  if (error != LXW_NO_ERROR)
    RaiseWorkbookWrite(path, error);
}

// --- reading ---

namespace {

QString WorkbookElementText(const xmlNode *node) {
  if (!node)
    return {};
  xmlChar *content = xmlNodeGetContent(node);
  const QString text = ox::Text(content);
  xmlFree(content);
  return text;
}

std::pair<int, int> WorkbookCellReference(const QString &reference) {
  const TWorkbookRange range = ParseWorkbookRange(reference);
  return {range.FirstRow, range.FirstColumn};
}

QStringList ReadWorkbookSharedStrings(const TZipPackage &package, const QString &part) {
  QStringList strings;
  if (part.isEmpty() || !package.HasPart(part))
    return strings;
  const ox::TXmlDocPtr doc = ox::Parse(package.Part(part), part);
  for (xmlNode *item : ox::Children(xmlDocGetRootElement(doc.get()), "si")) {
    QString text;
    for (xmlNode *t : ox::Descendants(item, "t"))
      if (!ox::Is(t->parent, "rPh"))
        text += WorkbookElementText(t);
    strings << text;
  }
  return strings;
}

// The number format of each cell style, by style index.
QStringList ReadWorkbookNumberFormats(const TZipPackage &package, const QString &part) {
  static const std::map<int, QString> builtIn = {
      {0, QString()},         {1, QStringLiteral("0")},        {2, QStringLiteral("0.00")},
      {3, QStringLiteral("#,##0")}, {4, QStringLiteral("#,##0.00")}, {9, QStringLiteral("0%")},
      {10, QStringLiteral("0.00%")}, {14, QStringLiteral("mm-dd-yy")}, {18, QStringLiteral("h:mm AM/PM")},
      {20, QStringLiteral("h:mm")}, {21, QStringLiteral("h:mm:ss")}, {22, QStringLiteral("m/d/yy h:mm")},
      {49, QStringLiteral("@")}};
  QStringList formats;
  if (part.isEmpty() || !package.HasPart(part))
    return formats;
  const ox::TXmlDocPtr doc = ox::Parse(package.Part(part), part);
  const xmlNode *root = xmlDocGetRootElement(doc.get());
  std::map<int, QString> custom(builtIn);
  for (xmlNode *numFmt : ox::Children(ox::Child(root, "numFmts"), "numFmt"))
    custom[ox::Attribute(numFmt, "numFmtId").toInt()] = ox::Attribute(numFmt, "formatCode");
  for (xmlNode *xf : ox::Children(ox::Child(root, "cellXfs"), "xf")) {
    const auto found = custom.find(ox::Attribute(xf, "numFmtId").toInt());
    formats << (found == custom.end() ? QString() : found->second);
  }
  return formats;
}

void ReadWorkbookSheet(const TZipPackage &package, const QString &part, const QStringList &strings,
                       const QStringList &numberFormats, TWorksheet &sheet) {
  const ox::TXmlDocPtr doc = ox::Parse(package.Part(part), part);
  const xmlNode *root = xmlDocGetRootElement(doc.get());
  for (xmlNode *row : ox::Children(ox::Child(root, "sheetData"), "row")) {
    if (ox::Attribute(row, "hidden") == QLatin1String("1") || ox::Attribute(row, "hidden") == QLatin1String("true"))
      sheet.HideRow(ox::Attribute(row, "r").toInt());
    for (xmlNode *c : ox::Children(row, "c")) {
      const auto [r, column] = WorkbookCellReference(ox::Attribute(c, "r"));
      TWorkbookCell &cell = sheet.Cell(r, column);
      cell.Format.NumberFormat = numberFormats.value(ox::Attribute(c, "s").toInt());
      const QString type = ox::Attribute(c, "t");
      const QString value = WorkbookElementText(ox::Child(c, "v"));
      if (xmlNode *formula = ox::Child(c, "f")) {
        cell.Kind = TWorkbookCell::ckFormula;
        cell.Text = QLatin1Char('=') + WorkbookElementText(formula);
      } else if (type == QLatin1String("s")) {
        cell.Kind = TWorkbookCell::ckText;
        cell.Text = strings.value(value.toInt());
      } else if (type == QLatin1String("inlineStr")) {
        cell.Kind = TWorkbookCell::ckText;
        cell.Text = WorkbookElementText(ox::Child(c, "is"));
      } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
        cell.Kind = TWorkbookCell::ckText;
        cell.Text = value;
      } else if (!value.isEmpty()) {
        cell.Kind = TWorkbookCell::ckNumber;
        cell.Number = value.toDouble();
      }
    }
  }
  for (xmlNode *merge : ox::Children(ox::Child(root, "mergeCells"), "mergeCell"))
    sheet.Merge(ParseWorkbookRange(ox::Attribute(merge, "ref")));
}

} // namespace

std::unique_ptr<TWorkbook> TWorkbook::Read(const QString &path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlt"))
    throw EOfficeFile(QStringLiteral("Only workbooks in the open format (.xlsx) can be read; save this file in that "
                                     "format first: ") +
                      path);
  const TZipPackage package = TZipPackage::Read(path);
  const QString workbookPart = QStringLiteral("xl/workbook.xml");
  if (!package.HasPart(workbookPart))
    throw EOfficeFile(QStringLiteral("The file is damaged or is not a workbook: ") + path);
  const ox::TXmlDocPtr workbook = ox::Parse(package.Part(workbookPart), workbookPart);
  const QString relsPart = ox::RelationshipsPartName(workbookPart);
  if (!package.HasPart(relsPart))
    throw EOfficeFile(QStringLiteral("The file is damaged or is not a workbook: ") + path);
  const ox::TXmlDocPtr rels = ox::Parse(package.Part(relsPart), relsPart);
  std::map<QString, QString> targets;
  QString sharedStringsPart;
  QString stylesPart;
  for (xmlNode *rel : ox::Children(xmlDocGetRootElement(rels.get()), "Relationship")) {
    const QString target = ox::ResolveTarget(workbookPart, ox::Attribute(rel, "Target"));
    targets[ox::Attribute(rel, "Id")] = target;
    if (ox::Attribute(rel, "Type").endsWith(QLatin1String("/sharedStrings")))
      sharedStringsPart = target;
    if (ox::Attribute(rel, "Type").endsWith(QLatin1String("/styles")))
      stylesPart = target;
  }
  const QStringList strings = ReadWorkbookSharedStrings(package, sharedStringsPart);
  const QStringList numberFormats = ReadWorkbookNumberFormats(package, stylesPart);
  auto book = std::make_unique<TWorkbook>();
  for (xmlNode *entry : ox::Children(ox::Child(xmlDocGetRootElement(workbook.get()), "sheets"), "sheet")) {
    const QString part = targets[ox::Attribute(entry, "id")];
    if (part.isEmpty() || !package.HasPart(part))
      throw EOfficeFile(QStringLiteral("The file is damaged: a sheet of ") + path + QStringLiteral(" is missing"));
    ReadWorkbookSheet(package, part, strings, numberFormats, book->AddSheet(ox::Attribute(entry, "name")));
  }
  return book;
}
