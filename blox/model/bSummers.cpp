#include "blox/model/bSummers.h"

#include "blox/core/RecObj.h"
#include "blox/model/BlockDialogs.h"
#include "blox/model/ConnPoint.h"
#include "blox/model/Global.h"
#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int SignFont = 10;
constexpr int SummerInputs = 3;
constexpr int ExtremumInputs = 10;

int SourceSign(int ASourceSeqNo) { return ASourceSeqNo < 0 ? -1 : 1; }

} // namespace

// --- SmallSummer ---

TbSmallSummer::TbSmallSummer(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1(AbCode, AOwner, Size, Size) {
  OutputTextDX = 8;
  FrameAndCaption = false;
  MaxInputs = SummerInputs;
  SignPoints = {{{0, 0}, {7, 15}, {15, 7}, {21, 15}, {15, 21}}};
}

int TbSmallSummer::SectorCode(int ASector) const {
  switch (SectorKind[size_t(ASector)]) {
  case skInput:
    return SectorInput[size_t(ASector)];
  case skOutput:
    return OutputSectorCode;
  default:
    return 0;
  }
}

void TbSmallSummer::SetSectorFromCode(int ASector, int ACode, bool ACountOutput) {
  if (ACode == 0) {
    SectorKind[size_t(ASector)] = skNotAssigned;
    SectorInput[size_t(ASector)] = -1;
  } else if (ACode == OutputSectorCode) {
    SectorKind[size_t(ASector)] = skOutput;
    SectorInput[size_t(ASector)] = -1;
    if (ACountOutput)
      SetNoOutputs(noOutputs() + 1);
  } else {
    SectorKind[size_t(ASector)] = skInput;
    SectorInput[size_t(ASector)] = ACode;
  }
}

void TbSmallSummer::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  ReadSourceField(ALine, 11, 2);
  ReadSourceField(ALine, 12, 3);
  for (int s = SectorLeft; s <= SectorBottom; ++s)
    SetSectorFromCode(s, ALine.GetIntField(12 + s), true);
}

void TbSmallSummer::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  AppendInt(ALine, Inputs[2].SourceSeqNo);
  AppendInt(ALine, Inputs[3].SourceSeqNo);
  for (int s = SectorLeft; s <= SectorBottom; ++s)
    AppendInt(ALine, SectorCode(s));
}

void TbSmallSummer::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  ARec.AddI4(Inputs[2].SourceSeqNo);
  ARec.AddI4(Inputs[3].SourceSeqNo);
  ARec.AddI4(SummerMarker);
  for (int s = SectorLeft; s <= SectorBottom; ++s)
    ARec.AddI4(SectorCode(s));
}

void TbSmallSummer::ReadBodyRecord(TRecObj &ARec) {
  if (LegacyReadInProgress) {
    QString tag;
    int32_t type = 0;
    ARec.GetBase(tag, type);
    for (int &legacy : LegacyInputs) {
      int32_t v = NoSourceBlock;
      ARec.GetI4(v);
      legacy = v;
    }
    return;
  }
  Tb_1::ReadBodyRecord(ARec);
  ReadSourceI4(ARec, 2);
  ReadSourceI4(ARec, 3);
  int32_t marker = 0;
  ARec.GetI4(marker);
  for (int s = SectorLeft; s <= SectorBottom; ++s) {
    int32_t code = 0;
    ARec.GetI4(code);
    SetSectorFromCode(s, code, false);
  }
}

void TbSmallSummer::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  TbMain::DrawBody(AOrigin, ACanvas, AScale);
  DrawEllipse(ACanvas, AScale, {0, 0}, {double(Size), double(Size)});
  if (AScale >= MinTextScale) {
    ACanvas.save();
    DrawLine(ACanvas, AScale, {4, 4}, {26, 26});
    DrawLine(ACanvas, AScale, {26, 4}, {4, 26});
    SetFontSize(ACanvas, SignFont, AScale);
    for (int s = SectorLeft; s <= SectorBottom; ++s) {
      const int input = SectorInput[size_t(s)];
      if (input <= 0 || input > SummerInputs)
        continue;
      const QString sign = Inputs[size_t(input)].SourceSeqNo < 0 ? QStringLiteral("-") : QStringLiteral("+");
      const TIntPoint p = SignPoints[size_t(s)];
      DrawTextAt(ACanvas, AScale, BloxRound(p.x - TextWidth(ACanvas, sign, AScale) / 2),
                 BloxRound(p.y - TextHeight(ACanvas, AScale) / 2), sign);
    }
    ACanvas.restore();
  }
  DrawSeqNoAndOutput(ACanvas, AScale);
}

int TbSmallSummer::SectorAt(int AX, int AY) {
  int sector = NoSector;
  if (!inSector(AX, AY, {X, Y, X + Width, Y + Height}, sector, true))
    return NoSector;
  return sector;
}

bool TbSmallSummer::PointInBlock(int AX, int AY, uint8_t AMode) {
  const int sector = SectorAt(AX, AY);
  if (sector == NoSector)
    return false;
  LastSector = sector;
  if (AMode != 1)
    return true;
  if (sector < SectorLeft || sector > SectorBottom) {
    ShowInfoMessage(QStringLiteral("Sector number not assigned in TbSmallSummer.onBlock"));
    return false;
  }
  if (SectorKind[size_t(sector)] == skInput) {
    ShowInfoMessage(QStringLiteral("Sector already defined as input in TbSmallSummer.onBlock"));
    return false;
  }
  for (int s = SectorLeft; s <= SectorBottom; ++s)
    if (s != sector && SectorKind[size_t(s)] == skOutput) {
      ShowInfoMessage(QStringLiteral("Another sector already defined as output in TbSmallSummer.onBlock"));
      return false;
    }
  return true;
}

bool TbSmallSummer::onBlockConnection(int AX, int AY, QString &AMsg, bool &AAbandon, uint8_t AMode) {
  AMsg.clear();
  AAbandon = true;
  try {
    const int sector = SectorAt(AX, AY);
    if (sector < SectorLeft || sector > SectorBottom) {
      AMsg = QStringLiteral("Not on block in TbSmallSummer.onBlockConnection");
      return false;
    }
    LastSector = sector;
    if (SectorKind[size_t(sector)] == skOutput) {
      AMsg = QStringLiteral("Output already attached to this sector");
      return false;
    }
    if (noInputs() == MaxInputs) {
      AMsg = QStringLiteral("Maximum number of inputs already assigned");
      return false;
    }
    if (SectorKind[size_t(sector)] == skInput) {
      AMsg = QStringLiteral("Attempt to overwrite Input in TbSmallSummer.onBlockConnection ");
      return false;
    }
    for (int i = 1; i <= SummerInputs; ++i)
      if (Inputs[size_t(i)].SourceSeqNo == NoSourceBlock)
        return true;
    AMsg = QStringLiteral("Serious logic error in TbSmallSummer.onBlockConnection ");
  } catch (const std::exception &e) {
    AMsg = QStringLiteral("Exception raised in TbSmallSummer.onBlockConnection : ") + MessageOf(e);
  }
  return false;
}

int TbSmallSummer::GetInputSign(int ASourceSeqNo) {
  try {
    const int sign = BlockDialogs().ChooseInputSign();
    if (sign > 0)
      return ASourceSeqNo;
    if (sign < 0)
      return -ASourceSeqNo;
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in TbSmallSummer.GetInputSign: ") + MessageOf(e));
  }
  return NoSourceBlock;
}

bool TbSmallSummer::AssignConnection(int ASourceSeqNo) {
  try {
    if (LastSector < SectorLeft || LastSector > SectorBottom)
      throw EBloxBlock(QStringLiteral("no sector found"));
    const size_t sector = size_t(LastSector);
    if (SectorKind[sector] == skOutput) {
      ShowErrorMessage(QStringLiteral("Output already attached to this sector"));
      return false;
    }
    if (SectorKind[sector] == skInput) {
      ShowErrorMessage(QStringLiteral("Attempt to overwrite Input in TbSmallSummer.AssignConnection "));
      return false;
    }
    int input = 0;
    for (int i = 1; i <= SummerInputs && input == 0; ++i)
      if (Inputs[size_t(i)].SourceSeqNo == NoSourceBlock)
        input = i;
    if (input == 0) {
      ShowErrorMessage(QStringLiteral("Serious logic error in TbSmallSummer.AssignConnection "));
      return false;
    }
    int source = NoSourceBlock;
    if (LegacyReadInProgress) {
      for (int legacy : LegacyInputs)
        if (legacy != NoSourceBlock && std::abs(legacy) == std::abs(ASourceSeqNo))
          source = legacy;
    } else {
      source = GetInputSign(ASourceSeqNo);
    }
    if (source == NoSourceBlock)
      return false;
    Inputs[size_t(input)].SourceSeqNo = source;
    SectorKind[sector] = skInput;
    SectorInput[sector] = input;
    SetNoInputs(noInputs() + 1);
    return true;
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in TbSmallSummer.AssignConnection: ") + MessageOf(e));
    return false;
  }
}

bool TbSmallSummer::AssignOutput(QString &AMsg, bool AIsChild) {
  AMsg = QStringLiteral("Default message in TbSmallSummer.AssignOutput");
  try {
    if (AIsChild) {
      SetNoOutputs(noOutputs() + 1);
      return true;
    }
    const bool sectorFound = LastSector >= SectorLeft && LastSector <= SectorBottom;
    if (noOutputs() == 0 || (sectorFound && SectorKind[size_t(LastSector)] == skOutput)) {
      if (!sectorFound || SectorKind[size_t(LastSector)] == skInput) {
        AMsg = QStringLiteral("Sector already defined as input in TbSmallSummer.AssignOutput");
        return false;
      }
      SectorKind[size_t(LastSector)] = skOutput;
      SetNoOutputs(noOutputs() + 1);
      return true;
    }
    AMsg = QStringLiteral("Output sector already defined in TbSmallSummer.AssignOutput");
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in TbSmallSummer.AssignOutput : ") + MessageOf(e));
  }
  return false;
}

void TbSmallSummer::RemoveOutput() {
  const auto freeOutput = [this] {
    for (int s = SectorLeft; s <= SectorBottom; ++s)
      if (SectorKind[size_t(s)] == skOutput)
        SectorKind[size_t(s)] = skNotAssigned;
  };
  if (noOutputs() <= 0) {
    const int count = noOutputs();
    SetNoOutputs(0);
    ShowErrorMessage(QStringLiteral("noOutputs found to be %1 in RemoveOutput").arg(count));
    freeOutput();
    return;
  }
  SetNoOutputs(noOutputs() - 1);
  if (noOutputs() < 1)
    freeOutput();
}

void TbSmallSummer::RemoveInput(int ASourceSeqNo) {
  if (noInputs() <= 0) {
    ShowErrorMessage(QStringLiteral("noInputs found to be %1 in RemoveInput\n Please save model and send to Kavro Support")
                         .arg(noInputs()));
    return;
  }
  int input = 0;
  for (int i = 1; i <= SummerInputs && input == 0; ++i)
    if (Inputs[size_t(i)].SourceSeqNo != NoSourceBlock && std::abs(Inputs[size_t(i)].SourceSeqNo) == std::abs(ASourceSeqNo))
      input = i;
  if (input == 0) {
    ShowErrorMessage(QStringLiteral("Input block number mismatch in TbSmallSummer.RemoveInput : "));
    return;
  }
  bool carried = false;
  for (int s = SectorLeft; s <= SectorBottom; ++s)
    if (SectorKind[size_t(s)] == skInput && SectorInput[size_t(s)] == input) {
      SectorKind[size_t(s)] = skNotAssigned;
      SectorInput[size_t(s)] = -1;
      carried = true;
    }
  Inputs[size_t(input)].SourceSeqNo = NoSourceBlock;
  SetNoInputs(noInputs() - 1);
  if (!carried)
    ShowErrorMessage(QStringLiteral("Serious logic error in TbSmallSummer.RemoveInput.RemoveInput : "));
}

void TbSmallSummer::SnapToConnectionArea(TConnPoint &AEndPoint, const TConnPoint &ANextPoint) {
  try {
    if (!PointInBlock(AEndPoint.X, AEndPoint.Y, 0) || LastSector < SectorLeft || LastSector > SectorBottom) {
      ShowErrorMessage(QStringLiteral("Serious logic error in TbSmallSummer.SnapToConnectionArea : "));
      return;
    }
    const QPoint offset = GetSideOffsets(LastSector);
    AEndPoint.X = X + HotSpots[size_t(LastSector)].x + offset.x();
    AEndPoint.Y = Y + HotSpots[size_t(LastSector)].y + offset.y();
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in SnapToConnectionArea : ") + MessageOf(e));
  }
}

bool TbSmallSummer::SetInputCoordsAndSecNum(int ASourceSeqNo, const TIntRect &ASegment, TIntPoint &APoint) {
  try {
    for (int k = 0; k < SummerInputs; ++k) {
      if (LegacyInputs[size_t(k)] == NoSourceBlock || std::abs(LegacyInputs[size_t(k)]) != std::abs(ASourceSeqNo))
        continue;
      const int sector = SectorAt(ASegment.Left, ASegment.Top);
      if (sector < SectorLeft || sector > SectorBottom)
        return false;
      LastSector = sector;
      const TIntPoint hot = HotSpots[size_t(sector)];
      Inputs[size_t(k + 1)].X = hot.x;
      Inputs[size_t(k + 1)].Y = hot.y;
      const QPoint offset = GetSideOffsets(sector);
      APoint = {X + hot.x + offset.x(), Y + hot.y + offset.y()};
      return true;
    }
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in Tb_1.SetInputCoordsAndSecNum : ") + MessageOf(e));
  }
  return false;
}

void TbSmallSummer::SetOutputCoordsAndSecNum(const TIntRect &ASegment, TIntPoint &APoint) {
  try {
    APoint = {ASegment.Left, ASegment.Top};
    int sector = SectorAt(ASegment.Left, ASegment.Top);
    if (sector < SectorLeft || sector > SectorBottom)
      sector = OutputSectorSet ? OutputSector : NoSector;
    if (sector == NoSector)
      return;
    if (!OutputSectorSet) {
      Inputs[0].X = HotSpots[size_t(sector)].x;
      Inputs[0].Y = HotSpots[size_t(sector)].y;
      OutputSectorSet = true;
      OutputSector = sector;
    }
    const QPoint offset = GetSideOffsets(sector);
    APoint = {X + Inputs[0].X + offset.x(), Y + Inputs[0].Y + offset.y()};
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in TbSmallSummer.SetOutputCoordsAndSecNum : ") + MessageOf(e));
  }
}

bool TbSmallSummer::CanSetOutputCoordsAndSecNum(const TIntRect &ASegment) {
  try {
    const int sector = SectorAt(ASegment.Left, ASegment.Top);
    return (sector >= SectorLeft && sector <= SectorBottom) || OutputSectorSet;
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in TbSmallSummer.CanSetOutputCoordsAndSecNum : ") + MessageOf(e));
    return false;
  }
}

QString TbSmallSummer::SectorText(int ASector) const {
  static const char *const sides[] = {"", "Left", "Top", "Right", "Bottom"};
  QString kind;
  switch (SectorKind[size_t(ASector)]) {
  case skNotAssigned:
    kind = QStringLiteral("NotAssigned");
    break;
  case skInput:
    kind = QStringLiteral("Input      ");
    break;
  case skOutput:
    kind = QStringLiteral("Output     ");
    break;
  default:
    kind = QStringLiteral("Serious error in CastConType : conType ord = %1").arg(SectorKind[size_t(ASector)]);
  }
  return kind + QStringLiteral("  %1  ").arg(SectorInput[size_t(ASector)]) + QLatin1String(sides[ASector]);
}

void TbSmallSummer::ShowDebugDetails(QStringList &ALines) {
  try {
    Tb_1::ShowDebugDetails(ALines);
    ALines << QStringLiteral("Sector information") << QString() << QString(18, QLatin1Char(' ')) + SectorText(2)
           << QString() << SectorText(1) + QString(8, QLatin1Char(' ')) + SectorText(3) << QString()
           << QString(13, QLatin1Char(' ')) + SectorText(4);
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in TbMainForm.ShowDebugDetails: ") + MessageOf(e));
  }
}

double TbSmallSummer::SignedSum(int &AKnown) const {
  double sum = 0;
  AKnown = 0;
  for (int i = 1; i <= MaxBlockInputs; ++i) {
    const TBInput &in = Inputs[size_t(i)];
    if (!in.Known || in.SourceSeqNo == NoSourceBlock)
      continue;
    sum += SourceSign(in.SourceSeqNo) * in.Value;
    ++AKnown;
  }
  return sum;
}

double TbSmallSummer::OutputValueFromInputs() {
  if (!AllInputsResolved())
    throw EBloxBlock(QStringLiteral("One or more inputs undefined for SmallSummer : %1 in OutputValueFromInputs").arg(SeqNo));
  int known = 0;
  const double sum = SignedSum(known);
  if (known < 2)
    throw EBloxBlock(QStringLiteral("Less than two input defined for SmallSummer : %1 in OutputValueFromInputs").arg(SeqNo));
  return sum;
}

bool TbSmallSummer::CanAndHaveSetUnknownInputValue() {
  if (AllInputsResolved() || !Inputs[0].Known)
    return false;
  int known = 0, unknown = 0, count = 0;
  const double s = SignedSum(known);
  for (int i = 1; i <= MaxBlockInputs; ++i)
    if (Inputs[size_t(i)].SourceSeqNo != NoSourceBlock && !Inputs[size_t(i)].Known) {
      unknown = i;
      ++count;
    }
  if (count != 1)
    return false;
  TBInput &k = Inputs[size_t(unknown)];
  k.Value = SourceSign(k.SourceSeqNo) * (Inputs[0].Value - s);
  k.Known = true;
  return true;
}

// --- Tb_1_5 ---

Tb_1_5::Tb_1_5(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1(AbCode, AOwner, AWidth, AHeight) {
  MaxInputs = ExtremumInputs;
}

void Tb_1_5::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  for (int i = 2; i <= ExtremumInputs; ++i)
    ReadSourceField(ALine, 9 + i, i);
}

void Tb_1_5::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  for (int i = 2; i <= ExtremumInputs; ++i)
    AppendInt(ALine, Inputs[size_t(i)].SourceSeqNo);
}

void Tb_1_5::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  for (int i = 2; i <= ExtremumInputs; ++i)
    ARec.AddI4(Inputs[size_t(i)].SourceSeqNo);
}

void Tb_1_5::ReadBodyRecord(TRecObj &ARec) {
  Tb_1::ReadBodyRecord(ARec);
  for (int i = 2; i <= ExtremumInputs; ++i)
    ReadSourceI4(ARec, i);
}

bool Tb_1_5::onBlockConnection(int AX, int AY, QString &AMsg, bool &AAbandon, uint8_t AMode) {
  AMsg = QStringLiteral("Not on connection - please re-try or press Esc");
  AAbandon = true;
  ChosenInput = NoSourceBlock;
  if (!TbMain::PointInBlock(AX, AY, AMode)) {
    AMsg = QStringLiteral("Not on block in Tb_1_5.onBlockConnection");
    return false;
  }
  if (AMode != 2)
    return false;
  for (int i = 1; i <= ExtremumInputs; ++i)
    if (Inputs[size_t(i)].SourceSeqNo == NoSourceBlock) {
      ChosenInput = i;
      return true;
    }
  AAbandon = false;
  return false;
}

bool Tb_1_5::AssignConnection(int ASourceSeqNo) {
  if (LegacyReadInProgress) {
    bool any = false;
    for (int i = 1; i <= ExtremumInputs; ++i)
      if (Inputs[size_t(i)].SourceSeqNo == ASourceSeqNo) {
        SetNoInputs(noInputs() + 1);
        any = true;
      }
    return any;
  }
  if (ChosenInput < 1 || ChosenInput > ExtremumInputs || Inputs[size_t(ChosenInput)].SourceSeqNo != NoSourceBlock) {
    ShowErrorMessage(QStringLiteral("Attempt to overwrite Input %1 in Tb_1_5.AssignConnection ").arg(ChosenInput));
    return false;
  }
  Inputs[size_t(ChosenInput)].SourceSeqNo = ASourceSeqNo;
  SetNoInputs(noInputs() + 1);
  return true;
}

bool Tb_1_5::SetInputCoordsAndSecNum(int ASourceSeqNo, const TIntRect &ASegment, TIntPoint &APoint) {
  try {
    for (int i = 1; i <= ExtremumInputs; ++i) {
      const TBInput &in = Inputs[size_t(i)];
      if (in.SourceSeqNo == NoSourceBlock || std::abs(in.SourceSeqNo) != std::abs(ASourceSeqNo))
        continue;
      LastSector = GetSecNum({ASegment.Left, ASegment.Top});
      APoint = {X + in.X + 4, Y + in.Y + 4};
      break;
    }
    return true;
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in Tb_1_5.ReplaceInput : ") + MessageOf(e));
    return false;
  }
}

double Tb_1_5::Extremum(int ASign, const QString &AKind) {
  bool any = false;
  for (int i = 1; i <= ExtremumInputs; ++i)
    any = any || Inputs[size_t(i)].SourceSeqNo != NoSourceBlock;
  if (!any)
    throw EBloxBlock(QStringLiteral("No inputs connected for ") + AKind + QStringLiteral(" : %1 in OutputValueFromInputs").arg(SeqNo));
  if (!AllInputsResolved())
    throw EBloxBlock(QStringLiteral("One or more inputs undefined for ") + AKind +
                     QStringLiteral(" %1 in OutputValueFromInputs").arg(SeqNo));
  double r = -ASign * 1E20;
  for (int i = 1; i <= ExtremumInputs; ++i)
    if (Inputs[size_t(i)].SourceSeqNo != NoSourceBlock)
      r = ASign > 0 ? std::max(r, Inputs[size_t(i)].Value) : std::min(r, Inputs[size_t(i)].Value);
  return r;
}

bool Tb_1_5::SetExtremumInput(int ASign) {
  if (!Inputs[0].Known || AllInputsResolved())
    return false;
  const double y = Inputs[0].Value;
  int unknown = 0, count = 0;
  for (int i = 1; i <= ExtremumInputs; ++i) {
    const TBInput &in = Inputs[size_t(i)];
    if (in.SourceSeqNo == NoSourceBlock)
      continue;
    if (!in.Known) {
      unknown = i;
      ++count;
    }
    if (ASign > 0 ? in.Value >= y : in.Value <= y)
      return false;
  }
  if (count != 1)
    return false;
  Inputs[size_t(unknown)].Value = y;
  Inputs[size_t(unknown)].Known = true;
  return true;
}
