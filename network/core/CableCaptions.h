#pragma once

#include <QString>

// Mode 1 counts cables per phase, any other mode cables in parallel.
QString GetParallelCountCaption(int mode);
