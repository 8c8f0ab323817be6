#pragma once

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QString>
#include <QVariant>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>

// The set-up of a benchmark's data: a statement on a table file that must succeed (the program
// stops naming it when it does not), and one row appended through the table layer.
inline void BenchSql(sqlite3 *db, const char *sql) {
  char *error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, error);
    std::exit(1);
  }
}

inline void BenchRow(const TDatabase &db, const QString &table, const std::map<QString, QVariant> &values) {
  TTable t(db, table);
  t.Open();
  t.Append();
  for (const auto &[column, value] : values)
    t.FieldByName(column).SetValue(value);
  t.Post();
}
