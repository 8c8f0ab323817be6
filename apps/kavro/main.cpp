#include "arcflash/FrmArcFlashLabelOptions.h"
#include "arcflash/FrmArcFlashResult_Main.h"
#include "arcflash/ResultsLoad_ArcFlash.h"
#include "arcflash/study/FrmStudyArcFlash.h"
#include "components/reports/UserListPrintForm.h"
#include "diagram/NetDiagWin.h"
#include "diagram/sharing/ShareNetworkWizard.h"
#include "diagram/popups/ElementProperty.h"
#include "elementforms/ShowElementData.h"
#include "foundation/AppInstanceControl.h"
#include "foundation/KavroApplication.h"
#include "foundation/KavroFolders.h"
#include "foundation/MessageBoxes.h"
#include "harmonics/studies/StudyImpedance.h"
#include "interchange/export/forms/LibMan_Exporter.h"
#include "interchange/export/forms/NetExportForm.h"
#include "harmonics/studies/StudyG54.h"
#include "harmonics/studies/StudyInjection.h"
#include "interchange/import/forms/LibImportForm.h"
#include "interchange/import/forms/NetImportForm.h"
#include "interchange/printing/NetPrinting.h"
#include "interchange/import/dos/ImportDosNetwork.h"
#include "library/check/LibSelect.h"
#include "library/check/LibraryCheck.h"
#include "library/check/ReselectorForm.h"
#include "library/manager/LibMan_Manager.h"
#include "network/ElementDraw.h"
#include "platform/base/Exception.h"
#include "platform/base/StartupPolicy.h"
#include "protection/models/PDSelectionForm.h"
#include "protection/settings/Frm_ProtDevSettingReport.h"
#include "protection/studies/coordination/PostProtection.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "shell/HealthCheck.h"
#include "shell/MainAppWin.h"
#include "shell/Startup.h"
#include "shell/webservices/VersionCheck.h"
#include "studies/StudyCommands.h"
#include "studies/dataentry/NetworkDataEntryDialog.h"
#include "studies/reports/Frm_TransientBusbarVoltageProfileReport.h"
#include "studies/views/ViewResults.h"
#include "transient/forms/TransientStudy.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

#include <memory>

// The program block: the main window, then the start-up stages in their fixed order, then the
// message loop until the main window closes. A start-up step that fails is shown in an error box
// (not where no one could answer it) and ends the program. Without a display the program
// starts, reports each step and shuts down again at once.
int main(int argc, char **argv) {
  ApplyStartupPolicy();
  Folders::SetNames(KavroFolderNames());
  TKavroApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KAVRO"));
  InstallUserListReports();
  InstallDiagramWindows();
  InstallElementForms();
  InstallPropertyPopups();
  InstallElementResultViews();
  InstallStudyCommands();
  InstallImpedanceStudyCommands();
  InstallTransientStudy();
  InstallInjectionStudyCommands();
  InstallG54StudyCommands();
  InstallArcFlashOptionsEditor();
  InstallArcFlashResultWindows();
  SetArcFlashBusbarValues(ArcFlashBusbarValues);
  InstallArcFlashStudy();
  InstallProtSettingReport();
  InstallBusbarVoltageProfileReport();
  InstallGradingWindow();
  InstallProtectionStudyCommands();
  InstallPostProtection();
  InstallDevicePicker();
  InstallNetworkPrinting();
  const bool headless = RunsHeadless();
  InstallLibraryChecks(headless ? TLibKeyListing::ErrorOutput : TLibKeyListing::Modal);
  // Without a display no one could choose a library: a missing one then stops the load.
  if (!headless) {
    InstallLibrarySelection();
    // The health check is for libraries that may be damaged: it takes them too.
    TFrm_HealthCheckLib::SelectLibrary() = [](QString &folder, QString &name) { return SelectLibrary(name, folder, true); };
  }
  // Without a display no one could answer a box: its text goes to the error output and the
  // box takes its default answer.
  if (headless)
    SetMessageBoxService(&ConsoleMessageBoxes());
  QTextStream out(stdout);
  // The running copy keeps its instance control until it ends.
  TqvAppInstanceControl instanceControl;
  instanceControl.MappingName = QLatin1String(TqvAppInstanceControl::MainProgramMappingName);
  TMainAppWin mainWindow;
  InstallLibraryKeyManagement(mainWindow);
  InstallLibraryImport(mainWindow);
  InstallNetworkImport(mainWindow);
  InstallDosNetworkImport(mainWindow);
  InstallNetworkDataEntry(mainWindow);
  InstallNetworkExport(mainWindow);
  InstallLibraryKeyExport(mainWindow);
  InstallVersionCheck(mainWindow);
  InstallShareWizard(mainWindow);
  try {
    mainWindow.show();
    const TStartupReport stage1 = StartupStage1();
    SetTransientTimerInterval(stage1.Settings.TransientTimerInterval);
    for (const QString &step : stage1.Steps)
      out << "Kavro: " << step << "\n";
    out.flush();
    TStartupStage2Report stage2 = StartupStage2(instanceControl);
    const auto reportStage2 = [&] {
      for (const QString &step : stage2.Steps)
        out << "Kavro: " << step << "\n";
      out.flush();
    };
    try {
      if (!stage2.HandedOver)
        StartupStage2Windows(mainWindow, stage1, stage2);
    } catch (const Exception &) {
      // The steps done come before the reason the start ended.
      reportStage2();
      throw;
    }
    reportStage2();
    if (stage2.HandedOver)
      return 0;
    bool shutDown = false;
    mainWindow.OnShutDown = [&] {
      shutDown = true;
      ShutDown(stage2.DatabaseConnected, ElementDrawState().PrintUsingVectors);
      out << "Kavro: shut down\n";
      out.flush();
    };
    // Without a display the program closes as soon as it may: a close refused while a save
    // runs or a window waits in the save queue is asked again until the program has shut down
    // (the save queue may close the window itself in between).
    QTimer closer;
    if (headless) {
      closer.setInterval(250);
      QObject::connect(&closer, &QTimer::timeout, &mainWindow, [&] {
        if (shutDown || mainWindow.close())
          closer.stop();
      });
      closer.start();
    }
    return app.exec();
  } catch (const Exception &e) {
    // A start that cannot go on (a failed permission test, a companion library or entry that
    // is missing, tables that cannot be read) says why, without the half-loaded window.
    mainWindow.hide();
    QTextStream(stderr) << "Kavro: " << e.Message() << "\n";
    if (!headless)
      ShowErrorMessage(e.Message());
    return 1;
  }
  return 0;
}
