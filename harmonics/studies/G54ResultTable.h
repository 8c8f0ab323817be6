#pragma once

#include <QTableWidget>

#include <map>
#include <utility>

class QLabel;
class TInjectionControl;
class TMSWordTable;
class QProgressBar;

// Lays out a table's box: the table over its bold title, the box filling its page. The title.
QLabel *PlaceResultTable(QWidget &box, QWidget *page, QWidget &table, const QString &title);

// What the G5/4 current and voltage tables share: heading rows at the top, data rows of one
// harmonic order each, a flag per judged cell (0 within, 1 exceeded, 2 above the limit but
// within the revised one) drawn red or bold, and the arrow keys and clicks that step the
// diagram's harmonic order.
class TG54ResultTable : public QTableWidget {
  Q_OBJECT
public:
  TG54ResultTable(QWidget *parent, TInjectionControl *control, QLabel *harmonicLabel, int headingRows);

  int HeadingRows() const { return FHeadingRows; }
  // The first data row that steps the harmonic order: the THD row of a voltage table does not.
  virtual int FirstSteppingRow() const { return FHeadingRows; }
  QString CellText(int col, int row) const;
  void SetCellText(int col, int row, const QString &text);
  // The flag of a cell (column, row); 0 where none was set.
  int CellFlag(int col, int row) const;
  void SetCellFlag(int col, int row, int flag);
  // Whether a flag of 2 is drawn bold.
  virtual bool BoldRevised() const { return false; }
  // The row whose first cell reads the order (1 the "THD" row); -1 when none.
  int FindOrderRow(double order) const;
  // Copies the data rows into the Word table from its row wordFirst on, flagged cells red.
  void PublishRows(TMSWordTable &table, int wordFirst, int firstCol, QProgressBar *bar) const;
  // Called when the user clicks a data row: the harmonic shown follows it.
  void RowClicked(int row);

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  TInjectionControl *FControl;
  QLabel *FHarmonicLabel;
  int FHeadingRows;
  std::map<std::pair<int, int>, int> FFlags;
};
