#include "diagram/NetDiagWin.h"

#include "diagram/StudyQueue.h"
#include "diagram/ZoomWin.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "netdb/SaveClients.h"
#include "network/Network.h"

#include <QTimer>

#include <map>

namespace {

std::map<int, TStudyStarter> &StudyStarters() {
  static std::map<int, TStudyStarter> starters;
  return starters;
}

} // namespace

void RegisterStudyStarter(int studyCode, TStudyStarter starter) {
  if (starter)
    StudyStarters()[studyCode] = std::move(starter);
  else
    StudyStarters().erase(studyCode);
}

bool RunStudyStarter(int studyCode, TNetDiagWin &window, int param) {
  const auto it = StudyStarters().find(studyCode);
  if (it == StudyStarters().end())
    return false;
  // A copy: the starter may register starters while it runs.
  const TStudyStarter starter = it->second;
  starter(window, param);
  return true;
}

void TNetDiagWin::QueueStudyRun(int studyCode, int param) {
  if (const auto &queue = DiagramWindowHooks().QueueStudyRun) {
    queue(*this, studyCode, param);
    return;
  }
  FQueuedStudyCode = studyCode;
  FQueuedStudyParam = param;
  Tim_RunCalc->start();
}

// The run starts from the message loop, so never inside the form that queued it; a starter
// that queues a follow-up keeps the queue for it.
void TNetDiagWin::Tim_RunCalcTimer() {
  Tim_RunCalc->stop();
  try {
    RunStudyStarter(FQueuedStudyCode, *this, FQueuedStudyParam);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
  if (!Tim_RunCalc->isActive())
    FQueuedStudyCode = FQueuedStudyParam = NoQueuedStudy;
}

void DisableDiagramWindow(TNetDiagWin &window) {
  window.setEnabled(false);
  if (QWidget *overview = window.OverviewWidget())
    overview->setEnabled(false);
}

void TNetDiagWin::EnableWindow() {
  if (FOverview)
    OverviewWidget()->setEnabled(true);
  setEnabled(true);
}

bool TNetDiagWin::ConfirmDiscardChanges() {
  return !(FChangeFlags & ChangeFlagStudies) || ConfirmYesNo(GetMessageText(2, 3000, 33));
}

void TNetDiagWin::SetNames(int networkId, int stateId, int flags, const QString &stateName,
                           const QString &networkName) {
  if (networkId != NetworkID() || stateId != FStateId)
    return;
  FNetwork->NetworkName = networkName.left(40);
  FStateName = stateName.left(40);
  SetChangeFlag(FChangeFlags | flags);
  if (FShownStudyType > 0)
    ClearDiagramResults(true);
}
