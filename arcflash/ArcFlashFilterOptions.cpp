#include "arcflash/ArcFlashFilterOptions.h"

#include "arcflash/common/ArcFlashCommonMessages.h"
#include "arcflash/common/ArcFlashRoutines.h"
#include "foundation/BlobRoutines.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QByteArray>

#include <algorithm>

namespace {

constexpr int NamesGroup = 1;
// The display names' message numbers, criterion by criterion.
constexpr std::array<int, TArcFlashFilterOptions::FilterCount> NameNumbers = {79, 80, 81, 82, 83, 84, 85, 86};
constexpr int JoulesUnit = 14, CaloriesUnit = 15, MetresUnit = 99, FeetUnit = 100;

// Stored offsets of the 41-byte form.
constexpr int FormatAt = 0, ReservedAt = 4, CategoryAt = 8, DefaultsAt = 12, FaultCurrentAt = 13, ArcingCurrentAt = 17,
              EnergyAt = 21, FirstDistanceAt = 25;

QString Message(int number) { return GetArcFlashCommonMessage(NamesGroup, number); }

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
  if (ACriterion < ArcFlashBoundary || ACriterion > ProhibitedBoundary)
    throw EArcFlashFilterOptions(QStringLiteral("Criterion %1 is not a distance.").arg(int(ACriterion)));
  return ACriterion - ArcFlashBoundary;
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
  const QString energyUnit = Message(FSI ? JoulesUnit : CaloriesUnit);
  const QString distanceUnit = Message(FSI ? MetresUnit : FeetUnit);
  for (int k = 0; k < FilterCount; ++k) {
    FNames[k] = Message(NameNumbers[k]);
    if (k == IncidentEnergy)
      FNames[k] += QLatin1Char(' ') + energyUnit + QLatin1Char('.');
    else if (k >= ArcFlashBoundary)
      FNames[k] += QLatin1Char(' ') + distanceUnit + QLatin1Char('.');
  }
}

void TArcFlashFilterOptions::RestoreDefaults() {
  FFaultCurrent = DefaultFaultCurrent;
  FArcingCurrent = DefaultArcingCurrent;
  FHazardRiskCategory = DefaultHazardRiskCategory;
  SetIncidentEnergyJoules(DefaultIncidentEnergy);
  SetDistanceMm(ArcFlashBoundary, DefaultArcFlashBoundary);
  SetDistanceInches(LimitedBoundary, DefaultLimitedInches);
  SetDistanceInches(RestrictedBoundary, DefaultRestrictedInches);
  SetDistanceInches(ProhibitedBoundary, DefaultProhibitedInches);
  FDefaultsInUse = true;
}

bool TArcFlashFilterOptions::CheckDefaults() {
  FDefaultsInUse = FFaultCurrent == DefaultFaultCurrent && FArcingCurrent == DefaultArcingCurrent &&
                   FHazardRiskCategory == DefaultHazardRiskCategory && FEnergyJoules == DefaultIncidentEnergy &&
                   DistanceMm(ArcFlashBoundary) == DefaultArcFlashBoundary &&
                   DistanceInches(LimitedBoundary) == DefaultLimitedInches &&
                   DistanceInches(RestrictedBoundary) == DefaultRestrictedInches &&
                   DistanceInches(ProhibitedBoundary) == DefaultProhibitedInches;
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
  WriteIntegerToBlob(blob, StoredFormat, FormatAt);
  WriteIntegerToBlob(blob, 0, ReservedAt);
  WriteIntegerToBlob(blob, HazardRiskCategory(), CategoryAt);
  const char defaults = DefaultsInUse() ? 1 : 0;
  WriteBlobBytes(blob, &defaults, 1, DefaultsAt);
  WriteSingleToBlob(blob, FaultCurrent(), FaultCurrentAt);
  WriteSingleToBlob(blob, ArcingCurrent(), ArcingCurrentAt);
  WriteSingleToBlob(blob, IncidentEnergyJoules(), EnergyAt);
  for (int slot = 0; slot < 4; ++slot)
    WriteSingleToBlob(blob, DistanceMm(TCriterion(ArcFlashBoundary + slot)), FirstDistanceAt + 4 * slot);
  return blob;
}

bool TArcFlashFilterOptions_Main::FromBlob(const QByteArray &ABlob) {
  if (ABlob.size() < StoredSize)
    return false;
  int32_t format = 0, reserved = -1, category = 0;
  ReadIntegerFromBlob(ABlob, format, FormatAt);
  ReadIntegerFromBlob(ABlob, reserved, ReservedAt);
  if (format != StoredFormat || reserved != 0)
    return false;
  ReadIntegerFromBlob(ABlob, category, CategoryAt);
  float faultCurrent = 0, arcingCurrent = 0, energy = 0;
  ReadSingleFromBlob(ABlob, faultCurrent, FaultCurrentAt);
  ReadSingleFromBlob(ABlob, arcingCurrent, ArcingCurrentAt);
  ReadSingleFromBlob(ABlob, energy, EnergyAt);
  SetHazardRiskCategory(category);
  SetDefaultsInUse(ABlob.at(DefaultsAt) != 0);
  SetFaultCurrent(faultCurrent);
  SetArcingCurrent(arcingCurrent);
  SetIncidentEnergyJoules(energy);
  for (int slot = 0; slot < 4; ++slot) {
    float mm = 0;
    ReadSingleFromBlob(ABlob, mm, FirstDistanceAt + 4 * slot);
    SetDistanceMm(TCriterion(ArcFlashBoundary + slot), mm);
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
