#include "platform/tables/KeyedRowScan.h"

#include "platform/tables/SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

const char *const FoundFunction = "kavro_keyed_row";
const char *const ValueFunction = "kavro_keyed_value";

// The scan whose statement is running on this thread; the functions are called from its step.
thread_local TKeyedRowScan *RunningScan = nullptr;

// A longer key is written row by row.
constexpr size_t MostKeyFields = 16;

} // namespace

const QString KeyedRowWidthError = QStringLiteral("A row written by key has not the fields named and the table's key");

void TKeyedRowScan::CheckWidth(const std::vector<TSqlValue> &row) const {
  if (row.size() != FValueCount + FKeyCount)
    throw EDBEngineError(TDBErrorKind::State, FTableName, KeyedRowWidthError);
}

TKeyedRowScan::TKeyedRowScan(const QString &tableName, size_t count, size_t valueCount, size_t keyCount,
                             const TFill &fill)
    : FTableName(tableName), FValueCount(valueCount), FKeyCount(keyCount), FFill(fill), FWritten(count, 0) {
  FUsable = keyCount > 0 && keyCount <= MostKeyFields;
  if (FUsable)
    FKeys.reserve(count * keyCount);
  std::vector<TSqlValue> row;
  for (size_t i = 0; i < count && FUsable; ++i) {
    row.clear();
    fill(i, row);
    CheckWidth(row);
    for (size_t k = valueCount; k < row.size() && FUsable; ++k) {
      FUsable = row[k].Kind == TSqlValue::vkInteger;
      FKeys.push_back(row[k].Int);
    }
  }
  if (!FUsable)
    return;
  FOrder.resize(count);
  for (size_t i = 0; i < count; ++i)
    FOrder[i] = std::uint32_t(i);
  std::stable_sort(FOrder.begin(), FOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::lexicographical_compare(&FKeys[a * keyCount], &FKeys[a * keyCount] + keyCount, &FKeys[b * keyCount],
                                        &FKeys[b * keyCount] + keyCount);
  });
  FByRowId.reserve(count);
}

std::string TKeyedRowScan::Statement(const std::string &table, const std::vector<std::string> &columns,
                                     const std::vector<std::string> &keyColumns) {
  std::string sql = "UPDATE " + table + " SET ";
  for (size_t c = 0; c < columns.size(); ++c)
    sql += (c ? ", " : "") + columns[c] + " = " + ValueFunction + "(rowid, " + std::to_string(c) + ")";
  sql += std::string(" WHERE ") + FoundFunction + "(rowid";
  for (const std::string &key : keyColumns)
    sql += ", " + key;
  return sql + ")";
}

bool TKeyedRowScan::KeyLess(size_t row, const std::int64_t *key) const {
  const std::int64_t *own = &FKeys[row * FKeyCount];
  return std::lexicographical_compare(own, own + FKeyCount, key, key + FKeyCount);
}

bool TKeyedRowScan::KeyEquals(size_t row, const std::int64_t *key) const {
  return std::equal(key, key + FKeyCount, &FKeys[row * FKeyCount]);
}

// Whether the caller has values for the table row's key; the row's id then stands for the
// last row given with that key (a key given twice is written with its last values).
void TKeyedRowScan::Found(sqlite3_context *context, int argc, sqlite3_value **argv) {
  TKeyedRowScan *scan = RunningScan;
  if (!scan || size_t(argc) != scan->FKeyCount + 1) {
    sqlite3_result_error(context, "keyed rows asked outside their write", -1);
    return;
  }
  std::int64_t key[MostKeyFields];
  for (size_t k = 0; k < scan->FKeyCount; ++k) {
    if (sqlite3_value_type(argv[k + 1]) != SQLITE_INTEGER) {
      sqlite3_result_int(context, 0);
      return;
    }
    key[k] = sqlite3_value_int64(argv[k + 1]);
  }
  const std::vector<std::uint32_t> &order = scan->FOrder;
  // The table is mostly met in the order of its keys: the row after the last found comes first.
  size_t at = scan->FNext;
  if (at >= order.size() || !scan->KeyEquals(order[at], key))
    at = size_t(std::lower_bound(order.begin(), order.end(), key,
                                 [&](std::uint32_t row, const std::int64_t *k) { return scan->KeyLess(row, k); }) -
                order.begin());
  size_t end = at;
  while (end < order.size() && scan->KeyEquals(order[end], key))
    scan->FWritten[order[end++]] = 1;
  if (end == at) {
    sqlite3_result_int(context, 0);
    return;
  }
  scan->FNext = end;
  scan->FByRowId[sqlite3_value_int64(argv[0])] = order[end - 1];
  sqlite3_result_int(context, 1);
}

const std::vector<TSqlValue> &TKeyedRowScan::RowOf(std::int64_t rowId) {
  if (FRow != SIZE_MAX && rowId == FRowId)
    return FValues;
  const auto found = FByRowId.find(rowId);
  if (found == FByRowId.end())
    throw EDBEngineError(TDBErrorKind::State, FTableName, QStringLiteral("A keyed row was written before it was found"));
  FRowId = rowId;
  if (found->second != FRow) {
    FRow = SIZE_MAX;
    FValues.clear();
    FFill(found->second, FValues);
    CheckWidth(FValues);
    FRow = found->second;
  }
  return FValues;
}

void TKeyedRowScan::Value(sqlite3_context *context, int argc, sqlite3_value **argv) {
  TKeyedRowScan *scan = RunningScan;
  if (!scan || argc != 2) {
    sqlite3_result_error(context, "keyed rows asked outside their write", -1);
    return;
  }
  try {
    const std::vector<TSqlValue> &row = scan->RowOf(sqlite3_value_int64(argv[0]));
    const std::int64_t column = sqlite3_value_int64(argv[1]);
    if (column < 0 || size_t(column) >= scan->FValueCount) {
      sqlite3_result_error(context, "no such value in a keyed row", -1);
      return;
    }
    ResultValue(context, row[size_t(column)]);
  } catch (...) {
    // The engine cannot pass an exception on: the statement fails and Run raises this one.
    scan->FFailure = std::current_exception();
    sqlite3_result_error(context, "a keyed row could not be made", -1);
  }
}

std::vector<char> TKeyedRowScan::Run(TSqliteConnection &conn, const std::string &sql) {
  conn.InstallOnce(FoundFunction, &Install);
  sqlite3_stmt *update = conn.Prepare(sql);
  TKeyedRowScan *outer = RunningScan;
  RunningScan = this;
  try {
    conn.Run(update);
  } catch (...) {
    RunningScan = outer;
    if (FFailure)
      std::rethrow_exception(FFailure);
    throw;
  }
  RunningScan = outer;
  return std::move(FWritten);
}

void TKeyedRowScan::Install(sqlite3 *db) {
  // Not for triggers or views: the functions serve the statement of the write alone.
  const int flags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
  sqlite3_create_function_v2(db, FoundFunction, -1, flags, nullptr, &Found, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, ValueFunction, 2, flags, nullptr, &Value, nullptr, nullptr, nullptr);
}
