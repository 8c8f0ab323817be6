/*
 * Keeps fault objects in a vector sorted by busbar ID, next to study-wide values whose display
 * texts are rebuilt when the value is set. Lookups and single insertions find their place by
 * binary search, so the ID order has to survive any change to the vector; InsertMany preserves it
 * by merging. The boundary energy and the unit system both pass through SetDisplayUnits, which
 * also hands the units to the faults listed at that moment. Insertion does not, so a fault needs
 * its units set before it is added.
 */
#include "arcflash/ArcFlashFaultColl.h"

#include "arcflash/common/ArcFlashCommonMessages.h"
#include "arcflash/common/ArcFlashRoutines.h"
#include "foundation/Utils.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

TArcFlashEnergy MakeArcFlashEnergy(double AJoules) {
  TArcFlashEnergy e{AJoules, MissingRealValue, {}, {}, {}, {}, {}};
  // A missing energy leaves with its texts empty, so neither a number nor a unit is ever formatted
  // from the marker value.
  if (FloatsEqual(AJoules, MissingRealValue, 0))
    return e;
  e.Calories = AJoules * JoulesToCalories;
  e.JText = ArcFlashFixedText(AJoules, 1);
  e.JTextUnit = e.JText + QLatin1Char(' ') + GetArcFlashCommonMessage(1, 14);
  e.CalText = ArcFlashFixedText(e.Calories, 1);
  e.CalTextUnit = e.CalText + QLatin1Char(' ') + GetArcFlashCommonMessage(1, 15);
  e.Combined = e.JTextUnit + QStringLiteral(" (") + e.CalTextUnit + QLatin1Char(')');
  return e;
}

// With 1 decimal, 1234567.89 first becomes 1234568 and then reads 1234568.0: digits past the
// seventh come out as zeros.
QString ArcFlashFixedText(double AValue, int ADecimals) {
  // Rounded to 7 significant digits first, as a single holds them.
  const double rounded = QByteArray::number(AValue, 'g', 7).toDouble();
  // QString::number writes a period whatever the locale, so the separator is swapped in
  // afterwards.
  return QString::number(rounded, 'f', ADecimals).replace(QLatin1Char('.'), DecimalSeparator());
}

// Goes through the setter so that the text is filled along with the number.
TArcFlashFaultColl::TArcFlashFaultColl() { SetMaxClearanceTime(2.0); }

TArcFlashFaultColl::~TArcFlashFaultColl() = default;

void TArcFlashFaultColl::CheckItemIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw EArcFlashFaultColl(QStringLiteral("TArcFlashFaultColl.CheckItemIndex: invalid item index [%1].").arg(AIndex));
}

// The reference stays good while other faults are inserted, since the vector moves pointers and
// not the faults; deleting this fault or clearing the list ends it.
TArcFlashFault &TArcFlashFaultColl::GetItem(int AIndex) const {
  CheckItemIndex(AIndex);
  return *FFaults[AIndex];
}

void TArcFlashFaultColl::Clear() { FFaults.clear(); }

void TArcFlashFaultColl::Delete(int AIndex) {
  CheckItemIndex(AIndex);
  FFaults.erase(FFaults.begin() + AIndex);
}

namespace {
auto ByBusbarID() {
  return [](const std::unique_ptr<TArcFlashFault> &fault, const QString &id) { return fault->BusbarID() < id; };
}
} // namespace

// The search yields the first fault whose ID is not below the one sought, which may be a different
// busbar, hence the equality test.
int TArcFlashFaultColl::IndexOf(const QString &ABusbarID) const {
  const auto at = std::lower_bound(FFaults.begin(), FFaults.end(), ABusbarID, ByBusbarID());
  return at != FFaults.end() && (*at)->BusbarID() == ABusbarID ? static_cast<int>(at - FFaults.begin()) : -1;
}

bool TArcFlashFaultColl::Insert(std::unique_ptr<TArcFlashFault> AFault) {
  const auto at = std::lower_bound(FFaults.begin(), FFaults.end(), AFault->BusbarID(), ByBusbarID());
  if (at != FFaults.end() && (*at)->BusbarID() == AFault->BusbarID())
    return false;
  FFaults.insert(at, std::move(AFault));
  return true;
}

// With B and D listed and D, A, C, A given, the sorted order is A, A, C, D. The first A goes in,
// the second equals the last one merged, B moves over before C, and D meets the listed D. The list
// becomes A, B, C, D and the result is 0, 1, 1, 0.
std::vector<char> TArcFlashFaultColl::InsertMany(std::vector<std::unique_ptr<TArcFlashFault>> AFaults) {
  std::vector<char> kept(AFaults.size(), 0);
  std::vector<size_t> order(AFaults.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // Stable, so that of equal IDs the first given is the one met first.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return AFaults[a]->BusbarID() < AFaults[b]->BusbarID(); });
  std::vector<std::unique_ptr<TArcFlashFault>> merged;
  // Room for everything is taken before the first fault leaves FFaults, so the merge cannot run
  // out of memory halfway and lose listed faults.
  merged.reserve(FFaults.size() + AFaults.size());
  auto listed = FFaults.begin();
  for (const size_t k : order) {
    const QString &id = AFaults[k]->BusbarID();
    while (listed != FFaults.end() && (*listed)->BusbarID() < id)
      merged.push_back(std::move(*listed++));
    if ((listed != FFaults.end() && (*listed)->BusbarID() == id) ||
        (!merged.empty() && merged.back()->BusbarID() == id))
      continue;
    merged.push_back(std::move(AFaults[k]));
    kept[k] = 1;
  }
  std::move(listed, FFaults.end(), std::back_inserter(merged));
  FFaults = std::move(merged);
  return kept;
}

void TArcFlashFaultColl::SetBoundaryEnergyJoules(double AJoules) {
  FBoundaryEnergy = MakeArcFlashEnergy(AJoules);
  // The displayed energy is a copy, so it is refreshed here even though the units stay the same.
  SetDisplayUnits(FImperial);
}

void TArcFlashFaultColl::SetBoundaryEnergyCal(double ACalories) { SetBoundaryEnergyJoules(ACalories * CaloriesToJoules); }

void TArcFlashFaultColl::SetMaxClearanceTime(double ASeconds) {
  FMaxClearanceTime = ASeconds;
  FMaxClearanceTimeText = ArcFlashFixedText(ASeconds, 1);
}

void TArcFlashFaultColl::SetNetworkFrequency(double AHz) {
  FNetworkFrequency = AHz;
  FNetworkFrequencyText = ArcFlashFixedText(AHz, 1);
}

void TArcFlashFaultColl::SetDisplayUnits(bool AImperial) {
  FImperial = AImperial;
  FDisplayBoundaryEnergy = AImperial ? TArcFlashDisplayValue{FBoundaryEnergy.Calories, FBoundaryEnergy.CalText,
                                                             FBoundaryEnergy.CalTextUnit}
                                     : TArcFlashDisplayValue{FBoundaryEnergy.Joules, FBoundaryEnergy.JText,
                                                             FBoundaryEnergy.JTextUnit};
  for (const auto &fault : FFaults)
    fault->SetDisplayUnits(AImperial);
}
