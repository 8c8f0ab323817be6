#pragma once

#include "components/foundation/ColourConversions.h"
#include "harmonics/results/HarmonicResults.h"
#include "protection/models/charts/KavroLineChart.h"

#include <QStringList>

#include <memory>

class TWindowsInfo;

// The name of a spectrum that names no element: its hints and exports show no name.
extern const QString UnnamedSpectrum;

// The decade of a value: floor(log10 |x|), 0 for 0.
double DecadeExponent(double x);
// The value rounded up (down) to one significant figure: 0.37 gives 0.4, 1234 gives 2000
// (1000); 0 gives 0.
double RoundUpOneSignificant(double x);
double RoundDownOneSignificant(double x);

// Waveforms drawn from harmonic spectra: each series is one spectrum turned into 512
// samples over a whole number of cycles of the fundamental.
class THarmonicChart : public TKavroLineChart {
public:
  enum : quint8 { AbsoluteAngles = 0, BusbarAngles = 1, CommonAngle = 2, AnglesInPhase = 3 };
  static constexpr int PlottedSamples = 512;

  THarmonicChart(QWidget *owner, int networkId, int stateId, int studyType, int studySeq, const QString &title,
                 const QString &bottomTitle, const QString &leftTitle, int cycles, float frequency, bool timeInMs,
                 bool showTypeNames);
  ~THarmonicChart() override;

  // Loads the element's spectrum from the study's results and shows it.
  THarmonicResults *AddSeries(int typeCode, int seqNo, quint8 displayQuantity, TColor colour, int markerKind);
  // Shows a copy of the spectrum, as magnitudes.
  THarmonicResults *AddCopy(const THarmonicResults &results, TColor colour, int markerKind);
  void Clear();
  // Applies the angle reference to every spectrum and draws them again.
  void Recalculate();
  // The chart's data as lines; with an empty list the lines are saved to a file the user
  // chooses.
  void ExportData(QStringList &lines);
  void SaveChartDataAsCsv() override;
  void ShowPointHint(TLineSeries &series, int index) override;
  QString PointHintText(const TLineSeries &series, int index) const;

  const TWaveformSamples &Times() const { return FTimes; }
  float Frequency() const { return FFrequency; }
  float Span() const { return FSpan; }
  THarmonicWaveformColl &Waveforms() { return FWaveforms; }
  // The series drawn for each spectrum, in the collection's order.
  TLineSeries *SeriesOf(int index) const;

  quint8 AngleReference = AbsoluteAngles;
  // Degrees, for the common angle reference.
  float ReferenceAngle = 0;
  bool TimeInMs;
  bool ShowTypeNames;

private:
  THarmonicResults *Show(THarmonicResults *results, TColor colour, int markerKind);
  void Plot(int index);
  void RescaleVertical();
  // The spectrum's name for hints and exports, with its type when asked.
  QString SeriesName(const THarmonicResults &results, bool withType) const;

  std::unique_ptr<TWindowsInfo> FWindowsInfo;
  THarmonicWaveformColl FWaveforms;
  float FFrequency;
  int FCycles;
  float FSpan;
  TWaveformSamples FTimes{};
};
