#include "platform/tables/TableLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Looked up once for each user the program runs as: the lookup reads the password file, and
// every table a save locks records its holder.
QString LoginName() {
  struct TKnown {
    uid_t User;
    QString Name;
  };
  static std::mutex lock;
  static std::optional<TKnown> known;
  const uid_t user = ::geteuid();
  const std::lock_guard<std::mutex> hold(lock);
  if (known && known->User == user)
    return known->Name;
  const passwd *entry = ::getpwuid(user);
  if (!entry)
    return QString(); // looked up again next time
  known = TKnown{user, QString::fromLocal8Bit(entry->pw_name)};
  return known->Name;
}

QByteArray HolderRecord() {
  return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
         QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n' +
         LoginName().toUtf8() + '\n';
}

// Best effort: a folder that takes no files (a read-only library) keeps no record.
void WriteHolderRecord(const QString &path) {
  const QByteArray record = HolderRecord();
  QFile file(TTableLock::HolderRecordPath(path));
  if (file.open(QIODevice::ReadOnly) && file.readAll() == record)
    return;
  file.close();
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(record);
}

} // namespace

QString TTableLock::HolderRecordPath(const QString &path) {
  const QFileInfo info(path);
  return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lck");
}

QString TTableLock::ReadHolder(const QString &path) {
  QFile file(HolderRecordPath(path));
  if (!file.open(QIODevice::ReadOnly))
    return QString();
  const QList<QByteArray> lines = file.readAll().split('\n');
  if (lines.size() < 4 || lines[3].isEmpty())
    return QString();
  return QString::fromUtf8(lines[3]) + QLatin1Char('@') + QString::fromUtf8(lines[2]);
}

TTableLock::TTableLock(const QString &path, bool exclusive, const QString &tableName, bool recordHolder) {
  FHandle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (FHandle < 0)
    throw EDBEngineError(TDBErrorKind::Missing, tableName, QStringLiteral("Table does not exist"));
  if (::flock(FHandle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ::close(FHandle);
    FHandle = -1;
    throw EDBTableLocked(tableName,
                         exclusive ? QStringLiteral("Table is in use and cannot be opened exclusively")
                                   : QStringLiteral("Table is opened exclusively by another user"),
                         ReadHolder(path));
  }
  if (recordHolder)
    WriteHolderRecord(path);
}

TTableLock::~TTableLock() {
  if (FHandle >= 0)
    ::close(FHandle);
}

TTableLock::TTableLock(TTableLock &&other) noexcept : FHandle(other.FHandle) { other.FHandle = -1; }

TTableLock &TTableLock::operator=(TTableLock &&other) noexcept {
  if (this != &other) {
    if (FHandle >= 0)
      ::close(FHandle);
    FHandle = other.FHandle;
    other.FHandle = -1;
  }
  return *this;
}
