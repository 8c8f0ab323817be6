#pragma once

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

// Field values of a row, by field name.
using TRowValues = std::vector<std::pair<const char *, QVariant>>;

// Appends a row to an open table; key fields not given are 0, since a key field may not be
// left empty.
inline void AppendTableRow(TTable &table, const TRowValues &values) {
  table.Append();
  for (int i = 0; i < table.Schema().KeyFieldCount; ++i)
    table.Fields(i).SetAsInteger(0);
  for (const auto &[name, value] : values)
    table.FieldByName(name).SetValue(value);
  table.Post();
}

// Appends a row to a table of the database, as above.
inline void AppendTableRow(const TDatabase &db, const QString &tableName, const TRowValues &values) {
  TTable table(db, tableName);
  table.Open();
  AppendTableRow(table, values);
}
