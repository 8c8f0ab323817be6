#include "harmonics/core/HarmonicData.h"

#include "foundation/BlobRoutines.h"
#include "foundation/Utils.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

#include <algorithm>

namespace {

constexpr double SpectrumVersion = 13;

float HarmonicNumberCI(const QByteArray &entry) {
  float value = 0;
  ReadSingleFromBlob(entry, value, 0);
  return value;
}

int32_t HarmonicNumberMV(const QByteArray &entry) {
  int32_t value = 0;
  ReadIntegerFromBlob(entry, value, 0);
  return value;
}

} // namespace

THarmonicData::~THarmonicData() = default;

const QByteArray &THarmonicData::GetItem(int index) const {
  if (index < 0 || index >= Count())
    throw EHarmonicData(QStringLiteral("THarmonicData.CheckIndex: Invalid index (%1)").arg(index));
  return FEntries[size_t(index)];
}

void THarmonicData::InsertEntry(const QByteArray &entry) {
  const auto at = std::lower_bound(FEntries.begin(), FEntries.end(), entry,
                                   [this](const QByteArray &a, const QByteArray &b) { return CompareEntries(a, b) < 0; });
  if (at != FEntries.end() && CompareEntries(*at, entry) == 0)
    return;
  FEntries.insert(at, entry);
}

void THarmonicData::LoadFromRecord(TDataSet &row) {
  Clear();
  const QByteArray blob = row.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes();
  if (blob.size() < 4)
    return;
  int32_t count = 0;
  ReadIntegerFromBlob(blob, count, 0);
  try {
    CheckBlobCount(blob, count, FEntrySize, 4, QStringLiteral("THarmonicData.LoadFromRecord"));
  } catch (const EBlobRoutines &e) {
    throw EHarmonicData(e.Message());
  }
  for (int i = 0; i < count; ++i)
    InsertEntry(blob.mid(4 + qsizetype(i) * FEntrySize, FEntrySize));
}

void THarmonicData::SaveToRecord(TDataSet &row) const {
  QByteArray blob;
  WriteIntegerToBlob(blob, Count(), 0);
  for (const QByteArray &entry : FEntries)
    blob += entry;
  row.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(blob);
  row.FieldByName(QStringLiteral("VERSION")).SetAsFloat(SpectrumVersion);
}

QByteArray THarmonicData_CI::AsArray() const {
  QByteArray block;
  for (const QByteArray &entry : FEntries)
    block += entry;
  return block;
}

int THarmonicData_CI::CompareEntries(const QByteArray &a, const QByteArray &b) const {
  const float x = HarmonicNumberCI(a);
  const float y = HarmonicNumberCI(b);
  if (FloatsEqual(x, y, 0))
    return 0;
  return x < y ? -1 : 1;
}

int THarmonicData_MV::CompareEntries(const QByteArray &a, const QByteArray &b) const {
  const int32_t x = HarmonicNumberMV(a);
  const int32_t y = HarmonicNumberMV(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
