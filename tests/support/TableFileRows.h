#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <map>
#include <sqlite3.h>

// Every row of a table file, in row id order and with its row id, each value as text: what
// any reader of the file finds, compared row for row. Reading rolls back a journal that a
// failed commit left behind, as the next user of the file would. The rows are a function of
// the file's bytes while no journal lies beside it: a file read again byte for byte as it was
// read before (a walk over every step of a save puts the same files back before each run and
// reads them after it) gives the rows it gave then, without the file being opened again.
inline QStringList TableFileRows(const QString &path) {
  static std::map<QByteArray, QStringList> readBefore;
  QByteArray bytes;
  if (!QFileInfo::exists(path + QStringLiteral("-journal")) && !QFileInfo::exists(path + QStringLiteral("-wal"))) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
      bytes = file.readAll();
  }
  if (!bytes.isEmpty())
    if (const auto it = readBefore.find(bytes); it != readBefore.end())
      return it->second;
  QStringList lines;
  sqlite3 *db = nullptr;
  sqlite3_stmt *rows = nullptr;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "SELECT rowid, * FROM t ORDER BY rowid", -1, &rows, nullptr) != SQLITE_OK)
    lines << QStringLiteral("unreadable: ") + QString::fromUtf8(sqlite3_errmsg(db));
  int step = SQLITE_DONE;
  while (rows && (step = sqlite3_step(rows)) == SQLITE_ROW) {
    QStringList values;
    for (int i = 0; i < sqlite3_column_count(rows); ++i)
      values << (sqlite3_column_type(rows, i) == SQLITE_NULL
                     ? QStringLiteral("NULL")
                     : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, i)),
                                         sqlite3_column_bytes(rows, i)));
    lines << values.join(QLatin1Char('|'));
  }
  // Kept only when every row was read: a file another connection held locked reads again.
  const bool readable = rows != nullptr && step == SQLITE_DONE;
  sqlite3_finalize(rows);
  sqlite3_close(db);
  if (readable && !bytes.isEmpty())
    readBefore.emplace(std::move(bytes), lines);
  return lines;
}

// The rows of every table file of a folder, by file name.
inline std::map<QString, QStringList> FolderTableRows(const QString &folder) {
  std::map<QString, QStringList> tables;
  for (const QString &name : QDir(folder).entryList({QStringLiteral("*.DB")}, QDir::Files))
    tables[name] = TableFileRows(folder + QLatin1Char('/') + name);
  return tables;
}
