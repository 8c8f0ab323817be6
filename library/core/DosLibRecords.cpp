#include "library/core/DosLibRecords.h"

#include "platform/base/CodePage.h"

#include <QDir>
#include <QFile>

#include <cstring>

void TDosBytes::Check(int offset, int size) const {
  if (offset < 0 || offset + size > FBytes.size())
    throw EDosLibRecord(QStringLiteral("The record of %1 bytes has no %2 bytes at byte %3.")
                            .arg(FBytes.size())
                            .arg(size)
                            .arg(offset));
}

uint32_t TDosBytes::Word(int offset) const {
  Check(offset, 4);
  const auto *p = reinterpret_cast<const unsigned char *>(FBytes.constData()) + offset;
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int16_t TDosBytes::Int16(int offset) const {
  Check(offset, 2);
  const auto *p = reinterpret_cast<const unsigned char *>(FBytes.constData()) + offset;
  return int16_t(uint16_t(p[0]) | (uint16_t(p[1]) << 8));
}

float TDosBytes::Single(int offset) const { return WordSingle(Word(offset)); }

float WordSingle(uint32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

QString DosRecordDescription(const TDosBytes &record) {
  constexpr int DescriptionLength = 32;
  QByteArray text = record.Bytes().left(DescriptionLength);
  if (const qsizetype end = text.indexOf('\0'); end >= 0)
    text.truncate(end);
  QString description = FromWindows1252(text);
  while (description.endsWith(QLatin1Char(' ')))
    description.chop(1);
  return description;
}

QString DosFileInAnyCase(const QString &folder, const QString &name) {
  const QDir dir(folder);
  for (const QString &file : dir.entryList(QDir::Files | QDir::Hidden))
    if (file.compare(name, Qt::CaseInsensitive) == 0)
      return dir.filePath(file);
  return QString();
}

QByteArray ReadDosFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EDosLibRecord(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
  return file.readAll();
}

TDosKeyDescriptor ReadDosKeyDescriptor(const TDosBytes &bytes) {
  if (bytes.Size() != DosKeyDescriptorSize)
    throw EDosLibRecord(QStringLiteral("A key descriptor has %1 bytes, not %2.").arg(bytes.Size()).arg(DosKeyDescriptorSize));
  const int length = uchar(bytes.Bytes().at(0));
  if (length > DosKeyNameLength)
    throw EDosLibRecord(QStringLiteral("The key name of the descriptor claims %1 characters; it holds at most %2.")
                            .arg(length)
                            .arg(DosKeyNameLength));
  TDosKeyDescriptor key;
  key.Name = FromWindows1252(bytes.Bytes().constData() + 1, length);
  key.TypeCode = bytes.Int32(16);
  key.Extra = bytes.Int32(20);
  return key;
}

TDosLibFile::TDosLibFile(QByteArray bytes, QString path) : FBytes(std::move(bytes)), FPath(std::move(path)) {
  if (FBytes.size() % DosLibRecordSize != 0)
    throw EDosLibRecord(QStringLiteral("The DOS library file of %1 bytes is not made of whole %2-byte records.")
                            .arg(FBytes.size())
                            .arg(DosLibRecordSize));
}

TDosBytes TDosLibFile::Record(int index) const {
  if (index < 0 || index >= RecordCount())
    throw EDosLibRecord(QStringLiteral("The DOS library file has no record %1.").arg(index + 1));
  return TDosBytes(FBytes.mid(qsizetype(index) * DosLibRecordSize, DosLibRecordSize));
}

namespace {

// The record index the link of a record names, or -1 for no continuation.
int LinkedRecordIndex(const TDosBytes &record, const TDosLibFile &file) {
  const int64_t index = int64_t(record.Int32(DosLinkOffset)) - 1;
  return index >= 0 && index < file.RecordCount() ? int(index) : -1;
}

} // namespace

bool NextDosLibRecord(TDosBytes &record, const TDosLibFile &file) {
  const int index = LinkedRecordIndex(record, file);
  if (index < 0)
    return false;
  record = file.Record(index);
  return true;
}

TDosRecordChain::TDosRecordChain(const TDosLibFile &file, TDosBytes start, int startIndex)
    : FFile(file), FRecord(std::move(start)) {
  if (startIndex >= 0)
    FVisited.insert(startIndex);
}

bool TDosRecordChain::Follow() {
  const int index = LinkedRecordIndex(FRecord, FFile);
  if (index < 0)
    return false;
  if (!FVisited.insert(index).second)
    throw EDosLibRecord(
        QStringLiteral("The records of the DOS library link back to record %1: the chain would never end.").arg(index + 1));
  FRecord = FFile.Record(index);
  FValue = 0;
  return true;
}

uint32_t TDosRecordChain::NextWord() {
  if (FValue >= DosRecordValueCount && !Follow())
    throw EDosLibRecord(QStringLiteral("The chain of DOS library records ends before the value that is read."));
  return FRecord.Word(4 * FValue++);
}

namespace {

constexpr int DosIndexTypeCodes = 20;
constexpr int DosIndexEntriesPerRecord = 10;
constexpr int DosIndexEntrySize = 8;

} // namespace

TDosBytes TDosLibIndex::Record(int number) const {
  const qsizetype start = qsizetype(number - 1) * DosIndexRecordSize;
  if (number < 1 || start + DosIndexRecordSize > FBytes.size())
    throw EDosLibRecord(QStringLiteral("The DOS library index has no record %1.").arg(number));
  return TDosBytes(FBytes.mid(start, DosIndexRecordSize));
}

int TDosLibIndex::KeyCount(int typeCode) const {
  if (typeCode < 1 || typeCode > DosIndexTypeCodes)
    return 0;
  const TDosBytes header = Record(1);
  const int first = header.Int16((typeCode - 1) * 4);
  const int count = header.Int16((typeCode - 1) * 4 + 2);
  return first <= 0 || count <= 0 ? 0 : count;
}

std::vector<TDosIndexEntry> TDosLibIndex::Entries(int typeCode) const {
  std::vector<TDosIndexEntry> entries;
  const int count = KeyCount(typeCode);
  if (count == 0)
    return entries;
  const int first = Record(1).Int16((typeCode - 1) * 4);
  for (int n = 0; n < count; ++n) {
    const TDosBytes record = Record(first + n / DosIndexEntriesPerRecord);
    const int at = (n % DosIndexEntriesPerRecord) * DosIndexEntrySize;
    entries.push_back({record.Bytes().mid(at, DosIndexNameLength), record.Int32(at + DosIndexNameLength)});
  }
  return entries;
}

std::optional<int> TDosLibIndex::FindKey(int typeCode, const std::function<bool(const QByteArray &)> &matches) const {
  for (const TDosIndexEntry &entry : Entries(typeCode))
    if (matches(entry.Name))
      return entry.DataRecord - 1;
  return std::nullopt;
}
