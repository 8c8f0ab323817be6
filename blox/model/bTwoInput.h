#pragma once

#include "blox/model/bOneInput.h"

#include <array>

// Blocks with two inputs and one output, and those with a parameter besides.

// The two-input base: input 1 and input 2 enter through their areas on the left edge, a new
// connection goes to the input under the point, and backward initialisation sets one input
// through its own operation.
class Tb_1_1 : public Tb_1 {
public:
  Tb_1_1(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  int ChosenInput = NoSourceBlock;

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void DrawHotSpots(QPainter &ACanvas, TColor AColour, double AScale) override;
  bool onBlockConnection(int AX, int AY, QString &AMsg, bool &AAbandon, uint8_t AMode) override;
  bool AssignConnection(int ASourceSeqNo) override;
  bool SetInputCoordsAndSecNum(int ASourceSeqNo, const TIntRect &ASegment, TIntPoint &APoint) override;
  bool CanAndHaveSetUnknownInputValue() override;
  // Sets input 1 (or 2) from the output and the other input.
  virtual bool CanAndHaveSetInput1();
  virtual bool CanAndHaveSetInput2();

protected:
  // The inputs with a connection area on the block.
  virtual int InputAreas() const { return 2; }
  // The input's connection area at the block's place, 8 by 8 from its connection point.
  TIntRect InputArea(int AInput) const;
  QString TrimmedKindName() const;
};

// One parameter, in text field 12 and as a single after input 2's number.
class Tb_1_1_2 : public Tb_1_1 {
public:
  Tb_1_1_2(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, uint8_t AAlignment = vaRight);

  double Param = 0;
  TParamBox ParamBox;

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
};

// The same with its box's text left-aligned; the selector and the exhaust rest on it.
class Tb_1_1_3 : public Tb_1_1_2 {
public:
  Tb_1_1_3(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
      : Tb_1_1_2(AbCode, AOwner, AWidth, AHeight, vaLeft) {}
};

class TbMultiplier : public Tb_1_1 {
public:
  using Tb_1_1::Tb_1_1;
  double OutputValueFromInputs() override { return Inputs[1].Value * Inputs[2].Value; }
  bool CanAndHaveSetInput1() override;
  bool CanAndHaveSetInput2() override;
};

// Input 1 divided by input 2; a zero divisor gives 0 for a zero dividend, else 1e20.
class TbDivider : public Tb_1_1 {
public:
  using Tb_1_1::Tb_1_1;
  double OutputValueFromInputs() override;
  bool CanAndHaveSetInput1() override;
  bool CanAndHaveSetInput2() override;
  void ValueText(QString &AText) override;
};

// sqrt(1 - A) with A = K CD / VThev, 0 for A of 1 or more.
class TbIEEEType3 : public Tb_1_1_2 {
public:
  TbIEEEType3(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;
  bool CanAndHaveSetUnknownInputValue() override { return false; }
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};

// 1 - (V1 - Vref) / K at or above the reference, 1 + (Vref - V1) K below it.
class TbGainBreak : public Tb_1_1_2 {
public:
  TbGainBreak(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;
  bool CanAndHaveSetUnknownInputValue() override { return false; }
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};

// A gain on C that rises while E stays above a threshold past a delay and falls below another.
class TbExhaust : public Tb_1_1_3 {
public:
  TbExhaust(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  // The rise threshold is Param; then the fall threshold, the delay, the ramp rate and the
  // gain ceiling.
  std::array<double, 4> More{0.6, 2.0, 0.65, 0.2};
  std::array<TParamBox, 4> MoreBoxes;
  double Gain = 0;
  double RiseTimer = 0;

  double OutputValueFromInputs() override { return 0; }
  bool CanAndHaveSetUnknownInputValue() override { return false; }
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  bool EditValuesValid() override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  void SetTrapConstants(double A, double AStep, double C, double D) override;
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};
