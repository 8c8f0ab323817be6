#include "harmonics/core/HarmonicData.h"

#include "foundation/BlobRoutines.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double SpectrumVersion = 13;
constexpr double LowestHarmonicExcluded = 1;
constexpr double HighestHarmonic = 50;
constexpr double LargestAngle = 360;
// After the 4-byte harmonic number an entry holds (magnitude, angle) pairs of singles.
constexpr int SpectrumFirstPairOffset = 4;
constexpr int SpectrumPairSize = 8;

float SpectrumSingleAt(const QByteArray &entry, int offset) {
  float value = 0;
  ReadSingleFromBlob(entry, value, offset);
  return value;
}

int32_t SpectrumIntegerAt(const QByteArray &entry, int offset) {
  int32_t value = 0;
  ReadIntegerFromBlob(entry, value, offset);
  return value;
}

int SpectrumPairCount(const QByteArray &entry) {
  return int(entry.size() - SpectrumFirstPairOffset) / SpectrumPairSize;
}

float SpectrumMagnitude(const QByteArray &entry, int pair) {
  return SpectrumSingleAt(entry, SpectrumFirstPairOffset + pair * SpectrumPairSize);
}

float SpectrumAngle(const QByteArray &entry, int pair) {
  return SpectrumSingleAt(entry, SpectrumFirstPairOffset + pair * SpectrumPairSize + 4);
}

void CheckSpectrumValues(double harmonic, const QByteArray &entry) {
  if (!(harmonic > LowestHarmonicExcluded))
    throw EHarmonicData(QStringLiteral("Harmonic number [%1] must be greater than 1.").arg(FloatToGeneral5(harmonic)));
  if (harmonic > HighestHarmonic)
    throw EHarmonicData(
        QStringLiteral("Harmonic number [%1] must be less than or equal to 50.").arg(FloatToGeneral5(harmonic)));
  const int pairs = SpectrumPairCount(entry);
  for (int i = 0; i < pairs; ++i) {
    const float m = SpectrumMagnitude(entry, i);
    if (!(m >= 0))
      throw EHarmonicData(
          QStringLiteral("Harmonic magnitude [%1] must be greater than or equal to 0.").arg(FloatToGeneral5(m)));
  }
  for (int i = 0; i < pairs; ++i) {
    const float a = SpectrumAngle(entry, i);
    if (!(a >= -LargestAngle && a <= LargestAngle))
      throw EHarmonicData(QStringLiteral("Harmonic angle [%1] must be greater than or equal to -360 and less than "
                                         "or equal to 360.")
                              .arg(FloatToGeneral5(a)));
  }
}

QByteArray SpectrumEntry(int32_t harmonicBits, std::initializer_list<float> values) {
  QByteArray entry;
  WriteIntegerToBlob(entry, harmonicBits, 0);
  int offset = SpectrumFirstPairOffset;
  for (float v : values) {
    WriteSingleToBlob(entry, v, offset);
    offset += 4;
  }
  return entry;
}

QByteArray CurrentInjectionEntry(float harmonic, float magnitude, float angle) {
  QByteArray entry = SpectrumEntry(0, {magnitude, angle});
  WriteSingleToBlob(entry, harmonic, 0);
  return entry;
}

} // namespace

THarmonicData::~THarmonicData() = default;

const QByteArray &THarmonicData::GetItem(int index) const {
  if (index < 0 || index >= Count())
    throw EHarmonicData(QStringLiteral("THarmonicData.CheckIndex: Invalid index (%1)").arg(index));
  return FEntries[size_t(index)];
}

int THarmonicData::Pairs() const { return (FEntrySize - SpectrumFirstPairOffset) / SpectrumPairSize; }

float THarmonicData::Magnitude(int index, int pair) const { return SpectrumMagnitude(GetItem(index), pair); }

float THarmonicData::Angle(int index, int pair) const { return SpectrumAngle(GetItem(index), pair); }

void THarmonicData::Delete(int index) {
  GetItem(index);
  FEntries.erase(FEntries.begin() + index);
}

void THarmonicData::InsertEntry(const QByteArray &entry) {
  const auto at = std::lower_bound(FEntries.begin(), FEntries.end(), entry,
                                   [this](const QByteArray &a, const QByteArray &b) { return CompareEntries(a, b) < 0; });
  if (at != FEntries.end() && CompareEntries(*at, entry) == 0)
    return;
  FEntries.insert(at, entry);
}

void THarmonicData::AddCheckedEntry(const QByteArray &entry) {
  CheckSpectrumValues(HarmonicValue(entry), entry);
  const auto held = std::find_if(FEntries.begin(), FEntries.end(),
                                 [&](const QByteArray &e) { return CompareEntries(e, entry) == 0; });
  if (held != FEntries.end())
    throw EHarmonicData(QStringLiteral("Harmonic number [%1] has been specified. Duplicates are not allowed.")
                            .arg(HarmonicText(entry)));
  InsertEntry(entry);
}

void THarmonicData::ChangeCheckedEntry(int index, const QByteArray &entry) {
  const QByteArray &old = GetItem(index);
  CheckSpectrumValues(HarmonicValue(entry), entry);
  if (old == entry)
    return;
  for (int i = 0; i < Count(); ++i)
    if (i != index && CompareEntries(FEntries[size_t(i)], entry) == 0)
      throw EHarmonicData(QStringLiteral("Harmonic number [%1] has been specified. Duplicates are not allowed.")
                              .arg(HarmonicText(entry)));
  FEntries.erase(FEntries.begin() + index);
  InsertEntry(entry);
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

QString THarmonicData::GetAsText() const {
  const QChar separator = ListSeparator();
  QString text = QString::number(Count());
  for (const QByteArray &entry : FEntries) {
    text += separator + HarmonicText(entry);
    for (int i = 0; i < SpectrumPairCount(entry); ++i)
      text += separator + FloatToGeneral5(SpectrumMagnitude(entry, i)) + separator +
              FloatToGeneral5(SpectrumAngle(entry, i));
  }
  return text;
}

bool THarmonicData::IsDifferent(const THarmonicData &other) const {
  if (other.FEntrySize != FEntrySize || other.Count() != Count())
    return true;
  for (size_t i = 0; i < FEntries.size(); ++i) {
    const QByteArray &a = FEntries[i];
    const QByteArray &b = other.FEntries[i];
    if (CompareEntries(a, b) != 0)
      return true;
    for (int offset = SpectrumFirstPairOffset; offset < FEntrySize; offset += 4)
      if (!FloatsEqual(SpectrumSingleAt(a, offset), SpectrumSingleAt(b, offset), 0))
        return true;
  }
  return false;
}

void THarmonicData_CI::AddEntry(float harmonic, float magnitude, float angle) {
  AddCheckedEntry(CurrentInjectionEntry(harmonic, magnitude, angle));
}

void THarmonicData_CI::ChangeEntry(int index, float harmonic, float magnitude, float angle) {
  ChangeCheckedEntry(index, CurrentInjectionEntry(harmonic, magnitude, angle));
}

QByteArray THarmonicData_CI::AsArray() const {
  QByteArray block;
  for (const QByteArray &entry : FEntries)
    block += entry;
  return block;
}

int THarmonicData_CI::CompareEntries(const QByteArray &a, const QByteArray &b) const {
  const float x = SpectrumSingleAt(a, 0);
  const float y = SpectrumSingleAt(b, 0);
  if (FloatsEqual(x, y, 0))
    return 0;
  return x < y ? -1 : 1;
}

double THarmonicData_CI::HarmonicValue(const QByteArray &entry) const { return SpectrumSingleAt(entry, 0); }

QString THarmonicData_CI::HarmonicText(const QByteArray &entry) const {
  return FloatToGeneral5(SpectrumSingleAt(entry, 0));
}

void THarmonicData_MV::AddEntry(int harmonic, float magnitudeL1, float angleL1, float magnitudeL2, float angleL2,
                                float magnitudeL3, float angleL3) {
  AddCheckedEntry(SpectrumEntry(harmonic, {magnitudeL1, angleL1, magnitudeL2, angleL2, magnitudeL3, angleL3}));
}

void THarmonicData_MV::ChangeEntry(int index, int harmonic, float magnitudeL1, float angleL1, float magnitudeL2,
                                   float angleL2, float magnitudeL3, float angleL3) {
  ChangeCheckedEntry(index,
                     SpectrumEntry(harmonic, {magnitudeL1, angleL1, magnitudeL2, angleL2, magnitudeL3, angleL3}));
}

float THarmonicData_MV::Total(int phase) const {
  double sum = 0;
  for (const QByteArray &entry : FEntries) {
    const double m = SpectrumMagnitude(entry, phase);
    sum += m * m;
  }
  return float(std::sqrt(sum));
}

int THarmonicData_MV::CompareEntries(const QByteArray &a, const QByteArray &b) const {
  const int32_t x = SpectrumIntegerAt(a, 0);
  const int32_t y = SpectrumIntegerAt(b, 0);
  return x < y ? -1 : (x > y ? 1 : 0);
}

double THarmonicData_MV::HarmonicValue(const QByteArray &entry) const { return SpectrumIntegerAt(entry, 0); }

QString THarmonicData_MV::HarmonicText(const QByteArray &entry) const {
  return QString::number(SpectrumIntegerAt(entry, 0));
}
