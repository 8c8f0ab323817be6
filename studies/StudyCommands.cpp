#include "studies/StudyCommands.h"

#include "diagram/NetDiagWin.h"
#include "diagram/StudyQueue.h"
#include "shell/StudyEntryPoints.h"
#include "studies/LoadFlowStudy.h"
#include "studies/ResultsLoading.h"

void InstallStudyCommands() {
  SetStudyEntryPoint(QStringLiteral("ShowLoadflowStudy"), [](TShellDiagramWindow &window, int reason, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowLoadflowStudy(*diagram, reason);
  });
  // A study that needs a load flow first queues it with its own code as the reason.
  RegisterStudyStarter(stLoadflow, [](TNetDiagWin &window, int reason) { ShowLoadflowStudy(window, reason); });
  RegisterStudyResultsLoaders();
}
