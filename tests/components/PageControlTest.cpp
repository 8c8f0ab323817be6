#include "components/PageControl.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Six pages with captions of ordinary length in a window too narrow for them on one line.
struct TSixPages {
  QWidget Window;
  TPageControl *Pages;
  explicit TSixPages(int width, bool multiLine) : Pages(new TPageControl(&Window)) {
    (new QVBoxLayout(&Window))->addWidget(Pages);
    Pages->SetMultiLine(multiLine);
    for (const char *caption : {"Ratings and Impedances", "General Information", "Conductor Withstand Characteristic",
                                "Memo", "Documents", "Appearance"})
      Pages->addTab(new QWidget, QString::fromLatin1(caption));
    Window.resize(width, 300);
    Window.show();
    QCoreApplication::processEvents();
  }
  QTabBar *Bar() const { return Pages->tabBar(); }
  int NaturalWidth() const {
    int sum = 0;
    for (int i = 0; i < Pages->count(); ++i)
      sum += Bar()->tabRect(i).width();
    return sum;
  }
};

} // namespace

TEST(PageControl, MultiLineTabsWrapIntoRowsThatFitAndShowEveryCaptionWhole) {
  TSixPages six(420, true);
  const auto rows = six.Pages->TabRows();
  ASSERT_GT(rows.size(), 1u);
  std::vector<int> seen;
  for (const auto &row : rows)
    seen.insert(seen.end(), row.begin(), row.end());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "each tab in exactly one row";
  const int rowHeight = six.Pages->TabRectangle(0).height();
  EXPECT_EQ(six.Bar()->height(), int(rows.size()) * rowHeight) << "the bar is as tall as its rows";
  const QFontMetrics metrics(six.Bar()->font());
  for (int i = 0; i < six.Pages->count(); ++i) {
    const QRect r = six.Pages->TabRectangle(i);
    EXPECT_TRUE(six.Bar()->rect().contains(r)) << i << " lies inside the bar, nothing to scroll to";
    EXPECT_GE(r.width(), metrics.horizontalAdvance(six.Pages->tabText(i))) << i << " is not cut";
  }
  // A wrapped bar's rows are stretched to its width, so their right edges line up.
  for (const auto &row : rows)
    EXPECT_EQ(six.Pages->TabRectangle(row.back()).right(), six.Bar()->width() - 1);
}

TEST(PageControl, AClickedTabsRowMovesNextToThePage) {
  TSixPages six(420, true);
  const auto before = six.Pages->TabRows();
  ASSERT_GT(before.size(), 1u);
  const auto contains = [](const std::vector<int> &row, int index) {
    return std::find(row.begin(), row.end(), index) != row.end();
  };
  EXPECT_TRUE(contains(before.back(), six.Pages->currentIndex())) << "the current tab's row stands at the page";
  const int top = before.front().front();
  QTest::mouseClick(six.Bar(), Qt::LeftButton, {}, six.Pages->TabRectangle(top).center());
  EXPECT_EQ(six.Pages->currentIndex(), top);
  const auto after = six.Pages->TabRows();
  EXPECT_TRUE(contains(after.back(), top));
  EXPECT_EQ(after.size(), before.size()) << "the rows turn, they do not re-form";
  EXPECT_EQ(six.Pages->TabRectangle(top).bottom(), six.Bar()->height() - 1);
}

TEST(PageControl, HiddenTabsTakeNoPlaceAndAWideWindowNeedsOneRow) {
  TSixPages six(420, true);
  const size_t rows = six.Pages->TabRows().size();
  for (int i = 2; i < six.Pages->count(); ++i)
    six.Pages->setTabVisible(i, false);
  QCoreApplication::processEvents();
  EXPECT_EQ(six.Pages->TabRows(), (std::vector<std::vector<int>>{{0, 1}}));
  EXPECT_TRUE(six.Pages->TabRectangle(3).isEmpty());
  EXPECT_LT(six.Bar()->height(), int(rows) * six.Pages->TabRectangle(0).height());

  TSixPages wide(2000, true);
  EXPECT_EQ(wide.Pages->TabRows().size(), 1u);
}

TEST(PageControl, SingleLineIsThePlainTabBar) {
  TSixPages plain(420, false);
  EXPECT_EQ(plain.Pages->TabRows().size(), 1u);
  EXPECT_EQ(plain.Bar()->height(), plain.Pages->TabRectangle(0).height());
  EXPECT_TRUE(plain.Bar()->usesScrollButtons());
  EXPECT_GT(plain.NaturalWidth(), plain.Bar()->width()) << "the fixture's captions do not fit one line";
}
