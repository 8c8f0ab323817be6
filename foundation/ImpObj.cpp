#include "foundation/ImpObj.h"

#include "components/foundation/mtCheck.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"

namespace {

// Runs a read; a failure becomes an error line naming the field, and the neutral value.
template <typename Value, typename Read>
Value ReadOrNeutral(TImpObj &AObj, const QString &AFieldName, Value ANeutral, Read ARead) {
  try {
    return ARead();
  } catch (const Exception &e) {
    AObj.AddError(AFieldName + QStringLiteral(": ") + e.Message(), AObj.FieldError);
    return ANeutral;
  }
}

template <typename Test> void CheckOrAdd(TImpObj &AObj, Test ATest) {
  try {
    ATest();
  } catch (const EmtCheckFailed &e) {
    AObj.AddError(e.Message(), AObj.CheckError);
  }
}

const QString NoContext;

} // namespace

QString FormatLineError(int ALine, const QString &AMessage) {
  return QStringLiteral("Error on line (%1): ").arg(ALine) + AMessage;
}

void TImpObj::AddError(const QString &AMessage, bool &AFlag) {
  AFlag = true;
  Errors.append(FormatLineError(LineNumber, AMessage));
}

bool TImpObj::CheckFieldCount(const TDelimitedString &ALine) {
  if (ALine.Count() >= ExpectedFieldCount)
    return true;
  AddError(QStringLiteral("Incorrect number of fields. %1 found. %2 expected.").arg(ALine.Count()).arg(ExpectedFieldCount),
           FieldError);
  return false;
}

int TImpObj::ReadIntField(const TDelimitedString &ALine, int AIndex, const QString &AFieldName) {
  return ReadOrNeutral(*this, AFieldName, 0, [&] { return ALine.GetIntField(AIndex); });
}

double TImpObj::ReadFloatField(const TDelimitedString &ALine, int AIndex, const QString &AFieldName) {
  return ReadOrNeutral(*this, AFieldName, 0.0, [&] { return ALine.GetFloatField(AIndex); });
}

double TImpObj::ReadFloatFieldOrDefault(const TDelimitedString &ALine, int AIndex, double ADefault,
                                        const QString &AFieldName) {
  if (ALine.FieldIsEmpty(AIndex))
    return ADefault;
  return ReadFloatField(ALine, AIndex, AFieldName);
}

bool TImpObj::ReadBooleanField(const TDelimitedString &ALine, int AIndex, const QString &AFieldName) {
  return ReadOrNeutral(*this, AFieldName, false, [&] { return ALine.GetBooleanField(AIndex); });
}

TColor TImpObj::ReadColourField(const TDelimitedString &ALine, int AIndex, const QString &AFieldName) {
  return ReadOrNeutral(*this, AFieldName, TColor(0), [&] { return HtmlHexToColour(ALine.GetStrField(AIndex)); });
}

void TImpObj::CheckMaxLength(const QString &AText, int AMaximum, const QString &AFieldName) {
  if (AText.length() <= AMaximum)
    return;
  if (AFieldName.isEmpty())
    AddError(QStringLiteral("Maximum number of characters(%1) exceeded").arg(AMaximum), CheckError);
  else
    AddError(AFieldName + QStringLiteral(" (") + AText +
                 QStringLiteral(") exceeds maximum number of characters (%1)").arg(AMaximum),
             CheckError);
}

void TImpObj::CheckIsTrue(bool AFlag, const QString &AValueName, const QString &AMessage) {
  CheckOrAdd(*this, [&] { TmtCheck::MustBeTrue(AFlag, AValueName, AMessage); });
}

void TImpObj::CheckIntInRange(int AValue, int ALower, int AUpper, const QString &AValueName,
                              const QString &ALowerName, const QString &AUpperName) {
  CheckOrAdd(*this, [&] {
    TmtCheck::MustBeBetweenInt(AValue, ALower, AUpper, AValueName, ALowerName, AUpperName, NoContext);
  });
}

void TImpObj::CheckRealInRange(double AValue, double ALower, double AUpper, const QString &AValueName,
                               const QString &ALowerName, const QString &AUpperName) {
  CheckOrAdd(*this, [&] {
    TmtCheck::MustBeBetweenFloat(AValue, ALower, AUpper, AValueName, ALowerName, AUpperName, NoContext);
  });
}

void TImpObj::CheckRealBetween(double AValue, double ALower, double AUpper, const QString &AValueName,
                               const QString &ALowerName, const QString &AUpperName) {
  CheckOrAdd(*this, [&] {
    TmtCheck::MustBeStrictlyBetweenFloat(AValue, ALower, AUpper, AValueName, ALowerName, AUpperName, NoContext);
  });
}

void TImpObj::CheckIntAtLeast(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName) {
  CheckOrAdd(*this, [&] { TmtCheck::MustBeAtLeastInt(AValue, ALimit, AValueName, ALimitName, NoContext); });
}

void TImpObj::CheckRealAtLeast(double AValue, double ALimit, const QString &AValueName, const QString &ALimitName) {
  CheckOrAdd(*this, [&] { TmtCheck::MustBeAtLeastFloat(AValue, ALimit, AValueName, ALimitName, NoContext); });
}

void TImpObj::CheckIntGreater(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName) {
  CheckOrAdd(*this, [&] { TmtCheck::MustBeGreaterInt(AValue, ALimit, AValueName, ALimitName, NoContext); });
}

void TImpObj::CheckRealGreater(double AValue, double ALimit, const QString &AValueName, const QString &ALimitName) {
  CheckOrAdd(*this, [&] { TmtCheck::MustBeGreaterFloat(AValue, ALimit, AValueName, ALimitName, NoContext); });
}

void TImpObj::CheckIntEqual(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName) {
  CheckOrAdd(*this, [&] { TmtCheck::MustBeEqualInt(AValue, ALimit, AValueName, ALimitName, NoContext); });
}

void TImpObj::CheckIntInList(int AValue, const std::vector<int> &AList, const QString &AValueName) {
  CheckOrAdd(*this, [&] { TmtCheck::MustBeOneOf(AValue, AList, AValueName); });
}

void TImpObj::CheckRealEqual(double AValue, double ALimit, const QString &AValueName, const QString &ALimitName) {
  CheckOrAdd(*this, [&] { TmtCheck::MustBeEqualFloat(AValue, ALimit, AValueName, ALimitName, NoContext, 0); });
}

void TImpObj::CheckIntNotEqual(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName) {
  CheckOrAdd(*this, [&] { TmtCheck::MustNotEqualInt(AValue, ALimit, AValueName, ALimitName, NoContext); });
}

void TImpObj::CheckIntAtMost(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName) {
  CheckOrAdd(*this, [&] { TmtCheck::MustBeAtMostInt(AValue, ALimit, AValueName, ALimitName, NoContext); });
}

void TImpObj::CheckRealAtMost(double AValue, double ALimit, const QString &AValueName, const QString &ALimitName) {
  CheckOrAdd(*this, [&] { TmtCheck::MustBeAtMostFloat(AValue, ALimit, AValueName, ALimitName, NoContext); });
}

namespace {

const QString VersionDelimiter = QStringLiteral(".");

bool ReadVersionField(const QString &AText, int AField, int &AValue) {
  bool ok = false;
  AValue = GetDelimitedField(AField, AText, VersionDelimiter, QLatin1Char('"')).toInt(&ok, 10);
  return ok;
}

int VersionField(const QString &AText, int AField) {
  int value = 0;
  if (!ReadVersionField(AText, AField, value))
    throw EImpObj(QLatin1Char('\'') + GetDelimitedField(AField, AText, VersionDelimiter, QLatin1Char('"')) +
                  QStringLiteral("' is not a valid integer value"));
  return value;
}

} // namespace

int CompareVersionNumbers(const QString &A, const QString &B) {
  for (int field = 1; field <= 3; ++field) {
    const int a = VersionField(A, field);
    const int b = VersionField(B, field);
    if (a != b)
      return a < b ? -1 : 1;
  }
  return 0;
}

bool ValidateVersionNumber(const QString &AText, QString &AMessage) {
  if (CountDelimitedFields(AText, VersionDelimiter, QLatin1Char('"')) != 3) {
    AMessage = QStringLiteral("Version Number must contain three numbers - ") + AText;
    return false;
  }
  for (int field = 1; field <= 3; ++field) {
    int value = 0;
    if (!ReadVersionField(AText, field, value)) {
      AMessage = QStringLiteral("Version Number should only contain integer numbers - ") + AText;
      return false;
    }
  }
  return true;
}

QString VersionFromProductTitle(const QString &ATitle) {
  const QString prefix = QStringLiteral("KAVRO V");
  if (ATitle.startsWith(prefix)) {
    const QString version = ATitle.mid(prefix.length());
    QString message;
    if (ValidateVersionNumber(version, message))
      return version;
  }
  return QStringLiteral("0.0.0");
}
