#pragma once

#include "blox/model/bOneInput.h"

#include <vector>

// The one-input kinds that map their input through a static curve: the piecewise-linear
// functions given by points, the constant gain and the saturation functions A x^B.

// The text followed by blanks up to the width; a text as long or longer stays as it is.
QString PadToWidth(const QString &AText, int AWidth);
// The number signs, digits, at signs, ASCII letters, underscores and tildes of the text, in
// their order.
QString KeepIdentifierChars(const QString &AText);

// A curve through n points (X1, Y1) .. (Xn, Yn), followed on the first and last segments
// beyond its ends.
class TbPiecewiseLinear : public Tb_1 {
public:
  TbPiecewiseLinear(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, int APoints);

  std::vector<double> Xs, Ys;

  double OutputValueFromInputs() override;
  bool CanAndHaveSetUnknownInputValue() override;
  void ShowDebugDetails(QStringList &ALines) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;

protected:
  // The boxes in drawing order: X at the left, Y at the right.
  std::vector<TParamBox> FXBoxes, FYBoxes;
  // The kind's name in its messages.
  virtual QString CurveName() const = 0;
};

class TbFourPieceLinear : public TbPiecewiseLinear {
public:
  TbFourPieceLinear(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;

protected:
  QString CurveName() const override { return QStringLiteral("FourPieceLinear"); }

private:
  // The points as the text line holds them: X1, Y1, X2, Y2, ...
  std::vector<TBoxed> TextOrder();
  // ... and as the record holds them: Y1, X1, Y2, X2, ...
  std::vector<TBoxed> RecordOrder();
};

// Eleven points whose inner X values are spread evenly between X1 and X11.
class TbTenPieceLinear : public TbPiecewiseLinear {
public:
  TbTenPieceLinear(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  void SetOtherXValues();

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;

protected:
  QString CurveName() const override { return QStringLiteral("TenPieceLinear"); }

private:
  std::vector<TBoxed> Ends();
  std::vector<TBoxed> YValues();
};

// K times the input; K is the one-parameter base's.
class TbGain : public Tb_1_4 {
public:
  TbGain(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override { return Param * Inputs[1].Value; }
  bool CanAndHaveSetUnknownInputValue() override;
};

// A x^B of a positive input, 0 for an input of 1e-6 or less.
class TbSaturationParent : public Tb_1 {
public:
  using Tb_1::Tb_1;
  double A = 0;
  double B = 0;
  double OutputValueFromInputs() override;
  void SetTrapConstants(double AA, double AStep, double C, double D) override;
};

// A and B fitted so that A SatY^B equals SatX - SatY at both points given.
class TbSaturationCurve : public TbSaturationParent {
public:
  TbSaturationCurve(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double SatX1 = 7.5, SatY1 = 7.6, SatX2 = 10.0, SatY2 = 15.6;
  TParamBox SatX1Box, SatY1Box, SatX2Box, SatY2Box;

  // Fits A and B from the four values; false with the reason when they do not fit.
  bool CheckSaturationValues(QString &AReason);
  // Pairs given the other way round (each X at least its Y) are swapped back.
  void OrderSaturationPairs();

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;

private:
  // The check after the values were read or entered; a failure is shown and keeps A and B.
  void FitOrShow();
};

// A (Sf) and B (Si) entered directly.
class TbSaturation : public TbSaturationParent {
public:
  TbSaturation(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  TParamBox SfBox, SiBox;

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};
