#pragma once

class QProgressBar;
class TMSWordTable;

#include "harmonics/studies/G54Assessment.h"
#include "harmonics/studies/G54ResultTable.h"
#include "harmonics/studies/G5_4_Global.h"

#include <QWidget>

class QLabel;
class THarmonicData_MV;

// A voltage distortion table: order and limit, then two or three groups of the phases L1 to
// L3 under headings that span their group; the THD row first, then orders 2 to 50.
class TVoltageTable : public TG54ResultTable {
  Q_OBJECT
public:
  static constexpr int Rows = 52; // two heading rows, the THD and orders 2 to 50

  TVoltageTable(QWidget *parent, TInjectionControl *control, QLabel *harmonicLabel, const TVoltageHeadings &headings,
                const QString &name);
  int FirstSteppingRow() const override { return 3; }
  int GetFlag(int col, int row) const { return CellFlag(col, row); }
  void SetFlag(int col, int row, int flag) { SetCellFlag(col, row, flag); }
  // The group heading over column col (2, 5 or 8).
  void SetGroupHeading(int col, const QString &text);
};

// The panel of a voltage table with its title, the busbar it is for, and the measured,
// calculated and total distortion (%).
class TVoltageTableBox : public QWidget {
  Q_OBJECT
public:
  TVoltageTableBox(QWidget *page, QLabel *harmonicLabel, TInjectionControl *control, const TVoltageHeadings &headings,
                   const QString &title, const QString &tableName);
  TVoltageTable *Table = nullptr;
  QLabel *Title = nullptr;
  QString BusbarName;
  float RatedKV = 0;
  TG54PhaseArray Measured = NewG54PhaseArray();
  TG54PhaseArray Calculated = NewG54PhaseArray();
  TG54PhaseArray Total = NewG54PhaseArray();
  // The measured array from a key's data: its THD in record 1, each harmonic in its record.
  void TakeMeasured(const THarmonicData_MV &data);
};

// Fills "[%skV]" of a heading with the kV in general format, keeping "(%)".
QString FillKVHeading(const QString &heading, float kv);

// Into the Word table of the template (three heading rows and one data row): a row per order
// from the THD on, the first under a double line, exceeded values of the last three columns red.
void PublishVoltageTableToWord(const TVoltageTable &grid, TMSWordTable &table, QProgressBar *bar);
