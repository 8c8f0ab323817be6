#include "protection/models/core/MsNetDevice.h"

#include "foundation/KavroGlobal.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "protection/models/core/Curve.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/InfoBox.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetStage.h"

#include <QPainter>

#include <cmath>

namespace {

// Currents traced over the range: 1501, logarithmically spaced.
constexpr int MsTraceSteps = 1500;
// Two stages whose times differ by less than this (in decades) meet without a vertical step.
constexpr double MsStepThreshold = 0.05;
// A screen point this close below or above the last one in the same column adds nothing.
constexpr int MsScreenPointGap = 5;

int MsScreenPixel(double value, double scale, double offset) {
  return int(std::nearbyint(std::log10(value) * scale + offset));
}

} // namespace

void TMsNetDevice::FindFastestStage(bool includeDirectional, double current, double &time, int &stage) const {
  time = NoOperationTime;
  for (int i = 0; i < StageCount(); ++i) {
    const TMsNetStage *s = GetStage(i);
    if (!s->On() || (s->Directional && !includeDirectional))
      continue;
    if (const double t = s->GetOperatingTime(current); t < time) {
      time = t;
      stage = i;
    }
  }
}

// The fastest stage at each of 1501 currents across the range, with a vertical step where
// another stage takes over and, for interlocked stages, the stage that gave way cut off
// above the current where it did. Axis limits never asked for yet count as the device's own
// range, so the ends of the curve never run back.
void TMsNetDevice::BuildCharacteristic(const TMsPointCallback &callback) {
  FCharacteristic->Clear();
  if (!HasReferenceCurrent())
    return;
  for (int i = 0; i < StageCount(); ++i)
    GetStage(i)->CutOffCurrent = -1;
  const bool extendLines = ProgramSettings.ProtGraphExtendLines;
  double logCurrent = std::log10(FMinCurrent);
  const double step = (std::log10(FMaxCurrent) - logCurrent) / MsTraceSteps;
  int previous = 0;
  int s = 0;
  double t = NoOperationTime;
  double current = 0;
  for (int k = 0; k <= MsTraceSteps; ++k, logCurrent += step) {
    current = std::pow(10.0, logCurrent);
    FindFastestStage(true, current, t, s);
    if (t >= NoOperationTime)
      continue;
    const int count = FCharacteristic->Count();
    if (count == 0) {
      previous = s;
      if (extendLines)
        callback(s, current, NoOperationTime);
      else
        callback(s, current, std::max(t + (std::max(double(FKeptTimeMax), FMaxTime) - t) / 2, FMaxTime));
    }
    if (const int points = FCharacteristic->Count(); points > 0 && s != previous) {
      const TGraphPoint &last = FCharacteristic->Point(points - 1);
      if (std::abs(std::log10(t) - std::log10(last.Time)) > MsStepThreshold &&
          GetStage(s)->GetOperatingTime(last.Current) == NoOperationTime)
        callback(previous, current, GetStage(previous)->GetOperatingTime(current));
    } else if (FCharacteristic->Count() == 0) {
      TMsCurve *curve = GetStage(s)->GetCurve();
      if (curve && (curve->GetCurveType() == ctMultiPoint || curve->GetCurveType() == ctDefiniteTime)) {
        TMpCurveBlock block;
        curve->Curve().BuildPoints(block);
        if (block.Count > 0 && block.Y[0] > t)
          callback(s, current, block.Y[0]);
      }
    }
    if (StagesInterlocked && s != previous)
      GetStage(previous)->CutOffCurrent = current;
    callback(s, current, t);
    previous = s;
  }
  if (t < NoOperationTime) {
    if (extendLines)
      callback(s, NoOperationTime, t);
    else
      callback(s, current + (std::max(double(FKeptCurrentMax), FMaxCurrent) - current) / 2, t);
  }
}

void TMsNetDevice::AddCharacteristicPoint(int, double current, double time) {
  FCharacteristic->Points().AddPoint(current, time);
}

void TMsNetDevice::AddCharacteristicScreenPoint(int stage, double current, double time) {
  const int x = MsScreenPixel(current, FXScale, FXOffset);
  const int y = MsScreenPixel(time, FYScale, FYOffset);
  if (const int count = FCharacteristic->Count(); count > 0) {
    const TGraphPoint &last = FCharacteristic->Point(count - 1);
    if (last.X == x && std::abs(last.Y - y) < MsScreenPointGap)
      return;
  }
  const TMsNetStage *s = GetStage(stage);
  const TColor colour = DirectionalInBlack && s->Directional ? 0 : FColour;
  FCharacteristic->AddScreenPoint(x, y, current, time, colour, s->GetStageName().left(12));
}

void TMsNetDevice::CalculateCharacteristic() { CalculateCharacteristic2(); }

void TMsNetDevice::CalculateCharacteristic2() {
  UpdateStagePickups();
  BuildCharacteristic([this](int s, double i, double t) { AddCharacteristicPoint(s, i, t); });
}

void TMsNetDevice::CalculateScreenCharacteristic() {
  UpdateStagePickups();
  BuildCharacteristic([this](int s, double i, double t) { AddCharacteristicScreenPoint(s, i, t); });
}

void TMsNetDevice::DrawCharacteristic(QPainter &canvas, bool mono, double scale, const QRect &plot, double minCurrent,
                                      double maxCurrent, double minTime, double maxTime) {
  FDashLength = int(FDeviceNumber * scale * 2);
  FPlot = plot;
  if (StageCount() == 0 || !FVisible)
    return;
  const double left = plot.left(), right = plot.left() + plot.width();
  const double top = plot.top(), bottom = plot.top() + plot.height();
  FXScale = (right - left) / (std::log10(maxCurrent) - std::log10(minCurrent));
  FXOffset = right - std::log10(maxCurrent) * FXScale;
  FYScale = (top - bottom) / (std::log10(maxTime) - std::log10(minTime));
  FYOffset = top - std::log10(maxTime) * FYScale;
  BuildCharacteristic([this](int s, double i, double t) { AddCharacteristicScreenPoint(s, i, t); });
  canvas.save();
  canvas.setClipRect(plot);
  QPen pen(Qt::SolidLine);
  pen.setWidth(1);
  canvas.setPen(pen);
  if (FShowAllCurves)
    for (int i = 0; i < StageCount(); ++i)
      GetStage(i)->DrawCurves(canvas, FXScale, FXOffset, FYScale, FYOffset);
  pen.setWidth(int(std::nearbyint(LineWidth * scale)));
  canvas.setPen(pen);
  FCharacteristic->Draw(canvas, mono, FDashLength);
  canvas.restore();
}

float TMsNetDevice::GetCurrentAxisMax() {
  if (const double v = DecadeAbove(FMaxCurrent); v > FKeptCurrentMax)
    FKeptCurrentMax = float(v);
  return FKeptCurrentMax;
}

float TMsNetDevice::GetCurrentAxisMin() {
  if (const double v = DecadeBelow(FMinCurrent); v < FKeptCurrentMin)
    FKeptCurrentMin = float(v);
  return FKeptCurrentMin;
}

float TMsNetDevice::GetTimeAxisMax() {
  if (const double v = std::min(10000.0, DecadeAbove(FMaxTime)); v > FKeptTimeMax)
    FKeptTimeMax = float(v);
  return FKeptTimeMax;
}

float TMsNetDevice::GetTimeAxisMin() {
  if (const double v = std::max(0.01, DecadeBelow(FMinTime)); v < FKeptTimeMin)
    FKeptTimeMin = float(v);
  return FKeptTimeMin;
}

void TMsNetDevice::AddCharacteristicToSeries(const std::function<void(double, double)> &addXY) const {
  const int count = FCharacteristic->Count();
  if (!ProgramSettings.ProtGraphExtendLines) {
    for (int i = 0; i < count; ++i)
      addXY(FCharacteristic->Point(i).Current, FCharacteristic->Point(i).Time);
    return;
  }
  if (count == 0)
    return;
  addXY(FCharacteristic->Point(0).Current, FKeptTimeMax);
  for (int i = 1; i < count - 1; ++i)
    addXY(FCharacteristic->Point(i).Current, FCharacteristic->Point(i).Time);
  addXY(FKeptCurrentMax, FCharacteristic->Point(count - 1).Time);
}

bool TMsNetDevice::HitTest(int x, int y, float &current, float &time, QString &label) const {
  return FVisible && FCharacteristic->HitTest(x, y, current, time, label);
}

QPoint TMsNetDevice::GetLastPointScreenPos() const {
  const int count = FCharacteristic->Count();
  return count == 0 ? QPoint() : QPoint(FCharacteristic->Point(count - 1).X, FCharacteristic->Point(count - 1).Y);
}

QStringList TMsNetDevice::GetInfoText() {
  if (!FInfoBox->FullText)
    return {ElementName};
  QStringList lines{FTypeCaption + QStringLiteral(": ") + ElementName,
                    GetRatingCaption() + QLatin1Char(' ') + FormatRealTrimmed(3, FRating)};
  if (const auto *tripUnit = dynamic_cast<const TMsNetDevice_TripUnit *>(this); tripUnit && tripUnit->BCM() &&
                                                                               tripUnit->BCM()->HasValues())
    lines << tripUnit->BCM()->GetText();
  for (int i = 0; i < StageCount(); ++i)
    if (GetStage(i)->On())
      lines << GetStage(i)->GetSettingsSummary();
  lines << QStringLiteral("Offset: ") + FormatRealTrimmed(3, FOffset);
  return lines;
}

bool TMsNetDevice::IsLineEndOffCurve() const {
  const TpgLine &line = FInfoBox->Line;
  if (line.EndXValue <= 0 || line.EndYValue <= 0)
    return true;
  float current = 0, time = 0;
  QString label;
  return !HitTest(MsScreenPixel(line.EndXValue, FXScale, FXOffset), MsScreenPixel(line.EndYValue, FYScale, FYOffset),
                  current, time, label);
}

void TMsNetDevice::RepositionInfoLine(int start) {
  if (const TGraphPoint *p = FCharacteristic->Points().FindPointInRect(FPlot, start)) {
    FInfoBox->Line.SetEndXValue(p->Current);
    FInfoBox->Line.SetEndYValue(p->Time);
  }
}

// The line keeps to the same part of the curve while a setting moves it.
void TMsNetDevice::StageChanged() {
  const TpgLine &line = FInfoBox->Line;
  int index = 0;
  for (int i = 0; i < FCharacteristic->Count(); ++i)
    if (const TGraphPoint &p = FCharacteristic->Point(i); p.Current <= line.EndXValue && p.Time >= line.EndYValue) {
      index = i;
      break;
    }
  CalculateScreenCharacteristic();
  RepositionInfoLine(index + 1);
}
