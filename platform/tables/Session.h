#pragma once

#include <QString>
#include <functional>
#include <map>
#include <mutex>

class TDatabase;

// The program-wide database session: the folders the engine keeps (private and shared
// network folder), the aliases that name databases (a database is a folder), and the
// lock wait. Aliases are looked up without regard to case, as the engine did.
//
// Table passwords: the tables are SQLite files, which have no passwords. A password
// handler may be installed so that callers keep their set-up unchanged; it is stored and
// never asked. The files are protected by the file system's permissions only.
class TSession {
public:
  using TPasswordEvent = std::function<bool(const QString &tableName, QString &password)>;

  TSession();
  // The session every table and query uses unless given another.
  static TSession &Default();

  QString PrivateDir() const;
  void SetPrivateDir(const QString &folder);
  QString NetFileDir() const;
  void SetNetFileDir(const QString &folder);
  void SetPasswordEvent(TPasswordEvent handler);
  bool HasPasswordEvent() const;

  // Points an alias at a folder (replacing an earlier folder of the same alias).
  void AddAlias(const QString &alias, const QString &folder);
  void DeleteAlias(const QString &alias);
  bool IsAlias(const QString &alias) const;
  QString AliasPath(const QString &alias) const;
  // An alias, or else a folder path. An unknown alias that is not an existing folder
  // raises EDBEngineError, so a typing error never opens tables in the current folder.
  TDatabase Database(const QString &aliasOrPath) const;

  // How long a cursor waits for a table another one is writing before it reports the
  // table as locked.
  int LockTimeoutMs() const;
  void SetLockTimeoutMs(int ms);

private:
  mutable std::mutex FMutex;
  QString FPrivateDir;
  QString FNetFileDir;
  TPasswordEvent FPasswordEvent;
  std::map<QString, std::pair<QString, QString>> FAliases; // upper-case name -> (name, folder)
  int FLockTimeoutMs = 2000;
};
