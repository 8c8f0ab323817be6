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
Folders::TNames ProgramFolderNames;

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

void SetNames(const TNames &names) { ProgramFolderNames = names; }

const TNames &Names() {
  if (ProgramFolderNames.Name.isEmpty())
    throw Exception(QStringLiteral("The program has not named its folders"));
  return ProgramFolderNames;
}

QString InstallDataFolder() {
  const TNames &n = Names();
  return FromEnv(n.DataVariable, XdgBase("XDG_DATA_HOME", "/.local/share") + "/" + n.Name);
}

QString UserConfigFolder() {
  const TNames &n = Names();
  return FromEnv(n.ConfigVariable, XdgBase("XDG_CONFIG_HOME", "/.config") + "/" + n.Name);
}

QString UserWorkFolder() {
  const TNames &n = Names();
  return FromEnv(n.WorkVariable,
                 QDir::tempPath() + QStringLiteral("/%1-%2").arg(n.Name).arg(static_cast<qulonglong>(getuid())));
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
