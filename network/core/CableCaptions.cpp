#include "network/core/CableCaptions.h"

QString GetParallelCountCaption(int mode) {
  return mode == 1 ? QStringLiteral("Number per Phase:") : QStringLiteral("Number in Parallel:");
}
