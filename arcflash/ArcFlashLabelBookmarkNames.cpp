#include "arcflash/ArcFlashLabelBookmarkNames.h"

TArcFlashLabelBookmarkNames::TArcFlashLabelBookmarkNames(int AEdition) {
  const bool first = AEdition < 2;
  *this << QStringLiteral("CompanyName") << QStringLiteral("ProductName") << QStringLiteral("StudyName")
        << QStringLiteral("UserFullName") << QStringLiteral("StudyRunDate") << QStringLiteral("LabelPrintDate")
        << QStringLiteral("IncidentEnergyAtBoundaryDistanceJoules")
        << QStringLiteral("IncidentEnergyAtBoundaryDistanceCalories") << QStringLiteral("EquipmentId")
        << QStringLiteral("EquipmentDesc") << QStringLiteral("EquipmentType") << QStringLiteral("WorkingDistance")
        << QStringLiteral("WorkingDistanceImperial") << QStringLiteral("Grounding") << QStringLiteral("Gap")
        << QStringLiteral("GapImperial") << QStringLiteral("ShockHazardVoltage")
        << QStringLiteral("ShockHazardVoltageWithExplanation") << QStringLiteral("ShockHazardGloveClass")
        << QStringLiteral("LimitedApproachBoundary") << QStringLiteral("LimitedApproachBoundaryImperial")
        << QStringLiteral("RestrictedApproachBoundary") << QStringLiteral("RestrictedApproachBoundaryImperial");
  if (first)
    *this << QStringLiteral("ProhibitedApproachBoundary") << QStringLiteral("ProhibitedApproachBoundaryImperial");
  *this << QStringLiteral("BoltedFaultCurrent") << QStringLiteral("ArcingCurrent")
        << QStringLiteral("ReducedArcingCurrent") << QStringLiteral("IncidentEnergyJoules")
        << QStringLiteral("IncidentEnergyCalories") << QStringLiteral("FlashProtectionBoundary")
        << QStringLiteral("FlashProtectionBoundaryImperial");
  if (first)
    *this << QStringLiteral("HazardRiskCategory");
  *this << QStringLiteral("PPEClothingDescription");
  if (first)
    for (int n = 0; n <= 4; ++n)
      for (const char *kind : {"SimpleMetric", "SimpleImperial", "DetailedMetric", "DetailedImperial"})
        *this << QStringLiteral("HRC%1WorkingDistance%2").arg(n).arg(QLatin1String(kind));
  *this << QStringLiteral("Headline1") << QStringLiteral("Headline2") << QStringLiteral("Headline3");
}

TArcFlashLabelBookmarkNames_Main::TArcFlashLabelBookmarkNames_Main(int AEdition) : TArcFlashLabelBookmarkNames(AEdition) {
  insert(2, QStringLiteral("NetworkName"));
  insert(3, QStringLiteral("DataStateName"));
  insert(5, QStringLiteral("UserShortName"));
}
