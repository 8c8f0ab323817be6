#pragma once

class QTableWidget;
class TTransientChangeRec;

// The grid of a transient study's change events, as the study window shows it.

// The headings of the change event grid in row 0 and its column widths.
void SetupChangeEventGrid(QTableWidget *grid);
// One event in a row of the grid: its number, time, element kind, element name and text.
void FillChangeEventRow(QTableWidget *grid, int row, int number, const TTransientChangeRec &event);
