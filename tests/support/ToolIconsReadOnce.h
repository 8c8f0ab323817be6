#pragma once

#include "components/ToolIcons.h"
#include "tests/support/TestEnvironment.h"

// The pictures of the main window's buttons and of the forms' tool bars, which every window of
// the program reads alike, read once for a batch of tests.
inline const bool ToolIconsReadOnce = ReadForEveryTest(ReadToolIcons);
