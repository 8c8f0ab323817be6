// The make-and-break analysis window's library as this build ships it: every entry the program
// binds is there, so the program starts, and each says that the analysis is not available.

#include "companions/common/CompanionExport.h"

namespace {
int32_t WexholtNotAvailable() {
  return CompanionGuard([] {
    throw ECompanionStatus(CompanionNotAvailable, "The make and break analyser is not available in this build");
  });
}
} // namespace

COMPANION_LAST_ERROR_TEXT_ENTRY

// Nothing is ever shown, so there is nothing to clean up, hide or move.
COMPANION_EXPORT int32_t CleanUp() { return CompanionOk; }
COMPANION_EXPORT int32_t Hide() { return CompanionOk; }
COMPANION_EXPORT int32_t MoveWindowToShowPoint(int32_t, int32_t) { return CompanionOk; }
COMPANION_EXPORT int32_t Show() { return WexholtNotAvailable(); }
COMPANION_EXPORT int32_t SetFocus() { return WexholtNotAvailable(); }
COMPANION_EXPORT int32_t Setup(TCompanionSlotCallback, TCompanionSlotCallback, TCompanionElementCallback,
                               TCompanionSlotCallback, TCompanionSlotCallback, int32_t) {
  return WexholtNotAvailable();
}
COMPANION_EXPORT int32_t Load(int32_t, int32_t, int32_t) { return WexholtNotAvailable(); }
COMPANION_EXPORT int32_t Calculate(int32_t, int32_t, int32_t, const char *, const char *, double) {
  return WexholtNotAvailable();
}
