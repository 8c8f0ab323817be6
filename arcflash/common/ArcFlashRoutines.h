#pragma once

#include <QChar>
#include <QString>

// The small routines every arc-flash unit shares: unit conversion, distance texts,
// rounding up, hazard label lines and the texts of the arc-flash program settings.

constexpr double MmToInches = 0.039370078740157480314;
constexpr double InchesToMm = 25.4;
constexpr double JoulesToCalories = 0.23900573613766730402;
constexpr double CaloriesToJoules = 4.184;

// Millimetres to inches, or inches to millimetres; the result is held as a single.
float ConvertMmInches(bool toInches, double value);
// The value rounded up to the decimals.
double RoundUpTo(int decimals, double value);
// The text of an arc-flash number: fixed point with the decimals, trailing zeros dropped
// down to a length that grows with the value, zero as "0.0".
QString FormatArcFlashNumber(int decimals, double value);
// A distance in mm (SI) or inches: in m, or ft and in., when the larger unit is allowed.
QString FormatArcFlashDistance(int decimals, bool SI, bool noLargerUnit, double value, bool withUnit, bool roundUp);
// Every "<br>", in any case, as a line break.
QString ReplaceBreakTags(const QString &text);
// Headline line 1 to 3 of a hazard label of the format for a category ('X' where none).
QString GetHazardLabelText(int line, QChar category, int labelFormat, int edition);

// What a caller hands the label options dialog and takes back: the label format, the
// template labels are published with and the units (0 metric, 1 imperial).
struct TArcFlashLabelChoices {
  int Format = 0;
  QString Template;
  int Units = 0;
};

QString ArcFlashLabelFormatToText(int format);
int ArcFlashLabelFormatFromText(const QString &text);
QString ArcFlashUnitsToText(bool usCustomary);
int ArcFlashUnitsFromText(const QString &text);
// The text of a code of the product's equipment type list.
QString GetMessageLookupText(int code, const QString &productName);
QString GroundingToText(int code);
