// The protection sequence-of-operation window's library as this build ships it: every entry
// the program binds is there, so the program starts, and each that would show the window says
// that the sequence of operation is not available.

#include "companions/common/CompanionExport.h"

namespace {
int32_t SequorNotAvailable() {
  return CompanionGuard([] {
    throw ECompanionStatus(CompanionNotAvailable, "The protection sequence of operation is not available in this build");
  });
}
} // namespace

COMPANION_LAST_ERROR_TEXT_ENTRY

// No window is ever made, so there is nothing to clean up, hide or move.
COMPANION_EXPORT int32_t CleanUp() { return CompanionOk; }
COMPANION_EXPORT int32_t Hide() { return CompanionOk; }
COMPANION_EXPORT int32_t MoveWindowToShowPoint(int32_t, int32_t) { return CompanionOk; }
COMPANION_EXPORT int32_t Show() { return SequorNotAvailable(); }
COMPANION_EXPORT int32_t SetFocus() { return SequorNotAvailable(); }
COMPANION_EXPORT int32_t Setup(TCompanionSlotCallback, TCompanionSlotCallback, TCompanionSlotValueCallback,
                               TCompanionSlotCallback, TCompanionSlotValueCallback, TCompanionElementCallback,
                               TCompanionElementCallback, TCompanionSlotCallback, TCompanionSlotCallback, int32_t,
                               int32_t) {
  return SequorNotAvailable();
}
COMPANION_EXPORT int32_t Load(int32_t, int32_t, int32_t) { return SequorNotAvailable(); }
COMPANION_EXPORT int32_t ChangeStage(int32_t) { return SequorNotAvailable(); }
COMPANION_EXPORT int32_t SetPrinterIndex(int32_t) { return SequorNotAvailable(); }
COMPANION_EXPORT int32_t GetPrinterIndex(int32_t *) { return SequorNotAvailable(); }
