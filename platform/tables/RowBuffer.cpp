/*
 * Keeps rows of values in memory behind the same cursor interface as a query, and lets a query
 * copy its current row, whole or in part, into such a buffer. Reset sets the field layout that
 * Append then holds each row to, so it comes before the first row. Rows can be added and sorted
 * but not edited in place, and the cursor flags follow the query's rule that both are true only
 * when there is no row.
 */
#include "platform/tables/RowBuffer.h"

#include "platform/tables/DBEngineError.h"
#include "platform/tables/Field.h"

#include <algorithm>
#include <cstring>

namespace {

// The storage classes in the order SQL sorts them.
int SortClass(const TSqlValue &v) {
  switch (v.Kind) {
  case TSqlValue::vkNull:
    return 0;
  case TSqlValue::vkInteger:
  case TSqlValue::vkReal:
    return 1;
  case TSqlValue::vkText:
    return 2;
  case TSqlValue::vkBlob:
    return 3;
  }
  return 0;
}

// As SQL's ORDER BY compares two values: numbers by value, texts (binary collation) and blobs
// by their bytes.
bool SortsBefore(const TSqlValue &a, const TSqlValue &b) {
  // Values of different classes are ordered by class alone: nulls first, then numbers, texts and
  // blobs.
  const int ca = SortClass(a), cb = SortClass(b);
  if (ca != cb)
    return ca < cb;
  if (ca == 1) {
    if (a.Kind == TSqlValue::vkInteger && b.Kind == TSqlValue::vkInteger)
      return a.Int < b.Int;
    // An integer is compared with a real as a double; two integers were compared exactly above.
    const double x = a.Kind == TSqlValue::vkInteger ? double(a.Int) : a.Real;
    const double y = b.Kind == TSqlValue::vkInteger ? double(b.Int) : b.Real;
    return x < y;
  }
  if (ca == 0)
    return false;
  // When the shared bytes are equal the shorter value comes first: AB and ABC agree on 2 bytes,
  // and 2 < 3 puts AB before ABC.
  const int common = std::memcmp(a.Bytes.constData(), b.Bytes.constData(), size_t(std::min(a.Bytes.size(), b.Bytes.size())));
  return common != 0 ? common < 0 : a.Bytes.size() < b.Bytes.size();
}

} // namespace

TRowBuffer::TRowBuffer(QString displayName) : FDisplayName(std::move(displayName)) {}

TRowBuffer::~TRowBuffer() = default;

void TRowBuffer::Reset(const std::vector<TFieldDef> &defs) {
  SetFieldLayout(defs);
  Clear();
}

void TRowBuffer::Clear() {
  FRows.clear();
  FState = TDataSetState::dsBrowse;
  First();
}

// The row must have one value for each field, as cells are later read by field index. Only the
// first row moves the cursor; later ones leave it where it stands.
void TRowBuffer::Append(std::vector<TSqlValue> row) {
  if (int(row.size()) != FieldCount())
    Raise(TDBErrorKind::Other, QStringLiteral("A row of %1 values for %2 fields").arg(row.size()).arg(FieldCount()));
  const bool wasEmpty = FRows.empty();
  FRows.push_back(std::move(row));
  if (wasEmpty)
    First();
}

void TRowBuffer::AppendCurrentOf(const TRowBuffer &source) {
  if (source.FPos < 0 || source.FPos >= int(source.FRows.size()))
    Raise(TDBErrorKind::State, QStringLiteral("The rows of ") + source.FDisplayName + QStringLiteral(" have no current row"));
  // Append takes its row by value, so the copy is made before FRows grows and source may be this
  // same buffer.
  Append(source.FRows[size_t(source.FPos)]);
}

void TRowBuffer::SortBy(const QString &field) {
  const size_t index = size_t(FieldByName(field).Index());
  // Stable, so rows with equal values keep their order, and sorting by a second field and then by
  // a first one orders by both.
  std::stable_sort(FRows.begin(), FRows.end(), [index](const std::vector<TSqlValue> &a, const std::vector<TSqlValue> &b) {
    return SortsBefore(a[index], b[index]);
  });
  First();
}

void TRowBuffer::Open() {
  if (Active())
    return;
  FState = TDataSetState::dsBrowse;
  First();
}

void TRowBuffer::Close() {
  // Closing drops the rows, so opening again gives an empty buffer that still has its layout.
  FState = TDataSetState::dsInactive;
  FRows.clear();
  FPos = -1;
  FEof = FBof = true;
}

void TRowBuffer::First() {
  FPos = FRows.empty() ? -1 : 0;
  FBof = true;
  FEof = FRows.empty();
}

void TRowBuffer::Last() {
  FPos = int(FRows.size()) - 1;
  FEof = true;
  FBof = FRows.empty();
}

// As a query's result: a step past either end leaves the cursor on its row.
void TRowBuffer::Next() {
  if (FPos + 1 < int(FRows.size())) {
    ++FPos;
    FEof = FBof = false;
  } else {
    FEof = true;
    FBof = FRows.empty();
  }
}

void TRowBuffer::Prior() {
  if (FPos > 0) {
    --FPos;
    FEof = FBof = false;
  } else {
    FBof = true;
    FEof = FRows.empty();
  }
}

int TRowBuffer::RecordCount() { return int(FRows.size()); }

QString TRowBuffer::DisplayName() const { return FDisplayName; }

const TSqlValue &TRowBuffer::CellValue(int field) {
  if (FPos < 0 || FPos >= int(FRows.size()) || field < 0 || field >= int(FRows[size_t(FPos)].size()))
    return NullSqlValue;
  return FRows[size_t(FPos)][size_t(field)];
}

void TRowBuffer::SetCellValue(int, TSqlValue) {
  Raise(TDBErrorKind::ReadOnly, QStringLiteral("Rows held in memory cannot be edited"));
}

void TRowBuffer::StreamRows(const std::function<void(sqlite3_stmt *)> &) {
  Raise(TDBErrorKind::Other, QStringLiteral("Rows held in memory have no statement to move them by"));
}

void TRowCopyingQuery::AppendCurrentTo(TRowBuffer &rows) {
  // Both flags are true only without a row; past the end the last row is still current and can be
  // copied.
  if (Eof() && Bof())
    Raise(TDBErrorKind::State, QStringLiteral("The query has no current row"));
  rows.Append(CurrentValues());
}

void TRowCopyingQuery::AppendCurrentTo(TRowBuffer &rows, int first, int count) {
  if (Eof() && Bof())
    Raise(TDBErrorKind::State, QStringLiteral("The query has no current row"));
  std::vector<TSqlValue> values;
  // A negative count would become a huge size here; it is taken as 0 and then refused by
  // AppendCurrentValues.
  values.reserve(size_t(std::max(count, 0)));
  AppendCurrentValues(first, count, values);
  rows.Append(std::move(values));
}

// Gives the layout for a buffer that takes the same first and count from AppendCurrentTo, so that
// Append finds the widths equal.
std::vector<TFieldDef> TRowCopyingQuery::FieldDefsOf(int first, int count) const {
  const std::vector<TFieldDef> &defs = FieldDefs();
  if (first < 0 || count < 0 || size_t(first) + size_t(count) > defs.size())
    Raise(TDBErrorKind::Other, QStringLiteral("Columns %1 to %2 of a layout of %3").arg(first).arg(first + count - 1).arg(defs.size()));
  return std::vector<TFieldDef>(defs.begin() + first, defs.begin() + first + count);
}
