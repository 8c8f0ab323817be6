#include "blox/core/laColls.h"

#include "foundation/MessageBoxes.h"
#include "platform/base/WholeFile.h"

#include <QFile>

#include <memory>

namespace {

std::unique_ptr<TBloxRecCollection> &SharedRecCollection() {
  static std::unique_ptr<TBloxRecCollection> collection;
  return collection;
}

std::unique_ptr<TBloxRecCollection> &SharedLegacyGraphics() {
  static std::unique_ptr<TBloxRecCollection> collection;
  return collection;
}

void ShowModelFileFailure(const QString &AFileName, const QString &AMessage) {
  ShowErrorMessage(QStringLiteral("Exception raised in LoadFromFile(%1 : %2").arg(AFileName, AMessage));
}

void ShowModelFileLengthError(const QString &AFileName) {
  ShowErrorMessage(QStringLiteral("File length error in LoadFromFile - ") + AFileName);
}

} // namespace

TRecObj &TBloxRecCollection::Item(int AIndex) {
  return const_cast<TRecObj &>(static_cast<const TBloxRecCollection *>(this)->Item(AIndex));
}

const TRecObj &TBloxRecCollection::Item(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw EBloxRecCollection(
        QStringLiteral("TBloxRecCollection.Item: Invalid index (%1), count %2").arg(AIndex).arg(Count()));
  return FItems[AIndex];
}

void TBloxRecCollection::AddBytes(const char *AData) {
  TRecObj &record = FItems.emplace_back();
  std::memcpy(record.Data(), AData, RecObjSize);
}

TBloxRecCollection *BloxRecCollection() { return SharedRecCollection().get(); }

TBloxRecCollection *LegacyGraphicsCollection() { return SharedLegacyGraphics().get(); }

bool CreateOrClearBloxRecCollection() {
  SharedRecCollection() = std::make_unique<TBloxRecCollection>();
  SharedLegacyGraphics() = std::make_unique<TBloxRecCollection>();
  return true;
}

bool LoadFromFile(const QString &AFileName) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowModelFileFailure(AFileName, file.errorString());
    return false;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    ShowModelFileFailure(AFileName, file.errorString());
    return false;
  }
  if (bytes.size() % RecObjSize != 0) {
    ShowModelFileLengthError(AFileName);
    return false;
  }
  CreateOrClearBloxRecCollection();
  BloxRecCollection()->Reserve(static_cast<int>(bytes.size() / RecObjSize));
  for (qsizetype at = 0; at < bytes.size(); at += RecObjSize)
    BloxRecCollection()->AddBytes(bytes.constData() + at);
  return true;
}

bool SaveToFile(const TBloxRecCollection &ACollection, const QString &AFileName) {
  QByteArray bytes;
  bytes.reserve(qsizetype(ACollection.Count()) * RecObjSize);
  for (int i = 0; i < ACollection.Count(); ++i)
    bytes.append(reinterpret_cast<const char *>(ACollection.Item(i).Data()), RecObjSize);
  QString reason;
  if (!WriteWholeFile(AFileName, bytes, &reason)) {
    ShowModelFileFailure(AFileName, reason);
    return false;
  }
  return true;
}
