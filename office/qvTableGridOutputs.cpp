/*
 * Writes a grid as delimited text, JSON, XML or HTML, passing each finished line to a sink the
 * caller supplies. JSON and XML take their column names from BuildExportColumnNames, which has to
 * be run on the same grid first because its lists are read by column number. The formats differ in
 * what they cover: delimited text starts at row 0 with the headings, JSON and XML hold the data
 * rows with hidden columns included, and HTML leaves hidden columns out and rebuilds the heading
 * spans.
 */
#include "office/qvTableGridOutputs.h"

#include "foundation/MarkupWriter.h"
#include "foundation/Utils.h"
#include "office/qvTableGridCells.h"

#include <QColor>

namespace {

bool TableGridColumnShown(const TqvTableGridCells &AGrid, int ACol) { return AGrid.Config().ColumnInfo(ACol).Width > 0; }

// The heading text that stands for the column in a heading row, as the export names take it.
QString TableGridHeadingOf(const TqvTableGridCells &AGrid, int ACol, int ARow) {
  return AGrid.Config().HeadingCellInfo(ACol, ARow).Text;
}

// Joins the column's headings from top to bottom with underscores: a heading Size that spans Width
// and Height gives Size_Width and Size_Height. Without configured heading rows the name is empty.
// A hidden column uses its own top heading even where another cell covers it.
QString TableGridExportName(const TqvTableGridCells &AGrid, int ACol) {
  const int first = AGrid.FirstConfiguredHeadingRow();
  if (first >= AGrid.FixedRows())
    return QString();
  const bool shown = TableGridColumnShown(AGrid, ACol);
  const TqvHeaderCellInfo &top = AGrid.HeaderCellInfo(ACol, first);
  QString name = !top.IsDrawn && shown ? TableGridHeadingOf(AGrid, top.ACol, top.ARow) : TableGridHeadingOf(AGrid, ACol, first);
  for (int row = first + 1; row < AGrid.FixedRows(); ++row) {
    const TqvHeaderCellInfo &info = AGrid.HeaderCellInfo(ACol, row);
    // A shown column covered from within this row takes the covering cell's text. One covered from
    // a row above adds nothing, so a heading two rows tall appears once in the name.
    if (info.IsDrawn)
      name += QLatin1Char('_') + TableGridHeadingOf(AGrid, ACol, row);
    else if (info.ARow == row && shown)
      name += QLatin1Char('_') + TableGridHeadingOf(AGrid, info.ACol, row);
  }
  return name;
}

QString TableGridStyle(const TqvTableGridCells &AGrid, int ACol, int ARow) {
  QString style = QStringLiteral("style=\"text-align:");
  style += (AGrid.Config().ColumnInfo(ACol).FormatFlags & DT_CENTER) ? QLatin1String("center") : QLatin1String("left");
  // Only data rows have a colour field. A cell without a colour of its own writes none, so the
  // colour set on its table row shows through.
  if (ARow >= AGrid.FixedRows() && AGrid.CellColourDefined(ACol, ARow))
    style += QLatin1String("; ") + CssBackgroundColour(ColourToQColor(AGrid.GetCellColour(ACol, ARow)));
  return style + QLatin1Char('"');
}

QString TableGridHeadingAttributes(const TqvTableGridCells &AGrid, int ACol, int ARow) {
  QString attributes;
  const int span = AGrid.OrgHeadingCellInfoCellsX(ACol, ARow);
  if (span > 0)
    attributes += QStringLiteral("colspan=\"%1\" ").arg(span + 1);
  const int cellsY = AGrid.Config().HeadingCellInfo(ACol, ARow).CellsY;
  if (cellsY > 0)
    attributes += QStringLiteral("rowspan=\"%1\" ").arg(cellsY + 1);
  return attributes + TableGridStyle(AGrid, ACol, ARow);
}

} // namespace

// Counts from the first data row, which takes the even colour, so heading rows do not shift the
// banding: with 2 fixed rows, row 2 is even and row 3 odd.
int TableGridOutputRowColour(const TqvTableGridCells &AGrid, int ARow) {
  return (ARow - AGrid.FixedRows()) % 2 == 0 ? AGrid.Config().EvenRowColour : AGrid.Config().OddRowColour;
}

// Gives each of the three lists one entry per column, empty where there are no units, so that a
// column number indexes them all. A heading such as Length (m) total is split into the units m and
// the name Length total, which then goes through SanitizeTagName.
TTableGridExportColumns BuildExportColumnNames(const TqvTableGridCells &AGrid) {
  TTableGridExportColumns columns;
  for (int col = 0; col < AGrid.ColCount(); ++col) {
    QString name = TableGridExportName(AGrid, col);
    QString jsonUnits;
    QString xmlUnits;
    const qsizetype open = name.indexOf(QLatin1Char('('));
    const qsizetype close = name.indexOf(QLatin1Char(')'));
    if (open >= 0 && close >= 0) {
      jsonUnits = name.mid(open + 1, close - open - 1);
      xmlUnits = QStringLiteral("units=\"%1\"").arg(XmlEscapeKeepingBlanks(jsonUnits));
      name = name.left(open).trimmed() + QLatin1Char(' ') + name.mid(close + 1).trimmed();
    }
    columns.Names.append(SanitizeTagName(name));
    columns.JsonUnits.append(jsonUnits);
    columns.XmlUnits.append(xmlUnits);
  }
  return columns;
}

// Spreadsheets can take a text beginning with one of these characters as a formula; the apostrophe
// in front marks it as text, so =A1 becomes '=A1. The empty test comes first because front() needs
// at least one character.
QString SpreadsheetSafeText(const QString &AText) {
  static const QString FormulaStarts = QStringLiteral("=+-@\t\r");
  return !AText.isEmpty() && FormulaStarts.contains(AText.front()) ? QLatin1Char('\'') + AText : AText;
}

// Where the decimal separator is a comma, 3,5 is tested as 3.5. Only a copy is changed, so the
// caller still writes the text as the grid shows it.
bool TableGridCellIsNumber(const QString &AText) {
  const QChar point = DecimalSeparator();
  return IsJsonNumber(point == u'.' ? AText : QString(AText).replace(point, u'.'));
}

void TableGridDelimitedLines(const TqvTableGridCells &AGrid, const QString &ASeparator, const TTableGridLineSink &AAdd,
                             bool AShownColumnsOnly) {
  QStringList cells;
  for (int row = 0; row < AGrid.RowCount(); ++row) {
    cells.clear();
    for (int col = 0; col < AGrid.ColCount(); ++col) {
      if (AShownColumnsOnly && col < AGrid.Config().NumColumns() && AGrid.Config().ColumnInfo(col).Width == 0)
        continue;
      const QString text = AGrid.GetCellAsString(col, row);
      // The number test comes first: a value such as -5 goes out bare, where SpreadsheetSafeText
      // would put an apostrophe before its minus sign.
      cells.append(TableGridCellIsNumber(text) ? text : DoubleQuoteStr(SpreadsheetSafeText(text)));
    }
    AAdd(cells.join(ASeparator));
  }
}

QStringList TableGridAsStringList(const TqvTableGridCells &AGrid, const QString &ASeparator, bool AShownColumnsOnly) {
  QStringList lines;
  lines.reserve(AGrid.RowCount());
  TableGridDelimitedLines(
      AGrid, ASeparator, [&lines](const QString &ALine) { lines.append(ALine); }, AShownColumnsOnly);
  return lines;
}

// The title text counts even when the title is not visible; a blank one gives the name table.
QString TableGridRootName(const TqvTableGridCells &AGrid) {
  const QString title = AGrid.Config().Title.Text;
  return title.trimmed().isEmpty() ? QStringLiteral("table") : SanitizeTagName(title);
}

// A column without units becomes one member holding the value; a column with units becomes an
// object with a value and a units member. A grid without data rows still gives a complete document
// with an empty rows array.
void TableGridJsonLines(const TqvTableGridCells &AGrid, const TTableGridExportColumns &AColumns,
                        const TTableGridLineSink &AAdd) {
  AAdd(JsonObjectStart(0, QString()));
  AAdd(JsonObjectStart(1, TableGridRootName(AGrid)));
  AAdd(JsonArrayStart(2, QStringLiteral("rows")));
  // The lines every row repeats are made once: a column's member name, and for a column with
  // units its object's start and its units line.
  const int lastCol = AGrid.ColCount() - 1;
  QStringList members;
  QStringList unitsLines;
  for (int col = 0; col <= lastCol; ++col) {
    const bool units = !AColumns.JsonUnits.at(col).isEmpty();
    members.append(units ? JsonObjectStart(4, AColumns.Names.at(col)) : JsonMemberStart(4, AColumns.Names.at(col)));
    // The empty string marks a column without units; the row loop tests it to choose between the
    // two shapes.
    unitsLines.append(units ? JsonTextValueLine(5, QStringLiteral("units"), AColumns.JsonUnits.at(col), true) : QString());
  }
  const QString valueMember = JsonMemberStart(5, QStringLiteral("value"));
  const QString rowStart = JsonObjectStart(3, QString());
  const auto valueLine = [](const QString &AMember, const QString &AValue, bool ALast) {
    QString line;
    line.reserve(AMember.size() + AValue.size() + 3);
    line += AMember;
    AppendJsonTextValue(line, AValue);
    // JSON allows no comma after the last member, so the caller says whether another one follows.
    if (!ALast)
      line += u',';
    return line;
  };
  for (int row = AGrid.FixedRows(); row < AGrid.RowCount(); ++row) {
    AAdd(rowStart);
    for (int col = 0; col <= lastCol; ++col) {
      const QString value = AGrid.GetCellAsString(col, row);
      if (unitsLines.at(col).isEmpty()) {
        AAdd(valueLine(members.at(col), value, col == lastCol));
        continue;
      }
      AAdd(members.at(col));
      AAdd(valueLine(valueMember, value, false));
      AAdd(unitsLines.at(col));
      AAdd(JsonObjectEnd(4, col == lastCol));
    }
    AAdd(JsonObjectEnd(3, row == AGrid.RowCount() - 1));
  }
  AAdd(JsonArrayEnd(2, true));
  AAdd(JsonObjectEnd(1, true));
  AAdd(JsonObjectEnd(0, true));
}

void TableGridXmlLines(const TqvTableGridCells &AGrid, const TTableGridExportColumns &AColumns,
                       const TTableGridLineSink &AAdd) {
  const QString root = TableGridRootName(AGrid);
  const QString rowTag = QStringLiteral("row");
  AAdd(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
  AAdd(MarkupOpenTag(0, root));
  for (int row = AGrid.FixedRows(); row < AGrid.RowCount(); ++row) {
    AAdd(MarkupOpenTag(1, rowTag));
    for (int col = 0; col < AGrid.ColCount(); ++col) {
      const QString text = AGrid.GetCellAsString(col, row);
      const QString &units = AColumns.XmlUnits.at(col);
      const QString &name = AColumns.Names.at(col);
      // An empty cell shrinks to an empty tag only when the column has no units, since that short
      // form is written without the units attribute.
      if (text.isEmpty() && units.isEmpty())
        AAdd(MarkupEmptyTag(2, name));
      else
        AAdd(MarkupOpenTag(2, name, units) + XmlEscapeKeepingBlanks(text) + MarkupCloseTag(0, name));
    }
    AAdd(MarkupCloseTag(1, rowTag));
  }
  AAdd(MarkupCloseTag(0, root));
}

void TableGridHtmlLines(const TqvTableGridCells &AGrid, const TTableGridLineSink &AAdd) {
  const QString title = AGrid.Config().Title.Text;
  QStringList lines{QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                   "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"),
                    QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">")};
  if (!title.trimmed().isEmpty())
    WriteHtmlHead(lines, title);
  lines.append({MarkupOpenTag(1, QStringLiteral("body")), HtmlTextElement(2, QStringLiteral("h1"), title),
                MarkupOpenTag(2, QStringLiteral("table"), QStringLiteral("border=\"1\"")),
                MarkupOpenTag(3, QStringLiteral("thead"))});
  const QString tr = QStringLiteral("tr");
  // The title row is left out because the title is already written as the h1 element above the
  // table.
  for (int row = AGrid.FirstConfiguredHeadingRow(); row < AGrid.FixedRows(); ++row) {
    lines.append(MarkupOpenTag(4, tr));
    // A covered position gets no th, since the colspan or rowspan of the covering cell fills it;
    // an extra one would push the later headings to the right.
    for (int col = 0; col < AGrid.ColCount(); ++col)
      if (TableGridColumnShown(AGrid, col) && AGrid.HeaderCellInfo(col, row).IsDrawn)
        lines.append(HtmlTextElement(5, QStringLiteral("th"), TableGridHeadingOf(AGrid, col, row),
                                     TableGridHeadingAttributes(AGrid, col, row)));
    lines.append(MarkupCloseTag(4, tr));
  }
  lines.append({MarkupCloseTag(3, QStringLiteral("thead")), MarkupOpenTag(3, QStringLiteral("tbody"))});
  for (int row = AGrid.FixedRows(); row < AGrid.RowCount(); ++row) {
    const QColor colour = ColourToQColor(TableGridOutputRowColour(AGrid, row));
    lines.append(MarkupOpenTag(4, tr, QStringLiteral("style=\"%1\"").arg(CssBackgroundColour(colour))));
    for (int col = 0; col < AGrid.ColCount(); ++col)
      if (TableGridColumnShown(AGrid, col))
        lines.append(HtmlTextElement(5, QStringLiteral("td"), AGrid.GetCellAsString(col, row), TableGridStyle(AGrid, col, row)));
    lines.append(MarkupCloseTag(4, tr));
  }
  lines.append({MarkupCloseTag(3, QStringLiteral("tbody")), MarkupCloseTag(2, QStringLiteral("table")),
                MarkupCloseTag(1, QStringLiteral("body")), QStringLiteral("</html>")});
  for (const QString &line : lines)
    AAdd(line);
}
