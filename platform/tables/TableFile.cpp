#include "platform/tables/TableFile.h"

#include "platform/tables/DBEngineError.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/SqliteConnection.h"
#include "platform/tables/TableNames.h"

#include <QFile>
#include <QRegularExpression>
#include <array>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TTypeInfo {
  TFieldType Type;
  const char *Name;
  const char *SqlType;
};

// The stored name of each type, and the column affinity that makes SQLite keep the
// values in the form the typed accessors expect.
constexpr std::array<TTypeInfo, 12> TypeTable{{
    {TFieldType::ftString, "String", "TEXT"},
    {TFieldType::ftSmallint, "Smallint", "INTEGER"},
    {TFieldType::ftInteger, "Integer", "INTEGER"},
    {TFieldType::ftAutoInc, "AutoInc", "INTEGER"},
    {TFieldType::ftFloat, "Float", "REAL"},
    {TFieldType::ftCurrency, "Currency", "REAL"},
    {TFieldType::ftBoolean, "Boolean", "INTEGER"},
    {TFieldType::ftDate, "Date", "TEXT"},
    {TFieldType::ftTime, "Time", "TEXT"},
    {TFieldType::ftDateTime, "DateTime", "TEXT"},
    {TFieldType::ftMemo, "Memo", "TEXT"},
    {TFieldType::ftBlob, "Blob", "BLOB"},
}};

const TTypeInfo &InfoOf(TFieldType type) {
  for (const auto &info : TypeTable)
    if (info.Type == type)
      return info;
  return TypeTable[0];
}

std::string Qualified(const std::string &schemaName, const char *table) {
  return SqlIdentifierUtf8(QString::fromStdString(schemaName)) + "." + table;
}

std::string IndexColumns(const TTableSchema &schema, const TIndexDef &index) {
  std::string s;
  for (const QString &f : index.Fields) {
    if (!s.empty())
      s += ", ";
    s += SqlIdentifierUtf8(schema.Fields[FieldIndexOf(schema, f)].Name);
    if (index.CaseInsensitive)
      s += " COLLATE NOCASE";
    if (index.Descending)
      s += " DESC";
  }
  return s;
}

std::string CreateIndexSql(const TTableSchema &schema, const TIndexDef &index, const std::string &schemaName) {
  return std::string(index.Unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
         SqlIdentifierUtf8(QString::fromStdString(schemaName)) + "." + SqlIdentifierUtf8("ix_" + index.Name) +
         " ON t(" + IndexColumns(schema, index) + ")";
}

void InsertIndexRow(TSqliteConnection &conn, const TIndexDef &index, const std::string &schemaName) {
  sqlite3_stmt *stmt = conn.Prepare("INSERT INTO " + Qualified(schemaName, "t_indexes") +
                                    "(name, fields, is_unique, nocase, descending) VALUES(?,?,?,?,?)");
  conn.BindAll(stmt, {TSqlValue::FromText(index.Name), TSqlValue::FromText(index.Fields.join(QLatin1Char(';'))),
                      TSqlValue::FromInt(index.Unique), TSqlValue::FromInt(index.CaseInsensitive),
                      TSqlValue::FromInt(index.Descending)});
  conn.Run(stmt);
}

[[noreturn]] void Bad(const QString &tableName, const QString &text) {
  throw EDBEngineError(TDBErrorKind::UnknownName, tableName, text);
}

} // namespace

// Field names may hold hyphens after their first character ("E-MAIL"): every statement
// quotes its identifiers.
bool IsPlainIdentifier(const QString &name) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]{0,63}$"));
  return re.match(name).hasMatch();
}

bool IsTextType(TFieldType type) {
  return type == TFieldType::ftString || type == TFieldType::ftMemo;
}

bool IsBinaryType(TFieldType type) { return type == TFieldType::ftBlob; }

int FieldIndexOf(const TTableSchema &schema, const QString &name) {
  for (size_t i = 0; i < schema.Fields.size(); ++i)
    if (schema.Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

const TIndexDef *FindIndexDef(const TTableSchema &schema, const QString &name) {
  for (const auto &index : schema.Indexes)
    if (index.Name.compare(name, Qt::CaseInsensitive) == 0)
      return &index;
  return nullptr;
}

void ValidateSchema(const TTableSchema &schema, const QString &tableName) {
  if (schema.Fields.empty())
    Bad(tableName, QStringLiteral("A table needs at least one field"));
  for (size_t i = 0; i < schema.Fields.size(); ++i) {
    const TFieldDef &f = schema.Fields[i];
    if (!IsPlainIdentifier(f.Name))
      Bad(tableName, QStringLiteral("Invalid field name: ") + f.Name);
    if (FieldIndexOf(schema, f.Name) != int(i))
      Bad(tableName, QStringLiteral("Duplicate field name: ") + f.Name);
    if (f.Type == TFieldType::ftString && (f.Width < 1 || f.Width > 255))
      Bad(tableName, QStringLiteral("String field needs a width of 1 to 255: ") + f.Name);
  }
  if (schema.KeyFieldCount < 0 || schema.KeyFieldCount > int(schema.Fields.size()))
    Bad(tableName, QStringLiteral("Invalid key field count"));
  for (const auto &index : schema.Indexes) {
    if (!IsPlainIdentifier(index.Name))
      Bad(tableName, QStringLiteral("Invalid index name: ") + index.Name);
    if (FindIndexDef(schema, index.Name) != &index)
      Bad(tableName, QStringLiteral("Duplicate index name: ") + index.Name);
    if (index.Fields.isEmpty())
      Bad(tableName, QStringLiteral("Index without fields: ") + index.Name);
    for (const QString &f : index.Fields)
      if (FieldIndexOf(schema, f) < 0)
        Bad(tableName, QStringLiteral("Index ") + index.Name + QStringLiteral(" names unknown field ") + f);
  }
}

void WriteSchema(TSqliteConnection &conn, const TTableSchema &schema, const std::string &schemaName) {
  std::string columns;
  for (const TFieldDef &f : schema.Fields) {
    if (!columns.empty())
      columns += ", ";
    columns += SqlIdentifierUtf8(f.Name) + " " + InfoOf(f.Type).SqlType;
    if (f.Required)
      columns += " NOT NULL";
    if (f.Type == TFieldType::ftString)
      columns += " CONSTRAINT " + SqlIdentifierUtf8("width_" + f.Name) + " CHECK(length(" + SqlIdentifierUtf8(f.Name) +
                 ") <= " + std::to_string(f.Width) + ")";
  }
  if (schema.KeyFieldCount > 0) {
    columns += ", PRIMARY KEY(";
    for (int i = 0; i < schema.KeyFieldCount; ++i)
      columns += (i ? ", " : "") + SqlIdentifierUtf8(schema.Fields[i].Name);
    columns += ")";
  }
  conn.Exec("CREATE TABLE " + Qualified(schemaName, "t") + "(" + columns + ")");
  conn.Exec("CREATE TABLE " + Qualified(schemaName, "t_fields") +
            "(pos INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, width INTEGER NOT NULL, "
            "required INTEGER NOT NULL, keyfield INTEGER NOT NULL)");
  conn.Exec("CREATE TABLE " + Qualified(schemaName, "t_indexes") +
            "(name TEXT PRIMARY KEY COLLATE NOCASE, fields TEXT NOT NULL, is_unique INTEGER NOT NULL, "
            "nocase INTEGER NOT NULL, descending INTEGER NOT NULL)");
  sqlite3_stmt *stmt = conn.Prepare("INSERT INTO " + Qualified(schemaName, "t_fields") +
                                    "(pos, name, type, width, required, keyfield) VALUES(?,?,?,?,?,?)");
  for (size_t i = 0; i < schema.Fields.size(); ++i) {
    const TFieldDef &f = schema.Fields[i];
    sqlite3_reset(stmt);
    conn.BindAll(stmt, {TSqlValue::FromInt(std::int64_t(i)), TSqlValue::FromText(f.Name),
                        TSqlValue::FromText(QString::fromLatin1(InfoOf(f.Type).Name)),
                        TSqlValue::FromInt(f.Type == TFieldType::ftString ? f.Width : 0),
                        TSqlValue::FromInt(f.Required), TSqlValue::FromInt(int(i) < schema.KeyFieldCount)});
    conn.Run(stmt);
  }
  for (const auto &index : schema.Indexes) {
    conn.Exec(CreateIndexSql(schema, index, schemaName));
    InsertIndexRow(conn, index, schemaName);
  }
}

TTableSchema ReadSchema(TSqliteConnection &conn, const std::string &schemaName) {
  TTableSchema schema;
  const auto damaged = [&conn](const QString &why) {
    return EDBEngineError(TDBErrorKind::Damaged, conn.TableName(), QStringLiteral("Not a valid table file: ") + why);
  };
  sqlite3_stmt *stmt = nullptr;
  try {
    stmt = conn.Prepare("SELECT name, type, width, required, keyfield FROM " +
                        Qualified(schemaName, "t_fields") + " ORDER BY pos");
  } catch (const EDBEngineError &e) {
    if (e.Kind() == TDBErrorKind::Locked)
      throw;
    throw damaged(e.Message());
  }
  {
    TStatementReset reset(stmt);
    bool keys = true;
    while (conn.Step(stmt)) {
      TFieldDef f;
      f.Name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
      const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
      const auto it = std::find_if(TypeTable.begin(), TypeTable.end(),
                                   [&type](const TTypeInfo &info) { return type == info.Name; });
      if (it == TypeTable.end())
        throw damaged(QStringLiteral("unknown field type ") + QString::fromLatin1(type));
      f.Type = it->Type;
      f.Width = sqlite3_column_int(stmt, 2);
      f.Required = sqlite3_column_int(stmt, 3) != 0;
      const bool key = sqlite3_column_int(stmt, 4) != 0;
      if (key && !keys)
        throw damaged(QStringLiteral("key fields out of order"));
      keys = key;
      schema.KeyFieldCount += key ? 1 : 0;
      schema.Fields.push_back(f);
    }
  }
  if (schema.Fields.empty())
    throw damaged(QStringLiteral("no fields"));
  stmt = conn.Prepare("SELECT name, fields, is_unique, nocase, descending FROM " +
                      Qualified(schemaName, "t_indexes") + " ORDER BY rowid");
  TStatementReset reset(stmt);
  while (conn.Step(stmt)) {
    TIndexDef index;
    index.Name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    index.Fields = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)))
                       .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    index.Unique = sqlite3_column_int(stmt, 2) != 0;
    index.CaseInsensitive = sqlite3_column_int(stmt, 3) != 0;
    index.Descending = sqlite3_column_int(stmt, 4) != 0;
    schema.Indexes.push_back(index);
  }
  return schema;
}

void WriteIndex(TSqliteConnection &conn, const TIndexDef &index) {
  TTableSchema schema = ReadSchema(conn);
  schema.Indexes.push_back(index);
  ValidateSchema(schema, conn.TableName());
  conn.Exec(CreateIndexSql(schema, schema.Indexes.back(), "main"));
  InsertIndexRow(conn, schema.Indexes.back(), "main");
}

void DropIndex(TSqliteConnection &conn, const QString &indexName) {
  const TTableSchema schema = ReadSchema(conn);
  const TIndexDef *index = FindIndexDef(schema, indexName);
  if (!index)
    throw EDBEngineError(TDBErrorKind::UnknownName, conn.TableName(), QStringLiteral("Unknown index: ") + indexName);
  conn.Exec("DROP INDEX " + SqlIdentifierUtf8("ix_" + index->Name));
  sqlite3_stmt *stmt = conn.Prepare("DELETE FROM t_indexes WHERE name = ?");
  BindValue(stmt, 1, TSqlValue::FromText(index->Name));
  conn.Run(stmt);
}

QByteArray TableFileStamp(const QString &path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {};
  struct stat info {};
  // The file change counter of the engine's header, raised by every commit that changed the file.
  char counter[4] = {};
  const bool read = ::fstat(fd, &info) == 0 && ::pread(fd, counter, sizeof counter, 24) == ssize_t(sizeof counter);
  ::close(fd);
  if (!read)
    return {};
  QByteArray stamp(counter, sizeof counter);
  for (const qint64 part : {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
                            qint64(info.st_mtim.tv_nsec)})
    stamp.append(reinterpret_cast<const char *>(&part), sizeof part);
  return stamp;
}
