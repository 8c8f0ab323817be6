#include "protection/models/core/MsNetStage.h"

#include "components/foundation/ColourConversions.h"
#include "foundation/KavroGlobal.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "network/core/SpecialLineDraw.h"
#include "office/foundation/DelimitedString.h"
#include "protection/models/core/Curve.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsSetting.h"

#include <QPainter>

#include <cmath>

namespace {

// 1e6 s is what every protection model reads as "does not operate".
constexpr double MsNoOperationTime = 1e6;

} // namespace

TMsCharacteristic::TMsCharacteristic()
    : FPoints(std::make_unique<TGraphPointColl>()), FDashes(std::make_unique<TSpecialLineDraw>()) {}

TMsCharacteristic::~TMsCharacteristic() = default;

int TMsCharacteristic::Count() const { return FPoints->Count(); }
const TGraphPoint &TMsCharacteristic::Point(int index) const { return *FPoints->GetPoint(index); }
void TMsCharacteristic::Clear() { FPoints->Clear(); }

void TMsCharacteristic::AddScreenPoint(int32_t x, int32_t y, double current, double time, int32_t colour,
                                       const QString &label) {
  TGraphPoint *p = FPoints->AddPoint(current, time);
  p->X = x;
  p->Y = y;
  p->Colour = colour;
  p->Name = label.left(12);
}

void TMsCharacteristic::LoadCurvePoints(const TMpCurveBlock &block) {
  FPoints->Clear();
  const int count = std::clamp(int(block.Count), 0, MpMaxPoints);
  for (int i = 0; i < count; ++i)
    FPoints->AddPoint(block.X[i], block.Y[i]);
}

void TMsCharacteristic::ScaleToScreen(double xScale, double xOffset, double yScale, double yOffset) {
  for (int i = 0; i < FPoints->Count(); ++i) {
    TGraphPoint *p = FPoints->GetPoint(i);
    p->X = int32_t(std::lround(xScale * std::log10(p->Current) + xOffset));
    p->Y = int32_t(std::lround(yScale * std::log10(p->Time) + yOffset));
  }
}

void TMsCharacteristic::Draw(QPainter &canvas, bool mono, int dashLength) const {
  const int count = FPoints->Count();
  if (count == 0)
    return;
  if (mono && ProgramSettings.MonoLineStyle == 0) {
    FDashes->BeginDashedLine(&canvas, dashLength, Qt::black);
    for (int k = 1; k < count; ++k) {
      const TGraphPoint *a = FPoints->GetPoint(k - 1);
      const TGraphPoint *b = FPoints->GetPoint(k);
      FDashes->DrawDashedLine(a->X, a->Y, b->X, b->Y);
    }
    return;
  }
  QPen pen = canvas.pen();
  QPoint at(FPoints->GetPoint(0)->X, FPoints->GetPoint(0)->Y);
  for (int k = 1; k < count; ++k) {
    const TGraphPoint *p = FPoints->GetPoint(k);
    pen.setColor(ColourToQColor(mono ? ColourToGrey(p->Colour) : p->Colour));
    canvas.setPen(pen);
    const QPoint next(p->X, p->Y);
    canvas.drawLine(at, next);
    at = next;
  }
}

bool TMsCharacteristic::HitTest(int32_t x, int32_t y, float &current, float &time, QString &label) const {
  const int count = FPoints->Count();
  if (count < 2 || x < FPoints->GetPoint(0)->X || x > FPoints->GetPoint(count - 1)->X)
    return false;
  for (int k = 1; k < count; ++k) {
    const TGraphPoint *a = FPoints->GetPoint(k - 1);
    const TGraphPoint *b = FPoints->GetPoint(k);
    if (!PointNearSegment(QPoint(x, y), QPoint(a->X, a->Y), QPoint(b->X, b->Y)))
      continue;
    label = b->Name;
    // The point's value follows the segment on the logarithmic scales, computed in single
    // precision as the graph always has.
    const auto along = [](double va, double vb, int pa, int pb, int at) -> float {
      const float slope = float((std::log10(va) - std::log10(vb)) / double(pa - pb));
      const float intercept = float(std::log10(va) - double(slope) * pa);
      return float(std::pow(10.0, double(slope) * at + double(intercept)));
    };
    current = a->X == b->X ? float(a->Current) : along(a->Current, b->Current, a->X, b->X, x);
    time = a->Y == b->Y ? float(a->Time) : along(a->Time, b->Time, a->Y, b->Y, y);
    return true;
  }
  return false;
}

QString TMsCharacteristic::GetPointsText() const {
  QString text;
  const QChar separator = ListSeparator();
  for (int i = 0; i < FPoints->Count(); ++i) {
    const TGraphPoint *p = FPoints->GetPoint(i);
    text += FloatToGeneral5(p->Current) + separator + FloatToGeneral5(p->Time) + QStringLiteral("\r\n");
  }
  return text;
}

TMsNetStage::TMsNetStage(TMsStage *libraryStage)
    : FCurvePoints(std::make_unique<TMsCharacteristic>()), FLibraryStage(libraryStage) {
  if (!FLibraryStage)
    return;
  if (FLibraryStage->HasMinOperatingTime()) {
    FMinTimeLine = std::make_unique<TMsCharacteristic>();
    const double t = FLibraryStage->MinOperatingTime();
    FMinTimeLine->Points().AddPoint(0.1, t);
    FMinTimeLine->Points().AddPoint(1000000, t);
  }
  if (FLibraryStage->HasCurrentLimit())
    FCurrentLimitLine = std::make_unique<TMsCharacteristic>();
}

TMsNetStage::~TMsNetStage() = default;

void TMsNetStage::Changed() {
  if (OnChange)
    OnChange(*this);
}

void TMsNetStage::SetCs(float value) {
  if (value <= 0)
    throw EMsNetStage(QStringLiteral("TMsNetStage.SetCs: Current setting must be greater than zero."));
  if (FloatsEqual(value, FCs, 0))
    return;
  FCs = value;
  Changed();
}

void TMsNetStage::SetTs(float value) {
  if (FloatsEqual(value, FTs, 0))
    return;
  TCurve *curve = SelectedCurveObject();
  if (curve && curve->TypeCode() == ctInstantaneous)
    FTs = static_cast<TCurve_Instantaneous *>(curve)->OperateTime();
  else
    FTs = value;
  Changed();
}

void TMsNetStage::SetOn(bool on) {
  if (on == FOn)
    return;
  FOn = on;
  Changed();
}

void TMsNetStage::SetCurveIndex(int index) {
  if (index == FCurveIndex)
    return;
  if (FLibraryStage && !FLibraryStage->IsValidCurveIndex(index))
    throw EMsNetStage(QStringLiteral("The curve you had selected for the stage named ") + FLibraryStage->Name +
                      QStringLiteral(" is no longer available. You can correct this issue by editing the") +
                      QStringLiteral(" device and reselecting the library key."));
  FCurveIndex = index;
  Changed();
}

void TMsNetStage::SetGradientOn(bool on) {
  FGradientOn = on;
  Changed();
}

TMsCurve *TMsNetStage::GetCurve() const {
  if (!FLibraryStage || !FLibraryStage->IsValidCurveIndex(FCurveIndex))
    return nullptr;
  return FLibraryStage->GetCurve(FCurveIndex);
}

TCurve *TMsNetStage::SelectedCurveObject() const {
  TMsCurve *curve = GetCurve();
  return curve ? &curve->Curve() : nullptr;
}

QString TMsNetStage::GetCurveName() const {
  TMsCurve *curve = GetCurve();
  return curve ? curve->Name : QString();
}

QString TMsNetStage::GetStageName() const { return FLibraryStage ? FLibraryStage->Name : QString(); }

bool TMsNetStage::IsGradientCurve() const {
  TCurve *curve = SelectedCurveObject();
  return curve && dynamic_cast<TCurve_DTGradient *>(curve) != nullptr;
}

bool TMsNetStage::IsGradientSwitchable() const {
  return IsGradientCurve() && static_cast<TCurve_DTGradient *>(SelectedCurveObject())->GradientCanBeDisabled();
}

QString TMsNetStage::GetGradientLabel() const {
  return IsGradientCurve() ? static_cast<TCurve_DTGradient *>(SelectedCurveObject())->GradientLabel() : QString();
}

QString TMsNetStage::GetCsText() const {
  if (!FOn)
    return QStringLiteral("-");
  TMsCurve *curve = GetCurve();
  if (curve && curve->CurrentSetting().GetIncludeInSchedule())
    return curve->CurrentSetting().DescribeValue(FCs);
  return {};
}

QString TMsNetStage::GetTsText() const {
  if (!FOn)
    return QStringLiteral("-");
  TMsCurve *curve = GetCurve();
  if (curve && curve->GetCurveType() != ctInstantaneous && curve->TimeSetting().GetIncludeInSchedule() &&
      !FLibraryStage->IsPickupMultiplier())
    return curve->TimeSetting().DescribeValue(FTs);
  return {};
}

QString TMsNetStage::GetGradientText() const {
  if (!IsGradientSwitchable())
    return {};
  return QStringLiteral(", ") + GetGradientLabel() + QLatin1Char(' ') +
         (FGradientOn ? QStringLiteral("On") : QStringLiteral("Off"));
}

// The parts that have text, in order, one separator between each: a switchable gradient is
// named whether or not the time setting is listed.
QString TMsNetStage::GetSettingsSummary() const {
  QStringList parts{GetCsText(), GetTsText(), GetGradientText().mid(2)};
  if (FOn && FLibraryStage && FLibraryStage->Curves().Count() > 1)
    parts << QStringLiteral("Curve: ") + GetCurveName();
  parts.removeAll(QString());
  return parts.join(QStringLiteral(", "));
}

double TMsNetStage::GetOperatingTime(double current) const {
  if (CutOffCurrent > -1 && current > CutOffCurrent)
    return MsNoOperationTime;
  TCurve *curve = SelectedCurveObject();
  if (!curve)
    return MsNoOperationTime;
  const double t = curve->OpTime(current);
  if (!FLibraryStage->HasMinOperatingTime())
    return t;
  const double minimum = FLibraryStage->MinOperatingTime();
  if (FLibraryStage->HasCurrentLimit() && current > FCurrentLimit)
    return minimum;
  return std::max(t, minimum);
}

void TMsNetStage::SetPickupBase(double pickupBase, double referenceCurrent) {
  if (TMsCurve *msCurve = GetCurve()) {
    TCurve &curve = msCurve->Curve();
    curve.SetPs(FCs);
    curve.SetCs(float(FCs * pickupBase));
    curve.SetTimeMultiplier(FTs);
    msCurve->CurrentSetting().SetBaseValue(float(pickupBase / referenceCurrent));
    if (IsGradientSwitchable())
      static_cast<TCurve_DTGradient &>(curve).SetGradientOn(FGradientOn);
  }
  FReferenceCurrent = referenceCurrent;
  UpdateCurrentLimit();
}

void TMsNetStage::SetCurrentLimitFactor(float factor) {
  FCurrentLimitFactor = factor;
  UpdateCurrentLimit();
}

void TMsNetStage::UpdateCurrentLimit() {
  if (!FLibraryStage)
    return;
  FCurrentLimit = float(double(FLibraryStage->CurrentLimit()) * FCurrentLimitFactor * FReferenceCurrent);
  if (FLibraryStage->HasCurrentLimit() && FCurrentLimitLine) {
    FCurrentLimitLine->Clear();
    FCurrentLimitLine->Points().AddPoint(FCurrentLimit, 100000);
    FCurrentLimitLine->Points().AddPoint(FCurrentLimit, 0.001);
  }
}

void TMsNetStage::RebuildCurvePoints() {
  TCurve *curve = SelectedCurveObject();
  if (!curve)
    return;
  TMpCurveBlock block;
  curve->BuildPoints(block);
  FCurvePoints->LoadCurvePoints(block);
}

void TMsNetStage::DrawCurves(QPainter &canvas, double xScale, double xOffset, double yScale, double yOffset) {
  for (TMsCharacteristic *line : {FCurvePoints.get(), FMinTimeLine.get(), FCurrentLimitLine.get()}) {
    if (!line)
      continue;
    line->ScaleToScreen(xScale, xOffset, yScale, yOffset);
    line->Draw(canvas, false, 0);
  }
}

// A source whose current setting was never set gives a copy without one, as it is.
void TMsNetStage::Assign(TMsNetStage &source) {
  OnChange = nullptr;
  if (source.FCs > 0)
    SetCs(source.FCs);
  else
    FCs = source.FCs;
  SetTs(source.FTs);
  Directional = source.Directional;
  CanBeDisabled = source.CanBeDisabled;
  SetOn(source.FOn);
  SetGradientOn(source.FGradientOn);
  SetCurveIndex(source.FCurveIndex);
  OnChange = source.OnChange;
}
