#include "network/core/ChangeLog.h"

#include "foundation/Utils.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(ChangeLog, ValueLineNamesNewAndOld) {
  QStringList list{"earlier"};
  LogValueChange(list, "Curve", "B", "A");
  LogValueChange(list, "Same", "x", "x"); // this one logs whatever it is given
  EXPECT_EQ(list, QStringList({"earlier", "Curve: New value <B>: Old value <A>",
                               "Same: New value <x>: Old value <x>"}));
}

TEST(ChangeLog, EachKindLogsOnlyADifference) {
  const QString sep = DecimalSeparator();
  QStringList list;
  LogIntegerChange(5, 3, "Limit", list);
  LogIntegerChange(4, 4, "Equal", list);
  LogFloatChange("Tms", list, 0.125, 0.1);
  LogFloatChange("Close", list, 100.0004, 100);  // within 0.0005 per cent
  LogFloatChange("Digits", list, 1234567, 2);    // 5 significant digits
  LogBooleanChange(true, false, "Enabled", list);
  LogBooleanChange(false, false, "Off", list);
  LogStringChange("abc", "ABC", "Text", list);   // letter case counts
  LogStringChange("abc", "abc", "Same", list);
  EXPECT_EQ(list, QStringList({"Limit: New value <5>: Old value <3>",
                               "Tms: New value <0" + sep + "125>: Old value <0" + sep + "1>",
                               "Digits: New value <1" + sep + "2346E6>: Old value <2>",
                               "Enabled: New value <True>: Old value <False>",
                               "Text: New value <abc>: Old value <ABC>"}));
}
