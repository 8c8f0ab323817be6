#pragma once

#include "blox/model/bOneInput.h"

// The initialiser placed on a signal, and the source whose output is the time.

// States the value its input's signal has at the start: hands it to a source without one and
// marks a mismatch against a source that has one. No connection leaves it.
class TbInitValue : public Tb_1 {
public:
  TbInitValue(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  TParamBox ValueBox;

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  bool PointInBlock(int AX, int AY, uint8_t AMode) override;
  void RemoveOutput() override;
  double OutputValueFromInputs() override { return Inputs[1].Value; }
  bool InputOrOutputUnresolved() override { return !Inputs[0].Known; }
  void ValueText(QString &AText) override { AText.clear(); }
  void StepBack(float ATime) override { TraceStepBack(ATime); }

private:
  // The value read: the output and input 1 take it as known.
  void TakeValue(double AValue);
};

// The time the step calls give it.
class TbTime0 : public TbMain {
public:
  TbTime0(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double OutputValueFromInputs() override { return 0; }
  bool InputOrOutputUnresolved() override { return !Inputs[0].Known; }
  bool HasInputs() override { return true; }
  bool CanAndHaveSetUnknownInputValue() override { return false; }
  void GetIODetails(QStringList &ALines) override;
  bool SetLevel(bool AForce, int AForcedLevel, const TBlockColl &ABlocks) override;
  void ExtrapolateOutput(double AFactor) override;
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
  double ReportError() override { return 0; }
  void StepBack(float ATime) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};
