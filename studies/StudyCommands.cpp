#include "studies/StudyCommands.h"

#include "diagram/NetDiagWin.h"
#include "diagram/StudyQueue.h"
#include "foundation/ElementTypes.h"
#include "shell/StudyEntryPoints.h"
#include "studies/FaultStudy.h"
#include "studies/FrmStudyMakeBreakAnalysis.h"
#include "studies/IEC909Study.h"
#include "studies/LoadFlowStudy.h"
#include "studies/ResultTreeForm.h"
#include "studies/ResultsLoading.h"

void InstallStudyCommands() {
  SetStudyEntryPoint(QStringLiteral("ShowLoadflowStudy"), [](TShellDiagramWindow &window, int reason, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowLoadflowStudy(*diagram, reason);
  });
  // A study that needs a load flow first queues it with its own code as the reason.
  RegisterStudyStarter(stLoadflow, [](TNetDiagWin &window, int reason) { ShowLoadflowStudy(window, reason); });
  SetStudyEntryPoint(QStringLiteral("ShowFaultStudy"), [](TShellDiagramWindow &window, int studySeq, int shown) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowFaultStudy(*diagram, studySeq, shown != 0);
  });
  RegisterStudyStarter(stFault, [](TNetDiagWin &window, int studySeq) { ShowFaultStudy(window, studySeq, true); });
  SetStudyEntryPoint(QStringLiteral("ShowIEC909Study"), [](TShellDiagramWindow &window, int studySeq, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowIEC909Study(*diagram, studySeq);
  });
  RegisterStudyStarter(stIec909, [](TNetDiagWin &window, int studySeq) { ShowIEC909Study(window, studySeq); });
  SetStudyEntryPoint(QStringLiteral("ShowMakeBreakStudy"), [](TShellDiagramWindow &window, int studySeq, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowMakeBreakStudy(*diagram, studySeq);
  });
  RegisterStudyStarter(stMakeBreakDutyAnalyser,
                       [](TNetDiagWin &window, int studySeq) { ShowMakeBreakStudy(window, studySeq); });
  SetStudyEntryPoint(QStringLiteral("ShowResultTree"), [](TShellDiagramWindow &window, int, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowResultTree(*diagram);
  });
  RegisterStudyResultsLoaders();
}
