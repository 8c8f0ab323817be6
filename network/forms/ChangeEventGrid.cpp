#include "network/forms/ChangeEventGrid.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "transient/core/TransientChangeRec.h"

#include <QFontMetrics>
#include <QTableWidget>

#include <algorithm>
#include <iterator>

void SetupChangeEventGrid(QTableWidget *grid) {
  constexpr int Columns = 5;
  constexpr int Margin = 6;
  static const int Headings[Columns] = {39, 40, 44, 42, 43};
  static const char *const WidthTexts[] = {"XXXXX", "XXXXXXXXXXXXXXXX", "XXXXXXXXXXXX"};
  grid->setColumnCount(std::max(grid->columnCount(), Columns));
  grid->setRowCount(std::max(grid->rowCount(), 1));
  for (int c = 0; c < Columns; ++c)
    grid->setItem(0, c, new QTableWidgetItem(GetMessageText(5, 8027, Headings[c])));
  const QFontMetrics metrics = grid->fontMetrics();
  int used = metrics.horizontalAdvance(grid->item(0, 0)->text()) + Margin;
  grid->setColumnWidth(0, used);
  for (int c = 1; c < Columns - 1; ++c) {
    const int width = metrics.horizontalAdvance(QLatin1String(WidthTexts[c - 1])) + Margin;
    grid->setColumnWidth(c, width);
    used += width;
  }
  grid->setColumnWidth(Columns - 1, std::max(grid->viewport()->width() - used, 0));
}

void FillChangeEventRow(QTableWidget *grid, int row, int number, const TTransientChangeRec &event) {
  const QString texts[] = {QString::number(number), FloatToGeneral5(event.Time()), ElementTypeName(event.TypeCode(), 0),
                           event.ElementName(), event.Caption()};
  grid->setRowCount(std::max(grid->rowCount(), row + 1));
  grid->setColumnCount(std::max(grid->columnCount(), int(std::size(texts))));
  for (int c = 0; c < int(std::size(texts)); ++c)
    grid->setItem(row, c, new QTableWidgetItem(texts[c]));
}
