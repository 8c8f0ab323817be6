#include "arcflash/ArcFlashFault.h"

#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "arcflash/common/ArcFlashRoutines.h"
#include "foundation/Utils.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const QString NotApplicable = QStringLiteral("N/A");
const QString NotCleared = QStringLiteral("FNC");
const QString NotClearedLong = QStringLiteral("* Fault Not Cleared *");

bool IsMissing(double value) { return FloatsEqual(value, MissingRealValue, 0); }

// How a distance quantity is written: decimals, whether the larger unit (m, or ft and in.)
// is allowed and whether the value is rounded up, in mm and in inches; and the texts
// without and with unit when the value is missing.
struct TDistanceFormat {
  int MmDecimals;
  bool MmLarger, MmRoundUp;
  int InchDecimals;
  bool InchLarger, InchRoundUp;
  const char *Missing, *MissingUnit;
};
constexpr TDistanceFormat GapFormat = {1, false, false, 2, false, false, "N/A", "N/A"};
constexpr TDistanceFormat BoundaryFormat = {1, true, true, 2, true, true, "FNC", "* Fault Not Cleared *"};
constexpr TDistanceFormat ApproachFormat = {1, true, false, 2, true, false, "", ""};

void WriteTexts(const TDistanceFormat &f, TArcFlashDistance &d) {
  d.MmText = FormatArcFlashDistance(f.MmDecimals, true, !f.MmLarger, d.Mm, false, f.MmRoundUp);
  d.MmTextUnit = FormatArcFlashDistance(f.MmDecimals, true, !f.MmLarger, d.Mm, true, f.MmRoundUp);
  d.InchText = FormatArcFlashDistance(f.InchDecimals, false, !f.InchLarger, d.Inches, false, f.InchRoundUp);
  d.InchTextUnit = FormatArcFlashDistance(f.InchDecimals, false, !f.InchLarger, d.Inches, true, f.InchRoundUp);
}

void WriteMissing(const TDistanceFormat &f, TArcFlashDistance &d) {
  d.MmText = d.InchText = QLatin1String(f.Missing);
  d.MmTextUnit = d.InchTextUnit = QLatin1String(f.MissingUnit);
}

// A distance held in mm (a gap, a working distance, the arc flash boundary).
TArcFlashDistance DistanceFromMm(const TDistanceFormat &f, double mm) {
  TArcFlashDistance d{mm, IsMissing(mm) ? MissingRealValue : ConvertMmInches(true, mm), {}, {}, {}, {}};
  if (IsMissing(mm))
    WriteMissing(f, d);
  else
    WriteTexts(f, d);
  return d;
}

// A shock approach boundary, given in inches; its words stand for it in both systems.
TArcFlashDistance WrittenApproach(double inches) {
  if (inches == ApproachNotSpecified || inches == ApproachAvoidContact) {
    const QString word = inches == ApproachNotSpecified ? QStringLiteral("Not specified") : QStringLiteral("Avoid contact");
    return {inches, inches, word, word, word, word};
  }
  TArcFlashDistance d{inches * InchesToMm, inches, {}, {}, {}, {}};
  WriteTexts(ApproachFormat, d);
  return d;
}

// Distances written before, by their value, as long as the decimal separator stays: the gaps
// and working distances of a network's busbars, which take a few typical values, are written
// once for every fault that has them.
class TWrittenDistances {
public:
  template <typename TWrite> const TArcFlashDistance &Of(double value, TWrite write) {
    const QChar separator = DecimalSeparator();
    if (separator != FSeparator || FWritten.size() >= MostKept) {
      FWritten.clear();
      FSeparator = separator;
    }
    const auto known = FWritten.find(value);
    if (known != FWritten.end())
      return known->second;
    return FWritten.emplace(value, write(value)).first->second;
  }

private:
  static constexpr size_t MostKept = 256;
  std::unordered_map<double, TArcFlashDistance> FWritten;
  QChar FSeparator;
};

// A voltage band's shock approach boundaries with the limited one explained for the kind of
// part it is that of: written once for every fault of the band and kind, as long as the
// decimal separator stays.
struct TApproachSet {
  TArcFlashDistance Moveable, Fixed, Restricted, Prohibited;
  QString MmExplained, InchExplained;
};

TApproachSet WrittenApproachSet(const TApproachBand &band, bool fixed) {
  TApproachSet set{WrittenApproach(band.Moveable), WrittenApproach(band.Fixed), WrittenApproach(band.Restricted),
                   WrittenApproach(band.Prohibited), {}, {}};
  const TArcFlashDistance &limited = fixed ? set.Fixed : set.Moveable;
  const bool special = limited.Inches == ApproachNotSpecified || limited.Inches == ApproachAvoidContact;
  const QString kind = fixed ? QStringLiteral("exposed fixed circuit part") : QStringLiteral("exposed moveable conductor");
  set.MmExplained = special ? limited.MmText : limited.MmTextUnit + QStringLiteral(" (") + kind + QLatin1Char(')');
  set.InchExplained = special ? limited.InchText : limited.InchTextUnit + QStringLiteral(" (") + kind + QLatin1Char(')');
  return set;
}

const TApproachSet &ApproachSetOf(const TApproachBand &band, bool fixed) {
  struct TKept {
    const TApproachBand *Band;
    bool Fixed;
    TApproachSet Set;
  };
  thread_local std::vector<TKept> written;
  thread_local QChar separator;
  const QChar now = DecimalSeparator();
  if (now != separator) {
    written.clear();
    separator = now;
  }
  for (const TKept &kept : written)
    if (kept.Band == &band && kept.Fixed == fixed)
      return kept.Set;
  written.push_back({&band, fixed, WrittenApproachSet(band, fixed)});
  return written.back().Set;
}

// A gap or working distance, held in mm.
TArcFlashDistance GapFromMm(double mm) {
  thread_local TWrittenDistances written;
  return written.Of(mm, [](double value) { return DistanceFromMm(GapFormat, value); });
}

// Distance exponent x by voltage band and equipment type (open air and cable, switchgear,
// the low-voltage enclosures); -1 where the empirical model has none.
double DistanceExponentOf(int type, double kV) {
  if (kV < 0.208 || kV > 15 || type < 0 || type > 4)
    return -1;
  if (type <= 1)
    return 2.0;
  if (kV <= 1)
    return type == 2 ? 1.473 : 1.641;
  return 0.973;
}

// Glove classes by the highest rated kV they may be used at.
struct TGloveClass {
  double UpToKV;
  const char *Class;
};
constexpr TGloveClass GloveClasses[] = {{0.5, "00"}, {1, "0"}, {7.5, "1"}, {17, "2"}, {26.5, "3"}, {36, "4"}};

QString GloveClassOf(double kV) {
  for (const TGloveClass &g : GloveClasses)
    if (FloatLessOrEqual(kV, g.UpToKV))
      return QStringLiteral("Glove class %1").arg(QLatin1String(g.Class));
  return QStringLiteral("Glove class %1").arg(QStringLiteral("Not Applicable").toLower());
}

// The common message of the PPE for an energy: third edition in three steps, the first and
// second in one step per category from a base message.
int PPEMessage(int edition, double joules) {
  if (edition == 3) {
    if (IsMissing(joules))
      return 20182;
    return FloatLessOrEqual(joules, 5.0) ? 20180 : FloatLessOrEqual(joules, 50.21) ? 20181 : 20182;
  }
  const int base = edition == 2 ? 20150 : 40;
  if (IsMissing(joules))
    return base + 5;
  for (int k = 0; k < static_cast<int>(HazardLevelEnergies.size()); ++k)
    if (FloatLessOrEqual(joules, HazardLevelEnergies[k]))
      return base + k;
  return base + 5;
}

QString WithoutLowVoltage(const QString &text, const QString &replacement) {
  const QString lowVoltage = QStringLiteral("Low Voltage ");
  const qsizetype at = text.indexOf(lowVoltage, 0, Qt::CaseInsensitive);
  return at < 0 ? text : QString(text).replace(at, lowVoltage.size(), replacement);
}

// A rated voltage's texts with the name of its kind of equipment (message kind of context 1, or
// 0 for none shown), written once for every fault that has them, as long as the decimal
// separator stays.
struct TVoltageTexts {
  QString RatedKV, KV, VoltageClass, GloveClass;
};

const TVoltageTexts &VoltageTextsOf(double kV, int kind, const QString &equipment) {
  struct TKept {
    double KV;
    int Kind;
    QString Equipment;
    TVoltageTexts Texts;
  };
  thread_local std::vector<TKept> written;
  thread_local QChar separator;
  const QChar now = DecimalSeparator();
  if (now != separator || written.size() >= 256) {
    written.clear();
    separator = now;
  }
  for (const TKept &kept : written)
    if (kept.KV == kV && kept.Kind == kind && kept.Equipment == equipment)
      return kept.Texts;
  TVoltageTexts texts;
  texts.RatedKV = FormatArcFlashNumber(3, kV);
  texts.KV = texts.RatedKV + QStringLiteral(" kV");
  texts.VoltageClass = kind ? texts.KV + QLatin1Char(' ') + equipment : texts.KV;
  texts.GloveClass = GloveClassOf(kV);
  written.push_back({kV, kind, equipment, std::move(texts)});
  return written.back().Texts;
}

constexpr double LeeConstant = 2.142e6;
constexpr double TypicalDistance = 610;

} // namespace

// ---- TArcFlashProtResult ----

TArcFlashProtResult::TArcFlashProtResult() { Reset(); }

void TArcFlashProtResult::Reset() {
  Cleared = true;
  CurrentChanged = false;
  DeviceMark = false;
  SetFaultCurrent(MissingRealValue);
  SetClearanceTime(MissingRealValue);
}

void TArcFlashProtResult::SetFaultCurrent(double kA) {
  FaultCurrent = kA;
  if (IsMissing(kA)) {
    FaultCurrentText = FaultCurrentTextNoMarks = FaultCurrentTextUnit = NotApplicable;
    return;
  }
  FaultCurrentTextNoMarks = FormatArcFlashNumber(3, kA);
  FaultCurrentTextUnit = FaultCurrentTextNoMarks + QStringLiteral(" kA");
  QString marks;
  if (Cleared && (CurrentChanged || DeviceMark))
    marks = QLatin1Char(' ') + QString(CurrentChanged ? QStringLiteral("*") : QString()) +
            (DeviceMark ? QStringLiteral("#") : QString());
  FaultCurrentText = FaultCurrentTextNoMarks + marks;
}

void TArcFlashProtResult::SetClearanceTime(double seconds) {
  ClearanceTimeCalculated = ClearanceTimeUsed = seconds;
  if (IsMissing(seconds)) {
    ClearanceTimeUsedText = ClearanceTimeCalculatedText = NotApplicable;
  } else if (!Cleared) {
    ClearanceTimeUsedText = ClearanceTimeCalculatedText = NotCleared;
  } else {
    ClearanceTimeUsedText = ClearanceTimeCalculatedText = FormatArcFlashNumber(3, seconds);
    if (EmployMaxClearanceTime && seconds > MaxClearanceTime) {
      ClearanceTimeUsed = MaxClearanceTime;
      ClearanceTimeUsedText = FormatArcFlashNumber(1, MaxClearanceTime) + QStringLiteral(" ^");
    }
  }
}

// ---- TArcFlashHRCWorkingDistances ----

void TArcFlashHRCWorkingDistances::CheckItemIndex(int AIndex) {
  if (AIndex < 0 || AIndex > 4)
    throw EArcFlashFault(
        QStringLiteral("TArcFlashHRCWorkingDistances.CheckItemIndex: invalid item index [%1].").arg(AIndex));
}

TArcFlashHRCWorkingDistance &TArcFlashHRCWorkingDistances::GetItem(int AIndex) {
  CheckItemIndex(AIndex);
  return FLevels[AIndex];
}

const TArcFlashHRCWorkingDistance &TArcFlashHRCWorkingDistances::GetItem(int AIndex) const {
  CheckItemIndex(AIndex);
  return FLevels[AIndex];
}

// ---- TArcFlashFault ----

TArcFlashFault::TArcFlashFault(TArcFlashFaultColl &AOwner) : FOwner(AOwner) {
  SetGrounding(-1);
  FIncidentEnergy = MakeArcFlashEnergy(MissingRealValue);
  FArcFlashBoundary = DistanceFromMm(BoundaryFormat, MissingRealValue);
  FLeeMethodText = NotApplicable;
}

TArcFlashFault::~TArcFlashFault() = default;

void TArcFlashFault::SetParameters(const QString &ABusbarID, const QString &ADescription, int AEquipmentType,
                                   int ALimitedApproachOption, double ARatedKV, double AGapMm,
                                   double AWorkingDistanceMm) {
  WriteDueTexts();
  FBusbarID = ABusbarID;
  FDescription = ADescription;
  FEquipmentType = AEquipmentType;
  FLimitedApproachOption = ALimitedApproachOption;
  FRatedKV = ARatedKV;
  FGap = GapFromMm(AGapMm);
  if (!IsMissing(AGapMm) && AGapMm == 0) {
    FGap.MmText = FGap.MmTextUnit = FGap.InchText = FGap.InchTextUnit = NotApplicable;
    FGap.Inches = 0;
  }
  FWorkingDistance = GapFromMm(AWorkingDistanceMm);
  SetVoltageTexts();
  SetApproachBoundaries();
}

void TArcFlashFault::SetEquipmentTypeTexts(const QString &AFullText) {
  FEquipmentTypeText = AFullText;
  FEquipmentTypeShortText = WithoutLowVoltage(AFullText, QString());
  FEquipmentTypeLVText = WithoutLowVoltage(AFullText, QStringLiteral("LV "));
}

void TArcFlashFault::SetVoltageTexts() {
  FLowVoltage = FRatedKV > 0 && FRatedKV < 1;
  FCf = FRatedKV <= 1 ? 1.5 : 1.0;
  const int kind = FEquipmentType == 1 ? 46 : FEquipmentType >= 2 && FEquipmentType <= 4 ? 47 : 0;
  const TVoltageTexts &texts = VoltageTextsOf(FRatedKV, kind, kind ? GetArcFlashCommonMessage(1, kind) : QString());
  FRatedKVText = texts.RatedKV;
  FKVText = texts.KV;
  FVoltageClassText = texts.VoltageClass;
  FGloveClassText = texts.GloveClass;
}

void TArcFlashFault::SetGrounding(int ACode) {
  FGroundingCode = ACode;
  FGroundingText = ACode == -1 ? QStringLiteral("Cannot be set: No fault level.") : GroundingToText(ACode);
}

void TArcFlashFault::SetVoltageOnly(double ARatedKV, bool AImperial) {
  FRatedKV = ARatedKV;
  SetApproachBoundaries();
  SetDisplayUnits(AImperial);
}

void TArcFlashFault::SetApproachBoundaries() {
  WriteDueTexts();
  const TApproachSet &set = ApproachSetOf(ApproachBandOf(FRatedKV), FLimitedApproachOption != 0);
  FLimitedMoveable = set.Moveable;
  FLimitedFixed = set.Fixed;
  FRestricted = set.Restricted;
  FProhibited = set.Prohibited;
  FLimited = FLimitedApproachOption != 0 ? FLimitedFixed : FLimitedMoveable;
  FLimitedMmExplained = set.MmExplained;
  FLimitedInchExplained = set.InchExplained;
}

void TArcFlashFault::SetProtResult(TArcFlashProtResult &AResult, bool ACleared, bool ACurrentChanged, double ATime,
                                   double ACurrent, bool ADeviceMark) const {
  AResult.Cleared = ACleared;
  AResult.CurrentChanged = ACurrentChanged;
  AResult.DeviceMark = ADeviceMark;
  AResult.MaxClearanceTime = FOwner.MaxClearanceTime();
  AResult.EmployMaxClearanceTime = FOwner.EmployMaxClearanceTime();
  AResult.SetFaultCurrent(ACurrent);
  AResult.SetClearanceTime(ATime);
}

void TArcFlashFault::SetBoltedResult(bool ACleared, bool ACurrentChanged, double ATime, double ACurrent,
                                     bool ADeviceMark) {
  SetProtResult(FBolted, ACleared, ACurrentChanged, ATime, ACurrent, ADeviceMark);
}

void TArcFlashFault::SetArcingResult(bool ACleared, bool ACurrentChanged, double ATime, double ACurrent,
                                     bool ADeviceMark) {
  SetProtResult(FArcing, ACleared, ACurrentChanged, ATime, ACurrent, ADeviceMark);
}

void TArcFlashFault::SetReducedArcingResult(bool ACleared, bool ACurrentChanged, double ATime, double ACurrent,
                                            bool ADeviceMark) {
  SetProtResult(FReducedArcing, ACleared, ACurrentChanged, ATime, ACurrent, ADeviceMark);
}

void TArcFlashFault::DecideCalculationMethod() {
  const double frequency = FOwner.NetworkFrequency();
  const double bolted = FBolted.FaultCurrent;
  const double gap = FGap.Mm;
  const bool empirical = FRatedKV <= 15 && (FloatsEqual(frequency, 50, 0) || FloatsEqual(frequency, 60, 0)) &&
                         bolted >= 0.7 && bolted <= 106 && !IsMissing(gap) && gap >= 13 && gap <= 153;
  FLeeMethod = !empirical;
}

void TArcFlashFault::ApplyResults(const TArcFlashProtResult &ABolted, const TArcFlashProtResult &AArcing,
                                  const TArcFlashProtResult &AReduced) {
  FBolted = ABolted;
  DecideCalculationMethod();
  FArcing = FLeeMethod ? ABolted : AArcing;
  if (!FLeeMethod && FLowVoltage)
    FReducedArcing = AReduced;
  else
    FReducedArcing.Reset();
  Calculate();
}

double TArcFlashFault::IncidentEnergyAt(double ADistanceMm) {
  bool governs = true;
  return IncidentEnergyAt(ADistanceMm, governs);
}

double TArcFlashFault::IncidentEnergyAt(double ADistanceMm, bool &AFullArcingGoverns) {
  AFullArcingGoverns = true;
  if (ADistanceMm <= 0)
    return 0;
  if (FLeeMethod) {
    if (!FBolted.Cleared || IsMissing(FBolted.FaultCurrent) || IsMissing(FBolted.ClearanceTimeUsed))
      return MissingRealValue;
    return LeeConstant * FRatedKV * FBolted.FaultCurrent * FBolted.ClearanceTimeUsed / (ADistanceMm * ADistanceMm);
  }
  const bool reducedCounts = FLowVoltage && FReducedArcing.Cleared;
  if (!FArcing.Cleared && !reducedCounts)
    return MissingRealValue;
  const double k1 = FEquipmentType == 0 || FEquipmentType == 1 ? -0.792 : -0.555;
  const double k2 = FGroundingCode == 0 ? -0.113 : 0;
  // The energy of one case and its normalised energy; a case without a current gives none.
  auto energyOf = [&](const TArcFlashProtResult &r, double &en) {
    if (IsMissing(r.FaultCurrent) || r.FaultCurrent <= 0 || IsMissing(r.ClearanceTimeUsed))
      return MissingRealValue;
    en = std::pow(10.0, k1 + k2 + 1.081 * std::log10(r.FaultCurrent) + 0.0011 * FGap.Mm);
    return CaloriesToJoules * FCf * en * (r.ClearanceTimeUsed / 0.2) *
           (std::pow(TypicalDistance, FX) / std::pow(ADistanceMm, FX));
  };
  double en = 0;
  double energy = energyOf(FArcing, en);
  FEn = en;
  if (FLowVoltage) {
    double reducedEn = 0;
    const double reduced = energyOf(FReducedArcing, reducedEn);
    if (!IsMissing(reduced) && (IsMissing(energy) || reduced > energy)) {
      energy = reduced;
      FEn = reducedEn;
      AFullArcingGoverns = false;
    }
  }
  return energy;
}

const TArcFlashProtResult &TArcFlashFault::GoverningCase() const {
  return !FLowVoltage || FFullArcingGoverns ? FArcing : FReducedArcing;
}

double TArcFlashFault::DistanceForEnergy(double AEnergy) const {
  if (AEnergy <= 0)
    return 0;
  if (FLeeMethod) {
    if (!FBolted.Cleared || IsMissing(FBolted.FaultCurrent) || IsMissing(FBolted.ClearanceTimeUsed))
      return MissingRealValue;
    return std::sqrt(LeeConstant * FRatedKV * FBolted.FaultCurrent * FBolted.ClearanceTimeUsed / AEnergy);
  }
  const TArcFlashProtResult &r = GoverningCase();
  if (!r.Cleared || IsMissing(r.ClearanceTimeUsed) || FX == 0)
    return MissingRealValue;
  return std::pow(CaloriesToJoules * FCf * FEn * (r.ClearanceTimeUsed / 0.2) * std::pow(TypicalDistance, FX) / AEnergy,
                  1 / FX);
}

void TArcFlashFault::Calculate() {
  FX = DistanceExponentOf(FEquipmentType, FRatedKV);
  FCf = FRatedKV <= 1 ? 1.5 : 1.0;
  bool governs = true;
  const double joules = IncidentEnergyAt(FWorkingDistance.Mm, governs);
  FIncidentEnergy.Joules = joules;
  FIncidentEnergy.Calories = IsMissing(joules) ? MissingRealValue : joules * JoulesToCalories;
  FFullArcingGoverns = governs;
  for (size_t k = 0; k < FLevelMm.size(); ++k)
    FLevelMm[k] = DistanceForEnergy(HazardLevelEnergies[k]);
  FBoundaryEnergy = FOwner.BoundaryEnergy().Joules;
  const double boundary = DistanceForEnergy(FBoundaryEnergy);
  FArcFlashBoundary.Mm = boundary;
  FArcFlashBoundary.Inches = IsMissing(boundary) ? MissingRealValue : ConvertMmInches(true, boundary);
  SetCategory();
  FTextsLeeMethod = FLeeMethod;
  FTextsEdition = FOwner.Edition();
  FLevelsCalculated = FLevelTextsDue = FCalculatedTextsDue = FDisplayTextsDue = true;
}

void TArcFlashFault::WriteDueTexts() const {
  if (FCalculatedTextsDue)
    WriteCalculatedTexts();
  if (FDisplayTextsDue)
    WriteDisplayTexts();
}

void TArcFlashFault::WriteCalculatedTexts() const {
  FCalculatedTextsDue = false;
  const double e = FIncidentEnergy.Joules;
  FIncidentEnergy = MakeArcFlashEnergy(e);
  if (IsMissing(e)) {
    FIncidentEnergy.JText = FIncidentEnergy.CalText = NotCleared;
    FIncidentEnergy.JTextUnit = FIncidentEnergy.CalTextUnit = FIncidentEnergy.Combined = NotClearedLong;
  }
  FLeeMethodText = IsMissing(e) ? NotApplicable : FTextsLeeMethod ? QStringLiteral("Yes") : QStringLiteral("No");
  FArcFlashBoundary = DistanceFromMm(BoundaryFormat, FArcFlashBoundary.Mm);
  FCategoryJText = FCategoryCalText = NotApplicable;
  if (FCategory != QLatin1Char('X') && FCategory != QLatin1Char('0')) {
    const size_t k = size_t(FCategory.unicode() - QLatin1Char('0').unicode());
    FCategoryJText = ArcFlashFixedText(HazardLevelEnergies[k], 1);
    FCategoryCalText = ArcFlashFixedText(HazardLevelEnergies[k] * JoulesToCalories, 1);
  }
  FCategoryText = QStringLiteral("Category ") + FCategory;
  // The later editions rate the PPE by the incident energy itself.
  if (FTextsEdition >= 2 && FCategoryJText != NotApplicable) {
    FCategoryJText = ArcFlashFixedText(e, 1);
    FCategoryCalText = ArcFlashFixedText(e * JoulesToCalories, 1);
  }
  FPPEDescription = GetArcFlashCommonMessage(1, PPEMessage(FTextsEdition, e));
}

const TArcFlashHRCWorkingDistances &TArcFlashFault::Levels() const {
  if (!FLevels)
    FLevels = std::make_unique<TArcFlashHRCWorkingDistances>();
  if (FLevelTextsDue)
    WriteLevelTexts();
  return *FLevels;
}

void TArcFlashFault::WriteLevelTexts() const {
  const QString jUnit = GetArcFlashCommonMessage(1, 14);
  const QString calUnit = GetArcFlashCommonMessage(1, 15);
  for (int k = 0; k < 5; ++k) {
    TArcFlashHRCWorkingDistance &level = FLevels->GetItem(k);
    level.Index = k;
    level.Joules = HazardLevelEnergies[size_t(k)];
    level.Calories = level.Joules * JoulesToCalories;
    level.Mm = FLevelMm[size_t(k)];
    level.Inches = IsMissing(level.Mm) ? MissingRealValue : ConvertMmInches(true, level.Mm);
    level.JText = ArcFlashFixedText(level.Joules, 2);
    level.JTextUnit = level.JText + QLatin1Char(' ') + jUnit;
    level.CalText = ArcFlashFixedText(level.Calories, 2);
    level.CalTextUnit = level.CalText + QLatin1Char(' ') + calUnit;
    const bool missing = IsMissing(level.Mm);
    level.MmText = missing ? NotCleared : ArcFlashFixedText(level.Mm, 1);
    level.InchText = missing ? NotCleared : ArcFlashFixedText(level.Inches, 2);
    level.Label = GetArcFlashCommonMessage(1, 23) + QLatin1Char(' ') + QString::number(k);
    const QString mm = FormatArcFlashDistance(1, true, true, level.Mm, true, false);
    const QString inches = FormatArcFlashDistance(2, false, true, level.Inches, true, false);
    level.SimpleMetric = missing ? NotClearedLong : level.Label + QStringLiteral(": ") + mm;
    level.SimpleImperial = missing ? NotClearedLong : level.Label + QStringLiteral(": ") + inches;
    level.DetailedMetric =
        missing ? NotClearedLong : level.Label + QStringLiteral(" (") + level.JTextUnit + QStringLiteral("): ") + mm;
    level.DetailedImperial =
        missing ? NotClearedLong : level.Label + QStringLiteral(" (") + level.CalTextUnit + QStringLiteral("): ") + inches;
    level.DisplayEnergy = FDisplayImperial ? TArcFlashDisplayValue{level.Calories, level.CalText, level.CalTextUnit}
                                           : TArcFlashDisplayValue{level.Joules, level.JText, level.JTextUnit};
    level.DisplayDistance = FDisplayImperial ? TArcFlashDisplayValue{level.Inches, level.InchText, level.InchText}
                                             : TArcFlashDisplayValue{level.Mm, level.MmText, level.MmText};
  }
  FLevelTextsDue = false;
}

void TArcFlashFault::SetCategory() {
  const double e = FIncidentEnergy.Joules;
  FCategory = QLatin1Char('X');
  if (!IsMissing(e))
    for (int k = 0; k < static_cast<int>(HazardLevelEnergies.size()); ++k)
      if (FloatLessOrEqual(e, HazardLevelEnergies[k])) {
        FCategory = QChar(QLatin1Char('0').unicode() + k);
        break;
      }
}

void TArcFlashFault::SetDisplayUnits(bool AImperial) {
  FDisplayImperial = AImperial;
  FDisplayTextsDue = true;
  FLevelTextsDue = FLevelsCalculated;
}

void TArcFlashFault::WriteDisplayTexts() const {
  FDisplayTextsDue = false;
  const bool imperial = FDisplayImperial;
  auto pick = [imperial](const TArcFlashDistance &d) {
    return imperial ? TArcFlashDisplayValue{d.Inches, d.InchText, d.InchTextUnit}
                     : TArcFlashDisplayValue{d.Mm, d.MmText, d.MmTextUnit};
  };
  FDisplayGap = pick(FGap);
  FDisplayWorkingDistance = pick(FWorkingDistance);
  FDisplayLimited = pick(FLimited);
  FDisplayLimitedExplained = imperial ? FLimitedInchExplained : FLimitedMmExplained;
  FDisplayLimitedMoveable = imperial ? FLimitedMoveable.InchTextUnit : FLimitedMoveable.MmTextUnit;
  FDisplayLimitedFixed = imperial ? FLimitedFixed.InchTextUnit : FLimitedFixed.MmTextUnit;
  FDisplayRestricted = pick(FRestricted);
  FDisplayProhibited = pick(FProhibited);
  FDisplayArcFlashBoundary = pick(FArcFlashBoundary);
  FDisplayIncidentEnergy =
      imperial ? TArcFlashDisplayValue{FIncidentEnergy.Calories, FIncidentEnergy.CalText, FIncidentEnergy.CalTextUnit}
                : TArcFlashDisplayValue{FIncidentEnergy.Joules, FIncidentEnergy.JText, FIncidentEnergy.JTextUnit};
  FDisplayCategoryEnergy = imperial ? FCategoryCalText : FCategoryJText;
  if (FDisplayCategoryEnergy == NotApplicable) {
    FMinimumArcRatingText = FMinimumArcRatingCombined = NotApplicable;
    return;
  }
  const QString jUnit = GetArcFlashCommonMessage(1, 14);
  const QString calUnit = GetArcFlashCommonMessage(1, 15);
  FMinimumArcRatingText = FDisplayCategoryEnergy + QLatin1Char(' ') + (imperial ? calUnit : jUnit);
  FMinimumArcRatingCombined =
      FCategoryJText + QLatin1Char(' ') + jUnit + QStringLiteral(" / ") + FCategoryCalText + QLatin1Char(' ') + calUnit;
}
