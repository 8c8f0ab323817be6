#include "harmonics/studies/G54LimitTables.h"

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>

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

namespace {

constexpr int VoltageTables[] = {2, 3, 4, 5};
constexpr int CurrentTables[] = {7, 12};

bool IsVoltageTable(int id) { return std::find(std::begin(VoltageTables), std::end(VoltageTables), id) != std::end(VoltageTables); }
bool IsCurrentTable(int id) { return std::find(std::begin(CurrentTables), std::end(CurrentTables), id) != std::end(CurrentTables); }

// The order text row r of a table must carry: a voltage table starts with its THD.
QString ExpectedOrder(int tableId, size_t r) {
  if (IsVoltageTable(tableId))
    return r == 0 ? QStringLiteral("THD") : QString::number(r + 1);
  return QString::number(r + 2);
}

size_t ExpectedRowCount(int tableId) { return IsVoltageTable(tableId) ? 50 : 49; }

// The stage 2 current limits have a second column, for 22 kV.
qsizetype LimitColumnCount(int tableId) { return tableId == 12 ? 2 : 1; }

[[noreturn]] void SourceError(int line, const QString &what) {
  throw EG54LimitTables(QStringLiteral("Limit tables, line %1: %2").arg(line).arg(what));
}

double LimitValue(const QString &text, int line) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < 0)
    SourceError(line, QStringLiteral("\"%1\" is not a limit").arg(text));
  return value;
}

void CheckComplete(const TG54LimitTableSource &table, int line) {
  if (table.Rows.size() != ExpectedRowCount(table.TableId))
    SourceError(line, QStringLiteral("table %1 has %2 rows, %3 expected")
                          .arg(table.TableId)
                          .arg(table.Rows.size())
                          .arg(ExpectedRowCount(table.TableId)));
}

} // namespace

std::vector<TG54LimitTableSource> ParseG54LimitSource(const QString &text) {
  std::vector<TG54LimitTableSource> tables;
  std::set<int> seen;
  int lineNumber = 0;
  for (const QString &raw : text.split(QLatin1Char('\n'))) {
    ++lineNumber;
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields[0] == QLatin1String("TABLE")) {
      if (!tables.empty())
        CheckComplete(tables.back(), lineNumber);
      bool ok = false;
      const int id = fields.value(1).toInt(&ok);
      if (!ok || !(IsVoltageTable(id) || IsCurrentTable(id)))
        SourceError(lineNumber, QStringLiteral("\"%1\" is not a limit table's identity").arg(fields.value(1)));
      if (!seen.insert(id).second)
        SourceError(lineNumber, QStringLiteral("table %1 is given twice").arg(id));
      tables.push_back({id, fields.value(2).trimmed(), {}});
      continue;
    }
    if (tables.empty())
      SourceError(lineNumber, QStringLiteral("a row before its TABLE line"));
    TG54LimitTableSource &table = tables.back();
    if (fields.size() != LimitColumnCount(table.TableId) + 1)
      SourceError(lineNumber, LimitColumnCount(table.TableId) == 2
                                  ? QStringLiteral("the order and the limits below and at 22 kV expected, tab-separated")
                                  : QStringLiteral("the order, a tab and the limit expected"));
    const QString expected = ExpectedOrder(table.TableId, table.Rows.size());
    if (table.Rows.size() >= ExpectedRowCount(table.TableId) || fields[0].trimmed() != expected)
      SourceError(lineNumber, QStringLiteral("table %1: \"%2\" where the row of %3 belongs")
                                  .arg(table.TableId)
                                  .arg(fields[0].trimmed(), table.Rows.size() < ExpectedRowCount(table.TableId)
                                                                ? expected
                                                                : QStringLiteral("no further order")));
    const double limit1 = LimitValue(fields[1], lineNumber);
    const double limit2 = fields.size() == 3 ? LimitValue(fields[2], lineNumber) : 0;
    table.Rows.push_back({expected, limit1, limit2});
  }
  if (!tables.empty())
    CheckComplete(tables.back(), lineNumber);
  return tables;
}

void WriteG54LimitTables(const QString &sourcePath, const QString &folder) {
  QFile source(sourcePath);
  if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
    throw EG54LimitTables(QStringLiteral("Cannot read %1: %2").arg(sourcePath, source.errorString()));
  const std::vector<TG54LimitTableSource> tables = ParseG54LimitSource(QString::fromUtf8(source.readAll()));
  const TDatabase db(folder);
  for (const char *name : {G54TableHeaderName, G54TableDataName})
    if (db.TableExists(QLatin1String(name)))
      db.DeleteTable(QLatin1String(name));
  for (const TG54LimitTableSource &table : tables)
    WriteG54LimitTable(folder, table.TableId, table.Description, table.Rows);
}
