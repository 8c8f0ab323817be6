#include "blox/model/bInitTime.h"

#include "blox/core/RecObj.h"
#include "blox/core/benCode.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double DefaultInitialValue = 600;
constexpr int TraceSeqNo = 131;

} // namespace

// --- InitValue ---

TbInitValue::TbInitValue(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1(AbCode, AOwner, AWidth, AHeight), ValueBox(AOwner, vaLeft, 1, 35, 6) {
  ExpectedValue = DefaultInitialValue;
  ValueBox.Show(ExpectedValue);
  OutputsAllowed = 0;
  LabelEdit().SetText(QStringLiteral("Initialiser"));
  Label = LabelEdit().Text();
  BodyText.clear();
  FrameAndCaption = false;
  ParamCount = 1;
}

void TbInitValue::TakeValue(double AValue) {
  ExpectedValue = AValue;
  ValueBox.Show(AValue);
  for (TBInput *slot : {&Inputs[0], &Inputs[1]}) {
    slot->Value = AValue;
    slot->Known = true;
  }
}

void TbInitValue::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  TakeValue(ALine.GetFloatField(11));
}

void TbInitValue::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  AppendReal(ALine, ExpectedValue);
}

void TbInitValue::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  ARec.AddR4(ExpectedValue);
}

void TbInitValue::ReadBodyRecord(TRecObj &ARec) {
  Tb_1::ReadBodyRecord(ARec);
  TakeValue(GetR4(ARec));
}

void TbInitValue::EnableEditMode() {
  Tb_1::EnableEditMode();
  OpenBoxes({&ValueBox});
}

int TbInitValue::DisableEditMode(int AMode) {
  const int result = EndBoxedEdit(AMode, Tb_1::DisableEditMode(AMode), {{ExpectedValue, ValueBox}});
  if (result != 0 && AMode == 2) {
    Inputs[0].Value = ExpectedValue;
    Inputs[0].Known = true;
  }
  return result;
}

bool TbInitValue::PointInBlock(int AX, int AY, uint8_t AMode) {
  if (TbMain::PointInBlock(AX, AY, AMode))
    return true;
  const QPoint offset = ValueBox.Offset();
  const int left = X + offset.x(), top = Y + offset.y();
  return left < AX && AX < left + ValueBox.Edit().BoxWidth() && top < AY && AY < top + ValueBox.Edit().BoxHeight();
}

void TbInitValue::RemoveOutput() { ShowErrorMessage(QStringLiteral("Tried to remove output from TbInitValue")); }

void TbInitValue::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1::DrawBody(AOrigin, ACanvas, AScale);
  const double w = Width, h = Height;
  DrawPolyline(ACanvas, AScale, {{0, h / 2}, {w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}});
  if (AScale <= MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  const QString iv = QStringLiteral("IV");
  DrawTextAt(ACanvas, AScale, (w - TextWidth(ACanvas, iv, AScale)) / 2, (h - TextHeight(ACanvas, AScale)) / 2, iv);
  PlaceBox(ValueBox, AScale);
  if (!IsEditing())
    DrawBoxText(ACanvas, AScale, ValueBox);
  ACanvas.restore();
}

// --- Time0 ---

TbTime0::TbTime0(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight) : TbMain(AbCode, AOwner, AWidth, AHeight) {
  MaxInputs = 0;
  BodyText = QStringLiteral("ShouldNotBeDisplayed");
}

bool TbTime0::SetLevel(bool AForce, int AForcedLevel, const TBlockColl &ABlocks) {
  if (Level != 0)
    return false;
  Level = 1;
  return true;
}

void TbTime0::ExtrapolateOutput(double AFactor) {
  OldOutput = Inputs[0].Value;
  Inputs[0].TraceValue = Inputs[0].Value;
  if (SeqNo == TraceSeqNo)
    BloxTrace(QStringLiteral(" Block %1 O/P Value = ").arg(SeqNo) + BloxTextNumber(Inputs[0].Value) +
              QStringLiteral(" Extrap    = ") + BloxTextNumber(Inputs[0].TraceValue));
}

void TbTime0::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  OldOutput = Inputs[0].Value;
  AChanged = false;
  Inputs[0].Value = ATime;
  bError = std::fabs(Inputs[0].Value - OldOutput);
}

void TbTime0::StepBack(float ATime) {
  TraceStepBack(ATime);
  Inputs[0].Value = ATime;
}

void TbTime0::GetIODetails(QStringList &ALines) {
  try {
    if (ALines.isEmpty())
      ALines.append(IODetailsHeader());
    QString line = QString::number(SeqNo).rightJustified(3) + QLatin1Char(' ') + CastbCode(bCode) + QString(14, QLatin1Char(' '));
    for (int i = 0; i < 3; ++i)
      line += QLatin1Char(' ') + QString(9, QLatin1Char(' '));
    if (Inputs[0].Known)
      line += QLatin1Char(' ') + Fixed9Text(Inputs[0].Value) + QLatin1Char(' ') + Fixed9Text(Inputs[0].PrevValue);
    else
      line += QStringLiteral(" Undefined");
    ALines.append(line);
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in TbTime0.GetIODetails : ") + MessageOf(e));
  }
}

void TbTime0::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  TbMain::DrawBody(AOrigin, ACanvas, AScale);
  const auto line = [&](double x1, double y1, double x2, double y2) {
    ACanvas.drawLine(BloxRound((ScreenX + x1) * AScale), BloxRound((ScreenY + y1) * AScale), BloxRound((ScreenX + x2) * AScale),
                     BloxRound((ScreenY + y2) * AScale));
  };
  ACanvas.save();
  ACanvas.setBrush(Qt::NoBrush);
  ACanvas.drawEllipse(QRect(QPoint(BloxRound(ScreenX * AScale), BloxRound(ScreenY * AScale)),
                            QPoint(BloxRound((ScreenX + Width) * AScale) - 1, BloxRound((ScreenY + Height) * AScale) - 1)));
  ACanvas.restore();
  if (AScale <= MinTextScale)
    return;
  line(Width / 2.0, Height / 2.0, Width / 2.0, 0);
  line(Width / 2.0, Height / 2.0, Width / 2 + Width / 3, Height / 2.0);
  DrawSeqNoAndOutput(ACanvas, AScale);
}
