/*
 * Follows the report window through show, append, close and reuse, where one window object serves
 * successive checks.
 */
#include "foundation/dbCheckMessageForm.h"

#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>

TEST(dbCheckMessageForm, ClosedWindowIsKeptEmptyForTheNextCheck) {
  ShowDbCheckReport();
  AddDbCheckReportLine("first");
  TdbCheckMessageForm *window = DbCheckMessageForm();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(DbCheckReportLines(), QStringList{"first"});
  window->CloseButton->click();
  // Null means that no report is open, not that the object is gone: the saved pointer is compared
  // and clicked again below.
  EXPECT_EQ(DbCheckMessageForm(), nullptr);
  EXPECT_TRUE(DbCheckReportLines().isEmpty());

  // A later check appends to the program's one window, emptied by the close.
  AddDbCheckReportLine("second");
  EXPECT_EQ(DbCheckMessageForm(), window);
  EXPECT_EQ(DbCheckReportLines(), QStringList{"second"});
  window->CloseButton->click();
}
