#include "blox/model/bTurbines.h"

#include "blox/core/RecObj.h"
#include "blox/model/BlockDialogs.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "blox/model/bLookup2D.h"
#include "office/foundation/DelimitedString.h"

#include <QFile>
#include <QPainter>

#include <cmath>

namespace {

constexpr int AreaSize = 8;
constexpr int NoCurve = -1;

// Cp coefficients: row j the power of lambda, column i the power of theta.
constexpr double Alpha[5][5] = {
    {-0.41909, -0.067606, 0.015727, -0.00086018, 1.4787e-05},
    {0.21808, 0.060405, -0.010996, 0.00057051, -9.4839e-06},
    {-0.012406, -0.013934, 0.0021495, -0.00010479, 1.6167e-06},
    {-0.00013365, 0.0010683, -0.00014855, 5.9924e-06, -7.1535e-08},
    {1.1524e-05, -2.3895e-05, 2.7937e-06, -8.9194e-08, 4.9686e-10},
};

const QString CurveCaptions[TbGeTurbineSpeed::CurveCount] = {
    QStringLiteral("GE Wind to Speed"), QStringLiteral("GE Wind to Power"), QStringLiteral("RE Wind to Power"),
    QStringLiteral("GE 1.5 MW Wind to Power"), QStringLiteral("GE 1.5 MW Wind to Speed")};

// The five curves from the table built into the library: "curve,x,y" lines, "#" comments.
std::array<std::vector<std::pair<double, double>>, TbGeTurbineSpeed::CurveCount> LoadCurves() {
  std::array<std::vector<std::pair<double, double>>, TbGeTurbineSpeed::CurveCount> curves;
  QFile file(QStringLiteral(":/blox/windturbinecurves.csv"));
  if (!file.open(QIODevice::ReadOnly))
    throw EBloxBlock(QStringLiteral("The wind-turbine curves are missing from the program"));
  for (const QByteArray &line : file.readAll().split('\n')) {
    if (line.trimmed().isEmpty() || line.startsWith('#'))
      continue;
    const QList<QByteArray> f = line.trimmed().split(',');
    const int curve = f.value(0).toInt();
    if (f.size() != 3 || curve < 1 || curve > TbGeTurbineSpeed::CurveCount)
      throw EBloxBlock(QStringLiteral("A wind-turbine curve line cannot be read: ") + QString::fromLatin1(line));
    curves[size_t(curve - 1)].emplace_back(f[1].toDouble(), f[2].toDouble());
  }
  return curves;
}

} // namespace

// --- Gas turbines ---

TbLMSeries::TbLMSeries(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, const QString &AName,
                       bool AShowsP4)
    : Tb_1_1_3(AbCode, AOwner, AWidth, AHeight), P2Box(AOwner, vaLeft, 2, AWidth / 2 - 42, AHeight - 16),
      P3Box(AOwner, vaLeft, 3, AWidth - 42, AHeight - 34), P4Box(AOwner, vaLeft, 4, AWidth - 42, AHeight - 16),
      FShowsP4(AShowsP4) {
  Param = 59.0;
  ParamBox.SetOffset(AWidth / 2 - 42, AHeight - 34);
  for (const TBoxed &p : std::vector<TBoxed>{{Param, ParamBox}, {P2, P2Box}, {P3, P3Box}, {P4, P4Box}})
    p.Box.Show(p.Value);
  MaxInputs = 3;
  ParamCount = AShowsP4 ? 4 : 3;
  BodyText = AName;
  FrameAndCaption = false;
  const int e = (AHeight - 54) / 10;
  for (int i = 1; i <= 3; ++i) {
    Inputs[size_t(i)].X = 2;
    Inputs[size_t(i)].Y = e + 18 + 4 * e * (i - 1);
  }
  Inputs[0].X = AWidth - 10;
  Inputs[0].Y = Inputs[2].Y;
}

std::vector<Tb_1::TBoxed> TbLMSeries::Shown() {
  std::vector<TBoxed> shown{{P2, P2Box}, {P3, P3Box}};
  if (FShowsP4)
    shown.push_back({P4, P4Box});
  return shown;
}

double TbLMSeries::OutputValueFromInputs() {
  throw EBloxBlock(QStringLiteral("Tb") + TypeName + QStringLiteral(" not yet fully implemented"));
}

bool TbLMSeries::CanAndHaveSetUnknownInputValue() {
  throw EBloxBlock(QStringLiteral("Tb") + TypeName + QStringLiteral(" not yet fully implemented"));
}

void TbLMSeries::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1_1_3::ReadParametersFromText(ALine);
  ReadSourceField(ALine, 13, 3);
  ReadBoxedText(ALine, 14, {{P2, P2Box}, {P3, P3Box}, {P4, P4Box}});
}

void TbLMSeries::WriteParametersAsText(QString &ALine) {
  Tb_1_1_3::WriteParametersAsText(ALine);
  AppendInt(ALine, Inputs[3].SourceSeqNo);
  WriteBoxedText(ALine, {{P2, P2Box}, {P3, P3Box}, {P4, P4Box}});
}

void TbLMSeries::WriteBodyRecords(TRecObj &ARec) {
  TbMain::WriteBodyRecords(ARec);
  for (int i = 1; i <= 3; ++i)
    ARec.AddI4(Inputs[size_t(i)].SourceSeqNo);
  WriteBoxedRecord(ARec, {{Param, ParamBox}, {P2, P2Box}, {P3, P3Box}, {P4, P4Box}});
}

void TbLMSeries::ReadBodyRecord(TRecObj &ARec) {
  QString tag;
  int32_t type = 0;
  ARec.GetBase(tag, type);
  for (int i = 1; i <= 3; ++i)
    ReadSourceI4(ARec, i);
  ReadBoxedRecord(ARec, {{Param, ParamBox}, {P2, P2Box}, {P3, P3Box}, {P4, P4Box}});
}

void TbLMSeries::EnableEditMode() {
  Tb_1_1_3::EnableEditMode();
  for (const TBoxed &p : Shown())
    p.Box.Open();
}

int TbLMSeries::DisableEditMode(int AMode) {
  // A hidden P4 box still holds the stored value, so it is taken back unchanged.
  return EndBoxedEdit(AMode, Tb_1_1_3::DisableEditMode(AMode), {{P2, P2Box}, {P3, P3Box}, {P4, P4Box}});
}

void TbLMSeries::DrawHotSpots(QPainter &ACanvas, TColor AColour, double AScale) {
  Tb_1_1_3::DrawHotSpots(ACanvas, AColour, AScale);
  ACanvas.save();
  ACanvas.setPen(ColourToQColor(AColour));
  ACanvas.setBrush(ColourToQColor(AColour));
  TIntRect r;
  scaleRect({ScreenX + Inputs[0].X, ScreenY + Inputs[0].Y, ScreenX + Inputs[0].X + AreaSize, ScreenY + Inputs[0].Y + AreaSize},
            r, AScale);
  ACanvas.drawRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)));
  ACanvas.restore();
}

void TbLMSeries::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  const int w = Width, h = Height, half = w / 2;
  ParamBox.SetOffset(half - 42, h - 34);
  P2Box.SetOffset(half - 42, h - 16);
  P3Box.SetOffset(w - 42, h - 34);
  P4Box.SetOffset(w - 42, h - 16);
  Tb_1_1_3::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  DrawLine(ACanvas, AScale, {0, 18}, {double(w), 18});
  DrawLine(ACanvas, AScale, {0, h - 36.0}, {double(w), h - 36.0});
  DrawLine(ACanvas, AScale, {0, h - 18.0}, {double(w), h - 18.0});
  DrawLine(ACanvas, AScale, {double(half), h - 36.0}, {double(half), double(h)});
  // The gas-turbine symbol: the compressor, then the turbine.
  const int a = (h - 54) / 2, o = (w - 36) / 20, t = (a - 4) / 10, m = a + 18;
  const int I = int(std::lround(-7.0 * t * (4 * o + 4) / (10 * o + 4))), K = int(std::lround(-7.0 * t * 4 * o / (10 * o + 4)));
  const auto p = [](int x, int y) { return QPointF(x, y); };
  DrawPolyline(ACanvas, AScale,
               {p(16, 5 * t + 18), p(4 * o + 16, m - 2 * t), p(4 * o + 16, m - t), p(7 * o + 16, m - t), p(7 * o + 16, m - 3 * t),
                p(11 * o + 16, m - 3 * t + K), p(11 * o + 16, m + 3 * t - K), p(7 * o + 16, m + 3 * t), p(7 * o + 16, m + t),
                p(4 * o + 16, m + t), p(4 * o + 16, m + 2 * t), p(16, a + m - 5 * t), p(16, 5 * t + 18)});
  DrawPolyline(ACanvas, AScale,
               {p(11 * o + 20, m - 3 * t + I), p(17 * o + 20, m - 10 * t), p(17 * o + 20, m - t), p(w - 16, m - t),
                p(w - 16, m + t), p(17 * o + 20, m + t), p(17 * o + 20, m + 10 * t), p(11 * o + 20, m + 3 * t - I),
                p(11 * o + 20, m - 3 * t + I)});
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, 1);
  const double bodyWidth = TextWidth(ACanvas, BodyText, 1);
  SetFontSize(ACanvas, SmallFontSize, AScale);
  DrawTextAt(ACanvas, AScale, (w - bodyWidth) / 2, 4, BodyText);
  DrawTextAt(ACanvas, AScale, 4, h - 34, QStringLiteral("Air Temp degF"));
  DrawTextAt(ACanvas, AScale, 4, h - 16, QStringLiteral("Air Press.lb/sq.in"));
  DrawTextAt(ACanvas, AScale, half + 4, h - 34, QStringLiteral("Fuel Heat BTU/lb"));
  if (FShowsP4)
    DrawTextAt(ACanvas, AScale, half + 4, h - 16, QStringLiteral("Isoch p.u."));
  const double th = TextHeight(ACanvas, AScale);
  const QString names[] = {QStringLiteral("Set point"), QStringLiteral("Speed"), QStringLiteral("Elec Power")};
  for (int i = 1; i <= 3; ++i)
    DrawTextAt(ACanvas, AScale, 20, Inputs[size_t(i)].Y - 3 - th + AreaSize, names[i - 1]);
  std::vector<TParamBox *> boxes{&ParamBox, &P2Box, &P3Box};
  if (FShowsP4)
    boxes.push_back(&P4Box);
  for (TParamBox *box : boxes) {
    PlaceBox(*box, AScale);
    if (!IsEditing())
      DrawBoxText(ACanvas, AScale, *box);
  }
  ACanvas.restore();
}

// --- Wind-turbine curves ---

double TGeCurve::Clamp(double ABound1, double ABound2, double AValue) { return ClampToRange(ABound1, ABound2, AValue); }

double TGeCurve::GetValue(double ALambda, double ATheta) const {
  const double lambda = Clamp(LambdaLow, LambdaHigh, ALambda), theta = Clamp(ThetaLow, ThetaHigh, ATheta);
  double cp = 0;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i)
      cp += Alpha[j][i] * std::pow(theta, i) * std::pow(lambda, j);
  return std::max(cp, CpLow);
}

double TGeCurve::GetThetaFromGeCurve(double ALambda, double ATarget) const {
  const double lambda = Clamp(LambdaLow, LambdaHigh, ALambda);
  return FindArgumentOfTarget([&](double theta) { return GetValue(lambda, theta); }, ThetaLow, ThetaHigh, ATarget);
}

TbGeCurve::TbGeCurve(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight) : Tb_1_1(AbCode, AOwner, AWidth, AHeight) {
  BodyText = QStringLiteral("GE Aero Curves");
  FrameAndCaption = false;
}

void TbGeCurve::WriteParametersAsText(QString &ALine) {
  Tb_1_1::WriteParametersAsText(ALine);
  AppendField(ALine, QStringLiteral("Needs work"));
}

void TbGeCurve::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_1::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale <= MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  DrawTextAt(ACanvas, AScale, (Width - TextWidth(ACanvas, BodyText, AScale)) / 2, (Height - TextHeight(ACanvas, AScale)) / 2,
             BodyText);
  ACanvas.restore();
}

bool TbGeCurve::CanAndHaveSetInput2() {
  const double theta = Curve.GetThetaFromGeCurve(Inputs[1].Value, Inputs[0].Value);
  if (theta >= 0) {
    Inputs[2].Value = theta;
    Inputs[2].Known = true;
    return true;
  }
  BloxTrace(QStringLiteral("GeCurve.GetThetaFromGeCurve(") + BloxTextNumber(Inputs[1].Value) + QLatin1Char(',') +
            BloxTextNumber(Inputs[0].Value) + QStringLiteral(") failed "));
  return false;
}

const std::array<QString, TbGeTurbineSpeed::CurveCount> &TbGeTurbineSpeed::CurveNames() {
  static const std::array<QString, CurveCount> names{
      QStringLiteral("GE Wind Speed to Turbine Speed"), QStringLiteral("GE Wind Speed to Power"),
      QStringLiteral("RE Wind Speed to Power"), QStringLiteral("GE 1.5 MW Wind Speed to Power"),
      QStringLiteral("GE 1.5 MW Wind Speed to Speed")};
  return names;
}

const std::vector<std::pair<double, double>> &TbGeTurbineSpeed::CurvePoints(int ASelector) {
  static const auto curves = LoadCurves();
  if (ASelector < 1 || ASelector > CurveCount)
    throw EBloxBlock(QStringLiteral("Unknown selector value(%1) in TbGeTurbineSpeed.GetInterpolatedYValue").arg(ASelector));
  return curves[size_t(ASelector - 1)];
}

TbGeTurbineSpeed::TbGeTurbineSpeed(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1(AbCode, AOwner, AWidth, AHeight) {
  LabelEdit().SetText(QStringLiteral("Wind Speed Conv."));
  Label = LabelEdit().Text();
}

double TbGeTurbineSpeed::GetInterpolatedYValue(double X) const {
  const std::vector<std::pair<double, double>> &points = CurvePoints(CurveSelector);
  if (X <= points.front().first)
    return points.front().second;
  if (X >= points.back().first)
    return points.back().second;
  const auto at = std::lower_bound(points.begin(), points.end(), X,
                                   [](const std::pair<double, double> &p, double x) { return p.first < x; });
  const auto &[x1, y1] = *(at - 1);
  const auto &[x2, y2] = *at;
  return y1 + (y2 - y1) * (X - x1) / (x2 - x1);
}

void TbGeTurbineSpeed::SetBlockCaption() {
  if (CurveSelector < 1 || CurveSelector > CurveCount)
    throw EBloxBlock(QStringLiteral("TbGeTurbineSpeed.SetBlockCaption: Invalid CurveSelector: %1").arg(CurveSelector));
  BodyText = CurveCaptions[CurveSelector - 1];
}

void TbGeTurbineSpeed::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  CurveSelector = ALine.GetIntField(11);
  SetBlockCaption();
}

void TbGeTurbineSpeed::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  AppendInt(ALine, CurveSelector);
}

void TbGeTurbineSpeed::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  ARec.AddR4(CurveSelector);
}

void TbGeTurbineSpeed::ReadBodyRecord(TRecObj &ARec) {
  Tb_1::ReadBodyRecord(ARec);
  CurveSelector = int(std::lround(GetR4(ARec)));
  SetBlockCaption();
}

void TbGeTurbineSpeed::EnableEditMode() {
  Editing = true;
  int selector = CurveSelector;
  QString label = LabelEdit().Text();
  if (BlockDialogs().ChooseConversionMethod(selector, label)) {
    CurveSelector = selector;
    LabelEdit().SetText(label);
    Label = label.left(MaxLabelLength);
    SetBlockCaption();
  }
  BlockDialogs().EditDialogClosed(*this, CurveSelector != NoCurve);
}
