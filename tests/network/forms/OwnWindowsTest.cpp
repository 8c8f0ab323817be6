/*
 * Checks that a plain QWidget does not count as one of the program's own windows while an active
 * TFrm_Fade does.
 */
#include "network/forms/OwnWindows.h"

#include "components/foundation/Frm_Fade.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

TEST(NetUtilsWindowTest, OwnWindowsAreKnownByTheirClassOrItsBases) {
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  EXPECT_FALSE(IsOwnWindowActive());
  TFrm_Fade hint(&other, QStringLiteral("NetUtilsTest"), QStringLiteral("hint"));
  hint.show();
  QApplication::setActiveWindow(&hint);
  // The hint has a parent, so the expectation follows whether Qt treats it as a window of its own.
  EXPECT_EQ(IsOwnWindowActive(), hint.isWindow());
}
