#include "harmonics/controls/HarmonicChart.h"

#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"
#include "platform/charts/ChartAxis.h"
#include "protection/models/charts/QelChart.h"

#include <QDir>

#include <algorithm>
#include <cmath>

const QString UnnamedSpectrum = QStringLiteral("??????");

namespace {
constexpr int MarkerSpacing = 50;
const QColor MarkerGrey(0x80, 0x80, 0x80);

} // namespace

double DecadeExponent(double x) { return x == 0 ? 0 : std::floor(std::log10(std::abs(x))); }

double RoundUpOneSignificant(double x) {
  const double p = std::pow(10.0, DecadeExponent(x));
  return p * std::ceil(x / p);
}

double RoundDownOneSignificant(double x) {
  const double p = std::pow(10.0, DecadeExponent(x));
  return p * std::floor(x / p);
}

THarmonicChart::THarmonicChart(QWidget *owner, int networkId, int stateId, int studyType, int studySeq,
                               const QString &title, const QString &bottomTitle, const QString &leftTitle, int cycles,
                               float frequency, bool timeInMs, bool showTypeNames)
    : TKavroLineChart(owner), TimeInMs(timeInMs), ShowTypeNames(showTypeNames),
      FWindowsInfo(std::make_unique<TWindowsInfo>()), FWaveforms(networkId, stateId, studyType, studySeq),
      FFrequency(frequency), FCycles(cycles), FSpan(float(cycles / frequency)) {
  RemoveAllSeries();
  for (int i = 1; i < PlottedSamples; ++i)
    FTimes[size_t(i)] = FTimes[size_t(i - 1)] + FSpan / 511.0f;
  // In double, so that the labels read 4, 8, ... rather than a single's rounding.
  const double span = double(cycles) / frequency;
  const double shownSpan = TimeInMs ? span * 1000 : span;
  BottomAxis().Automatic = false;
  BottomAxis().SetMinMax(0, shownSpan);
  BottomAxis().SetIncrement(shownSpan / 10);
  // A tenth of a 60 Hz cycle is no round number: its labels keep three decimals.
  BottomAxis().ValuesFormat = QStringLiteral("0.###");
  BottomAxis().Title = bottomTitle;
  LeftAxis().Automatic = false;
  LeftAxis().Title = leftTitle;
  if (!title.trimmed().isEmpty())
    Title = title;
}

THarmonicChart::~THarmonicChart() = default;

THarmonicResults *THarmonicChart::AddSeries(int typeCode, int seqNo, quint8 displayQuantity, TColor colour,
                                            int markerKind) {
  return Show(FWaveforms.Add(typeCode, seqNo, displayQuantity), colour, markerKind);
}

THarmonicResults *THarmonicChart::AddCopy(const THarmonicResults &results, TColor colour, int markerKind) {
  return Show(FWaveforms.AddCopy(results), colour, markerKind);
}

THarmonicResults *THarmonicChart::Show(THarmonicResults *results, TColor colour, int markerKind) {
  const int index = FWaveforms.Count() - 1;
  auto *series = TChart::AddSeries(std::make_unique<TKavroLineSeries>(this));
  series->Title = results->ElementName + QStringLiteral(": ") + results->ElementTypeName;
  series->LinePen.setColor(ColourToQColor(colour));
  series->Marker().SetColour(MarkerGrey);
  series->Marker().SetPenColour(MarkerGrey);
  series->Marker().SetInterval(MarkerSpacing);
  series->Marker().SetKind(markerKind);
  Plot(index);
  RescaleVertical();
  update();
  return results;
}

TLineSeries *THarmonicChart::SeriesOf(int index) const { return TChart::Series(index); }

void THarmonicChart::Clear() {
  FWaveforms.Clear();
  RemoveAllSeries();
  update();
}

void THarmonicChart::Plot(int index) {
  TLineSeries &series = *SeriesOf(index);
  series.Clear();
  const TWaveformSamples values = FWaveforms.GetResults(index)->ComputeWaveform(FTimes, FFrequency);
  for (int i = 0; i < PlottedSamples; ++i)
    series.AddXY(TimeInMs ? FTimes[size_t(i)] * 1000 : FTimes[size_t(i)], values[size_t(i)]);
}

void THarmonicChart::Recalculate() {
  for (int i = 0; i < FWaveforms.Count(); ++i) {
    THarmonicResults &results = *FWaveforms.GetResults(i);
    switch (AngleReference) {
    case BusbarAngles:
      results.Spectrum().ShiftAngles(-results.ReferenceAngle);
      break;
    case CommonAngle:
      results.Spectrum().ShiftAngles(-ReferenceAngle);
      break;
    case AnglesInPhase:
      results.Spectrum().ZeroAngles();
      break;
    default:
      results.Spectrum().AbsoluteAngles();
    }
    Plot(i);
  }
  RescaleVertical();
  update();
}

void THarmonicChart::RescaleVertical() {
  double lowest = 0, highest = 0;
  bool any = false;
  for (int s = 0; s < SeriesCount(); ++s) {
    const TLineSeries &series = *SeriesOf(s);
    if (series.CustomVertAxis)
      continue;
    for (int i = 0; i < series.Count(); ++i) {
      lowest = any ? std::min(lowest, series.YValue(i)) : series.YValue(i);
      highest = any ? std::max(highest, series.YValue(i)) : series.YValue(i);
      any = true;
    }
  }
  LeftAxis().SetMinMax(1.25 * lowest, 1.25 * highest);
  LeftAxis().SetIncrement(RoundUpOneSignificant(LeftAxis().Maximum()) / 4);
}

QString THarmonicChart::SeriesName(const THarmonicResults &results, bool withType) const {
  const bool phase = results.TypeCode >= MeasuredVoltageL1Code && results.TypeCode <= MeasuredVoltageL3Code;
  if (!withType || phase)
    return results.ElementName;
  return results.ElementName + QStringLiteral(" (") + results.ElementTypeName + QLatin1Char(')');
}

QString THarmonicChart::PointHintText(const TLineSeries &series, int index) const {
  int item = 0;
  while (item < SeriesCount() && SeriesOf(item) != &series)
    ++item;
  QString text;
  const THarmonicResults *results = item < FWaveforms.Count() ? FWaveforms.GetResults(item) : nullptr;
  if (results && !series.Title.trimmed().isEmpty() && results->ElementName != UnnamedSpectrum)
    text = SeriesName(*results, true) + QLatin1Char('\n');
  text += BottomAxis().Title + QStringLiteral(": ") + FloatToGeneral5(series.XValue(index)) + QLatin1Char('\n');
  const bool current = results && results->Quantity == QStringLiteral("I") && RightAxis();
  text += (current ? RightAxis()->Title : LeftAxis().Title) + QStringLiteral(": ") +
          FloatToGeneral5(series.YValue(index));
  return text;
}

void THarmonicChart::ShowPointHint(TLineSeries &series, int index) { ShowHintAtCursor(PointHintText(series, index)); }

void THarmonicChart::SaveChartDataAsCsv() {
  QStringList lines;
  ExportData(lines);
}

void THarmonicChart::ExportData(QStringList &lines) {
  const bool askForFile = lines.isEmpty();
  if (askForFile)
    lines << QStringLiteral("! Time-domain data");
  QStringList titles{BottomAxis().Title, LeftAxis().Title};
  int voltages = 0;
  for (int i = 0; i < FWaveforms.Count(); ++i)
    voltages += FWaveforms.GetResults(i)->Quantity == QStringLiteral("V");
  for (int i = 1; i < voltages; ++i)
    titles << QString();
  titles << GetRightAxisTitle();
  lines << QStringLiteral("! ") + titles.join(QLatin1Char(','));
  bool named = true;
  QStringList names{QString()};
  for (int i = 0; i < FWaveforms.Count(); ++i) {
    named = named && FWaveforms.GetResults(i)->ElementName != UnnamedSpectrum;
    names << DoubleQuoteStr(SeriesName(*FWaveforms.GetResults(i), ShowTypeNames));
  }
  if (named)
    lines << QStringLiteral("! ") + names.join(QLatin1Char(','));
  if (SeriesCount() > 0) {
    for (int p = 0; p < SeriesOf(0)->Count(); ++p) {
      QStringList fields{FloatToGeneral5(SeriesOf(0)->XValue(p))};
      for (int s = 0; s < SeriesCount(); ++s)
        fields << FloatToGeneral5(SeriesOf(s)->YValue(p));
      lines << fields.join(QLatin1Char(','));
    }
  }
  if (askForFile)
    ExportChartLines(this, QStringLiteral("Export Chart Data"),
                     QDir(FWindowsInfo->TempFolder()).filePath(QStringLiteral("HarmonicTimeData.csv")), lines);
}
