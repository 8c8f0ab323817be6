#include "platform/registry/IniFileLock.h"

#include "platform/registry/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace {
// A lock older than this whose holder cannot be asked (it runs on another computer) is
// taken to be left behind: no change of a small INI file takes that long.
constexpr int StaleLockMs = 30000;
} // namespace

TIniFileLock::TIniFileLock(const QString &AIniFileName, int AWaitMs)
    : FLock(std::make_unique<QLockFile>(AIniFileName + QStringLiteral(".lock"))) {
  FLock->setStaleLockTime(StaleLockMs);
  if (!FLock->tryLock(AWaitMs))
    throw EIniFileError(QStringLiteral("Cannot lock %1 for a change: %2")
                            .arg(QDir::toNativeSeparators(AIniFileName),
                                 FLock->error() == QLockFile::LockFailedError
                                     ? QStringLiteral("another program is changing it")
                                     : QStringLiteral("the lock file cannot be made")));
}

TIniFileLock::~TIniFileLock() = default;

bool TIniFileLock::IsReadOnly(const QString &AFileName) {
  const QFileInfo info(AFileName);
  return info.exists() && !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}
