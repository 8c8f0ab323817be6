#include "harmonics/controls/SpectrumCharts.h"

#include "foundation/Utils.h"
#include "harmonics/controls/HarmonicChart.h"
#include "office/foundation/DelimitedString.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

constexpr int SpectrumBottomMaximum = 50;
constexpr int SpectrumBottomIncrement = 5;
constexpr int SpectrumTicks = 8;
constexpr double SmallestLabel = 1e-9;
constexpr double FlatPhaseFactor = 0.0001;

// A plain floating-point text, as exports write numbers.
QString PlainNumber(double value) { return FloatToGeneral(value, 15); }

} // namespace

// --- TKavroSpectrumChart ---

TKavroSpectrumChart::TKavroSpectrumChart(QWidget *owner, const QString &leftTitle, const QString &bottomTitle,
                                         const QString &title, const THarmonicResults &results)
    : TKavroBarChart(owner) {
  Initialise();
  FVoltage = results.ElementTypeName.compare(QStringLiteral("Busbar"), Qt::CaseInsensitive) == 0;
  FHasFundamental = results.FundamentalPresent;
  PopupMenu().addSeparator();
  FIncludeFundamentalItem = AddMenuItem(PopupMenu(), [this] { IncludeFundamentalClick(); },
                                        QStringLiteral("Include Fundamental"));
  FIncludeFundamentalItem->setCheckable(true);
  BottomAxis().SetMinMax(0, SpectrumBottomMaximum);
  BottomAxis().SetIncrement(SpectrumBottomIncrement);
  BottomAxis().LabelsSize = 0;
  BottomAxis().Title = bottomTitle;
  LeftAxis().SetMinMax(0, 1);
  LeftAxis().ValuesFormat.clear();
  LeftAxis().LabelsSize = 0;
  LeftAxis().MinorTickCount = 1;
  LeftAxis().Title = leftTitle;
  MarginTop = 0;
  Title = title;
  if (owner)
    resize(owner->contentsRect().width(), height());
}

void TKavroSpectrumChart::LoadSpectrum(const THarmonicResults &results) {
  FSpectrum.clear();
  for (int i = 0; i < results.Count(); ++i)
    FSpectrum.push_back(results.GetItem(i));
}

void TKavroSpectrumChart::AddBar(double x, double value) {
  if (FFactor == 0)
    throw EKavroSpectrumChart(QStringLiteral("Unable to plot series: y-axis scaling factor is zero."));
  Bars().AddXY(x, value / FFactor);
}

void TKavroSpectrumChart::IncludeFundamentalClick() {
  FIncludeFundamentalItem->setChecked(!FIncludeFundamental);
  FIncludeFundamental = FIncludeFundamentalItem->isChecked();
  PlotSpectrum();
}

void TKavroSpectrumChart::FitLeftAxis(double lowest, double highest, bool roundDown) {
  const double minimum = roundDown ? RoundDownOneSignificant(lowest * FFactor) / FFactor : 0.0;
  double maximum = RoundUpOneSignificant(highest * FFactor) / FFactor;
  if (!(maximum > minimum))
    maximum = minimum + 1.0 / FFactor;
  LeftAxis().SetMinMax(minimum, maximum);
  LeftAxis().SetIncrement((maximum - minimum) / SpectrumTicks);
  update();
}

bool TKavroSpectrumChart::ConvertAxisLabel(TChartAxis &axis, double value, QString &text) {
  if (&axis != &LeftAxis())
    return false;
  const double shown = value * FFactor;
  text = std::abs(shown) < SmallestLabel ? QStringLiteral("0") : FloatToGeneral5(shown);
  return true;
}

QString TKavroSpectrumChart::HintText(int index, const QString &x) const {
  return BottomAxis().Title + QStringLiteral(": ") + x + QLatin1Char('\n') + LeftAxis().Title + QStringLiteral(": ") +
         FloatToGeneral5(Bars().YValue(index) * FFactor);
}

QStringList TKavroSpectrumChart::ChartDataLines() const {
  const TChartAxis *custom = CustomAxisCount() > 0 ? CustomAxis(0) : nullptr;
  QStringList lines{QelCsvLine({QStringLiteral("! ") + BottomAxis().Title, LeftAxis().Title,
                                custom ? custom->Title : QString()})};
  const TLineSeries &first = *Series(0);
  for (int i = 0; i < first.Count(); ++i) {
    const double x = first.XValue(i);
    QStringList fields{x == 0 ? QStringLiteral("! THD") : PlainNumber(x)};
    for (int s = 0; s < SeriesCount(); ++s)
      fields << (i < Series(s)->Count() ? PlainNumber(Series(s)->YValue(i) * FFactor) : QString());
    lines << QelCsvLine(fields);
  }
  return lines;
}

void TKavroSpectrumChart::ExportChartData() {
  ExportChartLines(this, QStringLiteral("Export Chart Data"), QString(), ChartDataLines());
}

void TKavroSpectrumChart::RescaleChart() {
  TScaleRecord x = GetBottomAxisScale(), left = GetLeftAxisScale(), right = GetRightAxisScale();
  left.Minimum *= FFactor;
  left.Maximum *= FFactor;
  left.Increment *= FFactor;
  if (!RunRescaleDialog(x, left, right))
    return;
  left.Minimum /= FFactor;
  left.Maximum /= FFactor;
  left.Increment /= FFactor;
  ApplyScales(x, left, right);
}

// --- TMagnitudeSpectrumChart ---

TMagnitudeSpectrumChart::TMagnitudeSpectrumChart(QWidget *owner, bool includeTHD, const QString &leftTitle,
                                                 const QString &bottomTitle, const QString &title,
                                                 const THarmonicResults &results)
    : TKavroSpectrumChart(owner, leftTitle, bottomTitle, title, results), FIncludeTHD(includeTHD) {
  LoadSpectrum(results);
  double largest = 0;
  for (size_t i = 1; i < FSpectrum.size(); ++i)
    largest = std::max(largest, double(FSpectrum[i].KiloMagnitude));
  if (largest > 0)
    FFactor = largest;
  FIncludeTHDItem = AddMenuItem(PopupMenu(), [this] { IncludeTHDClick(); }, QStringLiteral("Include THD"));
  FIncludeTHDItem->setCheckable(true);
  FIncludeTHDItem->setChecked(FIncludeTHD);
  PopupMenu().addSeparator();
  const QString kind = leftTitle.contains(QStringLiteral("Voltage")) ? QStringLiteral("Voltage") : QStringLiteral("Current");
  const bool volts = kind == QStringLiteral("Voltage");
  const QString units[] = {volts ? QStringLiteral("V") : QStringLiteral("A"),
                           volts ? QStringLiteral("kV") : QStringLiteral("kA"), QStringLiteral("% of fundamental")};
  auto *group = new QActionGroup(this);
  for (int u = BaseUnit; u <= PercentUnit; ++u) {
    FUnitItems[u] = AddMenuItem(PopupMenu(), [this, u] { ChooseUnit(TUnit(u)); },
                                QStringLiteral("%1 in %2").arg(kind, units[u]));
    FUnitItems[u]->setCheckable(true);
    group->addAction(FUnitItems[u]);
  }
  FUnitItems[PercentUnit]->setEnabled(FHasFundamental);
  if (FIncludeTHD)
    BottomAxis().SetMinMax(-1, SpectrumBottomMaximum);
  ChooseUnit(FHasFundamental ? PercentUnit : KiloUnit);
}

void TMagnitudeSpectrumChart::LoadSpectrum(const THarmonicResults &results) {
  TKavroSpectrumChart::LoadSpectrum(results);
  FTHD[BaseUnit] = results.THDMagnitude;
  FTHD[KiloUnit] = results.THDKiloMagnitude;
  FTHD[PercentUnit] = results.THD;
}

QString TMagnitudeSpectrumChart::THDText() const {
  return PlainNumber(FTHD[PercentUnit]) + ListSeparator() + PlainNumber(FTHD[BaseUnit]) + ListSeparator() +
         PlainNumber(FTHD[KiloUnit]);
}

double TMagnitudeSpectrumChart::Magnitude(const THarmonicFrequency &entry) const {
  switch (FUnit) {
  case BaseUnit:
    return entry.Magnitude;
  case KiloUnit:
    return entry.KiloMagnitude;
  default:
    return entry.Percent;
  }
}

void TMagnitudeSpectrumChart::ChooseUnit(TUnit unit) {
  FUnitItems[unit]->setChecked(true);
  FUnit = unit;
  const QString units[] = {FVoltage ? QStringLiteral("V") : QStringLiteral("A"),
                           FVoltage ? QStringLiteral("kV") : QStringLiteral("kA"), QStringLiteral("% of fundamental")};
  LeftAxis().Title =
      QStringLiteral("%1 (%2)").arg(FVoltage ? QStringLiteral("Voltage") : QStringLiteral("Current"), units[unit]);
  PlotSpectrum();
}

void TMagnitudeSpectrumChart::IncludeTHDClick() {
  FIncludeTHDItem->setChecked(!FIncludeTHD);
  FIncludeTHD = FIncludeTHDItem->isChecked();
  PlotSpectrum();
  BottomAxis().SetMinMax(FIncludeTHD ? -1 : 0, BottomAxis().Maximum());
  update();
}

void TMagnitudeSpectrumChart::PlotSpectrum() {
  Bars().Clear();
  double highest = 0;
  const auto add = [&](double x, double value) {
    AddBar(x, value);
    highest = std::max(highest, value / FFactor);
  };
  if (FIncludeTHD)
    add(0, FTHD[FUnit]);
  for (int i = 0; i < Count(); ++i)
    if (Drawn(i))
      add(FSpectrum[size_t(i)].Harmonic, Magnitude(FSpectrum[size_t(i)]));
  FitLeftAxis(0, highest, false);
}

void TMagnitudeSpectrumChart::MeasureAxisLabel(TChartAxis &axis, QString &text) {
  if (&axis == &BottomAxis() && FIncludeTHD && text.trimmed() == QStringLiteral("0")) {
    text = QStringLiteral("THD");
    return;
  }
  TKavroSpectrumChart::MeasureAxisLabel(axis, text);
}

void TMagnitudeSpectrumChart::BarClickHint(int index) {
  const double x = Bars().XValue(index);
  ShowHintAtCursor(x == 0 && FIncludeTHD ? BottomAxis().Title + QStringLiteral(": THD") + QLatin1Char('\n') +
                                               LeftAxis().Title + QStringLiteral(": ") +
                                               FloatToGeneral5(Bars().YValue(index) * FFactor)
                                         : HintText(index, FloatToGeneral5(x)));
}

// --- TPhaseSpectrumChart ---

TPhaseSpectrumChart::TPhaseSpectrumChart(QWidget *owner, const QString &leftTitle, const QString &bottomTitle,
                                         const QString &title, const THarmonicResults &results)
    : TKavroSpectrumChart(owner, leftTitle, bottomTitle, title, results) {
  LoadSpectrum(results);
  double largest = 0, smallest = 0;
  for (size_t i = 1; i < FSpectrum.size(); ++i) {
    largest = std::max(largest, double(FSpectrum[i].Angle));
    smallest = std::min(smallest, double(FSpectrum[i].Angle));
  }
  FFactor = largest > 0 ? largest : smallest < 0 ? std::abs(smallest) : FlatPhaseFactor;
  PlotSpectrum();
}

void TPhaseSpectrumChart::PlotSpectrum() {
  Bars().Clear();
  // The bars stand on zero: the axis takes it in whatever the angles.
  double lowest = 0, highest = 0;
  for (int i = 0; i < Count(); ++i)
    if (Drawn(i)) {
      AddBar(FSpectrum[size_t(i)].Harmonic, FSpectrum[size_t(i)].Angle);
      lowest = std::min(lowest, FSpectrum[size_t(i)].Angle / FFactor);
      highest = std::max(highest, FSpectrum[size_t(i)].Angle / FFactor);
    }
  FitLeftAxis(lowest, highest, true);
}

void TPhaseSpectrumChart::BarClickHint(int index) { ShowHintAtCursor(HintText(index, FloatToGeneral5(Bars().XValue(index)))); }
