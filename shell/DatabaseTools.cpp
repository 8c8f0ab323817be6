// The main window's database tools: the database explorer and its dialogs, the database
// selection, creation and deletion, which lie beneath the main window and reach it through
// the explorer's host.

#include "shell/MainAppWin.h"

#include "foundation/ProgramSettings.h"
#include "netdb/NetworkDatabaseFiles.h"
#include "netdb/forms/ChangeEditForm.h"
#include "netdb/forms/DBFileForms.h"
#include "netdb/forms/DBSelectionForm.h"
#include "netdb/forms/DBandLibSelectionForm.h"
#include "netdb/forms/ExplorerHost.h"
#include "netdb/forms/SelectionForm.h"
#include "shell/ShellDiagramWindow.h"
#include "shell/StudyEntryPoints.h"

#include <QAction>

class TMainAppWin::TExplorerHostImpl : public TExplorerHost {
public:
  explicit TExplorerHostImpl(TMainAppWin &owner) : FOwner(owner) {}

  bool IsNetworkOpen(int networkId) const override { return FOwner.IsNetworkShown(networkId); }
  bool IsNetworkModified(int networkId) const override { return FOwner.IsNetworkModified(networkId); }
  TNetworkStateWindow *ActiveDiagramWindow(TShownStudy &shown) const override {
    TShellDiagramWindow *window = FOwner.ActiveWindow();
    if (!window)
      return nullptr;
    shown = {window->NetworkID(), window->DataStateID(), window->ShownStudyType(), window->ShownStudySeq()};
    return window;
  }
  void BeginProgress(const QString &text, int steps) override { FOwner.BeginProgress(text, steps); }
  void StepProgress() override { FOwner.StepProgress(); }
  void EndProgress() override { FOwner.EndProgress(); }
  bool OpenNetworkDatabase(const QString &name, const QString &folder) override {
    return FOwner.OpenNetworkDatabase(name, folder);
  }
  void SetActionTimerEnabled(int action) override { FOwner.SetActionTimerEnabled(action); }
  void SetExplorerButtonDown(bool down) override {
    for (const char *name : {"SBut_NetExplorer", "m_4_1"})
      if (QAction *item = FOwner.Command(QLatin1String(name))) {
        item->setCheckable(true);
        item->setChecked(down);
      }
  }
  TSaveHost &SaveHost() override { return FOwner.SaveHost(); }
  bool ShowNetworkExport(int networkId, int stateId, const QString &databaseName, const QString &folder) override {
    if (!FOwner.HandOvers.ShowNetworkExport) {
      ShowNotAvailableYet(QStringLiteral("The network export"));
      return false;
    }
    FOwner.HandOvers.ShowNetworkExport(networkId, stateId, databaseName, folder);
    return true;
  }
  QWidget *MainWidget() override { return &FOwner; }

private:
  TMainAppWin &FOwner;
};

void TMainAppWin::InstallDatabaseTools() {
  FExplorerHost = std::make_unique<TExplorerHostImpl>(*this);
  SetExplorerHost(FExplorerHost.get());
  InstallNetworkCopyDialogs();
  UpgradeNetworkDatabaseTables = &::UpgradeNetworkDatabaseTables;
  HandOvers.ShowDatabaseExplorer = [](int mode) { ::ShowDatabaseExplorer(mode); };
  HandOvers.ShowDatabaseExplorerPair = [](int kind, const QString &folder, const QString &name) {
    ::ShowDatabaseExplorerPair(kind, name, folder);
  };
  HandOvers.SaveNetworkAsDialog = [](TSaveWindow &window, int choice, std::function<void(bool)> ended) {
    return ::ShowSaveNetworkAsDialog(window, window.NetworkID(), window.DataStateID(), choice, std::move(ended));
  };
  HandOvers.SelectDatabaseDialog = [](bool otherDatabase, bool createFirst, QString &folder, QString &name) {
    return ::SelectDatabaseDialog(otherDatabase, name, folder, createFirst);
  };
  HandOvers.CreateDatabaseAndLibrary = &::CreateDatabaseAndLibrary;
  HandOvers.ShowDatabaseFileForm = [this](int operation, const QString &kind) {
    ::ShowDatabaseFileForm(operation, kind, this);
  };
  DatabaseChoosers().SelectNetworkDatabase = [](QString &folder, QString &name) {
    return SelectExistingDatabaseDialog(name, folder);
  };
  SetStudyEntryPoint(QStringLiteral("ShowNetworkExplorer"),
                     [](TShellDiagramWindow &, int mode, int) { ::ShowDatabaseExplorer(mode); });
}

void TMainAppWin::UninstallDatabaseTools() {
  if (ExplorerHost() == FExplorerHost.get()) {
    CloseDatabaseExplorers();
    SetExplorerHost(nullptr);
  }
}

void TMainAppWin::RefreshDatabaseExplorer() { ::RefreshDatabaseExplorer(); }

void TMainAppWin::NetworkExplorerClick() {
  if (MainExplorer())
    CloseDatabaseExplorers();
  else
    ShowExplorer(1);
}

void TMainAppWin::SaveToAnotherDatabaseClick() {
  TShellDiagramWindow *window = FActiveWindow;
  if (!window)
    return;
  QString folder, name;
  if (!::SelectDatabaseDialog(true, name, folder, false))
    return;
  if (!window->SaveDiagramGraphics())
    return;
  ::ShowSaveToAnotherDatabaseDialog(*window, window->NetworkID(), window->DataStateID(), folder, name, {});
}

void TMainAppWin::DeleteDatabaseClick() { DeleteEmptyDatabaseDialog(); }
