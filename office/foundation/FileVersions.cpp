#include "office/foundation/FileVersions.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <sys/stat.h>

#include <cstring>

#include <tuple>

namespace {

enum class TBlockState { Found, Missing, Unreadable };

// A file read a piece at a time through one buffer: program files run to megabytes, and a
// mapping of one would take a fault for every page the search reads.
class TPiecewiseFile {
public:
  explicit TPiecewiseFile(const QString &fileName) : FFile(fileName), FBuffer(PieceSize, Qt::Uninitialized) {}

  bool Open() { return FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
  bool Failed() const { return FFailed; }

  // Where the text first lies at or after an offset; -1 when nowhere or the file cannot be read.
  qint64 Find(QByteArrayView text, qint64 from) {
    for (qint64 at = from;;) {
      const qint64 got = ReadAt(at, FBuffer.data(), FBuffer.size());
      if (got < text.size())
        return -1;
      if (const void *hit = ::memmem(FBuffer.constData(), size_t(got), text.data(), size_t(text.size())))
        return at + (static_cast<const char *>(hit) - FBuffer.constData());
      if (got < FBuffer.size())
        return -1;
      // The next piece starts early enough to hold a text that runs over this one's end.
      at += got - (text.size() - 1);
    }
  }
  QByteArray Read(qint64 from, qint64 length) {
    QByteArray bytes(length, Qt::Uninitialized);
    bytes.truncate(qMax<qint64>(0, ReadAt(from, bytes.data(), length)));
    return bytes;
  }

private:
  static constexpr qint64 PieceSize = 64 * 1024;

  qint64 ReadAt(qint64 at, char *data, qint64 length) {
    qint64 got = 0;
    if (!FFile.seek(at))
      FFailed = true;
    // A read may return less than asked before the end of the file.
    for (qint64 part = 1; !FFailed && got < length && part > 0; got += qMax<qint64>(part, 0))
      if ((part = FFile.read(data + got, length - got)) < 0)
        FFailed = true;
    return FFailed ? -1 : got;
  }

  QFile FFile;
  QByteArray FBuffer;
  bool FFailed = false;
};

TBlockState ScanVersionBlock(const QString &fileName, QByteArray &block) {
  TPiecewiseFile f(fileName);
  if (!f.Open())
    return TBlockState::Unreadable;
  // The markers also appear on their own where a file holds the code that reads blocks:
  // the block is the first one with a translation.
  const QByteArrayView start(VersionBlockStart), end(VersionBlockEnd);
  for (qint64 at = f.Find(start, 0); at >= 0; at = f.Find(start, at + 1)) {
    const qint64 last = f.Find(end, at);
    if (last < 0)
      break;
    block = f.Read(at, last - at);
    if (!GetVersionTranslation(block).isEmpty())
      return TBlockState::Found;
  }
  return f.Failed() ? TBlockState::Unreadable : TBlockState::Missing;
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
