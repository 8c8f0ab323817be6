#pragma once

#include "components/qvGrid.h"

class TCbTripUnitColl;

// The trip-unit combinations a breaker can be fitted with, name and description, one row each
// and an empty row below; read only, whole rows selected, each row's hint its description.
class TCbTripUnitGrid : public TqvGrid {
  Q_OBJECT
public:
  explicit TCbTripUnitGrid(QWidget *AParent);
  void SetTripUnits(const TCbTripUnitColl *ATripUnits) { FTripUnits = ATripUnits; }
  void Fill();
  QString GetRowHint(int ARow) const { return GetCellText(1, ARow); }

private:
  const TCbTripUnitColl *FTripUnits = nullptr;
};
