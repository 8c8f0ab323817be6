#include "protection/models/charts/MsNetGraphDevice.h"

#include "protection/models/core/MsNetDevice.h"

int TMsNetGraphDevice::StageCount() const { return FDevice.StageCount(); }

void TMsNetGraphDevice::UpdateStagePickups() { FDevice.UpdateStagePickups(); }

double TMsNetGraphDevice::GetCurrentAxisMin() const { return FDevice.GetCurrentAxisMin(); }

double TMsNetGraphDevice::GetCurrentAxisMax() const { return FDevice.GetCurrentAxisMax(); }

double TMsNetGraphDevice::GetTimeAxisMin() const { return FDevice.GetTimeAxisMin(); }

double TMsNetGraphDevice::GetTimeAxisMax() const { return FDevice.GetTimeAxisMax(); }

void TMsNetGraphDevice::DrawCharacteristic(QPainter &canvas, const QRect &plot, double maxTime, double minTime,
                                           double maxCurrent, double minCurrent) {
  FDevice.DrawCharacteristic(canvas, false, 1, plot, minCurrent, maxCurrent, minTime, maxTime);
}

bool TMsNetGraphDevice::HitTest(int x, int y, float &current, float &time, QString &stageName) {
  return FDevice.HitTest(x, y, current, time, stageName);
}

const TMsCharacteristic &TMsNetGraphDevice::Characteristic() const { return FDevice.Characteristic(); }
