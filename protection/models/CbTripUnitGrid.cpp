#include "protection/models/CbTripUnitGrid.h"

#include "foundation/Utils.h"
#include "protection/models/core/CbLibData.h"

#include <QHeaderView>

TCbTripUnitGrid::TCbTripUnitGrid(QWidget *AParent) : TqvGrid(AParent) {
  SetColCount(2);
  SetRowCount(2);
  SetFixedCols(0);
  SetCentreHeadings(true);
  SetEditable(false);
  SetCellText(0, 0, QStringLiteral("Name"));
  SetCellText(1, 0, QStringLiteral("Description"));
  verticalHeader()->setDefaultSectionSize(ScaleToScreenDpi(17));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setColumnWidth(0, GetDefaultColWidth());
  horizontalHeader()->setStretchLastSection(true);
  OnHintRequired = [this](int, int ARow, QString &AHint) { AHint = GetRowHint(ARow); };
}

void TCbTripUnitGrid::Fill() {
  ClearAllRows();
  if (!FTripUnits)
    return;
  SetRowCount(FTripUnits->Count() + 2);
  for (int i = 0; i < FTripUnits->Count(); ++i) {
    SetCellText(0, i + 1, FTripUnits->GetItem(i)->Name());
    SetCellText(1, i + 1, FTripUnits->GetItem(i)->Description());
  }
}
