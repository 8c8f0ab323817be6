#pragma once

#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

// The application font in bold, as the forms' headings and the lists' column headers show it,
// found among the system's fonts once for a batch of tests.
inline const bool BoldFontReadOnce = ReadForEveryTest([] {
  QFont bold = QApplication::font();
  bold.setBold(true);
  QFontMetrics(bold).height();
});
