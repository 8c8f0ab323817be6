#include "studies/StudyCommands.h"

#include "diagram/NetDiagWin.h"
#include "shell/StudyEntryPoints.h"
#include "studies/LoadFlowStudy.h"

void InstallStudyCommands() {
  SetStudyEntryPoint(QStringLiteral("ShowLoadflowStudy"), [](TShellDiagramWindow &window, int reason, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowLoadflowStudy(*diagram, reason);
  });
}
