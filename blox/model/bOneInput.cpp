#include "blox/model/bOneInput.h"

#include "blox/core/RecObj.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "blox/model/Global.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

constexpr double MinTimeConstant = 0.0001;
constexpr double MinLagGain = 0.001;
constexpr double LimitRange = 9999000;
constexpr int NoInputOutput = -999;
constexpr int TrapTraceSeqNo = 1;

// Clips a value to the stored limits, upper first, as the dynamic kinds hold their output.
double HoldWithin(double AValue, double ALower, double AUpper, bool &AChanged) {
  if (AValue > AUpper) {
    AChanged = true;
    return AUpper;
  }
  if (ALower > AValue) {
    AChanged = true;
    return ALower;
  }
  return AValue;
}

// The integrator's and the PID's step without an input: the output is -999, traced once.
bool FixWithoutInput(TbMain &ABlock, const QString &AKind) {
  if (ABlock.Inputs[1].SourceSeqNo != NoSourceBlock)
    return false;
  ABlock.Inputs[0].Value = NoInputOutput;
  if (!ABlock.Inputs[0].Known)
    BloxTrace(QStringLiteral(" ") + AKind + QStringLiteral(" with no input connection set to -999"));
  ABlock.Inputs[0].Known = true;
  return true;
}

// At rest an integrating kind has a zero input.
bool SetZeroInput(TbMain &ABlock) {
  if (ABlock.Inputs[1].Known)
    return false;
  ABlock.Inputs[1].Value = 0;
  ABlock.Inputs[1].Known = true;
  return true;
}

} // namespace

QString Fixed9Text(double AValue) { return QString::number(AValue, 'f', 5).rightJustified(9); }

// --- Tb_1 ---

Tb_1::Tb_1(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbMain(AbCode, AOwner, AWidth, AHeight), FOwner(AOwner) {
  MaxInputs = 1;
}

void Tb_1::AppendField(QString &ALine, const QString &AField) {
  ALine += JoinBloxTextFields({QString(), AField});
}

void Tb_1::AppendInt(QString &ALine, int AValue) { AppendField(ALine, QString::number(AValue)); }

void Tb_1::AppendReal(QString &ALine, double AValue) { AppendField(ALine, BloxTextNumber(AValue)); }

double Tb_1::GetR4(TRecObj &ARec) {
  double value = 0;
  ARec.GetR4(value);
  return value;
}

void Tb_1::ReadSourceField(const TDelimitedString &ALine, int AField, int AInput) {
  Inputs[size_t(AInput)].SourceSeqNo = ALine.GetIntField(AField);
  if (Inputs[size_t(AInput)].SourceSeqNo != NoSourceBlock)
    SetNoInputs(noInputs() + 1);
}

void Tb_1::ReadSourceI4(TRecObj &ARec, int AInput) {
  int32_t source = NoSourceBlock;
  ARec.GetI4(source);
  Inputs[size_t(AInput)].SourceSeqNo = source;
  if (source != NoSourceBlock && !LegacyReadInProgress)
    SetNoInputs(noInputs() + 1);
}

void Tb_1::ReadParametersFromText(const TDelimitedString &ALine) {
  TbMain::ReadParametersFromText(ALine);
  ReadSourceField(ALine, 10, 1);
}

void Tb_1::WriteParametersAsText(QString &ALine) {
  TbMain::WriteParametersAsText(ALine);
  AppendInt(ALine, Inputs[1].SourceSeqNo);
}

void Tb_1::WriteBodyRecords(TRecObj &ARec) {
  TbMain::WriteBodyRecords(ARec);
  ARec.AddI4(Inputs[1].SourceSeqNo);
}

void Tb_1::ReadBodyRecord(TRecObj &ARec) {
  QString tag;
  int32_t type = 0;
  ARec.GetBase(tag, type);
  ReadSourceI4(ARec, 1);
}

void Tb_1::SetFontSize(QPainter &ACanvas, int ASize, double AScale) const {
  QFont font = ACanvas.font();
  ScaleFontToZoom(font, ASize, float(AScale));
  ACanvas.setFont(font);
  ACanvas.setPen(ColourToQColor(TextColour()));
}

double Tb_1::TextWidth(QPainter &ACanvas, const QString &AText, double AScale) const {
  return ACanvas.fontMetrics().horizontalAdvance(AText) / AScale;
}

double Tb_1::TextHeight(QPainter &ACanvas, double AScale) const { return ACanvas.fontMetrics().height() / AScale; }

void Tb_1::DrawTextAt(QPainter &ACanvas, double AScale, double AX, double AY, const QString &AText) const {
  ACanvas.drawText(BloxRound((ScreenX + AX) * AScale), BloxRound((ScreenY + AY) * AScale) + ACanvas.fontMetrics().ascent(),
                   AText);
}

void Tb_1::DrawLine(QPainter &ACanvas, double AScale, QPointF AFrom, QPointF ATo) const {
  ACanvas.drawLine(BloxRound((ScreenX + AFrom.x()) * AScale), BloxRound((ScreenY + AFrom.y()) * AScale),
                   BloxRound((ScreenX + ATo.x()) * AScale), BloxRound((ScreenY + ATo.y()) * AScale));
}

void Tb_1::DrawPolyline(QPainter &ACanvas, double AScale, std::initializer_list<QPointF> APoints) const {
  const QPointF *previous = nullptr;
  for (const QPointF &p : APoints) {
    if (previous)
      DrawLine(ACanvas, AScale, *previous, p);
    previous = &p;
  }
}

void Tb_1::DrawEllipse(QPainter &ACanvas, double AScale, QPointF ATopLeft, QPointF ABottomRight) const {
  ACanvas.save();
  ACanvas.setBrush(Qt::NoBrush);
  ACanvas.drawEllipse(QRect(QPoint(BloxRound((ScreenX + ATopLeft.x()) * AScale), BloxRound((ScreenY + ATopLeft.y()) * AScale)),
                            QPoint(BloxRound((ScreenX + ABottomRight.x()) * AScale) - 1,
                                   BloxRound((ScreenY + ABottomRight.y()) * AScale) - 1)));
  ACanvas.restore();
}

void Tb_1::DrawBoxText(QPainter &ACanvas, double AScale, const TParamBox &ABox) const {
  ABox.DrawText(ACanvas, ScreenX, ScreenY, AScale);
}

void Tb_1::OpenBoxes(const std::vector<TParamBox *> &ABoxes) {
  bool first = true;
  for (TParamBox *box : ABoxes) {
    box->Open();
    if (first && !(ShowLabel && LabelEdit().Enabled())) {
      box->Edit().SetFocus();
      box->Edit().SelectAll();
    }
    first = false;
  }
}

void Tb_1::ReadBoxedText(const TDelimitedString &ALine, int AFirstField, const std::vector<TBoxed> &AParams) {
  int field = AFirstField;
  for (const TBoxed &p : AParams) {
    p.Value = ALine.GetFloatField(field++);
    p.Box.Show(p.Value);
  }
}

void Tb_1::WriteBoxedText(QString &ALine, const std::vector<TBoxed> &AParams) {
  for (const TBoxed &p : AParams)
    AppendReal(ALine, p.Value);
}

void Tb_1::ReadBoxedRecord(TRecObj &ARec, const std::vector<TBoxed> &AParams) {
  for (const TBoxed &p : AParams) {
    p.Value = GetR4(ARec);
    p.Box.Show(p.Value);
  }
}

void Tb_1::WriteBoxedRecord(TRecObj &ARec, const std::vector<TBoxed> &AParams) {
  for (const TBoxed &p : AParams)
    ARec.AddR4(p.Value);
}

int Tb_1::EndBoxedEdit(int AMode, int AParentResult, const std::vector<TBoxed> &AParams) {
  bool ok = false;
  if (AMode == 1) {
    for (const TBoxed &p : AParams)
      p.Box.Show(p.Value);
    ok = true;
  } else if (AMode == 2) {
    ok = true;
    for (const TBoxed &p : AParams)
      ok = ok && p.Box.Edit().IsValid();
    ok = ok && EditValuesValid();
    if (ok)
      for (const TBoxed &p : AParams)
        p.Value = p.Box.Value();
  }
  if (AParentResult == 0 || !ok)
    return 0;
  for (const TBoxed &p : AParams)
    p.Box.Close();
  return 1;
}

void Tb_1::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  TbMain::DrawBody(AOrigin, ACanvas, AScale);
  if (FrameAndCaption) {
    DrawFrame(ACanvas, AScale);
    if (AScale > MinTextScale) {
      ACanvas.save();
      SetLabelFont(ACanvas, AScale);
      ACanvas.setPen(ColourToQColor(TextColour()));
      DrawTextAt(ACanvas, AScale, BloxRound((Width - TextWidth(ACanvas, BodyText, AScale)) / 2),
                 BloxRound((Height - TextHeight(ACanvas, AScale)) / 2), BodyText);
      ACanvas.restore();
    }
  }
  if (AScale > MinTextScale)
    DrawSeqNoAndOutput(ACanvas, AScale);
}

// --- Tb_1_2 ---

TLimitLines LimitLinesFor(int AWidth, int AHeight) {
  return {(AWidth) / 2 + (AHeight) / 4, (AWidth) / 2 - (AHeight) / 4, AHeight};
}

Tb_1_2::Tb_1_2(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1(AbCode, AOwner, AWidth, AHeight), Lines(LimitLinesFor(AWidth, AHeight)),
      VminBox(AOwner, vaLeft, 1, Lines.LowerX - 50, AHeight + 2), VmaxBox(AOwner, vaLeft, 2, Lines.UpperX + 10, -18) {
  VminBox.Show(Vmin);
  VmaxBox.Show(Vmax);
  ParamCount = 2;
  OutputTextDY = 20;
  LabelY = Height + 30;
  FrameAndCaption = false;
}

bool Tb_1_2::LimitIsSet(double X) { return !FloatsEqual(std::fabs(X), NoLimit, 0); }

double Tb_1_2::ApplyLimits(double X) {
  double r = X;
  if (LimitIsSet(Vmax))
    r = std::min(Vmax, r);
  if (LimitIsSet(Vmin))
    r = std::max(Vmin, r);
  Limited = r != X;
  return r;
}

double Tb_1_2::LimitedMismatch() {
  const double y = Inputs[0].Value, free = UnlimitedOutputValue();
  if ((y == Vmax && free > Vmax) || (y == Vmin && free < Vmin))
    return 0;
  return y - free;
}

bool Tb_1_2::SetInputFromOutput(double AGain) {
  if (!Inputs[0].Known || Inputs[1].Known)
    return false;
  const double y = Inputs[0].Value;
  if (ApplyLimits(y) != y)
    throw EBloxBlock(QStringLiteral("Output greater than limits for block %1 in CanAndHaveSetUnknownInputValue").arg(SeqNo));
  Inputs[1].Value = y / AGain;
  Inputs[1].Known = true;
  return true;
}

double Tb_1_2::ClipToStoredLimits(double AValue, bool &AChanged) {
  return HoldWithin(AValue, LowerLimit(), UpperLimit(), AChanged);
}

void Tb_1_2::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 11, {{Vmin, VminBox}, {Vmax, VmaxBox}});
}

void Tb_1_2::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{Vmin, VminBox}, {Vmax, VmaxBox}});
}

void Tb_1_2::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{Vmin, VminBox}, {Vmax, VmaxBox}});
}

void Tb_1_2::ReadBodyRecord(TRecObj &ARec) {
  Tb_1::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{Vmin, VminBox}, {Vmax, VmaxBox}});
}

bool Tb_1_2::EditValuesValid() {
  try {
    const double lower = VminBox.Value(), upper = VmaxBox.Value();
    const bool lowerSet = LimitIsSet(lower), upperSet = LimitIsSet(upper);
    if (lowerSet && !(lower >= -LimitRange))
      return false;
    if (upperSet && upper > LimitRange)
      return false;
    if (lowerSet && upperSet && !(upper > lower))
      return false;
  } catch (const std::exception &) {
    return false;
  }
  return Tb_1::EditValuesValid();
}

void Tb_1_2::EnableEditMode() {
  Tb_1::EnableEditMode();
  if (FloatsEqual(Vmin, -NoLimit, 0))
    VminBox.Edit().SetText(QString());
  if (FloatsEqual(Vmax, NoLimit, 0))
    VmaxBox.Edit().SetText(QString());
  OpenBoxes({&VminBox, &VmaxBox});
}

// An empty limit box means no limit.
int Tb_1_2::DisableEditMode(int AMode) {
  const int a = Tb_1::DisableEditMode(AMode);
  if (AMode == 2) {
    if (VminBox.Empty())
      VminBox.Show(-NoLimit);
    if (VmaxBox.Empty())
      VmaxBox.Show(NoLimit);
  }
  return EndBoxedEdit(AMode, a, {{Vmin, VminBox}, {Vmax, VmaxBox}});
}

void Tb_1_2::DrawLimited(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  OutputTextDY = LimitIsSet(Vmax) ? BloxRound(20 * AScale) : 0;
  Tb_1::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  ACanvas.setPen(ColourToQColor(BloxOptions().BlockColour));
  const double ux = Lines.UpperX, lx = Lines.LowerX, ly = Lines.LowerY;
  if (LimitIsSet(Vmax))
    DrawPolyline(ACanvas, AScale, {{ux, 0}, {ux + 10, -20}, {ux + 50, -20}});
  if (LimitIsSet(Vmin))
    DrawPolyline(ACanvas, AScale, {{lx, ly}, {lx - 10, ly + 20}, {lx - 50, ly + 20}});
  PlaceBox(VminBox, AScale);
  PlaceBox(VmaxBox, AScale);
  ACanvas.setPen(ColourToQColor(TextColour()));
  if (!IsEditing()) {
    if (LimitIsSet(Vmin))
      DrawBoxText(ACanvas, AScale, VminBox);
    if (LimitIsSet(Vmax))
      DrawBoxText(ACanvas, AScale, VmaxBox);
  }
  ACanvas.restore();
}

void Tb_1_2::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) { DrawLimited(AOrigin, ACanvas, AScale); }

// --- Tb_1_2_1 ---

Tb_1_2_1::Tb_1_2_1(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_2(AbCode, AOwner, AWidth, AHeight), TBox(AOwner, vaLeft, 3, 0, 0) {
  TBox.Show(T);
  ParamCount = 3;
}

void Tb_1_2_1::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1_2::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 13, {{T, TBox}});
}

void Tb_1_2_1::WriteParametersAsText(QString &ALine) {
  Tb_1_2::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{T, TBox}});
}

void Tb_1_2_1::WriteBodyRecords(TRecObj &ARec) {
  Tb_1_2::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{T, TBox}});
}

void Tb_1_2_1::ReadBodyRecord(TRecObj &ARec) {
  Tb_1_2::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{T, TBox}});
}

bool Tb_1_2_1::EditValuesValid() {
  if (!TBox.Edit().IsValid() || !(TBox.Value() >= MinTimeConstant))
    return false;
  return Tb_1_2::EditValuesValid();
}

void Tb_1_2_1::EnableEditMode() {
  Tb_1_2::EnableEditMode();
  TBox.Open();
}

// The mode is looked at first: a cancel restores T whatever the box holds, and an accept
// refuses a box that holds no number as an invalid value.
int Tb_1_2_1::DisableEditMode(int AMode) {
  return EndBoxedEdit(AMode, Tb_1_2::DisableEditMode(AMode), {{T, TBox}});
}

void Tb_1_2_1::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  OldOutput = Inputs[0].Value;
  AChanged = false;
  Inputs[0].Value = HoldWithin(trapC1 + trapX1 * Inputs[1].Value, LowerLimit(), UpperLimit(), AChanged);
  bError = std::fabs(Inputs[0].Value - OldOutput);
  if (SeqNo == TrapTraceSeqNo) {
    BloxTrace(QStringLiteral("In CalculateOutputUsingTrapEquation at time = ") + BloxTextNumber(ATime) +
              QStringLiteral(" for ") + TypeName + QStringLiteral(" Block %1").arg(SeqNo));
    BloxTrace(QStringLiteral("Output := trapC1 + trapX1 * bInput[1].Value "));
    BloxTrace(BloxTextNumber(Inputs[0].Value) + QStringLiteral(" := ") + BloxTextNumber(trapC1) + QStringLiteral(" + ") +
              BloxTextNumber(trapX1) + QStringLiteral(" * ") + BloxTextNumber(Inputs[1].Value));
    BloxTrace(QStringLiteral(" "));
  }
}

// --- Tb_1_2_1_1 ---

Tb_1_2_1_1::Tb_1_2_1_1(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_2_1(AbCode, AOwner, AWidth, AHeight), KBox(AOwner, vaLeft, 4, 6, 4) {
  BodyText = QStringLiteral("1+s *");
  TBox.SetOffset(37, 25);
  KBox.Edit().SetEmptyValue(MinLagGain);
  KBox.Show(K);
  ParamCount = 4;
}

void Tb_1_2_1_1::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1_2_1::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 14, {{K, KBox}});
}

void Tb_1_2_1_1::WriteParametersAsText(QString &ALine) {
  Tb_1_2_1::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{K, KBox}});
}

void Tb_1_2_1_1::WriteBodyRecords(TRecObj &ARec) {
  Tb_1_2_1::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{K, KBox}});
}

void Tb_1_2_1_1::ReadBodyRecord(TRecObj &ARec) {
  Tb_1_2_1::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{K, KBox}});
}

bool Tb_1_2_1_1::EditValuesValid() {
  if (!KBox.Edit().IsValid() || !(KBox.Value() >= MinLagGain))
    return false;
  return Tb_1_2_1::EditValuesValid();
}

void Tb_1_2_1_1::EnableEditMode() {
  Tb_1_2_1::EnableEditMode();
  KBox.Open();
}

int Tb_1_2_1_1::DisableEditMode(int AMode) {
  return EndBoxedEdit(AMode, Tb_1_2_1::DisableEditMode(AMode), {{K, KBox}});
}

void Tb_1_2_1_1::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  DrawLimited(AOrigin, ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  DrawLine(ACanvas, AScale, {2, Height / 2.0}, {Width - 2.0, Height / 2.0});
  DrawTextAt(ACanvas, AScale, TBox.Offset().x() - TextWidth(ACanvas, BodyText, AScale) - 2, (Height) / 2 + 2, BodyText);
  PlaceBox(TBox, AScale);
  PlaceBox(KBox, AScale);
  if (!IsEditing()) {
    DrawBoxText(ACanvas, AScale, TBox);
    DrawBoxText(ACanvas, AScale, KBox);
  }
  ACanvas.restore();
}

// --- Lag ---

TbLag::TbLag(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_2_1_1(AbCode, AOwner, AWidth, AHeight) {
  KBox.SetOffset((Width - 40) / 2, 4);
}

double TbLag::OutputValueFromInputs() { return ApplyLimits(Inputs[1].Value * K); }
double TbLag::UnlimitedOutputValue() { return Inputs[1].Value * K; }
bool TbLag::CanAndHaveSetUnknownInputValue() { return SetInputFromOutput(K); }
double TbLag::OutputMismatch() { return LimitedMismatch(); }

void TbLag::SetTrapConstants(double A, double AStep, double C, double D) {
  const double a = AStep / (AStep + 2 * T);
  trapX1 = a * K;
  trapC1 = (1 - 2 * a) * Inputs[0].PrevValue + trapX1 * Inputs[1].PrevValue;
}

// --- Differential ---

TbDifferential::TbDifferential(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_2_1_1(AbCode, AOwner, AWidth, AHeight) {
  KBox.SetOffset(37, 4);
}

void TbDifferential::InitialiseStates() { State = -Inputs[1].Value * K / T; }

void TbDifferential::SetTrapConstants(double A, double AStep, double C, double D) {
  const double c = AStep / (2 * T), d = K / T;
  trapC1 = ((1 - c) * State - c * d * Inputs[1].PrevValue) / (1 + c);
  trapX1 = -c * d / (1 + c);
  DirectGain = d;
}

void TbDifferential::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  AChanged = false;
  OldOutput = Inputs[0].Value;
  State = trapX1 * Inputs[1].Value + trapC1;
  Inputs[0].Value = ClipToStoredLimits(State + DirectGain * Inputs[1].Value, AChanged);
  bError = std::fabs(Inputs[0].Value - OldOutput);
}

void TbDifferential::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_2_1_1::DrawBody(AOrigin, ACanvas, AScale);
  if (AScale <= MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  const QString s = QStringLiteral("s*");
  DrawTextAt(ACanvas, AScale, KBox.Offset().x() - TextWidth(ACanvas, s, AScale) - 2, KBox.Offset().y(), s);
  ACanvas.restore();
}

// --- Tb_1_2_1_2 ---

Tb_1_2_1_2::Tb_1_2_1_2(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_2_1(AbCode, AOwner, AWidth, AHeight), T2Box(AOwner, vaLeft, 4, 0, 0), KBox(AOwner, vaRight, 5, 0, 0) {
  BodyText = QStringLiteral("(1+s *");
  T2Box.Show(T2);
  KBox.Show(K);
  ParamCount = 5;
}

void Tb_1_2_1_2::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1_2_1::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 14, {{T2, T2Box}, {K, KBox}});
}

void Tb_1_2_1_2::WriteParametersAsText(QString &ALine) {
  Tb_1_2_1::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{T2, T2Box}, {K, KBox}});
}

void Tb_1_2_1_2::WriteBodyRecords(TRecObj &ARec) {
  Tb_1_2_1::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{T2, T2Box}, {K, KBox}});
}

void Tb_1_2_1_2::ReadBodyRecord(TRecObj &ARec) {
  Tb_1_2_1::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{T2, T2Box}, {K, KBox}});
}

bool Tb_1_2_1_2::EditValuesValid() {
  if (!KBox.Edit().IsValid() || !TBox.Edit().IsValid())
    return false;
  if (KBox.Value() < MinTimeConstant || TBox.Value() < MinTimeConstant)
    return false;
  return Tb_1_2_1::EditValuesValid();
}

void Tb_1_2_1_2::EnableEditMode() {
  Tb_1_2_1::EnableEditMode();
  T2Box.Open();
  KBox.Open();
}

int Tb_1_2_1_2::DisableEditMode(int AMode) {
  return EndBoxedEdit(AMode, Tb_1_2_1::DisableEditMode(AMode), {{T2, T2Box}, {K, KBox}});
}

// --- LeadLag ---

TLeadLagLayout LeadLagLayoutFor(int AWidth, int AHeight, double AOpenWidth, double ACloseWidth, double ATextHeight) {
  const double g = 42, hh = AOpenWidth + g + 2, l = 40 + hh, m = (AWidth - (ACloseWidth + l)) / 2;
  TLeadLagLayout r{};
  r.KBoxX = m;
  r.OpenX = g + m;
  r.T2BoxX = hh + m;
  r.NumCloseX = l + m;
  r.TBoxX = AOpenWidth + g + m + 2;
  r.DenCloseX = r.TBoxX + 40;
  r.NumTop = AHeight / 2.0 - 2 - ATextHeight;
  r.DenTop = AHeight / 2.0 + 2;
  return r;
}

double TbLeadLag::OutputValueFromInputs() { return ApplyLimits(Inputs[1].Value * K); }
double TbLeadLag::UnlimitedOutputValue() { return Inputs[1].Value * K; }
bool TbLeadLag::CanAndHaveSetUnknownInputValue() { return SetInputFromOutput(K); }
double TbLeadLag::OutputMismatch() { return LimitedMismatch(); }

bool TbLeadLag::EditValuesValid() {
  if (!T2Box.Edit().IsValid() || std::fabs(T2Box.Value()) < MinTimeConstant)
    return false;
  return Tb_1_2_1_2::EditValuesValid();
}

void TbLeadLag::InitialiseStates() { State = Inputs[1].Value * K * (1 - T2 / T); }

void TbLeadLag::SetTrapConstants(double A, double AStep, double C, double D) {
  const double e = AStep / (2 * T), f = e * (1 - T2 / T) * K;
  trapC1 = ((1 - e) * State + f * Inputs[1].PrevValue) / (1 + e);
  trapX1 = f / (1 + e);
  DirectGain = T2 * K / T;
}

void TbLeadLag::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  AChanged = false;
  OldOutput = Inputs[0].Value;
  State = trapX1 * Inputs[1].Value + trapC1;
  Inputs[0].Value = ClipToStoredLimits(State + DirectGain * Inputs[1].Value, AChanged);
  bError = std::fabs(Inputs[0].Value - OldOutput);
}

void TbLeadLag::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  FrameAndCaption = false;
  DrawLimited(AOrigin, ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, 1);
  const QString close = QStringLiteral(")");
  const TLeadLagLayout l = LeadLagLayoutFor(Width, Height, TextWidth(ACanvas, BodyText, 1), TextWidth(ACanvas, close, 1),
                                            TextHeight(ACanvas, 1));
  SetFontSize(ACanvas, SmallFontSize, AScale);
  DrawLine(ACanvas, AScale, {2, Height / 2.0}, {Width - 2.0, Height / 2.0});
  DrawTextAt(ACanvas, AScale, l.OpenX, l.NumTop, BodyText);
  DrawTextAt(ACanvas, AScale, l.OpenX, l.DenTop, BodyText);
  DrawTextAt(ACanvas, AScale, l.NumCloseX, l.NumTop, close);
  DrawTextAt(ACanvas, AScale, l.DenCloseX, l.DenTop, close);
  KBox.SetOffset(BloxRound(l.KBoxX), BloxRound(l.NumTop));
  T2Box.SetOffset(BloxRound(l.T2BoxX), BloxRound(l.NumTop));
  TBox.SetOffset(BloxRound(l.TBoxX), BloxRound(l.DenTop));
  for (TParamBox *box : {&KBox, &T2Box, &TBox}) {
    PlaceBox(*box, AScale);
    if (!IsEditing())
      DrawBoxText(ACanvas, AScale, *box);
  }
  ACanvas.restore();
}

// --- Differentiator ---

TbDifferentiator::TbDifferentiator(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_2_1(AbCode, AOwner, AWidth, AHeight) {
  TBox.SetOffset(37, 25);
  BodyText = QStringLiteral("s*");
}

void TbDifferentiator::SetTrapConstants(double A, double AStep, double C, double D) {
  trapX1 = T / AStep;
  trapC1 = Inputs[1].PrevValue;
}

void TbDifferentiator::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  AChanged = false;
  OldOutput = Inputs[0].Value;
  Inputs[0].Value = ClipToStoredLimits((Inputs[1].Value - trapC1) * trapX1, AChanged);
  bError = std::fabs(Inputs[0].Value - OldOutput);
}

void TbDifferentiator::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  DrawLimited(AOrigin, ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  const double w = TextWidth(ACanvas, BodyText, AScale);
  const int top = BloxRound((Height - TextHeight(ACanvas, AScale)) * 0.5);
  TBox.SetOffset(BloxRound(w + (Width - 40 - w - 2) / 2 + 2), top);
  DrawTextAt(ACanvas, AScale, (Width - 40 - w - 2) / 2, top, BodyText);
  PlaceBox(TBox, AScale);
  if (!IsEditing())
    DrawBoxText(ACanvas, AScale, TBox);
  ACanvas.restore();
}

// --- Integrator ---

TbIntegrator::TbIntegrator(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_2_1(AbCode, AOwner, AWidth, AHeight) {
  TBox.SetOffset(37, 25);
  BodyText = QStringLiteral("s*");
}

bool TbIntegrator::HasInputs() {
  FixWithoutInput(*this, QStringLiteral("Integrator"));
  return false;
}

bool TbIntegrator::CanAndHaveSetUnknownInputValue() { return SetZeroInput(*this); }

bool TbIntegrator::CanSetInputValueAnyway(int ASourceSeqNo, double &AValue, bool &AMismatch, const TBlockColl &ABlocks) {
  AValue = 0;
  return true;
}

void TbIntegrator::SetTrapConstants(double A, double AStep, double C, double D) {
  trapX1 = AStep / (2 * T);
  trapC1 = trapX1 * Inputs[1].PrevValue + Inputs[0].PrevValue;
}

void TbIntegrator::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  DrawLimited(AOrigin, ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  DrawLine(ACanvas, AScale, {2, Height / 2.0}, {Width - 2.0, Height / 2.0});
  const QString one = QStringLiteral("1");
  DrawTextAt(ACanvas, AScale, (Width - TextWidth(ACanvas, one, AScale)) / 2, 2, one);
  DrawTextAt(ACanvas, AScale, TBox.Offset().x() - TextWidth(ACanvas, BodyText, AScale) - 2, TBox.Offset().y(), BodyText);
  PlaceBox(TBox, AScale);
  if (!IsEditing())
    DrawBoxText(ACanvas, AScale, TBox);
  ACanvas.restore();
}

// --- PID ---

TPidLayout PidLayoutFor(int AWidth, int AHeight, double AOpenWidth, double ASWidth, double APlusWidth,
                        double ACloseWidth, double AOneWidth, double ATextHeight) {
  TPidLayout r{};
  const double e = 40 + ASWidth + 2, o = (AWidth - e) / 2;
  const double x = (AWidth - 40 - AOpenWidth - e - APlusWidth - 40 - ACloseWidth - 4) / 2;
  r.FractionX = o;
  r.FractionWidth = e;
  r.Row = (AHeight - ATextHeight) / 2;
  r.KBoxX = x;
  r.OpenX = x + 42;
  r.OneX = (AWidth - AOneWidth) / 2;
  r.SX = o;
  r.TBoxX = o + ASWidth + 2;
  r.PlusX = o + e;
  r.T2BoxX = o + e + APlusWidth;
  r.CloseX = o + e + APlusWidth + 42;
  return r;
}

TbPID::TbPID(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_2_1_2(AbCode, AOwner, AWidth, AHeight) {
  BodyText = QStringLiteral("(1 + ");
}

bool TbPID::EditValuesValid() {
  if (!T2Box.Edit().IsValid() || T2Box.Value() < MinTimeConstant)
    return false;
  return Tb_1_2_1_2::EditValuesValid();
}

bool TbPID::HasInputs() {
  if (FixWithoutInput(*this, QStringLiteral("PID"))) {
    bool changed = false;
    IntegralState = FOldState = ClipToStoredLimits(Inputs[0].Value, changed);
  }
  return false;
}

bool TbPID::CanAndHaveSetUnknownInputValue() { return SetZeroInput(*this); }

bool TbPID::CanSetInputValueAnyway(int ASourceSeqNo, double &AValue, bool &AMismatch, const TBlockColl &ABlocks) {
  AValue = 0;
  return true;
}

void TbPID::SetTrapConstants(double A, double AStep, double C, double D) {
  const double c = K * AStep / (2 * T);
  trapX1 = c;
  trapC1 = c * Inputs[1].PrevValue + FOldState;
  DerivativeGain = K * T2 / AStep;
  DerivativeOffset = -DerivativeGain * Inputs[1].PrevValue;
}

void TbPID::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  AChanged = false;
  OldOutput = Inputs[0].Value;
  const double u = Inputs[1].Value;
  IntegralState = ClipToStoredLimits(trapX1 * u + trapC1, AChanged);
  Inputs[0].Value = ClipToStoredLimits(IntegralState + (DerivativeGain * u + DerivativeOffset) + u * K, AChanged);
  bError = std::fabs(Inputs[0].Value - OldOutput);
}

void TbPID::BlockStoreOldStates(float A, float B, float C) {
  FOldState = IntegralState;
  Tb_1_2_1_2::BlockStoreOldStates(A, B, C);
}

void TbPID::StepBack(float ATime) {
  IntegralState = FOldState;
  Tb_1_2_1_2::StepBack(ATime);
}

void TbPID::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  DrawLimited(AOrigin, ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  BodyText = QStringLiteral("(1 + ");
  const QString s = QStringLiteral("s*"), plus = QStringLiteral(" + s*"), close = QStringLiteral(")"),
                one = QStringLiteral("1");
  SetFontSize(ACanvas, SmallFontSize, 1);
  const double th = TextHeight(ACanvas, 1);
  const TPidLayout l = PidLayoutFor(Width, Height, TextWidth(ACanvas, BodyText, 1), TextWidth(ACanvas, s, 1),
                                    TextWidth(ACanvas, plus, 1), TextWidth(ACanvas, close, 1), TextWidth(ACanvas, one, 1), th);
  SetFontSize(ACanvas, SmallFontSize, AScale);
  DrawLine(ACanvas, AScale, {l.FractionX, Height / 2.0}, {l.FractionX + l.FractionWidth, Height / 2.0});
  DrawTextAt(ACanvas, AScale, l.OpenX, l.Row, BodyText);
  DrawTextAt(ACanvas, AScale, l.OneX, Height / 2.0 - 2 - th, one);
  DrawTextAt(ACanvas, AScale, l.SX, Height / 2.0 + 2, s);
  DrawTextAt(ACanvas, AScale, l.PlusX, l.Row, plus);
  DrawTextAt(ACanvas, AScale, l.CloseX, l.Row, close);
  KBox.SetOffset(BloxRound(l.KBoxX), BloxRound(l.Row));
  TBox.SetOffset(BloxRound(l.TBoxX), BloxRound(Height / 2.0 + 2));
  T2Box.SetOffset(BloxRound(l.T2BoxX), BloxRound(l.Row));
  for (TParamBox *box : {&KBox, &TBox, &T2Box}) {
    PlaceBox(*box, AScale);
    if (!IsEditing())
      DrawBoxText(ACanvas, AScale, *box);
  }
  ACanvas.restore();
}

// --- Tb_1_4 ---

Tb_1_4::Tb_1_4(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1(AbCode, AOwner, AWidth, AHeight), ParamBox(AOwner, vaCentre, 1, 0, 0) {
  ParamBox.Show(Param);
  ParamCount = 1;
  FrameAndCaption = true;
}

void Tb_1_4::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 11, {{Param, ParamBox}});
}

void Tb_1_4::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{Param, ParamBox}});
}

void Tb_1_4::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{Param, ParamBox}});
}

void Tb_1_4::ReadBodyRecord(TRecObj &ARec) {
  Tb_1::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{Param, ParamBox}});
}

void Tb_1_4::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1::DrawBody(AOrigin, ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  const QString text = ParamBox.Edit().Text();
  if (CentreValue) {
    ValueTop = BloxRound(Height * 0.65);
    ValueLeft = BloxRound((Width - TextWidth(ACanvas, text, AScale)) * 0.5);
    ParamBox.SetOffset((Width - TBlockValueEditor::DefaultBoxWidth) / 2, BloxRound(ValueTop));
  } else {
    ParamBox.SetOffset(BloxRound(ValueLeft), BloxRound(ValueTop));
  }
  PlaceBox(ParamBox, AScale);
  if (!IsEditing())
    DrawTextAt(ACanvas, AScale, ValueLeft, ValueTop, text);
  ACanvas.restore();
}

void Tb_1_4::EnableEditMode() {
  Tb_1::EnableEditMode();
  OpenBoxes({&ParamBox});
}

int Tb_1_4::DisableEditMode(int AMode) {
  return EndBoxedEdit(AMode, Tb_1::DisableEditMode(AMode), {{Param, ParamBox}});
}

// --- Tb_1_4_1 ---

Tb_1_4_1::Tb_1_4_1(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_4(AbCode, AOwner, AWidth, AHeight), CentreX((AWidth) / 2), CentreY((AHeight) / 2) {
  ParamBox = TParamBox(AOwner, vaLeft, 1, 5, 5);
  ParamBox.Edit().SetNegativeAllowed(false);
  ParamBox.Show(Param);
  FrameAndCaption = false;
  CentreValue = false;
  ValueTop = 5;
  ValueLeft = 5;
}

double Tb_1_4_1::OutputValueFromInputs() {
  const double u = Inputs[1].Value;
  if (u > Param)
    return u - Param;
  if (u < -Param)
    return u + Param;
  return 0;
}

bool Tb_1_4_1::CanAndHaveSetUnknownInputValue() {
  TBInput &in = Inputs[1];
  if (!Inputs[0].Known || in.Known || in.Value == 0)
    return false;
  in.Known = true;
  if (in.Value < 0)
    in.Value = Inputs[0].Value - Param;
  if (in.Value > 0)
    in.Value = Inputs[0].Value + Param;
  return true;
}

void Tb_1_4_1::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_4::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  DrawLine(ACanvas, AScale, {double(CentreX), 5}, {double(CentreX), Height - 5.0});
  DrawLine(ACanvas, AScale, {5, double(CentreY)}, {Width - 5.0, double(CentreY)});
}

TbBacklash::TbBacklash(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_4_1(AbCode, AOwner, AWidth, AHeight) {
  LabelEdit().SetText(QStringLiteral("Backlash"));
  Label = LabelEdit().Text();
  x1 = 0.3 * CentreX;
  x2 = 1.2 * CentreX;
  x3 = 0.8 * CentreX;
  x4 = 1.7 * CentreX;
  y1 = 1.45 * CentreY;
  y2 = 0.55 * CentreY;
}

void TbBacklash::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_4_1::DrawBody(AOrigin, ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  DrawLine(ACanvas, AScale, {x1, y1}, {x2, y2});
  DrawLine(ACanvas, AScale, {x3, y1}, {x4, y2});
  DrawLine(ACanvas, AScale, {x1, y1}, {x3, y1});
  DrawLine(ACanvas, AScale, {x2, y2}, {x4, y2});
}

void TbBacklash::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  AChanged = false;
  OldOutput = Inputs[0].Value;
  const double d = Inputs[1].Value - Inputs[0].PrevValue;
  if (std::fabs(d) > Param)
    Inputs[0].Value = Inputs[1].Value - (d < 0 ? -1 : 1) * std::fabs(Param);
  bError = std::fabs(Inputs[0].Value - OldOutput);
}

TbDeadband::TbDeadband(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_4_1(AbCode, AOwner, AWidth, AHeight) {
  LabelEdit().SetText(QStringLiteral("Deadband"));
  Label = LabelEdit().Text();
  x1 = 0.2 * CentreX;
  x2 = 0.85 * CentreX;
  x3 = 1.15 * CentreX;
  x4 = 1.8 * CentreX;
  y1 = 1.65 * CentreY;
  y2 = 0.35 * CentreY;
}

void TbDeadband::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_4_1::DrawBody(AOrigin, ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  DrawLine(ACanvas, AScale, {x1, y1}, {x2, double(CentreY)});
  DrawLine(ACanvas, AScale, {x3, double(CentreY)}, {x4, y2});
}

void TbDeadband::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  AChanged = false;
  OldOutput = Inputs[0].Value;
  Inputs[0].Value = OutputValueFromInputs();
  bError = std::fabs(Inputs[0].Value - OldOutput);
}

// --- Captions ---

TbDummy::TbDummy(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1(AbCode, AOwner, AWidth, AHeight) {
  BodyText = QStringLiteral("Please delete this dummy block !");
  Width = 150;
  Height = 100;
  LabelEdit().SetText(QStringLiteral("DummyBlock"));
  Label = LabelEdit().Text();
  ShowErrorMessage(QStringLiteral("Dummy block : Should not be here !"));
}

TbIEEEFexFunction::TbIEEEFexFunction(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1(AbCode, AOwner, AWidth, AHeight) {
  BodyText = QStringLiteral("FEX");
}
