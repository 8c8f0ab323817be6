// A companion library for the bindings' tests: it logs every entry with its arguments, and
// the test can make an entry fail or call back into the program from inside an entry.
// Built once per kind of library (RECORDING_TABULON, RECORDING_SEQUOR, RECORDING_WEXHOLT,
// RECORDING_TALLYON), as the kinds export different Setup entries.

#include "companions/common/CompanionExport.h"

#include <map>
#include <string>
#include <utility>

namespace {

struct TRecorderFailure {
  int32_t Status;
  std::string Text;
};

struct TRecorderCallBack {
  std::string Callback;
  int32_t Slot, A, B;
};

struct TRecorder {
  std::string Log;
  std::map<std::string, TRecorderFailure> Failures;
  std::map<std::string, TRecorderCallBack> CallBacks;
  std::map<std::string, TCompanionSlotCallback> SlotCallbacks;
  std::map<std::string, TCompanionSlotValueCallback> ValueCallbacks;
  std::map<std::string, TCompanionElementCallback> ElementCallbacks;
};

TRecorder &Recorder() {
  static TRecorder recorder;
  return recorder;
}

// A callback whose function is null is skipped, as the convention asks of every library.
void InvokeRecordedCallback(const std::string &name, int32_t slot, int32_t a, int32_t b) {
  TRecorder &r = Recorder();
  if (const auto it = r.ElementCallbacks.find(name); it != r.ElementCallbacks.end() && it->second.Proc)
    it->second.Proc(it->second.Object, slot, a, b);
  if (const auto it = r.ValueCallbacks.find(name); it != r.ValueCallbacks.end() && it->second.Proc)
    it->second.Proc(it->second.Object, slot, a);
  if (const auto it = r.SlotCallbacks.find(name); it != r.SlotCallbacks.end() && it->second.Proc)
    it->second.Proc(it->second.Object, slot);
}

// Logs the entry, fails it or calls back as the test asked; each request serves once.
int32_t RecordEntry(const std::string &name, const std::string &arguments) {
  return CompanionGuard([&] {
    TRecorder &r = Recorder();
    r.Log += name + "(" + arguments + ")\n";
    if (const auto f = r.Failures.find(name); f != r.Failures.end()) {
      const TRecorderFailure failure = f->second;
      r.Failures.erase(f);
      throw ECompanionStatus(failure.Status, failure.Text);
    }
    if (const auto c = r.CallBacks.find(name); c != r.CallBacks.end()) {
      const TRecorderCallBack call = c->second;
      r.CallBacks.erase(c);
      InvokeRecordedCallback(call.Callback, call.Slot, call.A, call.B);
    }
  });
}

std::string RecorderArgs(std::initializer_list<std::string> values) {
  std::string text;
  for (const std::string &v : values)
    text += (text.empty() ? "" : ",") + v;
  return text;
}

std::string RecorderNum(double v) {
  std::string text = std::to_string(v);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.')
    text.pop_back();
  return text;
}

} // namespace

COMPANION_LAST_ERROR_TEXT_ENTRY

COMPANION_EXPORT const char *RecorderLog() {
  return Recorder().Log.c_str();
}

COMPANION_EXPORT void RecorderClear() {
  Recorder().Log.clear();
}

COMPANION_EXPORT void RecorderFailNext(const char *AEntry, int32_t AStatus, const char *AText) {
  Recorder().Failures[AEntry] = {AStatus, AText};
}

COMPANION_EXPORT void RecorderCallBackDuring(const char *AEntry, const char *ACallback, int32_t ASlot, int32_t AA,
                                             int32_t AB) {
  Recorder().CallBacks[AEntry] = {ACallback, ASlot, AA, AB};
}

// As the user would: closing the window, asking for an element, a study or a listing.
COMPANION_EXPORT void RecorderInvoke(const char *ACallback, int32_t ASlot, int32_t AA, int32_t AB) {
  InvokeRecordedCallback(ACallback, ASlot, AA, AB);
}

#if defined(RECORDING_TABULON) || defined(RECORDING_WEXHOLT)
COMPANION_EXPORT int32_t CleanUp() { return RecordEntry("CleanUp", ""); }
#endif

#ifdef RECORDING_SEQUOR
namespace {
// The slot the window was set up for; 0 while no window exists.
int32_t &SequorWindowSlot() {
  static int32_t slot = 0;
  return slot;
}
} // namespace

// Freeing the window tells the program, from inside the call, that it has gone.
COMPANION_EXPORT int32_t CleanUp() {
  const int32_t status = RecordEntry("CleanUp", "");
  if (const int32_t slot = std::exchange(SequorWindowSlot(), 0))
    InvokeRecordedCallback("OnExit", slot, 0, 0);
  return status;
}
#endif

#if defined(RECORDING_TABULON) || defined(RECORDING_SEQUOR) || defined(RECORDING_WEXHOLT)

COMPANION_EXPORT int32_t Show() { return RecordEntry("Show", ""); }
COMPANION_EXPORT int32_t Hide() { return RecordEntry("Hide", ""); }
COMPANION_EXPORT int32_t SetFocus() { return RecordEntry("SetFocus", ""); }
COMPANION_EXPORT int32_t MoveWindowToShowPoint(int32_t AX, int32_t AY) {
  return RecordEntry("MoveWindowToShowPoint", RecorderArgs({std::to_string(AX), std::to_string(AY)}));
}

#endif

#ifdef RECORDING_TABULON

COMPANION_EXPORT int32_t Setup(int32_t AStudyType, TCompanionSlotCallback ADismissWindow,
                               TCompanionSlotCallback AForgetWindow, TCompanionElementCallback AShowElement,
                               int32_t ASlot) {
  TRecorder &r = Recorder();
  r.SlotCallbacks = {{"DismissWindow", ADismissWindow}, {"ForgetWindow", AForgetWindow}};
  r.ElementCallbacks = {{"ShowElement", AShowElement}};
  return RecordEntry("Setup", RecorderArgs({std::to_string(AStudyType), std::to_string(ASlot)}));
}

COMPANION_EXPORT int32_t LoadFromDatabase(int32_t ANetworkId, int32_t AStateId, int32_t AStudySeq,
                                          int32_t AStudyStage) {
  return RecordEntry("LoadFromDatabase", RecorderArgs({std::to_string(ANetworkId), std::to_string(AStateId),
                                                       std::to_string(AStudySeq), std::to_string(AStudyStage)}));
}

// Supports the study types below 100.
COMPANION_EXPORT int32_t CheckStudyIsSupported(int32_t ANetworkId, int32_t AStateId, int32_t AStudyType,
                                               int32_t AStudySeq, uint8_t *ASupported) {
  *ASupported = AStudyType > 0 && AStudyType < 100;
  return RecordEntry("CheckStudyIsSupported",
                     RecorderArgs({std::to_string(ANetworkId), std::to_string(AStateId), std::to_string(AStudyType),
                                   std::to_string(AStudySeq)}));
}

#endif

#ifdef RECORDING_WEXHOLT

COMPANION_EXPORT int32_t Setup(TCompanionSlotCallback ADismissWindow, TCompanionSlotCallback AForgetWindow,
                               TCompanionElementCallback AShowElement, TCompanionSlotCallback AQueueStudy,
                               TCompanionSlotCallback AShowStudyListing, int32_t ASlot) {
  TRecorder &r = Recorder();
  r.SlotCallbacks = {{"DismissWindow", ADismissWindow},
                     {"ForgetWindow", AForgetWindow},
                     {"QueueStudy", AQueueStudy},
                     {"ShowStudyListing", AShowStudyListing}};
  r.ElementCallbacks = {{"ShowElement", AShowElement}};
  return RecordEntry("Setup", std::to_string(ASlot));
}

COMPANION_EXPORT int32_t Load(int32_t ANetworkId, int32_t AStateId, int32_t AStudySeq) {
  return RecordEntry("Load",
                     RecorderArgs({std::to_string(ANetworkId), std::to_string(AStateId), std::to_string(AStudySeq)}));
}

COMPANION_EXPORT int32_t Calculate(int32_t ANetworkId, int32_t AStateId, int32_t AStudySeq, const char *ALoginName,
                                   const char *AChangeId, double AChangeTime) {
  return RecordEntry("Calculate", RecorderArgs({std::to_string(ANetworkId), std::to_string(AStateId),
                                                std::to_string(AStudySeq), ALoginName, AChangeId,
                                                RecorderNum(AChangeTime)}));
}

#endif

#ifdef RECORDING_SEQUOR

COMPANION_EXPORT int32_t Setup(TCompanionSlotCallback AOnPrintFormOpened, TCompanionSlotCallback AOnPrintFormClosed,
                               TCompanionSlotValueCallback AOnClose, TCompanionSlotCallback AOnExit,
                               TCompanionSlotValueCallback AOnActiveChange, TCompanionElementCallback AOnRowDoubleClicked,
                               TCompanionElementCallback AOnRowChanged, TCompanionSlotCallback AStudySetup,
                               TCompanionSlotCallback AListingFile, int32_t ANetWinIndex, int32_t AUserProfileNumber) {
  TRecorder &r = Recorder();
  r.SlotCallbacks = {{"OnPrintFormOpened", AOnPrintFormOpened},
                     {"OnPrintFormClosed", AOnPrintFormClosed},
                     {"OnExit", AOnExit},
                     {"StudySetup", AStudySetup},
                     {"ListingFile", AListingFile}};
  r.ValueCallbacks = {{"OnClose", AOnClose}, {"OnActiveChange", AOnActiveChange}};
  r.ElementCallbacks = {{"OnRowDoubleClicked", AOnRowDoubleClicked}, {"OnRowChanged", AOnRowChanged}};
  SequorWindowSlot() = ANetWinIndex;
  return RecordEntry("Setup", RecorderArgs({std::to_string(ANetWinIndex), std::to_string(AUserProfileNumber)}));
}

COMPANION_EXPORT int32_t Load(int32_t ANetworkId, int32_t AStateId, int32_t AStudySeq) {
  return RecordEntry("Load",
                     RecorderArgs({std::to_string(ANetworkId), std::to_string(AStateId), std::to_string(AStudySeq)}));
}

COMPANION_EXPORT int32_t ChangeStage(int32_t AStage) { return RecordEntry("ChangeStage", std::to_string(AStage)); }
COMPANION_EXPORT int32_t SetPrinterIndex(int32_t AValue) {
  return RecordEntry("SetPrinterIndex", std::to_string(AValue));
}
// The library's own printer is the second.
COMPANION_EXPORT int32_t GetPrinterIndex(int32_t *AValue) {
  *AValue = 1;
  return RecordEntry("GetPrinterIndex", "");
}

#endif

#ifdef RECORDING_TALLYON

COMPANION_EXPORT int32_t Setup(int32_t AReserved, const char *ANetDBFolder, const char *ANetDBName,
                               int32_t ANetworkId) {
  return RecordEntry("Setup", RecorderArgs({std::to_string(AReserved), ANetDBFolder, ANetDBName,
                                            std::to_string(ANetworkId)}));
}

#endif
