#include "interchange/import/network/NetImpProtection.h"

#include "foundation/BlobRoutines.h"
#include "foundation/Utils.h"
#include "interchange/import/LibImpDeviceKeys.h"
#include "interchange/import/network/NetImpKinds.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/Curve.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/MsSetting.h"
#include "protection/models/core/TuSettingColl.h"

#include <algorithm>
#include <bit>

namespace {

const QString InterlockVersion = QStringLiteral("3.9.1");
const QString NotSupported = QStringLiteral(" Library key does not support this value.");
constexpr int NoTripUnitKeySubclass = 17;
constexpr double DefaultDiscriminationMargin = 0.4;

QString Number(double value) {
  return FloatToGeneral5(value);
}

} // namespace

// ---- TNetImpMsNetDevice

TNetImpMsNetDevice::TNetImpMsNetDevice(const TNetImpContext &context, std::unique_ptr<TMsNetDevice> device)
    : FContext(context), FDevice(std::move(device)) {}

TNetImpMsNetDevice::~TNetImpMsNetDevice() = default;

void TNetImpMsNetDevice::ReadFields(const TDelimitedString &line, int a) {
  FStages.clear();
  FNumStg = 0;
  FInterlocked = true;
  const auto enough = [&](int needed) {
    if (line.Count() >= needed)
      return true;
    AddError(QStringLiteral("Not enough stage data fields."), FieldError);
    return false;
  };
  if (FContext.VersionAtLeast(InterlockVersion)) {
    if (!enough(a + 1))
      return;
    FInterlocked = ReadBooleanField(line, a, QStringLiteral("IsInterlocked"));
    ++a;
  }
  if (!enough(a + 1))
    return;
  FNumStg = ReadIntField(line, a, QStringLiteral("NumStg"));
  // A count no device can have is left to validation: its fields are never counted.
  if (FNumStg < 0 || FNumStg > MaxStages || !enough(a + 7 * FNumStg + 1))
    return;
  for (int k = 1; k <= FNumStg; ++k) {
    const int f = a + 7 * (k - 1) + 1;
    const QString of = QStringLiteral(" for stage No.%1").arg(k);
    TStage stage;
    stage.Name = line.GetStrField(f);
    stage.Cs = float(ReadFloatField(line, f + 1, QStringLiteral("Cs") + of));
    stage.Ts = float(ReadFloatField(line, f + 2, QStringLiteral("Ts") + of));
    stage.CurveName = line.GetStrField(f + 3);
    stage.Enabled = ReadBooleanField(line, f + 4, QStringLiteral("Enabled") + of);
    stage.Directional = ReadBooleanField(line, f + 5, QStringLiteral("Directional") + of);
    stage.GradientEnabled = ReadBooleanField(line, f + 6, QStringLiteral("GradientEnabled") + of);
    const auto at = std::lower_bound(FStages.begin(), FStages.end(), stage, [](const TStage &x, const TStage &y) {
      return x.Name.compare(y.Name, Qt::CaseInsensitive) < 0;
    });
    if (at != FStages.end() && SameName(at->Name, stage.Name)) {
      AddError(QStringLiteral("Data for a stage with this name (") + stage.Name + QStringLiteral(") has already been loaded."),
               FieldError);
      continue;
    }
    FStages.insert(at, stage);
  }
}

bool TNetImpMsNetDevice::ValidData() {
  TMsNetDevice &device = *FDevice;
  const TMsDevice *library = device.LibraryDevice();
  if (!library)
    throw ENetImpElm(QStringLiteral("TNetImpMsNetDevice.ValidData: the device has no library model."));
  if (FInterlocked != library->InterlockedStages && !library->InterlockingCanBeChanged)
    AddError(QStringLiteral("IsInterlocked setting is not supported by the library key."), CheckError);
  CheckIntInRange(FNumStg, 1, MaxStages, QStringLiteral("Number of stages"), QString(), QString());
  CheckIntEqual(FNumStg, device.StageCount(), QStringLiteral("Number of stages"),
                QStringLiteral("Number of stages supported by the library key"));
  for (TStage &stage : FStages)
    CheckStage(stage);
  const int enabled = int(std::count_if(FStages.begin(), FStages.end(), [](const TStage &s) { return s.Enabled; }));
  CheckIntGreater(enabled, 0, QStringLiteral("Number of stages that are enabled"), QString());
  if (device.Directional() &&
      std::none_of(FStages.begin(), FStages.end(), [](const TStage &s) { return s.Enabled && s.Directional; }))
    AddError(QStringLiteral("The relay is directional, but none of its stages have been made directional"), CheckError);
  return !CheckError;
}

void TNetImpMsNetDevice::CheckStage(TStage &stage) {
  TMsNetDevice &device = *FDevice;
  const QString of = QStringLiteral("for Stage with name ") + stage.Name;
  stage.StageIndex = -1;
  stage.CurveIndex = -1;
  for (int i = 0; i < device.StageCount() && stage.StageIndex < 0; ++i)
    if (SameName(device.GetStage(i)->GetStageName(), stage.Name))
      stage.StageIndex = i;
  if (stage.StageIndex < 0) {
    AddError(QStringLiteral("Invalid stage name (") + stage.Name + QStringLiteral(").") + NotSupported, CheckError);
    return;
  }
  TMsNetStage &netStage = *device.GetStage(stage.StageIndex);
  const TMsStage &library = *netStage.LibraryStage();
  if (!stage.Enabled && !netStage.CanBeDisabled)
    AddError(QStringLiteral("Enabled property ") + of + QStringLiteral(" has been set false.") + NotSupported, CheckError);
  if (stage.Directional && !device.Directional())
    AddError(QStringLiteral("Directional property ") + of + QStringLiteral(" has been set true. ") +
                 QStringLiteral("The relay is not directional."),
             CheckError);
  for (int c = 0; c < library.Curves().Count() && stage.CurveIndex < 0; ++c)
    if (SameName(library.GetCurve(c)->Name, stage.CurveName))
      stage.CurveIndex = c;
  if (stage.CurveIndex < 0) {
    AddError(QStringLiteral("Invalid selected curve (") + stage.CurveName + QStringLiteral(").") + NotSupported, CheckError);
    return;
  }
  netStage.SetCurveIndex(stage.CurveIndex);
  TMsCurve &curve = *library.GetCurve(stage.CurveIndex);
  const bool gradient = curve.GetCurveType() == ctDTGradient;
  if (stage.GradientEnabled && !gradient)
    AddError(QStringLiteral("Gradient enabled property ") + of + QStringLiteral(" has been set true. ") +
                 QStringLiteral("This relay stage does not support the gradient option."),
             CheckError);
  if (!stage.GradientEnabled && gradient && !static_cast<TCurve_DTGradient &>(curve.Curve()).GradientCanBeDisabled())
    AddError(QStringLiteral("Gradient enabled property ") + of + QStringLiteral(" has been set false. ") +
                 QStringLiteral("The gradient option for this relay stage cannot be disabled."),
             CheckError);
  if (!curve.CurrentSetting().IsValidValue(stage.Cs))
    AddError(QStringLiteral("Invalid current setting (") + Number(stage.Cs) + QStringLiteral(") ") + of + u'.' +
                 NotSupported,
             CheckError);
  if (curve.GetCurveType() != ctInstantaneous) {
    if (!curve.TimeSetting().IsValidValue(stage.Ts))
      AddError(QStringLiteral("Invalid time setting (") + Number(stage.Ts) + QStringLiteral(") ") + of + u'.' +
                   NotSupported,
               CheckError);
  } else if (!FloatsEqual(stage.Ts, curve.Curve().GetMinTime(), 0)) {
    AddError(QStringLiteral("Invalid Instantaneous setting (") + Number(stage.Ts) + QStringLiteral(") ") + of + u'.' +
                 NotSupported,
             CheckError);
  }
}

void TNetImpMsNetDevice::WriteFields(TTable &data) {
  TMsNetDevice &device = *FDevice;
  device.StagesInterlocked = FInterlocked;
  for (const TStage &stage : FStages) {
    if (stage.StageIndex < 0)
      continue;
    TMsNetStage &netStage = *device.GetStage(stage.StageIndex);
    if (stage.CurveIndex >= 0)
      netStage.SetCurveIndex(stage.CurveIndex);
    netStage.SetCs(stage.Cs);
    netStage.SetTs(stage.Ts);
    netStage.SetOn(stage.Enabled);
    netStage.Directional = stage.Directional;
    netStage.SetGradientOn(stage.GradientEnabled);
  }
  device.WriteElementData(data);
}

// ---- TNetImpElm_2_1_1

TNetImpElm_2_1_1::TNetImpElm_2_1_1(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_2_1(context, seqNo, fieldCount, typeCode) {
  CoordFieldIndex = 3;
}

std::set<int> TNetImpElm_2_1_1::AllowedParents() const {
  return {2, 3, 7, 8, 9, 10, 14, 41, 42, 43, 44};
}

void TNetImpElm_2_1_1::ReadFields(const TDelimitedString &line) {
  TNetImpElm_2::ReadFields(line);
  ID.SetID(line.GetStrField(1), Typecode, *this, SeqNo, Context.Info);
  Description = line.GetStrField(2);
  LibKey.SetName(line.GetStrField(5));
  Parent.SetParent(line.GetStrField(7), line.GetStrField(6), *this, AllowedParents(), Context.Info);
  Busbar1.SetID(line.GetStrField(8));
  Status = ReadIntField(line, 9, QStringLiteral("Status"));
}

void TNetImpElm_2_1_1::ResolveBusbars(const TNetImpBusbarFinder &finder) { Busbar1.Resolve(finder); }

void TNetImpElm_2_1_1::SetParentBusbar(TNetImpElm_1 *busbar) {
  if (busbar && busbar->Typecode != 1)
    throw ENetImpElm(QStringLiteral("TNetImpElm_2_1_1.SetParentBusbar: NetImpElm is not a busbar"));
  ParentBusbar = busbar;
}

bool TNetImpElm_2_1_1::KeyUsable() const {
  const TLibImpKey *key = LibKey.Key();
  return key && key->Typecode == Typecode && IsKeyOfKind(*key);
}

bool TNetImpElm_2_1_1::ValidData() {
  TNetImpElm_2::ValidData();
  CheckMaxLength(Description, TNetImpElm_1::MaxDescriptionLength, QStringLiteral("Element description"));
  CheckIntInRange(Status, 0, 1, QStringLiteral("Status selector"), QString(), QString());
  ID.ValidData(*this);
  Busbar1.Check(*this);
  LibKey.Check(*this);
  if (const TLibImpKey *key = LibKey.Key(); key && key->Typecode == Typecode && !IsKeyOfKind(*key))
    AddError(QStringLiteral("Library key called \"") + LibKey.Name() +
                 QStringLiteral("\" is not of a kind this protection device can use."),
             CheckError);
  if (!ParentBusbar || ParentBusbar != Busbar1.Busbar())
    AddError(QStringLiteral("Protection device's adjacent busbar does not match the busbar its parent is connected to."),
             CheckError);
  return !CheckError;
}

void TNetImpElm_2_1_1::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_2::WriteFields(data, graphics);
  SetElementColumn(graphics, "IDXCOORD", ResultX);
  SetElementColumn(graphics, "IDYCOORD", ResultY);
  SetElementColumn(data, "DESCRIPTION", Description);
  SetElementColumn(data, "INTVAL1", KeyUsable() ? LibKey.GetSubclass() : KindSubclass);
  SetElementColumn(data, "INTVAL2", Status);
  Busbar1.WriteField(data);
  SetElementColumn(data, "ELEMENT_NAME", ID.ID());
  LibKey.WriteFields(data);
}

// ---- fuses and breakers with protection

void TNetImpElm_Prot1::ReadFields(const TDelimitedString &line) {
  TNetImpElm_2_1_1::ReadFields(line);
  Recovery = ReadFloatField(line, 10, QStringLiteral("Recovery"));
  Rating = ReadFloatField(line, 11, QStringLiteral("Rating"));
}

bool TNetImpElm_Prot1::IsKeyOfKind(const TLibImpKey &key) const {
  return dynamic_cast<const TLibImpKey_Prot0 *>(&key) != nullptr;
}

bool TNetImpElm_Prot1::ValidData() {
  TNetImpElm_2_1_1::ValidData();
  CheckRealGreater(Recovery, 0, QStringLiteral("Warning threshold"), QString());
  CheckRealAtMost(Recovery, 100, QStringLiteral("Warning threshold"), QString());
  if (const auto *key = KeyUsable() ? KeyAs<TLibImpKey_Prot0>() : nullptr; key && !key->HasRating(Rating))
    AddError(QStringLiteral("Invalid rating (") + Number(Rating) +
                 QStringLiteral(") for protection device.  Its library key does not support this value."),
             CheckError);
  return !CheckError;
}

void TNetImpElm_Prot1::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_2_1_1::WriteFields(data, graphics);
  SetElementColumn(data, "REALVAL1", Rating);
  SetElementColumn(data, "REALVAL2", Recovery);
}

void TNetImpElm_ProtSw::ReadFields(const TDelimitedString &line) {
  TNetImpElm_Prot1::ReadFields(line);
  TphMVA = ReadFloatField(line, 12, QStringLiteral("TphMVA"));
  SphMVA = ReadFloatField(line, 13, QStringLiteral("SphMVA"));
}

bool TNetImpElm_ProtSw::ValidData() {
  TNetImpElm_Prot1::ValidData();
  CheckRealGreater(TphMVA, 0, QStringLiteral("Three phase breaking capacity"), QString());
  CheckRealGreater(SphMVA, 0, QStringLiteral("Single phase breaking capacity"), QString());
  return !CheckError;
}

void TNetImpElm_ProtSw::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_Prot1::WriteFields(data, graphics);
  SetElementColumn(data, "REALVAL3", TphMVA);
  SetElementColumn(data, "REALVAL4", SphMVA);
}

// ---- relays

TNetImpElm_Prot2::TNetImpElm_Prot2(TNetImpContext &context, int seqNo, int fieldCount, int typeCode, int numSwField)
    : TNetImpElm_2_1_1(context, seqNo, fieldCount, typeCode), FNumSwField(numSwField) {}

void TNetImpElm_Prot2::ReadFields(const TDelimitedString &line) {
  TNetImpElm_2_1_1::ReadFields(line);
  DisMarg = ReadFloatField(line, 10, QStringLiteral("DisMarg"));
  CTRat = ReadFloatField(line, 11, QStringLiteral("CTRat"));
  CTSat = ReadFloatField(line, 12, QStringLiteral("CTSat"));
  DirInd = ReadIntField(line, 13, QStringLiteral("DirInd"));
  DirAng = ReadFloatField(line, 14, QStringLiteral("DirAng"));
  static const std::pair<const char *, int> flags[] = {{"RedPhase", Red}, {"YellowPhase", Yellow}, {"BluePhase", Blue},
                                                       {"PosSeq", PosSeq}, {"NegSeq", NegSeq},     {"ZerSeq", ZerSeq},
                                                       {"EthElem", Earth}};
  Elements = 0;
  int field = 15;
  for (const auto &[name, bit] : flags)
    if (ReadBooleanField(line, field++, QLatin1String(name)))
      Elements |= bit;
  ReadSwitches(line);
}

void TNetImpElm_Prot2::ReadSwitches(const TDelimitedString &line) {
  Switches.clear();
  NumSw = ReadIntField(line, FNumSwField, QStringLiteral("NumSw"));
  // A count beyond the list's size is refused by validation; its fields are never counted.
  if (NumSw < 0 || NumSw > MaxSwitches)
    return;
  if (line.Count() < FieldAfterSwitches()) {
    AddError(QStringLiteral("Not enough controlled switch fields."), FieldError);
    return;
  }
  for (int k = 0; k < NumSw; ++k) {
    const QString keyword = line.GetStrField(FNumSwField + 1 + 2 * k);
    TControlledSwitch entry;
    entry.ID = line.GetStrField(FNumSwField + 2 + 2 * k).toUpper().left(TNetImpID::MaxLength);
    entry.Typecode = Context.Info.TypecodeOfKeyword(keyword);
    if (Context.Info.IndexOfKeyword(keyword) < 0) {
      AddError(QStringLiteral("Invalid typecode (") + keyword + QStringLiteral(") for a switch controlled by this relay"),
               FieldError);
      continue;
    }
    const auto order = [](const TControlledSwitch &a, const TControlledSwitch &b) {
      return std::pair(a.Typecode, a.ID) < std::pair(b.Typecode, b.ID);
    };
    const auto at = std::lower_bound(Switches.begin(), Switches.end(), entry, order);
    if (at != Switches.end() && at->Typecode == entry.Typecode && at->ID == entry.ID) {
      AddError(QStringLiteral("Switch already controlled by this relay (") + entry.ID + QStringLiteral(")."), FieldError);
      continue;
    }
    Switches.insert(at, entry);
  }
}

bool TNetImpElm_Prot2::ValidData() {
  TNetImpElm_2_1_1::ValidData();
  CheckRealGreater(DisMarg, 0, QStringLiteral("Discrimination margin"), QString());
  CheckRealGreater(CTRat, 0, QStringLiteral("Current transformer primary rating"), QString());
  CheckRealGreater(CTSat, 0, QStringLiteral("Current transformer saturation"), QString());
  CheckIntInRange(NumSw, 0, MaxSwitches, QStringLiteral("Number of controlled switches"), QString(), QString());
  CheckIntInRange(DirInd, -1, 1, QStringLiteral("Directional indicator"), QString(), QString());
  if (Elements == 0)
    AddError(QStringLiteral("At least one element must be selected."), CheckError);
  if (const auto *key = KeyUsable() ? KeyAs<TLibImpKey_Rel0>() : nullptr) {
    CheckIntAtMost(std::popcount(unsigned(Elements)), key->NumElements(), QStringLiteral("Number of elements"),
                   QStringLiteral("Library key number of elements"));
    if ((Elements & (Red | Yellow | Blue)) && key->PhaseInd() == 0)
      AddError(QStringLiteral("A phase element has been selected for this protection device.") + NotSupported, CheckError);
    if ((Elements & (PosSeq | NegSeq | ZerSeq)) && key->PhaseInd() == 0)
      AddError(QStringLiteral("A sequence element has been selected for this protection device.") + NotSupported,
               CheckError);
    if ((Elements & Earth) && key->EarthInd() == 0)
      AddError(QStringLiteral("An earth element has been selected for this protection device.") + NotSupported, CheckError);
    if (DirInd != 0 && key->DirInd() != 1)
      AddError(QStringLiteral("The protection device has been configured as directional.") + NotSupported, CheckError);
  }
  for (TControlledSwitch &sw : Switches) {
    sw.SeqNo = Context.Info.FindSeqNo(sw.Typecode, sw.ID);
    if (sw.SeqNo == 0)
      AddError(QStringLiteral("Controlled switch (") + sw.ID + QStringLiteral(") cannot be located."), CheckError);
  }
  return !CheckError;
}

// EXTRADATA begins with the tripped switches: ten pairs of little-endian integers (type code,
// sequence number), zeros after the last.
void TNetImpElm_Prot2::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_2_1_1::WriteFields(data, graphics);
  QByteArray block(SwitchBlockBytes, '\0');
  int offset = 0;
  for (const TControlledSwitch &sw : Switches) {
    offset += WriteIntegerToBlob(block, sw.Typecode, offset);
    offset += WriteIntegerToBlob(block, sw.SeqNo, offset);
  }
  data.FieldByName(QStringLiteral("EXTRADATA")).SetAsBytes(block);
  if (DirInd != 0)
    SetElementColumn(data, "REALVAL1", DirAng);
  SetElementColumn(data, "REALVAL2", CTRat);
  SetElementColumn(data, "REALVAL3", CTSat);
  SetElementColumn(data, "REALVAL4", DisMarg);
  SetElementColumn(data, "INTVAL4", DirInd);
  SetElementColumn(data, "INTVAL5", Elements);
}

void TNetImpElm_CRelayStd::ReadFields(const TDelimitedString &line) {
  TNetImpElm_Prot2::ReadFields(line);
  PhPS = ReadFloatField(line, 22, QStringLiteral("PhPS"));
  PhTM = ReadFloatField(line, 23, QStringLiteral("PhTM"));
  EthPS = ReadFloatField(line, 24, QStringLiteral("EthPS"));
  EthTM = ReadFloatField(line, 25, QStringLiteral("EthTM"));
}

bool TNetImpElm_CRelayStd::IsKeyOfKind(const TLibImpKey &key) const {
  return dynamic_cast<const TLibImpKey_Rel0 *>(&key) && !dynamic_cast<const TLibImpKey_RelMs *>(&key);
}

bool TNetImpElm_CRelayStd::ValidData() {
  TNetImpElm_Prot2::ValidData();
  const auto *key = KeyUsable() ? KeyAs<TLibImpKey_Rel0>() : nullptr;
  if (!key)
    return !CheckError;
  const auto check = [&](bool valid, const char *what, double value) {
    if (!valid)
      AddError(QStringLiteral("Invalid %1 (").arg(QLatin1String(what)) + Number(value) + QStringLiteral(").") + NotSupported,
               CheckError);
  };
  if (HasPhaseOrSequence()) {
    check(key->IsValidPlugSetting(false, PhPS), "phase plug setting", PhPS);
    check(key->IsValidTimeMultiplier(false, PhTM), "phase time multiplier", PhTM);
  }
  if (Elements & Earth) {
    check(key->IsValidPlugSetting(true, EthPS), "earth plug setting", EthPS);
    check(key->IsValidTimeMultiplier(true, EthTM), "earth time multiplier", EthTM);
  }
  return !CheckError;
}

void TNetImpElm_CRelayStd::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_Prot2::WriteFields(data, graphics);
  if (HasPhaseOrSequence()) {
    SetElementColumn(data, "REALVAL5", PhPS);
    SetElementColumn(data, "REALVAL6", PhTM);
  }
  if (Elements & Earth) {
    SetElementColumn(data, "REALVAL7", EthPS);
    SetElementColumn(data, "REALVAL8", EthTM);
  }
}

TNetImpElm_CRelayMs::TNetImpElm_CRelayMs(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_Prot2(context, seqNo, fieldCount, typeCode, 22),
      Stages(context, std::make_unique<TMsNetDevice_Relay>()) {}

void TNetImpElm_CRelayMs::ReadFields(const TDelimitedString &line) {
  TNetImpElm_Prot2::ReadFields(line);
  if (NumSw >= 0 && NumSw <= MaxSwitches && !FieldError)
    Stages.Read(line, LineNumber, *this, FieldAfterSwitches());
}

bool TNetImpElm_CRelayMs::IsKeyOfKind(const TLibImpKey &key) const {
  return dynamic_cast<const TLibImpKey_MsRelay *>(&key) != nullptr;
}

bool TNetImpElm_CRelayMs::ValidData() {
  TNetImpElm_Prot2::ValidData();
  if (auto *key = KeyUsable() ? KeyAs<TLibImpKey_MsRelay>() : nullptr) {
    TMsNetDevice &device = Stages.Device();
    const auto *relay = dynamic_cast<const TMsDevice_Relay *>(&key->GetDevice());
    device.SetDirectional(DirInd != 0 && relay && relay->Directional);
    device.SetAllowStageDisable(true);
    device.SetupFromLibraryDevice(key->GetDevice().Clone());
    Stages.Validate(*this);
  } else if (!LibKey.Key() && Stages.NumStg() > 0) {
    AddError(QStringLiteral("The relay's stage settings cannot be checked: it names no library key."), CheckError);
  }
  return !CheckError;
}

void TNetImpElm_CRelayMs::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_Prot2::WriteFields(data, graphics);
  if (KeyUsable() && Stages.Device().LibraryDevice())
    Stages.WriteFields(data);
}

// ---- trip units

TNetImpElm_TripUnit::TNetImpElm_TripUnit(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_2_1_1(context, seqNo, fieldCount, typeCode),
      Stages(context, std::make_unique<TMsNetDevice_TripUnit>()) {}

void TNetImpElm_TripUnit::ReadFields(const TDelimitedString &line) {
  TNetImpElm_2_1_1::ReadFields(line);
  DisMarg = ReadFloatField(line, 10, QStringLiteral("DisMarg"));
  ElemInd = ReadIntField(line, 11, QStringLiteral("ElemInd"));
  BCM = ReadFloatField(line, 12, QStringLiteral("BCM"));
  Stages.Read(line, LineNumber, *this, 13);
}

void TNetImpElm_TripUnit::MakeDefault(const QString &identifier, const QString &parentKind, const QString &parentID,
                                      int elementInd) {
  Errors.clear();
  FieldError = false;
  LineNumber = -1;
  ID.SetID(identifier, Typecode, *this, SeqNo, Context.Info);
  ResultX = 0;
  ResultY = 0;
  Parent.SetParent(parentID, parentKind, *this, AllowedParents(), Context.Info);
  Status = 1;
  DisMarg = DefaultDiscriminationMargin;
  ElemInd = elementInd;
  BCM = 1;
}

bool TNetImpElm_TripUnit::IsKeyOfKind(const TLibImpKey &key) const {
  return dynamic_cast<const TLibImpKey_TripUnit *>(&key) != nullptr;
}

bool TNetImpElm_TripUnit::ValidData() {
  TNetImpElm_2_1_1::ValidData();
  CheckRealGreater(DisMarg, 0, QStringLiteral("Discrimination margin"), QString());
  CheckIntInRange(ElemInd, 0, 1, QStringLiteral("trip unit connection indicator"), QString(), QString());
  auto *key = KeyUsable() ? KeyAs<TLibImpKey_TripUnit>() : nullptr;
  if (!key)
    return !CheckError;
  TMsNetDevice &device = Stages.Device();
  device.SetDirectional(false);
  device.SetAllowStageDisable(true);
  device.SetupFromLibraryDevice(key->GetDevice().Clone());
  Stages.Validate(*this);
  const auto &multipliers = static_cast<const TMsDevice_TripUnit &>(key->GetDevice()).BaseCurrentMultipliers;
  if (!multipliers.HasValues())
    BCM = 1;
  else if (!multipliers.ContainsValue(BCM))
    AddError(QStringLiteral("Base current multiplier value [") + Number(BCM) +
                 QStringLiteral("] is not supported by the library key [") + LibKey.Name() + u']',
             CheckError);
  return !CheckError;
}

void TNetImpElm_TripUnit::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_2_1_1::WriteFields(data, graphics);
  const auto *key = KeyUsable() ? KeyAs<TLibImpKey_TripUnit>() : nullptr;
  SetElementColumn(data, "INTVAL1", key ? key->GetDevice().Subclass() : NoTripUnitKeySubclass);
  SetElementColumn(data, "REALVAL4", DisMarg);
  SetElementColumn(data, "REALVAL2", SensorRating);
  SetElementColumn(data, "INTVAL4", ElemInd);
  for (const char *shown : {"SYMBOL_SHOWN", "ID_SHOWN", "RESULT_SHOWN"})
    graphics.FieldByName(QLatin1String(shown)).SetAsBoolean(false);
  if (key && Stages.Device().LibraryDevice()) {
    if (TMsNetBCM *multiplier = static_cast<TMsNetDevice_TripUnit &>(Stages.Device()).BCM())
      multiplier->Value = float(BCM);
    Stages.WriteFields(data);
  }
}
