#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

struct sqlite3_stmt;
struct sqlite3_value;
struct sqlite3_context;
class QString;
class QVariant;

// One stored value as the file holds it. Rows are kept in this form between the file
// and the typed field access, so walking a table copies bytes once and converts only
// what a caller reads. Text is held as UTF-8.
struct TSqlValue {
  enum TKind : std::uint8_t { vkNull, vkInteger, vkReal, vkText, vkBlob };
  TKind Kind = vkNull;
  std::int64_t Int = 0;
  double Real = 0;
  QByteArray Bytes; // Text (UTF-8) or Blob

  bool IsNull() const { return Kind == vkNull; }
  static TSqlValue FromInt(std::int64_t v);
  static TSqlValue FromReal(double v);
  static TSqlValue FromText(const QString &s);
  static TSqlValue FromBlob(const QByteArray &b);
  // Dates travel as ISO texts ("yyyy-MM-dd", "HH:mm:ss.zzz", both joined by a blank).
  static TSqlValue FromVariant(const QVariant &v);

  // Exact equality of kind and content; used to compare key values.
  bool operator==(const TSqlValue &other) const;
};

// The value of a missing cell or parameter, shared by every cursor and query.
extern const TSqlValue NullSqlValue;

// A stored value seen where it lies (a cell, a column of a stepped statement), so that it is
// looked at, logged or bound without its bytes being copied first.
struct TSqlValueView {
  TSqlValue::TKind Kind = TSqlValue::vkNull;
  std::int64_t Int = 0;
  double Real = 0;
  const char *Bytes = nullptr; // Text (UTF-8) or Blob
  std::uint32_t Size = 0;
};
TSqlValueView ViewOf(const TSqlValue &v);
inline TSqlValueView ViewOf(const TSqlValueView &v) { return v; }
// The value a view shows, its bytes copied.
TSqlValue CopyOf(const TSqlValueView &v);

// A stored value read as a field reads it. A text is UTF-8, a blob one character a byte; as a
// number NULL is 0 and a text or blob must hold one between blanks (false when it does not);
// a real read as a whole number is rounded to the nearest.
QString TextOfValue(const TSqlValueView &v);
bool RealOfValue(const TSqlValueView &v, double &real);
bool IntegerOfValue(const TSqlValueView &v, std::int64_t &integer);

// A value where the engine holds it (a column, a row image of the pre-update hook), valid
// until the engine moves on.
TSqlValueView ValueView(sqlite3_value *value);
// Reads column i of the current row of a stepped statement.
TSqlValue ColumnValue(sqlite3_stmt *stmt, int i);
// Column i of the current row of a stepped statement, valid until the statement moves on.
TSqlValueView ColumnView(sqlite3_stmt *stmt, int i);
// Columns first to first + count - 1 of the current row, likewise: a whole row in one call.
void ColumnViews(sqlite3_stmt *stmt, int first, TSqlValueView *views, size_t count);
// Binds a value to parameter i (1-based) of a statement.
void BindValue(sqlite3_stmt *stmt, int i, const TSqlValue &v);
// Makes the value the result of a function or a virtual table's column, its bytes copied.
void ResultValue(sqlite3_context *context, const TSqlValue &v);
// Binds a view whose bytes stay where they are until the statement has been stepped; an empty
// text or blob is bound as one, not as NULL.
void BindView(sqlite3_stmt *stmt, int i, const TSqlValueView &v);
