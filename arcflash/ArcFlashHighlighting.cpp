#include "arcflash/ArcFlashHighlighting.h"

#include "arcflash/ArcFlashFault.h"
#include "arcflash/ArcFlashFilterOptions.h"
#include "components/FormStatePersist.h"
#include "components/foundation/ColourConversions.h"

#include <QWidget>

namespace {

using TOptions = TArcFlashFilterOptions;

// The shipped colours, red, green and blue, criterion 0 to 7.
constexpr std::array<std::array<int, 3>, 8> DefaultColours = {{{0xFF, 0xC5, 0xC5},
                                                               {0xC1, 0xC1, 0xFF},
                                                               {0xFF, 0xBF, 0xFF},
                                                               {0xD0, 0xB4, 0xAE},
                                                               {0xD3, 0xFF, 0x8D},
                                                               {0xFF, 0xDC, 0xA8},
                                                               {0xC1, 0xFF, 0xFF},
                                                               {0xB8, 0xD6, 0xB1}}};

bool Off(float AThreshold) { return AThreshold == ArcFlashCriterionOff; }

bool Above(double AValue, float AThreshold) { return !Off(AThreshold) && AValue > AThreshold; }

// A distance criterion is off whichever unit the user cleared it in.
bool DistanceAbove(const QString &AMetricText, const TOptions &AOptions, TOptions::TCriterion ACriterion) {
  if (Off(AOptions.DistanceInches(ACriterion)))
    return false;
  return Above(ArcFlashDistanceTextMm(AMetricText), AOptions.DistanceMm(ACriterion));
}

bool EnergyAbove(const TArcFlashFault &AFault, const TOptions &AOptions) {
  if (Off(AOptions.IncidentEnergyJoules()) || Off(AOptions.IncidentEnergyCal()))
    return false;
  return AFault.DisplayIncidentEnergy().Value > AOptions.DisplayIncidentEnergy();
}

bool CategoryAbove(const TArcFlashFault &AFault, const TOptions &AOptions) {
  if (AOptions.HazardRiskCategory() == int(ArcFlashCriterionOff))
    return false;
  const QChar category = AFault.Category();
  return category == QLatin1Char('X') || category.digitValue() > AOptions.HazardRiskCategory();
}

// A colour as the form state file keeps it: a colour name, a "$" hexadecimal value or a number.
bool ReadColour(const QString &AText, int &AColour) {
  const QString text = AText.trimmed();
  if (IdentToColour(text, AColour))
    return true;
  bool ok = false;
  const int value = text.startsWith(QLatin1Char('$')) ? text.mid(1).toInt(&ok, 16) : text.toInt(&ok, 0);
  if (ok)
    AColour = value;
  return ok;
}

} // namespace

double ArcFlashDistanceTextMm(const QString &AText) {
  const qsizetype blank = AText.indexOf(QLatin1Char(' '));
  if (blank < 0)
    return 0;
  bool ok = false;
  const double value = AText.left(blank).trimmed().toDouble(&ok);
  if (!ok)
    return 0;
  const bool metres = AText.contains(QLatin1Char('m')) && !AText.contains(QLatin1String("mm"));
  return metres ? value * 1000 : value;
}

std::array<bool, 8> ArcFlashExceededCriteria(const TArcFlashFault &AFault, const TOptions &AOptions, int AEdition) {
  const bool first = AEdition < 2;
  return {Above(AFault.BoltedResult().FaultCurrent, AOptions.FaultCurrent()),
          Above(AFault.ArcingResult().FaultCurrent, AOptions.ArcingCurrent()),
          EnergyAbove(AFault, AOptions),
          first && CategoryAbove(AFault, AOptions),
          DistanceAbove(AFault.ArcFlashBoundary().MmTextUnit, AOptions, TOptions::crArcFlashBoundary),
          DistanceAbove(AFault.Limited().MmTextUnit, AOptions, TOptions::crLimitedBoundary),
          DistanceAbove(AFault.Restricted().MmTextUnit, AOptions, TOptions::crRestrictedBoundary),
          first && DistanceAbove(AFault.Prohibited().MmTextUnit, AOptions, TOptions::crProhibitedBoundary)};
}

int ArcFlashDefaultHighlightingColour(int ACriterion) {
  TOptions::CheckIndex(ACriterion);
  const std::array<int, 3> &rgb = DefaultColours[size_t(ACriterion)];
  return rgb[0] | rgb[1] << 8 | rgb[2] << 16;
}

void RestoreArcFlashHighlightingColours(TOptions &AOptions) {
  QWidget owner;
  TFormStatePersist state(&owner);
  state.SectionName = QStringLiteral("ArcFlashHighlightingColours");
  state.AutoSaveRestore = false;
  state.Loaded();
  for (int k = 0; k < TOptions::FilterCount; ++k) {
    int colour = ArcFlashDefaultHighlightingColour(k);
    ReadColour(state.ReadValue(QStringLiteral("AF_Colour%1").arg(k), QString()), colour);
    AOptions.SetColour(k, colour);
  }
}
