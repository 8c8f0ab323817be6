#pragma once
// The G5/4 limit tables of the installation's configuration: the planning levels of harmonic
// voltage (per cent) and the current emission limits (A), each table a header row and its data
// rows in order, the THD first in a voltage table, then orders 2 to 50.

#include "platform/base/Exception.h"

#include <QString>

#include <vector>

struct TTableSchema;

KAVRO_EXCEPTION(EG54LimitTables, Exception)

inline constexpr const char *G54TableHeaderName = "G5_4_TableHeader";
inline constexpr const char *G54TableDataName = "G5_4_TableData";

struct TG54LimitRow {
  QString OrderMagnitude; // "THD" or the order
  double Limit1 = 0;
  double Limit2 = 0; // table 12: the 22 kV column
};

TTableSchema G54TableHeaderSchema();
TTableSchema G54TableDataSchema();
// The rows of table n in the folder's limit tables; EG54LimitTables "Unable to locate table
// header record" when the table has no header row.
std::vector<TG54LimitRow> ReadG54LimitTable(const QString &folder, int tableId);
// Writes table n (header and rows) into the folder's limit tables, making them when missing.
void WriteG54LimitTable(const QString &folder, int tableId, const QString &description,
                        const std::vector<TG54LimitRow> &rows);

// The shipped tables' text source: "TABLE<tab>n<tab>description" opens table n, then one row a
// line, "order<tab>Limit1", in table 12 "order<tab>Limit1<tab>Limit2"; "#" starts a comment line. A voltage table (2, 3, 4, 5)
// holds the THD and orders 2 to 50 in that order, a current table (7, 12) orders 2 to 50; any
// other identity, a repeated one, a row out of its place or a value that is not a limit raises
// EG54LimitTables naming the line.
struct TG54LimitTableSource {
  int TableId = 0;
  QString Description;
  std::vector<TG54LimitRow> Rows;
};
std::vector<TG54LimitTableSource> ParseG54LimitSource(const QString &text);
// Writes the source's tables afresh into the folder; with no table in the source the folder
// gets no limit tables, so that an installation takes the rows once they are entered.
void WriteG54LimitTables(const QString &sourcePath, const QString &folder);
