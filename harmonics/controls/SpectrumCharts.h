#pragma once

#include "harmonics/results/HarmonicResults.h"
#include "platform/base/Exception.h"
#include "protection/models/charts/QelBarChart.h"

#include <vector>

class QAction;

KAVRO_EXCEPTION(EKavroSpectrumChart, Exception)

// One element's spectrum as bars: the harmonic orders along the bottom, one bar each. Bars are
// stored divided by a scaling factor, so that charts of very small or very large values draw
// alike; everything shown (labels, hints, export, rescaling) is the stored height times the
// factor. The fundamental is left out until "Include Fundamental" is ticked.
class TKavroSpectrumChart : public TKavroBarChart {
  Q_OBJECT
public:
  TKavroSpectrumChart(QWidget *owner, const QString &leftTitle, const QString &bottomTitle, const QString &title,
                      const THarmonicResults &results);

  int Count() const { return int(FSpectrum.size()); }
  const THarmonicFrequency &GetItem(int index) const { return FSpectrum.at(size_t(index)); }
  // Adds a bar at x of the value's height; raises EKavroSpectrumChart while the factor is 0.
  void AddBar(double x, double value);
  double Factor() const { return FFactor; }
  bool VoltageChart() const { return FVoltage; }
  bool HasFundamental() const { return FHasFundamental; }
  bool IncludeFundamental() const { return FIncludeFundamental; }
  QAction *IncludeFundamentalItem() const { return FIncludeFundamentalItem; }

  // Menu commands.
  void IncludeFundamentalClick();
  // The chart's bars as CSV lines: the axis titles, then each bar's x ("! THD" at 0) and
  // every series' value there.
  QStringList ChartDataLines() const;
  void ExportChartData();
  void RescaleChart();
  void SaveChartDataAsCsv() override { ExportChartData(); }
  void Rescale() override { RescaleChart(); }

  virtual void PlotSpectrum() = 0;

protected:
  virtual void LoadSpectrum(const THarmonicResults &results);
  bool ConvertAxisLabel(TChartAxis &axis, double value, QString &text) override;
  // The entries the chart draws: the fundamental only when it is included.
  bool Drawn(int index) const { return index > 0 || !FHasFundamental || FIncludeFundamental; }
  // The left axis from the lowest to the highest value shown, in stored units.
  void FitLeftAxis(double lowest, double highest, bool roundDown);
  QString HintText(int index, const QString &x) const;

  std::vector<THarmonicFrequency> FSpectrum;
  double FFactor = 1.0;
  bool FVoltage = false;
  bool FHasFundamental = false;
  bool FIncludeFundamental = false;
  QAction *FIncludeFundamentalItem = nullptr;
};

// The magnitudes, in volts or amperes, kilovolts or kiloamperes, or percent of the
// fundamental, with an optional bar for the total harmonic distortion at 0.
class TMagnitudeSpectrumChart : public TKavroSpectrumChart {
  Q_OBJECT
public:
  enum TUnit { BaseUnit = 0, KiloUnit = 1, PercentUnit = 2 };
  TMagnitudeSpectrumChart(QWidget *owner, bool includeTHD, const QString &leftTitle, const QString &bottomTitle,
                          const QString &title, const THarmonicResults &results);

  bool IncludeTHD() const { return FIncludeTHD; }
  TUnit Unit() const { return FUnit; }
  // The distortion in percent, in V or A and in kV or kA, joined by the list separator.
  QString THDText() const;
  QAction *UnitItem(TUnit unit) const { return FUnitItems[unit]; }
  QAction *IncludeTHDItem() const { return FIncludeTHDItem; }

  void IncludeTHDClick();
  void UnitsBaseClick() { ChooseUnit(BaseUnit); }
  void UnitsKiloClick() { ChooseUnit(KiloUnit); }
  void UnitsPercentClick() { ChooseUnit(PercentUnit); }
  void PlotSpectrum() override;

protected:
  void LoadSpectrum(const THarmonicResults &results) override;
  void MeasureAxisLabel(TChartAxis &axis, QString &text) override;
  void BarClickHint(int index) override;

private:
  void ChooseUnit(TUnit unit);
  double Magnitude(const THarmonicFrequency &entry) const;

  bool FIncludeTHD;
  TUnit FUnit = PercentUnit;
  double FTHD[3] = {};
  QAction *FIncludeTHDItem = nullptr;
  QAction *FUnitItems[3] = {};
};

// The phase angles in degrees.
class TPhaseSpectrumChart : public TKavroSpectrumChart {
  Q_OBJECT
public:
  TPhaseSpectrumChart(QWidget *owner, const QString &leftTitle, const QString &bottomTitle, const QString &title,
                      const THarmonicResults &results);
  void PlotSpectrum() override;

protected:
  void BarClickHint(int index) override;
};
