#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <map>
#include <sqlite3.h>

// Every row of a table file, in row id order and with its row id, each value as text: what
// any reader of the file finds, compared row for row. Reading rolls back a journal that a
// failed commit left behind, as the next user of the file would.
inline QStringList TableFileRows(const QString &path) {
  QStringList lines;
  sqlite3 *db = nullptr;
  sqlite3_stmt *rows = nullptr;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "SELECT rowid, * FROM t ORDER BY rowid", -1, &rows, nullptr) != SQLITE_OK)
    lines << QStringLiteral("unreadable: ") + QString::fromUtf8(sqlite3_errmsg(db));
  while (rows && sqlite3_step(rows) == SQLITE_ROW) {
    QStringList values;
    for (int i = 0; i < sqlite3_column_count(rows); ++i)
      values << (sqlite3_column_type(rows, i) == SQLITE_NULL
                     ? QStringLiteral("NULL")
                     : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, i)),
                                         sqlite3_column_bytes(rows, i)));
    lines << values.join(QLatin1Char('|'));
  }
  sqlite3_finalize(rows);
  sqlite3_close(db);
  return lines;
}

// The rows of every table file of a folder, by file name.
inline std::map<QString, QStringList> FolderTableRows(const QString &folder) {
  std::map<QString, QStringList> tables;
  for (const QString &name : QDir(folder).entryList({QStringLiteral("*.DB")}, QDir::Files))
    tables[name] = TableFileRows(folder + QLatin1Char('/') + name);
  return tables;
}
