#pragma once

#include "protection/models/charts/QelLineChart.h"

#include <vector>

class TWithstandCurve;

// A graph of time ("Time (s)", upward) against current ("Current (A)", across) on logarithmic
// axes that draws the withstand characteristics attached to it, one line each in the
// characteristic's colour. The characteristics stay their owners': an owner detaches its
// characteristic before freeing it.
class TMultiPointGraphBox : public TQelLineChart {
public:
  explicit TMultiPointGraphBox(QWidget *panel);
  ~TMultiPointGraphBox() override;

  // Attaching a characteristic twice lists it once.
  void AttachCurve(TWithstandCurve *curve);
  void DetachCurve(TWithstandCurve *curve);
  int CurveCount() const { return int(FCurves.size()); }
  TWithstandCurve *Curve(int index) const { return FCurves.at(size_t(index)); }
  // Rebuilds the lines and the axes from the characteristics' present data; owners call it
  // after changing a characteristic.
  void RefreshCurves();

protected:
  int GetLineWidth() const override;
  QColor GetBackgroundColour() const override;
  void CreateSeries() override {}

private:
  void FitAxes();

  std::vector<TWithstandCurve *> FCurves;
};
