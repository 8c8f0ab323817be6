#pragma once

#include "platform/tables/DataSet.h"
#include "platform/tables/Query.h"
#include "platform/tables/SqlValue.h"

#include <QString>
#include <vector>

// A few rows held in memory and read as a query's result is read: the rows a reader takes out
// of a longer forward-only pass (the rows of one key) to go through them more than once,
// count them or keep them beside the pass's next row. The values are those the pass read,
// kind for kind. Read only.
class TRowBuffer : public TDataSet {
public:
  explicit TRowBuffer(QString displayName = QStringLiteral("rows"));
  ~TRowBuffer() override;

  // No rows, with the fields of the layout; the buffer is open. Fields a caller holds stay
  // valid when the layout is the one the buffer had.
  void Reset(const std::vector<TFieldDef> &defs);
  // No rows, the fields kept.
  void Clear();
  // A row of values, one per field, at the end; the cursor stays where it is.
  void Append(std::vector<TSqlValue> row);
  // The current row of another buffer of the same layout, at the end.
  void AppendCurrentOf(const TRowBuffer &source);
  // The rows in the order of the field's values as SQL orders them (nulls, numbers, texts,
  // blobs), rows of equal values in the order they had; the cursor on the first.
  void SortBy(const QString &field);

  // Opening keeps the rows; closing drops them.
  void Open() override;
  void Close() override;
  void First() override;
  void Last() override;
  void Next() override;
  void Prior() override;
  int RecordCount() override;
  QString DisplayName() const override;

protected:
  const TSqlValue &CellValue(int field) override;
  void SetCellValue(int field, TSqlValue value) override;
  void StreamRows(const std::function<void(sqlite3_stmt *)> &visit) override;

private:
  QString FDisplayName;
  std::vector<std::vector<TSqlValue>> FRows;
  int FPos = -1;
};

// A query whose current row a row buffer takes a copy of, as the query holds it: a forward-only
// pass hands on the rows of each key while it goes on to the next.
class TRowCopyingQuery : public TQuery {
public:
  using TQuery::TQuery;
  // The current row's values at the end of the buffer, which has the query's layout (Reset
  // with its FieldDefs); a buffer of another width raises.
  void AppendCurrentTo(TRowBuffer &rows);
  // The values of the current row's columns first to first + count - 1 at the end of the
  // buffer, which has the layout of those columns (Reset with FieldDefsOf); a pass can hand
  // one row's columns on to more than one buffer. A forward-only pass copies the columns at
  // this row only.
  void AppendCurrentTo(TRowBuffer &rows, int first, int count);
  std::vector<TFieldDef> FieldDefsOf(int first, int count) const;
};
