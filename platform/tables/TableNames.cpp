#include "platform/tables/TableNames.h"

#include "platform/tables/DBEngineError.h"
#include "platform/tables/Database.h"

#include <algorithm>

namespace {

// Every column of every table opened comes this way: nothing is copied to tell.
bool IsPlainTableFileName(const QString &name) {
  if (name.startsWith(QLatin1Char('.')))
    return false;
  bool blank = true;
  for (const QChar c : name) {
    if (c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('/') || c == QLatin1Char('\\'))
      return false;
    blank = blank && c.isSpace();
  }
  return !blank;
}

} // namespace

QString CheckedTableName(const QString &tableName) {
  if (!IsPlainTableFileName(tableName))
    throw EDBEngineError(TDBErrorKind::UnknownName, tableName, QStringLiteral("Invalid table name: ") + tableName);
  return tableName;
}

QString CheckedTableName(const TDatabase &database, const QString &tableName) {
  CheckedTableName(tableName);
  if (!database.TableExists(tableName))
    throw EDBEngineError(TDBErrorKind::Missing, tableName, QStringLiteral("Table does not exist: ") + tableName);
  return tableName;
}

QString SqlIdentifier(const QString &name) {
  return QLatin1Char('"') + CheckedTableName(name) + QLatin1Char('"');
}

QString SqlIdentifier(const TDatabase &database, const QString &tableName) {
  return QLatin1Char('"') + CheckedTableName(database, tableName) + QLatin1Char('"');
}

std::string SqlIdentifierUtf8(const QString &name) {
  CheckedTableName(name);
  std::string quoted;
  quoted.reserve(size_t(name.size()) + 2);
  quoted += '"';
  // Column names are plain ASCII but for a few: those are written straight.
  if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; }))
    for (const QChar c : name)
      quoted += char(c.unicode());
  else
    quoted += name.toStdString();
  quoted += '"';
  return quoted;
}
