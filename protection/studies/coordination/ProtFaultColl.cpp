#include "protection/studies/coordination/ProtFaultColl.h"

#include "foundation/BlobRoutines.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <algorithm>
#include <tuple>

namespace {

const QString FaultListTag = QStringLiteral("ProtFaultParams");
constexpr int32_t FaultListVersion = 2;
constexpr int32_t ResultsStartTag = -1981;
constexpr int32_t ResultsEndTag = 1981;
constexpr int32_t ResultsVersion = 1;
// The bytes of one fault of each version, the element's key included.
constexpr int FaultSizeVersion1 = 40;
constexpr int FaultSizeVersion2 = 38;
// A results record of the older layout, its key included: the smallest a result can be.
constexpr int OldResultSize = 12 + 44;

QString FaultText(int number) { return GetMessageText(5, 8021, number); }

template <class T> T Read(const QByteArray &blob, int &offset) {
  T value{};
  ReadBlobBytesAdvance(blob, &value, int(sizeof value), offset);
  return value;
}

template <class T> void Write(QByteArray &blob, T value, int &offset) {
  WriteBlobBytesAdvance(blob, &value, int(sizeof value), offset);
}

void ReadParams(const QByteArray &blob, int &offset, int version, TProtFaultParams &p) {
  p.FaultType = Read<int32_t>(blob, offset);
  p.Position = Read<float>(blob, offset);
  p.Rph = Read<float>(blob, offset);
  p.Xph = Read<float>(blob, offset);
  p.Rgrnd = Read<float>(blob, offset);
  p.Xgrnd = Read<float>(blob, offset);
  p.ReactOption = Read<int32_t>(blob, offset);
  if (version == 1) {
    p.IncludeMotorContribution = Read<int32_t>(blob, offset) != 0;
    p.ApplyToSimpleModel = false;
  } else {
    p.IncludeMotorContribution = Read<uint8_t>(blob, offset) != 0;
    p.ApplyToSimpleModel = Read<uint8_t>(blob, offset) != 0;
  }
}

} // namespace

// --- Parameters and results ---

void TProtFaultParams::SetFaultType(int32_t type) {
  if (type < 1 || type > 4)
    throw EProtFault(QStringLiteral("TProtFaultSetup.SetFaultType: Invalid fault type [%1].").arg(type));
  FaultType = type;
  if (type == 2 || type == 4)
    Rgrnd = Xgrnd = 0;
}

void TProtFaultParams::SetReactOption(int32_t option) {
  if (option < 1 || option > 3)
    throw EProtFault(QStringLiteral("TProtFaultSetup.SetReactOption: Invalid reactance option [%1].").arg(option));
  ReactOption = option;
}

QString TProtFaultParams::GetFaultTypeText() const {
  return FaultType >= 1 && FaultType <= 4 ? FaultText(FaultType + 1) : QStringLiteral("Not defined");
}

QString TProtFaultParams::GetReactOptionText() const {
  static const int numbers[] = {25, 26, 48};
  return ReactOption >= 1 && ReactOption <= 3 ? FaultText(numbers[ReactOption - 1]) : QStringLiteral("Not defined");
}

void TProtFaultResults::LoadFromBlob(const QByteArray &blob, int &offset) {
  int at = offset;
  const bool tagged = Read<int32_t>(blob, at) == ResultsStartTag;
  if (tagged) {
    offset = at;
    Read<int32_t>(blob, offset); // the version
  }
  FaultCleared = Read<int32_t>(blob, offset);
  StudyDuration = Read<float>(blob, offset);
  MinDiscriminationTime = Read<float>(blob, offset);
  for (int32_t *count : {&NoOfStages, &NoOfSaturatedCTs, &NoOfFailedDirectionalRelays, &NotInFaultPath, &OnZone1,
                         &OnZone2OrHigher, &NoOfDisconnectedBusbars})
    *count = Read<int32_t>(blob, offset);
  MaxStageTime = Read<float>(blob, offset);
  if (!tagged)
    return;
  MaxCableWithstand = Read<float>(blob, offset);
  if (Read<int32_t>(blob, offset) != ResultsEndTag)
    throw EProtFault(QStringLiteral("TProtFaultResults.LoadFromBlob: end tag is invalid"));
}

void TProtFaultResults::SaveToBlob(QByteArray &blob, int &offset) const {
  Write(blob, ResultsStartTag, offset);
  Write(blob, ResultsVersion, offset);
  Write(blob, FaultCleared, offset);
  Write(blob, StudyDuration, offset);
  Write(blob, MinDiscriminationTime, offset);
  for (int32_t count : {NoOfStages, NoOfSaturatedCTs, NoOfFailedDirectionalRelays, NotInFaultPath, OnZone1,
                        OnZone2OrHigher, NoOfDisconnectedBusbars})
    Write(blob, count, offset);
  Write(blob, MaxStageTime, offset);
  Write(blob, MaxCableWithstand, offset);
  Write(blob, ResultsEndTag, offset);
}

// --- A fault ---

TProtFault::TProtFault(int typeCode, int seqNo, const TFaultElementLookup &lookup) : TypeCode(typeCode), SeqNo(seqNo) {
  const TFaultElementInfo info = lookup ? lookup(typeCode, seqNo) : TFaultElementInfo{};
  Found = info.Found;
  ElementName = info.Found ? info.Name : QStringLiteral("<Not Found>");
  KindText = info.KindText;
}

QString TProtFault::GetLocationText(bool withPosition) const {
  if (TypeCode < 1 || SeqNo < 1)
    return QStringLiteral("Not defined");
  QString text;
  if (withPosition && (TypeCode == 2 || TypeCode == 3))
    text = FloatToGeneral5(Params.Position) + QStringLiteral("% along ");
  return text + KindText + QStringLiteral(" with ID ") + ElementName;
}

// --- The blobs ---

std::vector<TStoredProtFault> ReadProtFaultList(const QByteArray &blob) {
  std::vector<TStoredProtFault> faults;
  if (blob.isEmpty())
    return faults;
  int offset = 0;
  int32_t version = 1;
  if (!ReadBlobTag(blob, FaultListTag, version, offset))
    version = 1;
  const int32_t count = Read<int32_t>(blob, offset);
  CheckBlobCount(blob, count, version == 1 ? FaultSizeVersion1 : FaultSizeVersion2, offset,
                 QStringLiteral("TProtFaultColl.Load"));
  faults.resize(size_t(count));
  for (TStoredProtFault &f : faults) {
    f.TypeCode = Read<int32_t>(blob, offset);
    f.SeqNo = Read<int32_t>(blob, offset);
    ReadParams(blob, offset, version, f.Params);
  }
  return faults;
}

std::vector<TStoredProtFaultResult> ReadProtFaultResults(const QByteArray &blob, int count) {
  std::vector<TStoredProtFaultResult> results;
  int offset = 0;
  CheckBlobCount(blob, count, OldResultSize, offset, QStringLiteral("TProtFaultColl.Load"));
  results.resize(size_t(count));
  for (TStoredProtFaultResult &r : results) {
    r.TypeCode = Read<int32_t>(blob, offset);
    r.SeqNo = Read<int32_t>(blob, offset);
    r.FaultType = Read<int32_t>(blob, offset);
    r.Results.LoadFromBlob(blob, offset);
  }
  return results;
}

// --- The list ---

TProtFaultColl::TProtFaultColl(TFaultElementLookup lookup, std::function<bool(int, int)> energised)
    : FLookup(std::move(lookup)), FEnergised(std::move(energised)) {}

TProtFaultColl::~TProtFaultColl() = default;

void TProtFaultColl::CheckItemIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EProtFault(QStringLiteral("TProtFaultColl.CheckItemIndex: invalid item index [%1].").arg(index));
}

TProtFault &TProtFaultColl::GetItem(int index) const {
  CheckItemIndex(index);
  return *FItems[size_t(index)];
}

void TProtFaultColl::Delete(int index) {
  CheckItemIndex(index);
  FItems.erase(FItems.begin() + index);
}

int TProtFaultColl::InsertPlace(const TProtFault &fault, bool &equal) const {
  const auto key = [](const TProtFault &f) { return std::make_tuple(f.TypeCode, f.SeqNo, f.Params.FaultType); };
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), key(fault),
                                   [&](const std::unique_ptr<TProtFault> &item, const auto &k) { return key(*item) < k; });
  equal = at != FItems.end() && key(**at) == key(fault);
  return int(at - FItems.begin());
}

void TProtFaultColl::AddFault(int32_t typeCode, int32_t seqNo, int32_t faultType, int32_t reactOption, float position,
                              float rph, float xph, float rgrnd, float xgrnd, bool motorContribution,
                              bool applyToSimpleModel) {
  auto fault = std::make_unique<TProtFault>(typeCode, seqNo, FLookup);
  fault->Params.SetFaultType(faultType);
  bool equal = false;
  const int place = InsertPlace(*fault, equal);
  if (equal)
    return;
  TProtFaultParams &p = fault->Params;
  p.SetReactOption(reactOption);
  p.Position = position;
  p.Rph = rph;
  p.Xph = xph;
  const bool earthed = faultType != 2 && faultType != 4;
  p.Rgrnd = earthed ? rgrnd : 0;
  p.Xgrnd = earthed ? xgrnd : 0;
  p.IncludeMotorContribution = motorContribution;
  p.ApplyToSimpleModel = applyToSimpleModel;
  FItems.insert(FItems.begin() + place, std::move(fault));
}

void TProtFaultColl::SaveToSetup(TTable &setup) const {
  QByteArray blob;
  int offset = 0;
  WriteBlobTag(blob, FaultListTag, FaultListVersion, offset);
  Write(blob, int32_t(Count()), offset);
  for (const auto &f : FItems) {
    const TProtFaultParams &p = f->Params;
    Write(blob, f->TypeCode, offset);
    Write(blob, f->SeqNo, offset);
    Write(blob, p.FaultType, offset);
    for (float value : {p.Position, p.Rph, p.Xph, p.Rgrnd, p.Xgrnd})
      Write(blob, value, offset);
    Write(blob, p.ReactOption, offset);
    Write(blob, uint8_t(p.IncludeMotorContribution ? 1 : 0), offset);
    Write(blob, uint8_t(p.ApplyToSimpleModel ? 1 : 0), offset);
  }
  setup.Edit();
  setup.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(blob);
}

void TProtFaultColl::SaveResults(TTable &summary) const {
  QByteArray blob;
  int offset = 0;
  for (const auto &f : FItems) {
    Write(blob, f->TypeCode, offset);
    Write(blob, f->SeqNo, offset);
    Write(blob, f->Params.FaultType, offset);
    f->Results.SaveToBlob(blob, offset);
  }
  summary.Edit();
  summary.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(blob);
}

void TProtFaultColl::Load(TTable &setup, TTable *summary) {
  Clear();
  for (const TStoredProtFault &stored : ReadProtFaultList(setup.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes())) {
    auto fault = std::make_unique<TProtFault>(stored.TypeCode, stored.SeqNo, FLookup);
    fault->Params = stored.Params;
    if (!fault->Found || (FEnergised && !FEnergised(stored.TypeCode, stored.SeqNo)))
      continue;
    bool equal = false;
    const int place = InsertPlace(*fault, equal);
    if (!equal)
      FItems.insert(FItems.begin() + place, std::move(fault));
  }
  if (!summary)
    return;
  const QByteArray blob = summary->FieldByName(QStringLiteral("EXTRADATA1")).AsBytes();
  for (const TStoredProtFaultResult &r : ReadProtFaultResults(blob, Count())) {
    const auto found = std::find_if(FItems.begin(), FItems.end(), [&](const auto &f) {
      return f->TypeCode == r.TypeCode && f->SeqNo == r.SeqNo && f->Params.FaultType == r.FaultType;
    });
    if (found == FItems.end())
      throw EProtFault(QStringLiteral("TProtFaultColl.Load: Unable to locate ProtFault record."));
    (*found)->Results = r.Results;
  }
}
