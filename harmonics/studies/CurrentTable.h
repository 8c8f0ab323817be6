#pragma once

#include "harmonics/studies/G54Assessment.h"
#include "harmonics/studies/G54ResultTable.h"
#include "harmonics/studies/G5_4_Global.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class TMSWordTable;

// The current assessment table: order, limit, the calculated current and a fourth column, the
// revised limit, that is shown before the current when the limits are scaled.
class TCurrentTable : public TG54ResultTable {
  Q_OBJECT
public:
  static constexpr int Rows = 50; // the heading and orders 2 to 50

  TCurrentTable(QWidget *parent, TInjectionControl *control, QLabel *harmonicLabel, const TCurrentHeadings &headings,
                const QString &name);
  // 3, or 4 with the revised column shown.
  int ColCount() const { return FRevisedShown ? 4 : 3; }
  int GetFlag(int row) const { return CellFlag(ColCount() - 1, row); }
  void SetFlag(int row, int flag) { SetCellFlag(ColCount() - 1, row, flag); }
  bool BoldRevised() const override { return ColCount() == 4; }
  // Puts the revised column between the limit and the current, or takes it away.
  void ShowRevisedColumn(bool on);
  bool RevisedShown() const { return FRevisedShown; }
  void SetHeadingHeights(int three, int four);
  // Into the Word table of the template (a heading row and one data row): a row per order,
  // the first under a double line, exceeded currents red.
  void PublishToWord(TMSWordTable &table, QProgressBar *bar) const;

private:
  void SwapColumns(int a, int b);
  bool FRevisedShown = false;
  int FHeight3 = 17, FHeight4 = 17;
};

// The panel of a current table with its title below it, the PCC connection and busbar voltage,
// and the calculated current of orders 2 to 50.
class TCurrentTableBox : public QWidget {
  Q_OBJECT
public:
  TCurrentTableBox(QWidget *page, QLabel *harmonicLabel, TInjectionControl *control, const TCurrentHeadings &headings,
                   const QString &title, const QString &tableName);
  TCurrentTable *Table = nullptr;
  QLabel *Title = nullptr;
  QString ConnectionName;
  float RatedKV = 0;
  TG54OrderValues Values{};
};
