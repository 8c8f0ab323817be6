#pragma once

#include "harmonics/core/IMProfiles.h"
#include "protection/models/charts/QelChart.h"

#include <QPointer>

#include <array>
#include <memory>

class QButtonGroup;
class QGroupBox;
class QWidget;
class TIMChart;
class TMPCurveData;
class TMpChartData;
class TChart;
class TDataSet;

// The left axis of a profile whose values lie between the minimum and the maximum: from the
// minimum to a top rounded up from the maximum, in increments that suit its size.
TScaleRecord IMProfileAxisScale(double minimum, double maximum);

// The chart page of an induction machine: its current, torque or power factor against speed,
// one at a time, chosen by a row of radio buttons above the chart. Each profile keeps its own
// scales, so that a rescale made by the user survives switching to another profile and back.
class TIMChartPanel {
public:
  enum TProfile { ipCurrent = 0, ipTorque = 1, ipPowerFactor = 2 };

  // Builds the panel on the tab sheet.
  explicit TIMChartPanel(QWidget *tabSheet);
  ~TIMChartPanel();
  TIMChartPanel(const TIMChartPanel &) = delete;
  TIMChartPanel &operator=(const TIMChartPanel &) = delete;

  // Recomputes the profiles from the circuit and redraws; a circuit without the data the
  // profiles need clears them. A failure of the calculation is raised before anything shown
  // changes.
  void UpdateProfiles(const TMPCurveData *rotorResistance, const TMPCurveData *rotorReactance, const TComplex &voltage,
                      const TIMEquivalentCircuit &circuit);
  void ShowProfile();
  void RescaleClick();
  void ExportClick();

  TIMChart &Chart() const;
  QGroupBox &RadioGroup() const;
  int ItemIndex() const;
  void SetItemIndex(int index);
  const TIMProfiles &Profiles() const { return *FProfiles; }
  // The bottom-axis scales of the three profiles (0 to 2) and their left-axis scales (3 to 5).
  const TScaleRecord &Scale(int index) const { return FScales.at(size_t(index)); }

private:
  void ApplyScales(int profile);

  std::unique_ptr<TIMProfiles> FProfiles;
  // Owned; the tab sheet may have freed them first when it goes with its form.
  QPointer<TIMChart> FChart;
  QPointer<QGroupBox> FRadioGroup;
  QButtonGroup *FButtons;
  std::array<TScaleRecord, 6> FScales{};
};

// The profiles and rotor curves of an induction machine's library data row, read and computed
// when made, drawn on report charts when those print.
class TIMPrintedProfiles {
public:
  explicit TIMPrintedProfiles(TDataSet &row);
  // A circuit of standard rotor values, without rotor curves, on a supply of 1 + j0.
  explicit TIMPrintedProfiles(const TIMEquivalentCircuit &circuit);
  ~TIMPrintedProfiles();
  TIMPrintedProfiles(const TIMPrintedProfiles &) = delete;
  TIMPrintedProfiles &operator=(const TIMPrintedProfiles &) = delete;

  // Draws on the charts given (each may be null): current, torque and power factor against
  // speed, and the rotor resistance and reactance curves where the row has them.
  void Draw(TChart *current, TChart *torque, TChart *powerFactor, TChart *resistance, TChart *reactance) const;

private:
  TIMProfiles FProfiles;
  std::unique_ptr<TMpChartData> FResistance;
  std::unique_ptr<TMpChartData> FReactance;
};

// Computes the profiles of an induction machine's library data row and draws them on the
// charts given, as TIMPrintedProfiles does.
void PrintInductionMachineProfiles(TDataSet &row, TChart *current, TChart *torque, TChart *powerFactor,
                                   TChart *resistance, TChart *reactance);
void PrintInductionMachineProfiles(const TIMEquivalentCircuit &circuit, TChart *current, TChart *torque,
                                   TChart *powerFactor);
