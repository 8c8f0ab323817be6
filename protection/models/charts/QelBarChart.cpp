#include "protection/models/charts/QelBarChart.h"

#include "components/foundation/ColourConversions.h"
#include "foundation/ProgramSettings.h"
#include "platform/charts/ChartSeries.h"

TQelBarChart::TQelBarChart(QWidget *owner) : TQelChart(owner) {
  FBars = AddSeries(std::make_unique<TBarSeries>(this));
  FBars->BarWidth = 3;
}

void TQelBarChart::Initialise() {
  TQelChart::Initialise();
  FBars->BarColour = GetBarColour();
  FBars->LinePen.setColor(FBars->BarColour);
}

void TQelBarChart::BarClickHint(int index) { ShowPointHint(*FBars, index); }

void TQelBarChart::SeriesClick(TLineSeries &series, int index) {
  if (&series == FBars)
    BarClickHint(index);
}

int TKavroBarChart::GetLineWidth() const { return ProgramSettings.GraphAxisWidth; }

QColor TKavroBarChart::GetBackgroundColour() const { return ColourToQColor(ProgramSettings.GraphBgColour); }

QColor TKavroBarChart::GetBarColour() const { return ColourToQColor(ProgramSettings.GraphBarColours[0]); }
