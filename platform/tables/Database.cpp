#include "platform/tables/Database.h"

#include "platform/tables/DBEngineError.h"
#include "platform/tables/Session.h"
#include "platform/tables/SqliteConnection.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/TableFile.h"
#include "platform/tables/TableLock.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/Transaction.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <limits>
#include <sqlite3.h>

namespace {

QString JournalOf(const QString &path) { return path + QStringLiteral("-journal"); }

QString TempPathBeside(const QString &path) {
  return path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

void RemoveFileSet(const QString &path) {
  QFile::remove(path);
  QFile::remove(JournalOf(path));
}

// Puts a finished file in place of a table, replacing what is there; a table that a
// cursor has open is not replaced under it.
// The old file stays locked exclusively until the new one has taken its name, so no one
// opens the old file in between and writes to a file that no longer has a name.
void ReplaceFile(const QString &from, const QString &to, const QString &tableName, bool replacingOld = false) {
  TTableLock lock;
  if (!replacingOld && QFileInfo::exists(to)) {
    try {
      lock = TTableLock(to, true, tableName);
    } catch (...) {
      RemoveFileSet(from);
      throw;
    }
  }
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    RemoveFileSet(from);
    throw EDBEngineError(TDBErrorKind::FileError, tableName, QStringLiteral("Cannot replace the table file"));
  }
  IdleConnections::CloseMoved(); // the replaced file's space goes back to the disk
}

// A table file copied byte for byte. The copy stays a temporary file until it is renamed
// into place; into the private folder, whose tables are scratch copies, it is not flushed
// to the disk first, as its tables are written without waiting for the disk.
bool CopyTableFileBytes(const QString &from, const QString &to, bool durable) {
  if (durable)
    return QFile::copy(from, to);
  QFile in(from);
  QFile out(to);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    return false;
  QByteArray chunk;
  do {
    chunk = in.read(1 << 20);
    if (chunk.isEmpty() ? in.error() != QFileDevice::NoError : out.write(chunk) != chunk.size())
      return false;
  } while (!chunk.isEmpty());
  return out.flush();
}

TSqliteConnection::TOptions OptionsFor(const TDatabase &db) {
  TSqliteConnection::TOptions o;
  o.Durable = !db.IsPrivate();
  o.LockTimeoutMs = db.Session().LockTimeoutMs();
  return o;
}

// Copies all rows of the attached "src" table into "main.t" by field name. Fields of
// the new shape that the old one lacks stay blank.
void CopyRowsByName(TSqliteConnection &conn, const TTableSchema &from, const TTableSchema &to,
                    const QStringList &sourceNames) {
  std::string targetCols, sourceCols;
  for (size_t i = 0; i < to.Fields.size(); ++i) {
    const QString &src = sourceNames[int(i)];
    if (src.isEmpty())
      continue;
    targetCols += (targetCols.empty() ? "" : ", ") + SqlIdentifierUtf8(to.Fields[i].Name);
    sourceCols += (sourceCols.empty() ? "" : ", ") + SqlIdentifierUtf8(from.Fields[FieldIndexOf(from, src)].Name);
  }
  conn.Exec("INSERT INTO main.t(" + targetCols + ") SELECT " + sourceCols + " FROM src.t ORDER BY rowid");
}

// Copies every row of the table file at path into main.t by one statement, in the order of
// their row ids, a row whose key is already there dropped: false, with nothing copied, when a
// page of the file does not read.
bool CopyWholeTable(TSqliteConnection &conn, const QString &path, const std::string &cols, int &kept) {
  try {
    sqlite3_stmt *attach = conn.Prepare("ATTACH DATABASE ? AS src");
    BindValue(attach, 1, TSqlValue::FromText(path));
    conn.Run(attach);
  } catch (const EDBEngineError &) {
    return false;
  }
  bool copied = false;
  try {
    TTransaction rows(conn);
    conn.Exec("INSERT OR IGNORE INTO main.t(" + cols + ") SELECT " + cols + " FROM src.t ORDER BY rowid");
    kept = sqlite3_changes(conn.Handle());
    rows.Commit();
    copied = true;
  } catch (const EDBEngineError &) {
    kept = 0;
  }
  conn.DropStatements();
  conn.Exec("DETACH DATABASE src");
  return copied;
}

} // namespace

TDatabase::TDatabase(QString folder, const TSession *session, QString name)
    : FFolder(QDir::cleanPath(std::move(folder))), FName(std::move(name)),
      FSession(session ? session : &TSession::Default()) {}

QString TDatabase::DisplayName(const QString &tableName) const {
  QString name = QFileInfo(tableName).fileName();
  if (QFileInfo(name).suffix().isEmpty())
    name += QStringLiteral(".DB");
  return name;
}

QString TDatabase::TablePath(const QString &tableName) const {
  if (tableName.trimmed().isEmpty())
    throw EDBEngineError(TDBErrorKind::UnknownName, QString(), QStringLiteral("Table name is empty"));
  QString name = tableName;
  if (QFileInfo(name).suffix().isEmpty())
    name += QStringLiteral(".DB");
  if (QDir::isAbsolutePath(name))
    return QDir::cleanPath(name);
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')))
    throw EDBEngineError(TDBErrorKind::UnknownName, tableName, QStringLiteral("Invalid table name"));
  const QString exact = FFolder + QLatin1Char('/') + name;
  if (QFileInfo::exists(exact))
    return exact;
  // The file of the name in another case, read in the folder's own order: a name asked for
  // that no file has (a table about to be made) costs no sorted listing. Where several files
  // differ only in case, the first of them in name order is taken.
  QString found;
  for (QDirIterator it(FFolder, QDir::Files); it.hasNext();) {
    it.next();
    const QString entry = it.fileName();
    if (entry.compare(name, Qt::CaseInsensitive) != 0)
      continue;
    if (!found.isEmpty()) {
      const QStringList entries = QDir(FFolder).entryList(QDir::Files);
      for (const QString &sorted : entries)
        if (sorted.compare(name, Qt::CaseInsensitive) == 0)
          return FFolder + QLatin1Char('/') + sorted;
    }
    found = entry;
  }
  return found.isEmpty() ? exact : FFolder + QLatin1Char('/') + found;
}

bool TDatabase::TableExists(const QString &tableName) const { return QFileInfo(TablePath(tableName)).isFile(); }

qint64 TDatabase::TableSize(const QString &tableName) const {
  const QFileInfo info(TablePath(tableName));
  if (!info.isFile())
    throw EDBEngineError(TDBErrorKind::Missing, DisplayName(tableName), QStringLiteral("Table does not exist"));
  return info.size();
}

QStringList TDatabase::TableNames(const QString &pattern) const {
  QDir dir(FFolder);
  dir.setNameFilters({pattern});
  dir.setFilter(QDir::Files);
  dir.setSorting(QDir::Name | QDir::IgnoreCase);
  return dir.entryList();
}

bool TDatabase::IsPrivate() const {
  const QString priv = FSession->PrivateDir();
  if (priv.isEmpty())
    return false;
  const QString folder = QDir(FFolder).absolutePath();
  return folder == priv || folder.startsWith(priv + QLatin1Char('/'));
}

void TDatabase::CreateTable(const QString &tableName, const TTableSchema &schema, bool overwrite) const {
  const QString path = TablePath(tableName);
  const QString display = DisplayName(tableName);
  ValidateSchema(schema, display);
  if (!QFileInfo(FFolder).isDir())
    throw EDBEngineError(TDBErrorKind::Missing, display, QStringLiteral("Database folder does not exist: ") + FFolder);
  if (!overwrite && QFileInfo::exists(path))
    throw EDBEngineError(TDBErrorKind::Exists, display, QStringLiteral("Table already exists"));
  const QString temp = TempPathBeside(path);
  try {
    TSqliteConnection conn(temp, display, OptionsFor(*this), true);
    conn.Exec("PRAGMA application_id=1415936049");
    TTransaction work(conn);
    WriteSchema(conn, schema);
    work.Commit();
  } catch (...) {
    RemoveFileSet(temp);
    throw;
  }
  QFile::remove(JournalOf(path));
  ReplaceFile(temp, path, display);
}

void TDatabase::CopyTable(const QString &tableName, const TDatabase &target, const QString &targetName,
                          bool overwrite) const {
  const QString source = TablePath(tableName);
  const QString dest = target.TablePath(targetName);
  const QString display = DisplayName(tableName);
  if (!QFileInfo(source).isFile())
    throw EDBEngineError(TDBErrorKind::Missing, display, QStringLiteral("Table does not exist"));
  if (QFileInfo(source).canonicalFilePath() == QFileInfo(dest).canonicalFilePath())
    throw EDBEngineError(TDBErrorKind::Exists, display, QStringLiteral("A table cannot be copied onto itself"));
  if (!overwrite && QFileInfo::exists(dest))
    throw EDBEngineError(TDBErrorKind::Exists, target.DisplayName(targetName), QStringLiteral("Table already exists"));
  TSqliteConnection::TOptions readOptions = OptionsFor(*this);
  readOptions.ReadOnly = true;
  TSqliteConnection from(source, display, readOptions);
  // A read transaction keeps writers from committing while the file is copied byte for
  // byte, so the copy is a consistent table (and as fast as a file copy).
  TTransaction reading(from);
  const QString temp = TempPathBeside(dest);
  try {
    ReadSchema(from); // refuses to copy a file that is not a table
    if (!CopyTableFileBytes(source, temp, !target.IsPrivate()))
      throw EDBEngineError(TDBErrorKind::FileError, display, QStringLiteral("Cannot copy table to ") + dest);
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    reading.Commit();
  } catch (...) {
    RemoveFileSet(temp);
    throw;
  }
  QFile::remove(JournalOf(dest));
  ReplaceFile(temp, dest, target.DisplayName(targetName));
}

void TDatabase::CreateTableFromTemplate(const QString &tableName, const QString &templatePath, bool overwrite) const {
  const QFileInfo info(templatePath);
  TDatabase(info.absolutePath(), FSession).CopyTable(info.fileName(), *this, tableName, overwrite);
}

void TDatabase::RenameTable(const QString &tableName, const QString &newName) const {
  const QString from = TablePath(tableName);
  const QString to = TablePath(newName);
  const QString display = DisplayName(tableName);
  if (!QFileInfo(from).isFile())
    throw EDBEngineError(TDBErrorKind::Missing, display, QStringLiteral("Table does not exist"));
  if (QFileInfo::exists(to) && QFileInfo(from).canonicalFilePath() != QFileInfo(to).canonicalFilePath())
    throw EDBEngineError(TDBErrorKind::Exists, DisplayName(newName), QStringLiteral("Table already exists"));
  const TTableLock lock(from, true, display); // an open table keeps its name
  if (QFileInfo::exists(JournalOf(from))) {
    // A journal left by a crash belongs to this name: open the table once so that it is
    // rolled back before the file moves away from it.
    TSqliteConnection conn(from, display, OptionsFor(*this));
    ReadSchema(conn);
  }
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
    throw EDBEngineError(TDBErrorKind::FileError, display, QStringLiteral("Cannot rename table to ") + newName);
}

void TDatabase::DeleteTable(const QString &tableName) const {
  const QString path = TablePath(tableName);
  if (QFileInfo::exists(path))
    TTableLock(path, true, DisplayName(tableName)); // an open table is not deleted under its cursors
  if (QFileInfo::exists(path) && !QFile::remove(path))
    throw EDBEngineError(TDBErrorKind::FileError, DisplayName(tableName), QStringLiteral("Cannot delete table"));
  QFile::remove(JournalOf(path));
  QFile::remove(TTableLock::HolderRecordPath(path));
  IdleConnections::CloseMoved(); // the deleted file's space goes back to the disk
}

TTableSchema TDatabase::TableSchema(const QString &tableName) const {
  TSqliteConnection::TOptions o = OptionsFor(*this);
  o.ReadOnly = true;
  const QString path = TablePath(tableName);
  if (!QFileInfo(path).isFile())
    throw EDBEngineError(TDBErrorKind::Missing, DisplayName(tableName), QStringLiteral("Table does not exist"));
  TSqliteConnection conn(path, DisplayName(tableName), o);
  return ReadSchema(conn);
}

void TDatabase::Restructure(const QString &tableName, const TTableSchema &newSchema) const {
  const QString path = TablePath(tableName);
  const QString display = DisplayName(tableName);
  ValidateSchema(newSchema, display);
  if (!QFileInfo(path).isFile())
    throw EDBEngineError(TDBErrorKind::Missing, display, QStringLiteral("Table does not exist"));
  if (!QFileInfo(path).isWritable())
    throw EDBEngineError(TDBErrorKind::ReadOnly, display, QStringLiteral("Table is read only"));
  const QString temp = TempPathBeside(path);
  {
    // Holding the old file exclusively keeps every other cursor out until it is replaced.
    const TTableLock lock(path, true, display);
    TSqliteConnection old(path, display, OptionsFor(*this));
    const TTableSchema oldSchema = ReadSchema(old);
    QStringList sourceNames;
    for (const TFieldDef &f : newSchema.Fields) {
      const int i = FieldIndexOf(oldSchema, f.Name);
      sourceNames << (i >= 0 ? oldSchema.Fields[i].Name : QString());
    }
    try {
      TSqliteConnection conn(temp, display, OptionsFor(*this), true);
      conn.Exec("PRAGMA application_id=1415936049");
      sqlite3_stmt *attach = conn.Prepare("ATTACH DATABASE ? AS src");
      BindValue(attach, 1, TSqlValue::FromText(path));
      conn.Run(attach);
      conn.DropStatements();
      TTransaction work(conn);
      WriteSchema(conn, newSchema);
      CopyRowsByName(conn, oldSchema, newSchema, sourceNames);
      work.Commit();
      conn.DropStatements();
      conn.Exec("DETACH DATABASE src");
    } catch (...) {
      RemoveFileSet(temp);
      throw;
    }
    ReplaceFile(temp, path, display, true);
  }
}

void TDatabase::AddField(const QString &tableName, const TFieldDef &field) const {
  TTableSchema schema = TableSchema(tableName);
  schema.Fields.push_back(field);
  Restructure(tableName, schema);
}

void TDatabase::ModifyField(const QString &tableName, const QString &fieldName, const TFieldDef &field) const {
  TTableSchema schema = TableSchema(tableName);
  const int i = FieldIndexOf(schema, fieldName);
  if (i < 0)
    throw EDBEngineError(TDBErrorKind::UnknownName, DisplayName(tableName), QStringLiteral("Unknown field: ") + fieldName);
  const QString oldName = schema.Fields[i].Name;
  schema.Fields[i] = field;
  for (auto &index : schema.Indexes)
    for (QString &f : index.Fields)
      if (f.compare(oldName, Qt::CaseInsensitive) == 0)
        f = field.Name;
  // Rows are copied by field name, so a renamed field is first renamed in place.
  if (oldName.compare(field.Name, Qt::CaseInsensitive) != 0) {
    if (!IsPlainIdentifier(field.Name) || FieldIndexOf(TableSchema(tableName), field.Name) >= 0)
      throw EDBEngineError(TDBErrorKind::UnknownName, DisplayName(tableName), QStringLiteral("Invalid new field name: ") + field.Name);
    const TTableLock lock(TablePath(tableName), true, DisplayName(tableName));
    TSqliteConnection conn(TablePath(tableName), DisplayName(tableName), OptionsFor(*this));
    TTransaction work(conn);
    conn.Exec("ALTER TABLE t RENAME COLUMN " + SqlIdentifierUtf8(oldName) + " TO " + SqlIdentifierUtf8(field.Name));
    sqlite3_stmt *stmt = conn.Prepare("UPDATE t_fields SET name = ? WHERE name = ?");
    conn.BindAll(stmt, {TSqlValue::FromText(field.Name), TSqlValue::FromText(oldName)});
    conn.Run(stmt);
    work.Commit();
  }
  Restructure(tableName, schema);
}

QStringList TDatabase::VerifyTable(const QString &tableName) const {
  QStringList problems;
  const QString path = TablePath(tableName);
  const QString display = DisplayName(tableName);
  if (!QFileInfo(path).isFile())
    return {QStringLiteral("Table does not exist")};
  try {
    TSqliteConnection::TOptions o = OptionsFor(*this);
    o.ReadOnly = true;
    TSqliteConnection conn(path, display, o);
    sqlite3_stmt *check = conn.Prepare("PRAGMA integrity_check");
    {
      TStatementReset reset(check);
      while (conn.Step(check)) {
        const QString line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
        if (line != QLatin1String("ok"))
          problems << line;
      }
    }
    const TTableSchema schema = ReadSchema(conn);
    sqlite3_stmt *cols = conn.Prepare("SELECT name FROM pragma_table_info('t') ORDER BY cid");
    QStringList stored;
    {
      TStatementReset reset(cols);
      while (conn.Step(cols))
        stored << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(cols, 0)));
    }
    QStringList declared;
    for (const auto &f : schema.Fields)
      declared << f.Name;
    if (stored.join(QLatin1Char(';')).compare(declared.join(QLatin1Char(';')), Qt::CaseInsensitive) != 0)
      problems << QStringLiteral("Recorded fields differ from the stored columns");
    sqlite3_stmt *idx = conn.Prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = ?");
    for (const auto &index : schema.Indexes) {
      BindValue(idx, 1, TSqlValue::FromText(QStringLiteral("ix_") + index.Name));
      TStatementReset reset(idx);
      if (!conn.Step(idx) || sqlite3_column_int(idx, 0) != 1)
        problems << QStringLiteral("Index missing: ") + index.Name;
    }
  } catch (const EDBEngineError &e) {
    problems << e.Message();
  }
  return problems;
}

int TDatabase::RebuildTable(const QString &tableName) const {
  const QString path = TablePath(tableName);
  const QString display = DisplayName(tableName);
  if (!QFileInfo(path).isFile())
    throw EDBEngineError(TDBErrorKind::Missing, display, QStringLiteral("Table does not exist"));
  const QString temp = TempPathBeside(path);
  int kept = 0;
  {
    const TTableLock lock(path, true, display);
    TSqliteConnection old(path, display, OptionsFor(*this));
    const TTableSchema schema = ReadSchema(old);
    try {
      TSqliteConnection conn(temp, display, OptionsFor(*this), true);
      conn.Exec("PRAGMA application_id=1415936049");
      {
        TTransaction shape(conn);
        WriteSchema(conn, schema);
        shape.Commit();
      }
      std::string cols;
      for (const auto &f : schema.Fields)
        cols += (cols.empty() ? "" : ", ") + SqlIdentifierUtf8(f.Name);
      // A sound file reads whole: one statement copies its rows. On a damaged page the rows
      // are read one by one from the old file instead, so that the page loses only the rows
      // on it. Either way a row that repeats a key already kept is dropped.
      if (!CopyWholeTable(conn, path, cols, kept)) {
        // A damaged page stops a scan: it resumes past the page by ever larger jumps.
        sqlite3_stmt *ids = old.Prepare("SELECT rowid FROM t WHERE rowid > ? ORDER BY rowid");
        std::vector<std::int64_t> rowIds;
        std::int64_t last = std::numeric_limits<std::int64_t>::min();
        std::int64_t jump = 1;
        for (int attempts = 0; attempts < 64; ++attempts) {
          try {
            sqlite3_bind_int64(ids, 1, last);
            TStatementReset reset(ids);
            while (old.Step(ids)) {
              last = sqlite3_column_int64(ids, 0);
              rowIds.push_back(last);
              jump = 1;
            }
            break;
          } catch (const EDBEngineError &) {
            if (last == std::numeric_limits<std::int64_t>::min())
              last = 0;
            // Past the largest row id there is nothing left to find.
            constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
            if (last > largest - jump)
              break;
            last += jump;
            if (jump <= largest / 2)
              jump *= 2;
          }
        }
        sqlite3_stmt *read = old.Prepare("SELECT " + cols + " FROM t WHERE rowid = ?");
        std::string marks;
        for (size_t i = 0; i < schema.Fields.size(); ++i)
          marks += i ? ",?" : "?";
        sqlite3_stmt *write = conn.Prepare("INSERT OR IGNORE INTO t(" + cols + ") VALUES(" + marks + ")");
        TTransaction rows(conn);
        for (const std::int64_t id : rowIds) {
          std::vector<TSqlValue> row;
          try {
            sqlite3_bind_int64(read, 1, id);
            TStatementReset reset(read);
            if (!old.Step(read))
              continue;
            for (int c = 0; c < int(schema.Fields.size()); ++c)
              row.push_back(ColumnValue(read, c));
          } catch (const EDBEngineError &) {
            continue;
          }
          sqlite3_reset(write);
          conn.BindAll(write, row);
          TStatementReset reset(write);
          if (sqlite3_step(write) == SQLITE_DONE && sqlite3_changes(conn.Handle()) == 1)
            ++kept;
        }
        rows.Commit();
      }
    } catch (...) {
      RemoveFileSet(temp);
      throw;
    }
    ReplaceFile(temp, path, display, true);
  }
  QFile::remove(JournalOf(path));
  return kept;
}
