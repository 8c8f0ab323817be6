#include "protection/models/TracePanelGraphTracer.h"

#include "protection/models/TracePanel.h"

TTracePanelGraphTracer::TTracePanelGraphTracer(TTracePanel &panel, TqvMPGraphBox &graph)
    : FPanel(panel), FGraph(graph) {
  FPanel.OnNeedData = [this](TTracePanel *, int curve, QRect &plot, TGraphPointColl &points) {
    FGraph.TraceNeedData(curve, plot, points);
  };
  FGraph.SetTracer(this);
}

TTracePanelGraphTracer::~TTracePanelGraphTracer() {
  FGraph.SetTracer(nullptr);
  FPanel.OnNeedData = nullptr;
}

void TTracePanelGraphTracer::ClearCurves() { FPanel.ClearCurves(); }

void TTracePanelGraphTracer::AddCurve(const QString &name, TColor colour) { FPanel.AddCurve(name, colour); }

void TTracePanelGraphTracer::StartTrace() { FPanel.StartTrace(); }

void TTracePanelGraphTracer::HideTrace() { FPanel.HideTrace(); }

void TTracePanelGraphTracer::DrawCrossHair(QPainter &canvas) const { FPanel.DrawCrossHair(canvas); }
