#include "arcflash/common/ArcFlashTypical.h"

#include "arcflash/common/ArcFlashRoutines.h"
#include "components/foundation/mtCheck.h"
#include "foundation/Utils.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// What an entered gap must be in a band: the bounds of a range, or one value where
// Lower equals Upper.
struct TGapRule {
  double Lower, Upper;
};
constexpr TGapRule GapRules[3][4] = {
    {{13, 40}, {13, 13}, {32, 32}, {25, 25}},
    {{102, 102}, {13, 13}, {13, 102}, {102, 102}},
    {{13, 153}, {13, 13}, {153, 153}, {153, 153}}};

double InchesToTwoDecimals(double mm) { return std::nearbyint(ConvertMmInches(true, mm) * 100) / 100; }

TArcFlashCheck Checked(const std::function<void()> &test) {
  try {
    test();
  } catch (const EmtCheckFailed &e) {
    return {false, e.Message()};
  }
  return {};
}

const QString GapName = QStringLiteral("Gap Between Conductors");

} // namespace

TArcFlashCheck CheckEquipmentTypeVoltage(int equipmentType, const QString &productName, double kV) {
  if (kV > 1 && (equipmentType == 3 || equipmentType == 4))
    return {false, QStringLiteral("The rated kV must be less than or equal to 1kV for an equipment type of ") +
                       GetMessageLookupText(equipmentType, productName)};
  return {};
}

TArcFlashCheck CheckConductorGap(bool imperial, int equipmentType, double kV, double gap) {
  if (!HasTypicalGap(equipmentType, kV))
    return {};
  const TGapRule rule = GapRules[GapBand(kV)][GapColumn(equipmentType)];
  return Checked([&] {
    if (rule.Lower != rule.Upper) {
      const double lower = imperial ? InchesToTwoDecimals(rule.Lower) : rule.Lower;
      const double upper = imperial ? InchesToTwoDecimals(rule.Upper) : rule.Upper;
      TmtCheck::MustBeBetweenFloat(gap, lower, upper, GapName, QString(), QString(), QString());
    } else if (imperial) {
      TmtCheck::MustBeEqualFloat(gap, ConvertMmInches(true, rule.Lower), GapName, QString(), QString(), 0.005);
    } else {
      TmtCheck::MustBeEqualFloat(gap, rule.Lower, GapName, QString(), QString(), 0);
    }
  });
}

TArcFlashCheck CheckWorkingDistance(bool, double distance) {
  return Checked(
      [&] { TmtCheck::MustBeGreaterFloat(distance, 0, QStringLiteral("Working distance"), QString(), QString()); });
}

namespace {

constexpr double NS = ApproachNotSpecified;
constexpr double AC = ApproachAvoidContact;
constexpr double Below = -std::numeric_limits<double>::infinity();
constexpr TApproachBand ApproachBands[] = {
    {Below, 0.05, NS, NS, NS, NS},    {Below, 0.3, 120, 42, AC, AC},    {Below, 0.75, 120, 42, 12, 1},
    {Below, 15, 120, 60, 26, 7},      {Below, 36, 120, 72, 31, 10},     {Below, 46, 120, 96, 33, 17},
    {Below, 72.5, 120, 96, 39, 26},   {Below, 121, 128, 96, 40, 33},    {138, 145, 132, 120, 46, 40},
    {161, 169, 140, 140, 51, 45},     {230, 242, 156, 156, 68, 62},     {345, 362, 184, 184, 110, 104},
    {500, 550, 228, 228, 142, 136},   {765, 800, 285, 285, 191, 185}};
constexpr TApproachBand Unspecified = {0, 0, NS, NS, NS, NS};

QString ApproachText(double inches, bool imperial) {
  if (inches == ApproachNotSpecified)
    return QStringLiteral("Not specified");
  if (inches == ApproachAvoidContact)
    return QStringLiteral("Avoid contact");
  return imperial ? FormatArcFlashDistance(2, false, false, inches, true, false)
                  : FormatArcFlashDistance(1, true, false, inches * InchesToMm, true, false);
}

} // namespace

const TApproachBand &ApproachBandOf(double kV) {
  for (const TApproachBand &b : ApproachBands)
    if ((b.Lower == Below || FloatGreaterOrEqual(kV, b.Lower)) && FloatLessOrEqual(kV, b.Upper))
      return b;
  return Unspecified;
}

TArcFlashApproachBoundaries GetArcFlashApproachBoundaries(double kV, bool imperial) {
  const TApproachBand &band = ApproachBandOf(kV);
  return {ApproachText(band.Moveable, imperial), ApproachText(band.Fixed, imperial),
          ApproachText(band.Restricted, imperial), ApproachText(band.Prohibited, imperial)};
}
