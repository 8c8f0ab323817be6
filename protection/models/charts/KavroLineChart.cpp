#include "protection/models/charts/KavroLineChart.h"

#include "components/foundation/ColourConversions.h"
#include "foundation/ProgramSettings.h"

TKavroLineSeries::TKavroLineSeries(TQelLineChart *chart) : TQelLineSeries(chart) {
  LinePen.setWidth(ProgramSettings.GraphLineWidth);
}

TKavroLineChart::TKavroLineChart(QWidget *owner) : TQelLineChart(owner) { Initialise(); }

int TKavroLineChart::GetLineWidth() const { return ProgramSettings.GraphAxisWidth; }

QColor TKavroLineChart::GetBackgroundColour() const { return ColourToQColor(ProgramSettings.GraphBgColour); }

void TKavroLineChart::CreateSeries() {
  FSeries = AddSeries(std::make_unique<TKavroLineSeries>(this));
  FSeries->LinePen.setColor(ColourToQColor(ProgramSettings.GraphLineColours[0]));
}
