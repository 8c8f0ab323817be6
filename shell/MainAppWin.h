#pragma once

#include "shell/ToolLauncher.h"

#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class TFrm_PdfViewer;
class TKavroInfo;
struct TMenuEntryCommand;
class TKavroProperty;
class TOpenDBFile;
class TWindowsInfo;
class TSaveHost;
class TExplorerHost;
class TSaveWindow;
class TNetwork;
class TSaveQueue;
class TShellDiagramWindow;
class TTabulonInterface;
class TTallyonInterface;
class TViewingOptions;
class TWexholtAnalysisInterface;
class TSequorInterface;
class TCompanionDiagramWindow;
class TExternalWindowInterface;
struct TDiagramWindowSlot;

// The program's main window: menus, tool-button bars and a status bar. Every open network is
// shown in top-level diagram windows; the main window keeps them in eight entries, knows the
// active one and enables its commands for it, shows progress, steers element-addition mode
// and arranges the diagram windows. Its close shuts the program down.
class TMainAppWin : public QMainWindow {
public:
  static constexpr int SlotCount = 8;
  // Ids from this one upwards belong to networks and states that were never saved.
  static constexpr int FirstUnsavedId = 900000;

  explicit TMainAppWin(QWidget *parent = nullptr);
  ~TMainAppWin() override;

  // Opens a diagram window on a network state whose tables are in the working database;
  // none when no window could be opened (the reason has been shown).
  TShellDiagramWindow *Open(int networkId, int stateId, const QString &networkName, const QString &stateName);
  bool IsNetworkOpen(int networkId, int &slot) const;
  bool FindFreeNetworkSlot(int &slot) const;
  bool FindFreeWindowSlot(int &slot) const;
  bool IsNetworkShown(int networkId) const;
  bool IsNetworkModified(int networkId) const;
  TShellDiagramWindow *GetDiagramWindow(int slot) const;
  // Called by a diagram window when it has closed (after storing its placement).
  void DiagramWindowClosed(int slot);
  // Called by a network object when it closes.
  void NetworkClosed(int slot);
  bool CanDiscardWorkingState(int networkId, int stateId, int ignoreSlot) const;
  void RenameNetworkState(int oldNetworkId, int oldStateId, int newNetworkId, int newStateId,
                          const QString &networkName, const QString &stateName);
  void UpdateDiagramCaptions();
  TShellDiagramWindow *ActiveWindow() const { return FActiveWindow; }
  // The installation's support provider; 0 when none is set.
  int SupportProviderNumber() const;
  void SetActiveDiagramWindow(TShellDiagramWindow *window);
  void UpdateMenuState(bool enable);
  bool AnyUnsavedChanges(bool report);
  void CloseAllDiagramWindows();
  int WindowsShowingNetwork(int networkId) const;

  // One queue position: a later action replaces one that has not run.
  void SetActionTimerEnabled(int action);
  int QueuedAction() const { return FQueuedAction; }
  // What actions 1 (zip the database), 2 (check for a newer version) and 3 (the network
  // data-entry dialog on its user-defined-fields page) run; their commands install them.
  using TQueuedActionHandler = std::function<void(TMainAppWin &)>;
  void SetQueuedActionHandler(int action, TQueuedActionHandler handler);

  // Status-bar progress: the bar never moves back.
  void BeginProgress(const QString &text, int steps);
  void StepProgress();
  void EndProgress();
  void ResetProgress(const QString &text, int maximum);
  void SetStatusText(const QString &text);

  // Element-addition mode, started by the element-addition toolbar.
  void StartAdd(int typeCode, int variant);
  void FinishAdd();
  bool Adding() const { return FAdding; }

  // The information objects, made at first use.
  TKavroInfo &GetKavroInfo();
  TWindowsInfo &GetWindowsInfo();
  // Records with the library tracker that a library database (folder and name) was closed
  // or opened; an empty name does nothing.
  void CloseDatabaseConnection(const QString &fileName);
  void OpenDatabaseConnection(const QString &fileName);
  TOpenDBFile *NetworkDBTracker() const { return FNetworkDBTracker.get(); }
  TOpenDBFile *LibraryDBTracker() const { return FLibraryDBTracker.get(); }
  // Every diagram window closes the tables of its network's libraries, before a library is
  // worked on.
  void CloseNetworkLibraries();

  // The tool-button bars: pictures, hints and places from the symbol table and the catalogue,
  // the bars shown by the user's flags in two rows, the window as high as its rows.
  void DecorateButtons();
  void DecorateMenuItems();
  bool ToolbarVisible(int bar) const;
  void ToggleToolbar(int bar);
  void ArrangeToolbars();
  int ToolbarButtonCount(int bar) const { return bar >= 0 && bar < 24 ? FToolbarButtonCounts[size_t(bar)] : 0; }
  // The text bar follows the text selected in the active diagram window (none: disabled).
  struct TTextBarState {
    int Style = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out, 16 opaque background
    int AngleDegrees = 0;
  };
  void UpdateTextBar(const TTextBarState *text);

  // The Window menu: its placeholder entries are rebuilt each time it opens, listing the
  // diagram windows, then the program's other open forms, the calculation window and the
  // companion windows shown for the active window.
  void UpdateWindowMenu();
  void WindowMenuExtraWindowClick(QAction *item);
  struct TCompanionWindow {
    QString Caption; // "Results &Table", "Protection Sequence of &Operation", ...
    std::function<bool()> IsShownForActiveWindow;
    std::function<void()> Focus;
  };
  std::vector<TCompanionWindow> CompanionWindows;
  // The element-addition toolbar while it is open; it is not listed in the Window menu.
  QWidget *AdditionToolbar = nullptr;
  // Opens the element-addition toolbar, or closes it when it is open; the Element bar flag
  // follows it.
  void SBut_ElementTbarClick();
  // The toolbar tells the main window that it closed.
  void AdditionToolbarClosed();
  // The pan check of the View menu and bar follows the active window's pan tool, the zoom
  // window check its overview.
  void UpdatePanCheck();
  void UpdateZoomWindowCheck();

  // The program-wide display switches of the View menu and bar; every diagram window is
  // redrawn.
  void SetGridVisible(bool visible);
  void SetSnapToGrid(bool snap);
  void SetHotSpotsShown(bool shown);
  void SetRulerVisible(bool visible);

  void CentreOnMainMonitor(QWidget *form) const;
  void Cascade();
  // The edges the window manager draws around a window, as it draws them around this one: a
  // window placed by its frame lies that far inside the place.
  QMargins WindowFrameMargins() const;
  void TileHorizontally();
  void TileVertically();

  // Sets up the window once start-up has opened the configuration and catalogue; until it
  // has finished the window refuses to close.
  void LoadWindow();
  bool CanClose() const { return FCanClose; }
  bool Closing() const { return FClosing; }
  void CancelClosing() { FClosing = false; }
  TSaveQueue &SaveQueue() { return *FSaveQueue; }
  // What a save asks of the main window.
  TSaveHost &SaveHost();
  TKavroProperty *KavroProperty() const { return FKavroProperty.get(); }
  // The Database menu's recently used databases.
  class TqvHistoryList *DBHistoryList() const { return FDBHistoryList; }
  // Whether a network database is open, which the New and Open commands need.
  bool IsNetworkDatabaseOpen() const { return FNetworkDatabaseOpen; }
  // Makes a network database (its name and folder) the current one; on failure the
  // previous one stays current and connected.
  bool OpenNetworkDatabase(const QString &name, const QString &folder);
  // False only when the database is one of the example databases of the installation and
  // the user declines to create a network in it.
  bool ConfirmExampleDatabase(const QString &name, const QString &folder);
  QString ExampleNetworksFolder();
  // Brings an opened database's tables up to date; the database tools install it.
  std::function<bool(const QString &name, const QString &folder)> UpgradeNetworkDatabaseTables;
  // What the File, Database and View commands hand over to: the explorer, dialogs and imports
  // of later parts of the program. Each is empty until its part installs it; a command whose
  // hand-over is empty says plainly that it is not available yet.
  struct TNetworkStateNames {
    int NetworkId = 0;
    int StateId = 0;
    QString NetworkName;
    QString StateName;
  };
  struct TUnzipOutcome {
    bool UnzippedOK = false;
    bool HasDatabase = false;
    QString DatabaseName;
    QString DatabaseFolder;
  };
  struct THandOvers {
    // The database explorer in a mode (1 open, 4 delete from, 5 zip, 9 export), and the
    // explorer pair of a kind (6 copy, 7 zip archive) on another database.
    std::function<void(int mode)> ShowDatabaseExplorer;
    std::function<void(int kind, const QString &folder, const QString &name)> ShowDatabaseExplorerPair;
    // The Save As dialog with a choice preselected: true when it started a save; Ended runs
    // once that save's thread has ended, true when the rows are in place.
    std::function<bool(TSaveWindow &window, int choice, std::function<void(bool saved)> ended)> SaveNetworkAsDialog;
    // The database selection dialog: true with the folder and name chosen.
    std::function<bool(bool otherDatabase, bool createFirst, QString &folder, QString &name)> SelectDatabaseDialog;
    // The archive chooser: creates a new network database and library of one name in a folder;
    // true with the name and the folder.
    std::function<bool(QString &name, QString &folder)> CreateDatabaseAndLibrary;
    // The CSV network import: true with the new network's ids and names. An imported network
    // without co-ordinates leaves the coordinate calculator in existence, whose finishing
    // dialog gives the finished network's ids and names.
    std::function<bool(TNetworkStateNames &imported)> ShowNetImportCsv;
    std::function<void()> ImportDosNetwork;
    std::function<bool()> CoordCalculatorExists;
    std::function<bool(TNetwork &network, TNetworkStateNames &finished)> FinishCoordCalculation;
    std::function<void()> FreeCoordCalculator;
    // Unzipping an archive: the wizard opens what it unzipped itself; the classic form says
    // what it did.
    std::function<void()> ShowUnzipArchiveWizard;
    std::function<void(TUnzipOutcome &outcome)> ShowUnzipForm;
    // The Tools, Library and Help menus: the options dialog, the check for a newer version
    // the user starts (1), the about box, the library chooser (without creating one: true
    // with the library's name and folder), the library windows, the move, rename and copy
    // forms of a kind of database (operation 0, 1, 2).
    std::function<void()> ShowProgramOptions;
    std::function<void(int how)> CheckForUpdate;
    std::function<void()> ShowAboutBox;
    std::function<bool(QString &name, QString &folder)> SelectOrCreateLibrary;
    std::function<void(const QString &name, const QString &folder, int, int)> ShowLibraryKeyManagement;
    std::function<void()> ShowCopyLibKeysWizard;
    std::function<void(const QString &libraryPath)> ShowKeySearch;
    std::function<void(const QString &name, const QString &folder)> ShowLibManReporter;
    std::function<void(const QString &name, const QString &folder)> ShowLibManExporter;
    std::function<void()> ShowLibImportCsv;
    std::function<void()> ShowConvertDosLibrary;
    std::function<void(int operation, const QString &kind)> ShowDatabaseFileForm;
    // The new-network wizard, which the New command shows when the user chose it.
    std::function<void()> ShowNewNetworkWizard;
    // The export form of a network state of a database (the explorer's export mode).
    std::function<void(int networkId, int stateId, const QString &databaseName, const QString &folder)>
        ShowNetworkExport;
  };
  THandOvers HandOvers;
  // The explorer in a mode, or the plain answer while it is not installed.
  void ShowExplorer(int mode);
  // The database explorer's tree is built again, when the explorer is open.
  void RefreshDatabaseExplorer();
  // The Network Explorer button and menu item: closes the explorer when it is open, else opens it.
  void NetworkExplorerClick();
  // File > Save to Another Database, Database > Delete Database.
  void SaveToAnotherDatabaseClick();
  void DeleteDatabaseClick();
  // Starts the Save As dialog for the window; false when no save was started.
  bool StartSaveAs(TSaveWindow &window, int choice, std::function<void(bool saved)> ended);

  // Set while a network state loads: every menu is then disabled.
  bool StateLoading = false;

  // The programs the window started, a slot per tool and document kind; when the window
  // closes, each that still runs is asked to close.
  TProcessSlots ProcessSlots{};
  // The folder the Tools menu starts the suite's tools from; empty: the program folder.
  QString ToolsFolder;
  // Opens a PDF document of the installation's manuals folder in its slot's reader window.
  void OpenManual(const QString &name, int slot);
  // Opens an address in the desktop's browser; says so when it cannot.
  void OpenWithWebBrowserTool(const QString &parameters);
  // Starts the text editor with the arguments; says so when it cannot.
  void OpenWithTextEditor(const QStringList &arguments);
  // The library the Library commands work on: the active window's network's first library,
  // else the one the user chooses; false when none was chosen.
  bool ChooseLibrary(QString &name, QString &folder);
  // The manuals and release-notes buttons are enabled when their documents are installed.
  void UpdateDocumentButtons();

  // File commands.
  void NewClick();
  void SBut_SaveClick();
  void SaveInPlace();
  void m_1_6Click();
  // File > lib key usage: the library key usage report for the active window's network.
  void m_1_18Click();
  void SelectDatabaseClick(QAction *item);
  // File > Import > CSV Format, File > Finalise Layout, File > Unzip Archive, Database > copy
  // database to database.
  void ImportCsvClick();
  void FinaliseLayoutClick();
  void UnzipArchiveClick();
  void CopyDatabaseToDatabaseClick();
  void CreateZipArchiveClick();
  // After a save of the window's state has ended cleanly: the window and every other showing
  // the same network and data state lose their change flags.
  void ClearChangeFlagsOfState(int networkId, int stateId);
  // The Save As dialog's preselected choice: 0 and 2 a new data state, 1 only a new network.
  static int SaveChoice(TShellDiagramWindow &window);
  // The frame every main-window menu runs when it opens: trace, enable every item, apply the
  // menu's rules, disable every item while a state or results load.
  void OpenMenuFrame(QMenu *menu);
  // A menu command's keys work as its item does with the menu open: before the keys are looked
  // up, the items of the menu that holds a command with those keys are brought up to date. (A
  // command's state is otherwise set only when its menu opens: Ctrl+S did nothing in a new
  // network's window while the File menu had last opened with no window to save.)
  void UpdateMenuOfKeys(const QKeySequence &keys);
  // Whether the results table can show a study type; the companion binding answers.
  std::function<bool(int studyType)> ResultsTableSupports;
  // Runs when the close of the main window goes ahead, after the diagram windows closed.
  std::function<void()> OnShutDown;

  // The Calculate and Results menus. The stand-alone arc-flash calculator counts as installed
  // when its folder, looked up once, exists; the make-and-break study is offered when the
  // program was started with the switch "makeandbreak", which the window reads when it is made.
  bool IsArcFlashCalculatorInstalled();
  bool IsMakeAndBreakEnabled() const { return MakeAndBreakEnabled; }
  bool MakeAndBreakEnabled = false;
  // The Excel report sub-menus of the Results menu: filled once from the template folder's
  // register, shown for the study the active window shows, and the report of an entry run.
  void FillExcelReportMenus();
  void UpdateExcelReportMenus();
  void OpenExcelReport(QAction *entry);
  // That an Excel report ran correctly with its macros; the report checks read and update it.
  bool ExcelReportState = false;
  // The companion windows that follow the active diagram window; null until the window is
  // loaded.
  TTabulonInterface *TabulonBinding() const { return FTabulonBinding.get(); }
  TSequorInterface *SequorBinding() const { return FSequorBinding.get(); }
  TWexholtAnalysisInterface *WexholtBinding() const { return FWexholtBinding.get(); }
  // Binds other libraries for the two companion windows (a test's recording ones).
  void ReplaceCompanionWindowBindings(std::unique_ptr<TTabulonInterface> tabulon,
                                      std::unique_ptr<TWexholtAnalysisInterface> wexholt);
  // Binds another library for the sequence of operation (a test's recording one).
  void ReplaceSequorBinding(std::unique_ptr<TSequorInterface> sequor);
  // Binds another library for the library key usage report (a test's recording one).
  void ReplaceKeyUsageReport(std::unique_ptr<TTallyonInterface> report);
  // A diagram window that leaves its results display, or closes, loses its companion windows.
  void ReleaseCompanionWindows(TShellDiagramWindow &window);
  // A window that shows its study again, or another stage of it, has its companion windows
  // load what it now shows.
  void ReloadCompanionWindows(TShellDiagramWindow &window);
  // No study's results are displayed: the texts' study properties are emptied.
  void ClearStudyNames();
  // The caption of the active window's impedance graph command: its harmonic survey report's
  // own caption when it shows one, else "Harmonic Impedance Graph".
  QString ImpedanceGraphCaption() const;
  // The bound companion windows, in the order they are told of a window's activation.
  std::vector<TExternalWindowInterface *> CompanionWindowBindings() const;
  void ForEachCompanionBinding(TShellDiagramWindow &window,
                               void (TExternalWindowInterface::*tell)(TCompanionDiagramWindow &));

  // A named command or control of the window: menus "m_<context>_<number>", tool buttons
  // "SBut_...". Null when there is none of that name.
  QAction *Command(const QString &name) const;
  // Every named command of the window at once, each name giving what Command gives: for the
  // many look-ups of one pass that adds and renames none.
  QHash<QString, QAction *> Commands() const;
  // Runs the named command as its menu entry would; nothing when there is none of that name.
  void RunCommand(const QString &name) const;

  void PasteTimerTimer();
  void ActionTimerTimer();

  // Right-clicking a bar or a button offers the bars.
  QMenu *createPopupMenu() override;
  void ShareMenuKeys(QWidget &window) const;
  // The floating windows (the element bar, the active diagram's overview) go with the main
  // window when it is minimised and come back with it.
  void ShowFloatingForms(bool show);
  // The diagram windows give up the strip of their left edge that lies under the element bar.
  void KeepDiagramsClearOfElementBar();

protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void changeEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  class TStateHost;
  class TSaveHostImpl;
  class TLoadProgress;
  class TExplorerHostImpl;
  // The explorer and the database dialogs, with the host through which they reach the window.
  void InstallDatabaseTools();
  void UninstallDatabaseTools();
  std::unique_ptr<TExplorerHost> FExplorerHost;

  void CreateCommands();
  void CreateStatusBar();
  bool CloseSequence();
  TShellDiagramWindow *DiagramWindowAt(const QPoint &globalPos) const;
  void PrepareForAdding(TShellDiagramWindow *window);
  QRect DefaultPlacement(int slot) const;

  std::array<TShellDiagramWindow *, SlotCount> FWindows{};
  TShellDiagramWindow *FActiveWindow = nullptr;
  int FAddType = 0;
  int FAddVariant = 0;
  bool FAdding = false;
  int FProgressTotal = 0;
  int FProgressDone = 0;
  int FQueuedAction = 0;
  std::array<TQueuedActionHandler, 4> FActionHandlers;
  bool FClosing = false;
  bool FCanClose = false;
  bool FNetworkDatabaseOpen = false;
  int ToolbarRowHeight() const;
  void CreateWindowMenu();
  void CreateFileMenus();
  void CreateToolsLibraryHelpMenus();
  void LibraryMenuRules();
  void HelpMenuRules();
  void ShowDocument(const QString &file, QPointer<TFrm_PdfViewer> &viewer);
  void ShowReleaseNotes();
  void OpenFeaturesDocument();
  void ShowSupportProvider();
  std::array<QPointer<TFrm_PdfViewer>, ProcessSlotCount> FDocumentViewers;
  QPointer<TFrm_PdfViewer> FReleaseNotesViewer;
  void CreateViewEditMenus();
  void CreateViewEditCommands();
  void CreateViewCommands();
  void ViewMenuRules();
  void ProtectionLinksMenuRules();
  void EditMenuRules();
  void FindMenuRules();
  void SetNetworkSwitch(bool TViewingOptions::*option, QAction *item);
  void EnableItems(std::initializer_list<const char *> names, bool enabled) const;
  void ShowItems(std::initializer_list<const char *> names, bool shown) const;
  bool ItemEnabled(const char *name) const;
  void FileMenuRules();
  // Enables every item of the menu, applies its rules, and disables every item while a state or
  // results load.
  void UpdateMenuItems(QMenu &menu);
  void DatabaseMenuRules();
  void CreateCalculateMenus();
  void CreateResultsMenus();
  void CreateCalculationPopups();
  void CalculateMenuRules();
  void ResultsMenuRules();
  void ExportListingMenuRules();
  void OpenListingMenuRules();
  void PopUpBelowButton(const QString &button, QMenu *menu);
  // A pop-up copy of a menu item: its caption, picture, enabled state, visibility and command.
  QAction *CopyMenuItem(QMenu &popup, const QString &target, const QString &source);
  void RunItemCommand(const QString &name);
  void CreateFilePopups();
  void CreateTextBarCommands();
  void AddEntryCommands(const TMenuEntryCommand *commands, std::size_t count);
  void RunEntryCommand(const TMenuEntryCommand &command);
  void RunArcFlashCalculator();
  void ShowCompanionForActiveWindow(TExternalWindowInterface *binding, const QString &what);
  bool ResultsTableSupportsActiveWindow();
  void BindCompanionWindows();
  void ConnectCommandRuns();
  QString FArcFlashCalculatorFolder;
  // What each Calculate and Results item and button runs, by its name.
  std::map<QString, std::function<void()>> FCommandRuns;
  std::map<QString, std::function<void()>> FMenuRules;
  class TqvHistoryList *FDBHistoryList = nullptr;
  void RedrawDiagramWindows();
  // The open diagram windows as the network routines see them.
  std::vector<TDiagramWindowSlot> ListDiagramWindows() const;
  QMenu *FToolbarPopup = nullptr;
  std::array<int, 24> FToolbarButtonCounts{};
  int FBaseHeight = 0;
  QPoint FLastPosition;
  QSize FLastSize;
  bool FPositionKnown = false;

  QTimer *FPasteTimer;
  QTimer *FActionTimer;
  QLabel *FStatusText;
  QLabel *FProgressLabel;
  QProgressBar *FProgressBar;
  std::unique_ptr<TStateHost> FStateHost;
  std::unique_ptr<TSaveHostImpl> FSaveHost;
  // The network passes of a load report on the status bar through this.
  std::unique_ptr<TLoadProgress> FLoadProgress;
  std::unique_ptr<TSaveQueue> FSaveQueue;
  std::unique_ptr<TKavroProperty> FKavroProperty;
  std::unique_ptr<TKavroInfo> FKavroInfo;
  std::unique_ptr<TWindowsInfo> FWindowsInfo;
  std::unique_ptr<TOpenDBFile> FNetworkDBTracker;
  std::unique_ptr<TOpenDBFile> FLibraryDBTracker;
  // The companion libraries, bound while the window is loaded.
  std::unique_ptr<TTabulonInterface> FTabulonBinding;
  std::unique_ptr<TSequorInterface> FSequorBinding;
  std::unique_ptr<TWexholtAnalysisInterface> FWexholtBinding;
  std::unique_ptr<TTallyonInterface> FTallyonBinding;
};

// The program's main window among the top-level windows; none in a program without one.
TMainAppWin *MainAppWindow();

// The text of a diagram window's caption in a slot: network and state names, the number of
// the window among those showing the same state, the study shown and the read-only mark.
struct TCaptionInput {
  int NetworkId = 0;
  int StateId = 0;
  QString NetworkName;
  QString StateName;
  int StudyType = 0;
  QString StudyTitle;
  bool ReadOnly = false;
};
// Slots without a window hold null.
QStringList DiagramCaptions(const std::array<const TCaptionInput *, TMainAppWin::SlotCount> &entries);

// Places for the arranged diagram windows: cascade (the slot's default place), and n windows
// in rows or columns below the main window.
QRect CascadePlacement(const QRect &mainWindow, int slot, int screenHeight);
QRect TilePlacement(const QRect &mainWindow, int index, int count, int screenHeight, bool horizontally);
// A tool button's size and its place on its bar at a screen resolution, and the symbol-table
// key of the rotate button's picture for a text's angle.
int ToolButtonWidth(double dpi);
int ToolButtonLeft(int tag, double dpi);
int RotateButtonSymbolKey(int angleDegrees, int rotateTag);
// A picture of the symbol table by its key; null when the table has none.
class QImage;
QImage SymbolTablePicture(int key);
// Keeps a form moved with the main window on the desktop.
QRect KeepOnDesktop(const QRect &form, const QRect &desktop, const QRect &workArea, const QRect &mainWindow,
                    bool onMainMonitor);
// A diagram window's frame with the strip of its left part that the element bar's frame covers
// cut off, so that the bar, which stays on top, hides none of the diagram; as it was when the bar
// lies elsewhere or so far in that too little of the window would be left.
QRect ClearOfElementBar(const QRect &diagram, const QRect &bar);
// Moves a form (frame rectangle) so that it lies whole on the work area where it fits, its top
// left corner on it where it does not.
QRect KeepWholeOnWorkArea(const QRect &form, const QRect &workArea);
