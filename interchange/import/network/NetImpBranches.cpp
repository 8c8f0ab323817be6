#include "interchange/import/network/NetImpBranches.h"

#include "arcflash/common/ArcFlashRoutines.h"
#include "arcflash/common/ArcFlashTypical.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "interchange/import/LibImpSimpleKeys.h"
#include "interchange/import/network/NetImpKinds.h"
#include "interchange/import/network/NetImpProtection.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

namespace {

const QString IDVisibleVersion = QStringLiteral("3.9.7");

// A length of the file's arc-flash units in millimetres; the missing value stays as it is.
double ToMillimetres(bool imperial, double value) {
  return imperial && value != MissingRealValue ? double(ConvertMmInches(false, value)) : value;
}

double FromMillimetres(bool imperial, double value) {
  return imperial && value != MissingRealValue ? double(ConvertMmInches(true, value)) : value;
}

} // namespace

void CheckBusbarVoltagesEqual(TImpObj &owner, const TNetImpBusbar &first, const TNetImpBusbar &second) {
  if (!first.Busbar() || !second.Busbar())
    return;
  owner.CheckRealEqual(BusbarRatedKV(first), BusbarRatedKV(second),
                       QStringLiteral("Rated voltage of first connected busbar, \"") + first.ID() + u'"',
                       QStringLiteral("Rated voltage of second connected busbar, \"") + second.ID() + u'"');
}

// ---- busbars

TNetImpElm_Busbar::TNetImpElm_Busbar(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_1(context, seqNo, fieldCount, typeCode) {}

// Empty arc-flash fields take the typical values of the rated voltage, given in the file's
// units as the record's own would be; the export leaves the distances of a busbar without
// its own values empty beside the equipment type, and those take the type's typical values.
void TNetImpElm_Busbar::ReadFields(const TDelimitedString &line) {
  TNetImpElm_1::ReadFields(line);
  ArcFlashUnits = Context.ArcFlashUnits;
  Freq = ReadFloatField(line, 5, QStringLiteral("Freq"));
  KV = ReadFloatField(line, 6, QStringLiteral("kV"));
  TphMVA = ReadFloatField(line, 7, QStringLiteral("TphMVA"));
  SphMVA = ReadFloatField(line, 8, QStringLiteral("SphMVA"));
  LibKey.SetName(line.GetStrField(9));
  const bool empty = line.FieldIsEmpty(10) && line.FieldIsEmpty(11) && line.FieldIsEmpty(12) && line.FieldIsEmpty(13);
  if (empty) {
    const TBusbarArcFlashDefaults defaults = GetBusbarArcFlashDefaults(KV);
    EquipType = defaults.EquipmentType;
    LimAppSel = defaults.ApproachChoice;
  } else {
    EquipType = ReadIntField(line, 10, QStringLiteral("EquipType"));
    LimAppSel = ReadIntField(line, 13, QStringLiteral("LimAppSel"));
  }
  WorkDist = line.FieldIsEmpty(11) ? FromMillimetres(Imperial(), GetTypicalWorkingDistance(EquipType, KV))
                                   : ReadFloatField(line, 11, QStringLiteral("WorkDist"));
  CondGap = line.FieldIsEmpty(12) ? FromMillimetres(Imperial(), GetTypicalConductorGap(EquipType, KV))
                                  : ReadFloatField(line, 12, QStringLiteral("CondGap"));
  X = ReadIntField(line, 14, QStringLiteral("Xcoord"));
  Y = ReadIntField(line, 15, QStringLiteral("Ycoord"));
  Width = ReadIntField(line, 16, QStringLiteral("Width"));
  Height = ReadIntField(line, 17, QStringLiteral("Height"));
  LoadCoordinates(18, line, IDX, IDY);
  IDVisible = true;
  if (Context.VersionAtLeast(IDVisibleVersion)) {
    ExpectedFieldCount = IDVisibleFieldCount;
    if (CheckFieldCount(line))
      IDVisible = ReadBooleanField(line, 20, QStringLiteral("IDVisible"));
  }
}

void TNetImpElm_Busbar::ResolveLibKeys(const TNetImpKeyFinder &finder) { LibKey.Resolve(finder); }

bool TNetImpElm_Busbar::ValidData() {
  TNetImpElm_1::ValidData();
  CheckRealAtLeast(Freq, 0, QStringLiteral("Busbar frequency"), QString());
  CheckRealBetween(KV, 0, 2000, QStringLiteral("Rated voltage (kV)"), QString(), QString());
  CheckRealAtLeast(TphMVA, 0, QStringLiteral("Three Phase Fault Rating"), QString());
  CheckRealAtLeast(SphMVA, 0, QStringLiteral("Single Phase Fault Rating"), QString());
  LibKey.Check(*this);
  CheckIntInRange(EquipType, 0, 5, QStringLiteral("Equipment Type"), QString(), QString());
  CheckRealGreater(WorkDist, 0, QStringLiteral("Working Distance"), QString());
  CheckIntInRange(LimAppSel, 0, 1, QStringLiteral("Limited Approach Boundary Label Selection"), QString(), QString());
  for (const TArcFlashCheck &check :
       {CheckConductorGap(Imperial(), EquipType, KV, CondGap),
        CheckEquipmentTypeVoltage(EquipType, QString::fromLatin1(TKavroRegistry::ProductKeyName), KV)})
    if (!check.Ok)
      AddError(check.Message, CheckError);
  return !CheckError;
}

bool TNetImpElm_Busbar::ValidGraphics() {
  BeginNetImpCheck(*this);
  CheckIntGreater(X, 0, QStringLiteral("X co-ordinate of top LH corner"), QString());
  CheckIntGreater(Y, 0, QStringLiteral("Y co-ordinate of top LH corner"), QString());
  CheckIntGreater(Width, 0, QStringLiteral("Busbar width"), QString());
  CheckIntGreater(Height, 0, QStringLiteral("Busbar height"), QString());
  return !CheckError;
}

void TNetImpElm_Busbar::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_1::WriteFields(data, graphics);
  const std::pair<const char *, QVariant> drawn[] = {{"IDXCOORD", IDX}, {"IDYCOORD", IDY},       {"ID_SHOWN", IDVisible},
                                                     {"XCOORD", X},     {"YCOORD", Y},           {"WIDTH", Width},
                                                     {"HEIGHT", Height}, {"STYLE", 1},           {"ORIENTATION", 0}};
  for (const auto &[column, value] : drawn)
    SetElementColumn(graphics, column, value);
  const std::pair<const char *, QVariant> values[] = {
      {"REALVAL1", KV},        {"REALVAL2", Freq},
      {"REALVAL3", TphMVA},    {"REALVAL4", SphMVA},
      {"INTVAL1", EquipType},  {"REALVAL5", ToMillimetres(Imperial(), WorkDist)},
      {"INTVAL2", LimAppSel},  {"REALVAL6", ToMillimetres(Imperial(), CondGap)}};
  for (const auto &[column, value] : values)
    SetElementColumn(data, column, value);
  LibKey.WriteFields(data);
}

// ---- branches

TNetImpElm_1_1_2::TNetImpElm_1_1_2(TNetImpContext &context, int seqNo, int fieldCount, int typeCode,
                                   const QString &symbolColumn)
    : TNetImpElm_1_1(context, seqNo, fieldCount, typeCode) {
  KeyFieldIndex = 7;
  LinePoints = std::make_unique<TNetImpLinePoints>(context, 50, symbolColumn);
}

void TNetImpElm_1_1_2::ReadFields(const TDelimitedString &line) {
  TNetImpElm_1_1::ReadFields(line);
  LoadCoordinates(5, line, Res2X, Res2Y);
  Busbar1.SetID(line.GetStrField(9));
  Busbar2.SetID(line.GetStrField(10));
  ReadKindFields(line);
  LinePoints->Read(line, LineNumber, *this, ExpectedFieldCount - 1);
}

TNetImpEnd &TNetImpElm_1_1_2::EndOf(const TNetImpElm &child) {
  return SameName(ChildBusbarID(child), Busbar1.ID()) ? End1 : End2;
}

void TNetImpElm_1_1_2::LoadChild(std::unique_ptr<TNetImpElm> &child) {
  if (child->Typecode == 6 || child->Typecode == 11)
    EndOf(*child).LoadChild(child, *this, LineNumber);
}

TNetImpElm *TNetImpElm_1_1_2::FindChild(int typeCode, const QString &identifier) {
  TNetImpElm *found = End1.FindChild(typeCode, identifier);
  return found ? found : End2.FindChild(typeCode, identifier);
}

bool TNetImpElm_1_1_2::IsParentOf(const TNetImpElm_2 &child) const {
  if (child.Parent.Typecode() == 6)
    return End1.Switch.IsParentOfTripUnit(child) || End2.Switch.IsParentOfTripUnit(child);
  return TNetImpElm_1_1::IsParentOf(child);
}

void TNetImpElm_1_1_2::ParentKeys(std::vector<std::pair<int, QString>> &keys) const {
  TNetImpElm_1_1::ParentKeys(keys);
  End1.AddParentKeys(keys);
  End2.AddParentKeys(keys);
}

void TNetImpElm_1_1_2::ResolveBusbars(const TNetImpBusbarFinder &finder) {
  Busbar1.Resolve(finder);
  Busbar2.Resolve(finder);
  End1.ResolveBusbars(finder);
  End2.ResolveBusbars(finder);
}

void TNetImpElm_1_1_2::ResolveLibKeys(const TNetImpKeyFinder &finder) {
  TNetImpElm_1_1::ResolveLibKeys(finder);
  End1.ResolveLibKeys(finder);
  End2.ResolveLibKeys(finder);
}

bool TNetImpElm_1_1_2::ValidData() {
  TNetImpElm_1_1::ValidData();
  Busbar1.Check(*this);
  Busbar2.Check(*this);
  CheckBusbarVoltagesEqual(*this, Busbar1, Busbar2);
  End1.ValidateAt(Busbar1.Busbar(), *this);
  End2.ValidateAt(Busbar2.Busbar(), *this);
  ValidKind();
  return !CheckError;
}

void TNetImpElm_1_1_2::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_1_1::WriteFields(data, graphics);
  Busbar2.WriteField(data);
  SetElementColumn(graphics, "RES2XCOORD", Res2X);
  SetElementColumn(graphics, "RES2YCOORD", Res2Y);
  WriteKindFields(data);
}

void TNetImpElm_1_1_2::WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) {
  TNetImpChain chain(*this);
  End1.ChainSwitch(chain);
  End2.ChainSwitch(chain);
  End1.ChainDevices(chain);
  End2.ChainDevices(chain);
  TNetImpElm_1_1::WriteRecords(data, graphics, netId, stateId);
  End1.WriteSwitch(data, graphics, netId, stateId);
  End2.WriteSwitch(data, graphics, netId, stateId);
  End1.WriteDevices(data, graphics, netId, stateId);
  End2.WriteDevices(data, graphics, netId, stateId);
}

void TNetImpElm_Line::ReadKindFields(const TDelimitedString &line) {
  Length = ReadFloatField(line, 11, QStringLiteral("Length"));
}

void TNetImpElm_Line::ValidKind() {
  CheckRealGreater(Length, 0, QStringLiteral("Length"), QString());
  if (const auto *key = dynamic_cast<const TLibImpKey_LineAndCable *>(LibKey.Key()))
    CheckKeyVoltageAtBusbar(*this, Busbar1, key->RatedKV(), QStringLiteral("Voltage rating of line or cable"));
}

void TNetImpElm_Line::WriteKindFields(TTable &data) {
  SetElementColumn(data, "REALVAL1", Length);
  SetElementColumn(data, "INTVAL1", NumCcts);
}

void TNetImpElm_Cable::ReadKindFields(const TDelimitedString &line) {
  TNetImpElm_Line::ReadKindFields(line);
  RatSel = ReadIntField(line, 12, QStringLiteral("RatSel"));
}

void TNetImpElm_Cable::ValidKind() {
  TNetImpElm_Line::ValidKind();
  CheckIntInRange(RatSel, 1, 3, QStringLiteral("Rating selector"), QString(), QString());
}

void TNetImpElm_Cable::WriteKindFields(TTable &data) {
  TNetImpElm_Line::WriteKindFields(data);
  SetElementColumn(data, "INTVAL3", RatSel);
}

void TNetImpElm_Series::ValidKind() {
  if (const auto *key = dynamic_cast<const TLibImpKey_Series *>(LibKey.Key()))
    CheckKeyVoltageAtBusbar(*this, Busbar1, key->RatedKV(), QStringLiteral("Series element voltage rating"));
}

// A series element without a key has no series type: 0 stands in its place.
void TNetImpElm_Series::WriteKindFields(TTable &data) {
  SetElementColumn(data, "INTVAL1", LibKey.GetSubclass());
  SetElementColumn(data, "INTVAL2", NumCcts);
}

// ---- bus sections

TNetImpElm_BusSection::TNetImpElm_BusSection(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_1(context, seqNo, fieldCount, typeCode) {
  LinePoints = std::make_unique<TNetImpLinePoints>(context, 50, QStringLiteral("STYLE"));
}

void TNetImpElm_BusSection::ReadFields(const TDelimitedString &line) {
  TNetImpElm_1::ReadFields(line);
  Busbar1.SetID(line.GetStrField(5));
  Busbar2.SetID(line.GetStrField(6));
  Switching.Read(line, LineNumber, *this, 7);
  LinePoints->Read(line, LineNumber, *this, 17);
}

void TNetImpElm_BusSection::LoadChild(std::unique_ptr<TNetImpElm> &child) {
  if (child->Typecode != 11 || dynamic_cast<TNetImpElm_TripUnit *>(child.get()))
    return;
  (SameName(ChildBusbarID(*child), Busbar1.ID()) ? End1 : End2).Devices.Add(child, *this, LineNumber);
}

TNetImpElm *TNetImpElm_BusSection::FindChild(int typeCode, const QString &identifier) {
  if (typeCode != 11)
    return nullptr;
  TNetImpElm *found = End1.Devices.FindByID(identifier);
  return found ? found : End2.Devices.FindByID(identifier);
}

void TNetImpElm_BusSection::ResolveBusbars(const TNetImpBusbarFinder &finder) {
  Busbar1.Resolve(finder);
  Busbar2.Resolve(finder);
  End1.ResolveBusbars(finder);
  End2.ResolveBusbars(finder);
}

void TNetImpElm_BusSection::ResolveLibKeys(const TNetImpKeyFinder &finder) {
  End1.ResolveLibKeys(finder);
  End2.ResolveLibKeys(finder);
}

bool TNetImpElm_BusSection::ValidData() {
  TNetImpElm_1::ValidData();
  Busbar1.Check(*this);
  Busbar2.Check(*this);
  Switching.Validate(*this);
  End1.ValidateAt(Busbar1.Busbar(), *this);
  End2.ValidateAt(Busbar2.Busbar(), *this);
  CheckBusbarVoltagesEqual(*this, Busbar1, Busbar2);
  return !CheckError;
}

void TNetImpElm_BusSection::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_1::WriteFields(data, graphics);
  Busbar2.WriteField(data);
  Switching.WriteFields(data);
}

void TNetImpElm_BusSection::WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) {
  TNetImpChain chain(*this);
  End1.ChainDevices(chain);
  End2.ChainDevices(chain);
  TNetImpElm_1::WriteRecords(data, graphics, netId, stateId);
  End1.WriteDevices(data, graphics, netId, stateId);
  End2.WriteDevices(data, graphics, netId, stateId);
}
