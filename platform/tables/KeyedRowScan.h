#pragma once

#include "platform/tables/SqlValue.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
class TSqliteConnection;

// The error of a row given without the fields named and the table's key.
extern const QString KeyedRowWidthError;

// Rows of many keys written in one pass over a table: one UPDATE whose condition asks, row by
// row of the table, whether the caller has values for the row's key, and whose assignments
// take those values. A statement per row costs a statement run and a key seek each; on a
// block of thousands of rows that is twice the table's own writing.
//
// The keys must all be whole numbers (the caller writes row by row otherwise). The rows are
// asked of fill twice: once for their keys, and again, one at a time, while the statement
// writes them.
class TKeyedRowScan {
public:
  using TFill = std::function<void(size_t, std::vector<TSqlValue> &)>;

  // fill(i, row) gives row i of count: valueCount values, then keyCount key values.
  // tableName names the table in the errors raised.
  TKeyedRowScan(const QString &tableName, size_t count, size_t valueCount, size_t keyCount, const TFill &fill);
  // False when a key value is not a whole number: the rows are then to be written one by one.
  bool Usable() const { return FUsable; }
  // The statement for table (its columns quoted): values into columns, keys from keyColumns.
  static std::string Statement(const std::string &table, const std::vector<std::string> &columns,
                               const std::vector<std::string> &keyColumns);
  // Runs the statement prepared from Statement; raises what fill raised, or the engine's error.
  // Returns, row by row, whether the table had the row of its key.
  std::vector<char> Run(TSqliteConnection &conn, const std::string &sql);

  // The statement's functions, installed on a connection before its first pass.
  static void Install(sqlite3 *db);

private:
  static void Found(struct sqlite3_context *context, int argc, struct sqlite3_value **argv);
  static void Value(struct sqlite3_context *context, int argc, struct sqlite3_value **argv);
  bool KeyLess(size_t row, const std::int64_t *key) const;
  bool KeyEquals(size_t row, const std::int64_t *key) const;
  const std::vector<TSqlValue> &RowOf(std::int64_t rowId);
  void CheckWidth(const std::vector<TSqlValue> &row) const;

  QString FTableName;
  size_t FValueCount, FKeyCount;
  const TFill &FFill;
  bool FUsable = true;
  std::vector<std::int64_t> FKeys;   // count × keyCount
  std::vector<std::uint32_t> FOrder; // the rows by key; equal keys in the order given
  size_t FNext = 0;                  // where in FOrder the last row found was followed
  std::vector<char> FWritten;
  std::unordered_map<std::int64_t, std::uint32_t> FByRowId;
  std::int64_t FRowId = 0;
  size_t FRow = SIZE_MAX;
  std::vector<TSqlValue> FValues;
  std::exception_ptr FFailure;
};
