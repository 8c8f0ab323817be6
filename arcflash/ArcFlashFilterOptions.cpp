#include "arcflash/ArcFlashFilterOptions.h"

#include "arcflash/common/ArcFlashCommonMessages.h"
#include "arcflash/common/ArcFlashRoutines.h"
#include "foundation/BlobRoutines.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QByteArray>

#include <algorithm>

namespace {

constexpr int FilterNamesGroup = 1;
// The display names' message numbers, criterion by criterion.
constexpr std::array<int, TArcFlashFilterOptions::FilterCount> FilterNameNumbers = {79, 80, 81, 82, 83, 84, 85, 86};
constexpr int FilterJoulesUnit = 14, FilterCaloriesUnit = 15, FilterMetresUnit = 99, FilterFeetUnit = 100;

// Stored offsets of the 41-byte form.
constexpr int FilterFormatAt = 0, FilterReservedAt = 4, FilterCategoryAt = 8, FilterDefaultsAt = 12, FilterFaultCurrentAt = 13, FilterArcingCurrentAt = 17,
              FilterEnergyAt = 21, FilterFirstDistanceAt = 25;

QString FilterMessage(int number) { return GetArcFlashCommonMessage(FilterNamesGroup, number); }

} // namespace

TArcFlashFilterOptions::TArcFlashFilterOptions() {
  BuildNames();
  RestoreDefaults();
}

void TArcFlashFilterOptions::CheckIndex(int AIndex) {
  if (AIndex < 0 || AIndex >= FilterCount)
    throw EArcFlashFilterOptions(
        QStringLiteral("CheckIndex: Invalid index for ArcFlashFilterOptions.Filter array (%1).").arg(AIndex));
}

int TArcFlashFilterOptions::DistanceSlot(TCriterion ACriterion) {
  if (ACriterion < crArcFlashBoundary || ACriterion > crProhibitedBoundary)
    throw EArcFlashFilterOptions(QStringLiteral("Criterion %1 is not a distance.").arg(int(ACriterion)));
  return ACriterion - crArcFlashBoundary;
}

void TArcFlashFilterOptions::SetIncidentEnergyJoules(double AJoules) {
  FEnergyJoules = float(AJoules);
  FEnergyCal = float(AJoules * JoulesToCalories);
}

void TArcFlashFilterOptions::SetIncidentEnergyCal(double ACalories) {
  FEnergyCal = float(ACalories);
  FEnergyJoules = float(ACalories * CaloriesToJoules);
}

void TArcFlashFilterOptions::SetDistanceMm(TCriterion ACriterion, double AMm) {
  const int slot = DistanceSlot(ACriterion);
  FDistanceMm[slot] = float(AMm);
  FDistanceInches[slot] = ConvertMmInches(true, AMm);
}

void TArcFlashFilterOptions::SetDistanceInches(TCriterion ACriterion, double AInches) {
  const int slot = DistanceSlot(ACriterion);
  FDistanceInches[slot] = float(AInches);
  FDistanceMm[slot] = ConvertMmInches(false, AInches);
}

float TArcFlashFilterOptions::DistanceMm(TCriterion ACriterion) const { return FDistanceMm[DistanceSlot(ACriterion)]; }

float TArcFlashFilterOptions::DistanceInches(TCriterion ACriterion) const {
  return FDistanceInches[DistanceSlot(ACriterion)];
}

double TArcFlashFilterOptions::DisplayIncidentEnergy() const { return FSI ? FEnergyJoules : FEnergyCal; }

double TArcFlashFilterOptions::DisplayDistance(TCriterion ACriterion) const {
  return FSI ? DistanceMm(ACriterion) / 1000.0 : DistanceInches(ACriterion) / 12.0;
}

int TArcFlashFilterOptions::Colour(int AIndex) const {
  CheckIndex(AIndex);
  return FColours[AIndex];
}

void TArcFlashFilterOptions::SetColour(int AIndex, int AColour) {
  CheckIndex(AIndex);
  FColours[AIndex] = AColour;
}

bool TArcFlashFilterOptions::FilterOn(int AIndex) const {
  CheckIndex(AIndex);
  return FOn[AIndex];
}

void TArcFlashFilterOptions::SetFilterOn(int AIndex, bool AOn) {
  CheckIndex(AIndex);
  FOn[AIndex] = AOn;
}

bool TArcFlashFilterOptions::Exceeded(int AIndex) const {
  CheckIndex(AIndex);
  return FExceeded[AIndex];
}

void TArcFlashFilterOptions::SetExceeded(int AIndex, bool AExceeded) {
  CheckIndex(AIndex);
  FExceeded[AIndex] = AExceeded;
}

const QString &TArcFlashFilterOptions::Name(int AIndex) const {
  CheckIndex(AIndex);
  return FNames[AIndex];
}

int TArcFlashFilterOptions::CountOn() const { return int(std::count(FOn.begin(), FOn.end(), true)); }

void TArcFlashFilterOptions::SwitchAllOff() { FOn.fill(false); }

void TArcFlashFilterOptions::SetSI(bool ASI) {
  FSI = ASI;
  BuildNames();
}

void TArcFlashFilterOptions::BuildNames() {
  const QString energyUnit = FilterMessage(FSI ? FilterJoulesUnit : FilterCaloriesUnit);
  const QString distanceUnit = FilterMessage(FSI ? FilterMetresUnit : FilterFeetUnit);
  for (int k = 0; k < FilterCount; ++k) {
    FNames[k] = FilterMessage(FilterNameNumbers[k]);
    if (k == crIncidentEnergy)
      FNames[k] += QLatin1Char(' ') + energyUnit + QLatin1Char('.');
    else if (k >= crArcFlashBoundary)
      FNames[k] += QLatin1Char(' ') + distanceUnit + QLatin1Char('.');
  }
}

void TArcFlashFilterOptions::RestoreDefaults() {
  FFaultCurrent = DefaultFaultCurrent;
  FArcingCurrent = DefaultArcingCurrent;
  FHazardRiskCategory = DefaultHazardRiskCategory;
  SetIncidentEnergyJoules(DefaultIncidentEnergy);
  SetDistanceMm(crArcFlashBoundary, DefaultArcFlashBoundary);
  SetDistanceInches(crLimitedBoundary, DefaultLimitedInches);
  SetDistanceInches(crRestrictedBoundary, DefaultRestrictedInches);
  SetDistanceInches(crProhibitedBoundary, DefaultProhibitedInches);
  FDefaultsInUse = true;
}

bool TArcFlashFilterOptions::CheckDefaults() {
  FDefaultsInUse = FFaultCurrent == DefaultFaultCurrent && FArcingCurrent == DefaultArcingCurrent &&
                   FHazardRiskCategory == DefaultHazardRiskCategory && FEnergyJoules == DefaultIncidentEnergy &&
                   DistanceMm(crArcFlashBoundary) == DefaultArcFlashBoundary &&
                   DistanceInches(crLimitedBoundary) == DefaultLimitedInches &&
                   DistanceInches(crRestrictedBoundary) == DefaultRestrictedInches &&
                   DistanceInches(crProhibitedBoundary) == DefaultProhibitedInches;
  return FDefaultsInUse;
}

void TArcFlashFilterOptions::Assign(const TArcFlashFilterOptions &ASource) {
  FDefaultsInUse = ASource.FDefaultsInUse;
  FFaultCurrent = ASource.FFaultCurrent;
  FArcingCurrent = ASource.FArcingCurrent;
  FHazardRiskCategory = ASource.FHazardRiskCategory;
  FEnergyJoules = ASource.FEnergyJoules;
  FEnergyCal = ASource.FEnergyCal;
  FDistanceMm = ASource.FDistanceMm;
  FDistanceInches = ASource.FDistanceInches;
  FColours = ASource.FColours;
  FOn = ASource.FOn;
  SetSI(ASource.FSI);
}

// --- The stored form ---

QByteArray TArcFlashFilterOptions_Main::ToBlob() const {
  QByteArray blob;
  WriteIntegerToBlob(blob, StoredFormat, FilterFormatAt);
  WriteIntegerToBlob(blob, 0, FilterReservedAt);
  WriteIntegerToBlob(blob, HazardRiskCategory(), FilterCategoryAt);
  const char defaults = DefaultsInUse() ? 1 : 0;
  WriteBlobBytes(blob, &defaults, 1, FilterDefaultsAt);
  WriteSingleToBlob(blob, FaultCurrent(), FilterFaultCurrentAt);
  WriteSingleToBlob(blob, ArcingCurrent(), FilterArcingCurrentAt);
  WriteSingleToBlob(blob, IncidentEnergyJoules(), FilterEnergyAt);
  for (int slot = 0; slot < 4; ++slot)
    WriteSingleToBlob(blob, DistanceMm(TCriterion(crArcFlashBoundary + slot)), FilterFirstDistanceAt + 4 * slot);
  return blob;
}

bool TArcFlashFilterOptions_Main::FromBlob(const QByteArray &ABlob) {
  if (ABlob.size() < StoredSize)
    return false;
  int32_t format = 0, reserved = -1, category = 0;
  ReadIntegerFromBlob(ABlob, format, FilterFormatAt);
  ReadIntegerFromBlob(ABlob, reserved, FilterReservedAt);
  if (format != StoredFormat || reserved != 0)
    return false;
  ReadIntegerFromBlob(ABlob, category, FilterCategoryAt);
  float faultCurrent = 0, arcingCurrent = 0, energy = 0;
  ReadSingleFromBlob(ABlob, faultCurrent, FilterFaultCurrentAt);
  ReadSingleFromBlob(ABlob, arcingCurrent, FilterArcingCurrentAt);
  ReadSingleFromBlob(ABlob, energy, FilterEnergyAt);
  SetHazardRiskCategory(category);
  SetDefaultsInUse(ABlob.at(FilterDefaultsAt) != 0);
  SetFaultCurrent(faultCurrent);
  SetArcingCurrent(arcingCurrent);
  SetIncidentEnergyJoules(energy);
  for (int slot = 0; slot < 4; ++slot) {
    float mm = 0;
    ReadSingleFromBlob(ABlob, mm, FilterFirstDistanceAt + 4 * slot);
    SetDistanceMm(TCriterion(crArcFlashBoundary + slot), mm);
  }
  return true;
}

void TArcFlashFilterOptions_Main::Load(TDataSet &ADataSet) {
  TField &blob = ADataSet.FieldByName("EXTRADATA2");
  if (!blob.IsNull())
    FromBlob(blob.AsBytes());
}

void TArcFlashFilterOptions_Main::Save(TTable &ATable) const {
  ATable.Edit();
  ATable.FieldByName("EXTRADATA2").SetAsBytes(ToBlob());
  ATable.FieldByName("CONTROL").SetAsInteger(1);
  ATable.Post();
}
