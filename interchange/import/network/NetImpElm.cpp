#include "interchange/import/network/NetImpElm.h"

#include "interchange/import/LibImpKey.h"
#include "interchange/import/network/NetImpKinds.h"
#include "interchange/import/network/NetImpParts.h"
#include "netdb/WorkingSet.h"
#include "office/foundation/DelimitedString.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QDate>

namespace {

constexpr double RowVersion = 13.0;
constexpr int TraceLevel = 20;

// The readers of the kinds by upper-case keyword: the texts' and the elements' are there from
// the start.
std::map<QString, TNetImpFactory> &Factories() {
  static std::map<QString, TNetImpFactory> factories = [] {
    std::map<QString, TNetImpFactory> made{
        {QStringLiteral("TEXT"), [](TNetImpContext &context, int seqNo, int fieldCount, int typeCode) {
           return std::unique_ptr<TNetImp>(std::make_unique<TNetImp_Text>(context, seqNo, fieldCount, typeCode));
         }}};
    for (auto &[keyword, factory] : NetImpElementReaders())
      made[keyword.toUpper()] = std::move(factory);
    return made;
  }();
  return factories;
}

void SetColumn(TTable &table, const char *column, const QVariant &value) {
  table.FieldByName(QLatin1String(column)).SetValue(value);
}

} // namespace

bool BeginNetImpRead(TImpObj &reader, int lineIndex, const TDelimitedString &line, int fieldCount) {
  reader.Errors.clear();
  reader.FieldError = false;
  reader.LineNumber = lineIndex;
  reader.ExpectedFieldCount = fieldCount;
  return reader.CheckFieldCount(line);
}

void BeginNetImpCheck(TImpObj &reader) {
  reader.Errors.clear();
  reader.CheckError = false;
}

bool TNetImpContext::VersionAtLeast(const QString &version) const {
  return CompareVersionNumbers(FileVersion, version) >= 0;
}

// ---- TNetImp

TNetImp::TNetImp(TNetImpContext &context, int seqNo, int fieldCount, int typeCode) : SeqNo(seqNo), Context(context) {
  Typecode = typeCode;
  ExpectedFieldCount = fieldCount;
}

bool TNetImp::Read(int lineIndex, const TDelimitedString &line) {
  if (BeginNetImpRead(*this, lineIndex, line, ExpectedFieldCount))
    ReadFields(line);
  return !FieldError;
}

bool TNetImp::ValidData() {
  BeginNetImpCheck(*this);
  if (SeqNo == 0)
    throw ENetImpElm(QStringLiteral("ValidData: Sequence number has not been set."));
  return true;
}

// ---- references

bool TNetImpID::SetID(const QString &text, int typeCode, TImpObj &owner, int seqNo, TNetImpElmInfo &info) {
  if (text.isEmpty()) {
    owner.AddError(QStringLiteral("Element identifier is not specified"), owner.FieldError);
    return false;
  }
  if (info.RegisterID(typeCode, seqNo, text)) {
    owner.AddError(QStringLiteral("Duplicate element identifier (") + text + u')', owner.FieldError);
    return false;
  }
  FID = text;
  return true;
}

void TNetImpID::ValidData(TImpObj &owner) const {
  if (FID.length() > MaxLength)
    owner.AddError(QStringLiteral("Number of characters in element identifier (%1) exceeds maximum (%2)")
                       .arg(FID)
                       .arg(MaxLength),
                   owner.CheckError);
}

void TNetImpBusbar::Resolve(const TNetImpBusbarFinder &finder) {
  FBusbar = FID.isEmpty() ? nullptr : finder(FID);
}

void TNetImpBusbar::SetElement(TNetImpElm_1 *busbar) {
  FBusbar = busbar;
  FID = busbar ? busbar->GetID() : QString();
}

void TNetImpBusbar::Check(TImpObj &owner) const {
  if (!FBusbar)
    owner.AddError(QStringLiteral("Unable to locate busbar called \"") + FID + u'"', owner.CheckError);
}

void TNetImpBusbar::WriteField(TTable &data) const {
  if (!FBusbar || (FNumber != '1' && FNumber != '2'))
    return;
  data.FieldByName(FNumber == '1' ? QStringLiteral("BUSBAR1") : QStringLiteral("BUSBAR2")).SetAsInteger(FBusbar->SeqNo);
}

TNetImpLibKey::TNetImpLibKey(int typeCode, char libraryNumber) : FTypecode(typeCode), FLibrary(libraryNumber) {
  if (libraryNumber < '1' || libraryNumber > '4')
    throw ENetImpLibKey(QStringLiteral("Invalid library number: ") + QChar::fromLatin1(libraryNumber));
}

void TNetImpLibKey::Resolve(const TNetImpKeyFinder &finder) {
  FKey = FName.isEmpty() ? nullptr : finder(FTypecode, FName);
}

void TNetImpLibKey::Check(TImpObj &owner) const {
  if (FName.isEmpty())
    return;
  if (!FKey)
    owner.AddError(QStringLiteral("Unable to locate library key called \"") + FName + u'"', owner.CheckError);
  else if (FKey->Typecode != FTypecode)
    owner.AddError(QStringLiteral("Typecode (%1) of library key called \"").arg(FKey->Typecode) + FName +
                       QStringLiteral("\" is incorrect."),
                   owner.CheckError);
}

void TNetImpLibKey::WriteFields(TTable &data) const {
  if (!FKey)
    return;
  const QString n = QChar::fromLatin1(FLibrary);
  data.FieldByName(QStringLiteral("LIBKEY") + n).SetAsString(FKey->NameToWrite().isEmpty() ? FKey->KeyName()
                                                                                           : FKey->NameToWrite());
  data.FieldByName(QStringLiteral("KEY") + n + QStringLiteral("LIB")).SetAsInteger(1);
  data.FieldByName(QStringLiteral("KEY") + n + QStringLiteral("CODE")).SetAsInteger(FKey->GetKeyCode());
}

int TNetImpLibKey::GetSubclass() const { return FKey ? FKey->Subclass() : 0; }

bool TNetImpParent::SetParent(const QString &identifier, const QString &typeName, TImpObj &owner,
                              const std::set<int> &allowed, const TNetImpElmInfo &info) {
  FID = identifier;
  FTypeName = typeName;
  const int row = info.IndexOfKeyword(typeName);
  if (row < 0) {
    owner.AddError(QStringLiteral("Parent type is not recognised: ") + typeName, owner.FieldError);
    return false;
  }
  FTypecode = info.GetTypecode(row);
  if (FTypecode > 47 || !allowed.count(FTypecode)) {
    owner.AddError(QStringLiteral("Invalid parent type: ") + typeName, owner.FieldError);
    return false;
  }
  return true;
}

void TNetImpParent::CheckParentSet(TImpObj &owner) const {
  if (FParent)
    return;
  owner.CheckError = true;
  owner.Errors << QStringLiteral("Parent of element on line number %1 has not been set.").arg(owner.LineNumber);
}

void TNetImpParent::WriteParent(TTable &data) const {
  if (!FParent)
    return;
  data.FieldByName(QStringLiteral("PARENTTC")).SetAsInteger(FParent->Typecode);
  data.FieldByName(QStringLiteral("PARENTSEQ")).SetAsInteger(FParent->SeqNo);
}

// ---- TNetImpElm

TNetImpElm::TNetImpElm(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImp(context, seqNo, fieldCount, typeCode) {
  KavroMonitor().SendString(QStringLiteral("Create: Typecode=%1, SeqNum=%2").arg(typeCode).arg(seqNo), TraceLevel);
}

TNetImpElm::~TNetImpElm() {
  KavroMonitor().SendString(QStringLiteral("Destroy: Typecode=%1, SeqNum=%2").arg(Typecode).arg(SeqNo), TraceLevel);
}

bool TNetImpElm::ValidData() {
  TNetImp::ValidData();
  for (int i = 0; i < UserValues.Count(); ++i) {
    try {
      UserValues.GetItem(i)->ValidateValue();
    } catch (const Exception &e) {
      AddError(QStringLiteral("User-defined field: ") + e.Message(), CheckError);
    }
  }
  return !CheckError;
}

void TNetImpElm::LoadChild(std::unique_ptr<TNetImpElm> &child) {
  throw ENetImpElm(QStringLiteral("LoadChild: element does not take child elements."));
}

void TNetImpElm::LoadCoordinates(int index, const TDelimitedString &line, int &x, int &y) {
  if (line.GetStrField(index).trimmed().isEmpty() || line.GetStrField(index + 1).trimmed().isEmpty()) {
    x = -1;
    y = -1;
    return;
  }
  try {
    x = line.GetIntField(index);
    y = line.GetIntField(index + 1);
  } catch (const Exception &e) {
    AddError(QStringLiteral("LoadCoordinates: ") + e.Message(), FieldError);
  }
}

// The columns both rows of an element share: its key, the dates, the row version, the user.
void TNetImpElm::WriteCommonColumns(TTable &row, int netId) const {
  const QDate today = QDate::currentDate();
  const std::pair<const char *, QVariant> values[] = {
      {"NETID", netId}, {"TYPECODE", Typecode},  {"SEQNO", SeqNo},           {"PHASE", 0},   {"RECTYPE", 0},
      {"STARTDATE", today}, {"RECDATE", today}, {"VERSION", RowVersion}, {"CHANGE_ID", CurrentUserId()}, {"CONTROL", 1}};
  for (const auto &[column, value] : values)
    SetColumn(row, column, value);
}

void TNetImpElm::WriteGraphicsRecord(TTable &graphics, int netId) {
  WriteCommonColumns(graphics, netId);
  SetColumn(graphics, "RESXCOORD", ResultX);
  SetColumn(graphics, "RESYCOORD", ResultY);
  for (const char *shown : {"SYMBOL_SHOWN", "RESULT_SHOWN", "ID_SHOWN"})
    graphics.FieldByName(QLatin1String(shown)).SetAsBoolean(true);
}

void TNetImpElm::WriteDataRecord(TTable &data, int netId, int stateId) {
  WriteCommonColumns(data, netId);
  SetColumn(data, "STATEID", stateId);
  if (ChildLink) {
    SetColumn(data, "CHILDTC", ChildLink->Typecode);
    SetColumn(data, "CHILDSEQ", ChildLink->SeqNo);
  }
}

void TNetImpElm::WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) {
  Errors.clear();
  const bool drawn = HasGraphicsRow();
  data.Append();
  if (drawn) {
    graphics.Append();
    WriteGraphicsRecord(graphics, netId);
  }
  WriteDataRecord(data, netId, stateId);
  WriteFields(data, graphics);
  if (UserValues.Count() > 0)
    UserValues.SaveValues(data);
  data.Post();
  if (drawn)
    graphics.Post();
}

// ---- TNetImpElm_1

TNetImpElm_1::TNetImpElm_1(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm(context, seqNo, fieldCount, typeCode) {}

TNetImpElm_1::~TNetImpElm_1() = default;

void TNetImpElm_1::ReadFields(const TDelimitedString &line) {
  ID.SetID(line.GetStrField(1), Typecode, *this, SeqNo, Context.Info);
  Description = line.GetStrField(2);
  LoadCoordinates(3, line, ResultX, ResultY);
}

bool TNetImpElm_1::ValidData() {
  TNetImpElm::ValidData();
  ID.ValidData(*this);
  CheckMaxLength(Description, MaxDescriptionLength, QStringLiteral("Element description"));
  return !CheckError;
}

void TNetImpElm_1::WriteFields(TTable &data, TTable &graphics) {
  Busbar1.WriteField(data);
  data.FieldByName(QStringLiteral("ELEMENT_NAME")).SetAsString(ID.ID());
  data.FieldByName(QStringLiteral("DESCRIPTION")).SetAsString(Description);
  if (LinePoints && HasGraphicsRow())
    LinePoints->WriteData(graphics);
}

void TNetImpElm_1::ResolveBusbars(const TNetImpBusbarFinder &finder) { Busbar1.Resolve(finder); }

bool TNetImpElm_1::IsParentOf(const TNetImpElm_2 &child) const {
  return child.Parent.Typecode() == Typecode && child.Parent.ID().compare(ID.ID(), Qt::CaseInsensitive) == 0;
}

void TNetImpElm_1::ParentKeys(std::vector<std::pair<int, QString>> &keys) const {
  keys.emplace_back(Typecode, ID.ID().toUpper());
}

bool TNetImpElm_1::ValidGraphics() {
  BeginNetImpCheck(*this);
  if (LinePoints)
    LinePoints->Validate(*this);
  return !CheckError;
}

// ---- TNetImpElm_1_1

TNetImpElm_1_1::TNetImpElm_1_1(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_1(context, seqNo, fieldCount, typeCode), LibKey(typeCode, '1') {}

void TNetImpElm_1_1::ReadFields(const TDelimitedString &line) {
  TNetImpElm_1::ReadFields(line);
  LibKey.SetTypecode(Typecode);
  LibKey.SetName(line.GetStrField(KeyFieldIndex));
  NumCcts = ReadIntField(line, KeyFieldIndex + 1, QStringLiteral("NumCcts"));
}

bool TNetImpElm_1_1::ValidData() {
  TNetImpElm_1::ValidData();
  CheckRealBetween(NumCcts, 0, 1000, QStringLiteral("number of circuits"), QString(), QString());
  LibKey.Check(*this);
  return !CheckError;
}

void TNetImpElm_1_1::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_1::WriteFields(data, graphics);
  LibKey.WriteFields(data);
}

void TNetImpElm_1_1::ResolveLibKeys(const TNetImpKeyFinder &finder) { LibKey.Resolve(finder); }

// ---- TNetImpElm_2

TNetImpElm_2::TNetImpElm_2(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm(context, seqNo, fieldCount, typeCode) {}

void TNetImpElm_2::ReadFields(const TDelimitedString &line) {
  if (CoordFieldIndex != NoCoordinates)
    LoadCoordinates(CoordFieldIndex, line, ResultX, ResultY);
}

bool TNetImpElm_2::ValidData() {
  TNetImpElm::ValidData();
  Parent.CheckParentSet(*this);
  return !CheckError;
}

void TNetImpElm_2::WriteFields(TTable &data, TTable &graphics) { Parent.WriteParent(data); }

TNetImpElm_2_1::TNetImpElm_2_1(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_2(context, seqNo, fieldCount, typeCode), LibKey(typeCode, '1') {}

void TNetImpElm_2_1::ResolveLibKeys(const TNetImpKeyFinder &finder) { LibKey.Resolve(finder); }

// ---- TNetImpObj

void TNetImpObj::CopyErrors(TImpObj &owner, bool &ownerFlag) const {
  owner.Errors << Errors;
  ownerFlag = true;
}

void TNetImpObj::Read(const TDelimitedString &line, int lineIndex, TImpObj &owner, int firstField) {
  Errors.clear();
  FieldError = false;
  LineNumber = lineIndex;
  ReadFields(line, firstField);
  if (FieldError)
    CopyErrors(owner, owner.FieldError);
}

void TNetImpObj::Validate(TImpObj &owner) {
  Errors.clear();
  CheckError = false;
  ValidData();
  if (CheckError)
    CopyErrors(owner, owner.CheckError);
}

// ---- the kind table

const std::array<TNetImpKindRow, TNetImpElmInfo::RowCount> &TNetImpElmInfo::Rows() {
  static const std::array<TNetImpKindRow, RowCount> rows{{
      {"Busbar", "TNetImpElm_Busbar", 0, 1, 20},
      {"Grid", "TNetImpElm_Grid", 0, 8, 12},
      {"IndMachine", "TNetImpElm_Ind", 0, 7, 12},
      {"SyncMachine", "TNetImpElm_Sync", 0, 8, 14},
      {"Line", "TNetImpElm_Line", 0, 2, 13},
      {"Cable", "TNetImpElm_Cable", 0, 3, 14},
      {"Series", "TNetImpElm_Series", 0, 14, 12},
      {"Shunt", "TNetImpElm_Shunt", 0, 9, 11},
      {"BusSection", "TNetImpElm_BusSection", 0, 10, 18},
      {"Transformer", "TNetImpElm_Tx", 0, 4, 9},
      {"Winding1", "TNetImpElm_Wdg", 1, 41, 7},
      {"Winding2", "TNetImpElm_Wdg", 1, 42, 7},
      {"Winding3", "TNetImpElm_Wdg", 1, 43, 7},
      {"Winding4", "TNetImpElm_Wdg", 1, 44, 7},
      {"CB", "TNetImpElm_SW_Switch", 2, 6, 17},
      {"CB_Air", "TNetImpElm_SW_ACB", 2, 6, 13},
      {"CB_MouldedCase", "TNetImpElm_SW_MCCB", 2, 6, 13},
      {"CB_Oil", "TNetImpElm_SW_OCB", 2, 6, 13},
      {"CB_Vacuum", "TNetImpElm_SW_VCB", 2, 6, 13},
      {"CB_SF6", "TNetImpElm_SW_SCB", 2, 6, 13},
      {"CB_RingMainUnit", "TNetImpElm_SW_RMUCB", 2, 6, 13},
      {"Tap", "TNetImpElm_Tap", 2, 5, 14},
      {"Neutral", "TNetImpElm_Neut", 2, 17, 5},
      {"CurrentRelayStd", "TNetImpElm_CRelayStd", 2, 11, 26},
      {"CurrentRelayMs", "TNetImpElm_CRelayMs", 2, 11, 22},
      {"Fuse", "TNetImpElm_Prot1", 2, 11, 12},
      {"Prot_CB_IR", "TNetImpElm_ProtSw", 2, 11, 14},
      {"Prot_CB_DAR", "TNetImpElm_ProtSw", 2, 11, 14},
      {"Prot_CB_MCCB", "TNetImpElm_ProtSw", 2, 11, 14},
      {"ARC", "TNetImpElm_ProtSw", 2, 11, 14},
      {"EmbCable", "TNetImpElm_EmbCable", 2, 50, 7},
      {"EmbTrf", "TNetImpElm_EmbTx", 1, 49, 4},
      {"EmbTrfWdg1", "", 4, 8, 0},
      {"EmbTrfWdg2", "", 4, 8, 0},
      {"Prot_CB_MCB", "TNetImpElm_Prot1", 2, 11, 12},
      {"CB_TripUnit", "TNetImpElm_TripUnit", 3, 11, 13},
      {"Text", "TNetImp_Text", 0, 128, 14},
  }};
  return rows;
}

void TNetImpElmInfo::RegisterClass(const QString &keyword, TNetImpFactory factory) {
  if (factory)
    Factories()[keyword.toUpper()] = std::move(factory);
  else
    Factories().erase(keyword.toUpper());
}

TNetImpFactory TNetImpElmInfo::ClassOf(const QString &keyword) {
  const auto found = Factories().find(keyword.toUpper());
  return found == Factories().end() ? TNetImpFactory() : found->second;
}

TNetImpElmInfo::TNetImpElmInfo() {
  for (int row = 0; row < RowCount; ++row)
    FKeywords[size_t(row)] = QString::fromLatin1(Rows()[size_t(row)].Keyword);
}

void TNetImpElmInfo::Reset() {
  FIDs.clear();
  FCounters.fill(0);
}

int TNetImpElmInfo::IndexOfKeyword(const QString &keyword) const {
  for (int row = 0; row < RowCount; ++row)
    if (FKeywords[size_t(row)].compare(keyword, Qt::CaseInsensitive) == 0)
      return row;
  return -1;
}

void TNetImpElmInfo::CheckIndex(int row) const {
  if (row < 0 || row >= RowCount)
    throw ENetImpElmInfo(QStringLiteral("Invalid index passed to NetImpElmInfo"));
}

const TNetImpFactory *TNetImpElmInfo::GetClass(int row) const {
  CheckIndex(row);
  const auto found = Factories().find(FKeywords[size_t(row)].toUpper());
  return found == Factories().end() ? nullptr : &found->second;
}

int TNetImpElmInfo::GetPhase(int row) const {
  return row < 0 || row >= RowCount ? 4 : Rows()[size_t(row)].Phase;
}

int TNetImpElmInfo::GetTypecode(int row) const {
  CheckIndex(row);
  return Rows()[size_t(row)].Typecode;
}

int TNetImpElmInfo::GetFieldCount(int row) const {
  CheckIndex(row);
  return Rows()[size_t(row)].FieldCount;
}

const QString &TNetImpElmInfo::GetKeyword(int row) const {
  CheckIndex(row);
  return FKeywords[size_t(row)];
}

int TNetImpElmInfo::TypecodeOfKeyword(const QString &keyword) const {
  const int row = IndexOfKeyword(keyword);
  return row < 0 ? 0 : GetTypecode(row);
}

int TNetImpElmInfo::NextSeqNo(int row) {
  return ++FCounters[size_t(GetTypecode(row))];
}

bool TNetImpElmInfo::RegisterID(int typeCode, int seqNo, const QString &identifier) {
  return !FIDs.try_emplace({typeCode, identifier.toUpper()}, seqNo).second;
}

int TNetImpElmInfo::FindSeqNo(int typeCode, const QString &identifier) const {
  const auto found = FIDs.find({typeCode, identifier.toUpper()});
  return found == FIDs.end() ? 0 : found->second;
}
