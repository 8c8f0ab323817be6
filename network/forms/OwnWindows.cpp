/*
 * Tells whether the active window belongs to the program by comparing the class names along its
 * meta-object chain with a fixed list. The list holds plain strings, so renaming a window class
 * means changing its entry too.
 */
#include "network/forms/OwnWindows.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <array>

namespace {

// The program's own windows, by class name.
constexpr std::array<const char *, 26> OwnWindowClasses = {
    "TZoomWin", "TNetDiagWin", "TDeviceSummaryForm", "TFrm_StudyListing", "TTrackBarForm", "TTSGraphForm",
    "THGForm", "TFrm_HarmonicSurveyReport", "THarmonicWaveforms", "TAdditionToolbar", "TMainAppWin",
    "TFrm_WithstandReport", "TFrm_PostProtControl", "TFrm_ProtectionStabilityFail", "TFrm_ProtFaultSurveyResult",
    "TFrm_ArcFlashResult", "TG5_4_BaseForm", "TElementProperty", "TElementMainForm", "TFrm_ProtDevSettingReport",
    "TFrm_IsolatedBusbarReport", "TNameSearchForm", "TSelectionForm", "TFrm_TransientBusbarVoltageProfileReport",
    "TFrm_Fade", "TSelCurveForm"};

// The match is exact and case-sensitive.
bool IsOwnWindowClass(const char *name) {
  for (const char *own : OwnWindowClasses)
    if (qstrcmp(own, name) == 0)
      return true;
  return false;
}

} // namespace

bool IsOwnWindowActive() {
  // This is null while no window of the application is active, and the answer is then false.
  const QWidget *active = QApplication::activeWindow();
  if (!active)
    return false;
  // Climbing from the window's own class to the root lets a form derived from a listed class count
  // as well.
  for (const QMetaObject *meta = active->metaObject(); meta; meta = meta->superClass())
    if (IsOwnWindowClass(meta->className()))
      return true;
  return false;
}
