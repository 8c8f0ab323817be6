#include "companions/tabulon/Threshold.h"

namespace {

struct TThresholdCondition {
  const char *Name;
  bool (*Met)(double AValue, double AThreshold);
};

const TThresholdCondition ThresholdConditions[] = {
    {"Greater Than", [](double v, double t) { return v > t; }},
    {"Less Than", [](double v, double t) { return v < t; }},
    {"Equal", [](double v, double t) { return v == t; }},
    {"Not Equal", [](double v, double t) { return v != t; }},
};

} // namespace

TThreshold::TThreshold(const QString &AKey, const QString &ADescription, const QString &ACondition, double AValue,
                       TColor AColour)
    : fKey(AKey), fDescription(ADescription), fCondition(ACondition), fValue(AValue), fColor(AColour) {}

void TThreshold::Update(const QString &AKey, const QString &ADescription, TColor AColour, double AValue,
                        const QString &ACondition) {
  fKey = AKey;
  fDescription = ADescription;
  fColor = AColour;
  fValue = AValue;
  fCondition = ACondition;
}

bool TThreshold::Compare(double ACompareToValue) const {
  for (const TThresholdCondition &condition : ThresholdConditions)
    if (fCondition.compare(QLatin1String(condition.Name), Qt::CaseInsensitive) == 0)
      return condition.Met(ACompareToValue, fValue);
  return false;
}
