#include "blox/MainForm.h"

#include "blox/BlockDialogWindows.h"
#include "blox/BloxPrinting.h"
#include "blox/Client.h"
#include "blox/DiagramWindow.h"
#include "blox/PelkEdit.h"
#include "blox/SendToMonitor.h"
#include "blox/UserOptions.h"
#include "blox/Zoomwins.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/Diagram.h"
#include "foundation/AppInstanceControl.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ToolChannel.h"
#include "protection/models/core/GraphCursors.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr int StartTimerMs = 50;
constexpr int MemoryTimerMs = 100;
constexpr int GeneralTimerMs = 250;

} // namespace

std::function<bool()> &TfrmMainForm::KavroRunning() {
  static std::function<bool()> running = [] {
    return TqvAppInstanceControl::InstanceAnswers(QLatin1String(TqvAppInstanceControl::MainProgramMappingName));
  };
  return running;
}

std::function<TfrmMainForm::TMemoryUse()> &TfrmMainForm::MemoryProbe() {
  static std::function<TMemoryUse()> probe;
  return probe;
}

QString TfrmMainForm::MemoryCaption() const {
  const TMemoryUse use = MemoryProbe() ? MemoryProbe()() : TMemoryUse{};
  return QStringLiteral("%1 (Blocks=%2 Bytes=%3) {%4}")
      .arg(FAppDetails->GetCaption())
      .arg(use.Blocks)
      .arg(use.Bytes)
      .arg(GetFormModeText());
}

void TfrmMainForm::ApplicationActivated() {
  QWidget *active = QApplication::activeWindow();
  if (active && active != this)
    active->raise();
}

TfrmMainForm::TfrmMainForm(const QStringList &AParameters, quint16 APort)
    : FPort(APort), FMdiArea(new QMdiArea(this)), FStatus(new QLabel(this)), Timer1(new QTimer(this)),
      Tim_Memory(new QTimer(this)), Tim_General(new QTimer(this)) {
  setObjectName(QStringLiteral("frmMainForm"));
  setCentralWidget(FMdiArea);
  statusBar()->addWidget(FStatus, 1);
  LoadGraphCursors();
  BloxOptions().PrintingInProgress = false;
  SetMainWindowHandle(quintptr(this));
  SendToMonitor(QStringLiteral("Blox Start"));
  FAppDetails = std::make_unique<TAppDetails>(AParameters);
  setWindowTitle(FAppDetails->GetCaption());
  BuildMenus();
  BuildToolbars();
  EnableDiagramCommands(false);
  if (UserOptions()) {
    ApplyToolbarOptions();
    UserOptions()->zoomwins = false;
    Action(QStringLiteral("sbGrid"))->setChecked(UserOptions()->stGrid);
    Action(QStringLiteral("sbSnap"))->setChecked(UserOptions()->SnapToGrid);
  }
  BloxOptions().ShowBlockNumbers = Action(QStringLiteral("sbBlockNumbers"))->isChecked();
  FBlockDialogs = std::make_unique<TBloxBlockDialogs>(*this);
  TEventHandlers::CurrentBlock() = [this] { return FActiveWindow ? FActiveWindow->CurrentBlock() : nullptr; };
  TEventHandlers::EditEnded() = [this] { SetFormMode(FrmMode_Norm); };
  Tim_Memory->setInterval(MemoryTimerMs);
  connect(Tim_Memory, &QTimer::timeout, this, [this] { setWindowTitle(MemoryCaption()); });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState AState) {
    if (AState == Qt::ApplicationActive)
      ApplicationActivated();
  });
  if (FAppDetails->ShowMemoryUse)
    Tim_Memory->start();
  connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *AWindow) {
    if (AWindow)
      if (auto *diagram = qobject_cast<QAbstractScrollArea *>(AWindow->widget()))
        FActiveWindow = static_cast<TfrmDiagramWindow *>(diagram);
    if (FZoomWindow && FActiveWindow)
      FZoomWindow->SetDiagram(FActiveWindow->Diagram());
  });
  Tim_General->setInterval(GeneralTimerMs);
  connect(Tim_General, &QTimer::timeout, this, [this] { TimGeneralTimer(); });
  Tim_General->start();
  Timer1->setSingleShot(true);
  Timer1->setInterval(StartTimerMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  if (FAppDetails->Valid)
    Timer1->start();
}

TfrmMainForm::~TfrmMainForm() {
  TEventHandlers::CurrentBlock() = nullptr;
  TEventHandlers::EditEnded() = nullptr;
  FClosing = true;
  delete FZoomWindow;
  // The diagram windows go before the link they may use.
  for (QMdiSubWindow *w : FMdiArea->subWindowList()) {
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    delete w;
  }
  SendToMonitor(QStringLiteral("In FormDestroy"));
}

QAction *TfrmMainForm::AddAction(QMenu *AMenu, const QString &AName, const QString &AText, std::function<void()> AHandler,
                                 const QKeySequence &AShortcut) {
  auto *action = new QAction(AText, this);
  action->setObjectName(AName);
  if (!AShortcut.isEmpty())
    action->setShortcut(AShortcut);
  connect(action, &QAction::triggered, this, [AHandler] { AHandler(); });
  if (AMenu)
    AMenu->addAction(action);
  return action;
}

QAction *TfrmMainForm::Action(const QString &AName) const { return findChild<QAction *>(AName); }

void TfrmMainForm::NotAvailable(const QString &ACommand) {
  ShowInfoMessage(ACommand + QStringLiteral(" is not available yet."));
}

void TfrmMainForm::BuildMenus() {
  FFileMenu = menuBar()->addMenu(QStringLiteral("&File"));
  FFileMenu->setObjectName(QStringLiteral("mnuFile"));
  AddAction(FFileMenu, QStringLiteral("msiNew"), QStringLiteral("&New"), [this] { FileNew(); });
  AddAction(FFileMenu, QStringLiteral("msiOpen"), QStringLiteral("&Open"), [this] { FileOpen(); }, QKeySequence(Qt::CTRL | Qt::Key_O));
  AddAction(FFileMenu, QStringLiteral("msiClose"), QStringLiteral("&Close"), [this] { FileClose(); }, QKeySequence(Qt::CTRL | Qt::Key_C));
  AddAction(FFileMenu, QStringLiteral("msiLoadResults"), QStringLiteral("&Load Results"), [this] { LoadResults(); });
  FFileMenu->addSeparator()->setObjectName(QStringLiteral("msiSaveSeparator"));
  AddAction(FFileMenu, QStringLiteral("msiSave"), QStringLiteral("&Save"), [this] { FileSave(); }, QKeySequence(Qt::CTRL | Qt::Key_S));
  AddAction(FFileMenu, QStringLiteral("msiSaveAs"), QStringLiteral("Save &As"), [this] { FileSaveAs(); }, QKeySequence(Qt::CTRL | Qt::Key_A));
  AddAction(FFileMenu, QStringLiteral("msiPageSetup"), QStringLiteral("Page Set&up..."), [this] { PageSetupCommand(*this); });
  AddAction(FFileMenu, QStringLiteral("msiPrintPreview"), QStringLiteral("Print Pre&view"), [this] { PrintPreviewCommand(*this); });
  AddAction(FFileMenu, QStringLiteral("msiPrint"), QStringLiteral("&Print..."), [this] { PrintCommand(*this); });
  FFileMenu->addSeparator();
  AddAction(FFileMenu, QStringLiteral("msiExit"), QStringLiteral("E&xit"), [this] { close(); }, QKeySequence(Qt::CTRL | Qt::Key_X));

  FEditMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
  FEditMenu->setObjectName(QStringLiteral("mnuEdit"));
  connect(FEditMenu, &QMenu::aboutToShow, this, [this] { SyncEditMenu(); });
  AddAction(FEditMenu, QStringLiteral("msiCopyAsBitmap"), QStringLiteral("&Copy As Bitmap..."), [this] { CopyAsBitmapCommand(*this); });
  AddAction(FEditMenu, QStringLiteral("msiDelete"), QStringLiteral("&Delete"), [this] { EditDelete(); });
  AddAction(FEditMenu, QStringLiteral("msiAddBlock"), QStringLiteral("&Add Block"), [this] { AddBlock(); },
            QKeySequence(Qt::Key_Insert));
  AddAction(FEditMenu, QStringLiteral("msiEditBlock"), QStringLiteral("&Edit Block..."), [this] { EditBlock(); });
  AddAction(FEditMenu, QStringLiteral("msiConnectionMode"), QStringLiteral("Co&nnection Mode"), [this] { ToggleConnectionMode(); })
      ->setCheckable(true);
  AddAction(FEditMenu, QStringLiteral("msiSimProperties"), QStringLiteral("&Simulation Properties..."),
            [this] { SimulationProperties(); });

  FViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
  FViewMenu->setObjectName(QStringLiteral("mnuView"));
  AddAction(FViewMenu, QStringLiteral("msiZoomIn"), QStringLiteral("Zoom &In"), [this] { if (FActiveWindow) FActiveWindow->ZoomIn(); });
  AddAction(FViewMenu, QStringLiteral("msiZoomOut"), QStringLiteral("Zoom &Out"), [this] { if (FActiveWindow) FActiveWindow->ZoomOut(); });
  AddAction(FViewMenu, QStringLiteral("msiZoomNormal"), QStringLiteral("&Normal [1:1]"), [this] { if (FActiveWindow) FActiveWindow->ZoomNormal(); });
  AddAction(FViewMenu, QStringLiteral("msiZoomWindow"), QStringLiteral("Zoom &Window"), [this] { ToggleZoomWindow(); })->setCheckable(true);
  QMenu *toolbars = FViewMenu->addMenu(QStringLiteral("&Toolbars"));
  const auto toolbarSwitch = [this](bool TUserOptions::*AField) {
    return [this, AField] {
      if (!UserOptions())
        return;
      UserOptions()->*AField = !(UserOptions()->*AField);
      ApplyToolbarOptions();
    };
  };
  AddAction(toolbars, QStringLiteral("msiTbSystem"), QStringLiteral("&System"), toolbarSwitch(&TUserOptions::tbSystem))->setCheckable(true);
  AddAction(toolbars, QStringLiteral("msiTbDiagram"), QStringLiteral("&Diagram"), toolbarSwitch(&TUserOptions::tbDiagram))->setCheckable(true);
  AddAction(toolbars, QStringLiteral("msiTbView"), QStringLiteral("&View"), toolbarSwitch(&TUserOptions::tbZoom))->setCheckable(true);
  AddAction(toolbars, QStringLiteral("msiTbUser"), QStringLiteral("&User Options Toolbar"), toolbarSwitch(&TUserOptions::tbUser))
      ->setCheckable(true);
  AddAction(FViewMenu, QStringLiteral("msiBlockLabels"), QStringLiteral("&Block Labels"), [this] { ToggleBlockLabels(); })
      ->setCheckable(true);
  Action(QStringLiteral("msiBlockLabels"))->setChecked(true);
  AddAction(FViewMenu, QStringLiteral("msiGrid"), QStringLiteral("&Grid"), [this] { ToggleGrid(); })->setCheckable(true);
  AddAction(FViewMenu, QStringLiteral("msiPan"), QStringLiteral("&Pan"), [this] { TogglePan(); })->setCheckable(true);
  AddAction(FViewMenu, QStringLiteral("msiViewSimProperties"), QStringLiteral("&Simulation Properties..."),
            [this] { SimulationProperties(); })
      ->setVisible(false);
  connect(FViewMenu, &QMenu::aboutToShow, this, [this] {
    Action(QStringLiteral("msiGrid"))->setChecked(Action(QStringLiteral("sbGrid"))->isChecked());
    Action(QStringLiteral("msiPan"))->setChecked(Action(QStringLiteral("sbPan"))->isChecked());
    Action(QStringLiteral("msiPan"))->setEnabled(Action(QStringLiteral("sbPan"))->isEnabled());
  });

  QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  QMenu *userOptions = tools->addMenu(QStringLiteral("&User Options"));
  AddAction(userOptions, QStringLiteral("msiUserInformation"), QStringLiteral("&Information..."), [this] { UserInformation(); });
  AddAction(userOptions, QStringLiteral("msiColours"), QStringLiteral("&Colours..."), [this] { Colours(); });
  AddAction(userOptions, QStringLiteral("msiGridOptions"), QStringLiteral("&Grid..."), [this] { GridOptions(); });
  AddAction(userOptions, QStringLiteral("msiConnections"), QStringLiteral("C&onnections..."), [this] { ConnectionOptions(); });
  AddAction(userOptions, QStringLiteral("msiToolbars"), QStringLiteral("&Toolbars..."), [this] { ToolbarOptions(); });

  FWindowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
  FWindowMenu->setObjectName(QStringLiteral("mnuWindow"));
  AddAction(FWindowMenu, QStringLiteral("msiWindowClose"), QStringLiteral("&Close"), [this] { FileClose(); });
  AddAction(FWindowMenu, QStringLiteral("msiCloseAll"), QStringLiteral("Close &All"), [this] { CloseAll(); });
  AddAction(FWindowMenu, QStringLiteral("msiCascade"), QStringLiteral("&Cascade"), [this] { FMdiArea->cascadeSubWindows(); });
  AddAction(FWindowMenu, QStringLiteral("msiTileHorizontally"), QStringLiteral("Tile &Horizontally"), [this] { FMdiArea->tileSubWindows(); });
  AddAction(FWindowMenu, QStringLiteral("msiTileVertically"), QStringLiteral("Tile &Vertically"), [this] { FMdiArea->tileSubWindows(); });

  QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
  AddAction(help, QStringLiteral("msiAbout"), QStringLiteral("&About Blox"), [this] { AboutCommand(*this); });
}

void TfrmMainForm::BuildToolbars() {
  const auto bar = [this](const QString &AName, const QString &ATitle) {
    QToolBar *b = addToolBar(ATitle);
    b->setObjectName(AName);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(b, &QToolBar::customContextMenuRequested, this, [this] { ToolbarOptions(); });
    return b;
  };
  FSystemBar = bar(QStringLiteral("pnlSystem"), QStringLiteral("System"));
  FSystemBar->addAction(AddAction(nullptr, QStringLiteral("sbNew"), QStringLiteral("New"), [] {}));
  FSystemBar->addAction(AddAction(nullptr, QStringLiteral("sbOpen"), QStringLiteral("Open Diagram"), [this] { FileOpen(); }));
  FSystemBar->addAction(AddAction(nullptr, QStringLiteral("sbSave"), QStringLiteral("Save Diagram"), [this] { FileSave(); }));
  FSystemBar->addAction(AddAction(nullptr, QStringLiteral("sbPrint"), QStringLiteral("Print Diagram"), [this] { PrintCommand(*this); }));
  FDiagramBar = bar(QStringLiteral("pnlDiagram"), QStringLiteral("Diagram"));
  FDiagramBar->addAction(AddAction(nullptr, QStringLiteral("sbAddBlock"), QStringLiteral("Add Block"), [this] { AddBlock(); }));
  QAction *connection = AddAction(nullptr, QStringLiteral("sbConnectionMode"), QStringLiteral("Connection Mode"),
                                  [this] { ToggleConnectionMode(); });
  connection->setCheckable(true);
  FDiagramBar->addAction(connection);
  FDiagramBar->addAction(AddAction(nullptr, QStringLiteral("sbSimProperties"), QStringLiteral("Simulation Properties"),
                                   [this] { SimulationProperties(); }));
  QAction *pan = AddAction(nullptr, QStringLiteral("sbPan"), QStringLiteral("Pan"), [this] { TogglePan(); });
  pan->setCheckable(true);
  FDiagramBar->addAction(pan);
  FViewBar = bar(QStringLiteral("pnlView"), QStringLiteral("View"));
  FViewBar->addAction(AddAction(nullptr, QStringLiteral("sbZoomIn"), QStringLiteral("Zoom In"), [this] { if (FActiveWindow) FActiveWindow->ZoomIn(); }));
  FViewBar->addAction(AddAction(nullptr, QStringLiteral("sbZoomOut"), QStringLiteral("Zoom Out"), [this] { if (FActiveWindow) FActiveWindow->ZoomOut(); }));
  FViewBar->addAction(AddAction(nullptr, QStringLiteral("sbZoomNormal"), QStringLiteral("1:1"), [this] { if (FActiveWindow) FActiveWindow->ZoomNormal(); }));
  FViewBar->addAction(AddAction(nullptr, QStringLiteral("sbZoomWindow"), QStringLiteral("Zoom Window"), [this] { ToggleZoomWindow(); }));
  Action(QStringLiteral("sbZoomWindow"))->setCheckable(true);
  QAction *grid = AddAction(nullptr, QStringLiteral("sbGrid"), QStringLiteral("Show Grid"), [this] { ToggleGrid(); });
  grid->setCheckable(true);
  FViewBar->addAction(grid);
  QAction *snap = AddAction(nullptr, QStringLiteral("sbSnap"), QStringLiteral("Snap to Grid"), [this] { ToggleSnap(); });
  snap->setCheckable(true);
  FViewBar->addAction(snap);
  FUserBar = bar(QStringLiteral("pnlUserOptions"), QStringLiteral("User Options"));
  FUserBar->addAction(AddAction(nullptr, QStringLiteral("sbUserInformation"), QStringLiteral("User Information"), [this] { UserInformation(); }));
  FUserBar->addAction(AddAction(nullptr, QStringLiteral("sbColours"), QStringLiteral("Colours"), [this] { Colours(); }));
  FNumbersBar = bar(QStringLiteral("pnlBlockNumbers"), QStringLiteral("Block numbers"));
  QAction *numbers = AddAction(nullptr, QStringLiteral("sbBlockNumbers"), QStringLiteral("Show Block Numbers"), [this] { ToggleBlockNumbers(); });
  numbers->setCheckable(true);
  numbers->setToolTip(QStringLiteral("Show block sequence numbers"));
  FNumbersBar->addAction(numbers);
  FOutputsBar = bar(QStringLiteral("pnlOutputs"), QStringLiteral("Outputs"));
  QAction *outputs = AddAction(nullptr, QStringLiteral("sbOutputs"), QStringLiteral("Show Ouputs"), [this] { ToggleOutputs(); });
  outputs->setCheckable(true);
  outputs->setToolTip(QStringLiteral("Show block sequence numbers"));
  FOutputsBar->addAction(outputs);
}

QList<TfrmDiagramWindow *> TfrmMainForm::DiagramWindows() const {
  QList<TfrmDiagramWindow *> windows;
  for (QMdiSubWindow *w : FMdiArea->subWindowList())
    if (auto *d = dynamic_cast<TfrmDiagramWindow *>(w->widget()))
      windows << d;
  return windows;
}

void TfrmMainForm::ShowStatus(const QString &AText) { FStatus->setText(AText); }

void TfrmMainForm::RepaintDiagrams() {
  for (TfrmDiagramWindow *w : DiagramWindows())
    w->Redraw();
}

void TfrmMainForm::SetFormMode(int AMode) {
  if (AMode == FFormMode)
    return;
  FFormMode = AMode;
  const TFormModeEffect effect = FormModeEffect(AMode);
  if (AMode == FrmMode_Norm) {
    if (FBaseMode == FrmMode_Edit && FActiveWindow)
      FActiveWindow->Redraw();
    FFormMode = ResolvedFormMode(AMode, FBaseMode);
  }
  if (effect.MarksChanged && FActiveWindow)
    FActiveWindow->SetSaved(false);
  if (effect.StartsEdit && FActiveWindow && FActiveWindow->CurrentBlock())
    FActiveWindow->CurrentBlock()->EnableEditMode();
  if (effect.OpenHand && FActiveWindow)
    FActiveWindow->viewport()->setCursor(GraphCursor(crGraphHandOpen));
  if (AMode != FrmMode_Pan)
    setCursor(Qt::CrossCursor);
  if (FBaseMode != FrmMode_Conn)
    FBaseMode = FFormMode;
}

void TfrmMainForm::EnableDiagramCommands(bool AOn) {
  if (!AOn)
    FActiveWindow = nullptr;
  for (const char *name : {"sbSave", "sbPrint", "sbAddBlock", "sbSimProperties", "sbConnectionMode", "sbZoomIn",
                           "sbZoomOut", "sbZoomNormal", "sbZoomWindow", "msiClose", "msiSave", "msiSaveAs",
                           "msiPrint", "msiZoomIn", "msiZoomOut", "msiZoomNormal", "msiBlockLabels"})
    if (QAction *a = Action(QLatin1String(name)))
      a->setEnabled(AOn);
  FEditMenu->setEnabled(AOn);
  FWindowMenu->setEnabled(AOn);
  // Editing stays off for a model opened to be looked at.
  if (AOn && FAppDetails->EditMode == emViewOnly)
    ViewOnlyRestrictions();
}

void TfrmMainForm::ApplyToolbarOptions() {
  TUserOptions *o = UserOptions();
  if (!o)
    return;
  const struct {
    const char *Item;
    QToolBar *Bar;
    bool On;
  } rows[] = {{"msiTbSystem", FSystemBar, o->tbSystem},
              {"msiTbDiagram", FDiagramBar, o->tbDiagram},
              {"msiTbView", FViewBar, o->tbZoom},
              {"msiTbUser", FUserBar, o->tbUser}};
  for (const auto &row : rows) {
    Action(QLatin1String(row.Item))->setChecked(row.On);
    row.Bar->setVisible(row.On);
  }
  o->SaveToolbar();
}

void TfrmMainForm::SyncEditMenu() {
  Action(QStringLiteral("msiConnectionMode"))->setEnabled(Action(QStringLiteral("sbConnectionMode"))->isEnabled());
  Action(QStringLiteral("msiAddBlock"))->setEnabled(Action(QStringLiteral("sbAddBlock"))->isEnabled());
  const bool selected = FActiveWindow && FActiveWindow->GetSelectedBlock();
  Action(QStringLiteral("msiEditBlock"))->setEnabled(selected);
  Action(QStringLiteral("msiDelete"))->setEnabled(selected || (FActiveWindow && FActiveWindow->CurrentConnection()));
}

TfrmDiagramWindow *TfrmMainForm::AddDiagramWindow(const QString &AFileName) {
  auto *window = new TfrmDiagramWindow(*this, AFileName);
  QMdiSubWindow *frame = FMdiArea->addSubWindow(window);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->showMaximized();
  FActiveWindow = window;
  return window;
}

void TfrmMainForm::FileNew() {
  if (FAppDetails->UseSocket)
    return;
  if (DiagramWindows().size() > MaxNewWindows) {
    ShowInfoMessage(QStringLiteral("You are trying to open too many windows. Close one or more and try again."));
    return;
  }
  if (!NewDiagramProperties(AddDiagramWindow(QString())))
    return;
  if (FAppDetails->EditMode == emViewOnly)
    ViewOnlyRestrictions();
  SetFormMode(FrmMode_Norm);
}

void TfrmMainForm::FileOpen(const QString &AFileName) {
  QString file = AFileName;
  if (file.isEmpty()) {
    const QString start = UserOptions() ? UserOptions()->SavePath : QString();
    file = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), start,
                                        QStringLiteral("Blox Diagram (*.dta);;Text File (*.txt);;All Files (*)"));
  }
  if (file.isEmpty())
    return;
  AddDiagramWindow(file);
  SetFormMode(FrmMode_Norm);
  if (UserOptions())
    UserOptions()->SetSavePath(file);
}

void TfrmMainForm::FileClose() {
  try {
    if (QMdiSubWindow *w = FMdiArea->activeSubWindow())
      w->close();
    else if (FActiveWindow && FActiveWindow->parentWidget())
      FActiveWindow->parentWidget()->close();
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in TfrmMainForm.msiCloseWindowClick : ") + MessageOf(e));
  }
}

void TfrmMainForm::FileSave() {
  if (FActiveWindow)
    FActiveWindow->SaveDiagram();
}

void TfrmMainForm::FileSaveAs() {
  if (FActiveWindow)
    FActiveWindow->SaveDiagramAs();
}

void TfrmMainForm::EditDelete() {
  if (FActiveWindow)
    FActiveWindow->DeleteSelection();
}

void TfrmMainForm::EditBlock() {
  if (FActiveWindow)
    FActiveWindow->EditSelectedBlock();
}

void TfrmMainForm::ToggleConnectionMode() {
  QAction *button = Action(QStringLiteral("sbConnectionMode"));
  QAction *item = Action(QStringLiteral("msiConnectionMode"));
  const auto popupItem = [this](bool AChecked) {
    if (FActiveWindow)
      if (QAction *a = FActiveWindow->EmptyPopup()->findChild<QAction *>(QStringLiteral("ConnectionMode1")))
        a->setChecked(AChecked);
  };
  const auto others = [this](bool AOn) {
    for (const char *name : {"sbPan", "sbAddBlock", "sbSimProperties", "msiAddBlock", "msiSimProperties", "msiViewSimProperties"})
      Action(QLatin1String(name))->setEnabled(AOn);
  };
  if (FBaseMode == FrmMode_Conn) {
    if (FActiveWindow)
      FActiveWindow->ClearHotSpotsifActive();
    button->setChecked(false);
    item->setChecked(false);
    others(true);
    popupItem(false);
    FBaseMode = FrmMode_Norm;
    FFormMode = FrmMode_Norm;
    return;
  }
  button->setChecked(true);
  item->setChecked(true);
  popupItem(true);
  others(false);
  if (FActiveWindow && FActiveWindow->CurrentBlock() && FActiveWindow->CurrentBlock()->IsEditing() &&
      !FActiveWindow->CurrentBlock()->DisableEditMode(2))
    return;
  FFormMode = FrmMode_Conn;
  if (FActiveWindow)
    FActiveWindow->ShowAllHotSpots();
  FBaseMode = FrmMode_Conn;
}

void TfrmMainForm::TogglePan() {
  QAction *pan = Action(QStringLiteral("sbPan"));
  if (FFormMode == FrmMode_Pan) {
    pan->setChecked(false);
    Action(QStringLiteral("sbConnectionMode"))->setEnabled(true);
    Action(QStringLiteral("sbAddBlock"))->setEnabled(true);
    SetFormMode(FrmMode_Norm);
    return;
  }
  pan->setChecked(true);
  Action(QStringLiteral("sbConnectionMode"))->setEnabled(false);
  Action(QStringLiteral("sbAddBlock"))->setEnabled(false);
  SetFormMode(FrmMode_Pan);
}

void TfrmMainForm::ToggleGrid() {
  if (UserOptions()) {
    UserOptions()->stGrid = !UserOptions()->stGrid;
    Action(QStringLiteral("sbGrid"))->setChecked(UserOptions()->stGrid);
  }
  RepaintDiagrams();
}

void TfrmMainForm::ToggleSnap() {
  if (UserOptions()) {
    UserOptions()->SnapToGrid = !UserOptions()->SnapToGrid;
    BloxOptions().SnapToGridOn = UserOptions()->SnapToGrid;
    Action(QStringLiteral("sbSnap"))->setChecked(UserOptions()->SnapToGrid);
  }
}

void TfrmMainForm::ToggleBlockLabels() {
  if (!FActiveWindow)
    return;
  const bool show = Action(QStringLiteral("msiBlockLabels"))->isChecked();
  for (const auto &b : FActiveWindow->Diagram()->Blocks)
    b->ShowLabel = show;
  FActiveWindow->Redraw();
}

void TfrmMainForm::ToggleBlockNumbers() {
  QAction *a = Action(QStringLiteral("sbBlockNumbers"));
  const bool on = a->isChecked();
  a->setText(on ? QStringLiteral("Hide Block Numbers") : QStringLiteral("Show Block Numbers"));
  a->setToolTip(on ? QStringLiteral("Hide block sequence numbers") : QStringLiteral("Show block sequence numbers"));
  BloxOptions().ShowBlockNumbers = on;
  RepaintDiagrams();
}

void TfrmMainForm::ToggleOutputs() {
  QAction *a = Action(QStringLiteral("sbOutputs"));
  const bool on = a->isChecked();
  a->setText(on ? QStringLiteral("Hide Outputs") : QStringLiteral("Show Outputs"));
  a->setToolTip(on ? QStringLiteral("Hide block outputs") : QStringLiteral("Show block outputs"));
  BloxOptions().ShowOutputs = on;
  RepaintDiagrams();
}

void TfrmMainForm::CloseAll() {
  const int count = int(DiagramWindows().size());
  for (int i = 0; i < count; ++i) {
    QApplication::processEvents();
    FileClose();
  }
}

void TfrmMainForm::ViewOnlyRestrictions() {
  for (const char *name : {"msiConnectionMode", "msiAddBlock", "msiBlockLabels", "msiSimProperties", "msiSave",
                           "msiSaveAs", "sbSave", "sbConnectionMode", "sbAddBlock", "sbSimProperties"})
    Action(QLatin1String(name))->setEnabled(false);
  Action(QStringLiteral("msiConnectionMode"))->setChecked(false);
  if (FActiveWindow)
    FActiveWindow->RestrictPopups();
}

void TfrmMainForm::SocketModeMenus() {
  for (const char *name : {"msiNew", "msiOpen", "msiClose", "msiSaveAs", "msiLoadResults", "msiSaveSeparator",
                           "msiSimProperties"})
    if (QAction *a = Action(QLatin1String(name)))
      a->setVisible(false);
  FWindowMenu->menuAction()->setVisible(false);
  Action(QStringLiteral("msiViewSimProperties"))->setVisible(true);
  Action(QStringLiteral("sbNew"))->setEnabled(false);
  Action(QStringLiteral("sbOpen"))->setEnabled(false);
}

void TfrmMainForm::Timer1Timer() {
  if (!FAppDetails->UseSocket || !DiagramWindows().isEmpty())
    return;
  AddDiagramWindow(QString());
  while (!KavroRunning()()) {
    FAppDetails->Waiting = true;
    setWindowTitle(FAppDetails->GetCaption());
    if (!ConfirmYesNo(QStringLiteral("Kavro not launched do you want to wait?")))
      break;
  }
  FAppDetails->Waiting = false;
  setWindowTitle(FAppDetails->GetCaption());
  ConnectClient(qEnvironmentVariable(ModelExchangeTokenVariable));
  FResponder = std::make_unique<TToolChannelResponder>(TToolChannelResponder::THandlers{
      [this] { return windowTitle(); },
      [this] {
        if (isMinimized())
          showNormal();
        raise();
        activateWindow();
      },
      // Answered first; the close then asks about unsaved work as the user's close does.
      [this] { QTimer::singleShot(0, this, [this] { close(); }); },
      [this](const QString &AToken) { ConnectClient(AToken); }});
  FResponder->Listen(QLatin1String(BloxToolCode));
  SetFormMode(FrmMode_Norm);
  SocketModeMenus();
  if (FAppDetails->EditMode == emViewOnly)
    ViewOnlyRestrictions();
  const bool canSave = FAppDetails->EditMode != emViewOnly;
  Action(QStringLiteral("msiSave"))->setEnabled(canSave);
  Action(QStringLiteral("sbSave"))->setEnabled(canSave);
}

void TfrmMainForm::TimGeneralTimer() {
  Action(QStringLiteral("sbPan"))->setEnabled(FActiveWindow && FActiveWindow->IsScrollable());
}

void TfrmMainForm::ConnectClient(const QString &AToken) {
  FClient = std::make_unique<TClientForm>(FPort, AToken);
  FClient->Exchange().Events().ModelReceived = [this] { ModelReceived(); };
}

void TfrmMainForm::ModelReceived() {
  TfrmDiagramWindow *window = FActiveWindow ? FActiveWindow : (DiagramWindows().isEmpty() ? nullptr : DiagramWindows().first());
  if (!window || !window->Diagram())
    return;
  window->Diagram()->ReadFromCollection(FClient->Exchange().Records());
}

void TfrmMainForm::DiagramWindowClosed(TfrmDiagramWindow *AWindow) {
  if (FZoomWindow && FZoomWindow->Diagram() == AWindow->Diagram())
    FZoomWindow->SetDiagram(nullptr);
  if (FActiveWindow == AWindow)
    FActiveWindow = nullptr;
  if (FClosing)
    return;
  if (FAppDetails->UseSocket) {
    FClosing = true;
    QTimer::singleShot(0, this, [this] { close(); });
    return;
  }
  if (DiagramWindows().size() <= 1) {
    EnableDiagramCommands(false);
    if (FZoomWindow)
      FZoomWindow->close();
  }
}

void TfrmMainForm::closeEvent(QCloseEvent *AEvent) {
  // Each diagram window asks about its unsaved work; one that stays keeps the program open.
  if (!FClosing)
    for (QMdiSubWindow *w : FMdiArea->subWindowList())
      if (!w->close()) {
        AEvent->ignore();
        return;
      }
  FClosing = true;
  try {
    if (UserOptions())
      UserOptions()->SaveGrid();
    if (FClient) {
      FClient->close();
      FClient.reset();
    }
    FResponder.reset();
    if (FZoomWindow)
      FZoomWindow->close();
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in TfrmMainForm.FormClose : ") + MessageOf(e));
  }
  AEvent->accept();
}
