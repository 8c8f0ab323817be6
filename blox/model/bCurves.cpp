#include "blox/model/bCurves.h"

#include "blox/core/RecObj.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double SaturationThreshold = 1e-6;
constexpr int PointRowHeight = 14;
constexpr int XColumn = 4;
constexpr int YColumn = 46;

QString GeneralText(double AValue) { return BloxTextNumber(AValue); }

// The last index i (from 0) with AValue beyond AAt(i) as ABeyond tells, the first when none.
template <class F> size_t LastBeyond(size_t ACount, F ABeyond) {
  size_t found = 0;
  for (size_t i = 0; i < ACount; ++i)
    if (ABeyond(i))
      found = i;
  return found;
}

} // namespace

QString PadToWidth(const QString &AText, int AWidth) {
  return AText.size() < AWidth ? AText + QString(AWidth - AText.size(), QLatin1Char(' ')) : AText;
}

QString KeepIdentifierChars(const QString &AText) {
  QString kept;
  for (const QChar c : AText) {
    const char16_t u = c.unicode();
    const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    if (letter || (u >= '0' && u <= '9') || u == '#' || u == '@' || u == '_' || u == '~')
      kept += c;
  }
  return kept;
}

// --- Piecewise linear ---

TbPiecewiseLinear::TbPiecewiseLinear(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, int APoints)
    : Tb_1(AbCode, AOwner, AWidth, AHeight), Xs(size_t(APoints)), Ys(size_t(APoints)) {
  FrameAndCaption = false;
}

double TbPiecewiseLinear::OutputValueFromInputs() {
  const double x = Inputs[1].Value;
  const size_t n = Xs.size();
  size_t k = LastBeyond(n, [&](size_t i) { return x > Xs[i]; });
  if (k == n - 1)
    k = n - 2;
  if (Xs[k + 1] == Xs[k])
    throw EBloxBlock(QStringLiteral("Vertical line detected in ") + CurveName());
  return Ys[k] + (Ys[k + 1] - Ys[k]) / (Xs[k + 1] - Xs[k]) * (x - Xs[k]);
}

bool TbPiecewiseLinear::CanAndHaveSetUnknownInputValue() {
  if (!Inputs[0].Known)
    return false;
  const size_t n = Ys.size();
  int sign = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    const double d = Ys[i + 1] - Ys[i];
    const int s = d > 0 ? 1 : d < 0 ? -1 : 0;
    if (s == 0 || (sign != 0 && s != sign))
      return false;
    sign = s;
  }
  if (Inputs[1].Known)
    return false;
  const double y = Inputs[0].Value;
  size_t k = sign > 0 ? LastBeyond(n, [&](size_t j) { return y > Ys[j]; })
                      : LastBeyond(n, [&](size_t j) { return y < Ys[j]; });
  if (k == n - 1)
    k = n - 2;
  Inputs[1].Value = sign > 0 ? Xs[k] + (Xs[k + 1] - Xs[k]) / (Ys[k + 1] - Ys[k]) * (y - Ys[k])
                             : Xs[k + 1] + (Xs[k] - Xs[k + 1]) / (Ys[k] - Ys[k + 1]) * (y - Ys[k + 1]);
  Inputs[1].Known = true;
  return true;
}

void TbPiecewiseLinear::ShowDebugDetails(QStringList &ALines) {
  try {
    TbMain::ShowDebugDetails(ALines);
    ALines.append(QStringLiteral("Data   XX       YY "));
    for (size_t i = 0; i < Xs.size(); ++i)
      ALines.append(QStringLiteral("  ") + PadToWidth(GeneralText(Xs[i]), 12) + QStringLiteral("    ") +
                    PadToWidth(GeneralText(Ys[i]), 12));
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in TbMainForm.ShowDebugDetails : ") + MessageOf(e));
  }
}

void TbPiecewiseLinear::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  for (auto *boxes : {&FXBoxes, &FYBoxes})
    for (TParamBox &box : *boxes) {
      PlaceBox(box, AScale);
      if (!IsEditing())
        DrawBoxText(ACanvas, AScale, box);
    }
  ACanvas.restore();
}

TbFourPieceLinear::TbFourPieceLinear(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbPiecewiseLinear(AbCode, AOwner, AWidth, AHeight, 5) {
  Xs = {-100, -1, 0, 1, 100};
  Ys = {-1.1, -1, 0, 1, 1.1};
  for (int i = 0; i < 5; ++i) {
    FXBoxes.emplace_back(AOwner, vaLeft, 2 * i + 1, XColumn, PointRowHeight * i + 2);
    FYBoxes.emplace_back(AOwner, vaLeft, 2 * i + 2, YColumn, PointRowHeight * i + 2);
    FXBoxes.back().Show(Xs[size_t(i)]);
    FYBoxes.back().Show(Ys[size_t(i)]);
  }
  ParamCount = 10;
}

std::vector<Tb_1::TBoxed> TbFourPieceLinear::TextOrder() {
  std::vector<TBoxed> order;
  for (size_t i = 0; i < Xs.size(); ++i) {
    order.push_back({Xs[i], FXBoxes[i]});
    order.push_back({Ys[i], FYBoxes[i]});
  }
  return order;
}

std::vector<Tb_1::TBoxed> TbFourPieceLinear::RecordOrder() {
  std::vector<TBoxed> order;
  for (size_t i = 0; i < Xs.size(); ++i) {
    order.push_back({Ys[i], FYBoxes[i]});
    order.push_back({Xs[i], FXBoxes[i]});
  }
  return order;
}

void TbFourPieceLinear::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 11, TextOrder());
}

void TbFourPieceLinear::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, TextOrder());
}

void TbFourPieceLinear::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, RecordOrder());
}

void TbFourPieceLinear::ReadBodyRecord(TRecObj &ARec) {
  Tb_1::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, RecordOrder());
}

void TbFourPieceLinear::EnableEditMode() {
  Tb_1::EnableEditMode();
  std::vector<TParamBox *> boxes;
  for (size_t i = 0; i < Xs.size(); ++i) {
    boxes.push_back(&FXBoxes[i]);
    boxes.push_back(&FYBoxes[i]);
  }
  OpenBoxes(boxes);
}

int TbFourPieceLinear::DisableEditMode(int AMode) { return EndBoxedEdit(AMode, Tb_1::DisableEditMode(AMode), TextOrder()); }

TbTenPieceLinear::TbTenPieceLinear(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbPiecewiseLinear(AbCode, AOwner, AWidth, AHeight, 11) {
  FXBoxes.emplace_back(AOwner, vaLeft, 1, XColumn, 2);
  FXBoxes.emplace_back(AOwner, vaLeft, 2, XColumn, PointRowHeight * 10 + 2);
  for (int i = 0; i < 11; ++i) {
    Ys[size_t(i)] = i - 5;
    FYBoxes.emplace_back(AOwner, vaLeft, i + 3, YColumn, PointRowHeight * i + 2);
    FYBoxes.back().Show(Ys[size_t(i)]);
  }
  Xs.front() = -5;
  Xs.back() = 5;
  FXBoxes.front().Show(Xs.front());
  FXBoxes.back().Show(Xs.back());
  SetOtherXValues();
  ParamCount = 13;
}

void TbTenPieceLinear::SetOtherXValues() {
  try {
    const double step = (Xs.back() - Xs.front()) / 10;
    for (size_t i = 1; i < 10; ++i)
      Xs[i] = double(i) * step + Xs.front();
  } catch (const std::exception &e) {
    throw EBloxBlock(QStringLiteral("Exception raised in TenPieceLinear.SetOtherXValues : ") + MessageOf(e));
  }
}

std::vector<Tb_1::TBoxed> TbTenPieceLinear::Ends() { return {{Xs.front(), FXBoxes.front()}, {Xs.back(), FXBoxes.back()}}; }

std::vector<Tb_1::TBoxed> TbTenPieceLinear::YValues() {
  std::vector<TBoxed> values;
  for (size_t i = 0; i < Ys.size(); ++i)
    values.push_back({Ys[i], FYBoxes[i]});
  return values;
}

void TbTenPieceLinear::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 11, Ends());
  SetOtherXValues();
  ReadBoxedText(ALine, 13, YValues());
}

void TbTenPieceLinear::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, Ends());
  WriteBoxedText(ALine, YValues());
}

void TbTenPieceLinear::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, Ends());
  WriteBoxedRecord(ARec, YValues());
}

void TbTenPieceLinear::ReadBodyRecord(TRecObj &ARec) {
  Tb_1::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, Ends());
  SetOtherXValues();
  ReadBoxedRecord(ARec, YValues());
}

void TbTenPieceLinear::EnableEditMode() {
  Tb_1::EnableEditMode();
  std::vector<TParamBox *> boxes{&FXBoxes.front(), &FXBoxes.back()};
  for (TParamBox &box : FYBoxes)
    boxes.push_back(&box);
  OpenBoxes(boxes);
}

int TbTenPieceLinear::DisableEditMode(int AMode) {
  std::vector<TBoxed> all = Ends();
  for (const TBoxed &y : YValues())
    all.push_back(y);
  const int result = EndBoxedEdit(AMode, Tb_1::DisableEditMode(AMode), all);
  SetOtherXValues();
  return result;
}

// --- Gain ---

TbGain::TbGain(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight) : Tb_1_4(AbCode, AOwner, AWidth, AHeight) {
  BodyText = QStringLiteral("Gain");
}

bool TbGain::CanAndHaveSetUnknownInputValue() {
  if (!Inputs[0].Known)
    return false;
  if (Param == 0) {
    BloxTrace(QStringLiteral("Constant = zero detected for Gain block %1 in CanAndHaveSetUnknownInputValue").arg(SeqNo));
    return false;
  }
  if (Inputs[1].Known)
    return false;
  Inputs[1].Value = Inputs[0].Value / Param;
  Inputs[1].Known = true;
  return true;
}

// --- Saturation ---

double TbSaturationParent::OutputValueFromInputs() {
  const double x = Inputs[1].Value;
  Inputs[0].Value = x <= SaturationThreshold ? 0 : A * std::pow(x, B);
  return Inputs[0].Value;
}

void TbSaturationParent::SetTrapConstants(double AA, double AStep, double C, double D) {
  Inputs[0].Value = OutputValueFromInputs();
  Inputs[0].TraceValue = Inputs[0].Value;
}

TbSaturationCurve::TbSaturationCurve(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbSaturationParent(AbCode, AOwner, AWidth, AHeight), SatX1Box(AOwner, vaLeft, 1, 0, 0),
      SatY1Box(AOwner, vaLeft, 2, 0, 0), SatX2Box(AOwner, vaLeft, 3, 0, 0), SatY2Box(AOwner, vaLeft, 4, 0, 0) {
  FrameAndCaption = false;
  ParamCount = 4;
  for (const TBoxed &p : std::vector<TBoxed>{{SatX1, SatX1Box}, {SatY1, SatY1Box}, {SatX2, SatX2Box}, {SatY2, SatY2Box}})
    p.Box.Show(p.Value);
  QString reason;
  CheckSaturationValues(reason);
}

bool TbSaturationCurve::CheckSaturationValues(QString &AReason) {
  if (!(SatX1 > 0 && SatY1 > 0 && SatX2 > 0 && SatY2 > 0))
    AReason = QStringLiteral("One or more parameters <= 0.0");
  else if (SatX1 >= SatY1)
    AReason = QStringLiteral("SatX1 >= SatY1");
  else if (SatX2 >= SatY2)
    AReason = QStringLiteral("SatX2 >= SatY2");
  else if (SatX1 >= SatX2)
    AReason = QStringLiteral("SatX1 >= SatX2");
  else if (SatX2 / SatX1 > SatY2 / SatY1)
    AReason = QStringLiteral("(SatY2 /SatY1) less than (SatX2 /SatX1)");
  else {
    B = std::log10((SatX2 - SatY2) / (SatX1 - SatY1)) / std::log10(SatY2 / SatY1);
    A = (SatX1 - SatY1) / std::pow(SatY1, B);
    AReason.clear();
    return true;
  }
  return false;
}

void TbSaturationCurve::OrderSaturationPairs() {
  if (SatX1 > 0 && SatY1 > 0 && SatX2 > 0 && SatY2 > 0 && SatX1 < SatX2 && SatX1 >= SatY1 && SatX2 >= SatY2) {
    std::swap(SatX1, SatY1);
    std::swap(SatX2, SatY2);
  }
}

void TbSaturationCurve::FitOrShow() {
  QString reason;
  if (!CheckSaturationValues(reason))
    ShowErrorMessage(QStringLiteral("Saturation values incorrect : ") + reason);
}

void TbSaturationCurve::ReadParametersFromText(const TDelimitedString &ALine) {
  TbSaturationParent::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 11, {{SatX1, SatX1Box}, {SatY1, SatY1Box}, {SatX2, SatX2Box}, {SatY2, SatY2Box}});
  OrderSaturationPairs();
  for (const TBoxed &p : std::vector<TBoxed>{{SatX1, SatX1Box}, {SatY1, SatY1Box}, {SatX2, SatX2Box}, {SatY2, SatY2Box}})
    p.Box.Show(p.Value);
  FitOrShow();
}

void TbSaturationCurve::WriteParametersAsText(QString &ALine) {
  TbSaturationParent::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{SatX1, SatX1Box}, {SatY1, SatY1Box}, {SatX2, SatX2Box}, {SatY2, SatY2Box}});
}

void TbSaturationCurve::WriteBodyRecords(TRecObj &ARec) {
  TbSaturationParent::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{SatY1, SatY1Box}, {SatX1, SatX1Box}, {SatY2, SatY2Box}, {SatX2, SatX2Box}});
}

void TbSaturationCurve::ReadBodyRecord(TRecObj &ARec) {
  TbSaturationParent::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{SatY1, SatY1Box}, {SatX1, SatX1Box}, {SatY2, SatY2Box}, {SatX2, SatX2Box}});
  OrderSaturationPairs();
  for (const TBoxed &p : std::vector<TBoxed>{{SatX1, SatX1Box}, {SatY1, SatY1Box}, {SatX2, SatX2Box}, {SatY2, SatY2Box}})
    p.Box.Show(p.Value);
  FitOrShow();
}

void TbSaturationCurve::EnableEditMode() {
  TbSaturationParent::EnableEditMode();
  OpenBoxes({&SatX1Box, &SatY1Box, &SatX2Box, &SatY2Box});
}

int TbSaturationCurve::DisableEditMode(int AMode) {
  const int result = EndBoxedEdit(AMode, TbSaturationParent::DisableEditMode(AMode),
                                  {{SatX1, SatX1Box}, {SatY1, SatY1Box}, {SatX2, SatX2Box}, {SatY2, SatY2Box}});
  if (result != 0 && AMode == 2)
    FitOrShow();
  return result;
}

void TbSaturationCurve::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  TbSaturationParent::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  const double th = TextHeight(ACanvas, AScale);
  // The plot: the vertical axis 10 units in, the horizontal axis a text height above the bottom.
  const double left = 10, bottom = Height - th - 2, right = Width - 4, top = 4;
  const double w = right - left, h = bottom - top;
  const auto at = [&](double fx, double fy) { return QPointF(left + fx * w, bottom - fy * h); };
  DrawLine(ACanvas, AScale, {left, top}, {left, bottom});
  DrawLine(ACanvas, AScale, {left, bottom}, {right, bottom});
  DrawPolyline(ACanvas, AScale, {at(0, 0), at(0.24, 0.15), at(0.48, 0.31), at(0.72, 0.55), at(0.96, 0.9), at(1, 1)});
  QPen dashed = ACanvas.pen();
  dashed.setStyle(Qt::DashLine);
  ACanvas.setPen(dashed);
  for (const QPointF p : {at(0.48, 0.31), at(0.96, 0.9)}) {
    DrawLine(ACanvas, AScale, {left, p.y()}, p);
    DrawLine(ACanvas, AScale, p, {p.x(), bottom});
  }
  ACanvas.setPen(ColourToQColor(TextColour()));
  const QPointF second = at(0.48, 0.31), fourth = at(0.96, 0.9);
  SatX1Box.SetOffset(BloxRound(second.x() - TBlockValueEditor::DefaultBoxWidth), BloxRound(bottom));
  SatX2Box.SetOffset(BloxRound(right - TBlockValueEditor::DefaultBoxWidth), BloxRound(bottom));
  SatY1Box.SetOffset(BloxRound(left + 2), BloxRound(second.y() - th));
  SatY2Box.SetOffset(BloxRound(left + 2), BloxRound(fourth.y()));
  for (TParamBox *box : {&SatX1Box, &SatY1Box, &SatX2Box, &SatY2Box}) {
    PlaceBox(*box, AScale);
    if (!IsEditing())
      DrawBoxText(ACanvas, AScale, *box);
  }
  ACanvas.restore();
}

TbSaturation::TbSaturation(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbSaturationParent(AbCode, AOwner, AWidth, AHeight), SfBox(AOwner, vaLeft, 1, 30, 23), SiBox(AOwner, vaLeft, 2, 30, 40) {
  A = 0.03;
  B = 4.0;
  SfBox.Show(A);
  SiBox.Show(B);
  BodyText = QStringLiteral("Saturation");
  FrameAndCaption = false;
  ParamCount = 2;
}

void TbSaturation::ReadParametersFromText(const TDelimitedString &ALine) {
  TbSaturationParent::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 11, {{A, SfBox}, {B, SiBox}});
}

void TbSaturation::WriteParametersAsText(QString &ALine) {
  TbSaturationParent::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{A, SfBox}, {B, SiBox}});
}

void TbSaturation::WriteBodyRecords(TRecObj &ARec) {
  TbSaturationParent::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{A, SfBox}, {B, SiBox}});
}

void TbSaturation::ReadBodyRecord(TRecObj &ARec) {
  TbSaturationParent::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{A, SfBox}, {B, SiBox}});
}

void TbSaturation::EnableEditMode() {
  TbSaturationParent::EnableEditMode();
  OpenBoxes({&SfBox, &SiBox});
}

int TbSaturation::DisableEditMode(int AMode) {
  return EndBoxedEdit(AMode, TbSaturationParent::DisableEditMode(AMode), {{A, SfBox}, {B, SiBox}});
}

void TbSaturation::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  TbSaturationParent::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, 1);
  const double th = TextHeight(ACanvas, 1), labelWidth = TextWidth(ACanvas, QStringLiteral("Si ="), 1);
  const double captionWidth = TextWidth(ACanvas, BodyText, 1);
  SetFontSize(ACanvas, SmallFontSize, AScale);
  DrawTextAt(ACanvas, AScale, (Width - captionWidth) / 2, 5, BodyText);
  DrawLine(ACanvas, AScale, {0, 21}, {double(Width), 21});
  DrawTextAt(ACanvas, AScale, 5, 23, QStringLiteral("Sf ="));
  DrawTextAt(ACanvas, AScale, 5, th + 25, QStringLiteral("Si ="));
  SfBox.SetOffset(BloxRound(labelWidth + 9), 23);
  SiBox.SetOffset(BloxRound(labelWidth + 9), BloxRound(th + 25));
  for (TParamBox *box : {&SfBox, &SiBox}) {
    PlaceBox(*box, AScale);
    if (!IsEditing())
      DrawBoxText(ACanvas, AScale, *box);
  }
  ACanvas.restore();
}
