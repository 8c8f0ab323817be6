#include "protection/settings/core/ProtDevSettingColl.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/LibDBTables.h"
#include "foundation/LibraryReadScope.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "library/shared/ManufacturerList.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/CbNetData.h"
#include "network/NetUtils.h"
#include "network/Switch.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/CbLibData.h"
#include "protection/models/core/MsNetDevice.h"

#include <algorithm>

namespace {

constexpr int ManufacturerTypeCode = 11;
constexpr int DirectionContext = 8017, ForwardText = 113, ReverseText = 114;

int Int(TDataSet &ARow, const char *AName) { return ARow.FieldByName(QLatin1String(AName)).AsInteger(); }
double Real(TDataSet &ARow, const char *AName) { return ARow.FieldByName(QLatin1String(AName)).AsFloat(); }
QString Text(TDataSet &ARow, const char *AName) { return ARow.FieldByName(QLatin1String(AName)).AsString(); }

// Which class a protection device's kind (INTVAL1) is reported as.
struct TDeviceKindClass {
  int From, To;
  TProtDevClass Class;
};
constexpr TDeviceKindClass DeviceKindClasses[] = {
    {4, 4, TProtDevClass::RelaySimple},      {400, 400, TProtDevClass::RelaySimple},
    {4000, 4000, TProtDevClass::RelaySimple}, {11, 16, TProtDevClass::NonRelay},
    {40, 40, TProtDevClass::RelayMultiStage},
};

// The non-relay kinds whose library text names what they are.
struct TKindPrefix {
  int Kind;
  const char *Prefix;
};
constexpr TKindPrefix NonRelayPrefixes[] = {{11, "Fuse: "}, {15, "MCCB: "}, {16, "MCB: "}};

// The relay's element flags: any of these bits fits the overcurrent element, this one the
// earth-fault element.
constexpr int OverCurrentBits = 1 | 2 | 4;
constexpr int EarthFaultBit = 8;

QString Settings(double APlugSetting, double ATimeMultiplier) {
  return QStringLiteral("PS (pu): ") + FormatRealTrimmed(3, APlugSetting) + QStringLiteral(", TM (pu): ") +
         FormatRealTrimmed(3, ATimeMultiplier);
}

// The report order: busbar voltage, highest first; busbar and circuit names; then the numbers.
bool ReportsBefore(const TProtDevSettingInfo &A, const TProtDevSettingInfo &B) {
  if (!FloatsEqual(A.Busbar->Voltage, B.Busbar->Voltage, 0))
    return A.Busbar->Voltage > B.Busbar->Voltage;
  if (const int c = QString::compare(A.Busbar->ElementName, B.Busbar->ElementName, Qt::CaseInsensitive); c != 0)
    return c < 0;
  if (const int c = QString::compare(A.Parent->ElementName, B.Parent->ElementName, Qt::CaseInsensitive); c != 0)
    return c < 0;
  return std::tie(A.Parent->TypeCode, A.Parent->SeqNo, A.TypeCode, A.SeqNo) <
         std::tie(B.Parent->TypeCode, B.Parent->SeqNo, B.TypeCode, B.SeqNo);
}

// The choosing order: element name, then type code and sequence number.
bool ListsBefore(const TProtDevSettingInfo &A, const TProtDevSettingInfo &B) {
  if (const int c = QString::compare(A.ElementName, B.ElementName, Qt::CaseInsensitive); c != 0)
    return c < 0;
  return std::tie(A.TypeCode, A.SeqNo) < std::tie(B.TypeCode, B.SeqNo);
}

} // namespace

// ---- TProtDevElementCursor ----------------------------------------------------------------

TProtDevElementCursor::TProtDevElementCursor(int ANetworkId, int ADataStateId)
    : FTable(std::make_unique<TTable>(QString(WorkingDBAlias),
                                      WorkingTableName(TNetworkTableKind::ED, ANetworkId, ADataStateId))) {
  FTable->SetReadOnly(true);
  FTable->SetIndexName(QString::fromLatin1(ElementIndexName));
  FTable->Open();
  // Inside a scope that holds its reads (an export) the file is taken once, not at each search.
  if (const TLibraryReadScope *scope = TLibraryReadScope::Current(); scope && scope->HoldsReads())
    FTable->StartTransaction(true);
}

TProtDevElementCursor::~TProtDevElementCursor() = default;

bool TProtDevElementCursor::Locate(int ATypeCode, int ASeqNo) {
  return ASeqNo > 0 && FTable->FindKey({ATypeCode, ASeqNo, 0, 0});
}

int TProtDevElementCursor::BreakerAt(int ABusbar, int AParentTypeCode, int AParentSeqNo) {
  if (!FBreakersRead) {
    FBreakersRead = true;
    FTable->SetRange({tcSwitch}, {tcSwitch});
    for (FTable->First(); !FTable->Eof(); FTable->Next())
      if (Int(*FTable, "RECTYPE") == 0)
        FBreakers.emplace(std::make_tuple(Int(*FTable, "BUSBAR1"), Int(*FTable, "PARENTTC"), Int(*FTable, "PARENTSEQ")),
                          Int(*FTable, "SEQNO"));
    FTable->CancelRange();
  }
  const auto found = FBreakers.find({ABusbar, AParentTypeCode, AParentSeqNo});
  return found == FBreakers.end() ? 0 : found->second;
}

std::vector<std::pair<int, int>> TProtDevElementCursor::ElementsOfType(int ATypeCode,
                                                                     const std::function<bool(TDataSet &ARow)> &ATest) {
  std::vector<std::pair<int, int>> keys;
  FTable->SetRange({ATypeCode}, {ATypeCode});
  for (FTable->First(); !FTable->Eof(); FTable->Next())
    if (Int(*FTable, "RECTYPE") == 0 && ATest(*FTable))
      keys.emplace_back(ATypeCode, Int(*FTable, "SEQNO"));
  FTable->CancelRange();
  return keys;
}

// ---- TProtDevElemInfo ---------------------------------------------------------------------

TProtDevElemInfo::TProtDevElemInfo(int ANetworkId, int ADataStateId, int ATypeCode, int ASeqNo)
    : TypeCode(ATypeCode), SeqNo(ASeqNo), NetworkId(ANetworkId), DataStateId(ADataStateId) {}

TProtDevElemInfo::~TProtDevElemInfo() = default;

bool TProtDevElemInfo::Load(TProtDevElementCursor &ACursor) {
  if (!ACursor.Locate(TypeCode, SeqNo))
    return false;
  TTable &row = ACursor.Row();
  ElementName = Text(row, "ELEMENT_NAME");
  Description = Text(row, "DESCRIPTION");
  KindName = ElementKindName(TypeCode, row);
  LoadExtra(row);
  return true;
}

QString TProtDevElemInfo::GetCaption() const {
  const QString what = Description.isEmpty() ? KindName : Description;
  return what + (ElementName.isEmpty() ? QStringLiteral(" (no name)") : QStringLiteral(" (") + ElementName + QLatin1Char(')'));
}

void TProtDevElemInfo_Busbar::LoadExtra(TDataSet &ARow) { Voltage = float(Real(ARow, "REALVAL1")); }

TProtDevClass ProtDevClassOf(int ATypeCode, TDataSet &ARow) {
  if (ATypeCode == tcSwitch)
    return TSwitch::IsBreakerSwitchType(Int(ARow, "INTVAL3")) && Int(ARow, "INTVAL5") > 0 ? TProtDevClass::CircuitBreaker
                                                                                        : TProtDevClass::None;
  if (ATypeCode != tcProtectionDevice)
    return TProtDevClass::None;
  const int kind = Int(ARow, "INTVAL1");
  for (const TDeviceKindClass &k : DeviceKindClasses)
    if (kind >= k.From && kind <= k.To)
      return k.Class;
  return TProtDevClass::None;
}

// ---- TProtDevSettingInfo ------------------------------------------------------------------

TProtDevSettingInfo::TProtDevSettingInfo(TProtDevSettingColl &AOwner, int ATypeCode, int ASeqNo)
    : TProtDevElemInfo(AOwner.NetworkId(), AOwner.DataStateId(), ATypeCode, ASeqNo), Owner(AOwner) {}

TProtDevSettingInfo::~TProtDevSettingInfo() = default;

void TProtDevSettingInfo::LoadExtra(TDataSet &ARow) {
  DeviceKind = Int(ARow, TypeCode == tcSwitch ? "INTVAL3" : "INTVAL1");
}

bool TProtDevSettingInfo::LocateLibraryKey(TDataSet &ARow) {
  const int library = Int(ARow, "KEY1LIB");
  const int32_t code = Int(ARow, "KEY1CODE");
  if (library < 1 || code == 0)
    return false;
  TNetLibrary &libraries = Owner.Library();
  try {
    libraries.LocateKey(library, code, 0);
  } catch (const Exception &) {
    return false; // a key gone from the library: the device is reported without it
  }
  return true;
}

void TProtDevSettingInfo::LoadSettings(TProtDevElementCursor &ACursor) {
  TTable &row = ACursor.Row();
  const int busbar = Int(row, "BUSBAR1");
  const int parentTypeCode = Int(row, "PARENTTC");
  const int parentSeqNo = Int(row, "PARENTSEQ");
  KeyName.clear();
  KeyDescription.clear();
  Manufacturer.clear();
  if (LocateLibraryKey(row)) {
    TNetLibrary &libraries = Owner.Library();
    KeyName = libraries.KeyName;
    KeyDescription = libraries.Description;
    Owner.Manufacturers().GetNameFromRecord(*libraries.CurrentDataTable, Manufacturer);
  }
  // The cursor moves on: the device's own row is read before.
  Busbar = std::make_unique<TProtDevElemInfo_Busbar>(NetworkId, DataStateId, tcBusbar, busbar);
  Busbar->Load(ACursor);
  Parent = std::make_unique<TProtDevElemInfo>(NetworkId, DataStateId, parentTypeCode, parentSeqNo);
  Parent->Load(ACursor);
}

void TProtDevSettingInfo::FindBreaker(TProtDevElementCursor &ACursor) {
  CircuitBreaker.reset();
  const int seqNo = ACursor.BreakerAt(Busbar->SeqNo, Parent->TypeCode, Parent->SeqNo);
  if (seqNo <= 0)
    return;
  CircuitBreaker = std::make_unique<TProtDevElemInfo>(NetworkId, DataStateId, tcSwitch, seqNo);
  if (!CircuitBreaker->Load(ACursor))
    CircuitBreaker.reset();
}

QString TProtDevSettingInfo::GetLibraryText() const {
  return (Manufacturer.isEmpty() ? QString() : Manufacturer + QStringLiteral(": ")) + KeyDescription;
}

QString TProtDevSettingInfo::GetCircuitCaption() const {
  if (CircuitBreaker && !CircuitBreaker->Description.isEmpty())
    return CircuitBreaker->GetCaption();
  return Parent ? Parent->GetCaption() : QString();
}

// ---- The device classes --------------------------------------------------------------------

void TProtDevSettingInfo_NonRelay::LoadSettings(TProtDevElementCursor &ACursor) {
  RatingText = FormatRealTrimmed(0, Real(ACursor.Row(), "REALVAL1")) + QStringLiteral(" A");
  TProtDevSettingInfo::LoadSettings(ACursor);
}

QString TProtDevSettingInfo_NonRelay::GetLibraryText() const {
  QString prefix;
  for (const TKindPrefix &p : NonRelayPrefixes)
    if (p.Kind == DeviceKind)
      prefix = QLatin1String(p.Prefix);
  return prefix + TProtDevSettingInfo::GetLibraryText();
}

void TProtDevSettingInfo_OCEF::SetOverCurrent(bool AFitted, const QString &ALine, const QString &ALines) {
  OverCurrentLine = AFitted ? ALine : QString();
  OverCurrentLines = AFitted ? ALines : NotApplicable();
}

void TProtDevSettingInfo_OCEF::SetEarthFault(bool AFitted, const QString &ALine, const QString &ALines) {
  EarthFaultLine = AFitted ? ALine : QString();
  EarthFaultLines = AFitted ? ALines : NotApplicable();
}

void TProtDevSettingInfo_Relay::LoadRelayFields(TDataSet &ARow) {
  const int flags = Int(ARow, "INTVAL5");
  OverCurrentPresent = (flags & OverCurrentBits) != 0;
  EarthFaultPresent = (flags & EarthFaultBit) != 0;
  Direction = Int(ARow, "INTVAL4");
  DirectionAngle = float(Real(ARow, "REALVAL1"));
}

QString TProtDevSettingInfo_Relay::GetDirectionText() const {
  if (Direction == 1)
    return GetPlainMessageText(DirectionContext, ForwardText);
  if (Direction == -1)
    return GetPlainMessageText(DirectionContext, ReverseText);
  return QString();
}

QString TProtDevSettingInfo_Relay::GetAngleText() const { return FormatRealTrimmed(3, DirectionAngle); }

void TProtDevSettingInfo_Relay_Simple::LoadSettings(TProtDevElementCursor &ACursor) {
  TTable &row = ACursor.Row();
  LoadRelayFields(row);
  const QString overCurrent = Settings(Real(row, "REALVAL5"), Real(row, "REALVAL6"));
  const QString earthFault = Settings(Real(row, "REALVAL7"), Real(row, "REALVAL8"));
  SetOverCurrent(OverCurrentPresent, overCurrent, overCurrent);
  SetEarthFault(EarthFaultPresent, earthFault, earthFault);
  const QString primary = FormatRealTrimmed(0, Real(row, "REALVAL2"));
  TProtDevSettingInfo::LoadSettings(ACursor);
  // A kind-4 relay's secondary rating is its library device's; the others' is 1 A.
  const bool libraryRating = DeviceKind == 4 && !KeyName.isEmpty();
  CTRatio = primary + QLatin1Char('/') +
            (libraryRating ? FormatRealTrimmed(0, Real(*Owner.Library().CurrentDataTable, "REALVAL1")) : QStringLiteral("1"));
}

void TProtDevSettingInfo_Relay_MultiStage::LoadSettings(TProtDevElementCursor &ACursor) {
  TTable &row = ACursor.Row();
  LoadRelayFields(row);
  QString line, lines;
  CTRatio.clear();
  if (LocateLibraryKey(row)) {
    TMsNetDevice_Relay relay;
    TNetLibrary &libraries = Owner.Library();
    relay.LoadFromRecords(row, *libraries.CurrentKeyTable, *libraries.CurrentDataTable);
    line = relay.GetStagesText(QStringLiteral("; "));
    lines = relay.GetStagesText(QStringLiteral("\r\n"));
    CTRatio = FormatRealTrimmed(0, relay.Rating()) + QLatin1Char('/') + FormatRealTrimmed(0, relay.GetDeviceRating());
  }
  // The stage summary is the earth-fault element's when the relay has one, else the
  // overcurrent element's.
  SetEarthFault(EarthFaultPresent, line, lines);
  SetOverCurrent(!EarthFaultPresent, line, lines);
  TProtDevSettingInfo::LoadSettings(ACursor);
}

void TProtDevSettingInfo_CircuitBreaker::LoadSettings(TProtDevElementCursor &ACursor) {
  TTable &row = ACursor.Row();
  CTRatio = FormatRealTrimmed(0, Real(row, "REALVAL1")) + QStringLiteral("/1");
  const int combination = Int(row, "INTVAL5");
  TCbNetData &breaker = Owner.BreakerData();
  bool located = true;
  try {
    breaker.LocateElement(SeqNo);
  } catch (const Exception &) {
    located = false; // a breaker whose trip units have gone: reported without settings
  }
  RatingText.clear();
  TripUnitName.clear();
  if (located) {
    try {
      RatingText = FormatRealTrimmed(3, breaker.GetRatedCurrent()) + QStringLiteral(" A");
      const TCbTripUnitColl &combinations = breaker.GetLibData().TripUnits;
      if (const int index = combinations.IndexOfId(combination); index >= 0)
        TripUnitName = combinations.GetItem(index)->Name();
    } catch (const Exception &) {
      // The breaker's library key has gone: no rating and no combination to name.
    }
  }
  OverCurrentPresent = located && breaker.PhaseTripUnit->HasLibraryKey;
  EarthFaultPresent = located && breaker.EarthTripUnit->HasLibraryKey;
  const auto tripUnit = [&](bool AFitted, bool AEarth, void (TProtDevSettingInfo_OCEF::*ASet)(bool, const QString &, const QString &)) {
    const QStringList stages = AFitted ? TripUnitLines(ACursor, AEarth) : QStringList();
    (this->*ASet)(AFitted, stages.join(QStringLiteral("; ")), stages.join(QStringLiteral("\r\n")));
  };
  tripUnit(OverCurrentPresent, false, &TProtDevSettingInfo_CircuitBreaker::SetOverCurrent);
  tripUnit(EarthFaultPresent, true, &TProtDevSettingInfo_CircuitBreaker::SetEarthFault);
  if (!ACursor.Locate(TypeCode, SeqNo))
    throw EProtDevSettingColl(QStringLiteral("The circuit breaker %1 has gone.").arg(SeqNo));
  TProtDevSettingInfo::LoadSettings(ACursor);
}

QStringList TProtDevSettingInfo_CircuitBreaker::TripUnitLines(TProtDevElementCursor &ACursor, bool AEarth) {
  TCbNetData &breaker = Owner.BreakerData();
  TCbNetTripUnit &unit = AEarth ? *breaker.EarthTripUnit : *breaker.PhaseTripUnit;
  TLibDBTables *tables = Owner.Library().GetDBTable(unit.KeyLib);
  if (!tables || !tables->LocateKeyRecord(unit.KeyId(), unit.KeyVersion(), 0) ||
      !ACursor.Locate(tcProtectionDevice, unit.SeqNo()))
    return {};
  TMsNetDevice_TripUnit tripUnit;
  tripUnit.NetworkId = NetworkId;
  tripUnit.StateId = DataStateId;
  tripUnit.LoadFromRecords(ACursor.Row(), tables->KeyTable(), tables->DataTable());
  return tripUnit.GetStagesText(QStringLiteral("\n")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TProtDevSettingInfo_CircuitBreaker::FindBreaker(TProtDevElementCursor &ACursor) {
  CircuitBreaker = std::make_unique<TProtDevElemInfo>(NetworkId, DataStateId, tcSwitch, SeqNo);
  if (!CircuitBreaker->Load(ACursor))
    CircuitBreaker.reset();
}

// ---- TProtDevSettingColl ------------------------------------------------------------------

TProtDevSettingColl::TProtDevSettingColl(int ANetworkId, int AStudyNumber, int ADataStateId)
    : FNetworkId(ANetworkId), FStudyNumber(AStudyNumber), FDataStateId(ADataStateId),
      FCursor(std::make_unique<TProtDevElementCursor>(ANetworkId, ADataStateId)) {
  FItems.reserve(100);
}

TProtDevSettingColl::~TProtDevSettingColl() = default;

TNetLibrary &TProtDevSettingColl::Library() {
  if (!FLibrary) {
    FLibrary = std::make_unique<TNetLibrary>(FNetworkId);
    FLibrary->SetDoubleAmpersands(false);
  }
  return *FLibrary;
}

TManufacturerList &TProtDevSettingColl::Manufacturers() {
  if (!FManufacturers) {
    FManufacturers = std::make_unique<TManufacturerList>();
    FManufacturers->Load(ManufacturerTypeCode, 0);
  }
  return *FManufacturers;
}

TCbNetData &TProtDevSettingColl::BreakerData() {
  if (!FBreakerData)
    FBreakerData = std::make_unique<TCbNetData>(FNetworkId, FDataStateId);
  return *FBreakerData;
}

TProtDevSettingInfo *TProtDevSettingColl::GetItem(int AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? FItems[size_t(AIndex)].get() : nullptr;
}

int TProtDevSettingColl::IndexOf(int ATypeCode, int ASeqNo) const {
  if (!FKeys.count({ATypeCode, ASeqNo}))
    return -1;
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)]->TypeCode == ATypeCode && FItems[size_t(i)]->SeqNo == ASeqNo)
      return i;
  return -1;
}

std::unique_ptr<TProtDevSettingInfo> TProtDevSettingColl::MakeItem(int ATypeCode, int ASeqNo) {
  if (!FCursor->Locate(ATypeCode, ASeqNo))
    return nullptr;
  switch (ProtDevClassOf(ATypeCode, FCursor->Row())) {
  case TProtDevClass::NonRelay: return std::make_unique<TProtDevSettingInfo_NonRelay>(*this, ATypeCode, ASeqNo);
  case TProtDevClass::RelaySimple: return std::make_unique<TProtDevSettingInfo_Relay_Simple>(*this, ATypeCode, ASeqNo);
  case TProtDevClass::RelayMultiStage:
    return std::make_unique<TProtDevSettingInfo_Relay_MultiStage>(*this, ATypeCode, ASeqNo);
  case TProtDevClass::CircuitBreaker:
    return std::make_unique<TProtDevSettingInfo_CircuitBreaker>(*this, ATypeCode, ASeqNo);
  case TProtDevClass::None: break;
  }
  return nullptr;
}

void TProtDevSettingColl::Insert(std::unique_ptr<TProtDevSettingInfo> AItem) {
  const auto place = std::upper_bound(FItems.begin(), FItems.end(), AItem,
                                      [](const auto &item, const auto &held) { return ListsBefore(*item, *held); });
  FKeys.emplace(AItem->TypeCode, AItem->SeqNo);
  FItems.insert(place, std::move(AItem));
}

bool TProtDevSettingColl::Add(int ATypeCode, int ASeqNo) {
  if (FKeys.count({ATypeCode, ASeqNo}))
    return false;
  std::unique_ptr<TProtDevSettingInfo> item = MakeItem(ATypeCode, ASeqNo);
  if (!item || !item->Load(*FCursor))
    return false;
  Insert(std::move(item));
  return true;
}

bool TProtDevSettingColl::Remove(int ATypeCode, int ASeqNo) {
  const int index = IndexOf(ATypeCode, ASeqNo);
  if (index < 0)
    return false;
  DeleteAt(index);
  return true;
}

void TProtDevSettingColl::DeleteAt(int AIndex) {
  if (AIndex < 0 || AIndex >= Count())
    return;
  FKeys.erase({FItems[size_t(AIndex)]->TypeCode, FItems[size_t(AIndex)]->SeqNo});
  FItems.erase(FItems.begin() + AIndex);
}

void TProtDevSettingColl::Clear() {
  FItems.clear();
  FKeys.clear();
}

void TProtDevSettingColl::AddAll(const TProtDevProgress &AProgress) {
  Clear();
  TDeviceKeys keys = FCursor->ElementsOfType(
      tcSwitch, [](TDataSet &ARow) { return ProtDevClassOf(tcSwitch, ARow) == TProtDevClass::CircuitBreaker; });
  const std::vector<std::pair<int, int>> devices = FCursor->ElementsOfType(
      tcProtectionDevice, [](TDataSet &ARow) { return ProtDevClassOf(tcProtectionDevice, ARow) != TProtDevClass::None; });
  keys.insert(keys.end(), devices.begin(), devices.end());
  AddKeys(keys, AProgress);
}

void TProtDevSettingColl::AddKeys(const TDeviceKeys &AKeys, const TProtDevProgress &AProgress) {
  if (AProgress)
    AProgress(0, int(AKeys.size()));
  for (size_t i = 0; i < AKeys.size(); ++i) {
    Add(AKeys[i].first, AKeys[i].second);
    if (AProgress)
      AProgress(int(i) + 1, int(AKeys.size()));
  }
  if (AProgress)
    AProgress(-1, 0);
}

std::vector<std::pair<int, int>> TProtDevSettingColl::DevicesAtBusbar(int ABusbarSeqNo) {
  std::vector<std::pair<int, int>> keys;
  for (const int typeCode : {tcSwitch, tcProtectionDevice}) {
    const auto at = FCursor->ElementsOfType(typeCode, [&](TDataSet &ARow) {
      return Int(ARow, "BUSBAR1") == ABusbarSeqNo && ProtDevClassOf(typeCode, ARow) != TProtDevClass::None;
    });
    keys.insert(keys.end(), at.begin(), at.end());
  }
  return keys;
}

bool TProtDevSettingColl::LoadItemSettings(TProtDevSettingInfo &AItem) {
  if (!FCursor->Locate(AItem.TypeCode, AItem.SeqNo))
    return false;
  AItem.LoadSettings(*FCursor);
  AItem.FindBreaker(*FCursor);
  return true;
}

TProtDevSettingInfo *TProtDevSettingColl::GetSettingInfo(int ATypeCode, int ASeqNo) {
  Add(ATypeCode, ASeqNo);
  TProtDevSettingInfo *item = GetItem(IndexOf(ATypeCode, ASeqNo));
  return item && LoadItemSettings(*item) ? item : nullptr;
}

namespace {

template <class TInfo> TInfo *AsClass(TProtDevSettingInfo *AItem) {
  if (!AItem)
    return nullptr;
  auto *typed = dynamic_cast<TInfo *>(AItem);
  if (!typed)
    throw EProtDevSettingColl(QStringLiteral("Invalid class type cast of the device %1 (%2).")
                                  .arg(AItem->ElementName)
                                  .arg(AItem->TypeCode));
  return typed;
}

} // namespace

TProtDevSettingInfo_CircuitBreaker *TProtDevSettingColl::GetCircuitBreaker(int ASeqNo) {
  return AsClass<TProtDevSettingInfo_CircuitBreaker>(GetSettingInfo(tcSwitch, ASeqNo));
}

TProtDevSettingInfo_Relay_MultiStage *TProtDevSettingColl::GetMultiStageRelay(int ASeqNo) {
  return AsClass<TProtDevSettingInfo_Relay_MultiStage>(GetSettingInfo(tcProtectionDevice, ASeqNo));
}

TProtDevSettingInfo_Relay_Simple *TProtDevSettingColl::GetSimpleRelay(int ASeqNo) {
  return AsClass<TProtDevSettingInfo_Relay_Simple>(GetSettingInfo(tcProtectionDevice, ASeqNo));
}

QByteArray TProtDevSettingColl::SaveToBlob() const {
  TDeviceKeys keys;
  keys.reserve(FItems.size());
  for (const auto &item : FItems)
    keys.emplace_back(item->TypeCode, item->SeqNo);
  return BlobOfKeys(keys);
}

QByteArray TProtDevSettingColl::BlobOfKeys(const TDeviceKeys &AKeys) {
  QByteArray blob;
  int offset = 0;
  WriteBlobTag(blob, QLatin1String(BlobTagName), BlobTagValue, offset);
  offset += WriteIntegerToBlob(blob, int32_t(AKeys.size()), offset);
  for (const auto &[typeCode, seqNo] : AKeys) {
    offset += WriteIntegerToBlob(blob, typeCode, offset);
    offset += WriteIntegerToBlob(blob, seqNo, offset);
  }
  return blob;
}

TProtDevSettingColl::TDeviceKeys TProtDevSettingColl::KeysOfBlob(const QByteArray &ABlob) {
  int32_t version = 0;
  int offset = 0;
  if (!ReadBlobTag(ABlob, QLatin1String(BlobTagName), version, offset))
    return {};
  int32_t count = 0;
  if (ReadIntegerFromBlob(ABlob, count, offset) != 4)
    return {};
  offset += 4;
  // The count comes with the row, which may come from an archive made elsewhere: it must be
  // no more than the pairs the blob holds.
  if (count < 0 || count > (ABlob.size() - offset) / 8)
    return {};
  TDeviceKeys keys;
  keys.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    int32_t typeCode = 0, seqNo = 0;
    offset += ReadIntegerFromBlob(ABlob, typeCode, offset);
    offset += ReadIntegerFromBlob(ABlob, seqNo, offset);
    keys.emplace_back(typeCode, seqNo);
  }
  return keys;
}

void TProtDevSettingColl::SaveToSetup(TDataSet &ASetupRow) const {
  ASetupRow.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(SaveToBlob());
}

void TProtDevSettingColl::LoadFromBlob(const QByteArray &ABlob, const TProtDevProgress &AProgress) {
  Clear();
  AddKeys(KeysOfBlob(ABlob), AProgress);
}

void TProtDevSettingColl::LoadFromSetup(TDataSet &ASetupRow, const TProtDevProgress &AProgress) {
  LoadFromBlob(ASetupRow.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes(), AProgress);
}

void TProtDevSettingColl::LoadForReport(const TProtDevProgress &AProgress) {
  Clear();
  {
    TTable setup(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FNetworkId, FDataStateId));
    setup.SetReadOnly(true);
    setup.Open();
    if (setup.FindKey({FNetworkId, FDataStateId, StudyType, FStudyNumber, 0}))
      LoadFromSetup(setup, AProgress);
  }
  if (AProgress)
    AProgress(0, Count());
  std::vector<std::unique_ptr<TProtDevSettingInfo>> loaded;
  loaded.reserve(50);
  for (int i = 0; i < Count(); ++i) {
    if (LoadItemSettings(*FItems[size_t(i)]))
      loaded.push_back(std::move(FItems[size_t(i)]));
    else
      FKeys.erase({FItems[size_t(i)]->TypeCode, FItems[size_t(i)]->SeqNo});
    if (AProgress)
      AProgress(i + 1, Count());
  }
  FItems = std::move(loaded);
  SortForReport();
  if (AProgress)
    AProgress(-1, 0);
}

void TProtDevSettingColl::SortForReport() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto &A, const auto &B) { return ReportsBefore(*A, *B); });
}
