#include "arcflash/common/ArcFlashRoutines.h"

#include "arcflash/common/ArcFlashCommonMessages.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/Utils.h"

#include <QRegularExpression>
#include <cmath>

namespace {

constexpr int EquipmentTypeContext = 10;

// The first message of the headline lines of a label format, for a category and for none.
struct THeadlineBase {
  int Category, NoCategory;
};
constexpr THeadlineBase HeadlineBases[] = {{129, 135}, {132, 138}};

// From the second edition of the safety standard the label lines are 20 messages on.
constexpr int LaterEditionOffset = 20;

} // namespace

float ConvertMmInches(bool toInches, double value) {
  return static_cast<float>(value * (toInches ? MmToInches : InchesToMm));
}

double RoundUpTo(int decimals, double value) {
  const double scale = std::pow(10.0, decimals);
  return std::ceil(value * scale) / scale;
}

QString FormatArcFlashNumber(int decimals, double value) {
  if (FloatsEqual(value, MissingRealValue, 0) || !std::isfinite(value))
    return FormatRealTrimmed(decimals, value);
  if (std::fabs(value) < 0.0001)
    return QStringLiteral("0") + DecimalSeparator() + QStringLiteral("0");
  return TrimmedFixedText(value, 10, decimals);
}

QString FormatArcFlashDistance(int decimals, bool SI, bool noLargerUnit, double value, bool withUnit, bool roundUp) {
  if (SI) {
    if (!noLargerUnit && value >= 100) {
      const double metres = value / 1000;
      const QString text = FormatArcFlashNumber(decimals, roundUp ? RoundUpTo(decimals, metres) : metres);
      return withUnit ? text + QStringLiteral(" m") : text;
    }
    const QString text = FormatArcFlashNumber(0, roundUp ? RoundUpTo(0, value) : value);
    return withUnit ? text + QStringLiteral(" mm") : text;
  }
  if (!noLargerUnit && value >= 12) {
    if (!withUnit)
      return FormatArcFlashNumber(decimals, value / 12);
    double feet = std::trunc(value / 12);
    double inches = value - 12 * feet;
    if (roundUp)
      inches = RoundUpTo(0, inches);
    if (FormatArcFlashNumber(0, inches) == QLatin1String("12")) {
      feet += 1;
      inches = 0;
    }
    return FormatArcFlashNumber(0, feet) + QStringLiteral(" ft ") + FormatArcFlashNumber(0, inches) +
           QStringLiteral(" in.");
  }
  const QString text = FormatArcFlashNumber(decimals, roundUp ? RoundUpTo(decimals, value) : value);
  return withUnit ? text + QStringLiteral(" in.") : text;
}

QString ReplaceBreakTags(const QString &text) {
  static const QRegularExpression breakTag(QStringLiteral("<br>"), QRegularExpression::CaseInsensitiveOption);
  return QString(text).replace(breakTag, QStringLiteral("\r\n"));
}

QString GetHazardLabelText(int line, QChar category, int labelFormat, int edition) {
  if (labelFormat != 0 && labelFormat != 1)
    return {};
  const THeadlineBase base = HeadlineBases[labelFormat];
  const int number = line + (category == QLatin1Char('X') ? base.NoCategory : base.Category);
  if (number < 1)
    return {};
  return ReplaceBreakTags(GetArcFlashCommonMessage(1, edition >= 2 ? number + LaterEditionOffset : number));
}

QString ArcFlashLabelFormatToText(int format) { return GetArcFlashCommonMessage(3, format == 0 || format == 1 ? format : 2); }

int ArcFlashLabelFormatFromText(const QString &text) {
  for (int format : {0, 1})
    if (text == GetArcFlashCommonMessage(3, format))
      return format;
  return 2;
}

QString ArcFlashUnitsToText(bool usCustomary) { return GetArcFlashCommonMessage(4, usCustomary ? 1 : 0); }

int ArcFlashUnitsFromText(const QString &text) { return text == GetArcFlashCommonMessage(4, 0) ? 0 : 1; }

QString GetMessageLookupText(int code, const QString &productName) {
  return TqvMessagesLookupList(EquipmentTypeContext, productName).GetTextById(code);
}

QString GroundingToText(int code) {
  switch (code) {
  case 0: return QStringLiteral("Solidly Grounded");
  case 1: return QStringLiteral("Impedance Grounded");
  case 2: return QStringLiteral("Ungrounded");
  default: return QStringLiteral("Not Recognised: ") + QString::number(code);
  }
}
