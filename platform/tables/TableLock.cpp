#include "platform/tables/TableLock.h"

#include "platform/tables/DBEngineError.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TTableLock::TTableLock(const QString &path, bool exclusive, const QString &tableName) {
  FHandle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (FHandle < 0)
    throw EDBEngineError(TDBErrorKind::Missing, tableName, QStringLiteral("Table does not exist"));
  if (::flock(FHandle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ::close(FHandle);
    FHandle = -1;
    throw EDBEngineError(TDBErrorKind::Locked, tableName,
                         exclusive ? QStringLiteral("Table is in use and cannot be opened exclusively")
                                   : QStringLiteral("Table is opened exclusively by another user"));
  }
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
