#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QPainter;
class TCurve;
class TGraphPointColl;
class TMsCurve;
class TMsStage;
class TSpecialLineDraw;
struct TGraphPoint;
struct TMpCurveBlock;

// The points of a characteristic as they are drawn: each with its current and time, their
// logarithms, a screen position, a short label and a colour. Stages, withstand curves and
// graph boxes draw and hit-test through it.
class TMsCharacteristic {
public:
  TMsCharacteristic();
  ~TMsCharacteristic();
  TMsCharacteristic(const TMsCharacteristic &) = delete;
  TMsCharacteristic &operator=(const TMsCharacteristic &) = delete;

  TGraphPointColl &Points() { return *FPoints; }
  const TGraphPointColl &Points() const { return *FPoints; }
  int Count() const;
  const TGraphPoint &Point(int index) const;
  void Clear();

  void AddScreenPoint(int32_t x, int32_t y, double current, double time, int32_t colour, const QString &label);
  // Clears the list and adds one point per entry of the block, up to its count.
  void LoadCurvePoints(const TMpCurveBlock &block);
  void ScaleToScreen(double xScale, double xOffset, double yScale, double yOffset);
  // With mono and the dots-and-dashes line style, black dashes of the given length; otherwise
  // a polyline in each point's colour (greyed for mono) with the caller's pen width.
  void Draw(QPainter &canvas, bool mono, int dashLength) const;
  // True when (x, y) lies within a pixel of a segment; the current and time there follow
  // the segment on the logarithmic scales, the label is the later point's.
  bool HitTest(int32_t x, int32_t y, float &current, float &time, QString &label) const;
  // One line per point: current and time separated by the list separator, "\r\n" after each.
  QString GetPointsText() const;

private:
  std::unique_ptr<TGraphPointColl> FPoints;
  std::unique_ptr<TSpecialLineDraw> FDashes;
};

KAVRO_EXCEPTION(EMsNetStage, Exception)

// One stage of a protection device placed in a network: the settings chosen for this device
// (current and time setting, curve, on, directional, gradient) over the library stage's curves,
// turned into operating times and drawable points.
class TMsNetStage {
public:
  using TChangeEvent = std::function<void(TMsNetStage &)>;

  // A stage without a library stage only holds a copy of values.
  explicit TMsNetStage(TMsStage *libraryStage);
  ~TMsNetStage();
  TMsNetStage(const TMsNetStage &) = delete;
  TMsNetStage &operator=(const TMsNetStage &) = delete;

  // Raises EMsNetStage for a value of zero or below and keeps the old one.
  void SetCs(float value);
  float Cs() const { return FCs; }
  // On an instantaneous curve the curve's fixed operating time is stored instead.
  void SetTs(float value);
  float Ts() const { return FTs; }
  void SetOn(bool on);
  bool On() const { return FOn; }
  // Raises EMsNetStage for an index the library stage does not have.
  void SetCurveIndex(int index);
  int CurveIndex() const { return FCurveIndex; }
  void SetGradientOn(bool on);
  bool GetGradientOn() const { return FGradientOn; }
  bool Directional = false;
  bool CanBeDisabled = false;
  int PickupPass = 0;
  // Above -1 the stage does not operate above this current.
  double CutOffCurrent = -1.0;
  TChangeEvent OnChange;

  TMsStage *LibraryStage() const { return FLibraryStage; }
  TMsCurve *GetCurve() const;
  QString GetCurveName() const;
  QString GetStageName() const;
  bool IsGradientCurve() const;
  bool IsGradientSwitchable() const;
  QString GetGradientLabel() const;

  QString GetCsText() const;
  QString GetTsText() const;
  QString GetGradientText() const;
  QString GetSettingsSummary() const;

  // 1e6 s (no operation) above the cut-off current; never below the minimum operating time,
  // which alone applies above the current limit.
  double GetOperatingTime(double current) const;
  void SetPickupBase(double pickupBase, double referenceCurrent);
  void SetCurrentLimitFactor(float factor);
  void UpdateCurrentLimit();
  float CurrentLimit() const { return FCurrentLimit; }
  double ReferenceCurrent() const { return FReferenceCurrent; }
  void RebuildCurvePoints();
  void DrawCurves(QPainter &canvas, double xScale, double xOffset, double yScale, double yOffset);
  void Assign(TMsNetStage &source);

  TMsCharacteristic &CurvePoints() { return *FCurvePoints; }
  TMsCharacteristic *MinTimeLine() { return FMinTimeLine.get(); }
  TMsCharacteristic *CurrentLimitLine() { return FCurrentLimitLine.get(); }

private:
  void Changed();
  TCurve *SelectedCurveObject() const;

  std::unique_ptr<TMsCharacteristic> FCurvePoints;
  std::unique_ptr<TMsCharacteristic> FMinTimeLine;
  std::unique_ptr<TMsCharacteristic> FCurrentLimitLine;
  float FCurrentLimit = 0;
  double FReferenceCurrent = 1.0;
  float FCs = 0;
  float FTs = 0;
  float FCurrentLimitFactor = 0;
  bool FOn = false;
  bool FGradientOn = false;
  int FCurveIndex = 0;
  TMsStage *FLibraryStage = nullptr;
};
