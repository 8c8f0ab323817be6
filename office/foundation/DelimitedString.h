#pragma once

#include "platform/base/Exception.h"

#include <QChar>
#include <QString>
#include <QStringList>

class QDate;
class QTime;

KAVRO_EXCEPTION(EDelimitedString, Exception)

// The list separator of delimited texts. Linux locales carry none, so it is a program-wide
// value: a comma until the settings choose another.
// The text without the blanks and control characters at either end.
QString TrimBlanksAndControls(const QString &AText);
QChar ListSeparator();
void SetListSeparator(QChar ASeparator);

// One line of delimited text split into its fields. Fields that hold the delimiter are
// enclosed in the text qualifier, with the qualifier doubled inside them.
class TDelimitedString {
public:
  TDelimitedString();

  const QString &Text() const { return FText; }
  void SetText(const QString &AText);
  QChar Delimiter() const { return FDelimiter; }
  void SetDelimiter(QChar ADelimiter);
  QChar TextQualifier() const { return FTextQualifier; }
  void SetTextQualifier(QChar AQualifier);

  int Count() const { return FList.size(); }
  bool Empty() const;

  QString GetStrField(int AIndex) const;
  void SetStrField(int AIndex, const QString &AValue);
  int GetIntField(int AIndex) const;
  void SetIntField(int AIndex, int AValue);
  double GetFloatField(int AIndex) const;
  void SetFloatField(int AIndex, double AValue);
  bool GetBooleanField(int AIndex) const;
  void SetBooleanField(int AIndex, bool AValue);
  // Both read the field as a date-and-time text; a date alone or a time alone is accepted.
  QDate GetDateField(int AIndex) const;
  QTime GetTimeField(int AIndex) const;
  void SetDateField(int AIndex, const QDate &AValue);
  void SetTimeField(int AIndex, const QTime &AValue);
  bool FieldIsNumeric(int AIndex) const;
  bool FieldIsEmpty(int AIndex) const;

private:
  void Parse();
  QString ParseQualifiedField(QString &ARest) const;
  void Rebuild();
  void CheckIndex(int AIndex) const;
  const QString &Field(int AIndex) const;
  void PutField(int AIndex, const QString &AValue);
  [[noreturn]] void RaiseConversion(int AIndex, const QString &AMessage) const;

  QString FText;
  QChar FTextQualifier;
  QChar FDelimiter;
  QStringList FList;
};
