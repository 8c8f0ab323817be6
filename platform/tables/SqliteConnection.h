#pragma once

#include "platform/tables/DBEngineError.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct TSqlValue;
class TRowUndo;

// One SQLite handle of the table layer, with its prepared statements kept for reuse.
// Every table cursor and query owns one, so a cursor never shares a transaction with
// another by accident. Rollback journals (never WAL) keep a commit over several attached
// files atomic; files in the session's private folder skip the disk flush, since they
// are scratch copies that are rebuilt after a crash.
class TSqliteConnection {
public:
  struct TOptions {
    bool ReadOnly = false;
    bool Durable = true;    // flush to disk at each commit
    int LockTimeoutMs = 2000;
  };
  // Opens an existing file (create: make it when missing). tableName names the table in
  // every error raised through this connection.
  TSqliteConnection(const QString &path, const QString &tableName, const TOptions &options,
                    bool create = false);
  ~TSqliteConnection();
  TSqliteConnection(const TSqliteConnection &) = delete;
  TSqliteConnection &operator=(const TSqliteConnection &) = delete;

  sqlite3 *Handle() const { return FDb; }
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &name) { FTableName = name; }

  // A cached prepared statement, reset and cleared, ready to bind.
  sqlite3_stmt *Prepare(const std::string &sql);
  void Exec(const std::string &sql);
  // The statements that begin and end a transaction of the connection; the scoped types of
  // Transaction.h are built on them, and nothing else writes them.
  enum class TBegin { Deferred, Immediate, Exclusive };
  void Begin(TBegin lock);
  void CommitWork();
  // Unchecked: a failing rollback must not hide the error that caused it.
  void RollbackWork() noexcept;
  // A savepoint inside the transaction the connection holds: released, its work stays for
  // that transaction's commit; rolled back to, its work is undone (unchecked, as above).
  void OpenSavepoint(const char *name);
  void ReleaseSavepoint(const char *name);
  void RollbackToSavepoint(const char *name) noexcept;
  // True when another connection holds a lock on the file that keeps a writer out.
  static bool FileHeld(const QString &path);
  // Runs work inside a savepoint: its own transaction, or part of one the caller holds.
  // On an exception everything the work wrote is rolled back and the exception passes on.
  void InSavepoint(const char *name, const std::function<void()> &work);
  // Binds values to parameters 1..n.
  static void BindAll(sqlite3_stmt *stmt, const std::vector<TSqlValue> &values, int first = 1);
  // Steps a statement: true for a row, false when done; errors raise.
  bool Step(sqlite3_stmt *stmt);
  // Runs a statement that returns no rows.
  void Run(sqlite3_stmt *stmt);
  // The table the failing statement concerned, when it is not this connection's own.
  [[noreturn]] void Fail(int rc, const QString &tableName = QString()) const;
  void DropStatements();
  // Runs install on the handle the first time it is asked for by that name: the functions a
  // kind of statement of the layer needs, added only to the connections that run it.
  void InstallOnce(const char *what, void (*install)(sqlite3 *));
  bool InTransaction() const;
  // A write that keeps the pages it changes in the schema's page cache until its commit (up
  // to 256 MB), rather than spilling them into the file part way, where each spill syncs the
  // journal and writes pages the write may change again; the commit flushes as it would.
  void HoldChangedPages(const std::string &schema = "main");
  // The schema's cache size as the pragma gives it (negative: KiB, else pages), and set back.
  int CacheSize(const std::string &schema = "main");
  void SetCacheSize(int size, const std::string &schema = "main") noexcept;
  // Unique to this connection and its current statements: renewed when they are dropped.
  std::uint64_t StatementsStamp() const { return FStamp; }
  // What keeps the rows the connection's transaction changes as they were, while there is one.
  TRowUndo *RowUndo() const { return FRowUndo; }
  // Attaches a table file (its canonical path), read-only, for the connection's statements to
  // read, under a schema name of its own, until the end of the transaction the connection holds
  // or begins next: its commit or rollback detaches the file again, since a file read in a
  // transaction stays attached to its end. The name of a file attached so already is given
  // again; "" when the connection has the file open under a name of its own. Where it holds as
  // many files as it can (SQLite attaches ten to the main one), a source connection given that
  // reads the file as its own in a transaction (with no change of its own) has the file copied
  // whole, as that transaction sees it, into this connection's temporary schema ("temp"), when
  // no transaction of this connection is open yet, that schema is free and worthCopying (asked
  // last) agrees; else "".
  std::string AttachForReading(const QString &path, TSqliteConnection *source = nullptr,
                               const std::function<bool()> &worthCopying = {});
  // The schema name of a file attached for reading, "" when it is not.
  std::string ReadingSchema(const QString &path) const;
  // Whether a statement or an exec of the connection has failed since it was opened.
  bool HasFailed() const { return FFailed; }
  // Whether files are attached for reading (AttachForReading) until the transaction ends.
  bool ReadsOtherFiles() const { return !FReadFiles.empty(); }

private:
  friend class TRowUndo;
  // Detaches the files attached for reading once no transaction holds them, and empties the
  // temporary schema of the copy read there.
  void DetachReadFiles() noexcept;
  // The copy of the source's file in the temporary schema, as AttachForReading takes it.
  std::string CopyForReading(const QString &path, TSqliteConnection &source, const std::function<bool()> &worthCopying);
  sqlite3 *FDb = nullptr;
  TRowUndo *FRowUndo = nullptr;
  QString FTableName;
  std::uint64_t FStamp = 0;
  std::unordered_map<std::string, sqlite3_stmt *> FStatements;
  std::unordered_set<std::string> FInstalled;
  std::vector<std::pair<QString, std::string>> FReadFiles; // path, schema
  int FReadNames = 0;
  mutable bool FFailed = false;
};

// Connections with their files attached, kept idle between one use and the next use of the
// same files (a network saved again attaches the same files and prepares the same statements;
// a table's cursor opened again reads the same file with the same statements):
// taken again, a connection brings its prepared statements and its files' schemas. A kept
// connection holds no lock and no page of its files, and is taken again only while each of its
// files is still the file at its path and the same disk layer (VFS) serves the program.
namespace IdleConnections {
// The kept connection made for the key, or null.
std::unique_ptr<TSqliteConnection> Take(const std::string &key);
// Keeps a connection for the key when it is idle and has met no failure; else closes it.
void Keep(const std::string &key, std::unique_ptr<TSqliteConnection> conn) noexcept;
// Closes the kept connections of which a file is no longer at its path (deleted, replaced or
// moved), so that a deleted file's space is given back to the disk at once.
void CloseMoved() noexcept;
} // namespace IdleConnections

// A statement its user keeps beside the connection's cache, for a statement run again and
// again (a row fetched by its id): found without its text being made or looked up. It
// serves while the connection keeps its statements and the key it was made for holds.
class TKeptStatement {
public:
  // The statement, reset, when it was made on this connection for this key; else null.
  sqlite3_stmt *Find(const TSqliteConnection &conn, const std::string &key);
  sqlite3_stmt *Keep(TSqliteConnection &conn, const std::string &key, const std::string &sql);

private:
  sqlite3_stmt *FStmt = nullptr;
  std::uint64_t FStamp = 0;
  std::string FKey;
};

// Several reads of one table's file under one lock of it: a read transaction of the
// connection, begun unless it holds one already and ended with the scope, instead of a lock
// taken and given back (with the file's header read again) by every statement. Only for reads
// of a single file (alone false: the reads may reach other files, and each statement takes its
// own locks), so that no reader holds one file while it waits for another; anything written
// inside stays in the connection's transaction for its own commit or rollback.
class TReadTogether {
public:
  explicit TReadTogether(TSqliteConnection &conn, bool alone = true) noexcept;
  ~TReadTogether();
  TReadTogether(const TReadTogether &) = delete;
  TReadTogether &operator=(const TReadTogether &) = delete;

private:
  TSqliteConnection *FConn = nullptr; // when the scope began the transaction
};

// Resets a statement when it leaves scope, so no read lock outlives the call that read.
class TStatementReset {
public:
  explicit TStatementReset(sqlite3_stmt *stmt) : FStmt(stmt) {}
  ~TStatementReset();
  TStatementReset(const TStatementReset &) = delete;
  TStatementReset &operator=(const TStatementReset &) = delete;

private:
  sqlite3_stmt *FStmt;
};

// Maps an SQLite result code and message to the layer's error kinds.
TDBErrorKind ErrorKindOf(int rc, const QString &message);
// Joins the parts of a statement (columns, conditions) with a separator.
std::string JoinSql(const std::vector<std::string> &parts, const char *sep);
