#include "platform/base/Folders.h"

#include "platform/base/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString FromEnv(const char *name, const QString &fallback) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? QDir::cleanPath(fallback) : QDir::cleanPath(QString::fromLocal8Bit(v));
}

QString XdgBase(const char *name, const QString &homeRelative) {
  const QByteArray v = qgetenv(name);
  if (!v.isEmpty())
    return QString::fromLocal8Bit(v);
  return QDir::homePath() + homeRelative;
}
} // namespace

namespace Folders {

QString InstallDataFolder() {
  return FromEnv("KAVRO_DATA_DIR", XdgBase("XDG_DATA_HOME", "/.local/share") + "/kavro");
}

QString UserConfigFolder() {
  return FromEnv("KAVRO_CONFIG_DIR", XdgBase("XDG_CONFIG_HOME", "/.config") + "/kavro");
}

QString UserWorkFolder() {
  return FromEnv("KAVRO_WORK_DIR",
                 QDir::tempPath() + QStringLiteral("/kavro-%1").arg(static_cast<qulonglong>(getuid())));
}

QString ProgramFolder() {
  if (QCoreApplication::instance())
    return QCoreApplication::applicationDirPath();
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0)
    return QDir::currentPath();
  return QFileInfo(QString::fromLocal8Bit(buf, static_cast<int>(n))).absolutePath();
}

void EnsurePrivateFolder(const QString &path) {
  const QByteArray p = QFile::encodeName(path);
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (mkdir(p.constData(), 0700) == 0)
    return;
  if (errno != EEXIST)
    throw Exception(QStringLiteral("Cannot create the folder %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
  struct stat st {};
  if (lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0)
    throw Exception(QStringLiteral("The folder %1 is not a private folder of this user").arg(path));
}

} // namespace Folders
