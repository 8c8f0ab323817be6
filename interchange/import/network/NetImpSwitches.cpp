#include "interchange/import/network/NetImpSwitches.h"

#include "interchange/import/LibImpDeviceKeys.h"
#include "interchange/import/network/NetImpKinds.h"
#include "interchange/import/network/NetImpProtection.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/CbLibData.h"

// ---- TNetImpChildSgl

TNetImpChildSgl::~TNetImpChildSgl() = default;

void TNetImpChildSgl::Attach(std::unique_ptr<TNetImpElm> &child, TNetImpElm &parent) {
  if (FChild)
    throw ENetImpChildSgl(QStringLiteral("A ") + FCaption + QStringLiteral(" is already attached to this element's parent"));
  if (auto *c = dynamic_cast<TNetImpElm_2 *>(child.get()))
    c->Parent.Attach(&parent);
  FChild = std::move(child);
}

void TNetImpChildSgl::ValidData(TImpObj &owner) {
  if (FChild && !FChild->ValidData()) {
    owner.Errors << FChild->Errors;
    owner.CheckError = true;
  }
}

void TNetImpChildSgl::ValidateAtBusbar(TNetImpElm_1 *busbar, TImpObj &owner) {
  if (auto *c = dynamic_cast<TNetImpElm_2 *>(FChild.get()))
    c->SetParentBusbar(busbar);
  ValidData(owner);
}

void TNetImpChildSgl::ResolveLibKeys(const TNetImpKeyFinder &finder) {
  if (FChild)
    FChild->ResolveLibKeys(finder);
}

void TNetImpChildSgl::ResolveBusbars(const TNetImpBusbarFinder &finder) {
  if (FChild)
    FChild->ResolveBusbars(finder);
}

void TNetImpChildSgl::WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) {
  if (FChild)
    FChild->WriteRecords(data, graphics, netId, stateId);
}

// ---- TNetImpChildSW

TNetImpElm_SW *TNetImpChildSW::Switch() const { return dynamic_cast<TNetImpElm_SW *>(Get()); }

TNetImpElm_SW_CB *TNetImpChildSW::Breaker() const { return dynamic_cast<TNetImpElm_SW_CB *>(Get()); }

void TNetImpChildSW::ResolveLibKeys(const TNetImpKeyFinder &finder) {
  if (TNetImpElm_SW_CB *breaker = Breaker())
    breaker->ResolveLibKeys(finder);
}

bool TNetImpChildSW::IsParentOfTripUnit(const TNetImpElm_2 &child) const {
  const TNetImpElm_SW_CB *breaker = Breaker();
  return breaker && dynamic_cast<const TNetImpElm_TripUnit *>(&child) && SameName(child.Parent.ID(), breaker->ID.ID());
}

void TNetImpChildSW::LoadChild(std::unique_ptr<TNetImpElm> &child) {
  TNetImpElm_SW_CB *breaker = Breaker();
  if (!breaker)
    throw ENetImpChildSgl(QStringLiteral("TNetImpChildSW.LoadChild: Only CB's can have children"));
  if (!dynamic_cast<TNetImpElm_TripUnit *>(child.get()))
    throw ENetImpChildSgl(QStringLiteral("TNetImpChildSW.LoadChild: A CB's child must be a trip unit"));
  breaker->LoadChild(child);
}

TNetImpElm *TNetImpChildSW::GetChainEnd() const {
  TNetImpElm_SW *sw = Switch();
  return sw ? sw->LinkChildChain() : nullptr;
}

TNetImpElm *TNetImpChildSW::FindByID(const QString &identifier) const {
  TNetImpElm_SW *sw = Switch();
  return sw && SameName(sw->ID.ID(), identifier) ? sw : nullptr;
}

// ---- TNetImpSwitch

void TNetImpSwitch::ReadFields(const TDelimitedString &line, int a) {
  SwState = ReadIntField(line, a, QStringLiteral("SwState"));
  double *const reals[] = {&KV, &TphMVA, &SphMVA, &SymRat, &SymMVARat, &AsymRat, &AsymMVARat, &Time100};
  const char *const names[] = {"kV", "TphMVA", "SphMVA", "SymRat", "SymMVARat", "AsymRat", "AsymMVARat", "Time100"};
  for (int k = 0; k < 8; ++k)
    *reals[k] = ReadFloatField(line, a + 1 + k, QLatin1String(names[k]));
  const QString group = line.GetStrField(a + 9);
  SwGroup = group.isEmpty() || SameName(group, NoneFieldText) ? GroupNotGiven : ReadIntField(line, a + 9, QStringLiteral("SwGroup"));
}

bool TNetImpSwitch::ValidData() {
  CheckRealInRange(KV, 0, 2000, QStringLiteral("Rated voltage"), QString(), QString());
  const std::pair<double, const char *> atLeastZero[] = {{TphMVA, "Three phase fault rating"},
                                                         {SphMVA, "Single phase fault rating"},
                                                         {SymRat, "Symmetrical fault rating [A]"},
                                                         {SymMVARat, "Symmetrical fault rating [MVA]"},
                                                         {AsymRat, "Asymmetrical fault rating [A]"},
                                                         {AsymMVARat, "Asymmetrical fault rating [MVA]"},
                                                         {Time100, "Operating time at 100% rating"}};
  for (const auto &[value, name] : atLeastZero)
    CheckRealAtLeast(value, 0, QLatin1String(name), QString());
  CheckIntInRange(SwState, 0, 1, QStringLiteral("Switch state"), QString(), QString());
  if (SwGroup != GroupNotGiven)
    CheckIntAtLeast(SwGroup, 0, QStringLiteral("Switch group"), QString());
  return !CheckError;
}

void TNetImpSwitch::WriteFields(TTable &data) {
  const std::pair<const char *, double> reals[] = {{"REALVAL1", TphMVA},    {"REALVAL2", SphMVA}, {"REALVAL3", Time100},
                                                   {"REALVAL4", KV},        {"REALVAL5", SymRat}, {"REALVAL6", SymMVARat},
                                                   {"REALVAL7", AsymRat},   {"REALVAL8", AsymMVARat}};
  for (const auto &[column, value] : reals)
    SetElementColumn(data, column, value);
  SetElementColumn(data, "INTVAL1", SwState);
  if (SwGroup != GroupNotGiven)
    SetElementColumn(data, "INTVAL2", SwGroup);
}

// ---- TNetImpElm_SW

TNetImpElm_SW::TNetImpElm_SW(TNetImpContext &context, int seqNo, int fieldCount, int typeCode, int kind,
                             const QString &keyword)
    : TNetImpElm_2(context, seqNo, fieldCount, typeCode), Kind(kind), KindKeyword(keyword) {
  CoordFieldIndex = 3;
}

void TNetImpElm_SW::ReadFields(const TDelimitedString &line) {
  TNetImpElm_2::ReadFields(line);
  ID.SetID(line.GetStrField(1), Typecode, *this, SeqNo, Context.Info);
  Description = line.GetStrField(2);
  Parent.SetParent(line.GetStrField(6), line.GetStrField(5), *this, {2, 3, 7, 8, 9, 14, 41, 42, 43, 44}, Context.Info);
  Busbar1.SetID(line.GetStrField(7));
}

void TNetImpElm_SW::SetParentBusbar(TNetImpElm_1 *busbar) {
  if (busbar && busbar->Typecode != 1)
    throw ENetImpElm(QStringLiteral("TNetImpElm_CircuitBreaker.SetParentBusbar: NetImpElm is not a busbar"));
  ParentBusbar = busbar;
}

void TNetImpElm_SW::ResolveBusbars(const TNetImpBusbarFinder &finder) { Busbar1.Resolve(finder); }

bool TNetImpElm_SW::ValidData() {
  TNetImpElm_2::ValidData();
  ID.ValidData(*this);
  Busbar1.Check(*this);
  if (!ParentBusbar || ParentBusbar != Busbar1.Busbar())
    AddError(QStringLiteral("Circuit breaker's adjacent busbar does not match the busbar its parent is connected to."),
             CheckError);
  return !CheckError;
}

void TNetImpElm_SW::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_2::WriteFields(data, graphics);
  SetElementColumn(data, "DESCRIPTION", Description);
  SetElementColumn(data, "INTVAL3", Kind);
  SetElementColumn(data, "ELEMENT_NAME", ID.ID());
  Busbar1.WriteField(data);
}

void TNetImpElm_SW_Switch::ReadFields(const TDelimitedString &line) {
  TNetImpElm_SW::ReadFields(line);
  Switching.Read(line, LineNumber, *this, 8);
}

bool TNetImpElm_SW_Switch::ValidData() {
  TNetImpElm_SW::ValidData();
  Switching.Validate(*this);
  return !CheckError;
}

void TNetImpElm_SW_Switch::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_SW::WriteFields(data, graphics);
  Switching.WriteFields(data);
}

// ---- TNetImpElm_SW_CB

TNetImpElm_SW_CB::TNetImpElm_SW_CB(TNetImpContext &context, int seqNo, int fieldCount, int typeCode, int kind,
                                   const QString &keyword)
    : TNetImpElm_SW(context, seqNo, fieldCount, typeCode, kind, keyword) {}

void TNetImpElm_SW_CB::ReadFields(const TDelimitedString &line) {
  TNetImpElm_SW::ReadFields(line);
  LibKey.SetName(line.GetStrField(8));
  SwState = ReadIntField(line, 9, QStringLiteral("SwState"));
  SwGroup = line.FieldIsEmpty(10) ? TNetImpSwitch::GroupNotGiven : ReadIntField(line, 10, QStringLiteral("SwGroup"));
  ShuntTripFitted = ReadBooleanField(line, 11, QStringLiteral("ShuntTripFitted"));
  SensorRating = ReadFloatField(line, 12, QStringLiteral("SensorRating"));
}

TNetImpElm_TripUnit *TNetImpElm_SW_CB::PhaseUnit() const {
  return static_cast<TNetImpElm_TripUnit *>(PhaseSlot.Get());
}

TNetImpElm_TripUnit *TNetImpElm_SW_CB::EarthUnit() const {
  return static_cast<TNetImpElm_TripUnit *>(EarthSlot.Get());
}

void TNetImpElm_SW_CB::LoadChild(std::unique_ptr<TNetImpElm> &child) {
  const auto *unit = dynamic_cast<TNetImpElm_TripUnit *>(child.get());
  if (!unit)
    throw ENetImpChildSgl(QStringLiteral("TNetImpElm_CB_CB.LoadChild: child must be a trip unit"));
  (unit->ElemInd != 0 ? EarthSlot : PhaseSlot).Attach(child, *this);
}

void TNetImpElm_SW_CB::SetParentBusbar(TNetImpElm_1 *busbar) {
  TNetImpElm_SW::SetParentBusbar(busbar);
  for (TNetImpElm_TripUnit *unit : {PhaseUnit(), EarthUnit()})
    if (unit)
      unit->SetParentBusbar(busbar);
}

void TNetImpElm_SW_CB::ResolveBusbars(const TNetImpBusbarFinder &finder) {
  TNetImpElm_SW::ResolveBusbars(finder);
  PhaseSlot.ResolveBusbars(finder);
  EarthSlot.ResolveBusbars(finder);
}

void TNetImpElm_SW_CB::ResolveLibKeys(const TNetImpKeyFinder &finder) {
  LibKey.Resolve(finder);
  PhaseSlot.ResolveLibKeys(finder);
  EarthSlot.ResolveLibKeys(finder);
}

bool TNetImpElm_SW_CB::ValidData() {
  TNetImpElm_SW::ValidData();
  LibKey.Check(*this);
  CheckIntInRange(SwState, 0, 1, QStringLiteral("Switch state"), QString(), QString());
  if (SwGroup != TNetImpSwitch::GroupNotGiven)
    CheckIntAtLeast(SwGroup, 0, QStringLiteral("Switch group"), QString());
  PhaseSlot.ValidData(*this);
  EarthSlot.ValidData(*this);
  const auto *key = dynamic_cast<const TLibImpKey_SW *>(LibKey.Key());
  if (ShuntTripFitted && key && !key->Breaker().ShuntTripAllowed)
    AddError(QStringLiteral("ShuntTripFitted is set true, but the library data does not allow this."), CheckError);
  MatchTripUnitCombination();
  CreateDefaultTripUnit(PhaseSlot, 0, QStringLiteral("-OC"));
  CreateDefaultTripUnit(EarthSlot, 1, QStringLiteral("-E"));
  if (CombinationID > 0) {
    CheckRealGreater(SensorRating, 0, QStringLiteral("Sensor rating"), QString());
    for (TNetImpElm_TripUnit *unit : {PhaseUnit(), EarthUnit()})
      unit->SensorRating = SensorRating;
  }
  return !CheckError;
}

// A breaker without a key keeps no combination, as stored networks may.
void TNetImpElm_SW_CB::MatchTripUnitCombination() {
  CombinationID = NoCombination;
  const TNetImpElm_TripUnit *phase = PhaseUnit();
  const TNetImpElm_TripUnit *earth = EarthUnit();
  const auto *key = dynamic_cast<const TLibImpKey_SW *>(LibKey.Key());
  if ((!phase && !earth) || !key)
    return;
  const auto fits = [](const TNetImpElm_TripUnit *unit, const TTripUnit &release) {
    return !unit || (!release.StoredName.isEmpty() && SameName(release.StoredName, unit->LibKey.Name()));
  };
  const TCbTripUnitColl &combinations = key->Breaker().TripUnits;
  for (int i = 0; i < combinations.Count(); ++i) {
    const TCbTripUnit &combination = *combinations.GetItem(i);
    if (fits(phase, combination.Phase) && fits(earth, combination.Earth)) {
      CombinationID = combination.Id;
      return;
    }
  }
  AddError(QStringLiteral("Invalid combination of trip units has been associated with this circuit breaker"), CheckError);
}

QString TNetImpElm_SW_CB::DefaultTripUnitID(const QString &suffix) const {
  for (int n = 1;; ++n) {
    const QString tail = n == 1 ? suffix : suffix + QString::number(n);
    const QString name = ID.ID().left(TNetImpID::MaxLength - int(tail.size())) + tail;
    if (Context.Info.FindSeqNo(ProtectionTypecode, name) == 0)
      return name;
  }
}

void TNetImpElm_SW_CB::CreateDefaultTripUnit(TNetImpChildSgl &slot, int elementInd, const QString &suffix) {
  if (slot.Get())
    return;
  TNetImpElmInfo &info = Context.Info;
  const int row = info.IndexOfKeyword(QStringLiteral("CB_TripUnit"));
  auto unit = std::make_unique<TNetImpElm_TripUnit>(Context, info.NextSeqNo(row), info.GetFieldCount(row), ProtectionTypecode);
  unit->MakeDefault(DefaultTripUnitID(suffix), KindKeyword, ID.ID(), elementInd);
  unit->SetParentBusbar(ParentBusbar);
  unit->Busbar1.SetElement(Busbar1.Busbar());
  std::unique_ptr<TNetImpElm> child(std::move(unit));
  slot.Attach(child, *this);
}

void TNetImpElm_SW_CB::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_SW::WriteFields(data, graphics);
  SetElementColumn(data, "INTVAL1", SwState);
  if (SwGroup != TNetImpSwitch::GroupNotGiven)
    SetElementColumn(data, "INTVAL2", SwGroup);
  SetElementColumn(data, "REALVAL1", SensorRating);
  SetElementColumn(data, "INTVAL4", ShuntTripFitted ? 1 : 0);
  SetElementColumn(data, "INTVAL5", CombinationID);
  LibKey.WriteFields(data);
}

void TNetImpElm_SW_CB::WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) {
  TNetImpElm_SW::WriteRecords(data, graphics, netId, stateId);
  PhaseSlot.WriteRecords(data, graphics, netId, stateId);
  EarthSlot.WriteRecords(data, graphics, netId, stateId);
}

TNetImpElm *TNetImpElm_SW_CB::LinkChildChain() {
  TNetImpChain chain(*this);
  chain.Add(PhaseUnit());
  chain.Add(EarthUnit());
  return chain.Last;
}

// ---- TNetImpEnd

QString ChildBusbarID(const TNetImpElm &child) {
  if (const auto *sw = dynamic_cast<const TNetImpElm_SW *>(&child))
    return sw->Busbar1.ID();
  if (const auto *device = dynamic_cast<const TNetImpElm_2_1_1 *>(&child))
    return device->Busbar1.ID();
  return QString();
}

TNetImpEnd::TNetImpEnd(const QString &switchRole, const QString &deviceRole)
    : Switch(switchRole), Devices(deviceRole, 10) {}

bool TNetImpEnd::LoadChild(std::unique_ptr<TNetImpElm> &child, TNetImpElm &parent, int parentLine) {
  if (child->Typecode == 6) {
    Switch.Attach(child, parent);
  } else if (dynamic_cast<TNetImpElm_TripUnit *>(child.get())) {
    Switch.LoadChild(child);
  } else if (child->Typecode == ProtectionTypecode) {
    Devices.Add(child, parent, parentLine);
  } else {
    return false;
  }
  return true;
}

TNetImpElm *TNetImpEnd::FindChild(int typeCode, const QString &identifier) const {
  if (typeCode == 6)
    return Switch.FindByID(identifier);
  return typeCode == ProtectionTypecode ? Devices.FindByID(identifier) : nullptr;
}

void TNetImpEnd::AddParentKeys(std::vector<std::pair<int, QString>> &keys) const {
  if (const TNetImpElm_SW_CB *breaker = Switch.Breaker())
    keys.emplace_back(6, breaker->ID.ID().toUpper());
}

void TNetImpEnd::ResolveBusbars(const TNetImpBusbarFinder &finder) {
  Switch.ResolveBusbars(finder);
  Devices.ResolveBusbars(finder);
}

void TNetImpEnd::ResolveLibKeys(const TNetImpKeyFinder &finder) {
  Devices.ResolveLibKeys(finder);
  Switch.ResolveLibKeys(finder);
}

void TNetImpEnd::ValidateAt(TNetImpElm_1 *busbar, TImpObj &owner) {
  Switch.ValidateAtBusbar(busbar, owner);
  for (int i = 0; i < Devices.Count(); ++i)
    if (auto *device = dynamic_cast<TNetImpElm_2 *>(Devices.GetItem(i)))
      device->SetParentBusbar(busbar);
  Devices.ValidData(owner);
}

void TNetImpEnd::ChainSwitch(TNetImpChain &chain) const {
  if (TNetImpElm_SW *sw = Switch.Switch()) {
    chain.Add(sw);
    chain.Last = sw->LinkChildChain();
  }
}

void TNetImpEnd::ChainDevices(TNetImpChain &chain) const {
  for (int i = 0; i < Devices.Count(); ++i)
    chain.Add(Devices.GetItem(i));
}

void TNetImpEnd::WriteSwitch(TTable &data, TTable &graphics, int netId, int stateId) {
  Switch.WriteRecords(data, graphics, netId, stateId);
}

void TNetImpEnd::WriteDevices(TTable &data, TTable &graphics, int netId, int stateId) {
  Devices.WriteRecords(data, graphics, netId, stateId);
}
