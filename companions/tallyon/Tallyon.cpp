// The library key usage report's library as this build ships it: the program binds it at
// start-up, and asking for the report says that it is not available.

#include "companions/common/CompanionExport.h"

COMPANION_LAST_ERROR_TEXT_ENTRY

COMPANION_EXPORT int32_t Setup(int32_t, const char *, const char *, int32_t) {
  return CompanionGuard([] {
    throw ECompanionStatus(CompanionNotAvailable, "The library key usage report is not available in this build");
  });
}
