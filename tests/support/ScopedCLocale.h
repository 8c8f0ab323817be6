#pragma once

#include <QLocale>

// Numbers in a test's texts are written with "." for decimals: the C locale while the guard
// lives (a member of the test's fixture, so for each test), the locale before it afterwards.
class TScopedCLocale {
public:
  TScopedCLocale() { QLocale::setDefault(QLocale::c()); }
  ~TScopedCLocale() { QLocale::setDefault(FPrevious); }
  TScopedCLocale(const TScopedCLocale &) = delete;
  TScopedCLocale &operator=(const TScopedCLocale &) = delete;

private:
  QLocale FPrevious; // the default when the guard was made
};
