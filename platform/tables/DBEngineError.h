#pragma once

#include "platform/base/Exception.h"

// What went wrong in the table layer. Callers branch on the kind (a missing table is
// often expected, a key violation is reported to the user), never on the text.
enum class TDBErrorKind {
  Missing,      // the table file (or the database folder) does not exist
  Damaged,      // the file is not a table or its content is corrupt
  KeyViolation, // a primary key or unique index already holds the key
  Locked,       // another cursor or process holds the table
  ReadOnly,     // the table or file may not be written
  Required,     // a required field was left blank
  FieldTooLong, // a text is wider than its string field
  UnknownName,  // a field, index, parameter or database name that the table does not know
  BadExpression,// a filter or SQL text that cannot be read
  Conflict,     // a row changed by someone else before cached updates were applied
  State,        // the operation does not fit the cursor's state (not editing, closed, ...)
  Exists,       // the target table of a create, copy or rename already exists
  FileError,    // the file system refused a copy, rename or delete
  Other,
};

// The one exception of the table layer. The message always names the table (its file
// name) so that a failure shown to the user says which table it concerns.
class EDBEngineError : public Exception {
public:
  EDBEngineError(TDBErrorKind kind, const QString &tableName, const QString &text);
  TDBErrorKind Kind() const { return FKind; }
  const QString &TableName() const { return FTableName; }

private:
  TDBErrorKind FKind;
  QString FTableName;
};
