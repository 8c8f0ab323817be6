#pragma once

#include "components/qvGrid.h"

class TMpChart;

// The editable grid of a multi-point curve's points: one row per point (number, x, y) and,
// below them while the curve can take more, an entry row for a new point. Leaving a row
// stores its point in the chart's data (a refusal keeps the old point and the row); leaving
// a stored point's emptied row deletes the point.
class TMpGrid : public TqvGrid {
  Q_OBJECT
public:
  explicit TMpGrid(QWidget *owner);
  void SetChart(TMpChart *chart);
  TMpChart *Chart() const { return FChart; }
  void Fill();
  // Whether the current row is accepted.
  bool Validate() { return ValidateRow(-1); }
  bool SelectCell(int ACol, int ARow) override;

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  bool AtMaximum() const;
  bool BelowMaximum(int rows) const;
  int StoredPoints() const;
  bool ValidateRow(int targetRow);
  bool CellChanged(int col, int row) const;
  void RestoreCell(int col, int row);
  void EscapeKey();

  TMpChart *FChart = nullptr;
};
