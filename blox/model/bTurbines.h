#pragma once

#include "blox/model/bTwoInput.h"

#include <array>
#include <vector>

// The gas-turbine kinds, which carry their data but evaluate nothing yet, and the wind-turbine
// curve kinds.

// Three inputs (speed set point, speed, electrical power) and four ambient and fuel
// parameters; P1 is the base's parameter.
class TbLMSeries : public Tb_1_1_3 {
public:
  TbLMSeries(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, const QString &AName, bool AShowsP4);

  double P2 = 14.696, P3 = 20400.0, P4 = 1.0;
  TParamBox P2Box, P3Box, P4Box;

  double OutputValueFromInputs() override;
  bool CanAndHaveSetUnknownInputValue() override;
  void StepBack(float ATime) override { TraceStepBack(ATime); }
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void DrawHotSpots(QPainter &ACanvas, TColor AColour, double AScale) override;

protected:
  int InputAreas() const override { return 3; }

private:
  std::vector<TBoxed> Shown();
  bool FShowsP4;
};

class TbLM6000PA : public TbLMSeries {
public:
  TbLM6000PA(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
      : TbLMSeries(AbCode, AOwner, AWidth, AHeight, QStringLiteral("LM6000PA"), false) {}
};
class TbLM6000PC : public TbLMSeries {
public:
  TbLM6000PC(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
      : TbLMSeries(AbCode, AOwner, AWidth, AHeight, QStringLiteral("LM6000PC"), true) {}
};
class TbLM2500 : public TbLMSeries {
public:
  TbLM2500(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
      : TbLMSeries(AbCode, AOwner, AWidth, AHeight, QStringLiteral("LM2500"), true) {}
};

// The aerodynamic power coefficient Cp of the tip-speed ratio lambda and the pitch angle theta,
// a polynomial of fourth degree in each.
class TGeCurve {
public:
  QString Name = QStringLiteral("GE wind turbine curves");
  double LambdaHigh = 21.0, LambdaLow = 2.0, ThetaHigh = 27.0, ThetaLow = 0.0, CpLow = -0.05;

  double GetValue(double ALambda, double ATheta) const;
  // The theta that gives the target, or -1000.
  double GetThetaFromGeCurve(double ALambda, double ATarget) const;
  static double Clamp(double ABound1, double ABound2, double AValue);
};

class TbGeCurve : public Tb_1_1 {
public:
  TbGeCurve(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  TGeCurve Curve;

  void WriteParametersAsText(QString &ALine) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  double OutputValueFromInputs() override { return Curve.GetValue(Inputs[1].Value, Inputs[2].Value); }
  double OutputMismatch() override { return (Inputs[0].Value - OutputValueFromInputs()) / 100; }
  void StepBack(float ATime) override { TraceStepBack(ATime); }
  bool CanAndHaveSetInput1() override { return false; }
  bool CanAndHaveSetInput2() override;
};

// A wind speed converted by one of five built-in curves into a turbine speed or power.
class TbGeTurbineSpeed : public Tb_1 {
public:
  static constexpr int CurveCount = 5;
  // The dialog's text of each curve, selector order.
  static const std::array<QString, CurveCount> &CurveNames();

  TbGeTurbineSpeed(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  int CurveSelector = -1;

  double GetInterpolatedYValue(double X) const;
  void SetBlockCaption();
  // The points of a curve, 1 to 5.
  static const std::vector<std::pair<double, double>> &CurvePoints(int ASelector);

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void EnableEditMode() override;
  double OutputValueFromInputs() override { return GetInterpolatedYValue(Inputs[1].Value); }
  void StepBack(float ATime) override { TraceStepBack(ATime); }
};
