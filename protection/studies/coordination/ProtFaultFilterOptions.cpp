#include "protection/studies/coordination/ProtFaultFilterOptions.h"

#include "components/FormStatePersist.h"
#include "foundation/Utils.h"
#include "protection/studies/coordination/ProtFaultColl.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr int32_t CriteriaTag = 1, CriteriaVersion = 1;
// Tag, version, two integers, six flags and two singles.
constexpr int CriteriaBlobSize = 4 * 4 + 6 + 2 * 4;

// The criteria texts, in colour order.
constexpr const char *CriteriaTexts[TProtFaultFilterOptions::CriteriaCount] = {
    "Fault was not cleared.",
    "Saturated CTs.",
    "Directional relays failed.",
    "Devices operated in zone 2 or higher.",
    "Devices operated but were not in fault path.",
    "Study duration exceeds %ss.",
    "Minimum discrimination time is less than %ss.",
    "No. of disconnected busbars exceeds %s.",
    "Cable withstand exceeds %s."};

// The cell each criterion colours.
constexpr int CriteriaCells[TProtFaultFilterOptions::CriteriaCount] = {2, 6, 10, 8, 9, 3, 5, 11, 12};

class TBlobReader {
public:
  explicit TBlobReader(const QByteArray &blob) : FBlob(blob) {}
  template <class T> T Read() {
    if (FOffset + int(sizeof(T)) > FBlob.size())
      throw EGridHighlightOptions(QStringLiteral("The highlighting criteria of the study are damaged: %1 bytes end "
                                                 "before the criteria do.")
                                      .arg(FBlob.size()));
    T value;
    std::memcpy(&value, FBlob.constData() + FOffset, sizeof(T));
    FOffset += int(sizeof(T));
    return qFromLittleEndian(value);
  }

private:
  const QByteArray &FBlob;
  int FOffset = 0;
};

template <class T> void Append(QByteArray &blob, T value) {
  const T le = qToLittleEndian(value);
  blob.append(reinterpret_cast<const char *>(&le), sizeof(T));
}

float ReadSingle(TBlobReader &reader) {
  const uint32_t bits = reader.Read<uint32_t>();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void AppendSingle(QByteArray &blob, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  Append(blob, bits);
}

} // namespace

std::array<TColor, TProtFaultFilterOptions::CriteriaCount> TProtFaultFilterOptions::DefaultColours() {
  constexpr int rgb[CriteriaCount][3] = {{255, 179, 179}, {193, 193, 255}, {255, 191, 255},
                                          {211, 255, 141}, {255, 220, 168}, {193, 255, 255},
                                          {184, 214, 177}, {208, 180, 174}, {223, 223, 223}};
  std::array<TColor, CriteriaCount> colours{};
  for (int i = 0; i < CriteriaCount; ++i)
    colours[size_t(i)] = TColor(rgb[i][0] | (rgb[i][1] << 8) | (rgb[i][2] << 16));
  return colours;
}

void TProtFaultFilterOptions::Assign(const TGridHighlightOptions &ASource) {
  const auto *source = dynamic_cast<const TProtFaultFilterOptions *>(&ASource);
  if (!source)
    throw EGridHighlightOptions(QStringLiteral("TProtFaultFilterOptions.Assign: Source must be TProtFaultFilterOptions."));
  *this = *source;
}

void TProtFaultFilterOptions::LoadFromFormState(TFormStatePersist &AState) {
  const auto defaults = DefaultColours();
  for (int i = 0; i < CriteriaCount; ++i)
    Colours[size_t(i)] = TColor(AState.ReadValue(QStringLiteral("PF_Colour%1").arg(i), int(defaults[size_t(i)])));
}

void TProtFaultFilterOptions::SaveToFormState(TFormStatePersist &AState) const {
  for (int i = 0; i < CriteriaCount; ++i)
    AState.WriteValue(QStringLiteral("PF_Colour%1").arg(i), int(Colours[size_t(i)]));
}

void TProtFaultFilterOptions::SetDefaults() { *this = TProtFaultFilterOptions(); }

bool TProtFaultFilterOptions::IsDefault() const {
  const TProtFaultFilterOptions d;
  return NotCleared == d.NotCleared && SaturatedCTs == d.SaturatedCTs && FailedDirectional == d.FailedDirectional &&
         Zone2OrHigher == d.Zone2OrHigher && NotInFaultPath == d.NotInFaultPath &&
         StudyDurationLimit == d.StudyDurationLimit && DiscriminationLimit == d.DiscriminationLimit &&
         DisconnectedBusbarsLimit == d.DisconnectedBusbarsLimit && CableWithstandLimit == d.CableWithstandLimit &&
         Colours == d.Colours;
}

void TProtFaultFilterOptions::LoadFromBlob(const QByteArray &ABlob) {
  if (ABlob.isEmpty())
    return;
  TBlobReader reader(ABlob);
  if (reader.Read<int32_t>() != CriteriaTag)
    return;
  TProtFaultFilterOptions read = *this;
  const int32_t version = reader.Read<int32_t>();
  read.DisconnectedBusbarsLimit = reader.Read<int32_t>();
  if (version == CriteriaVersion)
    read.CableWithstandLimit = reader.Read<int32_t>();
  reader.Read<uint8_t>();
  for (bool *flag : {&read.NotCleared, &read.SaturatedCTs, &read.FailedDirectional, &read.Zone2OrHigher,
                     &read.NotInFaultPath})
    *flag = reader.Read<uint8_t>() != 0;
  read.StudyDurationLimit = ReadSingle(reader);
  read.DiscriminationLimit = ReadSingle(reader);
  *this = read;
}

QByteArray TProtFaultFilterOptions::SaveToBlob() const {
  QByteArray blob;
  blob.reserve(CriteriaBlobSize);
  Append(blob, CriteriaTag);
  Append(blob, CriteriaVersion);
  Append(blob, DisconnectedBusbarsLimit);
  Append(blob, CableWithstandLimit);
  Append(blob, uint8_t(1));
  for (bool flag : {NotCleared, SaturatedCTs, FailedDirectional, Zone2OrHigher, NotInFaultPath})
    Append(blob, uint8_t(flag ? 1 : 0));
  AppendSingle(blob, StudyDurationLimit);
  AppendSingle(blob, DiscriminationLimit);
  return blob;
}

bool TProtFaultFilterOptions::Active(int ACriterion) const {
  switch (ACriterion) {
  case cNotCleared: return NotCleared;
  case cSaturatedCTs: return SaturatedCTs;
  case cFailedDirectional: return FailedDirectional;
  case cZone2OrHigher: return Zone2OrHigher;
  case cNotInFaultPath: return NotInFaultPath;
  case cStudyDuration: return StudyDurationLimit != float(Unset);
  case cDiscrimination: return DiscriminationLimit != float(Unset);
  case cDisconnectedBusbars: return DisconnectedBusbarsLimit != Unset;
  case cCableWithstand: return CableWithstandLimit != Unset;
  default: return false;
  }
}

bool TProtFaultFilterOptions::Met(int ACriterion, const TProtFaultResults &r) const {
  if (!Active(ACriterion))
    return false;
  switch (ACriterion) {
  case cNotCleared: return r.FaultCleared == 0;
  case cSaturatedCTs: return r.NoOfSaturatedCTs > 0;
  case cFailedDirectional: return r.NoOfFailedDirectionalRelays > 0;
  case cZone2OrHigher: return r.OnZone2OrHigher > 0;
  case cNotInFaultPath: return r.NotInFaultPath > 0;
  case cStudyDuration: return r.StudyDuration > StudyDurationLimit;
  case cDiscrimination: return r.MinDiscriminationTime < DiscriminationLimit;
  case cDisconnectedBusbars: return r.NoOfDisconnectedBusbars > DisconnectedBusbarsLimit;
  case cCableWithstand: return r.MaxCableWithstand > float(CableWithstandLimit);
  default: return false;
  }
}

bool TProtFaultFilterOptions::AnyMet(const TProtFaultResults &AResults) const {
  for (int c = 0; c < CriteriaCount; ++c)
    if (Met(c, AResults))
      return true;
  return false;
}

int TProtFaultFilterOptions::Cell(int ACriterion) { return CriteriaCells[ACriterion]; }

QString TProtFaultFilterOptions::KeyText(int ACriterion, bool APercentSign) const {
  QString text = QString::fromLatin1(CriteriaTexts[ACriterion]);
  switch (ACriterion) {
  case cStudyDuration: return text.replace(QStringLiteral("%s"), FloatToGeneral5(StudyDurationLimit));
  case cDiscrimination: return text.replace(QStringLiteral("%s"), FloatToGeneral5(DiscriminationLimit));
  case cDisconnectedBusbars: return text.replace(QStringLiteral("%s"), QString::number(DisconnectedBusbarsLimit));
  case cCableWithstand:
    return text.replace(QStringLiteral("%s"),
                        QString::number(CableWithstandLimit) + (APercentSign ? QStringLiteral("%") : QString()));
  default: return text;
  }
}
