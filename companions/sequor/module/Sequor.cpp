// The sequence-of-operation library: one window at a time, for one diagram window of the
// program, driven through the entries below and talking back through nine callbacks.

#include "companions/common/CompanionExport.h"
#include "companions/sequor/FrmSequor.h"
#include "companions/sequor/SequorResult.h"
#include "components/FormStatePersist.h"

#include <QPointer>

namespace {

// The window, while one exists.
QPointer<TFrm_Sequor> SequorWindow;

TFrm_Sequor::TCallbackWindow SequorCallback(TCompanionSlotCallback ACallback) {
  if (!ACallback.Proc)
    return {};
  return [ACallback](int AIndex) { ACallback.Proc(ACallback.Object, AIndex); };
}

TFrm_Sequor::TCallbackWindowValue SequorCallback(TCompanionSlotValueCallback ACallback) {
  if (!ACallback.Proc)
    return {};
  return [ACallback](int AIndex, int AValue) { ACallback.Proc(ACallback.Object, AIndex, AValue); };
}

TFrm_Sequor::TCallbackTableRow SequorCallback(TCompanionElementCallback ACallback) {
  if (!ACallback.Proc)
    return {};
  return [ACallback](int AIndex, int ATypeCode, int ASeqNo) {
    ACallback.Proc(ACallback.Object, AIndex, ATypeCode, ASeqNo);
  };
}

// Runs the work on the window; without a window nothing happens.
template <class F>
int32_t SequorOnWindow(F &&AWork) {
  return CompanionGuard([&] {
    if (SequorWindow)
      AWork(*SequorWindow);
  });
}

} // namespace

COMPANION_LAST_ERROR_TEXT_ENTRY

COMPANION_EXPORT int32_t Setup(TCompanionSlotCallback AOnPrintFormOpened, TCompanionSlotCallback AOnPrintFormClosed,
                               TCompanionSlotValueCallback AOnClose, TCompanionSlotCallback AOnExit,
                               TCompanionSlotValueCallback AOnActiveChange,
                               TCompanionElementCallback AOnRowDoubleClicked, TCompanionElementCallback AOnRowChanged,
                               TCompanionSlotCallback AStudySetup, TCompanionSlotCallback AListingFile,
                               int32_t ANetWinIndex, int32_t AUserProfileNumber) {
  return CompanionGuard([&] {
    if (SequorWindow)
      throw ESequor(QStringLiteral("Protection Sequence form is already active"));
    auto window = std::make_unique<TFrm_Sequor>();
    window->FormCreate();
    window->OnPrintFormOpened = SequorCallback(AOnPrintFormOpened);
    window->OnPrintFormClosed = SequorCallback(AOnPrintFormClosed);
    window->OnClose = SequorCallback(AOnClose);
    window->OnExit = SequorCallback(AOnExit);
    window->OnActiveChange = SequorCallback(AOnActiveChange);
    window->OnRowDoubleClicked = SequorCallback(AOnRowDoubleClicked);
    window->OnRowChanged = SequorCallback(AOnRowChanged);
    window->StudySetup = SequorCallback(AStudySetup);
    window->ListingFile = SequorCallback(AListingFile);
    window->NetWinIndex = ANetWinIndex;
    window->UserProfileNumber = AUserProfileNumber;
    SequorWindow = window.release();
    SequorWindow->show();
  });
}

COMPANION_EXPORT int32_t Load(int32_t ANetID, int32_t AStateID, int32_t AStudySeq) {
  return SequorOnWindow([&](TFrm_Sequor &AWindow) { AWindow.Load(ANetID, AStateID, AStudySeq); });
}

COMPANION_EXPORT int32_t Show() {
  return SequorOnWindow([](TFrm_Sequor &AWindow) { AWindow.show(); });
}

COMPANION_EXPORT int32_t Hide() {
  return SequorOnWindow([](TFrm_Sequor &AWindow) { AWindow.hide(); });
}

COMPANION_EXPORT int32_t SetFocus() {
  return SequorOnWindow([](TFrm_Sequor &AWindow) {
    AWindow.raise();
    AWindow.activateWindow();
  });
}

COMPANION_EXPORT int32_t ChangeStage(int32_t AStage) {
  return SequorOnWindow([&](TFrm_Sequor &AWindow) { AWindow.SetActiveStage(AStage, false); });
}

COMPANION_EXPORT int32_t MoveWindowToShowPoint(int32_t AX, int32_t AY) {
  return SequorOnWindow([&](TFrm_Sequor &AWindow) { AWindow.MoveWindowToShowPoint(AX, AY); });
}

COMPANION_EXPORT int32_t SetPrinterIndex(int32_t AIndex) {
  return SequorOnWindow([&](TFrm_Sequor &) { SetSequorPrinterIndex(AIndex); });
}

COMPANION_EXPORT int32_t GetPrinterIndex(int32_t *AIndex) {
  return CompanionGuard([&] {
    if (!AIndex)
      throw ESequor(QStringLiteral("No place was given for the printer index"));
    *AIndex = SequorPrinterIndex();
  });
}

COMPANION_EXPORT int32_t CleanUp() {
  return CompanionGuard([] {
    if (!SequorWindow)
      return;
    // The reference goes first: the window's end tells the host, which may call back.
    TFrm_Sequor *window = SequorWindow;
    SequorWindow = nullptr;
    window->FormStatePersist()->Save();
    if (!SequorInCallback()) {
      delete window;
      return;
    }
    // Asked from inside the window's own call to the host: the window goes once that call
    // has returned, and tells the host, which is already letting it go, nothing more.
    window->ForgetCallbacks();
    window->hide();
    window->deleteLater();
  });
}
