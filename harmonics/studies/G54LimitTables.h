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
