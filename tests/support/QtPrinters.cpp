#include "tests/support/QtPrinters.h"

#include <ostream>

void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

std::ostream &operator<<(std::ostream &os, const QString &text) { return os << text.toStdString(); }
