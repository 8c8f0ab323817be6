#include "blox/model/bLimiters.h"

#include "blox/core/RecObj.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double MinLimiterGain = 0.0001;
constexpr double MinRate = 1e-6;
constexpr double MinComplexValue = 0.0001;
const char *const ComplexNames[] = {"Ramp", "Slew", "Nasp", "Jump"};

} // namespace

// --- SimpleLimiter ---

TbSimpleLimiter::TbSimpleLimiter(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_2(AbCode, AOwner, AWidth, AHeight), GainBox(AOwner, vaLeft, 3, (AWidth - 40) / 2, (AHeight - 14) / 2) {
  GainBox.Show(Gain);
  ParamCount = 3;
}

bool TbSimpleLimiter::CanAndHaveSetUnknownInputValue() {
  if (!Inputs[0].Known)
    return false;
  const double y = Inputs[0].Value;
  if (Gain == 0) {
    BloxTrace(QStringLiteral("Gain = zero detected for SimpleLimiter block %1 in CanAndHaveSetUnknownInputValue").arg(SeqNo));
    return false;
  }
  if (y >= Vmax) {
    BloxTrace(QStringLiteral("Output greater than Vmax detected for SimpleLimiter block %1 in CanAndHaveSetUnknownInputValue")
                  .arg(SeqNo));
    return false;
  }
  if (y <= Vmin) {
    BloxTrace(QStringLiteral("Output less than Vmin detected for SimpleLimiter block %1 in CanAndHaveSetUnknownInputValue")
                  .arg(SeqNo));
    return false;
  }
  if (Inputs[1].Known)
    return false;
  Inputs[1].Value = y / Gain;
  Inputs[1].Known = true;
  return true;
}

void TbSimpleLimiter::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1_2::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 13, {{Gain, GainBox}});
}

void TbSimpleLimiter::WriteParametersAsText(QString &ALine) {
  Tb_1_2::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{Gain, GainBox}});
}

void TbSimpleLimiter::WriteBodyRecords(TRecObj &ARec) {
  Tb_1_2::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{Gain, GainBox}});
}

void TbSimpleLimiter::ReadBodyRecord(TRecObj &ARec) {
  Tb_1_2::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{Gain, GainBox}});
}

bool TbSimpleLimiter::EditValuesValid() {
  if (!GainBox.Edit().IsValid() || GainBox.Value() < MinLimiterGain)
    return false;
  return Tb_1_2::EditValuesValid();
}

void TbSimpleLimiter::EnableEditMode() {
  Tb_1_2::EnableEditMode();
  GainBox.Open();
}

int TbSimpleLimiter::DisableEditMode(int AMode) {
  return EndBoxedEdit(AMode, Tb_1_2::DisableEditMode(AMode), {{Gain, GainBox}});
}

void TbSimpleLimiter::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_2::DrawBody(AOrigin, ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  const QString text = GainBox.Edit().Text();
  GainBox.SetOffset(BloxRound((Width - 40) / 2.0), BloxRound((Height - TextHeight(ACanvas, AScale)) / 2));
  PlaceBox(GainBox, AScale);
  if (!IsEditing())
    DrawTextAt(ACanvas, AScale, BloxRound((Width - TextWidth(ACanvas, text, AScale)) / 2),
               BloxRound((Height - TextHeight(ACanvas, AScale)) / 2), text);
  ACanvas.restore();
}

// --- RateLimiter ---

TbRateLimiter::TbRateLimiter(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_2(AbCode, AOwner, AWidth, AHeight),
      FallingBox(AOwner, vaLeft, 3, BloxRound(AWidth / 4.0), BloxRound(0.65 * AHeight)),
      RisingBox(AOwner, vaLeft, 4, BloxRound(AWidth / 2.0), BloxRound(0.1 * AHeight)) {
  FallingBox.Show(FallingRate);
  RisingBox.Show(RisingRate);
  ParamCount = 4;
}

bool TbRateLimiter::CanAndHaveSetUnknownInputValue() {
  if (!Inputs[0].Known)
    return false;
  const double y = Inputs[0].Value;
  if (y >= Vmax) {
    BloxTrace(QStringLiteral("Output greater than Vmax detected for RateLimiter block %1 in CanAndHaveSetUnknownInputValue")
                  .arg(SeqNo));
    return false;
  }
  if (y <= Vmin) {
    BloxTrace(QStringLiteral("Output less than Vmin detected for RateLimiter block %1 in CanAndHaveSetUnknownInputValue")
                  .arg(SeqNo));
    return false;
  }
  if (Inputs[1].Known)
    return false;
  Inputs[1].Value = y;
  Inputs[1].Known = true;
  return true;
}

void TbRateLimiter::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1_2::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 13, {{FallingRate, FallingBox}, {RisingRate, RisingBox}});
}

void TbRateLimiter::WriteParametersAsText(QString &ALine) {
  Tb_1_2::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{FallingRate, FallingBox}, {RisingRate, RisingBox}});
}

void TbRateLimiter::WriteBodyRecords(TRecObj &ARec) {
  Tb_1_2::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{FallingRate, FallingBox}, {RisingRate, RisingBox}});
}

void TbRateLimiter::ReadBodyRecord(TRecObj &ARec) {
  Tb_1_2::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{FallingRate, FallingBox}, {RisingRate, RisingBox}});
}

bool TbRateLimiter::EditValuesValid() {
  if (!RisingBox.Edit().IsValid() || !FallingBox.Edit().IsValid())
    return false;
  if (RisingBox.Value() < MinRate || FallingBox.Value() > -MinRate)
    return false;
  return Tb_1_2::EditValuesValid();
}

void TbRateLimiter::EnableEditMode() {
  Tb_1_2::EnableEditMode();
  FallingBox.Open();
  RisingBox.Open();
}

int TbRateLimiter::DisableEditMode(int AMode) {
  return EndBoxedEdit(AMode, Tb_1_2::DisableEditMode(AMode), {{FallingRate, FallingBox}, {RisingRate, RisingBox}});
}

void TbRateLimiter::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_2::DrawBody(AOrigin, ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  PlaceBox(FallingBox, AScale);
  PlaceBox(RisingBox, AScale);
  if (!IsEditing()) {
    DrawBoxText(ACanvas, AScale, FallingBox);
    DrawBoxText(ACanvas, AScale, RisingBox);
  }
  ACanvas.restore();
}

void TbRateLimiter::SetTrapConstants(double A, double AStep, double C, double D) {
  const double y = Inputs[0].Value;
  UpperTrap = std::min(Vmax, y + AStep * RisingRate);
  LowerTrap = std::max(Vmin, y + AStep * FallingRate);
}

void TbRateLimiter::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  OldOutput = Inputs[0].Value;
  const double x = Inputs[1].Value;
  if (x > UpperTrap) {
    Inputs[0].Value = UpperTrap;
    AChanged = true;
  } else if (x >= LowerTrap) {
    Inputs[0].Value = x;
    AChanged = false;
  } else {
    Inputs[0].Value = LowerTrap;
    AChanged = true;
  }
  bError = std::fabs(Inputs[0].Value - OldOutput);
}

// --- ComplexLimiter ---

TbComplexLimiter::TbComplexLimiter(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_2(AbCode, AOwner, AWidth, AHeight),
      Boxes{{TParamBox(AOwner, vaLeft, 3, 8, AHeight / 2 + 4), TParamBox(AOwner, vaLeft, 4, AWidth / 2 + 6, AHeight / 4),
             TParamBox(AOwner, vaRight, 5, 2, AHeight / 2 - 16), TParamBox(AOwner, vaLeft, 6, AWidth / 2 - 20, 2)}} {
  for (size_t i = 0; i < Params.size(); ++i)
    Boxes[i].Show(Params[i]);
  VmaxBox.SetOffset(AWidth - TBlockValueEditor::DefaultBoxWidth - 2, 2);
  VminBox.SetOffset(2, AHeight - TBlockValueEditor::DefaultBoxHeight - 2);
  ParamCount = 6;
}

double TbComplexLimiter::OutputValueFromInputs() {
  double x = Inputs[1].Value;
  if (x > Vmax)
    x = Vmax;
  if (x < Vmin)
    x = Vmin;
  return x;
}

bool TbComplexLimiter::CanAndHaveSetUnknownInputValue() {
  const double y = Inputs[0].Value;
  if (!Inputs[0].Known || !(Vmin < y && y < Vmax) || Inputs[1].Known)
    return false;
  Inputs[1].Value = y;
  Inputs[1].Known = true;
  return true;
}

void TbComplexLimiter::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1_2::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 13,
                {{Params[0], Boxes[0]}, {Params[1], Boxes[1]}, {Params[2], Boxes[2]}, {Params[3], Boxes[3]}});
}

void TbComplexLimiter::WriteParametersAsText(QString &ALine) {
  Tb_1_2::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{Params[0], Boxes[0]}, {Params[1], Boxes[1]}, {Params[2], Boxes[2]}, {Params[3], Boxes[3]}});
}

void TbComplexLimiter::WriteBodyRecords(TRecObj &ARec) {
  Tb_1_2::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{Params[0], Boxes[0]}, {Params[1], Boxes[1]}, {Params[2], Boxes[2]}, {Params[3], Boxes[3]}});
}

void TbComplexLimiter::ReadBodyRecord(TRecObj &ARec) {
  Tb_1_2::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{Params[0], Boxes[0]}, {Params[1], Boxes[1]}, {Params[2], Boxes[2]}, {Params[3], Boxes[3]}});
}

bool TbComplexLimiter::EditValuesValid() {
  for (size_t i = 0; i < Boxes.size(); ++i) {
    if (!Boxes[i].Edit().IsValid())
      return false;
    const double v = Boxes[i].Value();
    if (v < MinComplexValue) {
      ShowErrorMessage(QLatin1String(ComplexNames[i]) + QStringLiteral(" value of ") + FloatToGeneral(v, 15) +
                       QStringLiteral(" invalid - Should be greater than 0.0001"));
      return false;
    }
  }
  return Tb_1_2::EditValuesValid();
}

void TbComplexLimiter::EnableEditMode() {
  Tb_1_2::EnableEditMode();
  for (TParamBox &box : Boxes)
    box.Open();
}

int TbComplexLimiter::DisableEditMode(int AMode) {
  return EndBoxedEdit(AMode, Tb_1_2::DisableEditMode(AMode),
                      {{Params[0], Boxes[0]}, {Params[1], Boxes[1]}, {Params[2], Boxes[2]}, {Params[3], Boxes[3]}});
}

void TbComplexLimiter::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  // A slow rise, a knee and a faster rise, from fixed illustrative values.
  const double w = Width, h = Height;
  DrawPolyline(ACanvas, AScale, {{0.1 * w, 0.85 * h}, {0.45 * w, 0.55 * h}, {0.55 * w, 0.5 * h}, {0.85 * w, 0.15 * h}});
  SetFontSize(ACanvas, SmallFontSize, AScale);
  for (TParamBox *box : {&VminBox, &VmaxBox, &Boxes[0], &Boxes[1], &Boxes[2], &Boxes[3]}) {
    PlaceBox(*box, AScale);
    if (!IsEditing())
      DrawBoxText(ACanvas, AScale, *box);
  }
  ACanvas.restore();
}

void TbComplexLimiter::SetTrapConstants(double A, double AStep, double C, double D) {
  try {
    const double ramp = Params[0], slew = Params[1], nasp = Params[2], jump = Params[3];
    const double y0 = Inputs[0].PrevValue;
    OldOutput = y0;
    const double r = ramp * AStep, w = slew * AStep;
    double up, down;
    if (jump == 0) {
      if (y0 > nasp)
        up = y0 + r;
      else if (y0 + w < nasp)
        up = y0 + w;
      else
        up = nasp + (y0 + w - nasp) * ramp / (std::fabs(slew) < MinRate ? MinRate : slew);
      down = y0 - w;
    } else {
      double d = y0 - TrapState;
      if (std::fabs(d) > 1)
        d = d < 0 ? -1 : 1;
      const double q = jump > MinRate ? 1 / jump : 10.0;
      const double k = std::min(std::min(r, 2.0) * q, 1.9);
      TrapState += d * k;
      if (TrapState > UpperLimit())
        TrapState = UpperLimit();
      if (TrapState < nasp - jump)
        TrapState = nasp - jump;
      up = std::min(TrapState + jump, y0 + w);
      down = y0 - w;
    }
    UpperTrap = std::min(UpperLimit(), up);
    LowerTrap = std::max(LowerLimit(), down);
  } catch (const std::exception &e) {
    throw EBloxBlock(QStringLiteral("Exception raised in SetTrapConstants for ComplexLimiter : ") + MessageOf(e));
  }
}

void TbComplexLimiter::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  AChanged = false;
  double &y = Inputs[0].Value;
  if (y > UpperTrap) {
    y = UpperTrap;
    AChanged = true;
  } else if (y < LowerTrap) {
    y = LowerTrap;
    AChanged = true;
  }
  bError = std::fabs(y - OldOutput);
}
