#include "platform/tables/Session.h"

#include "platform/tables/DBEngineError.h"
#include "platform/tables/Database.h"

#include <QDir>
#include <QFileInfo>

TSession::TSession() = default;

TSession &TSession::Default() {
  static TSession session;
  return session;
}

QString TSession::PrivateDir() const {
  std::lock_guard lock(FMutex);
  return FPrivateDir;
}

void TSession::SetPrivateDir(const QString &folder) {
  std::lock_guard lock(FMutex);
  FPrivateDir = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString TSession::NetFileDir() const {
  std::lock_guard lock(FMutex);
  return FNetFileDir;
}

void TSession::SetNetFileDir(const QString &folder) {
  std::lock_guard lock(FMutex);
  FNetFileDir = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

void TSession::SetPasswordEvent(TPasswordEvent handler) {
  std::lock_guard lock(FMutex);
  FPasswordEvent = std::move(handler);
}

bool TSession::HasPasswordEvent() const {
  std::lock_guard lock(FMutex);
  return bool(FPasswordEvent);
}

void TSession::AddAlias(const QString &alias, const QString &folder) {
  std::lock_guard lock(FMutex);
  FAliases[alias.toUpper()] = {alias, QDir::cleanPath(QDir(folder).absolutePath())};
}

void TSession::DeleteAlias(const QString &alias) {
  std::lock_guard lock(FMutex);
  FAliases.erase(alias.toUpper());
}

bool TSession::IsAlias(const QString &alias) const {
  std::lock_guard lock(FMutex);
  return FAliases.count(alias.toUpper()) > 0;
}

QString TSession::AliasPath(const QString &alias) const {
  std::lock_guard lock(FMutex);
  const auto it = FAliases.find(alias.toUpper());
  if (it == FAliases.end())
    throw EDBEngineError(TDBErrorKind::UnknownName, QString(), QStringLiteral("Unknown database alias: ") + alias);
  return it->second.second;
}

TDatabase TSession::Database(const QString &aliasOrPath) const {
  {
    std::lock_guard lock(FMutex);
    const auto it = FAliases.find(aliasOrPath.toUpper());
    if (it != FAliases.end())
      return TDatabase(it->second.second, this, it->second.first);
  }
  const QFileInfo info(aliasOrPath);
  if (aliasOrPath.isEmpty() || !info.isDir())
    throw EDBEngineError(TDBErrorKind::Missing, QString(),
                         QStringLiteral("Unknown database (neither an alias nor a folder): ") + aliasOrPath);
  return TDatabase(info.absoluteFilePath(), this);
}

int TSession::LockTimeoutMs() const {
  std::lock_guard lock(FMutex);
  return FLockTimeoutMs;
}

void TSession::SetLockTimeoutMs(int ms) {
  std::lock_guard lock(FMutex);
  FLockTimeoutMs = std::max(0, ms);
}
