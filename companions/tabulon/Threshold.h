#pragma once

#include "components/foundation/ColourConversions.h"

#include <QString>

// One highlighting rule of a results table: cells of the result named by the key that meet
// the condition against the value take the colour.
class TThreshold {
public:
  TThreshold(const QString &AKey, const QString &ADescription, const QString &ACondition, double AValue,
             TColor AColour);
  // Note the argument order, which differs from the constructor's.
  void Update(const QString &AKey, const QString &ADescription, TColor AColour, double AValue,
              const QString &ACondition);
  // Whether the value meets the rule. The condition ("Greater Than", "Less Than", "Equal",
  // "Not Equal") is read without regard to case; any other text is never met. A value that
  // cannot be ordered (NaN) is neither greater nor less than the threshold.
  bool Compare(double ACompareToValue) const;

  const QString &Key() const { return fKey; }
  const QString &Description() const { return fDescription; }
  double ThresValue() const { return fValue; }
  void SetThresValue(double AValue) { fValue = AValue; }
  const QString &Condition() const { return fCondition; }
  void SetCondition(const QString &ACondition) { fCondition = ACondition; }
  TColor Color() const { return fColor; }
  void SetColor(TColor AColor) { fColor = AColor; }

private:
  QString fKey;
  QString fDescription;
  QString fCondition;
  double fValue = 0;
  TColor fColor = clBlue;
};
