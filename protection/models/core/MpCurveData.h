#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QByteArray;
class TDataSet;
class TMpChart;
class TTable;

KAVRO_EXCEPTION(EMpCurveData, Exception)
KAVRO_EXCEPTION(EMpChartData, Exception)

constexpr int MpMaxPoints = 50;
constexpr int MpCurveBlockSize = 416;
constexpr int MpCompactBlockSize = 412;
constexpr int MpPointRecordSize = 24;

// The fixed multi-point block in which library rows, curve point records and the protection
// engines keep a curve of at most 50 points. The header value and the trailing bytes belong to
// whoever wrote the block: editors carry them unchanged, blocks built from curve data hold 0.
struct TMpCurveBlock {
  int32_t Code = 0;
  int32_t Count = 0;
  float X[MpMaxPoints] = {};
  float Y[MpMaxPoints] = {};
  uint8_t Trailing[8] = {};

  // The block's 416 bytes, little-endian.
  QByteArray ToBytes() const;
  // Up to 416 bytes from the start of bytes; what the bytes do not reach stays zero.
  static TMpCurveBlock FromBytes(const QByteArray &bytes);
};

// The point block handed to the engines: the count, 50 x, 50 y and 8 zero bytes.
struct TMpCompactBlock {
  int32_t Count = 0;
  float X[MpMaxPoints] = {};
  float Y[MpMaxPoints] = {};
  uint8_t Zero[8] = {};

  QByteArray ToBytes() const;
};

enum class TMpStepDirection : uint8_t { None = 0, Rising = 1, Falling = 2 };

struct TMpPoint {
  double X = 0;
  double Y = 0;
  TMpStepDirection Step = TMpStepDirection::None;
};

// A curve given as points ordered by x. Points of one x (a vertical step) are ordered by the
// step direction of the point added: rising in increasing y, falling in decreasing y, none in
// the order added. Values compare equal by the shared relative test.
class TMPCurveData {
public:
  TMPCurveData() = default;
  virtual ~TMPCurveData() = default;
  TMPCurveData(const TMPCurveData &) = delete;
  TMPCurveData &operator=(const TMPCurveData &) = delete;

  static std::unique_ptr<TMPCurveData> CreateFromDataSet(TDataSet &row, const QString &fieldName);
  static std::unique_ptr<TMPCurveData> CreateConstant(double value);

  void Assign(const TMPCurveData &other);
  // Reads the points from a blob field; the layout follows the row's VERSION. A blob that does
  // not fit its layout gives an empty curve.
  virtual void LoadFromField(TDataSet &row, const QString &fieldName);
  // Writes the count and point records and sets VERSION to 13 when the table may be written (a
  // browsing row is put into edit mode; nothing is posted).
  void SaveToField(TTable &row, const QString &fieldName) const;
  QString AsText() const;
  std::unique_ptr<TMpCompactBlock> AsMpData() const;
  void AsMpStruct(TMpCurveBlock &block) const;
  virtual bool Differs(const TMPCurveData &other) const;
  int GetCount() const { return int(FPoints.size()); }
  // Linear interpolation, flat beyond the first and last points.
  double YValue(double x) const;

  TMpStepDirection StepDirection() const { return FStepDirection; }
  void SetStepDirection(TMpStepDirection d) { FStepDirection = d; }
  const std::vector<TMpPoint> &Points() const { return FPoints; }
  void Clear() { FPoints.clear(); }

protected:
  // The position at which a point goes in order.
  int InsertPosition(const TMpPoint &point) const;
  int InsertPoint(const TMpPoint &point);

  TMpStepDirection FStepDirection = TMpStepDirection::None;
  std::vector<TMpPoint> FPoints;
};

// Axis limit flags of TMpAxisInfo.
enum : uint8_t {
  mpGreaterThanMin = 2,
  mpAtLeastMin = 4,
  mpLessThanMax = 8,
  mpAtMostMax = 16,
};

struct TMpAxisInfo {
  QString Caption;
  uint8_t LimitFlags = 0;
  float Minimum = 0;
  float Maximum = 0;
  bool Precise = false;
};

// What a chart sets on one of its axes for the curve it shows.
struct TMpChartAxisScale {
  double Minimum = 0;
  double Maximum = 0;
  double Increment = 0;
  QString Title;
};

struct TMpChartAxes {
  TMpChartAxisScale Bottom;
  TMpChartAxisScale Left;
};

// Curve data that knows the axes of its chart and checks every point added against them.
class TMpChartData : public TMPCurveData {
public:
  static constexpr int NoMaximumPoints = 12012000;

  TMpChartData() = default;
  // A new, empty object of the same variant, as the chart that shows a copy needs.
  virtual std::unique_ptr<TMpChartData> CreateSameClass() const;

  void CheckIndex(int i) const;
  double GetX(int i) const;
  double GetY(int i) const;
  QString XText(int i) const;
  QString YText(int i) const;
  void DeletePoint(int i);
  // Adds a point where it belongs; a refused point raises EMpChartData and leaves the curve
  // as it was.
  void AddPoint(double x, double y);
  void Assign(const TMpChartData &other);
  void Validate() const;
  // Opens the multi-point curve dialog on a copy; true, with the edited points taken over and
  // the chart showing them redrawn, on OK. The dialog lives above this library and registers
  // itself as the editor when its library is loaded.
  bool Edit();
  using TEditor = std::function<bool(TMpChartData &)>;
  static void SetEditor(TEditor editor);

  void SetChart(TMpChart *chart) { FChart = chart; }
  TMpChart *Chart() const { return FChart; }

  virtual double GetXMin() const { return FXAxis.Minimum; }
  virtual double GetYMin() const { return FYAxis.Minimum; }
  virtual double GetXMax() const { return FXAxis.Maximum; }
  virtual double GetYMax() const { return FYAxis.Maximum; }
  // The ranges, increments and titles the chart gives its bottom and left axes.
  virtual TMpChartAxes GetChartAxes() const;

  double LastX() const;
  double MaxY() const;
  static double NiceCeiling(double v);

  int MinPoints() const { return FMinPoints; }
  int MaxPoints() const { return FMaxPoints; }
  const TMpAxisInfo &XAxis() const { return FXAxis; }
  const TMpAxisInfo &YAxis() const { return FYAxis; }
  bool DuplicateXAllowed() const { return FDuplicateX; }

protected:
  void ValidateAxisValue(const TMpAxisInfo &axis, double v) const;
  void CheckStepOrder(int at) const;
  void CheckDuplicateX(int at) const;

  TMpChart *FChart = nullptr;
  int FMinPoints = 2;
  int FMaxPoints = NoMaximumPoints;
  TMpAxisInfo FXAxis;
  TMpAxisInfo FYAxis;
  bool FDuplicateX = false;
};

// A time-variant torque function.
class TMpChartData_TV : public TMpChartData {
public:
  TMpChartData_TV();
  std::unique_ptr<TMpChartData> CreateSameClass() const override;
  TMpChartAxes GetChartAxes() const override;
};

// A time-variant wind-speed function; its captions follow the row's unit choice.
class TMpChartData_WV : public TMpChartData {
public:
  TMpChartData_WV();
  std::unique_ptr<TMpChartData> CreateSameClass() const override;
  void LoadFromField(TDataSet &row, const QString &fieldName) override;
  double GetXMax() const override;
  double GetYMax() const override;
  TMpChartAxes GetChartAxes() const override;
};

// A mechanical load's torque against speed.
class TMpChartData_ML : public TMpChartData {
public:
  TMpChartData_ML();
  std::unique_ptr<TMpChartData> CreateSameClass() const override;
  double GetYMax() const override;
  TMpChartAxes GetChartAxes() const override;
};

// A rotor impedance against speed.
class TMpChartData_RI : public TMpChartData {
public:
  TMpChartData_RI();
  std::unique_ptr<TMpChartData> CreateSameClass() const override;
  double GetYMax() const override;
  TMpChartAxes GetChartAxes() const override;
};

class TMpChartData_RR : public TMpChartData_RI {
public:
  TMpChartData_RR();
  std::unique_ptr<TMpChartData> CreateSameClass() const override;
};

class TMpChartData_RX : public TMpChartData_RI {
public:
  TMpChartData_RX();
  std::unique_ptr<TMpChartData> CreateSameClass() const override;
};

// A protection device's multi-point time-current curve.
class TMpChartData_PD : public TMpChartData {
public:
  TMpChartData_PD();
  std::unique_ptr<TMpChartData> CreateSameClass() const override;
};
