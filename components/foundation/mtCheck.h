#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <vector>

// Raised by a failed value test; the message names the value, shows the numbers involved
// and says which rule was broken.
KAVRO_EXCEPTION(EmtCheckFailed, Exception)

// Tests of a value against a limit, a range, a list or a flag. A passing test does
// nothing; a failing one raises EmtCheckFailed with a message such as
//   "T1 : Tap (7) failed test: Must be between or equal to (1) and (5)"
// (context, value name and value, rule with its limits). Any name may be empty. Reals are
// compared with the tolerant equality of FloatsEqual where a rule allows equality.
class TmtCheck {
public:
  TmtCheck() = delete;

  static void MustBeEqualInt(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName,
                             const QString &AContext);
  static void MustBeEqualFloat(double AValue, double ALimit, const QString &AValueName, const QString &ALimitName,
                               const QString &AContext, double ATolerance);
  static void MustNotEqualInt(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName,
                              const QString &AContext);
  // An empty list lets every value pass.
  static void MustBeOneOf(int AValue, const std::vector<int> &AList, const QString &AValueName);
  static void MustBeBetweenInt(int AValue, int ALower, int AUpper, const QString &AValueName,
                               const QString &ALowerName, const QString &AUpperName, const QString &AContext);
  static void MustBeBetweenFloat(double AValue, double ALower, double AUpper, const QString &AValueName,
                                 const QString &ALowerName, const QString &AUpperName, const QString &AContext);
  static void MustBeStrictlyBetweenFloat(double AValue, double ALower, double AUpper, const QString &AValueName,
                                         const QString &ALowerName, const QString &AUpperName,
                                         const QString &AContext);
  static void MustBeGreaterInt(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName,
                               const QString &AContext);
  static void MustBeGreaterFloat(double AValue, double ALimit, const QString &AValueName,
                                 const QString &ALimitName, const QString &AContext);
  static void MustBeAtLeastInt(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName,
                               const QString &AContext);
  static void MustBeAtLeastFloat(double AValue, double ALimit, const QString &AValueName,
                                 const QString &ALimitName, const QString &AContext);
  static void MustBeAtMostInt(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName,
                              const QString &AContext);
  static void MustBeAtMostFloat(double AValue, double ALimit, const QString &AValueName,
                                const QString &ALimitName, const QString &AContext);
  // The message replaces the rule text when it is not empty.
  static void MustBeTrue(bool AFlag, const QString &AValueName, const QString &AMessage);
  static void MustBeFalse(bool AFlag, const QString &AValueName, const QString &AMessage);
};
