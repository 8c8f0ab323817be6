#include "blox/model/bSelectorDelay.h"

#include "blox/core/RecObj.h"
#include "blox/model/BlockDialogs.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int SelectorInputs = 3;
constexpr int Control = 1, V1 = 2, V2 = 3;
constexpr int MethodField = 14;
constexpr uint8_t SimTypeGovernor = 1;
constexpr TColor SelectorHotSpotColour = 255; // red
constexpr TColor OutputSquareColour = 0x000080; // maroon
constexpr int DelayTraceSeqNo = 131;
constexpr int StepBackTraceSeqNo = 1;

} // namespace

// --- Selector ---

TbSelector::TbSelector(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_1_3(AbCode, AOwner, AWidth, AHeight) {
  FrameAndCaption = false;
  MaxInputs = SelectorInputs;
  ParamBox = TParamBox(AOwner, vaCentre, 1, (AWidth - 40) / 2, AHeight / 2 + 5);
  ParamBox.Show(Param);
  Inputs[Control].X = (AWidth - 8) / 2;
  Inputs[Control].Y = AHeight - 10;
  Inputs[V1].X = 2;
  Inputs[V1].Y = (AHeight - 8) / 2;
  Inputs[V2].X = AWidth - 10;
  Inputs[V2].Y = (AHeight - 8) / 2;
  Inputs[0].X = (AWidth - 8) / 2;
  Inputs[0].Y = 2;
}

int TbSelector::SelectedInput() const {
  const double control = Inputs[Control].Value;
  const bool v1 = (SelectionMethod == 1 && control < Param) || (SelectionMethod == 2 && control > Param);
  return v1 ? V1 : V2;
}

void TbSelector::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1_1_3::ReadParametersFromText(ALine);
  ReadSourceField(ALine, 13, V2);
  if (ALine.Count() > MethodField)
    SelectionMethod = ALine.GetIntField(MethodField);
}

void TbSelector::WriteParametersAsText(QString &ALine) {
  Tb_1_1_3::WriteParametersAsText(ALine);
  AppendInt(ALine, Inputs[V2].SourceSeqNo);
  AppendInt(ALine, SelectionMethod);
}

void TbSelector::WriteBodyRecords(TRecObj &ARec) {
  TbMain::WriteBodyRecords(ARec);
  ARec.AddI4(Inputs[V1].SourceSeqNo);
  ARec.AddI4(Inputs[V2].SourceSeqNo);
  ARec.AddI4(Inputs[Control].SourceSeqNo);
  ARec.AddR4(Param);
  ARec.AddI4(SelectionMethod);
}

void TbSelector::ReadBodyRecord(TRecObj &ARec) {
  QString tag;
  int32_t type = 0;
  ARec.GetBase(tag, type);
  ReadSourceI4(ARec, V1);
  ReadSourceI4(ARec, V2);
  ReadSourceI4(ARec, Control);
  Param = float(GetR4(ARec));
  int32_t method = 0;
  ARec.GetI4(method);
  SelectionMethod = method;
  ParamBox.Edit().SetText(BloxTextNumber(Param));
}

void TbSelector::SetSimType(uint8_t ASimType) {
  if (SelectionMethod != 1 && SelectionMethod != 2)
    SelectionMethod = ASimType <= SimTypeGovernor ? 1 : 2;
}

void TbSelector::DrawHotSpots(QPainter &ACanvas, TColor AColour, double AScale) {
  ACanvas.save();
  for (int i = 0; i <= SelectorInputs; ++i) {
    const TColor colour = i == 0 ? OutputSquareColour : AColour;
    ACanvas.setPen(ColourToQColor(colour));
    ACanvas.setBrush(ColourToQColor(colour));
    TIntRect r;
    scaleRect({ScreenX + Inputs[size_t(i)].X, ScreenY + Inputs[size_t(i)].Y, ScreenX + Inputs[size_t(i)].X + 8,
               ScreenY + Inputs[size_t(i)].Y + 8},
              r, AScale);
    ACanvas.drawRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)));
  }
  ACanvas.restore();
}

void TbSelector::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  const int a = Width / 3;
  const double m = Height / 2;
  DrawLine(ACanvas, AScale, {0, m}, {double(a), m});
  DrawEllipse(ACanvas, AScale, {double(a), m - 2}, {a + 5.0, m + 3});
  DrawLine(ACanvas, AScale, {2.0 * a, m}, {double(Width), m});
  DrawEllipse(ACanvas, AScale, {Width - a - 5.0, m - 2}, {double(Width - a), m + 3});
  const double cx = Width / 2;
  const QPointF arm = SelectionMethod == 2 ? QPointF(Width - a - 5.0, m) : QPointF(a + 5.0, m);
  DrawPolyline(ACanvas, AScale, {{cx, 0}, {cx, Height / 4.0}, arm});
  SetFontSize(ACanvas, SmallFontSize, AScale);
  DrawTextAt(ACanvas, AScale, 4, m - 14, QStringLiteral("V1"));
  DrawTextAt(ACanvas, AScale, Width - 2 - TextWidth(ACanvas, QStringLiteral("V2"), AScale), m - 14, QStringLiteral("V2"));
  DrawTextAt(ACanvas, AScale, cx + 4, 0, QStringLiteral("Vout"));
  DrawTextAt(ACanvas, AScale, (Width - TextWidth(ACanvas, QStringLiteral("Control"), AScale)) / 2, Height - 14,
             QStringLiteral("Control"));
  PlaceBox(ParamBox, AScale);
  if (!IsEditing())
    DrawBoxText(ACanvas, AScale, ParamBox);
  if (BloxOptions().HotSpotsShown && !BloxOptions().PrintingInProgress)
    DrawHotSpots(ACanvas, SelectorHotSpotColour, AScale);
  ACanvas.restore();
}

void TbSelector::EnableEditMode() {
  Editing = true;
  int method = SelectionMethod;
  float threshold = float(Param);
  QString label = LabelEdit().Text();
  if (BlockDialogs().ChooseSelector(method, threshold, label)) {
    SelectionMethod = method;
    Param = threshold;
    ParamBox.Edit().SetText(FloatToGeneral5(Param));
    LabelEdit().SetText(label);
  }
  BlockDialogs().EditDialogClosed(*this, SelectionMethod != 0);
}

bool TbSelector::PointInBlock(int AX, int AY, uint8_t AMode) {
  if (!TbMain::PointInBlock(AX, AY, AMode))
    return false;
  if (AMode == 1 && noOutputs() > 0) {
    const int left = X + Inputs[0].X, top = Y + Inputs[0].Y;
    if (left <= AX && AX <= left + 8 && top <= AY && AY <= top + 8) {
      ShowErrorMessage(QStringLiteral("Output already defined in TbSelector.onBlock"));
      return false;
    }
  }
  return true;
}

bool TbSelector::CanCalculateOutput() {
  if (!Inputs[Control].Known)
    return false;
  return Inputs[size_t(SelectedInput())].Known;
}

double TbSelector::OutputValueFromInputs() {
  if (!CanCalculateOutput())
    throw EBloxBlock(
        QStringLiteral("TbSelector.OutputValueFromInputs: One or more inputs undefined for selector switch No.%1").arg(SeqNo));
  return Inputs[size_t(SelectedInput())].Value;
}

bool TbSelector::CanAndHaveSetUnknownInputValue() {
  if (!Inputs[0].Known || AllInputsResolved())
    return false;
  for (int i = 1; i <= SelectorInputs; ++i)
    if (Inputs[size_t(i)].SourceSeqNo == NoSourceBlock)
      throw EBloxBlock(QStringLiteral("One or more inputs undefined for TbSelector : %1 in CanAndHaveSetUnknownInputValue")
                           .arg(SeqNo));
  TBInput &selected = Inputs[size_t(SelectedInput())];
  if (selected.Known)
    return false;
  selected.Value = Inputs[0].Value;
  selected.Known = true;
  return true;
}

void TbSelector::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  Inputs[0].Value = Inputs[size_t(SelectedInput())].PrevValue;
  Inputs[0].TraceValue = Inputs[0].Value;
}

// --- Delay ---

TbDelay::TbDelay(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_4(AbCode, AOwner, AWidth, AHeight) {
  BodyText = QStringLiteral("X(t-delta)");
  History.reserve(10);
}

bool TbDelay::CanAndHaveSetUnknownInputValue() {
  if (!Inputs[0].Known || Inputs[1].Known)
    return false;
  Inputs[1].Value = Inputs[0].Value;
  Inputs[1].Known = true;
  return true;
}

void TbDelay::InitialiseStates() {
  if (History.size() > 1)
    return;
  History.clear();
  History.emplace_back(-100.0, Inputs[1].Value);
  History.emplace_back(0.0, Inputs[1].Value);
}

void TbDelay::Step(double ATime) {
  const double u = Inputs[1].Value, d = DelayTime();
  if (History.size() < 2)
    throw EBloxBlock(QStringLiteral("Too few storage elements in ubDelay.CalculateOutputUsingTrapEquation"));
  auto &last = History.back();
  if (last.first >= ATime) {
    if ((last.first != ATime || last.second != u) && BloxTracing())
      BloxTrace(QStringLiteral(" Step back - overwriting last delay value   ") + Fixed9Text(last.first) + QStringLiteral("  ") +
                Fixed9Text(last.second));
    last = {ATime, u};
  } else {
    History.emplace_back(ATime, u);
    if (BloxTracing())
      BloxTrace(QStringLiteral(" Adding delay entry : Time , Value ") + Fixed9Text(ATime) + QStringLiteral(" , ") + Fixed9Text(u));
  }
  if (SeqNo == DelayTraceSeqNo && d <= ATime && ATime <= d + 0.025) {
    BloxTrace(QStringLiteral(" Delay block    Time = ") + Fixed9Text(ATime) + QStringLiteral(" Delay = ") + Fixed9Text(d));
    BloxTrace(QStringLiteral(" Point     Sample time     Sample Value   Difference"));
    for (size_t k = 0; k < History.size(); ++k)
      BloxTrace(QStringLiteral(" k = ") + QString::number(k).rightJustified(3) + QStringLiteral("  ") +
                Fixed9Text(History[k].first) + QStringLiteral("  ") + Fixed9Text(History[k].second) + QStringLiteral("  ") +
                Fixed9Text(History[k].first - History[k].second));
  }
  const double tau = ATime - d;
  size_t k = History.size() - 1;
  if (History.back().first > tau) {
    k = 0;
    while (History[k].first <= tau)
      ++k;
    if (k == 0)
      throw EBloxBlock(QStringLiteral("Serious logic error in ubDelay.CalculateOutputUsingTrapEquation"));
  }
  const auto &p0 = History[k - 1];
  const auto &p1 = History[k];
  Inputs[0].Value = p0.second + (tau - p0.first) * (p1.second - p0.second) / (p1.first - p0.first);
}

void TbDelay::CalculateOutputUsingTrapEquation(bool &AChanged, double ATime) {
  OldOutput = Inputs[0].Value;
  try {
    Step(ATime);
  } catch (const std::exception &e) {
    throw EBloxBlock(QStringLiteral("Exception raised in CalculateOutputUsingTrapEquation for Delay : ") + MessageOf(e));
  }
  bError = std::fabs(Inputs[0].Value - OldOutput);
}

void TbDelay::StepBack(float ATime) {
  const double old = Inputs[0].Value;
  while (History.size() > 2 && History.back().first > ATime)
    History.pop_back();
  Tb_1_4::StepBack(ATime);
  if (SeqNo == StepBackTraceSeqNo)
    BloxTrace(TypeName + QStringLiteral(" Block %1 Output was = ").arg(SeqNo) + BloxTextNumber(old) +
              QStringLiteral(" Step back output = ") + BloxTextNumber(Inputs[0].Value));
}

void TbDelay::BlockStoreOldStates(float A, float B, float C) {
  try {
    if (History.size() < 2)
      throw EBloxBlock(QStringLiteral("Too few storage elements in ubDelay.SetTrapConstants"));
    size_t drop = 0;
    while (History.size() - drop > 2 && History[drop + 1].first < C - DelayTime() - HistoryMargin)
      ++drop;
    History.erase(History.begin(), History.begin() + std::ptrdiff_t(drop));
    Tb_1_4::BlockStoreOldStates(A, B, C);
  } catch (const std::exception &e) {
    throw EBloxBlock(QStringLiteral("Exception raised in BlockStoreOldStates for Delay : ") + MessageOf(e));
  }
}
