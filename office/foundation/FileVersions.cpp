#include "office/foundation/FileVersions.h"

#include <QFile>
#include <QFileInfo>

namespace {

enum class TBlockState { Found, Missing, Unreadable };

TBlockState ReadVersionBlock(const QString &fileName, QByteArray &block) {
  if (!QFileInfo(fileName).isFile())
    return TBlockState::Missing;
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
