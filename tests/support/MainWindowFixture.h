#pragma once

#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "netdb/DBUpdateThread.h"
#include "netdb/SaveQueue.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTemplates.h"
#include "network/Network.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"
#include "platform/base/Folders.h"
#include "platform/tables/Session.h"
#include "shell/MainAppWin.h"
#include "shell/ShellDiagramWindow.h"
#include "shell/Startup.h"
#include "shell/StudyEntryPoints.h"
#include "tests/support/CatalogueEnvTest.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/DiagramFontsReadOnce.h"
#include "tests/support/ProgramVersionsReadOnce.h"
#include "tests/support/ToolIconsReadOnce.h"

#include <QFile>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

// The main window loaded in a folder of its own, with diagram windows that record what it
// asks of them in place of the diagram editor's.
// A diagram window that records what the main window asks of it.
class TFakeDiagramWindow : public TShellDiagramWindow {
public:
  TFakeDiagramWindow(TMainAppWin &owner, int slot, TNetwork &network, int stateId)
      : FOwner(owner), FSlot(slot), FNetwork(network), FStateId(stateId) {}

  QWidget *Widget() override { return &FWidget; }
  int WindowIndex() const override { return FSlot; }
  TNetwork *Network() const override { return &FNetwork; }
  THeaderCollection *ElementHeaders() override { return &Headers; }
  bool CreatedOK() const override { return CreationSucceeds; }
  void SetDataStateName(const QString &name) override { FStateName = name; }
  void RenameState(int networkId, int stateId, const QString &networkName, const QString &stateName) override {
    FRenamedNetwork = networkId;
    FStateId = stateId;
    FNetwork.NetworkName = networkName;
    FStateName = stateName;
  }
  int ShownStudySeq() const override { return StudySeq; }
  int ShownStudyStage() const override { return StudyStage; }
  TCompanionDiagramWindow *CompanionWindow() override { return Companion; }
  QString StudyTitle() const override { return Title; }
  QString HarmonicSurveyReportCaption() const override { return SurveyCaption; }
  bool IsReadOnly() const override { return ReadOnly; }
  int Mode() const override { return WindowMode; }
  void SetMode(int mode) override { WindowMode = mode; }
  bool OverviewOpen() const override { return false; }
  bool PanToolOn() const override { return Pan; }
  bool ShowsScrollBar() const override { return false; }
  bool IsolatedAreasGreyed() const override { return false; }
  bool VoltageLevelKeyShown() const override { return false; }
  void CreateOverview() override {}
  void RepositionOverview() override {}
  QWidget *OverviewWidget() override { return nullptr; }
  void HideFloatingForms() override { ++FloatingHidden; }
  void CloseNetworkLibraries() override { ++LibrariesClosed; }
  bool OwnsForm(const QWidget *) const override { return false; }
  void EnterAddMode(int typeCode, int variant) override {
    WindowMode = ModeAdding;
    AddType = typeCode;
    AddVariant = variant;
  }
  void LeaveAddMode() override { WindowMode = ModeNormal; }
  double Zoom() const override { return FZoom; }
  void SetZoom(double zoom) override { FZoom = std::clamp(zoom, 0.1, 5.0); }
  void Zoom1to1Click() override { FZoom = 1.0; }
  void SetPanTool(bool on) override { Pan = on; }
  void ScaleDiagram(float fx, float fy) override { Calls << QStringLiteral("ScaleDiagram(%1,%2)").arg(fx).arg(fy); }
  bool ClipboardHasDiagramData() const override { return DiagramOnClipboard; }
  void PasteFromClipboard() override { Calls << QStringLiteral("PasteFromClipboard"); }
  void AddModeMouseMove(const QPoint &) override { ++Moves; }
  void AddModeKey(int, const QString &) override {}
  void PlaceNewElement(const QPoint &) override {
    ++Placed;
    WindowMode = ModeNormal;
  }

  int ChangeFlags() const override { return Flags; }
  void SetChangeFlag(int flags) override { Flags = flags; }
  void ShowResults(int type, int seq, int stage) override {
    Calls << QStringLiteral("ShowResults(%1,%2,%3)").arg(type).arg(seq).arg(stage);
  }
  void LoadProtectionGraph(int) override {}
  void QueueStudyRun(int, int) override {}
  void GiveFocus() override {}
  int NetworkID() const override { return FRenamedNetwork ? FRenamedNetwork : FNetwork.NetId; }
  int DataStateID() const override { return FStateId; }
  QString NetworkName() const override { return FNetwork.NetworkName; }
  QString DataStateName() const override { return FStateName; }
  void ClearChangeFlags() override { Flags = 0; }
  bool SaveDiagramGraphics() override { return !GraphicsSaveFails; }
  int ShownStudyType() const override { return StudyType; }
  void CloseResultForm() override {}
  void FreeResultForm() override {}
  void ClearDiagramResults() override { Calls << QStringLiteral("ClearDiagramResults"); }
  bool MakeStateNewNetwork() override { return false; }
  bool StateHasDependants(int) override { return Dependants; }
  bool HasOtherDataStates(int) override { return OtherStates; }
  bool HasSelectedItem() const override { return Selected; }
  bool HasFramedBlock() const override { return Framed; }
  int CountElementsOfType(int typeCode) const override { return typeCode == tcProtectionDevice ? ProtectionDevices : 0; }
  bool HasPostProtectionStudy() override { return PostProtection; }
  void RefreshDiagram() override { ++Refreshes; }
  QString Caption() const override { return FCaption; }
  void SetCaption(const QString &caption) override { FCaption = caption; }
  void SetEnabled(bool) override {}
  void Show() override {}
  // A window that may close tells the main window, which forgets it; one that refuses stays,
  // and so does one the user chose to save, in the save queue.
  void Close() override {
    if (QueuesOnClose)
      FOwner.SaveQueue().QueueWindowSave(this);
    if (RefusesClose || QueuesOnClose)
      return;
    FOwner.DiagramWindowClosed(FSlot);
    delete this;
  }

  static inline bool CreationSucceeds = true;
  int Flags = 0;
  int StudyType = 0;
  int StudySeq = 0;
  int StudyStage = 0;
  TCompanionDiagramWindow *Companion = nullptr;
  QStringList Calls;
  int WindowMode = ModeNormal;
  QString Title;
  QString SurveyCaption;
  bool RefusesClose = false;
  bool QueuesOnClose = false;
  bool GraphicsSaveFails = false;
  bool ReadOnly = false;
  int FloatingHidden = 0;
  int Moves = 0;
  bool Pan = false;
  double FZoom = 1.0;
  int Placed = 0;
  int AddType = -1;
  int AddVariant = -1;
  int LibrariesClosed = 0;
  THeaderCollection Headers;
  bool Dependants = false;
  bool OtherStates = false;
  bool Selected = false;
  bool Framed = false;
  bool DiagramOnClipboard = false;
  int ProtectionDevices = 0;
  bool PostProtection = false;
  int Refreshes = 0;

private:
  TMainAppWin &FOwner;
  int FSlot;
  TNetwork &FNetwork;
  int FStateId;
  int FRenamedNetwork = 0;
  QString FStateName;
  QString FCaption;
  QWidget FWidget;
};

// The diagram layer's operations, each recording its calls as "name argument option".
class TRecordedDiagramEntries {
public:
  explicit TRecordedDiagramEntries(std::initializer_list<const char *> names) : FNames(names) {
    for (const char *name : FNames)
      SetStudyEntryPoint(QLatin1String(name), [this, name](TShellDiagramWindow &, int argument, int option) {
        Calls << QStringLiteral("%1 %2 %3").arg(QLatin1String(name)).arg(argument).arg(option);
      });
  }
  ~TRecordedDiagramEntries() {
    for (const char *name : FNames)
      SetStudyEntryPoint(QLatin1String(name), {});
  }
  TRecordedDiagramEntries(const TRecordedDiagramEntries &) = delete;
  TRecordedDiagramEntries &operator=(const TRecordedDiagramEntries &) = delete;

  QStringList Calls;

private:
  std::vector<const char *> FNames;
};

class MainAppWinTest : public CatalogueEnvTest {
protected:
  void SetUp() override {
    CatalogueEnvTest::SetUp();
    RegisterInstallation("KAVRO");
    Folders::EnsurePrivateFolder(WorkDir());
    TSession::Default().SetPrivateDir(Root());
    TSession::Default().AddAlias(WorkingDBAlias, WorkDir());
    MakeFixtureFiles(QStringLiteral("NetworkTemplates"), Root() + "/templates", WriteNetworkTemplates);
    SetDiagramWindowFactory([](TMainAppWin &owner, int slot, TNetwork &network, int stateId) {
      return new TFakeDiagramWindow(owner, slot, network, stateId);
    });
    MainWindowState = {};
    Main = std::make_unique<TMainAppWin>();
    Main->LoadWindow();
  }
  void TearDown() override {
    for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot)
      if (auto *w = Window(slot)) {
        w->RefusesClose = false;
        w->Close();
      }
    Main.reset();
    ProgramSettings.ToolbarVisible[1] = false;
    for (auto &network : NetworkSlots())
      network.reset();
    SetDiagramWindowFactory(nullptr);
    TSession::Default().DeleteAlias(WorkingDBAlias);
    SaveRunningCount = 0;
    TFakeDiagramWindow::CreationSucceeds = true;
    CatalogueEnvTest::TearDown();
  }

  TFakeDiagramWindow *Window(int slot) { return static_cast<TFakeDiagramWindow *>(Main->GetDiagramWindow(slot)); }
  // Closes the main window as the user does; true when it closed and ran the shut-down.
  bool ClosesAndShutsDown() {
    bool shutDown = false;
    Main->OnShutDown = [&] { shutDown = true; };
    const bool closed = Main->close();
    Main->OnShutDown = nullptr;
    return closed && shutDown;
  }
  // A network's own working tables, as the network load leaves them before the window opens.
  void PrepareNetworkTables(int net) {
    const std::pair<TNetworkTableKind, QString> tables[] = {{TNetworkTableKind::NT, WorkingTableName(TNetworkTableKind::NT, net)},
                                                           {TNetworkTableKind::VO, WorkingTableName(TNetworkTableKind::VO, net)}};
    for (const auto &[kind, name] : tables)
      QFile::copy(Root() + "/templates/" + NetworkTemplateFileName(kind), WorkDir() + "/" + name);
  }
  TFakeDiagramWindow *OpenState(int net, int state, const QString &netName = "Grid",
                                const QString &stateName = "Base") {
    PrepareNetworkTables(net);
    return static_cast<TFakeDiagramWindow *>(Main->Open(net, state, netName, stateName));
  }
  QStringList Texts() const {
    QStringList texts;
    for (const QString &t : Boxes.Texts())
      texts << t;
    return texts;
  }

  TRecordedMessageBoxes Boxes;
  std::unique_ptr<TMainAppWin> Main;
};

