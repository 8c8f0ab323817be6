#include "blox/model/bTwoInput.h"

#include "blox/core/RecObj.h"
#include "blox/core/benCode.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int AreaSize = 8;
constexpr double Infinite = 1e20;
constexpr double MinExhaustValue = 0.0001;
constexpr TColor HotSpotColour = 255;        // red
constexpr TColor IdleHotSpotColour = 65280; // lime

} // namespace

// --- Tb_1_1 ---

Tb_1_1::Tb_1_1(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1(AbCode, AOwner, AWidth, AHeight) {
  MaxInputs = 2;
  Inputs[1].X = 2;
  Inputs[1].Y = AHeight / 8;
  Inputs[2].X = 2;
  Inputs[2].Y = (7 * AHeight) / 8 - 8;
}

QString Tb_1_1::TrimmedKindName() const { return CastbCode(bCode).trimmed(); }

TIntRect Tb_1_1::InputArea(int AInput) const {
  const TBInput &in = Inputs[size_t(AInput)];
  return {X + in.X, Y + in.Y, X + in.X + AreaSize, Y + in.Y + AreaSize};
}

void Tb_1_1::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  ReadSourceField(ALine, 11, 2);
}

void Tb_1_1::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  AppendInt(ALine, Inputs[2].SourceSeqNo);
}

void Tb_1_1::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  ARec.AddI4(Inputs[2].SourceSeqNo);
}

void Tb_1_1::ReadBodyRecord(TRecObj &ARec) {
  Tb_1::ReadBodyRecord(ARec);
  ReadSourceI4(ARec, 2);
}

void Tb_1_1::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1::DrawBody(AOrigin, ACanvas, AScale);
  if (BloxOptions().HotSpotsShown)
    DrawHotSpots(ACanvas, HotSpotColour, AScale);
}

void Tb_1_1::DrawHotSpots(QPainter &ACanvas, TColor AColour, double AScale) {
  ACanvas.save();
  ACanvas.setPen(ColourToQColor(AColour));
  ACanvas.setBrush(ColourToQColor(AColour));
  for (int i = 1; i <= InputAreas(); ++i) {
    TIntRect r;
    scaleRect({ScreenX + Inputs[size_t(i)].X, ScreenY + Inputs[size_t(i)].Y, ScreenX + Inputs[size_t(i)].X + AreaSize,
               ScreenY + Inputs[size_t(i)].Y + AreaSize},
              r, AScale);
    ACanvas.drawRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)));
  }
  ACanvas.restore();
}

bool Tb_1_1::onBlockConnection(int AX, int AY, QString &AMsg, bool &AAbandon, uint8_t AMode) {
  AMsg = QStringLiteral("Not on connection - please re-try or press Esc");
  AAbandon = true;
  ChosenInput = NoSourceBlock;
  if (!PointInBlock(AX, AY, AMode)) {
    AMsg = QStringLiteral("Not on block in Tb_1_1.onBlockConnection");
    return false;
  }
  for (int i = 1; i <= InputAreas(); ++i) {
    const TIntRect a = InputArea(i);
    if (AX < a.Left || AX > a.Right || AY < a.Top || AY > a.Bottom)
      continue;
    if (AMode == 2 && Inputs[size_t(i)].SourceSeqNo != NoSourceBlock) {
      AMsg = QStringLiteral("Input %1 already assigned").arg(i);
      return false;
    }
    ChosenInput = i;
    return true;
  }
  AAbandon = false;
  return false;
}

bool Tb_1_1::AssignConnection(int ASourceSeqNo) {
  if (LegacyReadInProgress) {
    bool any = false;
    for (int i = 1; i <= InputAreas(); ++i)
      if (Inputs[size_t(i)].SourceSeqNo == ASourceSeqNo) {
        SetNoInputs(noInputs() + 1);
        any = true;
      }
    return any;
  }
  if (ChosenInput < 1 || ChosenInput > InputAreas())
    return false;
  if (Inputs[size_t(ChosenInput)].SourceSeqNo != NoSourceBlock) {
    ShowErrorMessage(QStringLiteral("Attempt to overwrite Input %1 in Tb_1_1.AssignConnection ").arg(ChosenInput));
    return false;
  }
  Inputs[size_t(ChosenInput)].SourceSeqNo = ASourceSeqNo;
  SetNoInputs(noInputs() + 1);
  return true;
}

bool Tb_1_1::SetInputCoordsAndSecNum(int ASourceSeqNo, const TIntRect &ASegment, TIntPoint &APoint) {
  try {
    for (int i = 1; i <= InputAreas(); ++i) {
      const TBInput &in = Inputs[size_t(i)];
      if (in.SourceSeqNo == NoSourceBlock || std::abs(in.SourceSeqNo) != std::abs(ASourceSeqNo))
        continue;
      LastSector = GetSecNum({ASegment.Left, ASegment.Top});
      APoint = {X + in.X + 4, Y + in.Y + 4};
      break;
    }
    return true;
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return false;
  }
}

bool Tb_1_1::CanAndHaveSetUnknownInputValue() {
  if (!Inputs[0].Known || AllInputsResolved())
    return false;
  if (Inputs[1].SourceSeqNo == NoSourceBlock || Inputs[2].SourceSeqNo == NoSourceBlock)
    throw EBloxBlock(QStringLiteral("One or more inputs undefined for ") + TrimmedKindName() +
                     QStringLiteral(" : %1 in CanAndHaveSetUnknownInputValue").arg(SeqNo));
  if (!Inputs[1].Known && Inputs[2].Known)
    return CanAndHaveSetInput1();
  if (!Inputs[2].Known && Inputs[1].Known)
    return CanAndHaveSetInput2();
  return false;
}

bool Tb_1_1::CanAndHaveSetInput1() {
  throw EBloxBlock(QStringLiteral("Attempt to use Tb_1_1.CanAndHaveSetInput1 by ") + TrimmedKindName() +
                   QStringLiteral(" block"));
}

bool Tb_1_1::CanAndHaveSetInput2() { return CanAndHaveSetInput1(); }

// --- Tb_1_1_2 ---

Tb_1_1_2::Tb_1_1_2(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, uint8_t AAlignment)
    : Tb_1_1(AbCode, AOwner, AWidth, AHeight), ParamBox(AOwner, AAlignment, 1, 0, 0) {
  ParamBox.Show(Param);
  ParamCount = 1;
}

void Tb_1_1_2::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1_1::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 12, {{Param, ParamBox}});
}

void Tb_1_1_2::WriteParametersAsText(QString &ALine) {
  Tb_1_1::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{Param, ParamBox}});
}

void Tb_1_1_2::WriteBodyRecords(TRecObj &ARec) {
  Tb_1_1::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{Param, ParamBox}});
}

void Tb_1_1_2::ReadBodyRecord(TRecObj &ARec) {
  Tb_1_1::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{Param, ParamBox}});
}

void Tb_1_1_2::EnableEditMode() {
  Tb_1_1::EnableEditMode();
  OpenBoxes({&ParamBox});
}

int Tb_1_1_2::DisableEditMode(int AMode) {
  return EndBoxedEdit(AMode, Tb_1_1::DisableEditMode(AMode), {{Param, ParamBox}});
}

// --- Multiplier and divider ---

bool TbMultiplier::CanAndHaveSetInput1() {
  if (Inputs[2].Value == 0)
    return false;
  Inputs[1].Value = Inputs[0].Value / Inputs[2].Value;
  Inputs[1].Known = true;
  return true;
}

bool TbMultiplier::CanAndHaveSetInput2() {
  if (Inputs[1].Value == 0)
    return false;
  Inputs[2].Value = Inputs[0].Value / Inputs[1].Value;
  Inputs[2].Known = true;
  return true;
}

double TbDivider::OutputValueFromInputs() {
  const double x1 = Inputs[1].Value, x2 = Inputs[2].Value;
  if (x2 != 0)
    return x1 / x2;
  return x1 == 0 ? 0 : Infinite;
}

bool TbDivider::CanAndHaveSetInput1() {
  Inputs[1].Value = Inputs[0].Value * Inputs[2].Value;
  Inputs[1].Known = true;
  return true;
}

bool TbDivider::CanAndHaveSetInput2() {
  const double y = Inputs[0].Value;
  Inputs[2].Value = y != 0 ? Inputs[1].Value / y : Infinite;
  Inputs[2].Known = true;
  return true;
}

void TbDivider::ValueText(QString &AText) {
  if (!Inputs[1].Known || !Inputs[0].Known)
    AText = QStringLiteral("unresolved");
  else if (Inputs[2].Value == 0)
    AText = QStringLiteral("infinite  ");
  else
    AText = QString::number(OutputValueFromInputs() - Inputs[0].Value, 'f', 5).rightJustified(9);
}

// --- IEEEType3 ---

TbIEEEType3::TbIEEEType3(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_1_2(AbCode, AOwner, AWidth, AHeight, vaLeft) {
  Param = 1.0;
  ParamBox.Show(Param);
  ParamBox.SetOffset(0, 22);
  FrameAndCaption = false;
  Inputs[1].X = 0;
  Inputs[1].Y = 0;
  Inputs[2].X = 0;
  Inputs[2].Y = AHeight - 13;
}

// A Thevenin voltage of 0 would pass an infinite or undefined A on: it is refused as a
// negative one is.
double TbIEEEType3::OutputValueFromInputs() {
  const double vThev = Inputs[1].Value;
  if (vThev < 0)
    throw EBloxBlock(QStringLiteral("Negative Thevenin input voltage found for IEEEType3 block"));
  if (vThev == 0)
    throw EBloxBlock(QStringLiteral("Zero Thevenin input voltage found for IEEEType3 block %1 (VThev = 0)").arg(SeqNo));
  const double a = Param * Inputs[2].Value / vThev;
  return a < 1 ? std::sqrt(1 - a) : 0;
}

void TbIEEEType3::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_1::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  ACanvas.setBrush(ColourToQColor(BloxOptions().BackgroundColour));
  DrawPolyline(ACanvas, AScale, {{20, 20}, {Width - 20.0, 20}, {Width - 20.0, Height - 2.0}, {20, Height - 2.0}, {20, 20}});
  SetFontSize(ACanvas, SmallFontSize, AScale);
  DrawTextAt(ACanvas, AScale, 24, 4, QStringLiteral("VThev"));
  DrawTextAt(ACanvas, AScale, 4, Height - 26, QStringLiteral("CD"));
  const QString a = QStringLiteral("A = (");
  DrawTextAt(ACanvas, AScale, 24, 22, a);
  const double kx = 24 + TextWidth(ACanvas, a, AScale);
  ParamBox.SetOffset(BloxRound(kx), 22);
  DrawTextAt(ACanvas, AScale, kx + 42, 22, QStringLiteral("* CD) / VThev"));
  const QString ifA = QStringLiteral("If A < 1. =");
  DrawTextAt(ACanvas, AScale, 49, 38, ifA);
  const double rx = 49 + TextWidth(ACanvas, ifA, AScale) + 4;
  DrawPolyline(ACanvas, AScale, {{rx, 46}, {rx + 3, 52}, {rx + 6, 38}, {rx + 40, 38}});
  DrawTextAt(ACanvas, AScale, rx + 8, 39, QStringLiteral("1.- A"));
  DrawTextAt(ACanvas, AScale, 49, 54, QStringLiteral("Else         = 0.0"));
  const double cx = Width - 10.0, cy = 10;
  DrawEllipse(ACanvas, AScale, {cx - 8, cy - 8}, {cx + 8, cy + 8});
  DrawLine(ACanvas, AScale, {cx - 5, cy - 5}, {cx + 5, cy + 5});
  DrawLine(ACanvas, AScale, {cx + 5, cy - 5}, {cx - 5, cy + 5});
  DrawLine(ACanvas, AScale, {8, 4}, {cx - 8, cy});
  DrawLine(ACanvas, AScale, {8, Height - 9.0}, {20, Height - 9.0});
  DrawLine(ACanvas, AScale, {Width - 20.0, Height / 2.0}, {cx, Height / 2.0});
  DrawLine(ACanvas, AScale, {cx, Height / 2.0}, {cx, cy + 8});
  PlaceBox(ParamBox, AScale);
  if (!IsEditing())
    DrawBoxText(ACanvas, AScale, ParamBox);
  if (!BloxOptions().HotSpotsShown)
    DrawHotSpots(ACanvas, IdleHotSpotColour, AScale);
  ACanvas.restore();
}

// --- GainBreak ---

TbGainBreak::TbGainBreak(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_1_2(AbCode, AOwner, AWidth, AHeight, vaLeft) {
  Param = 1.0;
  ParamBox.Show(Param);
  ParamBox.SetOffset(100, 16);
  FrameAndCaption = false;
}

// A gain of 0 above the reference would pass an infinite value on: it is refused.
double TbGainBreak::OutputValueFromInputs() {
  const double x1 = Inputs[1].Value, x2 = Inputs[2].Value;
  double y;
  if (x1 >= x2) {
    if (Param == 0)
      throw EBloxBlock(QStringLiteral("Zero gain found for GainBreak block %1 with V1 at or above Vref (K = 0)").arg(SeqNo));
    y = 1 - (x1 - x2) / Param;
  } else {
    y = 1 + (x2 - x1) * Param;
  }
  Inputs[0].Value = y;
  return y;
}

void TbGainBreak::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  Inputs[0].Value = OutputValueFromInputs();
  Inputs[0].TraceValue = Inputs[0].Value;
}

void TbGainBreak::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_1::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  DrawTextAt(ACanvas, AScale, 2, 8, QStringLiteral("V1"));
  DrawTextAt(ACanvas, AScale, 2, 38, QStringLiteral("Vref"));
  DrawLine(ACanvas, AScale, {0, Height / 2.0}, {20, Height / 2.0});
  DrawTextAt(ACanvas, AScale, 25, 2, QStringLiteral("If V1>Vref"));
  DrawTextAt(ACanvas, AScale, 25, 16, QStringLiteral(" = 1-(V1-Vref)/"));
  DrawTextAt(ACanvas, AScale, 25, 30, QStringLiteral("If V1<Vref"));
  DrawTextAt(ACanvas, AScale, 25, 44, QStringLiteral(" = 1-(V1-Vref)*"));
  PlaceBox(ParamBox, AScale);
  if (!IsEditing()) {
    DrawBoxText(ACanvas, AScale, ParamBox);
    DrawTextAt(ACanvas, AScale, ParamBox.Offset().x(), 44, ParamBox.Edit().Text());
  }
  ACanvas.restore();
}

// --- Exhaust ---

TbExhaust::TbExhaust(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_1_3(AbCode, AOwner, AWidth, AHeight),
      MoreBoxes{{TParamBox(AOwner, vaLeft, 2, 57, 2), TParamBox(AOwner, vaLeft, 3, 15, 16),
                 TParamBox(AOwner, vaLeft, 4, 57, 16), TParamBox(AOwner, vaLeft, 5, 57, 30)}} {
  Param = 0.5;
  ParamBox.Show(Param);
  ParamBox.SetOffset(15, 2);
  for (size_t i = 0; i < More.size(); ++i)
    MoreBoxes[i].Show(More[i]);
  ParamCount = 5;
  FrameAndCaption = false;
}

void TbExhaust::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1_1_3::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 13,
                {{More[0], MoreBoxes[0]}, {More[1], MoreBoxes[1]}, {More[2], MoreBoxes[2]}, {More[3], MoreBoxes[3]}});
}

void TbExhaust::WriteParametersAsText(QString &ALine) {
  Tb_1_1_3::WriteParametersAsText(ALine);
  WriteBoxedText(ALine,
                 {{More[0], MoreBoxes[0]}, {More[1], MoreBoxes[1]}, {More[2], MoreBoxes[2]}, {More[3], MoreBoxes[3]}});
}

void TbExhaust::WriteBodyRecords(TRecObj &ARec) {
  Tb_1_1_3::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec,
                   {{More[0], MoreBoxes[0]}, {More[1], MoreBoxes[1]}, {More[2], MoreBoxes[2]}, {More[3], MoreBoxes[3]}});
}

void TbExhaust::ReadBodyRecord(TRecObj &ARec) {
  Tb_1_1_3::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec,
                  {{More[0], MoreBoxes[0]}, {More[1], MoreBoxes[1]}, {More[2], MoreBoxes[2]}, {More[3], MoreBoxes[3]}});
}

bool TbExhaust::EditValuesValid() {
  if (!ParamBox.Edit().IsValid() || ParamBox.Value() < MinExhaustValue)
    return false;
  for (const TParamBox &box : MoreBoxes)
    if (!box.Edit().IsValid() || box.Value() < MinExhaustValue)
      return false;
  return Tb_1_1_3::EditValuesValid();
}

void TbExhaust::EnableEditMode() {
  Tb_1_1_3::EnableEditMode();
  for (TParamBox &box : MoreBoxes)
    box.Open();
}

int TbExhaust::DisableEditMode(int AMode) {
  return EndBoxedEdit(AMode, Tb_1_1_3::DisableEditMode(AMode),
                      {{More[0], MoreBoxes[0]}, {More[1], MoreBoxes[1]}, {More[2], MoreBoxes[2]}, {More[3], MoreBoxes[3]}});
}

void TbExhaust::SetTrapConstants(double A, double AStep, double C, double D) {
  const double e = Inputs[2].PrevValue;
  const double rise = Param, fall = More[0], delay = More[1], rate = More[2], ceiling = More[3];
  if (e > rise) {
    RiseTimer += AStep;
    if (RiseTimer > delay) {
      RiseTimer = delay;
      Gain = std::min(ceiling, Gain + AStep * rate);
    }
  } else if (e < fall) {
    RiseTimer = std::max(0.0, RiseTimer - AStep);
    Gain = std::max(0.0, Gain - AStep * rate);
  }
}

void TbExhaust::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  AChanged = false;
  OldOutput = Inputs[0].Value;
  Inputs[0].Value = Gain * Inputs[1].Value;
  bError = std::fabs(Inputs[0].Value - OldOutput);
}

void TbExhaust::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_1_3::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  const double th = TextHeight(ACanvas, AScale);
  DrawTextAt(ACanvas, AScale, 2, (Height - th) / 2, QStringLiteral("C"));
  DrawTextAt(ACanvas, AScale, (Width - TextWidth(ACanvas, QStringLiteral("E"), AScale)) / 2, Height - th - 1,
             QStringLiteral("E"));
  PlaceBox(ParamBox, AScale);
  for (TParamBox &box : MoreBoxes)
    PlaceBox(box, AScale);
  if (!IsEditing()) {
    DrawBoxText(ACanvas, AScale, ParamBox);
    for (const TParamBox &box : MoreBoxes)
      DrawBoxText(ACanvas, AScale, box);
  }
  ACanvas.restore();
}
