#include "platform/tables/BatchMove.h"

#include "platform/tables/SqlValue.h"
#include "platform/tables/SqliteConnection.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableFile.h"

#include <sqlite3.h>

namespace {

std::string Join(const std::vector<std::string> &parts) {
  std::string s;
  for (const auto &p : parts)
    s += (s.empty() ? "" : ", ") + p;
  return s;
}

} // namespace

TBatchMove::TBatchMove(TDataSet &source, TTable &destination, TBatchMode mode)
    : FSource(source), FDestination(destination), FMode(mode) {}

int TBatchMove::Execute() {
  FMoved = 0;
  FKeyViolations = 0;
  if (&FSource == &FDestination)
    throw EDBEngineError(TDBErrorKind::State, FDestination.DisplayName(), QStringLiteral("A table cannot be moved into itself"));
  if (!FSource.Active())
    FSource.Open();
  if (!FDestination.Active())
    FDestination.Open();
  if (FDestination.CachedUpdates())
    throw EDBEngineError(TDBErrorKind::State, FDestination.DisplayName(),
                         QStringLiteral("A batch move cannot write into a table with cached updates"));
  if (FDestination.ReadOnly())
    throw EDBEngineError(TDBErrorKind::ReadOnly, FDestination.DisplayName(), QStringLiteral("Table is read only"));
  FDestination.Cancel();

  const TTableSchema &shape = FDestination.Schema();
  std::vector<int> sourceOf; // destination field -> source field
  std::vector<std::string> cols, marks, updates;
  for (const TFieldDef &f : shape.Fields) {
    const TFieldDef *match = nullptr;
    int index = -1;
    for (size_t i = 0; i < FSource.FieldDefs().size(); ++i)
      if (FSource.FieldDefs()[i].Name.compare(f.Name, Qt::CaseInsensitive) == 0) {
        match = &FSource.FieldDefs()[i];
        index = int(i);
        break;
      }
    if (!match)
      continue;
    sourceOf.push_back(index);
    cols.push_back(QuoteIdent(f.Name));
    marks.push_back("?");
    updates.push_back(QuoteIdent(f.Name) + " = excluded." + QuoteIdent(f.Name));
  }
  std::string sql = "INSERT INTO t(" + Join(cols) + ") VALUES(" + Join(marks) + ")";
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
      target.push_back(QuoteIdent(shape.Fields[FieldIndexOf(shape, k)].Name) + (noCase ? " COLLATE NOCASE" : ""));
    sql += " ON CONFLICT(" + Join(target) + ") DO UPDATE SET " + Join(updates);
  }

  TSqliteConnection &conn = FDestination.Connection();
  sqlite3_stmt *stmt = conn.Prepare(sql);
  conn.Exec("BEGIN IMMEDIATE");
  try {
    for (FSource.First(); !FSource.Eof(); FSource.Next()) {
      sqlite3_reset(stmt);
      for (size_t i = 0; i < sourceOf.size(); ++i)
        BindValue(stmt, int(i) + 1, FSource.CellValue(sourceOf[i]));
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) {
        ++FMoved;
        continue;
      }
      sqlite3_reset(stmt);
      const bool keyViolation = rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE;
      if (keyViolation && !FAbortOnKeyViol) {
        ++FKeyViolations;
        continue;
      }
      conn.Fail(rc);
    }
    sqlite3_reset(stmt);
    conn.Exec("COMMIT");
  } catch (...) {
    sqlite3_reset(stmt);
    if (conn.InTransaction())
      sqlite3_exec(conn.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    FDestination.Refresh();
    throw;
  }
  FDestination.Refresh();
  return FMoved;
}
