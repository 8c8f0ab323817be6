#pragma once

#include "blox/model/bOneInput.h"

// The boundary blocks through which a model exchanges values with the simulation that runs it:
// signals in and out, set points and outside parameters.

class TBloxSignal;

// The sources' shared evaluation: their output is set from outside (or is their constant),
// they start the evaluation order and have no step error.
class TbSourceBlock : public TbMain {
public:
  using TbMain::TbMain;
  double OutputValueFromInputs() override { return Inputs[0].Value; }
  bool InputOrOutputUnresolved() override { return !Inputs[0].Known; }
  bool SetLevel(bool AForce, int AForcedLevel, const TBlockColl &ABlocks) override;
  double ReportError() override { return 0; }
  // The listing line of a block without inputs; AKind names the class in its failure box.
  void SourceIODetails(QStringList &ALines, const QString &AKind);
  // The output is kept; the trace for the block 131 only.
  void KeepOutputOnStepBack(float ATime);
};

// The signal kinds: a signal number from a signal table chosen in the signal dialog.
class TbSignalBlock : public TbSourceBlock {
public:
  TbSignalBlock(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, uint8_t ACategory,
                const QString &ATitle);

  int SignalNo;

  // The signal dialog; a new block left without a signal is removed by the diagram window.
  void EnableEditMode() override;
  const TBloxSignal &SignalTable() const;

protected:
  void ChooseSignal();
  uint8_t FCategory;
  QString FTitle;
};

class TbInputSignal : public TbSignalBlock {
public:
  TbInputSignal(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void GetIODetails(QStringList &ALines) override { SourceIODetails(ALines, QStringLiteral("TbInputSignal")); }
  void ExtrapolateOutput(double AFactor) override;
};

// The sink that hands the model's result to the host: one input, no connection leaves it.
class TbOutput : public Tb_1 {
public:
  TbOutput(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  int SignalNo;

  double OutputValueFromInputs() override { return Inputs[1].Value; }
  bool InputOrOutputUnresolved() override { return !Inputs[0].Known; }
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void EnableEditMode() override;
  void RemoveOutput() override;
  void ValueText(QString &AText) override { AText.clear(); }
};

class TbVariableSetPoint : public TbSourceBlock {
public:
  TbVariableSetPoint(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void ClearValues() override;
  // A set point is held, not extrapolated.
  void ExtrapolateOutput(double AFactor) override;
};

class TbFixedSetPoint : public TbSourceBlock {
public:
  TbFixedSetPoint(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double SetValue = 0;
  TParamBox ValueBox;

  double OutputValueFromInputs() override { return SetValue; }
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  bool PointInBlock(int AX, int AY, uint8_t AMode) override;
  bool HasInputs() override { return true; }
  bool CanAndHaveSetUnknownInputValue() override { return false; }
  void GetIODetails(QStringList &ALines) override { SourceIODetails(ALines, QStringLiteral("TbFixedSetPoint")); }
  // The output is the constant again whatever the evaluator cleared.
  void ClearValues() override;
  void StepBack(float ATime) override { KeepOutputOnStepBack(ATime); }

private:
  void OutputTheValue();
};

class TbExternalParameter : public TbSignalBlock {
public:
  TbExternalParameter(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  // False, with its error box, when another block of the diagram has the same label.
  bool EditValuesValid() override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  bool CanAndHaveSetUnknownInputValue() override { return false; }
  void GetIODetails(QStringList &ALines) override { SourceIODetails(ALines, QStringLiteral("TbExternalParameter")); }
  void ClearValues() override {}
  void StepBack(float ATime) override { KeepOutputOnStepBack(ATime); }
  virtual void GetSignalText(QString &AText);
};

class TbControlInput : public TbExternalParameter {
public:
  TbControlInput(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
};
