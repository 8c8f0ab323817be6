#include "platform/tables/SqliteConnection.h"

#include "platform/tables/SqlValue.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/TextCollation.h"

#include <QFileInfo>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace {

std::uint64_t NewStatementsStamp() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// A file named for SQLite to open read-only: a URI whose path has every byte but the unreserved
// ones and the slashes escaped.
QByteArray ReadOnlyUri(const QString &path) {
  QByteArray uri("file:");
  for (const char c : path.toUtf8()) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '/' || c == '-' ||
        c == '.' || c == '_' || c == '~')
      uri += c;
    else
      uri += '%' + QByteArray::number(b, 16).rightJustified(2, '0');
  }
  return uri + "?mode=ro";
}

} // namespace

TDBErrorKind ErrorKindOf(int rc, const QString &message) {
  switch (rc & 0xff) {
  case SQLITE_CONSTRAINT:
    if (rc == SQLITE_CONSTRAINT_NOTNULL)
      return TDBErrorKind::Required;
    if (rc == SQLITE_CONSTRAINT_CHECK)
      return TDBErrorKind::FieldTooLong;
    return TDBErrorKind::KeyViolation;
  case SQLITE_BUSY:
  case SQLITE_LOCKED:
    return TDBErrorKind::Locked;
  case SQLITE_CORRUPT:
  case SQLITE_NOTADB:
    return TDBErrorKind::Damaged;
  case SQLITE_READONLY:
  case SQLITE_PERM:
    return TDBErrorKind::ReadOnly;
  case SQLITE_CANTOPEN:
    return TDBErrorKind::Missing;
  case SQLITE_ERROR:
    if (message.contains(QLatin1String("no such column")) ||
        message.contains(QLatin1String("no such table")))
      return TDBErrorKind::UnknownName;
    if (message.contains(QLatin1String("syntax error")))
      return TDBErrorKind::BadExpression;
    return TDBErrorKind::Other;
  default:
    return TDBErrorKind::Other;
  }
}

std::string JoinSql(const std::vector<std::string> &parts, const char *sep) {
  std::string s;
  for (const auto &p : parts)
    s += (s.empty() ? "" : sep) + p;
  return s;
}

TSqliteConnection::TSqliteConnection(const QString &path, const QString &tableName,
                                     const TOptions &options, bool create)
    : FTableName(tableName), FStamp(NewStatementsStamp()) {
  int flags = options.ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (create)
    flags |= SQLITE_OPEN_CREATE;
  // URIs let a file be attached read-only (AttachForReading); a path that is not one
  // ("file:" leads it) is taken as it stands.
  flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
  const int rc = sqlite3_open_v2(path.toUtf8().constData(), &FDb, flags, nullptr);
  if (rc != SQLITE_OK) {
    const QString text = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString();
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    if ((rc & 0xff) == SQLITE_CANTOPEN)
      throw EDBEngineError(TDBErrorKind::Missing, tableName, QStringLiteral("Table does not exist"));
    throw EDBEngineError(ErrorKindOf(rc, text), tableName, QStringLiteral("Cannot open table: ") + text);
  }
  sqlite3_extended_result_codes(FDb, 1);
  InstallTextCollation(FDb);
  sqlite3_busy_timeout(FDb, options.LockTimeoutMs);
  // A double-quoted text is an identifier and nothing else: an unknown one is an error
  // rather than a string literal that silently compares true or false.
  sqlite3_db_config(FDb, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(FDb, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  try {
    if (!options.ReadOnly)
      Exec("PRAGMA journal_mode=DELETE");
    Exec(options.Durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    // Reads come straight from the file's mapping instead of being copied page by page;
    // writes still go through the journal, so durability is unchanged.
    Exec("PRAGMA mmap_size=1073741824");
  } catch (...) {
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    throw;
  }
}

TSqliteConnection::~TSqliteConnection() {
  DropStatements();
  if (FDb)
    sqlite3_close_v2(FDb);
}

void TSqliteConnection::InstallOnce(const char *what, void (*install)(sqlite3 *)) {
  if (FInstalled.insert(what).second)
    install(FDb);
}

void TSqliteConnection::DropStatements() {
  for (auto &[sql, stmt] : FStatements)
    sqlite3_finalize(stmt);
  FStatements.clear();
  FStamp = NewStatementsStamp();
}

sqlite3_stmt *TSqliteConnection::Prepare(const std::string &sql) {
  auto it = FStatements.find(sql);
  if (it != FStatements.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt *stmt = nullptr;
  const int rc = sqlite3_prepare_v3(FDb, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &stmt, nullptr);
  if (rc != SQLITE_OK)
    Fail(rc);
  FStatements.emplace(sql, stmt);
  return stmt;
}

void TSqliteConnection::Exec(const std::string &sql) {
  char *err = nullptr;
  const int rc = sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &err);
  if (err)
    sqlite3_free(err);
  if (rc != SQLITE_OK)
    Fail(rc);
}

void TSqliteConnection::Begin(TBegin lock) {
  static constexpr const char *Statement[] = {"BEGIN", "BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"};
  Exec(Statement[static_cast<int>(lock)]);
}

void TSqliteConnection::CommitWork() {
  Exec("COMMIT");
  DetachReadFiles();
}

void TSqliteConnection::RollbackWork() noexcept {
  if (InTransaction())
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
  DetachReadFiles();
}

void TSqliteConnection::OpenSavepoint(const char *name) { Exec(std::string("SAVEPOINT ") + name); }

void TSqliteConnection::ReleaseSavepoint(const char *name) {
  Exec(std::string("RELEASE ") + name);
  DetachReadFiles();
}

void TSqliteConnection::RollbackToSavepoint(const char *name) noexcept {
  sqlite3_exec(FDb, (std::string("ROLLBACK TO ") + name).c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(FDb, (std::string("RELEASE ") + name).c_str(), nullptr, nullptr, nullptr);
  DetachReadFiles();
}

std::string TSqliteConnection::ReadingSchema(const QString &path) const {
  for (const auto &[file, schema] : FReadFiles)
    if (file == path)
      return schema;
  return {};
}

std::string TSqliteConnection::AttachForReading(const QString &path, TSqliteConnection *source,
                                                const std::function<bool()> &worthCopying) {
  if (std::string known = ReadingSchema(path); !known.empty())
    return known;
  int files = 0;
  for (const char *name; (name = sqlite3_db_name(FDb, files)) != nullptr; ++files) {
    // The temporary schema has no file; a file open twice in one connection would be read
    // past its own uncommitted changes.
    const char *file = sqlite3_db_filename(FDb, name);
    if (file && *file && QFileInfo(QString::fromUtf8(file)).canonicalFilePath() == path)
      return {};
  }
  // Besides the main and the temporary schema.
  if (files - 2 >= sqlite3_limit(FDb, SQLITE_LIMIT_ATTACHED, -1))
    return source ? CopyForReading(path, *source, worthCopying) : std::string();
  const std::string schema = "read" + std::to_string(++FReadNames);
  sqlite3_stmt *attach = nullptr;
  int rc = sqlite3_prepare_v2(FDb, ("ATTACH DATABASE ? AS " + schema).c_str(), -1, &attach, nullptr);
  if (rc == SQLITE_OK) {
    // Attached read-only, the file takes no write lock in the connection's transaction: at its
    // commit, which locks every file it may write for itself, a reader of the file keeps
    // nothing waiting.
    const QByteArray file = ReadOnlyUri(path);
    sqlite3_bind_text(attach, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(attach);
  }
  sqlite3_finalize(attach);
  if (rc != SQLITE_DONE && rc != SQLITE_OK)
    Fail(rc);
  FReadFiles.emplace_back(path, schema);
  return schema;
}

namespace {

constexpr const char *TempSchema = "temp";
// The largest file copied into the temporary schema: its pages stay in memory.
constexpr qint64 MostCopiedBytes = qint64(256) << 20;

// Whether the connection's temporary schema holds nothing; false when that cannot be read.
bool TempSchemaEmpty(sqlite3 *db) {
  sqlite3_stmt *stmt = nullptr;
  bool empty = false;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM temp.sqlite_master", -1, &stmt, nullptr) == SQLITE_OK)
    empty = sqlite3_step(stmt) == SQLITE_DONE;
  sqlite3_finalize(stmt);
  return empty;
}

// Drops every table of the temporary schema; false when one stays.
bool EmptyTempSchema(sqlite3 *db) {
  std::vector<std::string> tables;
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM temp.sqlite_master WHERE type = 'table'", -1, &stmt, nullptr) != SQLITE_OK)
    return false;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  bool dropped = true;
  for (const std::string &table : tables)
    dropped = sqlite3_exec(db, ("DROP TABLE temp." + SqlIdentifierUtf8(QString::fromStdString(table))).c_str(), nullptr,
                           nullptr, nullptr) == SQLITE_OK &&
              dropped;
  return dropped;
}

} // namespace

std::string TSqliteConnection::CopyForReading(const QString &path, TSqliteConnection &source,
                                              const std::function<bool()> &worthCopying) {
  sqlite3 *const from = source.FDb;
  const char *const own = sqlite3_db_filename(from, "main");
  if (InTransaction() || !source.InTransaction() || from == FDb || !own || !*own ||
      QFileInfo(QString::fromUtf8(own)).canonicalFilePath() != path || QFileInfo(path).size() > MostCopiedBytes ||
      sqlite3_txn_state(from, "main") == SQLITE_TXN_WRITE ||
      std::any_of(FReadFiles.begin(), FReadFiles.end(), [](const auto &read) { return read.second == TempSchema; }) ||
      !TempSchemaEmpty(FDb) || (worthCopying && !worthCopying()))
    return {};
  // The source's transaction reads the file from here on, so that the copy is what it sees.
  if (sqlite3_exec(from, "SELECT 1 FROM main.sqlite_master LIMIT 1", nullptr, nullptr, nullptr) != SQLITE_OK)
    return {};
  // The copy is held in memory, never written to a file, and its pages need not be cleared when
  // they are let go.
  sqlite3_exec(FDb, "PRAGMA temp_store=MEMORY; PRAGMA temp.secure_delete=OFF", nullptr, nullptr, nullptr);
  sqlite3_backup *backup = sqlite3_backup_init(FDb, TempSchema, from, "main");
  if (!backup)
    return {};
  const int rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) {
    EmptyTempSchema(FDb);
    return {};
  }
  FReadFiles.emplace_back(path, TempSchema);
  return TempSchema;
}

void TSqliteConnection::DetachReadFiles() noexcept {
  if (FReadFiles.empty() || InTransaction())
    return;
  // A file a statement still reads stays until the next try.
  std::erase_if(FReadFiles, [this](const std::pair<QString, std::string> &read) {
    if (read.second == TempSchema)
      return EmptyTempSchema(FDb);
    return sqlite3_exec(FDb, ("DETACH DATABASE " + read.second).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  });
}

bool TSqliteConnection::FileHeld(const QString &path) {
  sqlite3 *db = nullptr;
  bool held = false;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    held = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  return held;
}

void TSqliteConnection::InSavepoint(const char *name, const std::function<void()> &work) {
  OpenSavepoint(name);
  try {
    work();
    // Outside a transaction the release is the commit, which can fail as a commit does.
    ReleaseSavepoint(name);
  } catch (...) {
    RollbackToSavepoint(name);
    throw;
  }
}

void TSqliteConnection::BindAll(sqlite3_stmt *stmt, const std::vector<TSqlValue> &values, int first) {
  for (size_t i = 0; i < values.size(); ++i)
    BindValue(stmt, first + int(i), values[i]);
}

bool TSqliteConnection::Step(sqlite3_stmt *stmt) {
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  sqlite3_reset(stmt);
  Fail(rc);
}

void TSqliteConnection::Run(sqlite3_stmt *stmt) {
  TStatementReset reset(stmt);
  while (Step(stmt)) {
  }
}

bool TSqliteConnection::InTransaction() const { return sqlite3_get_autocommit(FDb) == 0; }

void TSqliteConnection::HoldChangedPages(const std::string &schema) { Exec("PRAGMA " + schema + ".cache_size=-262144"); }

int TSqliteConnection::CacheSize(const std::string &schema) {
  sqlite3_stmt *size = Prepare("PRAGMA " + schema + ".cache_size");
  TStatementReset reset(size);
  return Step(size) ? sqlite3_column_int(size, 0) : 0;
}

void TSqliteConnection::SetCacheSize(int size, const std::string &schema) noexcept {
  sqlite3_exec(FDb, ("PRAGMA " + schema + ".cache_size=" + std::to_string(size)).c_str(), nullptr, nullptr, nullptr);
}

void TSqliteConnection::Fail(int rc, const QString &tableName) const {
  FFailed = true;
  const QString message = QString::fromUtf8(sqlite3_errmsg(FDb));
  const QString table = tableName.isEmpty() ? FTableName : tableName;
  const TDBErrorKind kind = ErrorKindOf(rc, message);
  switch (kind) {
  case TDBErrorKind::KeyViolation:
    throw EDBEngineError(kind, table, QStringLiteral("Key violation"));
  case TDBErrorKind::Locked:
    throw EDBEngineError(kind, table, QStringLiteral("Table is locked by another user"));
  case TDBErrorKind::Damaged:
    throw EDBEngineError(kind, table, QStringLiteral("Table file is damaged: ") + message);
  case TDBErrorKind::ReadOnly:
    throw EDBEngineError(kind, table, QStringLiteral("Table is read only"));
  case TDBErrorKind::Required: {
    // "NOT NULL constraint failed: t.NAME" names the field.
    const QString field = message.section(QLatin1Char('.'), -1);
    throw EDBEngineError(kind, table, QStringLiteral("Field value required: ") + field);
  }
  case TDBErrorKind::FieldTooLong: {
    // The width checks are named "width_<field>".
    QString field = message.section(QLatin1Char(':'), -1).trimmed();
    field.remove(QStringLiteral("width_"));
    throw EDBEngineError(kind, table, QStringLiteral("Text too long for field ") + field);
  }
  default:
    throw EDBEngineError(kind, table, message);
  }
}

sqlite3_stmt *TKeptStatement::Find(const TSqliteConnection &conn, const std::string &key) {
  if (!FStmt || FStamp != conn.StatementsStamp() || FKey != key)
    return nullptr;
  sqlite3_reset(FStmt);
  return FStmt;
}

sqlite3_stmt *TKeptStatement::Keep(TSqliteConnection &conn, const std::string &key, const std::string &sql) {
  FStmt = conn.Prepare(sql);
  FStamp = conn.StatementsStamp();
  FKey = key;
  return FStmt;
}

TStatementReset::~TStatementReset() { sqlite3_reset(FStmt); }

TReadTogether::TReadTogether(TSqliteConnection &conn, bool alone) noexcept {
  // A deferred begin touches no file: only a connection in the middle of a statement refuses it.
  if (alone && !conn.InTransaction() && sqlite3_exec(conn.Handle(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
    FConn = &conn;
}

TReadTogether::~TReadTogether() {
  if (FConn && FConn->InTransaction() && sqlite3_txn_state(FConn->Handle(), nullptr) != SQLITE_TXN_WRITE)
    FConn->RollbackWork();
}

namespace {

struct TIdleConnection {
  std::string Key;
  sqlite3_vfs *Vfs; // the disk layer its files were opened through
  std::unique_ptr<TSqliteConnection> Conn;
};

// A few dozen: the two sides of a save, a second database saved to, and the cursors (reading
// and writing) of the eight tables of each database a save, a load or a delete reads on their
// own. Kept idle, a connection holds one open file and little memory (its statements and the
// schema), none of its files' pages.
constexpr size_t MostIdleConnections = 32;

std::mutex &IdleLock() {
  static std::mutex lock;
  return lock;
}

std::deque<TIdleConnection> &Idle() {
  static auto *idle = new std::deque<TIdleConnection>; // left to the end of the process
  return *idle;
}

sqlite3_vfs *VfsOf(sqlite3 *db) {
  sqlite3_vfs *vfs = nullptr;
  return sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) == SQLITE_OK ? vfs : nullptr;
}

// Whether each file of the connection is still the file at its path (not moved, replaced
// or deleted since it was opened).
bool FilesStillThere(sqlite3 *db) {
  for (int i = 0; const char *name = sqlite3_db_name(db, i); ++i) {
    const char *file = sqlite3_db_filename(db, name);
    if (!file || !*file)
      continue; // the temporary schema
    int moved = 1;
    if (sqlite3_file_control(db, name, SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved)
      return false;
  }
  return true;
}

// Whether the connection's files are still there and served by the program's disk layer of now.
bool StillServes(sqlite3 *db) { return VfsOf(db) == sqlite3_vfs_find(nullptr) && FilesStillThere(db); }

} // namespace

std::unique_ptr<TSqliteConnection> IdleConnections::Take(const std::string &key) {
  std::unique_ptr<TSqliteConnection> found;
  {
    const std::lock_guard<std::mutex> hold(IdleLock());
    auto &idle = Idle();
    // One kept under another disk layer (a test's failing disk) stays for that layer's turn.
    sqlite3_vfs *const vfs = sqlite3_vfs_find(nullptr);
    const auto it =
        std::find_if(idle.begin(), idle.end(), [&](const TIdleConnection &c) { return c.Key == key && c.Vfs == vfs; });
    if (it == idle.end())
      return nullptr;
    found = std::move(it->Conn);
    idle.erase(it);
  }
  if (!StillServes(found->Handle()))
    return nullptr; // closed
  return found;
}

void IdleConnections::CloseMoved() noexcept {
  std::vector<std::unique_ptr<TSqliteConnection>> moved; // closed outside the lock
  {
    const std::lock_guard<std::mutex> hold(IdleLock());
    auto &idle = Idle();
    for (auto it = idle.begin(); it != idle.end();) {
      if (FilesStillThere(it->Conn->Handle())) {
        ++it;
        continue;
      }
      moved.push_back(std::move(it->Conn));
      it = idle.erase(it);
    }
  }
}

void IdleConnections::Keep(const std::string &key, std::unique_ptr<TSqliteConnection> conn) noexcept {
  if (!conn || conn->HasFailed() || conn->InTransaction() || conn->ReadsOtherFiles() || conn->RowUndo())
    return;
  sqlite3 *db = conn->Handle();
  if (!TempSchemaEmpty(db))
    return;
  for (int i = 0; const char *name = sqlite3_db_name(db, i); ++i)
    if (sqlite3_txn_state(db, name) != SQLITE_TXN_NONE)
      return;
  // No page is kept: whatever wrote the files meanwhile is read from the files themselves.
  sqlite3_db_release_memory(db);
  std::unique_ptr<TSqliteConnection> evicted;
  const std::lock_guard<std::mutex> hold(IdleLock());
  auto &idle = Idle();
  if (idle.size() >= MostIdleConnections) {
    evicted = std::move(idle.front().Conn);
    idle.pop_front();
  }
  try {
    idle.push_back({key, VfsOf(db), std::move(conn)});
  } catch (...) {
  }
}
