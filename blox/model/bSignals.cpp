#include "blox/model/bSignals.h"

#include "blox/core/BloxSignal.h"
#include "blox/core/RecObj.h"
#include "blox/core/benCode.h"
#include "blox/model/BlockDialogs.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int SignalFont = 10;
constexpr int SourceTraceSeqNo = 131;
constexpr int FirstInputSignal = 51, LastInputSignal = 125;
constexpr int FirstOutputSignal = 1, LastOutputSignal = 10;
constexpr int FirstParameter = 1, LastParameter = 11;

int ReadSignalI4(TRecObj &ARec) {
  int32_t v = 0;
  ARec.GetI4(v);
  return v;
}

void SkipSignalBase(TRecObj &ARec) {
  QString tag;
  int32_t type = 0;
  ARec.GetBase(tag, type);
}

} // namespace

// --- Sources ---

bool TbSourceBlock::SetLevel(bool AForce, int AForcedLevel, const TBlockColl &ABlocks) {
  if (Level != 0)
    return false;
  Level = 1;
  return true;
}

void TbSourceBlock::SourceIODetails(QStringList &ALines, const QString &AKind) {
  try {
    if (ALines.isEmpty())
      ALines.append(QStringLiteral(
          "Seq Type                   1   2   3   X   Inval1    Inval2    Inval3    Output  Oldval  Error  "));
    QString line = QString::number(SeqNo).rightJustified(3) + QLatin1Char(' ') + CastbCode(bCode) +
                   QString(3 * 4 + 2, QLatin1Char(' ')) + QString(3 * 10, QLatin1Char(' '));
    if (Inputs[0].Known)
      line += QLatin1Char(' ') + Fixed9Text(Inputs[0].Value) + QLatin1Char(' ') + Fixed9Text(Inputs[0].PrevValue);
    else
      line += QStringLiteral(" Undefined");
    ALines.append(line);
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in ") + AKind + QStringLiteral(".GetIODetails : ") + MessageOf(e));
  }
}

void TbSourceBlock::KeepOutputOnStepBack(float ATime) {
  if (SeqNo == SourceTraceSeqNo)
    BloxTrace(TypeName + QStringLiteral(" Block %1 Output was = ").arg(SeqNo) + BloxTextNumber(Inputs[0].Value) +
              QStringLiteral(" Step back output = ") + BloxTextNumber(ATime));
}

// --- Signal blocks ---

TbSignalBlock::TbSignalBlock(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, uint8_t ACategory,
                             const QString &ATitle)
    : TbSourceBlock(AbCode, AOwner, AWidth, AHeight), SignalNo(NoSignalChosen), FCategory(ACategory), FTitle(ATitle) {
  BodyText.clear();
  LabelEdit().SetText(QString());
  Label.clear();
  MaxInputs = 0;
}

const TBloxSignal &TbSignalBlock::SignalTable() const {
  switch (FCategory) {
  case scOutputSignal:
    return OutputSignals();
  case scTarget:
    return TargetSignals();
  case scControlInput:
    return ControlInputSignals();
  default:
    return InputSignals();
  }
}

// The dialog, then the diagram window keeps the block or removes a new one left without a
// signal.
static void ChooseBlockSignal(TbMain &ABlock, int &ASignalNo, uint8_t ACategory, const QString &ATitle) {
  TBlockDialogs::TSignalChoice choice;
  choice.Category = ACategory;
  choice.SignalNo = ASignalNo;
  choice.Code = ABlock.BodyText;
  choice.Label = ABlock.LabelEdit().Text();
  choice.Title = ATitle;
  if (BlockDialogs().ChooseSignal(choice)) {
    ASignalNo = choice.SignalNo;
    ABlock.LabelEdit().SetText(choice.Label);
  }
  BlockDialogs().EditDialogClosed(ABlock, ASignalNo != NoSignalChosen);
}

void TbSignalBlock::ChooseSignal() { ChooseBlockSignal(*this, SignalNo, FCategory, FTitle); }

void TbSignalBlock::EnableEditMode() {
  Editing = true;
  ChooseSignal();
}

// --- InputSignal ---

TbInputSignal::TbInputSignal(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbSignalBlock(AbCode, AOwner, AWidth, AHeight, scInputSignal, QStringLiteral("Input Signal")) {}

void TbInputSignal::ReadParametersFromText(const TDelimitedString &ALine) {
  TbMain::ReadParametersFromText(ALine);
  SignalNo = ALine.GetIntField(10);
}

void TbInputSignal::WriteParametersAsText(QString &ALine) {
  TbMain::WriteParametersAsText(ALine);
  Tb_1::AppendInt(ALine, SignalNo);
}

void TbInputSignal::WriteBodyRecords(TRecObj &ARec) {
  TbMain::WriteBodyRecords(ARec);
  ARec.AddI4(SignalNo);
}

void TbInputSignal::ReadBodyRecord(TRecObj &ARec) {
  SkipSignalBase(ARec);
  if (LegacyReadInProgress)
    SignalNo = int(std::lround(Tb_1::GetR4(ARec)));
  else
    SignalNo = ReadSignalI4(ARec);
  if (SignalNo < FirstInputSignal || SignalNo > LastInputSignal)
    ShowInfoMessage(QStringLiteral("Input signal incorrect. Please edit and select from list."));
}

void TbInputSignal::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  TbMain::DrawBody(AOrigin, ACanvas, AScale);
  const int w = Width, h = Height;
  const auto p = [&](int AX, int AY) { return QPoint(BloxRound((ScreenX + AX) * AScale), BloxRound((ScreenY + AY) * AScale)); };
  const QPoint outline[] = {p(0, 6), p(0, h - 6), p(6, h), p(w / 2, h), p(w, h / 2), p(w / 2, 0), p(6, 0), p(0, 6)};
  ACanvas.drawPolyline(outline, 8);
  if (AScale <= MinTextScale)
    return;
  BodyText = SignalTable().GetCode(SignalNo);
  ACanvas.save();
  QFont font = ACanvas.font();
  font.setPointSize(std::max(1, BloxRound(SignalFont * AScale)));
  ACanvas.setFont(font);
  ACanvas.setPen(ColourToQColor(TextColour()));
  const QFontMetrics m = ACanvas.fontMetrics();
  ACanvas.drawText(BloxRound((ScreenX + (w - m.horizontalAdvance(BodyText) / AScale) / 2 - 2) * AScale),
                   BloxRound((ScreenY + (h - m.height() / AScale) / 2) * AScale) + m.ascent(), BodyText);
  ACanvas.restore();
  DrawSeqNoAndOutput(ACanvas, AScale);
}

void TbInputSignal::ExtrapolateOutput(double AFactor) {
  TBInput &out = Inputs[0];
  out.Value = out.PrevValue + (out.Value - out.PrevValue) * AFactor;
  if (SeqNo == SourceTraceSeqNo)
    BloxTrace(QStringLiteral(" Block %1 O/P Value = ").arg(SeqNo) + BloxTextNumber(out.Value) +
              QStringLiteral(" Extrap    = ") + BloxTextNumber(out.TraceValue));
}

// --- Output ---

TbOutput::TbOutput(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1(AbCode, AOwner, AWidth, AHeight), SignalNo(NoSignalChosen) {
  BodyText.clear();
  LabelEdit().SetText(QString());
  Label.clear();
  OutputsAllowed = 0;
  FrameAndCaption = false;
}

void TbOutput::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  SignalNo = ALine.GetIntField(11);
}

void TbOutput::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  AppendInt(ALine, SignalNo);
}

void TbOutput::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  ARec.AddI4(SignalNo);
}

void TbOutput::ReadBodyRecord(TRecObj &ARec) {
  Tb_1::ReadBodyRecord(ARec);
  SignalNo = LegacyReadInProgress ? 0 : ReadSignalI4(ARec);
  if (SignalNo < FirstOutputSignal || SignalNo > LastOutputSignal)
    ShowErrorMessage(QStringLiteral("Output signal incorrect. Please edit and select from list."));
}

void TbOutput::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1::DrawBody(AOrigin, ACanvas, AScale);
  const int w = Width, h = Height;
  const auto p = [&](int AX, int AY) { return QPoint(BloxRound((ScreenX + AX) * AScale), BloxRound((ScreenY + AY) * AScale)); };
  const QPoint outline[] = {p(0, h / 2), p(w / 2, h), p(w - 6, h), p(w, h - 6), p(w, 6), p(w - 6, 0), p(w / 2, 0), p(0, h / 2)};
  ACanvas.drawPolyline(outline, 8);
  if (AScale <= MinTextScale)
    return;
  BodyText = OutputSignals().GetCode(SignalNo);
  ACanvas.save();
  SetFontSize(ACanvas, SignalFont, AScale);
  DrawTextAt(ACanvas, AScale, (w - TextWidth(ACanvas, BodyText, AScale)) / 2 + 3, (h - TextHeight(ACanvas, AScale)) / 2,
             BodyText);
  ACanvas.restore();
}

void TbOutput::EnableEditMode() {
  Editing = true;
  ChooseBlockSignal(*this, SignalNo, scOutputSignal, QStringLiteral("Output Signal"));
}

void TbOutput::RemoveOutput() { ShowErrorMessage(QStringLiteral("Tried to remove output from TbOutput")); }

// --- Set points ---

TbVariableSetPoint::TbVariableSetPoint(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbSourceBlock(AbCode, AOwner, AWidth, AHeight) {
  BodyText = QStringLiteral("XX");
  MaxInputs = 0;
}

// A circle with a centred text, as both set points draw.
static void DrawSetPoint(TbMain &ABlock, QPainter &ACanvas, double AScale, const QString &AText) {
  const QRect r(BloxRound(ABlock.ScreenX * AScale), BloxRound(ABlock.ScreenY * AScale), BloxRound(ABlock.Width * AScale),
                BloxRound(ABlock.Height * AScale));
  ACanvas.save();
  ACanvas.setBrush(Qt::NoBrush);
  ACanvas.drawEllipse(r.adjusted(0, 0, -1, -1));
  if (AScale > MinTextScale) {
    QFont font = ACanvas.font();
    font.setPointSize(std::max(1, BloxRound(SignalFont * AScale)));
    ACanvas.setFont(font);
    ACanvas.drawText(r, Qt::AlignCenter | Qt::TextDontClip, AText);
  }
  ACanvas.restore();
}

void TbVariableSetPoint::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  TbMain::DrawBody(AOrigin, ACanvas, AScale);
  DrawSetPoint(*this, ACanvas, AScale, QStringLiteral("XX"));
  if (AScale > MinTextScale)
    DrawSeqNoAndOutput(ACanvas, AScale);
}

void TbVariableSetPoint::ClearValues() {
  Inputs[0].Known = false;
  Inputs[0].Value = 0;
}

void TbVariableSetPoint::ExtrapolateOutput(double AFactor) {
  OldOutput = Inputs[0].Value;
  Inputs[0].TraceValue = Inputs[0].Value;
  if (SeqNo == SourceTraceSeqNo)
    BloxTrace(QStringLiteral(" Block %1 O/P Value = ").arg(SeqNo) + BloxTextNumber(Inputs[0].Value) +
              QStringLiteral(" Extrap    = ") + BloxTextNumber(Inputs[0].TraceValue));
}

TbFixedSetPoint::TbFixedSetPoint(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbSourceBlock(AbCode, AOwner, AWidth, AHeight), ValueBox(AOwner, vaLeft, 1, 35, 6) {
  MaxInputs = 0;
  ValueBox.Show(SetValue);
  ParamCount = 1;
}

void TbFixedSetPoint::OutputTheValue() {
  ValueBox.Show(SetValue);
  Inputs[0].Value = SetValue;
  Inputs[0].TraceValue = SetValue;
  Inputs[0].Known = true;
}

void TbFixedSetPoint::ReadParametersFromText(const TDelimitedString &ALine) {
  TbMain::ReadParametersFromText(ALine);
  SetValue = ALine.GetFloatField(10);
  OutputTheValue();
}

void TbFixedSetPoint::WriteParametersAsText(QString &ALine) {
  TbMain::WriteParametersAsText(ALine);
  Tb_1::AppendReal(ALine, SetValue);
}

void TbFixedSetPoint::WriteBodyRecords(TRecObj &ARec) {
  TbMain::WriteBodyRecords(ARec);
  ARec.AddR4(SetValue);
}

void TbFixedSetPoint::ReadBodyRecord(TRecObj &ARec) {
  SkipSignalBase(ARec);
  SetValue = Tb_1::GetR4(ARec);
  OutputTheValue();
}

void TbFixedSetPoint::ClearValues() {
  TbMain::ClearValues();
  OutputTheValue();
}

void TbFixedSetPoint::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  TbMain::DrawBody(AOrigin, ACanvas, AScale);
  DrawSetPoint(*this, ACanvas, AScale, QStringLiteral("K"));
  if (AScale >= MinTextScale) {
    ValueBox.Place(ScreenX, ScreenY, AScale);
    if (!IsEditing()) {
      ACanvas.save();
      SetLabelFont(ACanvas, AScale);
      ACanvas.setPen(ColourToQColor(TextColour()));
      ValueBox.DrawText(ACanvas, ScreenX, ScreenY, AScale);
      ACanvas.restore();
    }
  }
  DrawSeqNoAndOutput(ACanvas, AScale);
}

void TbFixedSetPoint::EnableEditMode() {
  TbMain::EnableEditMode();
  ValueBox.Open();
  if (!(ShowLabel && LabelEdit().Enabled())) {
    ValueBox.Edit().SetFocus();
    ValueBox.Edit().SelectAll();
  }
}

int TbFixedSetPoint::DisableEditMode(int AMode) {
  const int a = TbMain::DisableEditMode(AMode);
  bool ok = false;
  if (AMode == 1) {
    ValueBox.Show(SetValue);
    ok = true;
  } else if (AMode == 2 && ValueBox.Edit().IsValid() && EditValuesValid()) {
    SetValue = ValueBox.Value();
    OutputTheValue();
    ok = true;
  }
  if (a == 0 || !ok)
    return 0;
  ValueBox.Close();
  return 1;
}

bool TbFixedSetPoint::PointInBlock(int AX, int AY, uint8_t AMode) {
  if (TbMain::PointInBlock(AX, AY, AMode))
    return true;
  const QPoint o = ValueBox.Offset();
  const int left = X + o.x(), top = Y + o.y();
  return left < AX && AX < left + ValueBox.Edit().BoxWidth() && top < AY && AY < top + ValueBox.Edit().BoxHeight();
}

// --- External parameters ---

TbExternalParameter::TbExternalParameter(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbSignalBlock(AbCode, AOwner, AWidth, AHeight, scTarget, QStringLiteral("External Parameter")) {}

TbControlInput::TbControlInput(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbExternalParameter(AbCode, AOwner, AWidth, AHeight) {
  FCategory = scControlInput;
  FTitle = QStringLiteral("Control Input");
}

void TbExternalParameter::ReadParametersFromText(const TDelimitedString &ALine) {
  TbMain::ReadParametersFromText(ALine);
  SignalNo = ALine.GetIntField(10);
}

void TbExternalParameter::WriteParametersAsText(QString &ALine) {
  TbMain::WriteParametersAsText(ALine);
  Tb_1::AppendInt(ALine, SignalNo);
}

void TbExternalParameter::WriteBodyRecords(TRecObj &ARec) {
  TbMain::WriteBodyRecords(ARec);
  ARec.AddI4(SignalNo);
}

void TbExternalParameter::ReadBodyRecord(TRecObj &ARec) {
  SkipSignalBase(ARec);
  SignalNo = ReadSignalI4(ARec);
  if (SignalNo < FirstParameter || SignalNo > LastParameter)
    ShowInfoMessage(QStringLiteral("External parameter incorrect. Please edit and select from list."));
}

bool TbExternalParameter::EditValuesValid() {
  if (BlockDialogs().OtherBlockLabelled(*this, LabelEdit().Text())) {
    ShowErrorMessage(QStringLiteral("Duplicate names are not allowed for external parameters"));
    return false;
  }
  return true;
}

void TbExternalParameter::GetSignalText(QString &AText) { AText = SignalTable().GetCode(SignalNo); }

void TbExternalParameter::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  TbMain::DrawBody(AOrigin, ACanvas, AScale);
  const int a = BloxRound((Width / 3) * AScale), b = BloxRound((Height / 3) * AScale);
  const int x = BloxRound(ScreenX * AScale), y = BloxRound(ScreenY * AScale);
  const QPoint outline[] = {{x, y + b},         {x, y + 2 * b},     {x + a, y + 3 * b}, {x + 2 * a, y + 3 * b},
                            {x + 3 * a, y + 2 * b}, {x + 3 * a, y + b}, {x + 2 * a, y},     {x + a, y},
                            {x, y + b}};
  ACanvas.drawPolyline(outline, 9);
  if (AScale <= MinTextScale)
    return;
  GetSignalText(BodyText);
  ACanvas.save();
  QFont font = ACanvas.font();
  font.setPointSize(std::max(1, BloxRound(SignalFont * AScale)));
  ACanvas.setFont(font);
  ACanvas.setPen(ColourToQColor(TextColour()));
  ACanvas.drawText(QRect(x, y, BloxRound(Width * AScale), BloxRound(Height * AScale)), Qt::AlignCenter | Qt::TextDontClip,
                   BodyText);
  ACanvas.restore();
  DrawSeqNoAndOutput(ACanvas, AScale);
}
