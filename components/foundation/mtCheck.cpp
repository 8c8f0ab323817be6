/*
 * Tests values against limits and raises EmtCheckFailed when a rule is broken. The test methods
 * share one path: a comparison, then Int or Real to format the name and number, then Fail to join
 * context, value and rule into the message and throw. Texts are built only after a test has
 * failed, so a passing check costs little more than its comparison.
 */
#include "components/foundation/mtCheck.h"

#include "foundation/Utils.h"

#include <algorithm>

namespace {

// A number with its name: "Tap (7)", or "(7)" without a name.
QString Shown(const QString &AName, const QString &ANumber) {
  const QString number = QLatin1Char('(') + ANumber + QLatin1Char(')');
  return AName.isEmpty() ? number : AName + QLatin1Char(' ') + number;
}

QString Int(const QString &AName, int AValue) { return Shown(AName, QString::number(AValue)); }

QString Real(const QString &AName, double AValue) { return Shown(AName, FloatToGeneral5(AValue)); }

// Does not return. An empty context drops the leading "context : " part. An empty value part can
// come only from the flag tests, as Int and Real give at least the number in brackets; "Unnamed
// Value" then takes its place.
[[noreturn]] void Fail(const QString &AContext, const QString &AValuePart, const QString &ARule) {
  QString message;
  if (!AContext.isEmpty())
    message = AContext + QStringLiteral(" : ");
  message += AValuePart.isEmpty() ? QStringLiteral("Unnamed Value") : AValuePart;
  throw EmtCheckFailed(message + QStringLiteral(" failed test: ") + ARule);
}

// The equality used by the inclusive real tests, with 0 passed as the tolerance; MustBeEqualFloat
// lets its caller choose one instead.
bool Equal(double AValue, double ALimit) { return FloatsEqual(AValue, ALimit, 0); }

QString Between(const QString &ALower, const QString &AUpper) {
  return QStringLiteral("Must be between or equal to ") + ALower + QStringLiteral(" and ") + AUpper;
}

} // namespace

// Exact comparison. A value Tap of 7 against an unnamed limit 5 gives "Tap (7) failed test: Must
// be Equal to (5)", preceded by the context if there is one.
void TmtCheck::MustBeEqualInt(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName,
                              const QString &AContext) {
  if (AValue != ALimit)
    Fail(AContext, Int(AValueName, AValue), QStringLiteral("Must be Equal to ") + Int(ALimitName, ALimit));
}

// ATolerance goes straight to FloatsEqual. The message does not mention it, and shows numbers as
// formatted by FloatToGeneral5.
void TmtCheck::MustBeEqualFloat(double AValue, double ALimit, const QString &AValueName, const QString &ALimitName,
                                const QString &AContext, double ATolerance) {
  if (!FloatsEqual(AValue, ALimit, ATolerance))
    Fail(AContext, Real(AValueName, AValue), QStringLiteral("Must be Equal to ") + Real(ALimitName, ALimit));
}

void TmtCheck::MustNotEqualInt(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName,
                               const QString &AContext) {
  if (AValue == ALimit)
    Fail(AContext, Int(AValueName, AValue), QStringLiteral("Must not be Equal to ") + Int(ALimitName, ALimit));
}

// Takes no context. For Tap = 7 and the list 1, 2, 5 the message ends "Must be equal to one of the
// following values 1, 2, 5", in list order with duplicates kept.
void TmtCheck::MustBeOneOf(int AValue, const std::vector<int> &AList, const QString &AValueName) {
  if (AList.empty() || std::find(AList.begin(), AList.end(), AValue) != AList.end())
    return;
  QStringList values;
  for (int v : AList)
    values << QString::number(v);
  Fail(QString(), Int(AValueName, AValue),
       QStringLiteral("Must be equal to one of the following values ") + values.join(QStringLiteral(", ")));
}

// Both limits are allowed values. They are not put in order: with a lower limit above the upper
// one, every value fails.
void TmtCheck::MustBeBetweenInt(int AValue, int ALower, int AUpper, const QString &AValueName,
                                const QString &ALowerName, const QString &AUpperName, const QString &AContext) {
  if (AValue < ALower || AValue > AUpper)
    Fail(AContext, Int(AValueName, AValue), Between(Int(ALowerName, ALower), Int(AUpperName, AUpper)));
}

// Each side passes by plain comparison or by tolerant equality, so a value that rounding has put
// just beyond a limit can still count as on it.
void TmtCheck::MustBeBetweenFloat(double AValue, double ALower, double AUpper, const QString &AValueName,
                                  const QString &ALowerName, const QString &AUpperName, const QString &AContext) {
  const bool aboveLower = AValue > ALower || Equal(AValue, ALower);
  const bool belowUpper = AValue < AUpper || Equal(AValue, AUpper);
  if (!aboveLower || !belowUpper)
    Fail(AContext, Real(AValueName, AValue), Between(Real(ALowerName, ALower), Real(AUpperName, AUpper)));
}

void TmtCheck::MustBeStrictlyBetweenFloat(double AValue, double ALower, double AUpper, const QString &AValueName,
                                          const QString &ALowerName, const QString &AUpperName,
                                          const QString &AContext) {
  // No tolerance here: a value equal to a limit fails. The condition is written as a negated pass,
  // so NaN, for which both comparisons are false, fails too.
  if (!(AValue > ALower && AValue < AUpper))
    Fail(AContext, Real(AValueName, AValue),
         QStringLiteral("Must be between ") + Real(ALowerName, ALower) + QStringLiteral(" and ") +
             Real(AUpperName, AUpper));
}

void TmtCheck::MustBeGreaterInt(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName,
                                const QString &AContext) {
  // The limit itself fails: 5 against 5 raises, 6 passes.
  if (AValue <= ALimit)
    Fail(AContext, Int(AValueName, AValue), QStringLiteral("Must be greater than ") + Int(ALimitName, ALimit));
}

void TmtCheck::MustBeGreaterFloat(double AValue, double ALimit, const QString &AValueName,
                                  const QString &ALimitName, const QString &AContext) {
  // Not the same as AValue <= ALimit: NaN makes that false and would slip through, while this form
  // rejects it.
  if (!(AValue > ALimit))
    Fail(AContext, Real(AValueName, AValue), QStringLiteral("Must be greater than ") + Real(ALimitName, ALimit));
}

void TmtCheck::MustBeAtLeastInt(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName,
                                const QString &AContext) {
  // The limit itself passes, unlike in MustBeGreaterInt.
  if (AValue < ALimit)
    Fail(AContext, Int(AValueName, AValue),
         QStringLiteral("Must be greater than or equal to ") + Int(ALimitName, ALimit));
}

void TmtCheck::MustBeAtLeastFloat(double AValue, double ALimit, const QString &AValueName,
                                  const QString &ALimitName, const QString &AContext) {
  // Tolerant equality widens the limit slightly downwards, in line with the lower side of
  // MustBeBetweenFloat.
  if (!(AValue > ALimit || Equal(AValue, ALimit)))
    Fail(AContext, Real(AValueName, AValue),
         QStringLiteral("Must be greater than or equal to ") + Real(ALimitName, ALimit));
}

void TmtCheck::MustBeAtMostInt(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName,
                               const QString &AContext) {
  if (AValue > ALimit)
    Fail(AContext, Int(AValueName, AValue),
         QStringLiteral("Must be less than or equal to ") + Int(ALimitName, ALimit));
}

void TmtCheck::MustBeAtMostFloat(double AValue, double ALimit, const QString &AValueName,
                                 const QString &ALimitName, const QString &AContext) {
  // Mirrors MustBeAtLeastFloat, with the tolerance reaching slightly above the limit.
  if (!(AValue < ALimit || Equal(AValue, ALimit)))
    Fail(AContext, Real(AValueName, AValue),
         QStringLiteral("Must be less than or equal to ") + Real(ALimitName, ALimit));
}

// There is no number to show, so the name stands alone. With an empty name and message, a false
// flag gives "Unnamed Value failed test: Must be True".
void TmtCheck::MustBeTrue(bool AFlag, const QString &AValueName, const QString &AMessage) {
  if (!AFlag)
    Fail(QString(), AValueName, AMessage.isEmpty() ? QStringLiteral("Must be True") : AMessage);
}

// The counterpart of MustBeTrue: a set flag raises, and AMessage takes the place of "Must be
// False" when given.
void TmtCheck::MustBeFalse(bool AFlag, const QString &AValueName, const QString &AMessage) {
  if (AFlag)
    Fail(QString(), AValueName, AMessage.isEmpty() ? QStringLiteral("Must be False") : AMessage);
}
