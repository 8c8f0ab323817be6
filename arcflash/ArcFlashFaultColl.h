#pragma once

#include "arcflash/ArcFlashFault.h"

#include <memory>
#include <vector>

KAVRO_EXCEPTION(EArcFlashFaultColl, Exception)

// The fault locations of one arc-flash study with the study-wide settings the
// calculations need, sorted by busbar ID with a plain case-sensitive comparison.
class TArcFlashFaultColl {
public:
  TArcFlashFaultColl();
  virtual ~TArcFlashFaultColl();
  TArcFlashFaultColl(const TArcFlashFaultColl &) = delete;
  TArcFlashFaultColl &operator=(const TArcFlashFaultColl &) = delete;

  int Count() const { return static_cast<int>(FFaults.size()); }
  TArcFlashFault &GetItem(int AIndex) const;
  void CheckItemIndex(int AIndex) const;
  virtual void Clear();
  virtual void Delete(int AIndex);
  // Puts the fault at its place; false (and the fault freed) when its busbar ID is listed.
  bool Insert(std::unique_ptr<TArcFlashFault> AFault);
  // Inserts many at once, in one merge: as many Inserts in the order given would, a fault
  // whose busbar ID is listed or came earlier in the list left out (and freed). Says which
  // went in, by the faults' places in the list given.
  std::vector<char> InsertMany(std::vector<std::unique_ptr<TArcFlashFault>> AFaults);
  // The index of the busbar ID, or -1.
  int IndexOf(const QString &ABusbarID) const;

  void SetBoundaryEnergyJoules(double AJoules);
  void SetBoundaryEnergyCal(double ACalories);
  const TArcFlashEnergy &BoundaryEnergy() const { return FBoundaryEnergy; }
  const TArcFlashDisplayValue &DisplayBoundaryEnergy() const { return FDisplayBoundaryEnergy; }
  void SetMaxClearanceTime(double ASeconds);
  double MaxClearanceTime() const { return FMaxClearanceTime; }
  const QString &MaxClearanceTimeText() const { return FMaxClearanceTimeText; }
  bool EmployMaxClearanceTime() const { return FEmployMaxClearanceTime; }
  void SetEmployMaxClearanceTime(bool AValue) { FEmployMaxClearanceTime = AValue; }
  bool AnyTimeCapped() const { return FAnyTimeCapped; }
  void SetAnyTimeCapped(bool AValue) { FAnyTimeCapped = AValue; }
  double NetworkFrequency() const { return FNetworkFrequency; }
  const QString &NetworkFrequencyText() const { return FNetworkFrequencyText; }
  void SetNetworkFrequency(double AHz);
  bool Imperial() const { return FImperial; }
  void SetDisplayUnits(bool AImperial);
  int Edition() const { return FEdition; }
  void SetEdition(int AEdition) { FEdition = AEdition; }
  const QString &StudyNotes() const { return FStudyNotes; }

protected:
  std::vector<std::unique_ptr<TArcFlashFault>> &Faults() { return FFaults; }

private:
  std::vector<std::unique_ptr<TArcFlashFault>> FFaults;
  TArcFlashEnergy FBoundaryEnergy{};
  TArcFlashDisplayValue FDisplayBoundaryEnergy;
  double FMaxClearanceTime = 0;
  QString FMaxClearanceTimeText;
  bool FEmployMaxClearanceTime = false;
  bool FAnyTimeCapped = false;
  double FNetworkFrequency = 0;
  QString FNetworkFrequencyText;
  bool FImperial = false;
  QString FStudyNotes;
  int FEdition = 3;
};

// The energy texts in both systems from J/cm², 1 decimal.
TArcFlashEnergy MakeArcFlashEnergy(double AJoules);
// A fixed-point text of 7 significant digits with the decimals.
QString ArcFlashFixedText(double AValue, int ADecimals);
