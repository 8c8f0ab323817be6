#include "blox/model/bMain.h"

#include "blox/core/RecObj.h"
#include "blox/core/bCreate.h"
#include "blox/core/benCode.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "blox/model/ConnPoint.h"
#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

constexpr int HotSpotSize = 8;
constexpr int EndRecordMismatchBase = 10000;
constexpr int LabelOffsetLimit = 300;
constexpr int LabelFontSize = 8;
constexpr double LabelTextMinScale = 0.2;
constexpr double SnapLevelAngle = 0.087266; // 5 degrees
constexpr int TraceBlockSeqNo = 131;
constexpr int ExtrapolateTraceSeqNo = 1;
constexpr int SelectionHandleSize = 8;
constexpr TColor UndefinedOutputColour = 0x008000; // green

void ShowRaised(const QString &AOperation, const std::exception &AError) {
  ShowErrorMessage(QStringLiteral("Exception raised in ") + AOperation + QStringLiteral(" : ") + MessageOf(AError));
}

QString Fixed9(double AValue) { return QString::number(AValue, 'f', 5).rightJustified(9); }

// Integer division rounding toward zero, as the block layout rules use it.
int Div(int A, int B) { return A / B; }

} // namespace

TbMain::TbMain(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Width(AWidth), Height(AHeight), bCode(AbCode) {
  bNameFrombCode(AbCode, TypeName);
  LabelX = DefaultLabelX();
  LabelY = DefaultLabelY();
  Label = TypeName.left(MaxLabelLength);
  FLabelEdit = CreateLabelEditor(AOwner);
  FLabelEdit->SetText(Label);
  LabelScreenX = LabelX;
  LabelScreenY = LabelY;
  BodyText = TypeName;
  for (TBInput &slot : Inputs) {
    slot.X = Div(Width, 2);
    slot.Y = Div(Height, 2);
  }
  HotSpots[SectorLeft] = {0, Div(Height - HotSpotSize, 2)};
  HotSpots[SectorTop] = {Div(Width - HotSpotSize, 2), 0};
  HotSpots[SectorRight] = {Width - HotSpotSize, Div(Height - HotSpotSize, 2)};
  HotSpots[SectorBottom] = {Div(Width - HotSpotSize, 2), Height - HotSpotSize};
}

TbMain::~TbMain() = default;

// --- Counters and output ---

void TbMain::SetNoInputs(int N) {
  if (N < 0) {
    FNoInputs = 0;
    throw EBloxBlock(QStringLiteral("Attempt to set noInputs to a -ve value"));
  }
  FNoInputs = N;
}

void TbMain::SetNoOutputs(int N) {
  if (N < 0) {
    FNoOutputs = 0;
    throw EBloxBlock(QStringLiteral("Attempt to set noOutputs to a -ve value"));
  }
  FNoOutputs = N;
}

bool TbMain::IsEditing() const { return Editing && !BloxOptions().PrintingInProgress; }

void TbMain::SetOutput(double AX) {
  Inputs[0].Value = AX;
  Inputs[0].Known = AX != UndefinedValue;
}

// --- Record and text forms ---

void TbMain::ReadParametersFromText(const TDelimitedString &ALine) {
  SimName = ALine.GetStrField(1);
  X = std::max(0, ALine.GetIntField(2));
  Y = std::max(0, ALine.GetIntField(3));
  SeqNo = ALine.GetIntField(4);
  Label = ALine.GetStrField(6).left(MaxLabelLength);
  LabelX = ALine.GetIntField(7);
  LabelY = ALine.GetIntField(8);
  Inputs[0].Value = ALine.GetFloatField(9);
  FLabelEdit->SetText(Label);
  FLabelEdit->Place(X + LabelX, Y + LabelY, 1);
  ShowLabel = ALine.GetStrField(5) == QLatin1String("True");
}

void TbMain::WriteParametersAsText(QString &ALine) {
  ALine = JoinBloxTextFields({TypeName, SimName, QString::number(X), QString::number(Y), QString::number(SeqNo),
                              ShowLabel ? QStringLiteral("True") : QStringLiteral("False"), Label,
                              QString::number(LabelX), QString::number(LabelY), BloxTextNumber(Inputs[0].Value)});
}

void TbMain::WriteBodyRecords(TRecObj &ARec) { ARec.AddBase(TitleTag(FLabelEdit->Text()), TSCodeFrombCode(bCode)); }

void TbMain::WritePositionDataToEndRecord(TRecObj &ARec) {
  ARec.Clear();
  ARec.AddType(RecObjEndType);
  ARec.AddTitle(FLabelEdit->Text());
  int x = X;
  if (Mismatch)
    x = X < 0 ? -EndRecordMismatchBase : -X - EndRecordMismatchBase;
  ARec.AddI4(x);
  ARec.AddI4(Y);
  ARec.AddI4(LabelX);
  ARec.AddI4(LabelY);
  ARec.AddR4(Inputs[0].Known ? Inputs[0].Value : UndefinedValue);
}

void TbMain::GetPositionDataFromEndRecord(TRecObj &ARec) {
  QString title;
  ARec.GetTitle(title);
  FLabelEdit->SetText(title);
  int32_t x = 0, y = 0, labelX = 0, labelY = 0;
  ARec.GetI4(x);
  ARec.GetI4(y);
  ARec.GetI4(labelX);
  ARec.GetI4(labelY);
  Mismatch = x < -(EndRecordMismatchBase - 1);
  if (Mismatch)
    x = std::abs(x) - EndRecordMismatchBase;
  X = std::max(0, x);
  Y = std::max(0, y);
  LabelX = labelX;
  LabelY = labelY;
  if (std::abs(LabelX) > LabelOffsetLimit || LabelX == 0 || X + LabelX < 0)
    LabelX = DefaultLabelX();
  if (std::abs(LabelY) > LabelOffsetLimit || LabelY == 0 || Y + LabelY < 0)
    LabelY = DefaultLabelY();
  double output = 0;
  ARec.GetR4(output);
  SetOutput(output);
}

void TbMain::SetPositionDataFromLegacyRecord(TRecObj &ARec) {
  QString tag;
  int32_t type = 0;
  ARec.GetBase(tag, type);
  bool ok = false;
  const int index = tag.mid(1, 3).toInt(&ok);
  FLabelEdit->SetText(ok && tag.mid(1, 3).size() == 3 ? TitleFromIndex(index) : QStringLiteral("Failed To Get Title"));
  Label = FLabelEdit->Text().left(MaxLabelLength);
}

void TbMain::GetDataFromBodyRecord(int ANumber, TRecObj &ARec) {
  ShowErrorMessage(QStringLiteral("A simple block has no body records : block %1, body record %2").arg(SeqNo).arg(ANumber));
}

void TbMain::DumpBodyDataRecord(TRecObj &ARec, QStringList &ALines) {
  ALines.append(QStringLiteral("DumpBodyDataRecord not implemented for this block type"));
}

// --- Drawing ---

void TbMain::SetLabelFont(QPainter &ACanvas, double AScale) const {
  QFont font = ACanvas.font();
  const TBloxOptions &options = BloxOptions();
  if (options.PrintingInProgress)
    font.setPixelSize(std::max(1, BloxRound(LabelFontSize * AScale * options.ScreenPixelsPerInch / 72)));
  else
    font.setPointSize(std::max(1, BloxRound(LabelFontSize * AScale)));
  ACanvas.setFont(font);
}

void TbMain::DrawOnCanvas(QPainter &ACanvas, TIntPoint AOrigin, bool AMonochrome, double AScale) {
  QFont font = ACanvas.font();
  font.setFamily(QStringLiteral("Tahoma"));
  ACanvas.setFont(font);
  const TBloxOptions &options = BloxOptions();
  ACanvas.setPen(ColourToQColor(AMonochrome ? clBlack : options.BlockColour));
  ACanvas.setBrush(Qt::SolidPattern);
  FMonochrome = AMonochrome;
  try {
    DrawBody(AOrigin, ACanvas, AScale);
  } catch (...) {
    FMonochrome = false;
    throw;
  }
  FMonochrome = false;
}

TColor TbMain::TextColour() const { return FMonochrome ? clBlack : BloxOptions().LabelColour; }

void TbMain::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  const TBloxOptions &options = BloxOptions();
  QPen pen = ACanvas.pen();
  pen.setWidth(BloxRound(AScale));
  ACanvas.setPen(pen);
  ScreenX = X - AOrigin.x;
  ScreenY = Y - AOrigin.y;
  LabelScreenX = X + LabelX - AOrigin.x;
  LabelScreenY = Y + LabelY - AOrigin.y;
  if (!options.PrintingInProgress) {
    ACanvas.setBrush(Qt::NoBrush);
    pen.setColor(ColourToQColor(options.BlockColour));
    ACanvas.setPen(pen);
    if (Selected)
      DrawSelectionHandles(ScreenX, ScreenY, AScale, ACanvas);
  }
  if (!ShowLabel)
    return;
  FLabelEdit->Place(LabelScreenX, LabelScreenY, AScale);
  if (AScale <= LabelTextMinScale || IsEditing())
    return;
  ACanvas.save();
  SetLabelFont(ACanvas, AScale);
  ACanvas.setPen(ColourToQColor(TextColour()));
  const QRect box(BloxRound(LabelScreenX * AScale), BloxRound(LabelScreenY * AScale),
                  BloxRound(FLabelEdit->Width() * AScale), BloxRound(FLabelEdit->Height() * AScale));
  ACanvas.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, FLabelEdit->Text());
  ACanvas.restore();
}

void TbMain::DrawFrame(QPainter &ACanvas, double AScale) {
  TIntRect r;
  scaleRect({ScreenX, ScreenY, ScreenX + Width, ScreenY + Height}, r, AScale);
  ACanvas.drawRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)));
}

void TbMain::DrawSelectionHandles(int AX0, int AY0, double AScale, QPainter &ACanvas) {
  ACanvas.save();
  ACanvas.setBrush(ColourToQColor(clLime));
  ACanvas.setPen(ColourToQColor(clBlack));
  const int s = SelectionHandleSize;
  const std::array<TIntRect, 4> handles{{{AX0 - s, AY0 - s, AX0, AY0},
                                         {AX0 + Width, AY0 - s, AX0 + Width + s, AY0},
                                         {AX0 + Width, AY0 + Height, AX0 + Width + s, AY0 + Height + s},
                                         {AX0 - s, AY0 + Height, AX0, AY0 + Height + s}}};
  for (const TIntRect &h : handles) {
    TIntRect r;
    scaleRect(h, r, AScale);
    ACanvas.drawRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)));
  }
  ACanvas.restore();
}

void TbMain::DrawSeqNoAndOutput(QPainter &ACanvas, double AScale) {
  try {
    ACanvas.save();
    SetLabelFont(ACanvas, AScale);
    if (BloxOptions().ShowBlockNumbers) {
      ACanvas.setPen(ColourToQColor(clRed));
      ACanvas.drawText(BloxRound(ScreenX * AScale), BloxRound(ScreenY * AScale) - ACanvas.fontMetrics().descent(),
                       QString::number(SeqNo));
    }
    DrawOutputValue(ACanvas, AScale);
    ACanvas.restore();
  } catch (const std::exception &e) {
    ACanvas.restore();
    ShowRaised(QStringLiteral("DrawSeqNoAndOutput"), e);
  }
}

void TbMain::DrawOutputValue(QPainter &ACanvas, double AScale) {
  if (!BloxOptions().ShowOutputs)
    return;
  QString text;
  QFont font = ACanvas.font();
  TColor colour = clBlack;
  if (!Inputs[0].Known) {
    text = QStringLiteral("Undefined");
    colour = UndefinedOutputColour;
    font.setBold(true);
  } else {
    text = QString::number(Inputs[0].Value, 'g', 8);
    if (Mismatch) {
      text += QStringLiteral(" (MISMATCH)");
      colour = clRed;
      font.setBold(true);
    }
  }
  ACanvas.setFont(font);
  ACanvas.setPen(ColourToQColor(colour));
  const QFontMetrics metrics = ACanvas.fontMetrics();
  const int x = BloxRound(AScale * (ScreenX + Width)) - metrics.horizontalAdvance(QStringLiteral("xxx")) + OutputTextDX;
  const int top = BloxRound(AScale * ScreenY) - metrics.height() - OutputTextDY;
  ACanvas.drawText(x, top + metrics.ascent(), text);
}

// --- Label editing ---

void TbMain::EnableEditMode() {
  BloxTrace(QStringLiteral("EnableEditMode"));
  Editing = true;
  if (!ShowLabel)
    return;
  FLabelEdit->SetEnabled(true);
  FLabelEdit->SetVisible(true);
  FLabelEdit->SetFocus();
  FLabelEdit->SelectAll();
}

int TbMain::DisableEditMode(int AMode) {
  BloxTrace(QStringLiteral("DisableEditMode"));
  Editing = false;
  if (FLabelEdit->Enabled()) {
    if (AMode == 1)
      FLabelEdit->SetText(Label);
    else if (AMode == 2)
      Label = FLabelEdit->Text().left(MaxLabelLength);
  }
  FLabelEdit->SetEnabled(false);
  FLabelEdit->SetVisible(false);
  return 1;
}

// --- Hit-testing ---

bool TbMain::PointInBlock(int AX, int AY, uint8_t AMode) {
  return X <= AX && AX <= X + Width && Y <= AY && AY <= Y + Height;
}

int TbMain::GetSecNum(TIntPoint APoint) {
  int sector = NoSector;
  if (!inSector(APoint.x, APoint.y, {X, Y, X + Width, Y + Height}, sector, bCode == bCodeSmallSummer))
    return NoSector;
  return sector;
}

bool TbMain::PointOnLabel(int AX, int AY) {
  if (!ShowLabel || FLabelEdit->Text().isEmpty())
    return false;
  const int left = X + LabelX, top = Y + LabelY;
  return left <= AX && AX <= left + FLabelEdit->Width() && top <= AY && AY <= top + FLabelEdit->Height();
}

// --- Connections ---

bool TbMain::onBlockConnection(int AX, int AY, QString &AMsg, bool &AAbandon, uint8_t AMode) {
  AAbandon = true;
  AMsg = QStringLiteral("Unspecified error in onBlockConnection");
  try {
    return PointInBlock(AX, AY, AMode);
  } catch (const std::exception &e) {
    AMsg = QStringLiteral("Exception raised in onBlockConnection : ") + MessageOf(e);
    return false;
  }
}

bool TbMain::AssignConnection(int ASourceSeqNo) {
  if (MaxInputs == 0) {
    ShowErrorMessage(QStringLiteral("This type of block does not accept inputs "));
    return false;
  }
  if (!LegacyReadInProgress && Inputs[1].SourceSeqNo != NoSourceBlock) {
    ShowErrorMessage(QStringLiteral("Attempt to overwrite Input 1 for Block seq.no. %1 in TbMain.AssignConnection ")
                         .arg(SeqNo));
    return false;
  }
  Inputs[1].SourceSeqNo = ASourceSeqNo;
  SetNoInputs(FNoInputs + 1);
  return true;
}

bool TbMain::AssignOutput(QString &AMsg, bool AIsChild) {
  AMsg = QStringLiteral("TbMain default message");
  SetNoOutputs(FNoOutputs + 1);
  return true;
}

void TbMain::RemoveOutput() {
  if (FNoOutputs <= 0) {
    ShowErrorMessage(QStringLiteral("noOutputs found to be %1 in RemoveOutput").arg(FNoOutputs));
    return;
  }
  SetNoOutputs(FNoOutputs - 1);
}

void TbMain::RemoveInput(int ASourceSeqNo) {
  if (FNoInputs <= 0) {
    ShowErrorMessage(QStringLiteral("noInputs found to be %1 in RemoveInput\n Please save model and send to Kavro Support")
                         .arg(FNoInputs));
    return;
  }
  const int top = std::min(MaxInputs, MaxBlockInputs);
  for (int i = 1; i <= top; ++i)
    if (Inputs[i].SourceSeqNo != NoSourceBlock && std::abs(Inputs[i].SourceSeqNo) == std::abs(ASourceSeqNo)) {
      Inputs[i].SourceSeqNo = NoSourceBlock;
      SetNoInputs(FNoInputs - 1);
      return;
    }
  ShowErrorMessage(QStringLiteral("Input block number mismatch in TbMain.RemoveInput : "));
}

bool TbMain::ReplaceInput(int AOldSeqNo, int ANewSeqNo) {
  bool changed = false;
  const int top = std::min(MaxInputs, MaxBlockInputs);
  for (int i = 1; i <= top; ++i) {
    int &source = Inputs[i].SourceSeqNo;
    if (source != NoSourceBlock && std::abs(source) == AOldSeqNo) {
      source = source < 0 ? -ANewSeqNo : ANewSeqNo;
      changed = true;
    }
  }
  return changed;
}

bool TbMain::BlockIsAnInput(int ASeqNo) {
  const int top = std::min(MaxInputs, MaxBlockInputs);
  for (int i = 1; i <= top; ++i)
    if (Inputs[i].SourceSeqNo != NoSourceBlock && std::abs(Inputs[i].SourceSeqNo) == std::abs(ASeqNo))
      return true;
  return false;
}

TIntPoint TbMain::SidePoint(int ASide, const TIntRect &ASegment) {
  switch (ASide) {
  case SectorLeft:
    return {X, Y + Div(Height, 2)};
  case SectorTop:
    return {X + Div(Width, 2), Y};
  case SectorRight:
    return {X + Width, Y + Div(Height, 2)};
  case SectorBottom:
    return {X + Div(Width, 2), Y + Height};
  default: {
    TConnPoint end(X + Div(Width, 2), Y + Div(Height, 2));
    SnapToConnectionArea(end, TConnPoint(ASegment.Right, ASegment.Bottom));
    return {end.X, end.Y};
  }
  }
}

bool TbMain::SetInputCoordsAndSecNum(int AReserved, const TIntRect &ASegment, TIntPoint &APoint) {
  try {
    LastSector = GetSecNum({ASegment.Left, ASegment.Top});
    APoint = SidePoint(LastSector, ASegment);
    return true;
  } catch (const std::exception &e) {
    ShowRaised(QStringLiteral("TbMainForm.SetInputCoordsAndSecNum"), e);
    return false;
  }
}

void TbMain::SetOutputCoordsAndSecNum(const TIntRect &ASegment, TIntPoint &APoint) {
  LastSector = GetSecNum({ASegment.Left, ASegment.Top});
  APoint = SidePoint(LastSector, ASegment);
  if (!OutputSectorSet && LastSector >= SectorLeft && LastSector <= SectorBottom) {
    Inputs[0].X = HotSpots[size_t(LastSector)].x;
    Inputs[0].Y = HotSpots[size_t(LastSector)].y;
    OutputSectorSet = true;
    OutputSector = LastSector;
  }
}

int TbMain::SnapCoordToGrid(int V, int ALow, int AGrid, int AHigh) {
  if (AGrid <= 0)
    return V;
  const int g = BloxRound(double(V) / AGrid) * AGrid;
  if (g > AHigh)
    return g - AGrid >= ALow ? g - AGrid : V;
  if (g < ALow)
    return g + AGrid <= AHigh ? g + AGrid : V;
  return g;
}

void TbMain::SnapToConnectionArea(TConnPoint &AEndPoint, const TConnPoint &ANextPoint) {
  const TBloxOptions &options = BloxOptions();
  const TConnPoint &e = AEndPoint, &n = ANextPoint;
  const double theta = std::atan2(double(n.Y - e.Y), double(n.X - e.X));
  const int ex = e.X - X, ey = e.Y - Y;
  const double aTR = std::atan2(-ey, Width - ex), aBR = std::atan2(Height - ey, Width - ex),
               aBL = std::atan2(Height - ey, -ex), aTL = std::atan2(-ey, -ex);
  const double pi = std::numbers::pi;
  double dx = 0, dy = 0;
  // A side crossed left or right: dx reaches the side, dy follows the line, snapped or levelled.
  const auto across = [&](double AToSide, double ALevelAngle) {
    dx = AToSide;
    dy = std::tan(theta) * dx;
    if (options.SnapToGridOn)
      dy = SnapCoordToGrid(BloxRound(dy) + e.Y, Y, options.GridSpacingY, Y + Height) - e.Y;
    else if (std::fabs(theta - ALevelAngle) < SnapLevelAngle && Y < n.Y && n.Y < Y + Height)
      dy = n.Y - e.Y;
  };
  const auto upDown = [&](double AToSide, double ALevelAngle) {
    dy = AToSide;
    dx = std::tan(pi / 2 - theta) * dy;
    if (options.SnapToGridOn)
      dx = SnapCoordToGrid(BloxRound(dx) + e.X, X, options.GridSpacingX, X + Width) - e.X;
    else if (std::fabs(theta - ALevelAngle) < SnapLevelAngle && X < n.X && n.X < X + Width)
      dx = n.X - e.X;
  };
  if (aTR < theta && theta <= aBR)
    across(Width - ex, 0);
  else if (aBR < theta && theta <= aBL)
    upDown(Height - ey, pi / 2);
  else if ((aBL < theta && theta <= pi) || (-pi < theta && theta <= aTL))
    across(-ex, pi);
  else if (aTL < theta && theta <= aTR)
    upDown(-ey, -pi / 2);
  if (!std::isfinite(dx) || !std::isfinite(dy))
    return;
  AEndPoint.X += BloxRound(dx);
  AEndPoint.Y += BloxRound(dy);
}

// --- Placing ---

void TbMain::MoveBy(TIntPoint ADelta, double AScale) {
  X = std::max(0, X + BloxRound(ADelta.x * AScale));
  Y = std::max(0, Y + BloxRound(ADelta.y * AScale));
}

void TbMain::GetSnapOffset(TIntPoint &AOffset) {
  AOffset = {0, 0};
  const TBloxOptions &options = BloxOptions();
  if (!options.SnapToGridOn || options.GridSpacingX <= 0 || options.GridSpacingY <= 0)
    return;
  const auto edge = [](int AEdge, int ASize, int AGrid) {
    if (AGrid > AEdge)
      return AGrid;
    return BloxRound(double(AEdge + Div(ASize, 2)) / AGrid) * AGrid - Div(ASize, 2);
  };
  AOffset = {edge(X, Width, options.GridSpacingX) - X, edge(Y, Height, options.GridSpacingY) - Y};
}

void TbMain::SnapToGrid() {
  if (!BloxOptions().SnapToGridOn)
    return;
  TIntPoint offset;
  GetSnapOffset(offset);
  X = std::max(0, X + offset.x);
  Y = std::max(0, Y + offset.y);
}

// --- Listings ---

void TbMain::ShowDebugDetails(QStringList &ALines) {
  ALines.append(QStringLiteral("Debug details for block sequence number %1").arg(SeqNo));
  ALines.append(QStringLiteral("Type code  : %1").arg(TSCodeFrombCode(bCode)));
  ALines.append(QStringLiteral("No Inputs  : %1      No Outputs : %2").arg(FNoInputs).arg(FNoOutputs));
  ALines.append(QStringLiteral("Label text = ") + FLabelEdit->Text());
  ALines.append(QStringLiteral("Centre Point = %1 : %2").arg(X + Div(Width, 2)).arg(Y + Div(Height, 2)));
  if (MaxInputs <= 0)
    return;
  ALines.append(QStringLiteral("Input    Seq No"));
  for (int i = 1; i <= MaxBlockInputs; ++i)
    if (Inputs[i].SourceSeqNo != NoSourceBlock)
      ALines.append(QStringLiteral("   %1    %2").arg(i).arg(Inputs[i].SourceSeqNo));
}

QString TbMain::IODetailsHeader() {
  return QStringLiteral("Seq Type                   1   2   3   X   Inval1    Inval2    Inval3    Output  Oldval  Error  ");
}

void TbMain::GetIODetails(QStringList &ALines) {
  if (ALines.isEmpty())
    ALines.append(IODetailsHeader());
  QString line = QString::number(SeqNo).rightJustified(3) + QLatin1Char(' ') + CastbCode(bCode);
  for (int i = 1; i <= 3; ++i)
    line += QLatin1Char(' ') + (Inputs[i].SourceSeqNo == NoSourceBlock
                                    ? QStringLiteral("###")
                                    : QString::number(Inputs[i].SourceSeqNo).rightJustified(3));
  bool more = false;
  for (int i = 4; i <= MaxBlockInputs; ++i)
    more = more || Inputs[i].SourceSeqNo != NoSourceBlock;
  line += more ? QStringLiteral(" #") : QStringLiteral("  ");
  for (int i = 1; i <= 3; ++i) {
    line += QLatin1Char(' ');
    if (Inputs[i].SourceSeqNo == NoSourceBlock)
      line += QString(9, QLatin1Char(' '));
    else
      line += Inputs[i].Known ? Fixed9(Inputs[i].Value) : QStringLiteral("Undefined");
  }
  if (Inputs[0].Known)
    line += QLatin1Char(' ') + Fixed9(Inputs[0].Value) + QLatin1Char(' ') + Fixed9(Inputs[0].PrevValue);
  else
    line += QStringLiteral(" Undefined");
  QString value;
  ValueText(value);
  ALines.append(line + QLatin1Char(' ') + value);
}

void TbMain::ValueText(QString &AText) {
  AText = AllInputsResolved() && Inputs[0].Known ? Fixed9(OutputMismatch()) : QStringLiteral("unresolved");
}

// --- Evaluation ---

double TbMain::OutputValueFromInputs() {
  throw EBloxBlock(QStringLiteral("Attempt to use TbMain.OutputValueFromInputs for block type ") + CastbCode(bCode) +
                   QStringLiteral("  SeqNo : %1").arg(SeqNo));
}

bool TbMain::CanAndHaveSetUnknownInputValue() {
  throw EBloxBlock(QStringLiteral("Attempt to use TbMain.CanAndHaveSetUnknownInputValue by ") +
                   CastbCode(bCode).trimmed() + QStringLiteral(" block"));
}

TbMain *TbMain::FindIn(const TBlockColl &ABlocks, int ASeqNo) { return ABlocks.Find(std::abs(ASeqNo)); }

bool TbMain::CanSetInputValueAnyway(int ASourceSeqNo, double &AValue, bool &AMismatch, const TBlockColl &ABlocks) {
  AMismatch = false;
  if (bCode != bCodeIntegrator && bCode != bCodePID && bCode != bCodeInitValue)
    return false;
  if (ASourceSeqNo == NoSourceBlock)
    throw EBloxBlock(
        QStringLiteral("Unassigned input detected for block %1 in TbIntegrator.CanSetInputValueAnyway").arg(SeqNo));
  const bool initValue = bCode == bCodeInitValue;
  const TbMain *source = FindIn(ABlocks, ASourceSeqNo);
  if (source && source->Inputs[0].Known) {
    const double expected = initValue ? ExpectedValue : 0;
    AMismatch = std::fabs(source->Inputs[0].Value - expected) > Tolerance;
    return false;
  }
  AValue = initValue ? ExpectedValue : 0;
  return true;
}

bool TbMain::AllInputsResolved() {
  for (int i = 1; i <= MaxBlockInputs; ++i)
    if (Inputs[i].SourceSeqNo != NoSourceBlock && !Inputs[i].Known)
      return false;
  return true;
}

void TbMain::StoreOldValues() {
  for (TBInput &slot : Inputs)
    slot.StoreOld();
}

void TbMain::RestoreOldValues() {
  for (TBInput &slot : Inputs)
    slot.RestoreOld();
}

void TbMain::ClearValues() {
  for (TBInput &slot : Inputs) {
    slot.Known = false;
    slot.Value = 0;
  }
}

void TbMain::SetTrapConstants(double A, double AStep, double C, double D) {
  if (BloxTracing())
    BloxTrace(QStringLiteral("  ") + TypeName + QStringLiteral(" Block No.%1").arg(SeqNo));
}

void TbMain::ExtrapolateOutput(double AFactor) {
  TBInput &out = Inputs[0];
  out.Value = out.PrevValue + (out.Value - out.PrevValue) * AFactor;
  if (SeqNo == ExtrapolateTraceSeqNo)
    BloxTrace(QStringLiteral(" Block %1 O/P Value = ").arg(SeqNo) + BloxTextNumber(out.Value) +
              QStringLiteral(" Extrap    = ") + BloxTextNumber(out.TraceValue));
}

void TbMain::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  AChanged = false;
  OldOutput = Inputs[0].Value;
  Inputs[0].Value = OutputValueFromInputs();
  if (BloxTracing())
    BloxTrace(QStringLiteral("  ") + TypeName + QStringLiteral(" Block No.%1 input = ").arg(SeqNo) +
              BloxTextNumber(Inputs[1].Value) + QStringLiteral(" output = ") + BloxTextNumber(Inputs[0].Value));
  bError = std::fabs(Inputs[0].Value - OldOutput);
}

void TbMain::TraceStepBack(double AShown) const {
  if (SeqNo == TraceBlockSeqNo)
    BloxTrace(TypeName + QStringLiteral(" Block %1 Output was = ").arg(SeqNo) + BloxTextNumber(Inputs[0].Value) +
              QStringLiteral(" Step back output = ") + BloxTextNumber(AShown));
}

void TbMain::StepBack(float ATime) {
  TraceStepBack(Inputs[0].TraceValue);
  Inputs[0].Value = Inputs[0].PrevValue;
}

void TbMain::BlockStoreOldStates(float A, float B, float C) {
  const double r = A > 1E-6 ? double(B) / A : 1;
  TBInput &out = Inputs[0];
  const double old = out.Value;
  out.Value = old + (old - out.PrevValue) * r;
  out.PrevValue = old;
  if (SeqNo == TraceBlockSeqNo) {
    BloxTrace(TypeName + QStringLiteral(" Block %1 In BlockStoreOldStates").arg(SeqNo));
    BloxTrace(QStringLiteral(" OldValue = ") + BloxTextNumber(out.PrevValue) + QStringLiteral("  Value = ") +
              BloxTextNumber(out.Value));
  }
}

double TbMain::ReportError() {
  if (SeqNo == TraceBlockSeqNo)
    BloxTrace(QStringLiteral(" Block %1 bError = ").arg(SeqNo) + BloxTextNumber(bError));
  return bError;
}

bool TbMain::SetLevel(bool AForce, int AForcedLevel, const TBlockColl &ABlocks) {
  if (Level != 0)
    return false;
  int maxLevel = 0;
  if (AllInputLevelsSet(maxLevel, ABlocks)) {
    Level = maxLevel + 1;
    return true;
  }
  if (MaxInputs <= 1 || !AForce)
    return false;
  if (AForcedLevel <= 0)
    throw EBloxBlock(QStringLiteral("Serious logic error in TbSmallSummer.SetLevel"));
  Level = AForcedLevel;
  return true;
}

bool TbMain::AllInputLevelsSet(int &AMaxLevel, const TBlockColl &ABlocks) {
  AMaxLevel = 0;
  try {
    for (int i = 1; i <= MaxBlockInputs; ++i) {
      const int source = Inputs[i].SourceSeqNo;
      if (source == NoSourceBlock)
        continue;
      for (const auto &block : ABlocks)
        if (block->SeqNo == std::abs(source)) {
          if (block->Level == 0)
            return false;
          AMaxLevel = std::max(AMaxLevel, block->Level);
        }
    }
  } catch (const std::exception &e) {
    throw EBloxBlock(QStringLiteral("Exception raised in TbMain.AllInputLevelsSet : ") + MessageOf(e));
  }
  return AMaxLevel != 0;
}

// --- The diagram's blocks ---

TbMain *TBlockColl::At(int AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? FItems[size_t(AIndex)].get() : nullptr;
}

TbMain *TBlockColl::Insert(std::unique_ptr<TbMain> ABlock) {
  const int seqNo = ABlock->SeqNo;
  const auto at = std::upper_bound(FItems.begin(), FItems.end(), seqNo,
                                   [](int s, const std::unique_ptr<TbMain> &b) { return s < b->SeqNo; });
  return FItems.insert(at, std::move(ABlock))->get();
}

bool TBlockColl::Remove(const TbMain *ABlock) {
  const auto at = std::find_if(FItems.begin(), FItems.end(), [&](const auto &b) { return b.get() == ABlock; });
  if (at == FItems.end())
    return false;
  FItems.erase(at);
  return true;
}

TbMain *TBlockColl::Find(int ASeqNo) const {
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), ASeqNo,
                                   [](const std::unique_ptr<TbMain> &b, int s) { return b->SeqNo < s; });
  return at != FItems.end() && (*at)->SeqNo == ASeqNo ? at->get() : nullptr;
}
