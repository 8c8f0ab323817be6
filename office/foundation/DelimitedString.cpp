#include "office/foundation/DelimitedString.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <array>

namespace {

QChar GListSeparator = u',';

// Spaces and every control character count as blank at the ends of a line or field.
struct TBooleanText {
  const char *Text;
  bool Value;
};

constexpr std::array<TBooleanText, 11> BooleanTexts{{{"true", true},
                                                     {"1", true},
                                                     {"-1", true},
                                                     {"y", true},
                                                     {"t", true},
                                                     {"yes", true},
                                                     {"false", false},
                                                     {"0", false},
                                                     {"n", false},
                                                     {"f", false},
                                                     {"no", false}}};

// The short date is always written with the full year so that it reads back in the same
// century; the zone name of the long time would not read back at all.
QString ShortDateFormat(const QLocale &ALocale) {
  QString format = ALocale.dateFormat(QLocale::ShortFormat);
  if (!format.contains(QLatin1String("yyyy")))
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

QString LongTimeFormat(const QLocale &ALocale) {
  static const QRegularExpression zone(QStringLiteral("\\s*(?<![\\w'])t+(?![\\w'])"));
  return ALocale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
}

struct TDateAndTime {
  QDate Date;
  QTime Time;
};

TDateAndTime ReadDateTime(const QString &AText) {
  const QLocale locale;
  const QString date = ShortDateFormat(locale);
  const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
  const QString longTime = LongTimeFormat(locale);
  for (const QString &time : {longTime, shortTime}) {
    const QDateTime value = locale.toDateTime(AText, date + u' ' + time);
    if (value.isValid())
      return {value.date(), value.time()};
  }
  const QDate day = locale.toDate(AText, date);
  if (day.isValid())
    return {day, QTime(0, 0)};
  for (const QString &time : {longTime, shortTime}) {
    const QTime value = locale.toTime(AText, time);
    if (value.isValid())
      return {QDate(), value};
  }
  throw EDelimitedString(u'\'' + AText + QStringLiteral("' is not a valid date and time"));
}

} // namespace

QChar ListSeparator() { return GListSeparator; }

void SetListSeparator(QChar ASeparator) { GListSeparator = ASeparator; }

TDelimitedString::TDelimitedString() : FTextQualifier(u'"'), FDelimiter(ListSeparator()) {}

void TDelimitedString::SetText(const QString &AText) {
  FText = TrimBlanksAndControls(AText);
  Parse();
}

void TDelimitedString::SetDelimiter(QChar ADelimiter) {
  if (ADelimiter == FDelimiter)
    return;
  FDelimiter = ADelimiter;
  Parse();
}

void TDelimitedString::SetTextQualifier(QChar AQualifier) {
  if (AQualifier == FTextQualifier)
    return;
  FTextQualifier = AQualifier;
  Parse();
}

bool TDelimitedString::Empty() const {
  return std::all_of(FList.cbegin(), FList.cend(),
                     [](const QString &field) { return TrimBlanksAndControls(field).isEmpty(); });
}

void TDelimitedString::Parse() {
  FList.clear();
  QString rest = FText;
  bool endedOnDelimiter = false;
  // Blank and tab delimiters are part of the layout, so only other delimiters let the
  // blanks between fields go.
  const bool trimBetweenFields = FDelimiter != u'\t' && FDelimiter != u' ';
  while (!rest.isEmpty()) {
    const bool qualified = rest.front() == FTextQualifier;
    QString field;
    if (qualified)
      field = ParseQualifiedField(rest);
    // Whatever stands between a closing qualifier and the next delimiter is dropped.
    qsizetype delimiterAt = rest.indexOf(FDelimiter);
    if (delimiterAt < 0)
      delimiterAt = rest.size();
    if (!qualified)
      field = TrimBlanksAndControls(rest.left(delimiterAt));
    FList.append(field);
    endedOnDelimiter = delimiterAt == rest.size() - 1;
    rest.remove(0, delimiterAt + 1);
    if (trimBetweenFields)
      rest = TrimBlanksAndControls(rest);
  }
  if (endedOnDelimiter)
    FList.append(QString());
}

// Takes a qualified field off the front of ARest, up to and including its closing
// qualifier. The field closes at an odd run of qualifiers that is followed by the
// delimiter, or at the end of the line.
QString TDelimitedString::ParseQualifiedField(QString &ARest) const {
  ARest.remove(0, 1);
  if (ARest.isEmpty())
    throw EDelimitedString(QStringLiteral("Text Qualifier is missing"));
  const qsizetype last = ARest.size() - 1;
  qsizetype end = 0;
  int run = 0;
  for (;; ++end) {
    run = ARest.at(end) == FTextQualifier ? run + 1 : 0;
    if (end == last || (ARest.at(end + 1) == FDelimiter && run % 2 == 1))
      break;
  }
  if (ARest.at(end) != FTextQualifier)
    throw EDelimitedString(QStringLiteral("Text Qualifier is missing"));
  QString field = TrimBlanksAndControls(ARest.left(end));
  field.replace(QString(2, FTextQualifier), QString(FTextQualifier));
  ARest.remove(0, end + 1);
  return field;
}

void TDelimitedString::Rebuild() {
  QStringList forms;
  forms.reserve(FList.size());
  for (const QString &field : FList) {
    QString doubled = field;
    doubled.replace(FTextQualifier, QString(2, FTextQualifier));
    forms.append(doubled.contains(FDelimiter) ? FTextQualifier + doubled + FTextQualifier : field);
  }
  FText = forms.join(FDelimiter);
}

void TDelimitedString::CheckIndex(int AIndex) const {
  if (FList.isEmpty())
    throw EDelimitedString(QStringLiteral("Line does not contain any fields"));
  if (AIndex > FList.size() - 1)
    throw EDelimitedString(QStringLiteral("Index exceeds maximum value: Index = %1, Maximum = %2")
                               .arg(AIndex)
                               .arg(FList.size() - 1));
  if (AIndex < 0)
    throw EDelimitedString(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

const QString &TDelimitedString::Field(int AIndex) const {
  CheckIndex(AIndex);
  return FList.at(AIndex);
}

void TDelimitedString::PutField(int AIndex, const QString &AValue) {
  CheckIndex(AIndex);
  FList[AIndex] = AValue;
  Rebuild();
}

void TDelimitedString::RaiseConversion(int AIndex, const QString &AMessage) const {
  throw EDelimitedString(QStringLiteral("Error converting field number %1: ").arg(AIndex) + AMessage);
}

QString TDelimitedString::GetStrField(int AIndex) const { return Field(AIndex); }

void TDelimitedString::SetStrField(int AIndex, const QString &AValue) { PutField(AIndex, AValue); }

int TDelimitedString::GetIntField(int AIndex) const {
  const QString &field = Field(AIndex);
  if (field.isEmpty())
    return 0;
  bool ok = false;
  const int value = field.toInt(&ok, 10);
  if (!ok)
    RaiseConversion(AIndex, u'\'' + field + QStringLiteral("' is not a valid integer value"));
  return value;
}

void TDelimitedString::SetIntField(int AIndex, int AValue) { PutField(AIndex, QString::number(AValue)); }

double TDelimitedString::GetFloatField(int AIndex) const {
  const QString &field = Field(AIndex);
  if (field.isEmpty())
    return 0;
  QLocale locale;
  locale.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double value = locale.toDouble(field, &ok);
  if (!ok)
    RaiseConversion(AIndex, u'\'' + field + QStringLiteral("' is not a valid floating point value"));
  return value;
}

void TDelimitedString::SetFloatField(int AIndex, double AValue) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  PutField(AIndex, locale.toString(AValue, 'G', 15));
}

bool TDelimitedString::GetBooleanField(int AIndex) const {
  const QString &field = Field(AIndex);
  if (field.isEmpty())
    return false;
  for (const TBooleanText &text : BooleanTexts)
    if (field.compare(QLatin1String(text.Text), Qt::CaseInsensitive) == 0)
      return text.Value;
  RaiseConversion(AIndex, QStringLiteral("Value is not boolean (") + field + QStringLiteral(")."));
}

void TDelimitedString::SetBooleanField(int AIndex, bool AValue) {
  PutField(AIndex, AValue ? QStringLiteral("-1") : QStringLiteral("0"));
}

QDate TDelimitedString::GetDateField(int AIndex) const { return ReadDateTime(Field(AIndex)).Date; }

QTime TDelimitedString::GetTimeField(int AIndex) const { return ReadDateTime(Field(AIndex)).Time; }

void TDelimitedString::SetDateField(int AIndex, const QDate &AValue) {
  const QLocale locale;
  PutField(AIndex, locale.toString(AValue, ShortDateFormat(locale)));
}

void TDelimitedString::SetTimeField(int AIndex, const QTime &AValue) {
  const QLocale locale;
  PutField(AIndex, locale.toString(AValue, LongTimeFormat(locale)));
}

bool TDelimitedString::FieldIsNumeric(int AIndex) const {
  // The plain number syntax, with a full stop whatever the locale.
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  return number.match(Field(AIndex)).hasMatch();
}

bool TDelimitedString::FieldIsEmpty(int AIndex) const { return Field(AIndex).isEmpty(); }

QString TrimBlanksAndControls(const QString &AText) {
  qsizetype first = 0;
  qsizetype last = AText.size();
  while (first < last && AText.at(first).unicode() <= u' ')
    ++first;
  while (last > first && AText.at(last - 1).unicode() <= u' ')
    --last;
  return AText.mid(first, last - first);
}
