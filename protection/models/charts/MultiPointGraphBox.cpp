#include "protection/models/charts/MultiPointGraphBox.h"

#include "components/foundation/ColourConversions.h"
#include "foundation/ProgramSettings.h"
#include "platform/charts/ChartAxis.h"
#include "protection/models/charts/CharacteristicCharts.h"
#include "protection/models/charts/KavroLineChart.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/WithstandCurve.h"

#include <algorithm>

namespace {

// The decades shown while no attached characteristic has data.
constexpr double GraphBoxMinCurrent = 1, GraphBoxMaxCurrent = 100000;
constexpr double GraphBoxMinTime = 0.01, GraphBoxMaxTime = 1000;

} // namespace

TMultiPointGraphBox::TMultiPointGraphBox(QWidget *panel) : TQelLineChart(panel) {
  Initialise();
  BottomAxis().Title = QStringLiteral("Current (A)");
  LeftAxis().Title = QStringLiteral("Time (s)");
  BottomAxis().SetMinMax(GraphBoxMinCurrent, GraphBoxMaxCurrent);
  LeftAxis().SetMinMax(GraphBoxMinTime, GraphBoxMaxTime);
  BottomAxis().SetLogarithmic(true);
  LeftAxis().SetLogarithmic(true);
}

TMultiPointGraphBox::~TMultiPointGraphBox() = default;

int TMultiPointGraphBox::GetLineWidth() const { return ProgramSettings.GraphAxisWidth; }

QColor TMultiPointGraphBox::GetBackgroundColour() const { return ColourToQColor(ProgramSettings.GraphBgColour); }

void TMultiPointGraphBox::AttachCurve(TWithstandCurve *curve) {
  if (!curve || std::find(FCurves.begin(), FCurves.end(), curve) != FCurves.end())
    return;
  FCurves.push_back(curve);
  RefreshCurves();
}

void TMultiPointGraphBox::DetachCurve(TWithstandCurve *curve) {
  const auto at = std::find(FCurves.begin(), FCurves.end(), curve);
  if (at == FCurves.end())
    return;
  FCurves.erase(at);
  RefreshCurves();
}

void TMultiPointGraphBox::FitAxes() {
  double minCurrent = 0, maxCurrent = 0, minTime = 0, maxTime = 0;
  bool any = false;
  for (const TWithstandCurve *curve : FCurves) {
    if (!curve->Defined)
      continue;
    minCurrent = any ? std::min(minCurrent, curve->MinCurrent()) : curve->MinCurrent();
    maxCurrent = any ? std::max(maxCurrent, curve->MaxCurrent()) : curve->MaxCurrent();
    minTime = any ? std::min(minTime, curve->MinTime()) : curve->MinTime();
    maxTime = any ? std::max(maxTime, curve->MaxTime()) : curve->MaxTime();
    any = true;
  }
  if (!any) {
    minCurrent = GraphBoxMinCurrent;
    maxCurrent = GraphBoxMaxCurrent;
    minTime = GraphBoxMinTime;
    maxTime = GraphBoxMaxTime;
  }
  BottomAxis().SetMinMax(minCurrent, maxCurrent);
  LeftAxis().SetMinMax(minTime, maxTime);
}

void TMultiPointGraphBox::RefreshCurves() {
  // The trace walks a series by index: it would outlive the series about to be rebuilt.
  if (TraceOn())
    StopTrace();
  RemoveAllSeries();
  FitAxes();
  // The characteristic builds its points against a plot; only their values reach the series,
  // so any plot of some size serves before the graph was first drawn.
  const QRect plot = ChartRect().isEmpty() ? QRect(0, 0, 100, 100) : ChartRect();
  for (TWithstandCurve *curve : FCurves) {
    auto *series = AddSeries(std::make_unique<TKavroLineSeries>(this));
    series->Title = curve->Name;
    series->LinePen.setColor(ColourToQColor(curve->Colour));
    series->Visible = curve->Shown;
    if (!curve->Defined)
      continue;
    curve->SetPlot(plot, curve->MinCurrent(), curve->MaxCurrent(), curve->MinTime(), curve->MaxTime());
    curve->BuildPoints();
    FillCharacteristicSeries(curve->Characteristic(), *series);
  }
  update();
}
