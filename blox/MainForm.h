#pragma once

#include "blox/AppDetails.h"
#include "blox/FormMode.h"
#include "blox/core/soGlobal.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;
class TBloxBlockDialogs;
class TClientForm;
class TToolChannelResponder;
class TfrmDiagramWindow;
class TfrmZoomWin;

// Blox's frame: the menus, tool panels and status bar around the diagram windows, the
// current window and the interaction mode every diagram window follows. In socket mode it
// keeps one diagram window, edited for Kavro over the model exchange.
class TfrmMainForm : public QMainWindow {
public:
  // The command line's parameters (without the program), and the port of Kavro's model
  // server.
  explicit TfrmMainForm(const QStringList &AParameters, quint16 APort = ModelExchangePort);
  ~TfrmMainForm() override;

  static constexpr int MaxNewWindows = 4;

  const TAppDetails &AppDetails() const { return *FAppDetails; }
  bool Valid() const { return FAppDetails->Valid; }
  int FormMode() const { return FFormMode; }
  int BaseMode() const { return FBaseMode; }
  TfrmDiagramWindow *ActiveWindow() const { return FActiveWindow; }
  void SetActiveWindow(TfrmDiagramWindow *AWindow) { FActiveWindow = AWindow; }
  QList<TfrmDiagramWindow *> DiagramWindows() const;
  QMdiArea *MdiArea() const { return FMdiArea; }
  TClientForm *Client() const { return FClient.get(); }
  QAction *Action(const QString &AName) const;

  void SetFormMode(int AMode);
  QString GetFormModeText() const { return FormModeText(FFormMode); }
  // The memory the program holds: the blocks it has allocated and their bytes.
  struct TMemoryUse {
    qint64 Blocks = 0;
    qint64 Bytes = 0;
  };
  // Where the memory read-out reads from; the program that counts its allocations gives it.
  static std::function<TMemoryUse()> &MemoryProbe();
  // The caption the memory read-out shows.
  QString MemoryCaption() const;
  // On the program's activation a window of its own in front of the main window comes forward.
  void ApplicationActivated();
  void EnableDiagramCommands(bool AOn);
  void ApplyToolbarOptions();
  void ShowStatus(const QString &AText);
  // Kavro's running copy answers on its instance channel; a test may say otherwise.
  static std::function<bool()> &KavroRunning();

  // Menu commands.
  void FileNew();
  void FileOpen(const QString &AFileName = QString());
  void FileClose();
  void FileSave();
  void FileSaveAs();
  void EditDelete();
  void EditBlock();
  void ToggleConnectionMode();
  void TogglePan();
  void ToggleGrid();
  void ToggleSnap();
  void ToggleBlockLabels();
  void ToggleBlockNumbers();
  void ToggleOutputs();
  void CloseAll();
  // A command whose window comes later says so.
  void NotAvailable(const QString &ACommand);
  // The start timer's first tick: in socket mode the one diagram window and the link.
  void Timer1Timer();
  // The general timer's tick: Pan is offered only while the current window's diagram is
  // larger than the window.
  void TimGeneralTimer();
  // A new token from Kavro: a new client greets the model server with it.
  void ConnectClient(const QString &AToken);
  // A diagram window has closed: the last one in stand-alone mode disables the diagram
  // commands; in socket mode the program ends with it.
  void DiagramWindowClosed(TfrmDiagramWindow *AWindow);

  // The commands of the palette, the overview, the results and the option dialogs.
  TfrmZoomWin *ZoomWindow() const;
  void AddBlock();
  void LoadResults();
  void ToggleZoomWindow();
  // The zoom window has closed: its button is released and the option switched off.
  void ZoomWindowClosed();
  // A model read that does not fit its window: the zoom window opens whatever the option
  // said, or follows the current diagram when it is open already.
  void OpenZoomWindow();
  // A model read with outputs to show puts the Show Outputs button down.
  void ShowModelOutputs();
  void SimulationProperties();
  // The new diagram's properties to edit; false when the user cancelled and the window has
  // gone again.
  bool NewDiagramProperties(TfrmDiagramWindow *AWindow);
  void UserInformation();
  void Colours();
  void GridOptions();
  void ConnectionOptions();
  void ToolbarOptions();
  // The results file an open dialog would give (parent, start, filter); a test answers it.
  static std::function<QString(QWidget *, const QString &, const QString &)> &ResultsFileChooser();

protected:
  void closeEvent(QCloseEvent *AEvent) override;

private:
  QAction *AddAction(QMenu *AMenu, const QString &AName, const QString &AText, std::function<void()> AHandler,
                     const QKeySequence &AShortcut = QKeySequence());
  void BuildMenus();
  void BuildToolbars();
  void SocketModeMenus();
  void ViewOnlyRestrictions();
  void SyncEditMenu();
  void RepaintDiagrams();
  TfrmDiagramWindow *AddDiagramWindow(const QString &AFileName);
  void ModelReceived();

  std::unique_ptr<TAppDetails> FAppDetails;
  // The dialogs block kinds open, installed while the window lives.
  std::unique_ptr<TBloxBlockDialogs> FBlockDialogs;
  quint16 FPort;
  int FFormMode = FrmMode_Norm;
  int FBaseMode = FrmMode_Norm;
  TfrmDiagramWindow *FActiveWindow = nullptr;
  QMdiArea *FMdiArea;
  QLabel *FStatus;
  QTimer *Timer1;
  QTimer *Tim_Memory;
  QTimer *Tim_General;
  std::unique_ptr<TClientForm> FClient;
  std::unique_ptr<TToolChannelResponder> FResponder;
  QPointer<TfrmZoomWin> FZoomWindow;
  QToolBar *FSystemBar = nullptr;
  QToolBar *FDiagramBar = nullptr;
  QToolBar *FViewBar = nullptr;
  QToolBar *FUserBar = nullptr;
  QToolBar *FNumbersBar = nullptr;
  QToolBar *FOutputsBar = nullptr;
  QMenu *FFileMenu = nullptr;
  QMenu *FEditMenu = nullptr;
  QMenu *FViewMenu = nullptr;
  QMenu *FWindowMenu = nullptr;
  bool FClosing = false;
};
