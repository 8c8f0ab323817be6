#pragma once

#include <QString>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

// Writing a benchmark's data straight into table files: the set-up is not what is measured.

// Runs a statement on the connection; a failure ends the benchmark program with the reason.
inline void RunSql(sqlite3 *db, const char *sql) {
  char *error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, error);
    std::exit(1);
  }
}

// The insert statement run once per row (1 to rows) in one transaction, bind filling row i.
inline void FillTableFile(const QString &path, const char *insert, const std::function<void(sqlite3_stmt *, int)> &bind,
                          int rows) {
  sqlite3 *db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  RunSql(db, "BEGIN");
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr);
  for (int i = 1; i <= rows; ++i) {
    bind(stmt, i);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  RunSql(db, "COMMIT");
  sqlite3_close(db);
}
