#pragma once

#include "components/foundation/ColourConversions.h"
#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>
#include <vector>

class TDelimitedString;

// Raised when a version number field is not an integer.
KAVRO_EXCEPTION(EImpObj, Exception)

// "Error on line (" + line + "): " + message.
QString FormatLineError(int ALine, const QString &AMessage);

// The base of every reader of an import record. Reading and checking never raise: each
// failure becomes a line in Errors, tagged with the file's line number, and sets the flag
// of its pass, from which the reader decides whether to store the record. A subclass
// clears the flag it is about to use before a pass and tests it afterwards.
class TImpObj {
public:
  TImpObj() = default;
  virtual ~TImpObj() = default;

  int Typecode = 0;
  QStringList Errors;
  int LineNumber = 0;
  bool FieldError = true;
  bool CheckError = true;
  bool Saved = false;
  QString Description;
  int ExpectedFieldCount = 0;

  void AddError(const QString &AMessage, bool &AFlag);
  // True when the line has at least ExpectedFieldCount fields.
  virtual bool CheckFieldCount(const TDelimitedString &ALine);

  // Field readers (fields count from 0): a field that fails to read adds an error and
  // gives the neutral value (0, false, black).
  int ReadIntField(const TDelimitedString &ALine, int AIndex, const QString &AFieldName);
  double ReadFloatField(const TDelimitedString &ALine, int AIndex, const QString &AFieldName);
  // The default for an empty field. An index beyond the line raises the line's error.
  double ReadFloatFieldOrDefault(const TDelimitedString &ALine, int AIndex, double ADefault,
                                 const QString &AFieldName);
  bool ReadBooleanField(const TDelimitedString &ALine, int AIndex, const QString &AFieldName);
  // A "#RRGGBB" field; any other text is black.
  TColor ReadColourField(const TDelimitedString &ALine, int AIndex, const QString &AFieldName);

  void CheckMaxLength(const QString &AText, int AMaximum, const QString &AFieldName);

  // Value checks: the value tests without a context, their failures added as errors.
  void CheckIsTrue(bool AFlag, const QString &AValueName, const QString &AMessage);
  void CheckIntInRange(int AValue, int ALower, int AUpper, const QString &AValueName, const QString &ALowerName,
                       const QString &AUpperName);
  void CheckRealInRange(double AValue, double ALower, double AUpper, const QString &AValueName,
                        const QString &ALowerName, const QString &AUpperName);
  void CheckRealBetween(double AValue, double ALower, double AUpper, const QString &AValueName,
                        const QString &ALowerName, const QString &AUpperName);
  void CheckIntAtLeast(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName);
  void CheckRealAtLeast(double AValue, double ALimit, const QString &AValueName, const QString &ALimitName);
  void CheckIntGreater(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName);
  void CheckRealGreater(double AValue, double ALimit, const QString &AValueName, const QString &ALimitName);
  void CheckIntEqual(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName);
  void CheckIntInList(int AValue, const std::vector<int> &AList, const QString &AValueName);
  void CheckRealEqual(double AValue, double ALimit, const QString &AValueName, const QString &ALimitName);
  void CheckIntNotEqual(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName);
  void CheckIntAtMost(int AValue, int ALimit, const QString &AValueName, const QString &ALimitName);
  void CheckRealAtMost(double AValue, double ALimit, const QString &AValueName, const QString &ALimitName);
};

// Version numbers are three decimal integers separated by "." (major, minor, release).
// -1, 0 or 1 as A comes before, equals or follows B, field by field as integers
// ("3.10.0" follows "3.9.5"). A field that is not an integer raises EImpObj.
int CompareVersionNumbers(const QString &A, const QString &B);
// False, with the reason in AMessage, unless the text holds three integers.
bool ValidateVersionNumber(const QString &AText, QString &AMessage);
// The version of a title "KAVRO V<version>", "0.0.0" for any other title.
QString VersionFromProductTitle(const QString &ATitle);
