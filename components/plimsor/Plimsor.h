#pragma once

#include <cstdint>

// The splash screen and the getting-started tips the program shows while it starts.

#define PLIMSOR_EXPORT extern "C" __attribute__((visibility("default")))

// Shows the splash screen. 0: the caller closes it when its start-up is done; 1: it closes
// itself (after a few seconds).
PLIMSOR_EXPORT int32_t ShowSplashScreen();
PLIMSOR_EXPORT void CloseSplashScreen();
// Shows the tips modally until the user closes them.
PLIMSOR_EXPORT void ShowGettingStartedTips();
