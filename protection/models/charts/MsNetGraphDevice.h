#pragma once

#include "protection/models/charts/qvMPGraphBox.h"

class TMsNetDevice;

// A multi-stage device placed in a network, as the multi-point graph shows it. The device
// stays its owner's.
class TMsNetGraphDevice : public TqvMPGraphDevice {
public:
  explicit TMsNetGraphDevice(TMsNetDevice &device) : FDevice(device) {}

  int StageCount() const override;
  void UpdateStagePickups() override;
  // The device widens its kept limits as it is asked, so the axes never shrink under a
  // setting change.
  double GetCurrentAxisMin() const override;
  double GetCurrentAxisMax() const override;
  double GetTimeAxisMin() const override;
  double GetTimeAxisMax() const override;
  void DrawCharacteristic(QPainter &canvas, const QRect &plot, double maxTime, double minTime, double maxCurrent,
                          double minCurrent) override;
  bool HitTest(int x, int y, float &current, float &time, QString &stageName) override;
  const TMsCharacteristic &Characteristic() const override;

private:
  TMsNetDevice &FDevice;
};
