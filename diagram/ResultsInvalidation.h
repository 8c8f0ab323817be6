#pragma once

#include <initializer_list>

class TNetDiagWin;

// After a change of the network or of its protection, the data state's stored study results
// are marked out of date (STATUSCODE 1; CONTROL 1 for stages 0 and 1, -1 for later stages and
// every element row) and a display of one of those studies is taken off the window.
void InvalidateStudyResults(TNetDiagWin &window, std::initializer_list<int> studyTypes);
// Every study, after a change of the network's data; the protection data file goes too.
void InvalidateAllStudyResults(TNetDiagWin &window);
// The studies that read the protection devices, after a change of the devices or settings.
void InvalidateProtectionResults(TNetDiagWin &window);
