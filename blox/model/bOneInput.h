#pragma once

#include "blox/model/ValueEditor.h"
#include "blox/model/bMain.h"

#include <QPointF>

#include <memory>
#include <vector>

// The one-input block family: the one-input base, the limited base and the dynamic kinds on
// it, the one-parameter base with the dead-band kinds, and the two kinds that are only a
// caption. Every kind here and in the other families rests on Tb_1.

// The magnitude of a limit that stands for no limit.
constexpr double NoLimit = 999.9;
// Below this zoom a block draws no texts; texts inside symbols are this size.
constexpr double MinTextScale = 0.2;
constexpr int SmallFontSize = 8;
// A value in 9 characters with 5 decimals, as listings and traces show it.
QString Fixed9Text(double AValue);

// The one-input base: input 1 in the text line (field 10) and the head record (bytes 8-11),
// and the frame with the centred caption.
class Tb_1 : public TbMain {
public:
  Tb_1(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;

  TDiagramWindowLink *Owner() const { return FOwner; }

  // The text line's field helpers: a comma, then the field (quoted when it holds a comma).
  static void AppendField(QString &ALine, const QString &AField);
  static void AppendInt(QString &ALine, int AValue);
  static void AppendReal(QString &ALine, double AValue);
  // A real of a record read back as the decimal value written.
  static double GetR4(TRecObj &ARec);

protected:
  // Input AInput's source from a text field or the next I4 of a record; an assigned one adds
  // one to noInputs (from a record not while an old-layout model is read).
  void ReadSourceField(const TDelimitedString &ALine, int AField, int AInput);
  void ReadSourceI4(TRecObj &ARec, int AInput);

  // Drawing in diagram units from the block's top-left corner, at the scale.
  void SetFontSize(QPainter &ACanvas, int ASize, double AScale) const;
  double TextWidth(QPainter &ACanvas, const QString &AText, double AScale) const;
  double TextHeight(QPainter &ACanvas, double AScale) const;
  void DrawTextAt(QPainter &ACanvas, double AScale, double AX, double AY, const QString &AText) const;
  void DrawLine(QPainter &ACanvas, double AScale, QPointF AFrom, QPointF ATo) const;
  void DrawPolyline(QPainter &ACanvas, double AScale, std::initializer_list<QPointF> APoints) const;
  void DrawEllipse(QPainter &ACanvas, double AScale, QPointF ATopLeft, QPointF ABottomRight) const;
  void DrawBoxText(QPainter &ACanvas, double AScale, const TParamBox &ABox) const;
  void PlaceBox(TParamBox &ABox, double AScale) { ABox.Place(ScreenX, ScreenY, AScale); }

  // The base's label editing, then the boxes opened; the first takes the focus unless the
  // label editor is shown.
  void OpenBoxes(const std::vector<TParamBox *> &ABoxes);

  // A parameter and the box it is edited in. The kinds store their parameters in order: as
  // text fields from the first one given, as singles in the record, each shown in its box.
  struct TBoxed {
    double &Value;
    TParamBox &Box;
  };
  void ReadBoxedText(const TDelimitedString &ALine, int AFirstField, const std::vector<TBoxed> &AParams);
  static void WriteBoxedText(QString &ALine, const std::vector<TBoxed> &AParams);
  static void ReadBoxedRecord(TRecObj &ARec, const std::vector<TBoxed> &AParams);
  static void WriteBoxedRecord(TRecObj &ARec, const std::vector<TBoxed> &AParams);
  // A class's step of DisableEditMode after its parent's (result AParentResult): a cancel shows
  // the stored values again; an accept stores the boxes' values when each holds a number and
  // EditValuesValid agrees. The boxes close, and the result is 1, only when both steps succeeded.
  int EndBoxedEdit(int AMode, int AParentResult, const std::vector<TBoxed> &AParams);

private:
  TDiagramWindowLink *FOwner;
};

// The drawing anchors of the limit lines of a limited block.
struct TLimitLines {
  int UpperX = 0; // Width div 2 + Height div 4
  int LowerX = 0; // Width div 2 - Height div 4
  int LowerY = 0; // Height
};
TLimitLines LimitLinesFor(int AWidth, int AHeight);

// Output limits Vmin and Vmax: a limit of magnitude 999.9 is not set.
class Tb_1_2 : public Tb_1 {
public:
  Tb_1_2(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double Vmin = -NoLimit;
  double Vmax = NoLimit;
  TLimitLines Lines;
  TParamBox VminBox, VmaxBox;

  double LowerLimit() override { return Vmin; }
  double UpperLimit() override { return Vmax; }
  // X held within the set limits; Limited tells whether it was.
  double ApplyLimits(double X);
  static bool LimitIsSet(double X);

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  bool EditValuesValid() override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;

protected:
  // 0 when y is held at a limit its unlimited value passes, else y minus that value.
  double LimitedMismatch();
  // The backward step of a gain kind: the input from a known output that no set limit clips.
  bool SetInputFromOutput(double AGain);
  // A value clipped to the stored limits, upper first; AChanged set when clipped.
  double ClipToStoredLimits(double AValue, bool &AChanged);
  // Tb_1_2's own drawing (frame, limit lines, limit texts) for kinds that draw on it.
  void DrawLimited(TIntPoint AOrigin, QPainter &ACanvas, double AScale);
};

// The dynamic base: a time constant T and one trapezoidal step y = trapC1 + trapX1 u.
class Tb_1_2_1 : public Tb_1_2 {
public:
  Tb_1_2_1(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double T = 0.001;
  TParamBox TBox;
  double trapC1 = 0;
  double trapX1 = 0;

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  bool EditValuesValid() override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
};

// A gain K (at least 0.001).
class Tb_1_2_1_1 : public Tb_1_2_1 {
public:
  Tb_1_2_1_1(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double K = 0.001;
  TParamBox KBox;

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  bool EditValuesValid() override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
};

class TbLag : public Tb_1_2_1_1 {
public:
  TbLag(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override;
  double UnlimitedOutputValue() override;
  bool CanAndHaveSetUnknownInputValue() override;
  double OutputMismatch() override;
  void SetTrapConstants(double A, double AStep, double C, double D) override;
};

// s K / (1 + sT): a direct part K / T less a lag part.
class TbDifferential : public Tb_1_2_1_1 {
public:
  TbDifferential(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double State = 0;
  double DirectGain = 0;
  double OutputValueFromInputs() override { return 0; }
  bool CanAndHaveSetUnknownInputValue() override { return false; }
  void InitialiseStates() override;
  void SetTrapConstants(double A, double AStep, double C, double D) override;
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};

// A second time constant T2 and a gain K.
class Tb_1_2_1_2 : public Tb_1_2_1 {
public:
  Tb_1_2_1_2(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double T2 = 0.001;
  double K = 1.0;
  TParamBox T2Box, KBox;

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  bool EditValuesValid() override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
};

// Where the lead-lag's texts and boxes lie, in diagram units from the block's corner.
struct TLeadLagLayout {
  double KBoxX, OpenX, T2BoxX, NumCloseX, TBoxX, DenCloseX, NumTop, DenTop;
};
TLeadLagLayout LeadLagLayoutFor(int AWidth, int AHeight, double AOpenWidth, double ACloseWidth, double ATextHeight);

// K (1 + s T2) / (1 + sT): a direct part K T2 / T plus a lag part.
class TbLeadLag : public Tb_1_2_1_2 {
public:
  using Tb_1_2_1_2::Tb_1_2_1_2;
  double State = 0;
  double DirectGain = 0;
  double OutputValueFromInputs() override;
  double UnlimitedOutputValue() override;
  bool EditValuesValid() override;
  bool CanAndHaveSetUnknownInputValue() override;
  double OutputMismatch() override;
  void InitialiseStates() override;
  void SetTrapConstants(double A, double AStep, double C, double D) override;
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};

// s T by backward difference.
class TbDifferentiator : public Tb_1_2_1 {
public:
  TbDifferentiator(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double OutputValueFromInputs() override { return 0; }
  bool CanAndHaveSetUnknownInputValue() override { return false; }
  void SetTrapConstants(double A, double AStep, double C, double D) override;
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};

// 1 / (sT), held within the limits; at rest only with a zero input; without an input its
// output is -999.
class TbIntegrator : public Tb_1_2_1 {
public:
  TbIntegrator(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  bool HasInputs() override;
  bool CanAndHaveSetUnknownInputValue() override;
  bool CanSetInputValueAnyway(int ASourceSeqNo, double &AValue, bool &AMismatch, const TBlockColl &ABlocks) override;
  double OutputMismatch() override { return Inputs[1].Value; }
  void SetTrapConstants(double A, double AStep, double C, double D) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};

// Where the PID's texts and boxes lie, in diagram units from the block's corner.
struct TPidLayout {
  double FractionX, FractionWidth, Row, KBoxX, OpenX, OneX, SX, TBoxX, PlusX, T2BoxX, CloseX;
};
TPidLayout PidLayoutFor(int AWidth, int AHeight, double AOpenWidth, double ASWidth, double APlusWidth,
                        double ACloseWidth, double AOneWidth, double ATextHeight);

// K (1 + 1/(sT) + s T2), T the integral and T2 the derivative time: the integral part
// trapezoidal and held within the limits, the derivative part a backward difference. Its
// initialisation is the integrator's.
class TbPID : public Tb_1_2_1_2 {
public:
  TbPID(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  double IntegralState = 0;
  double DerivativeGain = 0;
  double DerivativeOffset = 0;

  bool EditValuesValid() override;
  bool HasInputs() override;
  bool CanAndHaveSetUnknownInputValue() override;
  bool CanSetInputValueAnyway(int ASourceSeqNo, double &AValue, bool &AMismatch, const TBlockColl &ABlocks) override;
  double OutputMismatch() override { return Inputs[1].Value; }
  void InitialiseStates() override { IntegralState = FOldState = Inputs[0].Value; }
  void SetTrapConstants(double A, double AStep, double C, double D) override;
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
  // The integral state is kept with the output when a step is accepted and taken back with it.
  void BlockStoreOldStates(float A, float B, float C) override;
  void StepBack(float ATime) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;

private:
  double FOldState = 0;
};

// One numeric parameter drawn as a value.
class Tb_1_4 : public Tb_1 {
public:
  Tb_1_4(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  double Param = 0;
  TParamBox ParamBox;
  double ValueTop = 0, ValueLeft = 0;
  bool CentreValue = true;

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
};

// The dead-band function of a parameter: u - P above P, u + P below -P, else 0.
class Tb_1_4_1 : public Tb_1_4 {
public:
  Tb_1_4_1(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  int CentreX, CentreY;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, x4 = 0;

  double OutputValueFromInputs() override;
  bool CanAndHaveSetUnknownInputValue() override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
};

class TbBacklash : public Tb_1_4_1 {
public:
  TbBacklash(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
};

class TbDeadband : public Tb_1_4_1 {
public:
  TbDeadband(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) override;
};

// "FunctionA": a placeholder that asks to be deleted.
class TbDummy : public Tb_1 {
public:
  TbDummy(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
};

class TbIEEEFexFunction : public Tb_1 {
public:
  TbIEEEFexFunction(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);
};
