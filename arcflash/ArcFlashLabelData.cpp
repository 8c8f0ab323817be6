#include "arcflash/ArcFlashLabelData.h"

#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/ArcFlashLabelBookmarkNames.h"
#include "arcflash/common/ArcFlashRoutines.h"
#include "foundation/Utils.h"

#include <QHash>

#include <functional>

namespace {

using TValueOf = std::function<QString(const TArcFlashFault &, const TArcFlashLabelSource &)>;

// The value of each field by its name; the category levels' fields are made apart.
const QHash<QString, TValueOf> &LabelFields() {
  static const QHash<QString, TValueOf> fields = {
      {"CompanyName", [](const TArcFlashFault &, const TArcFlashLabelSource &) { return QStringLiteral("Quarnel"); }},
      {"ProductName", [](const TArcFlashFault &, const TArcFlashLabelSource &) { return QStringLiteral("KAVRO"); }},
      {"NetworkName", [](const TArcFlashFault &, const TArcFlashLabelSource &s) { return s.NetworkName; }},
      {"DataStateName", [](const TArcFlashFault &, const TArcFlashLabelSource &s) { return s.StateName; }},
      {"StudyName", [](const TArcFlashFault &, const TArcFlashLabelSource &s) { return s.StudyName; }},
      {"UserShortName", [](const TArcFlashFault &, const TArcFlashLabelSource &s) { return s.UserShortName; }},
      {"UserFullName", [](const TArcFlashFault &, const TArcFlashLabelSource &s) { return s.UserFullName; }},
      {"StudyRunDate", [](const TArcFlashFault &, const TArcFlashLabelSource &s) { return s.StudyRunDate; }},
      {"LabelPrintDate", [](const TArcFlashFault &, const TArcFlashLabelSource &s) { return s.LabelPrintDate; }},
      {"IncidentEnergyAtBoundaryDistanceJoules",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.Owner().BoundaryEnergy().JTextUnit; }},
      {"IncidentEnergyAtBoundaryDistanceCalories",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.Owner().BoundaryEnergy().CalTextUnit; }},
      {"EquipmentId", [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.BusbarID(); }},
      {"EquipmentDesc", [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.Description(); }},
      {"EquipmentType", [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.EquipmentTypeText(); }},
      {"WorkingDistance",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.WorkingDistance().MmTextUnit; }},
      {"WorkingDistanceImperial",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.WorkingDistance().InchTextUnit; }},
      {"Grounding", [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.GroundingText(); }},
      {"Gap", [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.Gap().MmTextUnit; }},
      {"GapImperial", [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.Gap().InchTextUnit; }},
      {"ShockHazardVoltage",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.RatedKVText() + QStringLiteral(" kV"); }},
      {"ShockHazardVoltageWithExplanation",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.VoltageClassText(); }},
      {"ShockHazardGloveClass", [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.GloveClassText(); }},
      {"LimitedApproachBoundary",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.LimitedMmTextExplained(); }},
      {"LimitedApproachBoundaryImperial",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.LimitedInchTextExplained(); }},
      {"RestrictedApproachBoundary",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.Restricted().MmTextUnit; }},
      {"RestrictedApproachBoundaryImperial",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.Restricted().InchTextUnit; }},
      {"ProhibitedApproachBoundary",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.Prohibited().MmTextUnit; }},
      {"ProhibitedApproachBoundaryImperial",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.Prohibited().InchTextUnit; }},
      {"BoltedFaultCurrent",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.BoltedResult().FaultCurrentTextUnit; }},
      {"ArcingCurrent",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.ArcingResult().FaultCurrentTextUnit; }},
      {"ReducedArcingCurrent",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.ReducedArcingResult().FaultCurrentTextUnit; }},
      {"IncidentEnergyJoules",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.IncidentEnergy().JTextUnit; }},
      {"IncidentEnergyCalories",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.IncidentEnergy().CalTextUnit; }},
      {"FlashProtectionBoundary",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.ArcFlashBoundary().MmTextUnit; }},
      {"FlashProtectionBoundaryImperial",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.ArcFlashBoundary().InchTextUnit; }},
      {"HazardRiskCategory", [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.CategoryText(); }},
      {"PPEClothingDescription",
       [](const TArcFlashFault &f, const TArcFlashLabelSource &) { return f.PPEDescription(); }},
  };
  return fields;
}

// "HRC<n>WorkingDistance<kind>" and "Headline<n>"; empty for a name of neither form.
QString NumberedField(const QString &AName, const TArcFlashFault &AFault, const TArcFlashLabelSource &ASource) {
  if (AName.startsWith(QLatin1String("Headline")))
    return GetHazardLabelText(AName.mid(8).toInt(), AFault.Category(), ASource.LabelFormat, AFault.Owner().Edition());
  if (!AName.startsWith(QLatin1String("HRC")))
    return {};
  const TArcFlashHRCWorkingDistance &level = AFault.Levels().GetItem(AName.mid(3, 1).toInt());
  const QString kind = AName.mid(int(qstrlen("HRC0WorkingDistance")));
  const std::pair<const char *, const QString *> kinds[] = {{"SimpleMetric", &level.SimpleMetric},
                                                            {"SimpleImperial", &level.SimpleImperial},
                                                            {"DetailedMetric", &level.DetailedMetric},
                                                            {"DetailedImperial", &level.DetailedImperial}};
  for (const auto &k : kinds)
    if (kind == QLatin1String(k.first))
      return *k.second;
  return {};
}

} // namespace

QStringList ArcFlashLabelValues(const TArcFlashFault &AFault, const TArcFlashLabelSource &ASource) {
  QStringList values;
  for (const QString &name : TArcFlashLabelBookmarkNames_Main(AFault.Owner().Edition())) {
    const auto field = LabelFields().constFind(name);
    values << (field != LabelFields().constEnd() ? (*field)(AFault, ASource) : NumberedField(name, AFault, ASource));
  }
  return values;
}

QStringList ArcFlashLabelDataLines(const TArcFlashFaultColl &AFaults, const TArcFlashLabelSource &ASource,
                                   QChar ASeparator) {
  QStringList lines{TArcFlashLabelBookmarkNames_Main(AFaults.Edition()).join(ASeparator)};
  for (int i = 0; i < AFaults.Count(); ++i) {
    QStringList fields;
    for (const QString &value : ArcFlashLabelValues(AFaults.GetItem(i), ASource))
      fields << DoubleQuoteStr(value.trimmed());
    lines << fields.join(ASeparator);
  }
  return lines;
}
