#pragma once

#include "components/foundation/ColourConversions.h"

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPainter;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class TFormStatePersist;
class TFrm_MsControlPanel;
class THitCollection;
class TGraphPointColl;
class TMsNetDevice;
class TMsNetDeviceColl;
class TNetDiagWin;
class TPGDeviceColl;
class TTable;
class TTracePanel;
class TWithstandCurveColl;
class TpgCurveFormState;
class TpgDiscriminationBox;
class TpgDiscriminationBoxColl;
class TpgGraph;
class TpgGrid;
class TpgGridTextPlot;
struct TpgStandardDeviceSetting;
class TpgBoxColl;
class TpgImageBoxColl;
class TpgInfoBox;
class TpgInfoBoxColl;
class TpgPaintBox;
class TpgTextColl;
class TqvUpDown;

// The block of device settings the grading window fills and its openers read: ten slots of
// four reals, slot k for the k-th single-stage device (a relay's phase current setting and time
// multiplier, then its earth ones; a fuse's or breaker's rating first).
using TpgSettingsBlock = std::array<double, 40>;

// The study type of a stored grading graph's study set-up row.
constexpr int pgStoredGraphStudyType = 99;

// The window's modes: what it offers and what closing it does.
struct TpgWindowMode {
  int Mode;
  bool HideMenus;        // file menu, add and graph menus hidden
  bool ShowToolBar;
  bool AddText;
  bool SelectDevices;    // "Select or Remove Device..." when the opener can show its selection again
  bool Save;             // save and save as
  bool Apply;            // apply settings to the diagram
  bool AskOnClose;       // changed settings are offered for the diagram when the window closes
  bool SettingOkCloses;  // the setting panel's OK and Cancel end the window
  bool Popups;
  bool EditSettings;     // a curve's setting change may start
  bool OffsetInKey;      // the graph key shows each device's current factor
};
const TpgWindowMode &GradingWindowMode(int mode);

// How the window ended: OK, cancel, or back to the curve selection.
enum : int { pgCloseCancel = QDialog::Rejected, pgCloseOK = QDialog::Accepted, pgCloseRetry = 2 };

// Output sizes round halves to even.
int RoundHalfEven(double value);

// The step of a current on the up-down buttons of the setting panel: one unit of the second
// significant digit (of the third below 1 A), from the value cut to that digit.
double StepCurrent(bool down, double value);
// Non-zero currents to the front in ascending order, zeros after them.
void SortCurrentLines(std::array<double, 5> &lines);
// The trace panel's index of a curve: the devices' own curves first, then the earth curves of
// the devices that have a phase curve as well. hasBoth[n - 1] tells device n has both.
int CurveTraceIndex(int curve, const std::vector<bool> &hasBoth);

// The printed legend's columns: two devices a column (five stacked), side by side across the
// rectangle; halves round to even.
struct TpgLegendLayout {
  int PerColumn = 2;
  int Columns = 1;
  int ColumnWidth = 0;
  int Indent = 0;
};
TpgLegendLayout LegendLayout(int devices, bool stacked, double scale, const QRect &rect);

// The protection study results of a graph's first device as an output page's legend prints
// them: one column per fault kind, each with rows 1 to 8 (status, current, current over rating,
// operating time, multiple of setting, operated, remaining time, CT saturated).
struct TpgResultsTable {
  QStringList Titles;
  std::array<QString, 8> Labels;
  std::vector<std::array<QString, 8>> Values;
};
// The row printed in the place (0 to 7): 5, 2, 3, 4, 7, 6, 1, 8.
int MapResultRow(int place);
// The fault-kind columns (messages of 6/13005) of a device subclass, given its element row's
// INTVAL4 and INTVAL5, and which variant of the two-variant row labels it takes (1 or 2);
// false when there would be more than four columns.
bool ResultsColumns(int subclass, int intval4, int intval5, std::vector<int> &messages, int &labelVariant);
// The study whose results the last diagram window on the network and data state shows when
// it is a protection study; type, sequence and stage -1 when none does.
struct TpgShownStudy {
  int Type = -1, Seq = -1, Stage = -1;
};
TpgShownStudy ShownProtectionStudy(int networkId, int stateId);

// The grading window: the time-current characteristics of up to ten protection devices and
// withstand characteristics on one graph, where the settings of the devices can be changed and
// written back to the element data, the graph annotated, printed and stored.
class TPGCurvesForm : public QDialog {
  Q_OBJECT
public:
  explicit TPGCurvesForm(QWidget *owner = nullptr);
  ~TPGCurvesForm() override;

  // The diagram window whose element rows the window changes (its change flags and results).
  void SetDiagramWindow(TNetDiagWin *window);
  void SetMaySelectDevices(bool value) { FMaySelectDevices = value; }

  bool LoadWindow(TTable *elementTable, TTable *library1, int networkId, int stateId, int mode, TTable *library2);
  bool Init(const TpgSettingsBlock &settings, const TPGDeviceColl &graphDevices, TWithstandCurveColl *withstand,
            TMsNetDeviceColl *multiStage, const THitCollection *chosen, double referencekV);
  bool LoadStoredGraph(int graphSeq, const TPGDeviceColl &graphDevices, TWithstandCurveColl *withstand,
                       TMsNetDeviceColl *multiStage, const THitCollection *chosen);
  bool PrepareForOutput(int networkId, int stateId, double faultCurrent, double referencekV, TTable *library1,
                        TTable *library2, TTable *elementTable, TWithstandCurveColl *withstand,
                        TMsNetDeviceColl *multiStage, const THitCollection *chosen, const TPGDeviceColl &graphDevices);
  void ApplySettingsToDiagram();
  void RefreshGraphKey();
  void ClearGraphKey();
  void CollectInfoBoxes();
  void CollectDiscriminationInfoBoxes();
  void UpdateRefVoltageAction();
  void BuildDeviceSettingsMenu();
  // The window's state kept while the curve selection is shown again, and put back.
  void SaveState(TpgCurveFormState &state);
  void RestoreState(const TpgCurveFormState &state);
  void ReferToFaultCurrent(double faultCurrent);

  // Output.
  void PrintGraph(QPainter &canvas, bool monochrome, double scale, const QRect &rect);
  void PrintLegend(QPainter &canvas, bool stacked, bool monochrome, double scale, const QRect &rect);
  // The first device's results table; false when it cannot be laid out (more than four
  // columns). Raises for a device kind or type code without results.
  bool MakeResultsTable(TpgResultsTable &table) const;
  void SaveAsPdf(bool withLegend);
  void actFilePrintExecute();
  void actFileSaveExecute();
  void FileSaveAsClick();
  // The graph blob (texts, flags, lines, boxes) as saved, and its reading by the row's version.
  QByteArray MakeGraphBlob() const;
  void ReadGraphBlob(const QByteArray &blob, double version);

  // Interaction.
  void MouseMoveAt(int x, int y);
  void StartSettingChange();
  void StartDeviceSettingChange();
  void EndMultiStageChange();
  void ShowSettingPanel(int state);
  void HideSettingPanel();
  void ShowSettingValues();
  void HorzUpDownClick(bool down);
  void VertUpDownClick(bool down);
  void Ed_HorzExit();
  void Ed_VertExit();
  void OKButtonClick();
  void CancelButtonClick();
  void StartCurrentLineChange();
  void DeleteCurrentLine();
  void ShowPopupMenu(int kind, int screenX, int screenY);
  int PopupKindAt() const;
  void PopupItemClick(int item);
  // The protection study stage a post-protection graph shows, for its results windows.
  void SetResultsStudy(int studySeq, int studyStage);
  void ShowDeviceResults();
  QWidget *ResultsWindow(int curve) const;
  // The hovered curve's names and values (names 0 to 7, values 8 to 15); the pair count.
  int CurvePropertyTexts(std::array<QString, 16> &texts) const;
  void ShowCurveProperties();
  void EditBoxProperties(TpgBoxColl &boxes, int index);
  void ShowHint(const QString &text);
  void actEditAddImageExecute();
  void puPasteImageClick();
  int HoveredInfoBox() const { return FHoveredInfoBox; }
  int HoveredImageBox() const { return FHoveredImageBox; }
  void GraphHidePhaseClick();
  void GraphHideEarthClick();
  void Ed_Curve1CurrentExit();
  void Ed_Curve2CurrentExit();

  // What tests and the openers read.
  int Mode() const { return FMode; }
  int PanelState() const { return FPanelState; }
  int HoveredCurve() const { return FHoveredCurve; }
  void SetHoveredCurve(int n) { FHoveredCurve = n; }
  int HoveredLine() const { return FHoveredLine; }
  int HoveredLineKind() const { return FHoveredLineKind; }
  int HoveredDiscBox() const { return FHoveredDiscBox; }
  int CurveToChange() const { return FCurveToChange; }
  int GraphSeq() const { return FGraphSeq; }
  bool RowStored() const { return FRowStored; }
  QString GraphName() const { return FGraphName; }
  void SetGraphName(const QString &name);
  TpgGrid *Grid() const { return FGrid.get(); }
  TpgTextColl &Texts() const { return *FTexts; }
  TpgDiscriminationBoxColl &DiscriminationBoxes() const { return *FDiscBoxes; }
  TpgInfoBoxColl *InfoBoxes() const { return FInfoBoxes.get(); }
  TpgImageBoxColl *ImageBoxes() const { return FImageBoxes.get(); }
  std::array<double, 5> &FaultLines() { return FFaultLines; }
  std::array<double, 5> &LoadLines() { return FLoadLines; }
  double LineValue() const { return FLineValue; }
  const TpgSettingsBlock &Settings() const { return FSettings; }
  bool HidePhase() const { return FHidePhase; }
  bool HideEarth() const { return FHideEarth; }
  QStringList GraphKeyLines() const;
  QString StatusText(int panel) const;
  QWidget *PaintBox() const;
  QMenu *PopupMenu() const { return PopupMenu1; }
  bool LegendShown() const;
  int PopupKind() const { return FPopupKind; }
  QLabel *KeyLabel(int device, int line) const;
  // The trace indices of the shown devices, for the trace panel.
  std::vector<bool> DevicesWithBothCurves() const;
  void Paint(QPainter &canvas, const QRect &rect);

public slots:
  void FormShow();
  void actFileApplySettingsExecute();
  void actFileCloseExecute();
  void actEditCurveSelectionExecute();
  void actEditAddDiscriminationExecute();
  void actEditFaultLineExecute();
  void actEditLoadLineExecute();
  void actGraphRescaleExecute();
  void actRefVoltageExecute();
  void actShowLegendExecute();
  void Tim_EditGraphTimer();
  void Tim_SetInfoBoxPositionsTimer();

protected:
  void done(int result) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;

private:
  friend class TpgPaintBox;
  void BuildControls();
  void BuildMenus();
  void BuildSettingPanel();
  void ApplyModeToControls();
  void SetCaptions();
  bool ReadNames(QString &networkName, QString &stateName);
  void ShowSkippedDevices(const QStringList &names);
  void TakeDevices(const THitCollection *chosen, TMsNetDeviceColl *multiStage, TWithstandCurveColl *withstand);
  void BuildGrid(const TPGDeviceColl &graphDevices, double referencekV);
  void OpenSSTable();
  int FirstFreeGraphSeq();
  void AppendGraphRow(int seq);
  void WriteGraphRow();
  bool SaveSingleStageSettings();
  bool SaveMultiStageSettings(const std::vector<TMsNetDevice *> &devices);
  void TraceNeedData(int index, QRect &plot, TGraphPointColl &points);
  void MarkElementRowChanged(TTable &row);
  void FillSettingsFromGrid();
  void DeviceKeyLines(int n, std::vector<std::pair<QString, int>> &lines) const;
  int FirstCurveOfDevice(int n) const;
  TpgGraph *CurveGraph(int curve) const;
  void EditCurrentLines(std::array<double, 5> &lines, const QString &caption);
  void ApplyHideFlags();
  bool PointOnCurve(int x, int y, int &curve, QString &description) const;
  void ClearBoxSelection();
  void Repaint();
  void MouseDownAt(int x, int y, Qt::MouseButton button, QPoint global);
  void MouseUpAt(int x, int y, Qt::MouseButton button);
  void DoubleClickAt();
  void FillDiscCombos();
  bool PopupItemApplies(int kind, int item) const;
  bool CurveShown(int curve) const;
  void SetCurveShown(int curve, bool shown);
  void EditTextAt();
  int InfoBoxCurve(const TpgInfoBox &box) const;
  void RestoreLegend(TFormStatePersist &state);
  void SaveLegend(TFormStatePersist &state);
  void PrintResultsTable(QPainter &canvas, bool stacked, double scale, const QRect &rect);
  void CopyGraph(bool toClipboard);
  void SyncDiscBoxFromControls();
  void DiscCurrentExit(QLineEdit *edit, QLineEdit *other, double previous);

  // Controls.
  QMenuBar *MainMenu1;
  QToolBar *ToolBar1;
  QStatusBar *StatusBar1;
  QLabel *StatusPanel0, *StatusPanel1;
  QSplitter *Splitter1;
  QWidget *Pan_Legend;
  QScrollArea *ScrollBox1;
  QWidget *Panel2;
  TpgPaintBox *PaintBox1;
  QWidget *Pan_Setting;
  QLabel *Lab_Cs, *Lab_TM;
  QLineEdit *Ed_Horz, *Ed_Vert;
  TqvUpDown *HorzUpDown, *VertUpDown;
  QWidget *Pan_DiscBox;
  QCheckBox *Chk_ShowCurrent, *Chk_UseSameCurrent;
  QComboBox *Cbo_DiscG1, *Cbo_DiscG2;
  QLineEdit *Ed_Curve1Current, *Ed_Curve2Current;
  QWidget *Pan_DiscCol;
  TColor FDiscColour = 12639424;
  QWidget *OKButton, *CancelButton;
  QMenu *FileMenu, *AddMenu, *GraphMenu, *PopupMenu1, *miEditSettings;
  QAction *miGraphUnits, *miGraphGrid;
  QAction *FileSaveAs, *FilePrint, *FileSep1, *FileSep2, *GraphSep1, *GraphHidePhase, *GraphHideEarth;
  QAction *actFileSave, *actFileApplySettings, *actFilePrint, *actFileSaveAsPdf, *actFileClose;
  QAction *actEditAddText, *actEditCurveSelection, *actEditFaultLine, *actEditLoadLine, *actEditAddDiscrimination;
  QAction *actGraphRescale, *actGraphTrace, *actRefVoltage, *actShowLegend, *actEditTitle;
  QAction *actEditAddImage, *actEditCopyWindowToClipboard, *actEditCopyGraph, *actEditCopyGraphToClipboard;
  // PU1 to PU8, then puShowGraph, puEnhancedGrid, puPasteImage, miCopyGraphToClipboard and
  // puShowLegend as items 9 to 13.
  std::array<QAction *, 13> PU{};
  TFormStatePersist *FormStatePersist1 = nullptr;
  // The graph key's width kept from the last opening, given when the window is first shown.
  int FLegendWidth = 0;
  QTimer *Tim_EditGraph, *Tim_SetInfoBoxPositions;
  std::vector<QLabel *> FKeyLabels;

  // Data.
  TNetDiagWin *FDiagram = nullptr;
  bool FMaySelectDevices = false;
  bool FLeftButtonDown = false, FDoubleClick = false;
  int FPanelState = 0;
  bool FHidePhase = false, FHideEarth = false;
  QString FGraphName;
  TTable *FElementTable = nullptr, *FLibrary1 = nullptr, *FLibrary2 = nullptr;
  int FChangedLine = 0, FChangedLineKind = 0;
  double FLineValue = 0;
  int FHoveredCurve = 0, FCurveBeingChanged = 0, FCurveToChange = -1;
  int FHoveredLine = 0, FHoveredLineKind = 0;
  int FPopupKind = 4;
  bool FTitleHovered = false;
  std::vector<std::pair<int, int>> FChosen;
  int FNetworkId = 0, FStateId = 0, FGraphSeq = 0, FMode = 0;
  std::array<double, 5> FFaultLines{}, FLoadLines{};
  TpgSettingsBlock FSettings{};
  std::unique_ptr<TpgTextColl> FTexts;
  std::unique_ptr<TpgInfoBoxColl> FInfoBoxes;
  std::unique_ptr<TpgImageBoxColl> FImageBoxes;
  int FHoveredText = -1, FHoveredInfoBox = -1, FHoveredImageBox = -1, FHoveredDiscBox = -1;
  std::unique_ptr<TpgDiscriminationBoxColl> FDiscBoxes;
  std::unique_ptr<TpgDiscriminationBox> FSpareDiscBox;
  TpgDiscriminationBox *FChangedDiscBox = nullptr;
  std::unique_ptr<TTracePanel> FTracePanel;
  std::unique_ptr<TpgGrid> FGrid;
  std::unique_ptr<TpgGridTextPlot> FTextPlot;
  std::unique_ptr<TpgStandardDeviceSetting> FSettingBefore;
  std::unique_ptr<TTable> FSSTable;
  bool FRowStored = false, FRowPending = false;
  double FRowVersion = 0;
  TMsNetDeviceColl *FMultiStage = nullptr;
  TWithstandCurveColl *FWithstand = nullptr;
  int FResultsStudySeq = 0, FResultsStudyStage = 0;
  // The results window of each curve number 1 to 20, closed with the window.
  std::array<QPointer<QWidget>, 21> FResultsWindows;
};
