#include "office/foundation/FileVersions.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <sys/stat.h>

#include <tuple>

namespace {

enum class TBlockState { Found, Missing, Unreadable };

TBlockState ScanVersionBlock(const QString &fileName, QByteArray &block) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    return TBlockState::Unreadable;
  const qint64 size = f.size();
  const uchar *data = size > 0 ? f.map(0, size) : nullptr;
  if (!data)
    return size == 0 ? TBlockState::Missing : TBlockState::Unreadable;
  const QByteArrayView whole(reinterpret_cast<const char *>(data), size);
  // The markers also appear on their own where a file holds the code that reads blocks:
  // the block is the first one with a translation.
  for (qsizetype start = whole.indexOf(QByteArrayView(VersionBlockStart)); start >= 0;
       start = whole.indexOf(QByteArrayView(VersionBlockStart), start + 1)) {
    const qsizetype end = whole.indexOf(QByteArrayView(VersionBlockEnd), start);
    if (end < 0)
      break;
    block = whole.sliced(start, end - start).toByteArray();
    if (!GetVersionTranslation(block).isEmpty())
      return TBlockState::Found;
  }
  return TBlockState::Missing;
}

// What a file held when it was last scanned, by the file as it was then (device, inode, size
// and time of change): the program asks for the versions of itself and of every engine each
// time a main window or its properties read them, and a scan reads the whole file. (A file
// written again in place to the same size within one tick of the file system's clock would
// not be seen; program files are replaced, not rewritten, by an installation.)
struct TScannedFile {
  std::tuple<dev_t, ino_t, off_t, long long> Identity;
  TBlockState State;
  QByteArray Block;
};

TBlockState ReadVersionBlock(const QString &fileName, QByteArray &block) {
  struct stat info {};
  if (::stat(QFile::encodeName(fileName).constData(), &info) != 0 || !S_ISREG(info.st_mode))
    return TBlockState::Missing;
  const auto identity = std::make_tuple(info.st_dev, info.st_ino, info.st_size,
                                        static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec);
  static QMutex guard;
  static QHash<QString, TScannedFile> scanned;
  {
    const QMutexLocker lock(&guard);
    const auto it = scanned.constFind(fileName);
    if (it != scanned.constEnd() && it->Identity == identity) {
      block = it->Block;
      return it->State;
    }
  }
  const TBlockState state = ScanVersionBlock(fileName, block);
  if (state != TBlockState::Unreadable) {
    const QMutexLocker lock(&guard);
    scanned.insert(fileName, {identity, state, state == TBlockState::Found ? block : QByteArray()});
  }
  return state;
}

QString BlockValue(const QByteArray &block, const QString &path) {
  const QByteArray key = path.toUtf8() + '=';
  for (const QByteArray &line : block.split('\n'))
    if (line.startsWith(key))
      return QString::fromUtf8(line.mid(key.size()));
  return {};
}

QString FileValue(const QString &fileName, const QString &name, const QString &missing, const QString &unreadable) {
  QByteArray block;
  switch (ReadVersionBlock(fileName, block)) {
  case TBlockState::Missing: return missing;
  case TBlockState::Unreadable: return unreadable;
  case TBlockState::Found: break;
  }
  return GetVersionInfoValue(block, name);
}

} // namespace

QString GetVersionTranslation(const QByteArray &AVersionBlock) {
  const QString value = BlockValue(AVersionBlock, QStringLiteral("\\\\VarFileInfo\\\\Translation"));
  return value.size() < 8 ? QString() : value.left(8).toUpper();
}

QString GetVersionInfoValue(const QByteArray &AVersionBlock, const QString &AValueName) {
  const QString translation = GetVersionTranslation(AVersionBlock);
  if (translation.isEmpty())
    return {};
  return BlockValue(AVersionBlock, QStringLiteral("\\\\StringFileInfo\\\\") + translation + QStringLiteral("\\\\") + AValueName);
}

QString GetFileVersion(const QString &AFileName) {
  return FileValue(AFileName, QStringLiteral("FileVersion"), QStringLiteral("<<<?>>>"), QStringLiteral("!"));
}

QString GetFileCopyright(const QString &AFileName) {
  return FileValue(AFileName, QStringLiteral("LegalCopyright"), QString(14, QLatin1Char('?')),
                   QString(12, QLatin1Char('!')));
}
