#pragma once

#include "libraryforms/records/LibraryForm.h"

#include <memory>

class TMPCurveData;
class TMpChart;
class TMpChartData;

// The record form of time-variant functions: a curve of a quantity against time shown in a
// chart and edited in the multi-point curve editor. The chart owns the curve being edited; the
// form keeps the curve as it was loaded to tell an edit. While the window is open the data row
// keeps the VERSION of the row it was copied from, so that an older key's curve is read in its
// own layout; the curve is written back in the current one.
class TLibraryTimeVariantFunctionForm : public TLibraryForm {
  Q_OBJECT
public:
  ~TLibraryTimeVariantFunctionForm() override;

  bool LoadWindow() override;
  bool CopyToNewDataRecord() override;
  bool RecordHasChanged() override;
  bool ValidateRecord() override;

  void But_EditMPClick();

  TMpChart *Chart() const { return FChart; }

  QPushButton *But_EditMP;
  QWidget *Panel4;

protected:
  using TChartDataMaker = std::unique_ptr<TMpChartData> (*)();
  TLibraryTimeVariantFunctionForm(QWidget *owner, TChartDataMaker chartData);

private:
  TChartDataMaker FChartData;
  TMpChart *FChart = nullptr;
  std::unique_ptr<TMPCurveData> FLoadedCurve;
};

// A torque applied to a machine against time.
class TLibraryTvfTorqueForm : public TLibraryTimeVariantFunctionForm {
  Q_OBJECT
public:
  explicit TLibraryTvfTorqueForm(QWidget *owner = nullptr);
};

// A wind speed against time, in the units chosen.
class TLibraryTvfWindForm : public TLibraryTimeVariantFunctionForm {
  Q_OBJECT
public:
  explicit TLibraryTvfWindForm(QWidget *owner = nullptr);

  bool LoadWindow() override;
  bool RecordHasChanged() override;
  void Rg_WindSpeedClick();

  TLibraryRadioGroup Rg_WindSpeed;

private:
  int FLoadedItem = -1;
};

std::unique_ptr<TLibraryForm> MakeLibraryTimeVariantFunctionForm(int subClass, QWidget *owner);
