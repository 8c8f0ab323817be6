#include "platform/tables/RowCopyStatement.h"

#include "platform/tables/SqlValue.h"
#include "platform/tables/SqliteConnection.h"
#include "platform/tables/Table.h"

#include <sqlite3.h>

#include <map>
#include <memory>

namespace {

// The rows to copy reach the statement as a table-valued function over the list in memory:
// its position, the source row id, for each assigned field the value the row's assignment
// gives it with a flag that it gives one (a value may be NULL), and, where another connection
// reads the source, the source row's own columns as that connection reads them.
constexpr int MostAssignedFields = 64, MostSourceColumns = 512;
constexpr int ColPosition = 0, ColRowId = 1, ColValue = 2, ColAssigned = ColValue + MostAssignedFields,
              ColSource = ColAssigned + MostAssignedFields, ColList = ColSource + MostSourceColumns;
constexpr const char *ListFunction = "kavro_row_copies";
constexpr const char *ListPointerType = "TRowCopyList";

struct TRowCopyList {
  const std::vector<TRowCopy> *Rows = nullptr;
  // By assignment, by assigned field: the value, null where the assignment leaves it.
  std::vector<std::vector<const TSqlValue *>> Values;
  // The other connection's statement that reads a source row by its id, or null, and the
  // number of its columns.
  sqlite3_stmt *SourceRow = nullptr;
  int SourceColumns = 0;
};

struct TListCursor : sqlite3_vtab_cursor {
  const TRowCopyList *List = nullptr;
  size_t Row = 0;
};

// With the source read by another connection: from the cursor's row on, the first whose source
// row is there, read. A row missing from the source is passed over, as the join passes it over.
int SeekSourceRow(TListCursor &c) {
  sqlite3_stmt *source = c.List->SourceRow;
  for (; c.Row < c.List->Rows->size(); ++c.Row) {
    sqlite3_reset(source);
    sqlite3_bind_int64(source, 1, (*c.List->Rows)[c.Row].Bookmark);
    const int rc = sqlite3_step(source);
    if (rc == SQLITE_ROW)
      return SQLITE_OK;
    if (rc != SQLITE_DONE) {
      sqlite3_free(c.pVtab->zErrMsg);
      c.pVtab->zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(sqlite3_db_handle(source)));
      return rc;
    }
  }
  return SQLITE_OK;
}

int ListConnect(sqlite3 *db, void *, int, const char *const *, sqlite3_vtab **vtab, char **) {
  std::string sql = "CREATE TABLE x(pos INTEGER, id INTEGER";
  for (int k = 0; k < MostAssignedFields; ++k)
    sql += ", v" + std::to_string(k);
  for (int k = 0; k < MostAssignedFields; ++k)
    sql += ", m" + std::to_string(k);
  for (int k = 0; k < MostSourceColumns; ++k)
    sql += ", c" + std::to_string(k);
  sql += ", list HIDDEN)";
  if (const int rc = sqlite3_declare_vtab(db, sql.c_str()); rc != SQLITE_OK)
    return rc;
  *vtab = new sqlite3_vtab{};
  return SQLITE_OK;
}

int ListDisconnect(sqlite3_vtab *vtab) {
  delete vtab;
  return SQLITE_OK;
}

// Usable only with the list given; its rows come in the order of their positions.
int ListBestIndex(sqlite3_vtab *, sqlite3_index_info *info) {
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto &c = info->aConstraint[i];
    if (c.iColumn == ColList && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      if (!c.usable)
        return SQLITE_CONSTRAINT;
      info->aConstraintUsage[i].argvIndex = 1;
      info->aConstraintUsage[i].omit = 1;
      info->idxNum = 1;
      info->estimatedCost = 1;
      info->estimatedRows = 1000;
      info->orderByConsumed =
          info->nOrderBy == 1 && info->aOrderBy[0].iColumn == ColPosition && !info->aOrderBy[0].desc;
      return SQLITE_OK;
    }
  }
  return SQLITE_CONSTRAINT;
}

int ListOpen(sqlite3_vtab *, sqlite3_vtab_cursor **cursor) {
  *cursor = new TListCursor{};
  return SQLITE_OK;
}

int ListClose(sqlite3_vtab_cursor *cursor) {
  if (const TRowCopyList *list = static_cast<TListCursor *>(cursor)->List; list && list->SourceRow)
    sqlite3_reset(list->SourceRow);
  delete static_cast<TListCursor *>(cursor);
  return SQLITE_OK;
}

int ListFilter(sqlite3_vtab_cursor *cursor, int idxNum, const char *, int argc, sqlite3_value **argv) {
  auto *c = static_cast<TListCursor *>(cursor);
  c->List = idxNum == 1 && argc == 1 ? static_cast<const TRowCopyList *>(sqlite3_value_pointer(argv[0], ListPointerType))
                                     : nullptr;
  c->Row = 0;
  return c->List && c->List->SourceRow ? SeekSourceRow(*c) : SQLITE_OK;
}

int ListNext(sqlite3_vtab_cursor *cursor) {
  auto *c = static_cast<TListCursor *>(cursor);
  ++c->Row;
  return c->List->SourceRow ? SeekSourceRow(*c) : SQLITE_OK;
}

int ListEof(sqlite3_vtab_cursor *cursor) {
  const auto *c = static_cast<TListCursor *>(cursor);
  return !c->List || c->Row >= c->List->Rows->size();
}

int ListColumn(sqlite3_vtab_cursor *cursor, sqlite3_context *ctx, int column) {
  const auto *c = static_cast<TListCursor *>(cursor);
  const TRowCopy &row = (*c->List->Rows)[c->Row];
  if (column == ColPosition) {
    sqlite3_result_int64(ctx, sqlite3_int64(c->Row));
    return SQLITE_OK;
  }
  if (column == ColRowId) {
    sqlite3_result_int64(ctx, row.Bookmark);
    return SQLITE_OK;
  }
  if (column >= ColSource) {
    // Numbers and NULLs, most of a row's columns, pass without a copy of the engine's value.
    sqlite3_stmt *source = c->List->SourceRow;
    const int at = column - ColSource;
    switch (source && at < c->List->SourceColumns ? sqlite3_column_type(source, at) : SQLITE_NULL) {
    case SQLITE_NULL:
      sqlite3_result_null(ctx);
      break;
    case SQLITE_INTEGER:
      sqlite3_result_int64(ctx, sqlite3_column_int64(source, at));
      break;
    case SQLITE_FLOAT:
      sqlite3_result_double(ctx, sqlite3_column_double(source, at));
      break;
    default:
      sqlite3_result_value(ctx, sqlite3_column_value(source, at));
    }
    return SQLITE_OK;
  }
  const int field = column < ColAssigned ? column - ColValue : column - ColAssigned;
  const TSqlValue *value = row.Assignment < 0 ? nullptr : c->List->Values.at(size_t(row.Assignment)).at(size_t(field));
  if (column >= ColAssigned)
    sqlite3_result_int(ctx, value != nullptr);
  else if (value)
    ResultValue(ctx, *value);
  else
    sqlite3_result_null(ctx);
  return SQLITE_OK;
}

int ListRowId(sqlite3_vtab_cursor *cursor, sqlite3_int64 *rowId) {
  *rowId = sqlite3_int64(static_cast<TListCursor *>(cursor)->Row);
  return SQLITE_OK;
}

const sqlite3_module &ListModule() {
  static const sqlite3_module module = [] {
    sqlite3_module m{};
    m.xConnect = ListConnect; // without xCreate: a table-valued function alone
    m.xBestIndex = ListBestIndex;
    m.xDisconnect = ListDisconnect;
    m.xOpen = ListOpen;
    m.xClose = ListClose;
    m.xFilter = ListFilter;
    m.xNext = ListNext;
    m.xEof = ListEof;
    m.xColumn = ListColumn;
    m.xRowid = ListRowId;
    return m;
  }();
  return module;
}

void InstallList(sqlite3 *db) { sqlite3_create_module(db, ListFunction, &ListModule(), nullptr); }

// A statement of its own, finalized with the copy: it names a file attached for this copy.
struct TFinalized {
  sqlite3_stmt *Stmt = nullptr;
  ~TFinalized() { sqlite3_finalize(Stmt); }
};

// The statement of either source: a table the connection reads (source), or another
// connection's statement reading a row by its id (sourceRow).
bool InsertCopies(TSqliteConnection &conn, const std::string &destination, const std::string &source,
                  sqlite3_stmt *sourceRow, const std::vector<std::string> &columns, const std::vector<TRowCopy> &rows,
                  const std::vector<const TStoredValues *> &assignments, size_t &written) {
  // The assigned fields, each with its place among the list's values.
  std::map<int, int> assigned;
  for (const TStoredValues *values : assignments)
    for (const auto &[field, value] : *values)
      assigned.emplace(field, int(assigned.size()));
  if (assigned.size() > size_t(MostAssignedFields) ||
      (sourceRow && (columns.size() > size_t(MostSourceColumns) || sqlite3_column_count(sourceRow) != int(columns.size()))))
    return false;
  TRowCopyList list;
  list.Rows = &rows;
  list.SourceRow = sourceRow;
  list.SourceColumns = sourceRow ? sqlite3_column_count(sourceRow) : 0;
  for (const TStoredValues *values : assignments) {
    std::vector<const TSqlValue *> byPlace(assigned.size(), nullptr);
    for (const auto &[field, value] : *values)
      byPlace[size_t(assigned.at(field))] = &value;
    list.Values.push_back(std::move(byPlace));
  }
  std::vector<std::string> values;
  for (size_t f = 0; f < columns.size(); ++f) {
    const auto at = assigned.find(int(f));
    const std::string own = sourceRow ? "r.c" + std::to_string(f) : "s." + columns[f];
    const std::string place = at == assigned.end() ? std::string() : std::to_string(at->second);
    values.push_back(place.empty() ? own : "iif(r.m" + place + ", r.v" + place + ", " + own + ")");
  }
  // The list leads the join, so the copies are appended in its order.
  const std::string sql = "INSERT INTO " + destination + "(" + JoinSql(columns, ", ") + ") SELECT " +
                          JoinSql(values, ", ") + " FROM " + ListFunction + "(?1) AS r" +
                          (sourceRow ? std::string() : " CROSS JOIN " + source + " AS s ON s.rowid = r.id") +
                          " ORDER BY r.pos";
  conn.InstallOnce(ListFunction, InstallList);
  TFinalized insert;
  if (const int rc = sqlite3_prepare_v2(conn.Handle(), sql.c_str(), int(sql.size()), &insert.Stmt, nullptr); rc != SQLITE_OK)
    conn.Fail(rc);
  sqlite3_bind_pointer(insert.Stmt, 1, &list, ListPointerType, nullptr);
  conn.Run(insert.Stmt);
  written = size_t(sqlite3_changes64(conn.Handle()));
  return true;
}

} // namespace

bool InsertRowCopies(TSqliteConnection &conn, const std::string &destination, const std::string &source,
                     const std::vector<std::string> &columns, const std::vector<TRowCopy> &rows,
                     const std::vector<const TStoredValues *> &assignments, size_t &written) {
  return InsertCopies(conn, destination, source, nullptr, columns, rows, assignments, written);
}

bool InsertRowCopies(TSqliteConnection &conn, const std::string &destination, sqlite3_stmt *sourceRow,
                     const std::vector<std::string> &columns, const std::vector<TRowCopy> &rows,
                     const std::vector<const TStoredValues *> &assignments, size_t &written) {
  return InsertCopies(conn, destination, std::string(), sourceRow, columns, rows, assignments, written);
}
