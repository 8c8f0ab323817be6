#pragma once

#include "diagram/NetDiagStudyWindow.h"

#include <memory>

class TArcFlashGroundingThresholdColl;
class TNetDiagWin;

// The diagram window as the arc-flash fault list reads it.
using TArcFlashDiagramWindow = TNetDiagStudyWindow;

// The grounding thresholds of the window's network by its voltage levels; none when the
// network has no voltage level key.
std::unique_ptr<TArcFlashGroundingThresholdColl> NewArcFlashThresholds(TNetDiagWin &AWindow);
