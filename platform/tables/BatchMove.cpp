#include "platform/tables/BatchMove.h"

#include "platform/tables/DBEngineError.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/SqliteConnection.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableFile.h"
#include "platform/tables/TableNames.h"

#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

namespace {

// True when the rows of one table can be stored in the other as they are: the same fields
// in the same order, the same primary key, and each index of the destination found in the
// source, so that SQLite copies the stored rows and index entries without taking them apart.
bool LaidOutAlikeForBatchMove(const TTableSchema &from, const TTableSchema &to) {
  if (from.Fields.size() != to.Fields.size() || from.KeyFieldCount != to.KeyFieldCount)
    return false;
  for (size_t i = 0; i < to.Fields.size(); ++i) {
    const TFieldDef &a = from.Fields[i];
    const TFieldDef &b = to.Fields[i];
    if (a.Name.compare(b.Name, Qt::CaseInsensitive) != 0 || a.Type != b.Type || a.Width != b.Width ||
        a.Required != b.Required)
      return false;
  }
  for (const TIndexDef &wanted : to.Indexes) {
    const auto same = [&wanted](const TIndexDef &index) {
      return index.Unique == wanted.Unique && index.CaseInsensitive == wanted.CaseInsensitive &&
             index.Descending == wanted.Descending &&
             index.Fields.join(';').compare(wanted.Fields.join(';'), Qt::CaseInsensitive) == 0;
    };
    if (std::none_of(from.Indexes.begin(), from.Indexes.end(), same))
      return false;
  }
  return true;
}

// The single integer a query gives, or -1 when it fails.
sqlite3_int64 BatchMoveCount(sqlite3 *db, const std::string &sql, const std::vector<TSqlValue> &binds) {
  sqlite3_stmt *stmt = nullptr;
  sqlite3_int64 count = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt, nullptr) == SQLITE_OK) {
    TSqliteConnection::BindAll(stmt, binds);
    if (sqlite3_step(stmt) == SQLITE_ROW)
      count = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  return count;
}

} // namespace

TBatchMove::TBatchMove(TDataSet &source, TTable &destination, TBatchMode mode)
    : FSource(source), FDestination(destination), FMode(mode) {}

int TBatchMove::Execute() {
  FMoved = 0;
  FKeyViolations = 0;
  if (&FSource == &FDestination)
    throw EDBEngineError(TDBErrorKind::State, FDestination.DisplayName(), QStringLiteral("A table cannot be moved into itself"));
  if (auto *table = dynamic_cast<TTable *>(&FSource); table && !table->Active())
    table->Open();
  if (!FDestination.Active())
    FDestination.Open();
  if (FDestination.CachedUpdates())
    throw EDBEngineError(TDBErrorKind::State, FDestination.DisplayName(),
                         QStringLiteral("A batch move cannot write into a table with cached updates"));
  if (FDestination.ReadOnly())
    throw EDBEngineError(TDBErrorKind::ReadOnly, FDestination.DisplayName(), QStringLiteral("Table is read only"));
  FDestination.Cancel();

  const TTableSchema &shape = FDestination.Schema();
  std::string conflict;
  if (FMode == TBatchMode::batAppendUpdate) {
    const QStringList keyFields = FDestination.IndexFields();
    bool unique = keyFields.size() == shape.KeyFieldCount && shape.KeyFieldCount > 0;
    bool noCase = false;
    for (int i = 0; unique && i < shape.KeyFieldCount; ++i)
      unique = shape.Fields[i].Name.compare(keyFields[i], Qt::CaseInsensitive) == 0;
    if (!unique)
      for (const auto &index : shape.Indexes)
        if (index.Unique && index.Fields.join(';').compare(keyFields.join(';'), Qt::CaseInsensitive) == 0) {
          unique = true;
          noCase = index.CaseInsensitive;
        }
    if (!unique)
      throw EDBEngineError(TDBErrorKind::State, FDestination.DisplayName(),
                           QStringLiteral("Append-update needs the destination ordered by a unique index"));
    std::vector<std::string> target;
    for (const QString &k : keyFields)
      target.push_back(SqlIdentifierUtf8(shape.Fields[FieldIndexOf(shape, k)].Name) + (noCase ? " COLLATE NOCASE" : ""));
    conflict = JoinSql(target, ", ");
  }

  if (auto *table = dynamic_cast<TTable *>(&FSource); table && MoveInOneStatement(*table, conflict)) {
    FDestination.Refresh();
    return FMoved;
  }
  if (FStoredRowsOnly)
    return -1;
  TSqliteConnection &conn = FDestination.Connection();
  sqlite3_stmt *insert = nullptr;
  std::vector<int> sourceColumn; // parameter -> source column
  // The statement is built from the first row's columns, matched to the destination by name.
  const auto prepare = [&](sqlite3_stmt *row) {
    std::vector<std::string> cols, marks, updates;
    const int count = sqlite3_column_count(row);
    for (const TFieldDef &f : shape.Fields)
      for (int c = 0; c < count; ++c)
        if (f.Name.compare(QString::fromUtf8(sqlite3_column_name(row, c)), Qt::CaseInsensitive) == 0) {
          sourceColumn.push_back(c);
          cols.push_back(SqlIdentifierUtf8(f.Name));
          marks.push_back("?");
          updates.push_back(SqlIdentifierUtf8(f.Name) + " = excluded." + SqlIdentifierUtf8(f.Name));
          break;
        }
    std::string sql = "INSERT INTO t(" + JoinSql(cols, ", ") + ") VALUES(" + JoinSql(marks, ", ") + ")";
    if (!conflict.empty())
      sql += " ON CONFLICT(" + conflict + ") DO UPDATE SET " + JoinSql(updates, ", ");
    insert = conn.Prepare(sql);
  };
  // A savepoint: the move is one transaction of its own, or part of one the caller holds.
  try {
    conn.InSavepoint("batchmove", [&] {
      FSource.StreamRows([&](sqlite3_stmt *row) {
        if (!insert)
          prepare(row);
        sqlite3_reset(insert);
        for (size_t i = 0; i < sourceColumn.size(); ++i)
          sqlite3_bind_value(insert, int(i) + 1, sqlite3_column_value(row, sourceColumn[i]));
        const int rc = sqlite3_step(insert);
        if (rc == SQLITE_DONE) {
          ++FMoved;
          return;
        }
        sqlite3_reset(insert);
        const bool keyViolation = rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE;
        if (keyViolation && !FAbortOnKeyViol) {
          ++FKeyViolations;
          return;
        }
        conn.Fail(rc);
      });
      if (insert)
        sqlite3_reset(insert);
    });
  } catch (...) {
    if (insert)
      sqlite3_reset(insert);
    FDestination.Refresh();
    throw;
  }
  FDestination.Refresh();
  return FMoved;
}

// The whole move as one statement reading the source's file, attached to the destination's
// connection, so that no row passes through the cursors. False, with nothing written, where
// it cannot be done so (the source shows rows of its own transaction, the destination is in
// a transaction, both are one file) or the statement fails: the move row by row then does the
// work, counting or reporting the rows it cannot write.
bool TBatchMove::MoveInOneStatement(TTable &source, const std::string &conflict) {
  TSqliteConnection &conn = FDestination.Connection();
  if (source.CachedUpdates() || source.Connection().InTransaction() || !sqlite3_get_autocommit(conn.Handle()) ||
      QFileInfo(source.FilePath()).canonicalFilePath() == QFileInfo(FDestination.FilePath()).canonicalFilePath())
    return false;
  const bool alike = LaidOutAlikeForBatchMove(source.Schema(), FDestination.Schema());
  if (FStoredRowsOnly && !alike)
    return false;
  std::vector<std::string> cols, picks, updates;
  for (const TFieldDef &f : FDestination.Schema().Fields)
    for (const TFieldDef &from : source.Schema().Fields)
      if (f.Name.compare(from.Name, Qt::CaseInsensitive) == 0) {
        const std::string name = SqlIdentifierUtf8(f.Name);
        cols.push_back(name);
        picks.push_back(SqlIdentifierUtf8(from.Name));
        updates.push_back(name + " = excluded." + name);
        break;
      }
  if (cols.empty())
    return false;
  std::vector<TSqlValue> binds;
  const std::string view = source.ViewSql("kavro_move_source.t", binds);
  std::string sql = "INSERT INTO main.t(" + JoinSql(cols, ", ") + ") SELECT " + JoinSql(picks, ", ") + view;
  if (!conflict.empty())
    sql += " ON CONFLICT(" + conflict + ") DO UPDATE SET " + JoinSql(updates, ", ");
  sqlite3 *db = conn.Handle();
  sqlite3_stmt *attach = nullptr;
  bool attached = false;
  if (sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS kavro_move_source", -1, &attach, nullptr) == SQLITE_OK) {
    const QByteArray path = source.FilePath().toUtf8();
    sqlite3_bind_text(attach, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    attached = sqlite3_step(attach) == SQLITE_DONE;
  }
  sqlite3_finalize(attach);
  if (!attached)
    return false;
  // The pages the move writes stay in memory until its commit rather than being spilled to
  // the file and written again.
  const int cacheSize = conn.CacheSize();
  conn.HoldChangedPages();
  bool moved = false;
  // A move that cannot be one statement leaves nothing written; the rows are then moved one
  // by one.
  struct TNotInOneStatement {};
  try {
    conn.InSavepoint("batchmove", [&] {
      // Counted inside the savepoint, so that the rows copied are the rows counted.
      const bool stored = alike && BatchMoveCount(db, "SELECT EXISTS(SELECT 1 FROM main.t)", {}) == 0 &&
                          BatchMoveCount(db, "SELECT count(*)" + view, binds) ==
                              BatchMoveCount(db, "SELECT count(*) FROM kavro_move_source.t", {});
      if (stored)
        sql = "INSERT INTO main.t SELECT * FROM kavro_move_source.t";
      sqlite3_stmt *insert = nullptr;
      if ((stored || !FStoredRowsOnly) &&
          sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &insert, nullptr) == SQLITE_OK) {
        if (!stored)
          TSqliteConnection::BindAll(insert, binds);
        if (sqlite3_step(insert) == SQLITE_DONE) {
          FMoved = sqlite3_changes(db);
          moved = true;
        }
      }
      sqlite3_finalize(insert);
      if (!moved)
        throw TNotInOneStatement{};
    });
  } catch (const TNotInOneStatement &) {
  } catch (const EDBEngineError &) {
    moved = false;
  }
  sqlite3_exec(db, "DETACH DATABASE kavro_move_source", nullptr, nullptr, nullptr);
  if (cacheSize != 0)
    conn.SetCacheSize(cacheSize);
  return moved;
}
