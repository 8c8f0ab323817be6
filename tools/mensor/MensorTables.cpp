#include "tools/mensor/MensorTables.h"

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/Transaction.h"

#include <QDir>

#include <algorithm>

namespace {

TFieldDef Integer(const char *AName) { return {QLatin1String(AName), TFieldType::ftInteger}; }
TFieldDef Real(const char *AName) { return {QLatin1String(AName), TFieldType::ftFloat}; }
TFieldDef Name() { return {QStringLiteral("Name"), TFieldType::ftString, MensorNameWidth}; }

TTableSchema ConversionSchema(const char *AFrom, const char *ATo) {
  return {{Integer("IdNumber"), Real("Factor"), Real("Offset"), Integer(AFrom), Integer(ATo)}, 1, {}};
}

// The names of a conversion table's unit fields.
struct TConversionFields {
  const char *From;
  const char *To;
};
constexpr TConversionFields StandardFields{"tblUnit_ID_From", "tblUnit_ID_To"};
constexpr TConversionFields CustomFields{"tblCustomUnit_ID_From", "tblCustomUnit_ID_To"};

TMensorConversion ReadConversion(TTable &ATable, const TConversionFields &AFields) {
  return {ATable.FieldByName(QStringLiteral("IdNumber")).AsInteger(),
          ATable.FieldByName(QStringLiteral("Factor")).AsFloat(), ATable.FieldByName(QStringLiteral("Offset")).AsFloat(),
          ATable.FieldByName(QLatin1String(AFields.From)).AsInteger(),
          ATable.FieldByName(QLatin1String(AFields.To)).AsInteger()};
}

bool Links(const TMensorConversion &AConversion, int A, int B) {
  return (AConversion.From == A || AConversion.From == B) && (AConversion.To == A || AConversion.To == B);
}

// The highest value of the integer field; 0 for an empty table.
int MaxOf(TTable &ATable, const char *AField) {
  int highest = 0;
  ATable.ScanIntegers({QLatin1String(AField)},
                      [&](qint64, const std::vector<int> &v) { highest = std::max(highest, v[0]); });
  return highest;
}

} // namespace

const TTableSchema &CategoryTableSchema() {
  static const TTableSchema schema{{Integer("IDNumber"), Name()}, 1, {}};
  return schema;
}

const TTableSchema &UnitTableSchema() {
  static const TTableSchema schema{{Integer("IDNumber"), Name(), Integer("Category")}, 1, {}};
  return schema;
}

const TTableSchema &ConversionTableSchema() {
  static const TTableSchema schema = ConversionSchema(StandardFields.From, StandardFields.To);
  return schema;
}

const TTableSchema &CustomUnitTableSchema() {
  static const TTableSchema schema{{Integer("IDNumber"), Name(), Integer("tblCategory")}, 1, {}};
  return schema;
}

const TTableSchema &CustomConversionTableSchema() {
  static const TTableSchema schema = ConversionSchema(CustomFields.From, CustomFields.To);
  return schema;
}

TMensorConversion DirectedConversion(const TMensorConversion &AStored, int AFrom) {
  if (AStored.From == AFrom)
    return AStored;
  return {AStored.Id, 1 / AStored.Factor, -AStored.Offset / AStored.Factor, AStored.To, AStored.From};
}

TMensorTables::TMensorTables(QString AInstallationFolder, QString AUserFolder)
    : FInstallationFolder(std::move(AInstallationFolder)), FUserFolder(std::move(AUserFolder)) {}

QString TMensorTables::UserTable(const char *AName) const {
  const TDatabase user(FUserFolder);
  const QString name = QLatin1String(AName);
  if (!user.TableExists(name)) {
    QDir().mkpath(FUserFolder);
    user.CreateTableFromTemplate(name, TDatabase(FInstallationFolder).TablePath(name), false);
  }
  return name;
}

QStringList TMensorTables::Categories() const {
  QStringList names;
  TTable table{TDatabase(FInstallationFolder), QLatin1String(CategoryTableName)};
  table.SetReadOnly(true);
  table.Open();
  for (table.First(); !table.Eof(); table.Next())
    names << table.FieldByName(QStringLiteral("Name")).AsString();
  return names;
}

std::vector<TMensorUnit> TMensorTables::Units(int ACategoryPosition) const {
  const bool custom = ACategoryPosition == CustomCategoryPosition;
  TTable table(custom ? TDatabase(FUserFolder) : TDatabase(FInstallationFolder),
               custom ? UserTable(CustomUnitTableName) : QLatin1String(UnitTableName));
  table.SetReadOnly(true);
  table.Open();
  std::vector<TMensorUnit> units;
  for (table.First(); !table.Eof(); table.Next())
    // The category is the third column, whatever its name.
    if (custom || table.Fields(2).AsInteger() == ACategoryPosition + 1)
      units.push_back({table.FieldByName(QStringLiteral("IDNumber")).AsInteger(),
                       table.FieldByName(QStringLiteral("Name")).AsString()});
  return units;
}

std::optional<TMensorConversion> TMensorTables::FindConversion(int ACategoryPosition, int A, int B) const {
  const bool custom = ACategoryPosition == CustomCategoryPosition;
  TTable table(custom ? TDatabase(FUserFolder) : TDatabase(FInstallationFolder),
               custom ? UserTable(CustomConversionTableName) : QLatin1String(ConversionTableName));
  table.SetReadOnly(true);
  table.Open();
  for (table.First(); !table.Eof(); table.Next()) {
    const TMensorConversion row = ReadConversion(table, custom ? CustomFields : StandardFields);
    if (Links(row, A, B) && row.Factor != 0)
      return row;
  }
  return std::nullopt;
}

int TMensorTables::LookupUnitId(const QString &AName) const {
  int id = 0;
  for (const TMensorUnit &unit : CustomUnits())
    if (unit.Name.compare(AName, Qt::CaseInsensitive) == 0)
      id = unit.Id;
  return id;
}

bool TMensorTables::NameExists(const QString &AName, int AExceptId) const {
  const std::vector<TMensorUnit> units = CustomUnits();
  return std::any_of(units.begin(), units.end(), [&](const TMensorUnit &unit) {
    return unit.Id != AExceptId && unit.Name.compare(AName, Qt::CaseInsensitive) == 0;
  });
}

int TMensorTables::GetMaxUnitId() const {
  TTable table(TDatabase(FUserFolder), UserTable(CustomUnitTableName));
  table.SetReadOnly(true);
  table.Open();
  return MaxOf(table, "IDNumber");
}

int TMensorTables::AppendUnit(const QString &AName) {
  TTable table(TDatabase(FUserFolder), UserTable(CustomUnitTableName));
  table.Open();
  const int id = MaxOf(table, "IDNumber") + 1;
  table.Append();
  table.FieldByName(QStringLiteral("IDNumber")).SetAsInteger(id);
  table.FieldByName(QStringLiteral("Name")).SetAsString(AName);
  table.FieldByName(QStringLiteral("tblCategory")).SetAsInteger(CustomCategoryPosition + 1);
  table.Post();
  return id;
}

void TMensorTables::RenameUnit(int AId, const QString &AName) {
  TTable table(TDatabase(FUserFolder), UserTable(CustomUnitTableName));
  table.Open();
  if (!table.FindKey({AId}))
    throw EMensorTables(QStringLiteral("The custom unit %1 no longer exists.").arg(AId));
  table.Edit();
  table.FieldByName(QStringLiteral("Name")).SetAsString(AName);
  table.Post();
}

int TMensorTables::AppendConversion(int AFrom, int ATo, double AFactor, double AOffset) {
  TTable table(TDatabase(FUserFolder), UserTable(CustomConversionTableName));
  table.Open();
  const int id = MaxOf(table, "IdNumber") + 1;
  table.Append();
  table.FieldByName(QStringLiteral("IdNumber")).SetAsInteger(id);
  table.FieldByName(QStringLiteral("Factor")).SetAsFloat(AFactor);
  table.FieldByName(QStringLiteral("Offset")).SetAsFloat(AOffset);
  table.FieldByName(QLatin1String(CustomFields.From)).SetAsInteger(AFrom);
  table.FieldByName(QLatin1String(CustomFields.To)).SetAsInteger(ATo);
  table.Post();
  return id;
}

void TMensorTables::UpdateConversion(int AFrom, int ATo, double AFactor, double AOffset) {
  if (AFactor == 0)
    throw EMensorTables(QStringLiteral("A conversion cannot have a factor of 0."));
  TTable table(TDatabase(FUserFolder), UserTable(CustomConversionTableName));
  table.Open();
  TTransaction transaction(table);
  const TMensorConversion typed{0, AFactor, AOffset, AFrom, ATo};
  for (table.First(); !table.Eof(); table.Next()) {
    const TMensorConversion row = ReadConversion(table, CustomFields);
    if (!Links(row, AFrom, ATo))
      continue;
    const TMensorConversion stored = DirectedConversion(typed, row.From);
    table.Edit();
    table.FieldByName(QStringLiteral("Factor")).SetAsFloat(stored.Factor);
    table.FieldByName(QStringLiteral("Offset")).SetAsFloat(stored.Offset);
    table.Post();
  }
  transaction.Commit();
}

void TMensorTables::DeleteUnit(int AId) {
  const TDatabase user(FUserFolder);
  TTable units(user, UserTable(CustomUnitTableName));
  TTable conversions(user, UserTable(CustomConversionTableName));
  units.Open();
  conversions.Open();
  TTransaction transaction({&units, &conversions});
  std::vector<qint64> rows;
  conversions.ScanIntegers({QLatin1String(CustomFields.From), QLatin1String(CustomFields.To)},
                           [&](qint64 bookmark, const std::vector<int> &v) {
                             if (v[0] == AId || v[1] == AId)
                               rows.push_back(bookmark);
                           });
  if (!rows.empty())
    conversions.DeleteBookmarks(rows);
  if (units.FindKey({AId}))
    units.Delete();
  transaction.Commit();
}
