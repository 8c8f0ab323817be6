#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <array>

class QByteArray;
class TDataSet;
class TTable;

KAVRO_EXCEPTION(EArcFlashFilterOptions, Exception)

// The eight highlighting criteria of the arc-flash results: a threshold each (distances and
// the energy kept in both unit systems), a colour and an on/off flag each, the criteria's names
// in the chosen units, and whether every threshold is at its default. Thresholds are held as
// singles, as they are stored.
class TArcFlashFilterOptions {
public:
  static constexpr int FilterCount = 8;
  enum TCriterion { crFaultCurrent, crArcingCurrent, crIncidentEnergy, crHazardRiskCategory, crArcFlashBoundary,
                    crLimitedBoundary, crRestrictedBoundary, crProhibitedBoundary };

  static constexpr float DefaultFaultCurrent = 25;      // kA
  static constexpr float DefaultArcingCurrent = 20;     // kA
  static constexpr float DefaultIncidentEnergy = 5;     // J/cm²
  static constexpr int DefaultHazardRiskCategory = 0;
  static constexpr float DefaultArcFlashBoundary = 8000; // mm
  static constexpr float DefaultLimitedInches = 285;
  static constexpr float DefaultRestrictedInches = 191;
  static constexpr float DefaultProhibitedInches = 185;

  TArcFlashFilterOptions();
  virtual ~TArcFlashFilterOptions() = default;

  void SetFaultCurrent(float AKA) { FFaultCurrent = AKA; }
  void SetArcingCurrent(float AKA) { FArcingCurrent = AKA; }
  void SetHazardRiskCategory(int ACategory) { FHazardRiskCategory = ACategory; }
  void SetIncidentEnergyJoules(double AJoules);
  void SetIncidentEnergyCal(double ACalories);
  // A distance criterion (crArcFlashBoundary to crProhibitedBoundary) in mm or inches.
  void SetDistanceMm(TCriterion ACriterion, double AMm);
  void SetDistanceInches(TCriterion ACriterion, double AInches);

  float FaultCurrent() const { return FFaultCurrent; }
  float ArcingCurrent() const { return FArcingCurrent; }
  int HazardRiskCategory() const { return FHazardRiskCategory; }
  float IncidentEnergyJoules() const { return FEnergyJoules; }
  float IncidentEnergyCal() const { return FEnergyCal; }
  float DistanceMm(TCriterion ACriterion) const;
  float DistanceInches(TCriterion ACriterion) const;
  // The energy in J/cm² (SI) or cal/cm²; a distance in m (SI) or ft.
  double DisplayIncidentEnergy() const;
  double DisplayDistance(TCriterion ACriterion) const;

  int Colour(int AIndex) const;
  void SetColour(int AIndex, int AColour);
  bool FilterOn(int AIndex) const;
  void SetFilterOn(int AIndex, bool AOn);
  const QString &Name(int AIndex) const;
  int CountOn() const;
  void SwitchAllOff();
  // Whether the last fill of the results table found the criterion exceeded somewhere.
  bool Exceeded(int AIndex) const;
  void SetExceeded(int AIndex, bool AExceeded);

  bool SI() const { return FSI; }
  void SetSI(bool ASI);
  void RestoreDefaults();
  // Sets and answers whether every threshold equals its default, compared as stored singles.
  bool CheckDefaults();
  bool DefaultsInUse() const { return FDefaultsInUse; }

  virtual void Assign(const TArcFlashFilterOptions &ASource);
  // Raises EArcFlashFilterOptions for an index outside 0..7.
  static void CheckIndex(int AIndex);

protected:
  void SetDefaultsInUse(bool AValue) { FDefaultsInUse = AValue; }

private:
  static int DistanceSlot(TCriterion ACriterion);
  void BuildNames();

  bool FSI = true;
  bool FDefaultsInUse = true;
  float FFaultCurrent = 0, FArcingCurrent = 0, FEnergyJoules = 0, FEnergyCal = 0;
  int FHazardRiskCategory = 0;
  std::array<float, 4> FDistanceMm{}, FDistanceInches{};
  std::array<int, FilterCount> FColours{};
  std::array<bool, FilterCount> FOn{};
  std::array<bool, FilterCount> FExceeded{};
  std::array<QString, FilterCount> FNames;
};

// The options stored in the arc-flash study's set-up row: 41 bytes of EXTRADATA2.
class TArcFlashFilterOptions_Main : public TArcFlashFilterOptions {
public:
  static constexpr int StoredSize = 41;
  static constexpr int StoredFormat = 1;

  // Reads the stored thresholds of the current row; an empty blob, or one of another format,
  // changes nothing.
  virtual void Load(TDataSet &ADataSet);
  // Writes them into the current row, sets CONTROL to 1 and posts it.
  virtual void Save(TTable &ATable) const;

  // The stored form alone, for the row and for tests.
  QByteArray ToBlob() const;
  bool FromBlob(const QByteArray &ABlob);
};
