#pragma once

#include <QString>

class TDatabase;

// The one way a table's name reaches an SQL text: checked to be the plain file name of a
// table, then quoted as an identifier. Values never go this way; they are bound parameters.

// The name as given when it is a plain table file name: not blank, no folder, no double
// quote, no control character and not hidden (leading dot). Any other raises
// EDBEngineError (UnknownName), so no name can change what a statement does.
QString CheckedTableName(const QString &tableName);
// The same for a table that must exist in the database (Missing when it does not).
QString CheckedTableName(const TDatabase &database, const QString &tableName);
// An identifier in double quotes, a double quote inside it doubled.
QString QuotedIdentifier(const QString &identifier);
