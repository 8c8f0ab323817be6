#pragma once

#include "blox/model/bTwoInput.h"

#include <utility>
#include <vector>

// A switch between two signals by a control input, and a pure time delay.

// Input 1 is Control, input 2 V1, input 3 V2; the threshold is the parameter. Method 1 passes
// V1 while Control lies below the threshold, method 2 while it lies above; 0 until chosen.
class TbSelector : public Tb_1_1_3 {
public:
  TbSelector(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  int SelectionMethod = 0;

  double Threshold() const { return Param; }
  // The input the rule selects by Control's value as it stands: 2 (V1) or 3 (V2).
  int SelectedInput() const;

  void DrawHotSpots(QPainter &ACanvas, TColor AColour, double AScale) override;
  double OutputValueFromInputs() override;
  // Its text line carries the method as field 14; a line without it reads as before.
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  // The selector's dialog; a new selector left without a method is removed.
  void EnableEditMode() override;
  bool PointInBlock(int AX, int AY, uint8_t AMode) override;
  bool CanAndHaveSetUnknownInputValue() override;
  bool CanCalculateOutput() override;
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
  void SetSimType(uint8_t ASimType) override;
};

// X(t - delta): its input's samples in time order, the output interpolated in them.
class TbDelay : public Tb_1_4 {
public:
  TbDelay(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double HistoryMargin = 0;
  // (time, value), in time order.
  std::vector<std::pair<double, double>> History;

  double DelayTime() const { return Param; }
  double OutputValueFromInputs() override { return Inputs[1].Value; }
  bool CanAndHaveSetUnknownInputValue() override;
  void InitialiseStates() override;
  void SetTrapConstants(double A, double AStep, double C, double D) override { HistoryMargin = D; }
  void ExtrapolateOutput(double AFactor) override {}
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
  // The refused step's samples go with it, so the history is never left with a value the
  // step did not keep.
  void StepBack(float ATime) override;
  void BlockStoreOldStates(float A, float B, float C) override;

private:
  void Step(double ATime);
};
