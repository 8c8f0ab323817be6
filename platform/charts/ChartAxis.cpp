#include "platform/charts/ChartAxis.h"

#include <QLocale>

#include <cmath>

namespace {

constexpr int ChartAxisMaxLabels = 1000;

// A round step (1, 2 or 5 times a power of ten) that gives about ten labels.
double ChartAxisRoundStep(double span) {
  if (!(span > 0))
    return 1;
  const double raw = span / 10;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * power)
      return m * power;
  return 10 * power;
}

} // namespace

TChartAxis::TChartAxis(TKind kind) : FKind(kind) {}

void TChartAxis::SetMinMax(double minimum, double maximum) {
  if (minimum > maximum)
    throw EChartAxis(QStringLiteral("Axis minimum value (%1) must be less than or equal to the maximum (%2)")
                         .arg(minimum)
                         .arg(maximum));
  if (FLogarithmic && minimum <= 0)
    throw EChartAxis(QStringLiteral("A logarithmic axis needs a minimum above 0 (%1)").arg(minimum));
  FMinimum = minimum;
  FMaximum = maximum;
}

void TChartAxis::SetLogarithmic(bool logarithmic) {
  if (logarithmic && FMinimum <= 0)
    throw EChartAxis(QStringLiteral("A logarithmic axis needs a minimum above 0 (%1)").arg(FMinimum));
  FLogarithmic = logarithmic;
}

double TChartAxis::Scaled(double value) const { return FLogarithmic ? std::log10(value) : value; }

double TChartAxis::Unscaled(double scaled) const { return FLogarithmic ? std::pow(10.0, scaled) : scaled; }

double TChartAxis::AutomaticIncrement() const { return ChartAxisRoundStep(FMaximum - FMinimum); }

std::vector<double> TChartAxis::LabelValues() const {
  std::vector<double> values;
  if (FLogarithmic) {
    // One label a decade.
    for (double decade = std::pow(10.0, std::floor(std::log10(FMinimum)));
         decade <= FMaximum * (1 + 1e-12) && values.size() < ChartAxisMaxLabels; decade *= 10)
      if (decade >= FMinimum * (1 - 1e-12))
        values.push_back(decade);
    return values;
  }
  const double step = FIncrement > 0 ? FIncrement : AutomaticIncrement();
  if (FMaximum - FMinimum > step * ChartAxisMaxLabels)
    return values;
  const double tolerance = step * 1e-9;
  for (double v = std::ceil((FMinimum - tolerance) / step) * step; v <= FMaximum + tolerance; v += step)
    values.push_back(std::fabs(v) < tolerance ? 0.0 : v);
  return values;
}

std::vector<double> TChartAxis::MinorValues(double from, double to) const {
  std::vector<double> values;
  if (MinorTickCount <= 0)
    return values;
  if (FLogarithmic) {
    // 2 to 9 times the decade.
    for (int m = 2; m <= 9; ++m)
      if (from * m < to)
        values.push_back(from * m);
    return values;
  }
  const double step = (to - from) / (MinorTickCount + 1);
  for (int i = 1; i <= MinorTickCount; ++i)
    values.push_back(from + i * step);
  return values;
}

QString TChartAxis::FormatValue(double value) const {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  const int point = int(ValuesFormat.indexOf(QLatin1Char('.')));
  if (ValuesFormat.isEmpty() || point < 0) {
    if (ValuesFormat.isEmpty())
      return locale.toString(value, 'g', 15);
    return locale.toString(value, 'f', 0);
  }
  const QString decimals = ValuesFormat.mid(point + 1);
  const int least = int(decimals.count(QLatin1Char('0')));
  const int most = int(decimals.size());
  QString text = locale.toString(value, 'f', most);
  const QChar separator = locale.decimalPoint().at(0);
  const int at = int(text.indexOf(separator));
  if (at >= 0) {
    int keep = int(text.size());
    while (keep > at + 1 + least && text.at(keep - 1) == QLatin1Char('0'))
      --keep;
    if (keep == at + 1)
      keep = at;
    text.truncate(keep);
  }
  return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

void TChartAxis::SetPixelRange(int minimumPixel, int maximumPixel, int linePosition) {
  FMinimumPixel = minimumPixel;
  FMaximumPixel = maximumPixel;
  FLinePosition = linePosition;
}

int TChartAxis::CalcPosPoint(double value) const {
  const double low = Scaled(FMinimum);
  const double span = Scaled(FMaximum) - low;
  if (!(span > 0) || (FLogarithmic && !(value > 0)))
    return FMinimumPixel;
  const double fraction = (Scaled(value) - low) / span;
  return int(std::lround(FMinimumPixel + fraction * (FMaximumPixel - FMinimumPixel)));
}

double TChartAxis::CalcPosValue(int pixel) const {
  const int pixels = FMaximumPixel - FMinimumPixel;
  if (pixels == 0)
    return FMinimum;
  const double low = Scaled(FMinimum);
  return Unscaled(low + double(pixel - FMinimumPixel) / pixels * (Scaled(FMaximum) - low));
}
