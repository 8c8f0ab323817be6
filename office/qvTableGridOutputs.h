#pragma once

#include <QString>
#include <QStringList>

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

// Every row, title and headings included, and every column, hidden ones included: each text
// in double quotes (inner ones doubled), joined by the separator.
QStringList TableGridAsStringList(const TqvTableGridCells &AGrid, const QString &ASeparator);

// The root name of the JSON and XML outputs: the title made a name, "table" without one.
QString TableGridRootName(const TqvTableGridCells &AGrid);

// The colour of a data row in the outputs: the even-row colour for the first, then alternating.
int TableGridOutputRowColour(const TqvTableGridCells &AGrid, int ARow);

// The data rows, every column included. Each returns the lines of the file.
QStringList TableGridJsonLines(const TqvTableGridCells &AGrid, const TTableGridExportColumns &AColumns);
QStringList TableGridXmlLines(const TqvTableGridCells &AGrid, const TTableGridExportColumns &AColumns);
// The web page shows the shown columns only, the configured headings (title apart) as
// they are laid out by the configuration, and the rows in their colours.
QStringList TableGridHtmlLines(const TqvTableGridCells &AGrid);
