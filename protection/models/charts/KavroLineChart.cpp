#include "protection/models/charts/KavroLineChart.h"

#include "components/foundation/ColourConversions.h"
#include "foundation/ProgramSettings.h"

TKavroLineSeries::TKavroLineSeries(TQelLineChart *chart) : TQelLineSeries(chart) {
  LinePen.setWidth(ProgramSettings.GraphLineWidth);
}

TKavroLineChart::TKavroLineChart(QWidget *owner) : TQelLineChart(owner) { Initialise(); }

TKavroLineSeries *TKavroLineChart::LineSeries() const {
  for (int i = 0; i < SeriesCount(); ++i)
    if (Series(i) == FSeries)
      return FSeries;
  return nullptr;
}

int TKavroLineChart::GetLineWidth() const { return ProgramSettings.GraphAxisWidth; }

QColor TKavroLineChart::GetBackgroundColour() const { return ColourToQColor(ProgramSettings.GraphBgColour); }

void TKavroLineChart::CreateSeries() {
  FSeries = AddSeries(std::make_unique<TKavroLineSeries>(this));
  FSeries->LinePen.setColor(ColourToQColor(ProgramSettings.GraphLineColours[0]));
}
