#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TqvTableGridCells;

// The name of each column in the JSON and XML outputs, with its units: a heading "Voltage
// (kV)" exports as voltage with units kV. XmlUnits holds the whole attribute (units="kV").
struct TTableGridExportColumns {
  QStringList Names;
  QStringList JsonUnits;
  QStringList XmlUnits;
};

// Names joined from the heading texts of every heading row under the title, the text of a
// spanning cell standing for each column it covers.
TTableGridExportColumns BuildExportColumnNames(const TqvTableGridCells &AGrid);

// Takes each line of an output as it is made, so that a large table is written without
// holding its whole text.
using TTableGridLineSink = std::function<void(const QString &ALine)>;

// Every row, title and headings included, and every column, hidden ones included, joined by
// the separator: a number (with the program's decimal separator) as it stands, so that a spreadsheet
// reads it as a number, any other text in double quotes (inner ones doubled).
// With AShownColumnsOnly the hidden columns (width 0), which hold the program's own keys, are
// left out, as a person reading the table never sees them.
void TableGridDelimitedLines(const TqvTableGridCells &AGrid, const QString &ASeparator, const TTableGridLineSink &AAdd,
                             bool AShownColumnsOnly = false);
QStringList TableGridAsStringList(const TqvTableGridCells &AGrid, const QString &ASeparator,
                                  bool AShownColumnsOnly = false);
// Whether a cell's text is a number, written with the program's decimal separator.
bool TableGridCellIsNumber(const QString &AText);
// A text cell as a delimited file holds it: one that a spreadsheet would run as a formula
// (starting with = + - @, a tab or a carriage return) gets a leading single quote.
QString SpreadsheetSafeText(const QString &AText);

// The root name of the JSON and XML outputs: the title made a name, "table" without one.
QString TableGridRootName(const TqvTableGridCells &AGrid);

// The colour of a data row in the outputs: the even-row colour for the first, then alternating.
int TableGridOutputRowColour(const TqvTableGridCells &AGrid, int ARow);

// The lines of the files. JSON and XML hold the data rows, every column included.
void TableGridJsonLines(const TqvTableGridCells &AGrid, const TTableGridExportColumns &AColumns,
                        const TTableGridLineSink &AAdd);
void TableGridXmlLines(const TqvTableGridCells &AGrid, const TTableGridExportColumns &AColumns,
                       const TTableGridLineSink &AAdd);
// The web page shows the shown columns only, the configured headings (title apart) as
// they are laid out by the configuration, and the rows in their colours.
void TableGridHtmlLines(const TqvTableGridCells &AGrid, const TTableGridLineSink &AAdd);
