#pragma once

#include "protection/models/charts/qvMPGraphBox.h"

class TTracePanel;

// The trace strip as the multi-point graph drives it: the graph registers its curves and
// starts the trace, the strip asks the graph for the traced curve's points and marks the
// point on it. Both stay their owners'; the tracer ties them together while it lives.
class TTracePanelGraphTracer : public TqvMPGraphTracer {
public:
  TTracePanelGraphTracer(TTracePanel &panel, TqvMPGraphBox &graph);
  ~TTracePanelGraphTracer() override;
  TTracePanelGraphTracer(const TTracePanelGraphTracer &) = delete;
  TTracePanelGraphTracer &operator=(const TTracePanelGraphTracer &) = delete;

  void ClearCurves() override;
  void AddCurve(const QString &name, TColor colour) override;
  void StartTrace() override;
  void HideTrace() override;
  void DrawCrossHair(QPainter &canvas) const override;

private:
  TTracePanel &FPanel;
  TqvMPGraphBox &FGraph;
};
