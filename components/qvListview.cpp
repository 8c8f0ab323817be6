/*
 * Shows a flat list that sorts by a clicked heading and reports column resizing as begin, change
 * and end signals. A heading click updates the sort column and direction, tells listeners,
 * re-sorts if a comparison or sort type is set, and then finds the selected row again by its
 * texts. An event filter on the header tracks the mouse button, which separates a drag from a
 * width set by code.
 */
#include "components/qvListview.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

namespace {

// The row's key: its caption followed by its sub-items.
QStringList ListviewRowKey(const QTreeWidgetItem &item) {
  QStringList key;
  for (int c = 0; c < item.columnCount(); ++c)
    key << item.text(c);
  return key;
}

bool SameListviewKey(const QStringList &a, const QStringList &b) {
  if (a.size() != b.size())
    return false;
  // The sizes were compared first because this loop indexes both lists.
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
      return false;
  return true;
}

} // namespace

TqvListview::TqvListview(QWidget *AParent) : QTreeWidget(AParent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  // Qt's own sorting stays off, since it would reorder the rows that Resort puts back.
  setSortingEnabled(false);
  QHeaderView *head = header();
  head->setSectionsClickable(true);
  head->setSortIndicatorShown(false);
  QFont underlined = head->font();
  underlined.setUnderline(true);
  head->setFont(underlined);
  head->viewport()->installEventFilter(this);
  connect(head, &QHeaderView::sectionClicked, this, &TqvListview::ColumnClick);
  connect(head, &QHeaderView::sectionResized, this, [this](int index, int, int width) {
    // Only a divider dragged with the mouse begins and ends a resize.
    if (FHeaderPressed && FResizingColumn < 0) {
      FResizingColumn = index;
      emit BeginColumnResize(index, -1);
    }
    emit ColumnResize(index, width);
  });
}

void TqvListview::SetSortColumn(int AValue) {
  // A column outside the list falls back to 0; the rows are not re-sorted here.
  FSortColumn = AValue >= 0 && AValue < columnCount() ? AValue : 0;
  MarkSortColumn();
}

void TqvListview::MarkSortColumn() {
  QHeaderView *head = header();
  head->setSortIndicatorShown(FSortColumn >= 0 && FSortColumn < columnCount());
  head->setSortIndicator(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TqvListview::ColumnClick(int AColumn) {
  const QTreeWidgetItem *selected = selectedItems().isEmpty() ? nullptr : selectedItems().first();
  // The row is remembered by its texts, not its pointer, because a ColumnClicked slot may rebuild
  // the list.
  const QStringList key = selected ? ListviewRowKey(*selected) : QStringList();
  // A second click on the same column reverses the order; another column keeps the current
  // direction.
  if (AColumn == FSortColumn)
    FSortAscending = !FSortAscending;
  else
    FSortColumn = AColumn;
  MarkSortColumn();
  emit ColumnClicked(AColumn);
  if (OnCompare || FSortType != stNone)
    Resort();
  if (!selected)
    return;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = topLevelItem(i);
    // With duplicate rows the first match is taken, and of several selected rows only one is
    // selected again.
    if (SameListviewKey(ListviewRowKey(*item), key)) {
      clearSelection();
      item->setSelected(true);
      setCurrentItem(item);
      scrollToItem(item);
      setFocus();
      return;
    }
  }
}

void TqvListview::Resort() {
  setUpdatesEnabled(false);
  QList<QTreeWidgetItem *> items;
  while (topLevelItemCount() > 0)
    items << takeTopLevelItem(0);
  const int column = FSortColumn;
  const bool ascending = FSortAscending;
  auto compare = [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
    // OnCompare must handle the direction itself, as its result is not reversed for a descending
    // sort.
    if (OnCompare)
      return OnCompare(*a, *b) < 0;
    const int order = a->text(column).localeAwareCompare(b->text(column));
    return ascending ? order < 0 : order > 0;
  };
  // Rows that compare equal keep their previous order.
  std::stable_sort(items.begin(), items.end(), compare);
  addTopLevelItems(items);
  setUpdatesEnabled(true);
}

bool TqvListview::eventFilter(QObject *watched, QEvent *event) {
  if (watched == header()->viewport() && event->type() == QEvent::MouseButtonPress)
    FHeaderPressed = true;
  if (watched == header()->viewport() && event->type() == QEvent::MouseButtonRelease) {
    FHeaderPressed = false;
    if (FResizingColumn >= 0) {
      const int column = FResizingColumn;
      // Both fields are reset before the signal, so a slot that sets widths does not begin another
      // resize.
      FResizingColumn = -1;
      emit EndColumnResize(column, header()->sectionSize(column));
    }
  }
  // The event is passed on, so the header still handles its own clicks and drags.
  return QTreeWidget::eventFilter(watched, event);
}
