#include "components/FlowToolBar.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The bar's buttons left to right, top to bottom, by their actions' texts.
QStringList Order(TFlowToolBar &ABar) {
  std::vector<std::pair<QPoint, QString>> placed;
  for (QAction *action : ABar.actions())
    if (QWidget *item = ABar.widgetForAction(action); item && item->isVisible() && !action->isSeparator())
      placed.emplace_back(item->pos(), action->text());
  std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) {
    return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
  });
  QStringList texts;
  for (const auto &p : placed)
    texts << p.second;
  return texts;
}

} // namespace

// Commands inserted before another take its place; a narrower bar runs on in more rows and is
// taller; a hidden command takes no place, a removed one takes its button with it.
TEST(FlowToolBar, InsertsWrapsHidesAndRemoves) {
  TFlowToolBar bar;
  std::vector<QAction *> actions;
  for (const char *text : {"Alpha", "Bravo", "Delta", "Echo"}) {
    actions.push_back(new QAction(QString::fromLatin1(text), &bar));
    bar.addAction(actions.back());
  }
  auto *charlie = new QAction(QStringLiteral("Charlie"), &bar);
  bar.insertAction(actions[2], charlie);
  bar.insertSeparator(charlie);
  bar.resize(2000, bar.heightForWidth(2000));
  bar.show();
  QApplication::processEvents();
  EXPECT_EQ(Order(bar), (QStringList{"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
  const int oneRow = bar.heightForWidth(2000);
  const int narrow = bar.widgetForAction(charlie)->sizeHint().width() + 8;
  EXPECT_GT(bar.heightForWidth(narrow), 3 * oneRow) << "one command a row";

  actions[1]->setVisible(false);
  QApplication::processEvents();
  EXPECT_EQ(Order(bar), (QStringList{"Alpha", "Charlie", "Delta", "Echo"}));
  bar.removeAction(charlie);
  EXPECT_EQ(bar.widgetForAction(charlie), nullptr);
  QApplication::processEvents();
  EXPECT_EQ(Order(bar), (QStringList{"Alpha", "Delta", "Echo"}));
}
