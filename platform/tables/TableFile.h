#pragma once

#include "platform/tables/TableSchema.h"

#include <QByteArray>
#include <QString>
#include <string>

class TSqliteConnection;

// The layout of a table file: the rows in the SQLite table "t" with the primary key
// and one SQLite index per secondary index ("ix_" + name); the shape itself in the
// tables "t_fields" and "t_indexes", so that a file opened alone knows its field
// types, string widths and index names. String widths are CHECK constraints named
// "width_" + field, so every writer (cursor, SQL, batch move) meets the same limit.

// Raises EDBEngineError when a name is not a plain identifier, a width or key count is
// out of range, or an index names an unknown field.
void ValidateSchema(const TTableSchema &schema, const QString &tableName);
// Creates the row table, the indexes and the recorded shape in the given schema of the
// connection ("main" or an attached name). The caller holds the transaction.
void WriteSchema(TSqliteConnection &conn, const TTableSchema &schema,
                 const std::string &schemaName = "main");
// Reads the recorded shape; a file without it is reported as damaged.
TTableSchema ReadSchema(TSqliteConnection &conn, const std::string &schemaName = "main");
// Adds a secondary index to an existing file and records it.
void WriteIndex(TSqliteConnection &conn, const TIndexDef &index);
void DropIndex(TSqliteConnection &conn, const QString &indexName);

// What changes whenever the table file is written or replaced: the engine's count of the
// file's committed changes, with the file's identity, size and time of change. Equal to one
// taken before, the file holds what it held then. Empty when the file cannot be read.
QByteArray TableFileStamp(const QString &path);

// Field position by name without regard to case, or -1.
int FieldIndexOf(const TTableSchema &schema, const QString &name);
// The secondary index by name without regard to case, or nullptr.
const TIndexDef *FindIndexDef(const TTableSchema &schema, const QString &name);
bool IsPlainIdentifier(const QString &name);
bool IsTextType(TFieldType type);
bool IsBinaryType(TFieldType type);
