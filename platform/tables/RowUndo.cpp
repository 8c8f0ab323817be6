#include "platform/tables/RowUndo.h"

#include "platform/tables/DBEngineError.h"
#include "platform/tables/SqliteConnection.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/Transaction.h"

#include <algorithm>
#include <new>
#include <sqlite3.h>

namespace {

std::string Quoted(const std::string &name) { return SqlIdentifierUtf8(QString::fromUtf8(name.c_str())); }

} // namespace

TRowUndo::TRowUndo(TSqliteConnection &connection) : FConnection(connection) {
  connection.FRowUndo = this;
  sqlite3 *db = connection.Handle();
  sqlite3_preupdate_hook(db, &TRowUndo::OnChange, this);
  sqlite3_commit_hook(db, &TRowUndo::OnCommit, this);
  sqlite3_rollback_hook(db, &TRowUndo::OnRollback, this);
}

TRowUndo::~TRowUndo() {
  if (FConnection.FRowUndo == this)
    FConnection.FRowUndo = nullptr;
  sqlite3 *db = FConnection.Handle();
  sqlite3_preupdate_hook(db, nullptr, nullptr);
  sqlite3_commit_hook(db, nullptr, nullptr);
  sqlite3_rollback_hook(db, nullptr, nullptr);
}

void TRowUndo::OnChange(void *self, sqlite3 *db, int op, const char *schema, const char *table,
                        sqlite3_int64 oldRowId, sqlite3_int64 newRowId) {
  auto *undo = static_cast<TRowUndo *>(self);
  if (undo->FPaused || undo->FLost)
    return;
  try {
    undo->Keep(db, op, schema, table, oldRowId, newRowId);
  } catch (...) {
    // Nothing may leave a hook of the engine; Seal refuses the commit instead.
    undo->FLost = true;
  }
}

// A commit that Seal did not come before has nothing to be undone: a transaction of the
// connection's own that is not part of a commit over several.
int TRowUndo::OnCommit(void *self) {
  static_cast<TRowUndo *>(self)->FOpen.clear();
  static_cast<TRowUndo *>(self)->FLost = false;
  return 0;
}

void TRowUndo::OnRollback(void *self) {
  static_cast<TRowUndo *>(self)->FOpen.clear();
  static_cast<TRowUndo *>(self)->FLost = false;
}

TRowUndo::TTableImages &TRowUndo::Images(std::string_view schema, std::string_view table) {
  for (TTableImages &t : FOpen)
    if (t.Schema == schema && t.Table == table)
      return t;
  FOpen.push_back({std::string(schema), std::string(table), {}, {}});
  return FOpen.back();
}

void TRowUndo::KeepBefore(const std::string &schema, const std::string &table, std::int64_t rowId,
                          std::span<const TSqlValueView> row) {
  if (FPaused || FLost)
    return;
  try {
    TTableImages &images = Images(schema, table);
    if (images.Seen.FirstSight(rowId))
      images.Before.AddInsert(rowId, row);
  } catch (...) {
    FLost = true;
  }
}

// Only the first image of a row counts: whatever the transaction did to the row afterwards,
// even in a part of it rolled back to a savepoint, that is how the row was before it.
void TRowUndo::Keep(sqlite3 *db, int op, const char *schema, const char *table, std::int64_t oldRowId,
                    std::int64_t newRowId) {
  static const std::vector<TSqlValue> noKeys;
  TTableImages &images = Images(schema, table);
  if (op != SQLITE_INSERT && images.Seen.FirstSight(oldRowId)) {
    FRow.resize(size_t(sqlite3_preupdate_count(db)));
    for (size_t i = 0; i < FRow.size(); ++i) {
      sqlite3_value *v = nullptr;
      if (sqlite3_preupdate_old(db, int(i), &v) != SQLITE_OK)
        throw std::bad_alloc();
      FRow[i] = ValueView(v);
    }
    images.Before.AddInsert(oldRowId, FRow);
  }
  if (op != SQLITE_DELETE && images.Seen.FirstSight(newRowId))
    images.Before.AddDelete(newRowId, noKeys, 0);
}

bool TRowUndo::TSeenRows::FirstSight(std::int64_t rowId) {
  if (FRising.empty() || rowId > FRising.back()) {
    FRising.push_back(rowId);
    return true;
  }
  if (std::binary_search(FRising.begin(), FRising.end(), rowId))
    return false;
  return FOthers.insert(rowId).second;
}

void TRowUndo::Seal() {
  if (FLost)
    throw EDBEngineError(TDBErrorKind::Other, FConnection.TableName(),
                         QStringLiteral("Not enough memory to keep the rows as they were before the changes"));
  FSealed = std::move(FOpen);
  FOpen.clear();
}

void TRowUndo::Undo() {
  FPaused = true;
  try {
    TTransaction work(FConnection, TTransaction::TLock::Immediate);
    for (const TTableImages &images : FSealed)
      UndoTable(images);
    work.Commit();
  } catch (...) {
    FPaused = false;
    throw;
  }
  FPaused = false;
}

// The rows the transaction added go first: a row written back may take a key one of them
// holds now. Every row written back held its keys beside the others before the transaction,
// so replacing by row id restores the file as it was.
void TRowUndo::UndoTable(const TTableImages &images) {
  const std::string table = Quoted(images.Schema) + "." + Quoted(images.Table);
  std::vector<std::string> columns{"rowid"}, marks{"?"};
  {
    sqlite3_stmt *info = FConnection.Prepare("SELECT name FROM pragma_table_info(?, ?)");
    sqlite3_bind_text(info, 1, images.Table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(info, 2, images.Schema.c_str(), -1, SQLITE_TRANSIENT);
    TStatementReset reset(info);
    while (FConnection.Step(info)) {
      columns.push_back(Quoted(reinterpret_cast<const char *>(sqlite3_column_text(info, 0))));
      marks.push_back("?");
    }
  }
  sqlite3_stmt *remove = FConnection.Prepare("DELETE FROM " + table + " WHERE rowid = ?");
  sqlite3_stmt *restore = FConnection.Prepare("INSERT OR REPLACE INTO " + table + "(" + JoinSql(columns, ", ") +
                                              ") VALUES(" + JoinSql(marks, ", ") + ")");
  images.Before.ForEach([&](const TCachedChangeLog::TEntry &e) {
    if (e.Kind != TCachedChangeLog::Delete)
      return;
    sqlite3_bind_int64(remove, 1, e.RowId);
    FConnection.Run(remove);
  });
  images.Before.ForEach([&](const TCachedChangeLog::TEntry &e) {
    if (e.Kind != TCachedChangeLog::Insert)
      return;
    sqlite3_bind_int64(restore, 1, e.RowId);
    TCachedChangeLog::BindValues(restore, 2, e.Values, e.ValueCount);
    FConnection.Run(restore);
  });
}

void TRowUndo::PutBackAfter(const std::vector<TRowUndo *> &undo, const std::exception &failure) {
  try {
    for (TRowUndo *u : undo)
      u->Undo();
  } catch (const std::exception &e) {
    throw EDBEngineError(TDBErrorKind::Other, QString(),
                         QStringLiteral("The changes were not written (%1), and the files that had taken them "
                                        "could not be put back: %2")
                             .arg(QString::fromUtf8(failure.what()), QString::fromUtf8(e.what())));
  }
}
