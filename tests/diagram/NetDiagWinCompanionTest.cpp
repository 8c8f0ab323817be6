#include "diagram/NetDiagWinCompanion.h"

#include "diagram/NetDiagWin.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QDateTime>

// Day counts as spreadsheets number their dates: 1 January 1900 is day 2, 1 January 2000
// day 36526, and noon half a day on.
TEST(CompanionDayCount, CountsDaysFromTheEndOf1899) {
  const struct {
    QDateTime When;
    double Days;
  } cases[] = {{QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
               {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2.0},
               {QDateTime(QDate(2000, 1, 1), QTime(12, 0)), 36526.5},
               {QDateTime(), 0.0}};
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(CompanionDayCount(c.When), c.Days) << c.When.toString().toStdString();
}

TEST_F(DiagramWindowTest, CompanionWindowSeesTheWindowAndShowsItsElements) {
  FixtureNetwork();
  TNetDiagWin *window = Open();
  ASSERT_NE(window, nullptr);
  TCompanionDiagramWindow *companion = window->CompanionWindow();
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(companion, window->CompanionWindow());
  EXPECT_EQ(companion->WindowIndex(), window->WindowIndex());
  EXPECT_EQ(companion->NetworkId(), Net);
  EXPECT_EQ(companion->DataStateId(), State);
  EXPECT_EQ(companion->ShownStudyType(), 0);

  // Busbar 2 lies outside the view: it is brought into view and focused.
  const QPoint point = companion->ShowElement(tcBusbar, 2);
  EXPECT_EQ(window->FocusedTypeCode(), tcBusbar);
  EXPECT_EQ(window->FocusedSeqNo(), 2);
  EXPECT_EQ(point, window->GetFocusedElementPoint());
  EXPECT_TRUE(QRect(QPoint(0, 0), window->ClientSize()).contains(window->mapFromGlobal(point)));
}
