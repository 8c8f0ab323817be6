#include "harmonics/studies/G54LimitTables.h"

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"

TTableSchema G54TableHeaderSchema() {
  TTableSchema s;
  s.Fields = {{QStringLiteral("TableID"), TFieldType::ftInteger, 0, true},
              {QStringLiteral("Description"), TFieldType::ftString, 80, false}};
  s.KeyFieldCount = 1;
  return s;
}

TTableSchema G54TableDataSchema() {
  TTableSchema s;
  s.Fields = {{QStringLiteral("TableID"), TFieldType::ftInteger, 0, true},
              {QStringLiteral("RowNo"), TFieldType::ftInteger, 0, true},
              {QStringLiteral("OrderMagnitude"), TFieldType::ftString, 10, false},
              {QStringLiteral("Limit1"), TFieldType::ftFloat, 0, false},
              {QStringLiteral("Limit2"), TFieldType::ftFloat, 0, false}};
  s.KeyFieldCount = 2;
  return s;
}

std::vector<TG54LimitRow> ReadG54LimitTable(const QString &folder, int tableId) {
  const TDatabase db(folder);
  TTable header(db, QLatin1String(G54TableHeaderName));
  if (!header.Exists())
    throw EG54LimitTables(QStringLiteral("Unable to locate table header record"));
  header.SetReadOnly(true);
  header.Open();
  if (!header.FindKey({tableId}))
    throw EG54LimitTables(QStringLiteral("Unable to locate table header record"));
  TTable data(db, QLatin1String(G54TableDataName));
  data.SetReadOnly(true);
  data.Open();
  data.SetRange({tableId}, {tableId});
  std::vector<TG54LimitRow> rows;
  for (data.First(); !data.Eof(); data.Next())
    rows.push_back({data.FieldByName(QStringLiteral("OrderMagnitude")).AsString().trimmed(),
                    data.FieldByName(QStringLiteral("Limit1")).AsFloat(),
                    data.FieldByName(QStringLiteral("Limit2")).AsFloat()});
  return rows;
}

void WriteG54LimitTable(const QString &folder, int tableId, const QString &description,
                        const std::vector<TG54LimitRow> &rows) {
  const TDatabase db(folder);
  TTable header(db, QLatin1String(G54TableHeaderName));
  if (!header.Exists())
    db.CreateTable(QLatin1String(G54TableHeaderName), G54TableHeaderSchema());
  TTable data(db, QLatin1String(G54TableDataName));
  if (!data.Exists())
    db.CreateTable(QLatin1String(G54TableDataName), G54TableDataSchema());
  header.Open();
  if (!header.FindKey({tableId})) {
    header.Append();
    header.FieldByName(QStringLiteral("TableID")).SetAsInteger(tableId);
  } else {
    header.Edit();
  }
  header.FieldByName(QStringLiteral("Description")).SetAsString(description);
  header.Post();
  data.Open();
  data.SetRange({tableId}, {tableId});
  for (data.First(); !data.Eof();)
    data.Delete();
  data.CancelRange();
  int rowNo = 0;
  for (const TG54LimitRow &row : rows) {
    data.Append();
    data.FieldByName(QStringLiteral("TableID")).SetAsInteger(tableId);
    data.FieldByName(QStringLiteral("RowNo")).SetAsInteger(++rowNo);
    data.FieldByName(QStringLiteral("OrderMagnitude")).SetAsString(row.OrderMagnitude);
    data.FieldByName(QStringLiteral("Limit1")).SetAsFloat(row.Limit1);
    data.FieldByName(QStringLiteral("Limit2")).SetAsFloat(row.Limit2);
    data.Post();
  }
}
