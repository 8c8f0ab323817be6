#include "protection/models/charts/MpGrid.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "protection/models/charts/MpChart.h"
#include "protection/models/charts/QelChart.h"
#include "protection/models/core/MpCurveData.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace {

constexpr int MpGridColumns = 3;
constexpr int MpGridXCol = 1;
constexpr int MpGridYCol = 2;
constexpr int MpGridRowHeight = 20;

} // namespace

TMpGrid::TMpGrid(QWidget *owner) : TqvGrid(owner) {
  FillOwner(this);
  SetColCount(MpGridColumns);
  SetRowCount(2);
  SetCellText(0, 0, QStringLiteral("No.   "));
  SetCellText(0, 1, QStringLiteral("1"));
  SetColInputFilter(0, ifAll);
  SetColInputFilter(MpGridXCol, ifPosFloat);
  SetColInputFilter(MpGridYCol, ifFloat);
  SetFixedCols(1);
  verticalHeader()->setDefaultSectionSize(ScaleToScreenDpi(MpGridRowHeight));
  MoveTo(1, 1);
}

void TMpGrid::SetChart(TMpChart *chart) {
  FChart = chart;
  SetCellText(MpGridXCol, 0, chart->ChartData().XAxis().Caption);
  SetCellText(MpGridYCol, 0, chart->ChartData().YAxis().Caption);
  FitColumnsToHeadings(MpGridYCol);
  StretchColumn(MpGridYCol);
  Fill();
}

int TMpGrid::StoredPoints() const { return FChart ? FChart->ChartData().GetCount() : 0; }

bool TMpGrid::BelowMaximum(int rows) const {
  const int maximum = FChart ? FChart->ChartData().MaxPoints() : TMpChartData::NoMaximumPoints;
  return maximum == TMpChartData::NoMaximumPoints || rows < maximum;
}

bool TMpGrid::AtMaximum() const { return !BelowMaximum(StoredPoints()); }

void TMpGrid::Fill() {
  if (!FChart)
    return;
  const TMpChartData &data = FChart->ChartData();
  const int points = data.GetCount();
  ClearAllRows();
  SetRowCount(AtMaximum() ? points + 1 : points + 2);
  for (int i = 0; i < points; ++i) {
    SetCellText(0, i + 1, QString::number(i + 1));
    SetCellText(MpGridXCol, i + 1, data.XText(i));
    SetCellText(MpGridYCol, i + 1, data.YText(i));
  }
  // The entry row below the points; at the maximum the last row is the last point.
  if (!AtMaximum()) {
    SetCellText(0, points + 1, QString::number(points + 1));
    ClearRow(points + 1);
  }
}

bool TMpGrid::SelectCell(int ACol, int ARow) {
  if (!TqvGrid::SelectCell(ACol, ARow))
    return false;
  const int current = Row();
  if (!FChart || current < 1)
    return true;
  if (IsRowEmpty(current) && current - 1 < StoredPoints()) {
    FChart->ChartData().DeletePoint(current - 1);
    FChart->Refresh();
    Fill();
    return true;
  }
  const int dataRows = RowCount() - 1;
  if (CountNonEmptyRows() == dataRows && BelowMaximum(dataRows)) {
    SetRowCount(RowCount() + 1);
    SetCellText(0, RowCount() - 1, QString::number(RowCount() - 1));
  }
  return ValidateRow(ARow);
}

bool TMpGrid::ValidateRow(int targetRow) {
  const int current = Row();
  if (!FChart || current < 1 || targetRow == current || IsRowEmpty(current))
    return true;
  if (current == RowCount() - 1 && BelowMaximum(current))
    return true;
  for (int col : {MpGridXCol, MpGridYCol}) {
    if (GetCellText(col, current).trimmed().isEmpty()) {
      ShowInfoMessage(QStringLiteral("Please specify value for ") + GetCellText(col, 0));
      setCurrentCell(current - 1, col);
      return false;
    }
  }
  TMpChartData &data = FChart->ChartData();
  const double x = GetCellFloat(MpGridXCol, current);
  const double y = GetCellFloat(MpGridYCol, current);
  const bool stored = current - 1 < data.GetCount();
  if (stored && !CellChanged(MpGridXCol, current) && !CellChanged(MpGridYCol, current))
    return true;
  // A refused point leaves the curve as it was, the edited point included.
  const std::unique_ptr<TMpChartData> saved = data.CreateSameClass();
  saved->Assign(data);
  try {
    if (stored)
      data.DeletePoint(current - 1);
    data.AddPoint(x, y);
  } catch (const EMpChartData &e) {
    data.Assign(*saved);
    ShowErrorMessage(e.Message());
    return false;
  }
  FChart->Refresh();
  Fill();
  return true;
}

bool TMpGrid::CellChanged(int col, int row) const {
  const TMpChartData &data = FChart->ChartData();
  const float point = float(col == MpGridXCol ? data.GetX(row - 1) : data.GetY(row - 1));
  return !FloatsEqual(float(GetCellFloat(col, row)), point, 0);
}

void TMpGrid::RestoreCell(int col, int row) {
  const TMpChartData &data = FChart->ChartData();
  SetCellText(col, row, col == MpGridXCol ? data.XText(row - 1) : data.YText(row - 1));
}

void TMpGrid::EscapeKey() {
  const int row = Row();
  const int col = Col();
  if (row < 1)
    return;
  if (row - 1 >= StoredPoints()) {
    if (!GetCellText(col, row).isEmpty()) {
      SetCellText(col, row, QString());
      return;
    }
    ClearRow(row);
    setCurrentCell(row - 1, 0);
    if (row == RowCount() - 2)
      SetRowCount(RowCount() - 1);
    return;
  }
  if (col >= MpGridXCol && CellChanged(col, row)) {
    RestoreCell(col, row);
    return;
  }
  RestoreCell(MpGridXCol, row);
  RestoreCell(MpGridYCol, row);
}

void TMpGrid::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && FChart) {
    EscapeKey();
    event->accept();
    return;
  }
  TqvGrid::keyPressEvent(event);
}
