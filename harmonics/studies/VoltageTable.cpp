#include "harmonics/studies/VoltageTable.h"

#include "office/MSWord.h"

#include "foundation/Utils.h"
#include "harmonics/core/HarmonicData.h"

#include <QLabel>

TVoltageTable::TVoltageTable(QWidget *parent, TInjectionControl *control, QLabel *harmonicLabel,
                             const TVoltageHeadings &headings, const QString &name)
    : TG54ResultTable(parent, control, harmonicLabel, 2) {
  setObjectName(name);
  const int columns = int(headings.size());
  setColumnCount(columns);
  setRowCount(Rows);
  for (int c = 0; c < columns; ++c) {
    SetCellText(c, 0, headings[size_t(c)].Row0);
    SetCellText(c, 1, headings[size_t(c)].Row1);
  }
  // The order and limit headings span both heading rows, each group's heading its three columns.
  setSpan(0, 0, 2, 1);
  setSpan(0, 1, 2, 1);
  for (int c = 2; c + 2 < columns; c += 3)
    setSpan(0, c, 1, 3);
  for (int r = 2; r < Rows; ++r) {
    SetCellText(0, r, r == 2 ? QStringLiteral("THD") : QString::number(r - 1));
    for (int c = 2; c < columns; ++c)
      SetCellText(c, r, QStringLiteral("0.00"));
  }
  setRowHeight(0, 30);
}

void TVoltageTable::SetGroupHeading(int col, const QString &text) { SetCellText(col, 0, text); }

TVoltageTableBox::TVoltageTableBox(QWidget *page, QLabel *harmonicLabel, TInjectionControl *control,
                                   const TVoltageHeadings &headings, const QString &title, const QString &tableName)
    : QWidget(page) {
  setObjectName(tableName + QStringLiteral("Box"));
  Table = new TVoltageTable(this, control, harmonicLabel, headings, tableName);
  Title = PlaceResultTable(*this, page, *Table, title);
}

void TVoltageTableBox::TakeMeasured(const THarmonicData_MV &data) {
  Measured[G54THDRecord] = {1, {data.Total(0), data.Total(1), data.Total(2)}};
  for (int i = 0; i < data.Count(); ++i)
    if (const auto m = G54OrderRecord(data.Harmonic(i)))
      Measured[size_t(*m)] = {float(data.Harmonic(i)), {data.Magnitude(i, 0), data.Magnitude(i, 1), data.Magnitude(i, 2)}};
}

QString FillKVHeading(const QString &heading, float kv) {
  QString text = heading;
  return text.replace(QStringLiteral("[%skV]"), QLatin1Char('[') + FloatToGeneral5(kv) + QStringLiteral("kV]"));
}

void PublishVoltageTableToWord(const TVoltageTable &grid, TMSWordTable &table, QProgressBar *bar) {
  table.InsertRows(4, grid.rowCount() - 3);
  table.FormatTopBorder(4, 7, 4, 0);
  grid.PublishRows(table, 4, 0, bar);
}
