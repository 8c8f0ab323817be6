#include "components/qvFileColl.h"

#include "foundation/Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <memory>

namespace {

qint32 FileAttributesOf(const QFileInfo &info) {
  qint32 attributes = info.isDir() ? faDirectory : faArchive;
  if (info.isHidden())
    attributes |= faHidden;
  if (!info.isWritable())
    attributes |= faReadOnly;
  return attributes;
}

} // namespace

bool TqvFile::CopyTo(const QString &ANewFileName, int AMode) const {
  if (QFileInfo::exists(ANewFileName)) {
    if (AMode != 1 || !QFile::remove(ANewFileName))
      return false;
  }
  return QFile::copy(FullName(), ANewFileName);
}

QString TqvFile::GetExtension() const {
  const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : Name.mid(dot);
}

TqvFileColl::TqvFileColl() : TqvBaseColl(10, NoMaximumItems) {}

void TqvFileColl::SetFolder(const QString &AFolder) {
  Clear();
  FFolder = AddTrailingBackslash(AFolder);
}

void TqvFileColl::Refresh() {
  Clear();
  const QDir folder(FFolder);
  if (FFolder.isEmpty() || !folder.exists())
    return;
  const QStringList filters = Mask == QLatin1String("*.*") ? QStringList{QStringLiteral("*")} : QStringList{Mask};
  const auto entries = folder.entryInfoList(filters, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Unsorted);
  for (const QFileInfo &info : entries) {
    auto file = std::make_unique<TqvFile>();
    file->Attributes = FileAttributesOf(info);
    file->Folder = FFolder;
    file->Name = info.fileName();
    file->Size = qint32(std::min<qint64>(info.size(), std::numeric_limits<qint32>::max()));
    AddItem(std::move(file));
  }
}

TqvFile *TqvFileColl::GetFile(int AIndex) const { return static_cast<TqvFile *>(GetItem(AIndex)); }

void TqvFileColl::DeleteAllFiles() {
  for (int i = 0; i < Count(); ++i)
    QFile::remove(GetFile(i)->FullName());
  Clear();
}
