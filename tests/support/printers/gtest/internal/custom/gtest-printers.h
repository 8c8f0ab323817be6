#pragma once

// GoogleTest's own place for a program's printers, read at the end of its printer header:
// this one stands before the installed, empty one on every test program's include path, so
// every test unit prints Qt strings the same way without including anything for it.
#include "tests/support/QtPrinters.h"
