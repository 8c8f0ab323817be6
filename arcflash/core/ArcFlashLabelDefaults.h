#pragma once

#include <QString>

// The arc-flash label format is 0, 1 or 2; any other value becomes 0.
int ClampArcFlashLabelFormat(int value);
// The hazard-label template file of a label format.
QString GetArcFlashLabelTemplateName(int format);
