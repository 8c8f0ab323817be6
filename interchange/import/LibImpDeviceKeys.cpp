#include "interchange/import/LibImpDeviceKeys.h"

#include "foundation/ElementTypes.h"
#include "foundation/Utils.h"
#include "library/core/LibraryKeys.h"
#include "library/shared/ManufacturerList.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/CbLibData.h"
#include "protection/models/core/MsDevice.h"

#include <algorithm>

namespace {

const QString DvNone = QString();
const char *const FirstVersionWithInterlock = "3.9.1";
const char *const FirstVersionWithOpeningTime = "3.9.2";

bool DvOlderThan(const QString &fileVersion, const char *version) {
  try {
    return CompareVersionNumbers(fileVersion, QString::fromLatin1(version)) < 0;
  } catch (const EImpObj &) {
    return true;
  }
}

// The setting types by their names in the file, in type code order.
const char *const SettingTypeNames[] = {"MultiRange", "EqualInterval", "Continuous", "Uneven", "Label", "Fixed"};

int SettingTypeOf(const QString &text) {
  for (int type = 0; type < int(std::size(SettingTypeNames)); ++type)
    if (text.compare(QString::fromLatin1(SettingTypeNames[type]), Qt::CaseInsensitive) == 0)
      return type;
  return -1;
}

QString ExpectedSettingTypes() {
  QStringList names;
  for (const char *name : SettingTypeNames)
    names << DoubleQuoteStr(QString::fromLatin1(name));
  const QString last = names.takeLast();
  return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// The curve types by their record keywords; a keyword not here reads as a long-time curve.
struct TCurveKeyword {
  const char *Keyword;
  int Type;
};
const TCurveKeyword CurveKeywords[] = {{"MS_CurveMP", ctMultiPoint},
                                       {"MS_CurveDT", ctDefiniteTime},
                                       {"MS_CurveDTGradient", ctDTGradient},
                                       {"MS_CurveInstantaneous", ctInstantaneous},
                                       {"MS_CurveEQU", ctEquation},
                                       {"MS_CurveIEC", ctIecUserDefined},
                                       {"MS_CurveIECSI", ctIecSI},
                                       {"MS_CurveIECEI", ctIecEI},
                                       {"MS_CurveIECVI", ctIecVI},
                                       {"MS_CurveIECLTD", ctIecLTD}};

int CurveTypeOf(const QString &keyword) {
  for (const TCurveKeyword &k : CurveKeywords)
    if (keyword.compare(QString::fromLatin1(k.Keyword), Qt::CaseInsensitive) == 0)
      return k.Type;
  return ctIecLTD;
}

bool IsCurveKeyword(const QString &keyword) {
  return keyword.startsWith(QStringLiteral("MS_Curve"), Qt::CaseInsensitive) &&
         keyword.compare(QStringLiteral("MS_CurveCurrentSetting"), Qt::CaseInsensitive) != 0;
}

QString StagePrefix(const TMsStage &stage) { return QStringLiteral("Stage \"") + stage.Name + QStringLiteral("\": "); }

QString CurvePrefix(const TMsStage &stage, const TMsCurve &curve) {
  return QStringLiteral("Curve \"") + curve.Name + QStringLiteral("\" of stage \"") + stage.Name + QStringLiteral("\": ");
}

} // namespace

// Multi-stage devices.

TLibImpKey_RelMs::TLibImpKey_RelMs(const QString &keyName, std::unique_ptr<TMsDevice> device, int subclass,
                                   int fieldCount, int lowestPickup, int catalogueSubclass)
    : TLibImpKey_Rel0(keyName, subclass, fieldCount), FDevice(std::move(device)), FLowestPickup(lowestPickup),
      FCatalogueSubclass(catalogueSubclass) {}

TLibImpKey_RelMs::~TLibImpKey_RelMs() = default;

void TLibImpKey_RelMs::ReadFields(const TDelimitedString &line) {
  FDevice->DeviceName = KeyName();
  FDevice->Description = Description;
  FDevice->Memo = MemoLines();
  FManufacturer = line.GetStrField(9);
  FDevice->Manufacturer = FManufacturer;
  FDevice->PhaseElement = ReadBooleanField(line, 10, QStringLiteral("PhElem"));
  FDevice->EarthElement = ReadBooleanField(line, 11, QStringLiteral("EthElem"));
  int s = 12;
  if (DvOlderThan(ImportFileVersion, FirstVersionWithInterlock)) {
    FDevice->InterlockedStages = true;
    FDevice->InterlockingCanBeChanged = false;
  } else {
    FDevice->InterlockedStages = ReadBooleanField(line, 12, QStringLiteral("IsInterlocked"));
    FDevice->InterlockingCanBeChanged = ReadBooleanField(line, 13, QStringLiteral("InterlockCanChange"));
    s = 14;
  }
  ReadKindFields(line, s);
}

bool TLibImpKey_RelMs::HasFields(const TDelimitedString &line, int needed, const QString &what) {
  if (line.Count() >= needed)
    return true;
  AddError(QStringLiteral("Not enough fields (%1) for a %2: %3 expected").arg(line.Count()).arg(what).arg(needed),
           FieldError);
  return false;
}

bool TLibImpKey_RelMs::LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) {
  const bool failedBefore = FieldError;
  const bool read = ReadAsRecord(lineNumber, [&] {
    if (keyword.compare(QStringLiteral("MS_Stage"), Qt::CaseInsensitive) == 0)
      return ReadStage(line);
    if (keyword.compare(QStringLiteral("MS_CurveCurrentSetting"), Qt::CaseInsensitive) == 0)
      return ReadCurveCurrentSetting(line);
    if (IsCurveKeyword(keyword))
      return ReadCurve(keyword, line);
    AddError(QStringLiteral("A key of this kind (%1) takes no \"%2\" records.").arg(KeyName(), keyword), FieldError);
    return false;
  });
  // A good record leaves the key's flag as it was.
  FieldError = failedBefore || !read;
  return read;
}

bool TLibImpKey_RelMs::ReadSetting(const TDelimitedString &line, int typeField, const std::function<void(int)> &setType,
                                   const std::function<TMsSetting &()> &setting) {
  const QString text = line.Count() > typeField ? line.GetStrField(typeField) : QString();
  const int type = SettingTypeOf(text);
  if (type < 0) {
    AddError(QStringLiteral("Incorrect setting type (") + text + QStringLiteral("). Expected: ") + ExpectedSettingTypes(),
             FieldError);
    return false;
  }
  setType(type);
  bool failed = false;
  setting().ImportFromText(line, typeField + 1, failed, ImportFileVersion, LineNumber, Errors);
  if (failed)
    FieldError = true;
  return !failed;
}

bool TLibImpKey_RelMs::ReadStage(const TDelimitedString &line) {
  if (!HasFields(line, 12, QStringLiteral("stage of a multi-stage relay")))
    return false;
  const QString name = line.GetStrField(2);
  if (FDevice->Stages().Exists(name)) {
    AddError(QStringLiteral("Duplicate stage (") + name + QStringLiteral(")"), FieldError);
    return false;
  }
  if (FDevice->Stages().Count() >= TMsDevice::MaxStages) {
    AddError(QStringLiteral("Number of stages (%1) must be between 1 and %2")
                 .arg(FDevice->Stages().Count() + 1)
                 .arg(TMsDevice::MaxStages),
             FieldError);
    return false;
  }
  auto *stage = static_cast<TMsStage *>(FDevice->Stages().AddNew());
  stage->Name = name;
  stage->SetCurrentSettingLabel(line.GetStrField(5));
  stage->TimeSettingLabel = line.GetStrField(6);
  stage->CanBeDisabled = ReadBooleanField(line, 7, QStringLiteral("CanBeDisabled"));
  stage->SetMinOperatingTime(float(ReadFloatField(line, 8, QStringLiteral("MinimumOperatingTime"))));
  stage->SetCurrentLimit(float(ReadFloatField(line, 9, QStringLiteral("CurrentLimit"))));
  FPickups.push_back({line.GetStrField(3).left(MaxPickupName), line.GetStrField(4).left(MaxPickupName), LineNumber});
  return ReadSetting(
      line, 10, [stage](int type) { stage->SetSettingType(type); }, [stage]() -> TMsSetting & { return stage->Setting(); });
}

bool TLibImpKey_RelMs::ReadCurve(const QString &keyword, const TDelimitedString &line) {
  if (!HasFields(line, 4, QStringLiteral("curve of a multi-stage relay")))
    return false;
  auto *stage = static_cast<TMsStage *>(FDevice->Stages().FindByName(line.GetStrField(2)));
  if (!stage) {
    AddError(QStringLiteral("Stage this curve belongs to ( ") + line.GetStrField(2) + QStringLiteral(") does not exist."),
             FieldError);
    return false;
  }
  const QString name = line.GetStrField(3);
  if (stage->Curves().Exists(name)) {
    AddError(QStringLiteral("Duplicate curve (") + name + QStringLiteral(")"), FieldError);
    return false;
  }
  if (stage->Curves().Count() >= TMsStage::MaxCurves) {
    AddError(QStringLiteral("Number of curves (%1) must be between 1 and %2")
                 .arg(stage->Curves().Count() + 1)
                 .arg(TMsStage::MaxCurves),
             FieldError);
    return false;
  }
  const int type = CurveTypeOf(keyword);
  if (type == ctIecUserDefined && !HasFields(line, 12, QStringLiteral("an IEC255 multi-stage curve")))
    return false;
  auto *curve = static_cast<TMsCurve *>(stage->Curves().AddNew());
  curve->Name = name;
  curve->SetCurveType(type);
  TCurve &shape = curve->Curve();
  int timeField = -1;
  switch (type) {
  case ctMultiPoint: {
    auto &points = static_cast<TCurve_Mp &>(shape);
    points.SetConversionIndicator(ReadIntField(line, 4, QStringLiteral("ConvInd")));
    points.SetLogOffset(float(ReadFloatOrNone(line, 5, QStringLiteral("LogOff"))));
    const int count = ReadIntField(line, 6, QStringLiteral("Npoint"));
    timeField = 6;
    if (count > MpMaxPoints) {
      AddError(QStringLiteral("Number of points (") + line.GetStrField(6) + QStringLiteral(")") +
                   QStringLiteral("exceeds maximum (%1)").arg(MpMaxPoints),
               FieldError);
    } else if (count < 0 || !LineHoldsItems(line, 7, 2, count) || line.Count() < 6 + 2 * count + 2) {
      AddError(QStringLiteral("Incorrect number of multi-point fields."), FieldError);
    } else {
      TMpCurveBlock block;
      block.Count = count;
      for (int k = 1; k <= count; ++k) {
        block.X[k - 1] = float(ReadFloatField(line, 6 + 2 * k - 1, QStringLiteral("I[%1] Value").arg(k)));
        block.Y[k - 1] = float(ReadFloatField(line, 6 + 2 * k, QStringLiteral("T[%1] Value").arg(k)));
      }
      points.SetLibraryPoints(block);
      timeField = 6 + 2 * count + 1;
    }
    break;
  }
  case ctDefiniteTime:
    timeField = 4;
    break;
  case ctDTGradient: {
    auto &g = static_cast<TCurve_DTGradient &>(shape);
    g.SetGradientLabel(line.GetStrField(4));
    g.SetGradientCanBeDisabled(ReadBooleanField(line, 5, QStringLiteral("GradientCanBeDisabled")));
    const int reference = ReadIntField(line, 7, QStringLiteral("ReferenceLine"));
    g.SetReferenceLine(reference);
    if (reference != 0) {
      g.SetGradient(float(ReadFloatField(line, 8, QStringLiteral("Gradient"))));
      g.SetBreakawayValue(float(ReadFloatField(line, 9, QStringLiteral("BreakawayValue"))));
    } else {
      g.SetC1(float(ReadFloatField(line, 10, QStringLiteral("C1"))));
      g.SetT1(float(ReadFloatField(line, 11, QStringLiteral("T1"))));
      g.SetC2(float(ReadFloatField(line, 12, QStringLiteral("C2"))));
      g.SetT2(float(ReadFloatField(line, 13, QStringLiteral("T2"))));
    }
    if (g.GradientCanBeDisabled()) {
      g.SetGradientOnByDefault(ReadBooleanField(line, 6, QStringLiteral("GradientOnByDefault")));
      const int option = ReadIntField(line, 14, QStringLiteral("TimeToUseWhenOff"));
      g.SetGradientOffTimeOption(option);
      if (option == 1)
        g.SetGradientOffSettingMultiple(float(ReadFloatField(line, 15, QStringLiteral("CsmToCalcOffTime"))));
    }
    if (reference == 1) {
      const float fixed = float(ReadFloatField(line, 16, QStringLiteral("FixedTimeSetting")));
      g.SetFixedTimeSetting(fixed);
      if (fixed > 0)
        g.SetApplyTimeSettingToComposite(true);
    }
    timeField = 17;
    break;
  }
  case ctInstantaneous:
    static_cast<TCurve_Instantaneous &>(shape).SetOperateTime(float(ReadFloatField(line, 4, QStringLiteral("Operate Time"))));
    break;
  case ctEquation: {
    auto &equation = static_cast<TCurve_Equ &>(shape);
    equation.SetMinMultiple(float(ReadFloatField(line, 4, QStringLiteral("CsmMinimum"))));
    equation.SetMaxMultiple(float(ReadFloatField(line, 5, QStringLiteral("CsmMaximum"))));
    try {
      equation.SetEquation(line.Count() > 6 ? line.GetStrField(6) : QString());
    } catch (const Exception &e) {
      AddError(QStringLiteral("Equation: ") + e.Message(), FieldError);
    }
    timeField = 7;
    break;
  }
  default: {
    auto &iec = static_cast<TCurve_Iec &>(shape);
    iec.SetMinMultiple(float(ReadFloatField(line, 4, QStringLiteral("CsmMinimum"))));
    iec.SetMaxMultiple(float(ReadFloatField(line, 5, QStringLiteral("CsmMaximum"))));
    // The standard curves keep their own constants.
    if (type == ctIecUserDefined) {
      iec.SetAlpha(float(ReadFloatField(line, 6, QStringLiteral("n"))));
      iec.SetBeta(float(ReadFloatField(line, 7, QStringLiteral("K"))));
    }
    timeField = 8;
    break;
  }
  }
  bool read = !FieldError;
  if (timeField >= 0)
    read = ReadSetting(
               line, timeField, [curve](int t) { curve->SetSettingType(t); },
               [curve]() -> TMsSetting & { return curve->TimeSetting(); }) &&
           read;
  if (type == ctDefiniteTime)
    curve->TimeSetting().SetZeroAllowed(true);
  if (curve->TimeSetting().SettingLabel().trimmed().isEmpty())
    curve->TimeSetting().SetSettingLabel(stage->TimeSettingLabel);
  curve->SetCurrentSettingType(stage->GetSettingType());
  curve->CurrentSetting().Assign(stage->Setting());
  return read;
}

bool TLibImpKey_RelMs::ReadCurveCurrentSetting(const TDelimitedString &line) {
  if (!HasFields(line, 5, QStringLiteral("curve current setting of a multi-stage relay")))
    return false;
  auto *stage = static_cast<TMsStage *>(FDevice->Stages().FindByName(line.GetStrField(2)));
  if (!stage) {
    AddError(QStringLiteral("Stage this curve current setting belongs to ( ") + line.GetStrField(2) +
                 QStringLiteral(") does not exist."),
             FieldError);
    return false;
  }
  auto *curve = static_cast<TMsCurve *>(stage->Curves().FindByName(line.GetStrField(3)));
  if (!curve) {
    AddError(QStringLiteral("Curve this current setting belongs to ( ") + line.GetStrField(3) +
                 QStringLiteral(") does not exist."),
             FieldError);
    return false;
  }
  return ReadSetting(
      line, 4, [curve](int t) { curve->SetCurrentSettingType(t); },
      [curve]() -> TMsSetting & { return curve->CurrentSetting(); });
}

bool TLibImpKey_RelMs::Validate() {
  TLibImpKey_Rel0::Validate();
  CheckMaxLength(FManufacturer, 24, QStringLiteral("Manufacturer"));
  const int stages = FDevice->Stages().Count();
  CheckIntInRange(stages, 1, TMsDevice::MaxStages, QStringLiteral("Number of stages"), DvNone, DvNone);
  for (int s = 0; s < stages; ++s) {
    TMsStage &stage = *FDevice->GetStage(s);
    const TPickup &pickup = FPickups[size_t(s)];
    const QString prefix = StagePrefix(stage);
    const int keyLine = LineNumber;
    LineNumber = pickup.LineNumber;
    if (pickup.Name.compare(QStringLiteral("MS_PickupFixed"), Qt::CaseInsensitive) == 0)
      stage.PickupSource = MsPickupFixed;
    else if (pickup.Name.compare(QStringLiteral("MS_PickupBCM"), Qt::CaseInsensitive) == 0)
      stage.PickupSource = MsPickupBaseCurrentMultiplier;
    else if (pickup.Name.compare(QStringLiteral("MS_PickupDevice"), Qt::CaseInsensitive) == 0)
      stage.PickupSource = MsPickupDevice;
    else if (const TMsBase *source = FDevice->Stages().FindByName(pickup.Name))
      stage.PickupSource = source->Number();
    else
      AddError(prefix + QStringLiteral("Cannot locate pick-up (") + pickup.Name + QStringLiteral(")."), CheckError);
    if (const TMsBase *curve = stage.Curves().FindByName(pickup.DefaultCurve))
      stage.DefaultCurve = curve->Number() - 1;
    else
      AddError(prefix + QStringLiteral("Cannot locate default curve (") + pickup.DefaultCurve + QStringLiteral(")."),
               CheckError);
    CheckStage(stage, pickup.LineNumber);
    for (int c = 0; c < stage.Curves().Count(); ++c)
      CheckCurve(stage, *stage.GetCurve(c), pickup.LineNumber);
    LineNumber = keyLine;
  }
  // The walk keeps marks for the stages read; a device of too many stages has failed already.
  if (stages >= 1 && stages <= TMsDevice::MaxStages) {
    CheckPickupChains();
    CheckCanBeDisabled();
  }
  ValidateKind();
  return !CheckError;
}

void TLibImpKey_RelMs::CheckStage(TMsStage &stage, int lineNumber) {
  const QString s = StagePrefix(stage);
  stage.Setting().Validate(s, lineNumber, CheckError, Errors);
  const int curves = stage.Curves().Count();
  CheckIntInRange(curves, 1, TMsStage::MaxCurves, s + QStringLiteral("Number of curves"), DvNone, DvNone);
  CheckIntInRange(stage.DefaultCurve, 0, curves - 1, s + QStringLiteral("Default curve"), DvNone, DvNone);
  CheckIntInRange(stage.PickupSource, FLowestPickup, FDevice->Stages().Count(), s + QStringLiteral("Current pick-up"),
                  DvNone, DvNone);
  CheckIntNotEqual(stage.PickupSource, stage.Number(), s + QStringLiteral("Current pick-up"), QStringLiteral("itself"));
  CheckMaxLength(stage.Name, 12, s + QStringLiteral("name"));
  CheckMaxLength(stage.CurrentSettingLabel(), 6, s + QStringLiteral("Current setting label"));
  CheckMaxLength(stage.TimeSettingLabel, 6, s + QStringLiteral("Time setting label"));
  if (!stage.HasCurrentLimit())
    return;
  const float time = stage.MinOperatingTime();
  if (!(time > 0) || FloatsEqual(time, 0, 0))
    AddError(QStringLiteral("CurrentLimit (") + FloatToGeneral5(stage.CurrentLimit()) +
                 QStringLiteral(") has been set: MinimumOperatingTime (") + FloatToGeneral5(time) +
                 QStringLiteral(") must be greater than zero."),
             CheckError);
  CheckRealGreater(stage.CurrentLimit(), stage.Setting().Maximum(), QStringLiteral("CurrentLimit"),
                   QStringLiteral("maximum current setting"));
}

void TLibImpKey_RelMs::CheckCurve(TMsStage &stage, TMsCurve &curve, int lineNumber) {
  const QString p = CurvePrefix(stage, curve);
  curve.TimeSetting().Validate(p, lineNumber, CheckError, Errors);
  const int type = curve.GetCurveType();
  CheckIntInRange(type, 0, ctInstantaneous, p + QStringLiteral("Curve type"), DvNone, DvNone);
  CheckMaxLength(curve.Name, 12, p + QStringLiteral("name"));
  TCurve &shape = curve.Curve();
  switch (type) {
  case ctMultiPoint: {
    auto &points = static_cast<TCurve_Mp &>(shape);
    CheckIntInRange(points.ConversionIndicator(), 1, 2, p + QStringLiteral("Conversion indicator"), DvNone, DvNone);
    if (points.ConversionIndicator() == 1)
      CheckRealGreater(points.LogOffset(), 0, p + QStringLiteral("Log offset"), DvNone);
    CheckIntAtLeast(points.LibraryBlock().Count, 3, p + QStringLiteral("Number of points"), DvNone);
    break;
  }
  case ctIecSI:
  case ctIecEI:
  case ctIecVI:
  case ctIecLTD:
  case ctIecUserDefined: {
    auto &iec = static_cast<TCurve_Iec &>(shape);
    CheckRealGreater(iec.Alpha(), 0, QStringLiteral("Curve index"), DvNone);
    CheckRealGreater(iec.Beta(), 0, QStringLiteral("Curve constant"), DvNone);
    CheckRealGreater(iec.GetMinMultiple(), 1, QStringLiteral("Minimum current setting multiple"), DvNone);
    CheckRealGreater(iec.GetMaxMultiple(), iec.GetMinMultiple(), p + QStringLiteral("Maximum current setting multiple"),
                     QStringLiteral("Minimum current setting multiple"));
    break;
  }
  case ctEquation: {
    auto &equation = static_cast<TCurve_Equ &>(shape);
    CheckRealGreater(equation.GetMinMultiple(), 1, p + QStringLiteral("Minimum current setting multiple"), DvNone);
    CheckRealGreater(equation.GetMaxMultiple(), equation.GetMinMultiple(),
                     p + QStringLiteral("Maximum current setting multiple"),
                     QStringLiteral("Minimum current setting multiple"));
    try {
      equation.Equation().Validate(equation.GetMinMultiple(), equation.GetMaxMultiple());
    } catch (const Exception &e) {
      AddError(p + e.Message(), CheckError);
    }
    break;
  }
  case ctDTGradient: {
    auto &g = static_cast<TCurve_DTGradient &>(shape);
    CheckMaxLength(g.GradientLabel(), 6, QStringLiteral("Gradient Label"));
    CheckIntInRange(g.ReferenceLine(), 0, 2, QStringLiteral("Reference Line"), DvNone, DvNone);
    if (g.ReferenceLine() != 0) {
      CheckRealGreater(g.Gradient(), 0, QStringLiteral("Gradient"), DvNone);
      CheckRealGreater(g.BreakawayValue(), 0, QStringLiteral("Breakaway Value"), DvNone);
    } else {
      CheckRealGreater(g.C1(), 0, QStringLiteral("C1"), DvNone);
      CheckRealGreater(g.T2(), 0, QStringLiteral("T2"), DvNone);
      CheckRealGreater(g.C2(), g.C1(), QStringLiteral("C2"), QStringLiteral("C1"));
      CheckRealGreater(g.T1(), g.T2(), QStringLiteral("T1"), QStringLiteral("T2"));
    }
    if (g.GradientCanBeDisabled()) {
      CheckIntInRange(g.GradientOffTimeOption(), 0, 1, QStringLiteral("Time to use when gradient is off"), DvNone, DvNone);
      if (g.GradientOffTimeOption() == 1) {
        const float csm = g.GradientOffSettingMultiple();
        const QString name = QStringLiteral("CsmToCalcOffTime");
        if (g.ReferenceLine() == 1) {
          CheckRealAtLeast(csm, 1, name, DvNone);
        } else if (g.ReferenceLine() == 2) {
          CheckRealGreater(csm, 0, name, DvNone);
          CheckRealAtMost(csm, g.BreakawayValue(), name, QStringLiteral("BreakawayValue"));
        } else if (g.ReferenceLine() == 0) {
          CheckRealInRange(csm, g.C1(), g.C2(), name, QStringLiteral("C1"), QStringLiteral("C2"));
        }
      }
    }
    break;
  }
  case ctInstantaneous:
    CheckRealGreater(static_cast<TCurve_Instantaneous &>(shape).OperateTime(), 0, QStringLiteral("Operate Time"), DvNone);
    break;
  default:
    break;
  }
}

void TLibImpKey_RelMs::CheckPickupChains() {
  const int stages = FDevice->Stages().Count();
  // One mark per stage read, numbered from 1.
  std::vector<bool> resolved(size_t(stages) + 1, false);
  for (int first = 1; first <= stages; ++first) {
    std::vector<bool> passed(size_t(stages) + 1, false);
    for (int current = first;;) {
      if (passed[size_t(current)]) {
        AddError(QStringLiteral("A circular reference of stage pick-ups has been detected."), CheckError);
        return;
      }
      if (resolved[size_t(current)])
        break;
      passed[size_t(current)] = true;
      const int next = FDevice->GetStage(current - 1)->PickupSource;
      // Fixed, base-current multiplier, the device, or a number the stage checks refuse
      // (itself among them) end the walk.
      if (next < 1 || next > stages || next == current)
        break;
      current = next;
    }
    for (int s = 1; s <= stages; ++s)
      if (passed[size_t(s)])
        resolved[size_t(s)] = true;
  }
}

void TLibImpKey_RelMs::CheckCanBeDisabled() {
  const int stages = FDevice->Stages().Count();
  const auto refuse = [this](const TMsStage &stage, const char *reason) {
    AddError(QStringLiteral("CanBeDisabled has been set True for stage called ") + stage.Name + QStringLiteral(": ") +
                 QString::fromLatin1(reason) +
                 QStringLiteral(" of the protection device it belongs to: CanBeDisabled must be set False."),
             CheckError);
  };
  if (stages == 1) {
    if (FDevice->GetStage(0)->CanBeDisabled)
      refuse(*FDevice->GetStage(0), "This is the only stage");
    return;
  }
  for (int s = 0; s < stages; ++s) {
    const TMsStage &stage = *FDevice->GetStage(s);
    if (!stage.CanBeDisabled)
      continue;
    for (int other = 0; other < stages; ++other)
      if (other != s && FDevice->GetStage(other)->PickupSource == stage.Number()) {
        refuse(stage, "This stage is used as the pickup for other stages");
        break;
      }
  }
}

bool TLibImpKey_RelMs::CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) {
  TLibImpKey::CompareWithExisting(keyRow, dataRow);
  // The model compares the names, description and memo itself.
  QStringList kept;
  for (const QString &line : std::as_const(FDifferences))
    if (line.startsWith(QStringLiteral("DocList"))) {
      kept << line;
      break;
    }
  FDifferences = kept;
  const std::unique_ptr<TMsDevice> stored = NewDevice();
  CachedManufacturers(MsDeviceTypeCode, FCatalogueSubclass).GetNameFromRecord(dataRow, stored->Manufacturer);
  stored->LoadFromLibrary(keyRow, dynamic_cast<TTable &>(dataRow), keyRow.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger(),
                          keyRow.FieldByName(QStringLiteral("KEYID")).AsInteger());
  const bool modelDiffers = FDevice->ListDifferences(*stored, FDifferences);
  return modelDiffers || !kept.isEmpty();
}

void TLibImpKey_RelMs::WriteToLibrary(TTable &keyTable, TTable &dataTable, const TLibraryWriter &writer) {
  if (Saved)
    return;
  LocateOrAppendRows(keyTable, dataTable);
  WriteKeyRow(keyTable, writer);
  FDevice->DeviceName = NameToWrite();
  FDevice->KeyId = KeyID();
  FDevice->KeyVersion = KeyVersion();
  FDevice->WriteToLibKeyTable(StartId().isEmpty() ? writer.UserName : StartId(), keyTable,
                              StartDate().isValid() ? StartDate() : writer.Today, writer);
  FDevice->WriteToLibDataTable(dataTable, writer);
  WriteManufacturerAfterModel(dataTable, CachedManufacturers(MsDeviceTypeCode, FCatalogueSubclass), FDevice->Manufacturer);
  Saved = true;
}

TLibImpKey_MsRelay::TLibImpKey_MsRelay(const QString &keyName)
    : TLibImpKey_RelMs(keyName, std::make_unique<TMsDevice_Relay>(), MsRelaySubclass, 15, MsPickupFixed,
                       MsRelaySubclass) {}

std::unique_ptr<TMsDevice> TLibImpKey_MsRelay::NewDevice() const { return std::make_unique<TMsDevice_Relay>(); }

void TLibImpKey_MsRelay::ReadKindFields(const TDelimitedString &line, int s) {
  auto &relay = static_cast<TMsDevice_Relay &>(*FDevice);
  relay.DeviceRating = float(ReadFloatField(line, s, QStringLiteral("Rating")));
  relay.NumberOfElements = ReadIntField(line, s + 1, QStringLiteral("NumElems"));
  relay.Directional = ReadBooleanField(line, s + 2, QStringLiteral("Directional"));
  relay.PolarisationVoltage = float(ReadFloatOrNone(line, s + 3, QStringLiteral("VoltPolar")));
  FPhaseInd = relay.PhaseElement ? 1 : 0;
  FEarthInd = relay.EarthElement ? 1 : 0;
  FDirInd = relay.Directional ? 1 : 0;
  FNumElms = relay.NumberOfElements;
  FVoltPolar = relay.PolarisationVoltage;
}

void TLibImpKey_MsRelay::ValidateKind() {
  CheckRealGreater(static_cast<TMsDevice_Relay &>(*FDevice).DeviceRating, 0, QStringLiteral("Rating"), DvNone);
}

TLibImpKey_TripUnit::TLibImpKey_TripUnit(const QString &keyName)
    : TLibImpKey_RelMs(keyName, std::make_unique<TMsDevice_TripUnit>(), 0, 13, MsPickupBaseCurrentMultiplier, 0) {}

std::unique_ptr<TMsDevice> TLibImpKey_TripUnit::NewDevice() const { return std::make_unique<TMsDevice_TripUnit>(); }

void TLibImpKey_TripUnit::ReadKindFields(const TDelimitedString &line, int s) {
  FReleaseType = ReadIntField(line, s, QStringLiteral("ReleaseType"));
  const int subclasses[] = {MsElectronicTripUnit, MsThermalMagneticTripUnit, MsMagneticTripUnit};
  FSubclass = FReleaseType >= 0 && FReleaseType <= 2 ? subclasses[FReleaseType] : 0;
}

bool TLibImpKey_TripUnit::LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) {
  const bool bcm = keyword.compare(QStringLiteral("TU_BcmList"), Qt::CaseInsensitive) == 0;
  if (!bcm && keyword.compare(QStringLiteral("TU_RatingList"), Qt::CaseInsensitive) != 0)
    return TLibImpKey_RelMs::LoadChildRecord(keyword, line, lineNumber);
  auto &unit = static_cast<TMsDevice_TripUnit &>(*FDevice);
  const bool read = ReadAsRecord(lineNumber, [&] {
    if (!bcm)
      return LoadSortedList(unit.Ratings, unit.Ratings.DisplayName(), line.Text(), lineNumber);
    TTuBaseCurrentMultiplierColl &list = unit.BaseCurrentMultipliers;
    if (list.Count() > 0) {
      AddError(list.DisplayName() + QStringLiteral(" list is already defined."), FieldError);
      return false;
    }
    const QString label = line.Count() > 2 ? line.GetStrField(2) : QString();
    const float defaultValue = float(ReadFloatField(line, 3, QStringLiteral("DefaultValue")));
    if (!LoadSortedList(list, list.DisplayName(), line.Text(), lineNumber))
      return false;
    list.Label = label;
    list.DefaultValue = defaultValue;
    return true;
  });
  return read;
}

void TLibImpKey_TripUnit::ValidateKind() {
  auto &unit = static_cast<TMsDevice_TripUnit &>(*FDevice);
  CheckIntInRange(FReleaseType, 0, 2, QStringLiteral("Type of release"), DvNone, DvNone);
  if (FReleaseType != 0) {
    unit.BaseCurrentMultipliers.Reset();
    CheckIntGreater(unit.Ratings.Count(), 0, QStringLiteral("Trip unit ratings"), DvNone);
  } else {
    unit.Ratings.Clear();
    TTuBaseCurrentMultiplierColl &list = unit.BaseCurrentMultipliers;
    if (list.Count() == 0) {
      list.Reset();
    } else {
      CheckIsTrue(list.ContainsValue(list.DefaultValue), QStringLiteral("BCMDefaultValue"),
                  QStringLiteral("Please ensure it is one of the base current multiplier values"));
      CheckIsTrue(!list.Label.isEmpty(), QStringLiteral("BCMLabel"), QStringLiteral("Please ensure it is defined"));
      CheckMaxLength(list.Label, 6, QStringLiteral("BCMLabel"));
    }
  }
  if (!CheckError)
    unit.SetSubclass(FSubclass);
}

// Breakers.

TLibImpKey_SW::TLibImpKey_SW(const QString &keyName, int subclass)
    : TLibImpKey_MR(keyName), FBreaker(std::make_unique<TCbLibData>()) {
  Typecode = CbTypeCode;
  ExpectedFieldCount = 14;
  FSubclass = subclass;
  FBreaker->SetSubClass(subclass);
}

TLibImpKey_SW::~TLibImpKey_SW() = default;

void TLibImpKey_SW::ReadFields(const TDelimitedString &line) {
  TCbLibData &b = *FBreaker;
  b.Name = KeyName();
  b.Description = Description;
  b.Memo = MemoLines();
  b.Manufacturer = line.GetStrField(9);
  b.RatedVoltage = ReadFloatField(line, 10, QStringLiteral("VRat"));
  b.RatedCurrent = ReadFloatField(line, 11, QStringLiteral("CRat"));
  b.NumberOfPoles = ReadIntField(line, 12, QStringLiteral("NumPoles"));
  b.ShuntTripAllowed = ReadBooleanField(line, 13, QStringLiteral("ShuntTrip"));
  b.ShuntTripOperateTime = ReadFloatField(line, 14, QStringLiteral("ShuntOpTime"));
  b.CurvesIncludeOpeningTime = DvOlderThan(ImportFileVersion, FirstVersionWithOpeningTime) ||
                               ReadBooleanField(line, 15, QStringLiteral("CurvesIncludeOpeningTime"));
}

bool TLibImpKey_SW::LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) {
  Errors.clear();
  const bool read = ReadAsRecord(lineNumber, [&] {
    if (keyword.compare(QStringLiteral("CB_TripUnit"), Qt::CaseInsensitive) == 0)
      return ReadTripUnitRecord(line);
    // The list's count stands first in the text after the breaker's name.
    return LoadSortedList(FBreaker->CurrentRatings, FBreaker->CurrentRatings.Description(), FieldsFrom(line, 2),
                          lineNumber);
  });
  return read;
}

bool TLibImpKey_SW::ReadTripUnitRecord(const TDelimitedString &line) {
  if (line.Count() < 8) {
    AddError(QStringLiteral("Not enough fields (%1) for a circuit breaker trip unit: 8 expected").arg(line.Count()),
             FieldError);
    return false;
  }
  TCbTripUnitColl &combinations = FBreaker->TripUnits;
  const QString name = line.GetStrField(3);
  const QString description = line.GetStrField(4);
  if (combinations.IndexOfNames(name, description) >= 0) {
    AddError(QStringLiteral("Circuit breaker called ") + KeyName() +
                 QStringLiteral(" already has a trip unit with this name (") + name +
                 QStringLiteral(") and description (") + description + QStringLiteral(" combination."),
             FieldError);
    return false;
  }
  auto combination = std::make_unique<TCbTripUnit>();
  try {
    // Its fields as the combination reads them: the breaker's name first.
    combination->ReadFromText(FieldsFrom(line, 1));
  } catch (const Exception &e) {
    AddError(e.Message(), FieldError);
    return false;
  }
  if (combination->Id != 0 && combinations.IndexOfId(combination->Id) >= 0) {
    AddError(QStringLiteral("Circuit breaker called ") + KeyName() +
                 QStringLiteral(" already has a trip unit with this ID (%1).").arg(combination->Id),
             FieldError);
    return false;
  }
  // An id of 0 takes the next above every id held.
  combinations.AddCombination(std::move(combination));
  return true;
}

void TLibImpKey_SW::ResolveReferences(const TLibImpKeyFinder &finder, TLibImport &) {
  if (!finder)
    return;
  TCbTripUnitColl &combinations = FBreaker->TripUnits;
  for (int i = 0; i < combinations.Count(); ++i) {
    TCbTripUnit &combination = *combinations.GetItem(i);
    for (TTripUnit *release : {&combination.Phase, &combination.Earth}) {
      release->ClearKey();
      if (release->StoredName.isEmpty())
        continue;
      const TLibImpKey *key = finder(MsDeviceTypeCode, release->StoredName);
      if (key && IsTripUnitSubclass(key->Subclass())) {
        release->SetKeyId(key->KeyID());
        release->StoredSubclass = key->Subclass();
      }
    }
  }
}

bool TLibImpKey_SW::Validate() {
  TLibImpKey::Validate();
  const TCbLibData &b = *FBreaker;
  CheckMaxLength(b.Manufacturer, 24, QStringLiteral("Manufacturer"));
  CheckRealGreater(b.RatedVoltage, 0, QStringLiteral("Rated Voltage (kV)"), DvNone);
  CheckRealGreater(b.RatedCurrent, 0, QStringLiteral("Rated Current (A)"), DvNone);
  CheckIntInRange(b.NumberOfPoles, 3, 4, QStringLiteral("Number of Poles"), DvNone, DvNone);
  CheckRealGreater(b.ShuntTripOperateTime, 0, QStringLiteral("Shunt Trip Operate Time (ms)"), DvNone);
  for (int i = 0; i < b.TripUnits.Count(); ++i) {
    const TCbTripUnit &combination = *b.TripUnits.GetItem(i);
    if (!combination.Phase.HasKey() && !combination.Earth.HasKey())
      AddError(QStringLiteral("The phase and earth release mechanism for the trip unit called ") + combination.Name() +
                   QStringLiteral(" of circuit breaker ") + KeyName() +
                   QStringLiteral(" cannot be located. At least one of the releases must be defined."),
               CheckError);
  }
  return !CheckError;
}

bool TLibImpKey_SW::CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) {
  bool differs = TLibImpKey::CompareWithExisting(keyRow, dataRow);
  auto &table = dynamic_cast<TTable &>(dataRow);
  TCbLibData stored;
  stored.LoadFromLibrary(keyRow, table, keyRow.FieldByName(QStringLiteral("KEYID")).AsInteger(),
                         keyRow.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger(), table.Database().Folder());
  CachedManufacturers(CbTypeCode, FSubclass).GetNameFromRecord(dataRow, stored.Manufacturer);
  differs |= FBreaker->ListDifferences(stored, FDifferences);
  return differs;
}

void TLibImpKey_SW::WriteToLibrary(TTable &keyTable, TTable &dataTable, const TLibraryWriter &writer) {
  if (Saved)
    return;
  LocateOrAppendRows(keyTable, dataTable);
  WriteKeyRow(keyTable, writer);
  TCbLibData &b = *FBreaker;
  b.Name = NameToWrite();
  b.KeyId = KeyID();
  b.KeyVersion = KeyVersion();
  b.StartId = StartId().isEmpty() ? writer.UserName : StartId();
  b.StartDate = StartDate().isValid() ? StartDate() : writer.Today;
  b.Save(keyTable, dataTable, writer);
  WriteManufacturerAfterModel(dataTable, CachedManufacturers(CbTypeCode, FSubclass), b.Manufacturer);
  Saved = true;
}
