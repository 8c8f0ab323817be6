#pragma once

#include "arcflash/common/ArcFlashTypical.h"
#include "platform/base/Exception.h"

#include <QChar>
#include <QString>
#include <array>
#include <memory>

class TArcFlashFaultColl;

KAVRO_EXCEPTION(EArcFlashFault, Exception)

// The upper energies (J/cm²) of hazard/risk categories 0 to 4: 1.2, 4, 8, 25 and 40 cal/cm².
constexpr std::array<double, 5> HazardLevelEnergies = {5.0, 16.74, 33.47, 104.6, 167.36};

// The outcome of one protection run for a fault location.
struct TArcFlashProtResult {
  bool Cleared = true;
  bool CurrentChanged = false;
  bool DeviceMark = false;
  double FaultCurrent; // kA
  double ClearanceTimeUsed;
  double ClearanceTimeCalculated;
  double MaxClearanceTime = 2.0;
  bool EmployMaxClearanceTime = false;
  QString FaultCurrentText, FaultCurrentTextNoMarks, FaultCurrentTextUnit;
  QString ClearanceTimeUsedText, ClearanceTimeCalculatedText;

  TArcFlashProtResult();
  // Cleared, no marks, current and times missing.
  void Reset();
  void SetFaultCurrent(double kA);
  void SetClearanceTime(double seconds);
  bool TimeWasCapped() const { return ClearanceTimeUsed != ClearanceTimeCalculated; }
};

// A distance in mm and inches with the texts of each, without and with the unit.
struct TArcFlashDistance {
  double Mm;
  double Inches;
  QString MmText, MmTextUnit, InchText, InchTextUnit;
};

// An energy in J/cm² and cal/cm² with the texts of each, without and with the unit, and
// both systems in one text.
struct TArcFlashEnergy {
  double Joules;
  double Calories;
  QString JText, JTextUnit, CalText, CalTextUnit, Combined;
};

// One value as the list's unit system shows it.
struct TArcFlashDisplayValue {
  double Value = 0;
  QString Text, TextUnit;
};

// The distance at which a hazard/risk category's upper energy occurs.
struct TArcFlashHRCWorkingDistance {
  int Index = 0;
  double Joules = 0, Calories = 0;
  QString JText, JTextUnit, CalText, CalTextUnit;
  double Mm = 0, Inches = 0;
  QString MmText, InchText;
  TArcFlashDisplayValue DisplayEnergy, DisplayDistance;
  QString Label;
  QString SimpleMetric, SimpleImperial, DetailedMetric, DetailedImperial;
};

class TArcFlashHRCWorkingDistances {
public:
  TArcFlashHRCWorkingDistance &GetItem(int AIndex);
  const TArcFlashHRCWorkingDistance &GetItem(int AIndex) const;
  static void CheckItemIndex(int AIndex);

private:
  std::array<TArcFlashHRCWorkingDistance, 5> FLevels;
};

// One fault location of an arc-flash study: a busbar with its arc-flash parameters, the
// three protection outcomes, and everything worked out from them by the IEEE 1584-2002
// empirical model (or the Lee model outside its range) and NFPA 70E.
class TArcFlashFault {
public:
  explicit TArcFlashFault(TArcFlashFaultColl &AOwner);
  virtual ~TArcFlashFault();

  // The busbar's parameters; the approach boundaries, equipment type, voltage class and
  // glove class texts follow.
  void SetParameters(const QString &ABusbarID, const QString &ADescription, int AEquipmentType,
                     int ALimitedApproachOption, double ARatedKV, double AGapMm, double AWorkingDistanceMm);
  void SetGrounding(int ACode);
  // A fault that knows only its voltage: its approach boundaries in the unit system.
  void SetVoltageOnly(double ARatedKV, bool AImperial);

  void SetProtResult(TArcFlashProtResult &AResult, bool ACleared, bool ACurrentChanged, double ATime,
                     double ACurrent, bool ADeviceMark) const;
  void SetBoltedResult(bool ACleared, bool ACurrentChanged, double ATime, double ACurrent, bool ADeviceMark);
  void SetArcingResult(bool ACleared, bool ACurrentChanged, double ATime, double ACurrent, bool ADeviceMark);
  void SetReducedArcingResult(bool ACleared, bool ACurrentChanged, double ATime, double ACurrent, bool ADeviceMark);
  void ResetReducedArcingResult() { FReducedArcing.Reset(); }

  // Chooses the empirical model or the Lee method from the voltage, frequency, bolted
  // current and gap.
  void DecideCalculationMethod();
  // The three stored outcomes, with the method they allow: the Lee method takes the bolted
  // outcome as its arcing one and has no reduced case; then everything is calculated.
  void ApplyResults(const TArcFlashProtResult &ABolted, const TArcFlashProtResult &AArcing,
                    const TArcFlashProtResult &AReduced);
  void Calculate();
  // J/cm² at the distance (mm), or the missing value; AFullArcingGoverns tells which case gave it.
  double IncidentEnergyAt(double ADistanceMm, bool &AFullArcingGoverns);
  double IncidentEnergyAt(double ADistanceMm);
  // mm at which the energy (J/cm²) occurs, or the missing value.
  double DistanceForEnergy(double AEnergy) const;
  void SetDisplayUnits(bool AImperial);

  TArcFlashFaultColl &Owner() const { return FOwner; }
  const QString &BusbarID() const { return FBusbarID; }
  const QString &Description() const { return FDescription; }
  int EquipmentType() const { return FEquipmentType; }
  const QString &EquipmentTypeText() const { return FEquipmentTypeText; }
  const QString &EquipmentTypeShortText() const { return FEquipmentTypeShortText; }
  const QString &EquipmentTypeLVText() const { return FEquipmentTypeLVText; }
  int LimitedApproachOption() const { return FLimitedApproachOption; }
  const QString &Notes() const { return FNotes; }
  double RatedKV() const { return FRatedKV; }
  const QString &RatedKVText() const { return FRatedKVText; }
  const QString &KVText() const { return FKVText; }
  bool LowVoltage() const { return FLowVoltage; }
  const QString &VoltageClassText() const { return FVoltageClassText; }
  const QString &GloveClassText() const { return FGloveClassText; }
  const TArcFlashDistance &Gap() const { return FGap; }
  const TArcFlashDistance &WorkingDistance() const { return FWorkingDistance; }
  int GroundingCode() const { return FGroundingCode; }
  const QString &GroundingText() const { return FGroundingText; }
  const TArcFlashProtResult &BoltedResult() const { return FBolted; }
  const TArcFlashProtResult &ArcingResult() const { return FArcing; }
  const TArcFlashProtResult &ReducedArcingResult() const { return FReducedArcing; }
  bool LeeMethod() const { return FLeeMethod; }
  const QString &LeeMethodText() const { return Written(FLeeMethodText); }
  double DistanceExponent() const { return FX; }
  double CalculationFactor() const { return FCf; }
  double NormalisedEnergy() const { return FEn; }
  bool FullArcingGoverns() const { return FFullArcingGoverns; }
  double BoundaryEnergy() const { return FBoundaryEnergy; }
  const TArcFlashEnergy &IncidentEnergy() const { return Written(FIncidentEnergy); }
  const TArcFlashDistance &ArcFlashBoundary() const { return Written(FArcFlashBoundary); }
  QChar Category() const { return FCategory; }
  const QString &CategoryText() const { return Written(FCategoryText); }
  const QString &CategoryJText() const { return Written(FCategoryJText); }
  const QString &CategoryCalText() const { return Written(FCategoryCalText); }
  const QString &MinimumArcRatingText() const { return Written(FMinimumArcRatingText); }
  const QString &MinimumArcRatingCombined() const { return Written(FMinimumArcRatingCombined); }
  const QString &PPEDescription() const { return Written(FPPEDescription); }
  // The categories' working distances; their texts are written at the first read after a
  // calculation or a change of units, since most lists never show them.
  const TArcFlashHRCWorkingDistances &Levels() const;
  const TArcFlashDistance &LimitedMoveable() const { return FLimitedMoveable; }
  const TArcFlashDistance &LimitedFixed() const { return FLimitedFixed; }
  const TArcFlashDistance &Limited() const { return FLimited; }
  // The with-unit text followed by which kind of part the limited boundary is that of.
  const QString &LimitedMmTextExplained() const { return FLimitedMmExplained; }
  const QString &LimitedInchTextExplained() const { return FLimitedInchExplained; }
  const TArcFlashDistance &Restricted() const { return FRestricted; }
  const TArcFlashDistance &Prohibited() const { return FProhibited; }

  // The display set: each quantity in the unit system the list shows. It and the texts of a
  // calculation are written at their first read after the calculation or a change of units,
  // from the values they had then: most lists show few of them.
  bool DisplayImperial() const { return FDisplayImperial; }
  const TArcFlashDisplayValue &DisplayGap() const { return Written(FDisplayGap); }
  const TArcFlashDisplayValue &DisplayWorkingDistance() const { return Written(FDisplayWorkingDistance); }
  const TArcFlashDisplayValue &DisplayLimited() const { return Written(FDisplayLimited); }
  const QString &DisplayLimitedExplained() const { return Written(FDisplayLimitedExplained); }
  const QString &DisplayLimitedMoveableTextUnit() const { return Written(FDisplayLimitedMoveable); }
  const QString &DisplayLimitedFixedTextUnit() const { return Written(FDisplayLimitedFixed); }
  const TArcFlashDisplayValue &DisplayRestricted() const { return Written(FDisplayRestricted); }
  const TArcFlashDisplayValue &DisplayProhibited() const { return Written(FDisplayProhibited); }
  const TArcFlashDisplayValue &DisplayArcFlashBoundary() const { return Written(FDisplayArcFlashBoundary); }
  const TArcFlashDisplayValue &DisplayIncidentEnergy() const { return Written(FDisplayIncidentEnergy); }
  const QString &DisplayCategoryEnergyText() const { return Written(FDisplayCategoryEnergy); }

protected:
  void SetEquipmentTypeTexts(const QString &AFullText);

private:
  void SetApproachBoundaries();
  void SetVoltageTexts();
  void SetCategory();
  // The case whose energy governs: the 100 % arcing case, or the reduced one of a
  // low-voltage fault when it gives more.
  const TArcFlashProtResult &GoverningCase() const;
  void WriteLevelTexts() const;
  void WriteCalculatedTexts() const;
  void WriteDisplayTexts() const;
  // The member with the texts due written.
  template <typename T> const T &Written(const T &AMember) const {
    if (FCalculatedTextsDue || FDisplayTextsDue)
      WriteDueTexts();
    return AMember;
  }
  void WriteDueTexts() const;

  TArcFlashFaultColl &FOwner;
  QString FBusbarID, FDescription;
  int FEquipmentType = 0;
  QString FEquipmentTypeText, FEquipmentTypeShortText, FEquipmentTypeLVText;
  int FLimitedApproachOption = 0;
  QString FNotes;
  double FRatedKV = 0;
  QString FRatedKVText, FKVText;
  bool FLowVoltage = false;
  QString FVoltageClassText, FGloveClassText;
  TArcFlashDistance FGap{}, FWorkingDistance{};
  int FGroundingCode = -1;
  QString FGroundingText;
  TArcFlashProtResult FBolted, FArcing, FReducedArcing;
  bool FLeeMethod = false;
  mutable QString FLeeMethodText;
  double FX = -1;
  double FCf = 1;
  double FEn = 0;
  bool FFullArcingGoverns = true;
  double FBoundaryEnergy = 0;
  mutable TArcFlashEnergy FIncidentEnergy{};
  mutable TArcFlashDistance FArcFlashBoundary{};
  QChar FCategory = QLatin1Char('X');
  mutable QString FCategoryText, FCategoryJText, FCategoryCalText;
  mutable QString FMinimumArcRatingText, FMinimumArcRatingCombined, FPPEDescription;
  // The categories' distances, and their texts made at the first read.
  std::array<double, 5> FLevelMm{};
  mutable std::unique_ptr<TArcFlashHRCWorkingDistances> FLevels;
  bool FLevelsCalculated = false;
  mutable bool FLevelTextsDue = false;
  // What the calculation's texts are written from.
  mutable bool FCalculatedTextsDue = false, FDisplayTextsDue = false;
  bool FTextsLeeMethod = false;
  int FTextsEdition = 1;
  TArcFlashDistance FLimitedMoveable{}, FLimitedFixed{}, FLimited{}, FRestricted{}, FProhibited{};
  QString FLimitedMmExplained, FLimitedInchExplained;
  bool FDisplayImperial = false;
  mutable TArcFlashDisplayValue FDisplayGap, FDisplayWorkingDistance, FDisplayLimited, FDisplayRestricted,
      FDisplayProhibited, FDisplayArcFlashBoundary, FDisplayIncidentEnergy;
  mutable QString FDisplayLimitedExplained, FDisplayLimitedMoveable, FDisplayLimitedFixed, FDisplayCategoryEnergy;
};
