#pragma once

#include <QTreeWidget>

#include <functional>

enum TSortType { stNone, stText };

// The report-style list of the suite: a click on a column header sorts by that column, a
// second click reverses the order, the header shows the direction, and the selection
// survives the re-sort.
class TqvListview : public QTreeWidget {
  Q_OBJECT
public:
  explicit TqvListview(QWidget *AParent = nullptr);

  int SortColumn() const { return FSortColumn; }
  // A column outside the list becomes column 0.
  void SetSortColumn(int AValue);
  bool SortAscending() const { return FSortAscending; }
  void SetSortAscending(bool AValue) { FSortAscending = AValue; }
  TSortType SortType() const { return FSortType; }
  void SetSortType(TSortType AType) { FSortType = AType; }
  // Compares two items for the re-sort (reading SortColumn and SortAscending); negative
  // when the first goes first.
  std::function<int(const QTreeWidgetItem &, const QTreeWidgetItem &)> OnCompare;

  // A click on the header of the column.
  void ColumnClick(int AColumn);

signals:
  void ColumnClicked(int AColumn);
  void BeginColumnResize(int AColumnIndex, int AColumnWidth);
  void EndColumnResize(int AColumnIndex, int AColumnWidth);
  void ColumnResize(int AColumnIndex, int AColumnWidth);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void Resort();
  void MarkSortColumn();

  int FSortColumn = -1;
  bool FSortAscending = true;
  TSortType FSortType = stNone;
  int FResizingColumn = -1;
  bool FHeaderPressed = false;
};
