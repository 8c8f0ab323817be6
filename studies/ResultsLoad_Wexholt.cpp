#include "studies/ResultsLoad_Wexholt.h"

#include "foundation/ElementTypes.h"

namespace {

// The real column of each busbar item, items 1 to 19.
constexpr int BusbarItemColumns[] = {1, 14, 15, 16, 17, 18, 19, 21, 20, 25, 2, 3, 4, 5, 6, 7, 8, 9, 13};

} // namespace

void TResultsLoad_Wexholt::LoadBusbarResults(const TResultRowFields &row) {
  if (!KindSelected(tcBusbar))
    return;
  FLines.clear();
  int item = 0;
  for (const int column : BusbarItemColumns)
    AddResultReal(tcBusbar, ++item, row.Real(column), ResultValueMarker);
  SendLabel(tcBusbar, row.SeqNo(), 0);
}
