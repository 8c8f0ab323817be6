#pragma once

#include "blox/model/bOneInput.h"

#include <array>

// The kinds that limit one signal: a gain with value limits, value and rate limits, and value
// limits with a ramp, slew, knee and jump.

class TbSimpleLimiter : public Tb_1_2 {
public:
  TbSimpleLimiter(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double Gain = 1.0;
  TParamBox GainBox;

  double OutputValueFromInputs() override { return ApplyLimits(Inputs[1].Value * Gain); }
  double UnlimitedOutputValue() override { return Inputs[1].Value * Gain; }
  double OutputMismatch() override { return LimitedMismatch(); }
  bool CanAndHaveSetUnknownInputValue() override;
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  bool EditValuesValid() override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};

class TbRateLimiter : public Tb_1_2 {
public:
  TbRateLimiter(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double UpperTrap = 0, LowerTrap = 0;
  double RisingRate = 1.0;
  double FallingRate = -1.0;
  TParamBox FallingBox, RisingBox;

  double OutputValueFromInputs() override { return ApplyLimits(Inputs[1].Value); }
  double UnlimitedOutputValue() override { return Inputs[1].Value; }
  double OutputMismatch() override { return LimitedMismatch(); }
  bool CanAndHaveSetUnknownInputValue() override;
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  bool EditValuesValid() override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void SetTrapConstants(double A, double AStep, double C, double D) override;
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
  void ExtrapolateOutput(double AFactor) override {}
  void BlockStoreOldStates(float A, float B, float C) override { Inputs[0].PrevValue = Inputs[0].Value; }
};

class TbComplexLimiter : public Tb_1_2 {
public:
  TbComplexLimiter(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  // Ramp, Slew, Nasp, Jump.
  std::array<double, 4> Params{0.5, 2.0, 0.65, 0.15};
  std::array<TParamBox, 4> Boxes;
  double TrapState = 0, UpperTrap = 0, LowerTrap = 0;

  double OutputValueFromInputs() override;
  double UnlimitedOutputValue() override { return Inputs[1].Value; }
  bool CanAndHaveSetUnknownInputValue() override;
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  bool EditValuesValid() override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void SetTrapConstants(double A, double AStep, double C, double D) override;
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
};
