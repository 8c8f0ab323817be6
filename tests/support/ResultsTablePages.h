#pragma once

// The results table window of a study as its user reads it: a page brought to the front by its
// tab, and a cell found by its heading and the name in its row's first cell.

#include "office/qvTableGrid.h"

#include <QApplication>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace resultstables {

// The grid of the page of the results table window on the screen, by the window's name and the
// tab's text, brought to the front as a click on its tab does (a page reads its rows when first
// shown); null when either is not there.
inline TqvTableGrid *Page(const char *windowName, const char *page) {
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->objectName() != QLatin1String(windowName))
      continue;
    auto *pages = w->findChild<QTabWidget *>(QStringLiteral("PageControl"));
    for (int i = 0; pages && i < pages->count(); ++i)
      if (pages->tabText(i) == QLatin1String(page)) {
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        return pages->widget(i)->findChild<TqvTableGrid *>();
      }
  }
  return nullptr;
}

// The column under a heading of the first configured heading row; -1 when there is none.
inline int Column(TqvTableGrid *grid, const QString &heading) {
  for (int c = 0; c < grid->ColCount(); ++c)
    if (grid->GetCellAsString(c, grid->FirstConfiguredHeadingRow()) == heading)
      return c;
  return -1;
}

// The value under a heading in the row whose first cell is the name given; NaN, with the test
// failed, when either is missing.
inline double Cell(TqvTableGrid *grid, const QString &name, const QString &heading) {
  const int column = Column(grid, heading);
  int row = -1;
  for (int r = grid->FixedRows(); r < grid->RowCount(); ++r)
    if (grid->GetCellAsString(0, r) == name)
      row = r;
  EXPECT_GE(column, 0) << heading.toStdString();
  EXPECT_GE(row, 0) << name.toStdString();
  return column < 0 || row < 0 ? NAN : grid->GetCellAsString(column, row).toDouble();
}

} // namespace resultstables
