#pragma once

#include "blox/model/bTwoInput.h"

#include <QFontMetricsF>

// The mathematical functions of one input, the second-order filter and the formula kinds that
// hold their data only, and the Thevenin magnitude and weighted-sum kinds.

// A function of the input with its inverse for backward initialisation: the inverse runs only
// while the output is known and the input is not.
class TbFunction : public Tb_1 {
public:
  TbFunction(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, const QString &ABodyText);
  bool CanAndHaveSetUnknownInputValue() override;

protected:
  // The input from the output y; false declines.
  virtual bool Inverse(double AY, double &AX) = 0;
  // "... for <Kind> block <SeqNo> in <AOperation>".
  QString ForBlockIn(const QString &AOperation) const;
};

// A function whose output lies within -1 to 1: a known output beyond them raises.
class TbBoundedFunction : public TbFunction {
public:
  using TbFunction::TbFunction;
  bool CanAndHaveSetUnknownInputValue() override;
};

class TbSine : public TbBoundedFunction {
public:
  TbSine(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;

protected:
  bool Inverse(double AY, double &AX) override;
};

class TbCosine : public TbBoundedFunction {
public:
  TbCosine(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;

protected:
  bool Inverse(double AY, double &AX) override;
};

class TbTangent : public TbFunction {
public:
  TbTangent(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;

protected:
  bool Inverse(double AY, double &AX) override;
};

class TbAbsolute : public TbFunction {
public:
  TbAbsolute(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;
  bool CanAndHaveSetUnknownInputValue() override { return false; }

protected:
  bool Inverse(double AY, double &AX) override { return false; }
};

class TbSqrRoot : public TbFunction {
public:
  TbSqrRoot(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;

protected:
  bool Inverse(double AY, double &AX) override;
};

class TbSignedSqrRoot : public TbFunction {
public:
  TbSignedSqrRoot(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;

protected:
  bool Inverse(double AY, double &AX) override;
};

class TbNaturalLog : public TbFunction {
public:
  TbNaturalLog(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;

protected:
  bool Inverse(double AY, double &AX) override;
};

class TbLogBase10 : public TbFunction {
public:
  TbLogBase10(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;

protected:
  bool Inverse(double AY, double &AX) override;
};

class TbExponential : public TbFunction {
public:
  TbExponential(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;

protected:
  bool Inverse(double AY, double &AX) override;
};

// K w^2 / (s^2 + 2dws + w^2), its parameters held, drawn and stored; the model editor does not
// evaluate it.
class TbSecondOrderFilter : public Tb_1 {
public:
  TbSecondOrderFilter(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double K = 1.0, w = 10.0, d = 0.05;
  TParamBox KBox, wBox, dBox;

  double OutputValueFromInputs() override;
  bool CanAndHaveSetUnknownInputValue() override;
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};

// A formula's text and the box it is typed in (at most 20 characters typed).
struct TFormula {
  QString Text;
  TParamBox Box;
};

// The formula kinds: texts of equations, stored, drawn and edited, never evaluated. Each
// formula is written into the head record with a closing zero byte after input 1's source, and
// texts that cannot fit the record are refused where they enter.
class TbFormulaBase : public Tb_1 {
public:
  // The bytes the head record has for the formulas and their zeros.
  static constexpr int FormulaBytes = 244;

  double OutputValueFromInputs() override;
  bool CanAndHaveSetUnknownInputValue() override;
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;

  const QString &Formula(int AIndex) const { return FFormulas[size_t(AIndex)].Text; }
  // Raises EBloxBlock naming the block when the texts would not fit the record.
  void SetFormulas(const QStringList &ATexts);
  TParamBox &FormulaBox(int AIndex) { return FFormulas[size_t(AIndex)].Box; }
  // The text cut from its end until it and "..." fit the width.
  static QString Shortened(const QString &AText, const QFontMetricsF &AMetrics, double AWidth);

protected:
  TbFormulaBase(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, const QStringList &ADefaults,
                const QString &AKindMessage);
  // A formula centred at its box's row, shortened to the block's width.
  void DrawFormula(QPainter &ACanvas, double AScale, int AIndex, double ATop);
  // The arrow of a band: pen width 2, from AFrom to ATo at the height, its head an eighth long.
  void DrawArrow(QPainter &ACanvas, double AScale, double AFrom, double ATo, double AY);

private:
  std::vector<TFormula> FFormulas;
  QString FKindMessage;
};

// y = f(x).
class TbUnidirectionalFormula : public TbFormulaBase {
public:
  TbUnidirectionalFormula(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};

// y = f(x) forward and x = f(y) backward.
class TbBidirectionalFormula : public TbFormulaBase {
public:
  TbBidirectionalFormula(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};

// Two inputs weighted by K1 (the base's parameter) and K2.
class TbWeightedPair : public Tb_1_1_2 {
public:
  double K2 = 0;
  TParamBox K2Box;

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;

protected:
  TbWeightedPair(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, const QString &AOperator, bool ABars);

private:
  QString FOperator;
  bool FBars;
};

// |K1 j V1 + K2 V2|.
class TbThevenin : public TbWeightedPair {
public:
  TbThevenin(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;
  bool CanAndHaveSetUnknownInputValue() override { return false; }
};

// K1 V1 + K2 V2.
class TbFunction3 : public TbWeightedPair {
public:
  TbFunction3(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;
  bool CanAndHaveSetInput1() override;
  bool CanAndHaveSetInput2() override;
};

// K V1 + C.
class TbFunction6 : public Tb_1 {
public:
  TbFunction6(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double K = 0, C = 0;
  TParamBox KBox, CBox;

  double OutputValueFromInputs() override { return K * Inputs[1].Value + C; }
  bool CanAndHaveSetUnknownInputValue() override;
  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};

// K (V1 - V2), K the base's parameter.
class TbFunction7 : public Tb_1_1_2 {
public:
  TbFunction7(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override { return (Inputs[1].Value - Inputs[2].Value) * Param; }
  bool CanAndHaveSetInput1() override;
  bool CanAndHaveSetInput2() override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};
