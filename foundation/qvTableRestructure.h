#pragma once

#include "platform/tables/TableSchema.h"

#include <QString>
#include <optional>

// A new definition for one field; parts left empty keep the field's current value.
struct TqvFieldDescription {
  QString Name;                   // at most 32 characters
  std::optional<TFieldType> Type;
  int Size = 0;                   // width of a string field
};

// Changes the definition of one field of a table in place and copies a table under another
// name. Older tables are brought up to date with it (a string field widened), and the
// health check copies tables with it.
class TqvTableRestructure {
public:
  // The table's file name (with or without ".DB") in a folder. The table is opened once to
  // see that it is a table and whether it can be modified: a file marked read-only (no
  // owner write permission) or in a folder that cannot be written cannot.
  TqvTableRestructure(const QString &tableFileName, const QString &folder);

  const QString &TableName() const { return FTableName; }
  const QString &Folder() const { return FFolder; }
  bool CanModify() const { return FCanModify; }

  // Only when the table can be modified; a field that the table does not have (found
  // without regard to case) leaves the table as it is. The rows keep their values.
  void ModifyField(const QString &fieldName, const TqvFieldDescription &description);
  // Copies the table to a target name (in the table's folder) or path; an existing
  // target is replaced only with overwrite. The copy is read under a read lock, so a table
  // that cannot be modified is copied as any other.
  void CopyTable(const QString &target, bool overwrite);

private:
  QString FTableName; // without extension
  QString FFolder;
  bool FCanModify = false;
};

// Makes a string field at least `width` characters wide, keeping the rows; a field that is
// already as wide (or wider) is left as it is.
void WidenTableStringField(const QString &tableName, const QString &folder,
                           const QString &fieldName, int width);

// The health check's copy of a table file over another, replacing it; false on any error.
bool CopyNetworkTable(const QString &sourceTableFile, const QString &targetTableFile);
// Deletes a table file when it exists; errors are ignored.
void DeleteNetworkTable(const QString &tableFile);
