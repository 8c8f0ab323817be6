#pragma once

#include "platform/tables/TableSchema.h"

#include <QString>
#include <QStringList>

class TSession;
class TSqliteConnection;

// A database: a folder of table files, reached by alias or path (TSession::Database).
// It is a light value; the operations here act on whole table files: create (from a
// shape or a template file), copy, rename, delete, exists, size, restructure, verify and
// rebuild. A table name is a file name in the folder (".DB" is added when the name has
// no extension) found without regard to case, or an absolute path; names that climb out
// of the folder are refused.
class TDatabase {
public:
  explicit TDatabase(QString folder, const TSession *session = nullptr, QString name = QString());

  const QString &Folder() const { return FFolder; }
  const QString &Name() const { return FName; }
  const TSession &Session() const { return *FSession; }

  // The full path of a table file (the existing file when one matches without regard
  // to case; otherwise where it would be created).
  QString TablePath(const QString &tableName) const;
  bool TableExists(const QString &tableName) const;
  qint64 TableSize(const QString &tableName) const;
  // File names of the tables matching a wildcard ("*_NT.DB"), without regard to case.
  QStringList TableNames(const QString &pattern = QStringLiteral("*.DB")) const;

  void CreateTable(const QString &tableName, const TTableSchema &schema, bool overwrite = false) const;
  // Copies a consistent snapshot of a table (taken under a read lock) to another name,
  // in this or another database. An existing target is replaced only with overwrite.
  void CopyTable(const QString &tableName, const TDatabase &target, const QString &targetName,
                 bool overwrite) const;
  // A new table as a copy of a template table file given by path.
  void CreateTableFromTemplate(const QString &tableName, const QString &templatePath, bool overwrite = true) const;
  void RenameTable(const QString &tableName, const QString &newName) const;
  // Deletes the table file with its journal; a missing table is not an error.
  void DeleteTable(const QString &tableName) const;
  TTableSchema TableSchema(const QString &tableName) const;

  // Restructure: the table is rebuilt in a new file with the new shape, rows copied by
  // field name, and put in place of the old one. Needs the table closed by everyone.
  // Narrowing a string field below a stored value fails instead of cutting the value.
  void Restructure(const QString &tableName, const TTableSchema &newSchema) const;
  void AddField(const QString &tableName, const TFieldDef &field) const;
  // Replaces the definition of one field (name found without regard to case).
  void ModifyField(const QString &tableName, const QString &fieldName, const TFieldDef &field) const;

  // The problems found in a table file; empty when it is sound.
  QStringList VerifyTable(const QString &tableName) const;
  // Rebuilds a table into a new file with its recorded shape, keeping every row that can
  // still be read, and puts it in place of the old file. Returns the rows kept.
  int RebuildTable(const QString &tableName) const;

  // Files in the session's private folder are scratch copies: they are written without
  // waiting for the disk.
  bool IsPrivate() const;

private:
  QString DisplayName(const QString &tableName) const;
  QString FFolder;
  QString FName;
  const TSession *FSession;
};
