#include "components/qvListview.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList ListviewCaptions(const QTreeWidget &list) {
  QStringList captions;
  for (int i = 0; i < list.topLevelItemCount(); ++i)
    captions << list.topLevelItem(i)->text(0) + "/" + list.topLevelItem(i)->text(1);
  return captions;
}

void AddListviewRow(QTreeWidget &list, const QString &caption, const QString &sub) {
  list.addTopLevelItem(new QTreeWidgetItem(QStringList{caption, sub, "", ""}));
}

} // namespace

TEST(qvListviewTest, HeaderClicksSortAndKeepTheSelection) {
  TqvListview list;
  list.setColumnCount(4);
  list.SetSortType(stText);
  AddListviewRow(list, "b", "2");
  AddListviewRow(list, "a", "3");
  AddListviewRow(list, "c", "1");
  list.topLevelItem(0)->setSelected(true);

  const QStringList expected[] = {{"a/3", "b/2", "c/1"}, {"c/1", "b/2", "a/3"}, {"a/3", "b/2", "c/1"}};
  for (const QStringList &order : expected) {
    emit list.header()->sectionClicked(0);
    EXPECT_EQ(ListviewCaptions(list), order);
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(list.selectedItems().first()->text(0), "b");
  }
  emit list.header()->sectionClicked(1);
  EXPECT_EQ(list.SortColumn(), 1);
  EXPECT_TRUE(list.SortAscending());
  EXPECT_EQ(ListviewCaptions(list), (QStringList{"c/1", "b/2", "a/3"}));
  list.SetSortColumn(99);
  EXPECT_EQ(list.SortColumn(), 0);
}

TEST(qvListviewTest, OfTwoIdenticalRowsTheFirstIsSelected) {
  TqvListview list;
  list.setColumnCount(2);
  list.SetSortType(stText);
  AddListviewRow(list, "x", "1");
  AddListviewRow(list, "a", "1");
  AddListviewRow(list, "x", "1");
  list.topLevelItem(2)->setSelected(true);
  emit list.header()->sectionClicked(0);
  ASSERT_EQ(list.selectedItems().size(), 1);
  EXPECT_EQ(list.indexOfTopLevelItem(list.selectedItems().first()), 1);
}

TEST(qvListviewTest, ColumnResizeIsReported) {
  TqvListview list;
  list.setColumnCount(3);
  list.show();
  std::vector<std::pair<int, int>> resized;
  std::vector<int> begun, ended;
  QObject::connect(&list, &TqvListview::BeginColumnResize, [&](int c, int) { begun.push_back(c); });
  QObject::connect(&list, &TqvListview::EndColumnResize, [&](int c, int) { ended.push_back(c); });
  QObject::connect(&list, &TqvListview::ColumnResize, [&](int c, int w) { resized.emplace_back(c, w); });
  list.header()->resizeSection(1, 77);
  EXPECT_TRUE(begun.empty()) << "a resize by the program is no drag";
  QTest::mousePress(list.header()->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
  list.header()->resizeSection(0, 60);
  QTest::mouseRelease(list.header()->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(begun, std::vector<int>{0});
  EXPECT_EQ(ended, std::vector<int>{0});
  ASSERT_FALSE(resized.empty());
  EXPECT_EQ(resized.front(), std::make_pair(1, 77));
}
