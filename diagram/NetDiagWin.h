#pragma once

#include "diagram/DiagramView.h"
#include "diagram/ElementClipboard.h"
#include "diagram/ElementKindSet.h"
#include "diagram/SummaryBox.h"
#include "network/core/DiagramCollections.h"
#include "shell/ShellDiagramWindow.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QPainter;
class QAction;
class QScrollBar;
class QTimer;
class THotspotCollection;
class TDataChangeInfo;
class TZoomWin;
class TSummaryResultsPanel;
class TTable;
class TRuler;
class TSeqNoList;
class TQuery;
class TNetDiagWinCompanion;
class TTrackBarForm;
class TNetLibrary;
class TFrameOps;
class TqvUpDown;
class TFrm_Fade;
class TFaultRes;
struct TPhasorStudy;

// A reference to an item of the diagram: type code, sequence number, subtype, hot-spot kind.
using TDiagramItemRef = TElementKeyRec;

// The type code of the network's voltage-level key, which has no header.
constexpr int32_t tcVoltageLevelKey = 140;

class TNetDiagWin;

// Where a switch created at a branch or machine end sits, for its data form: the busbar of
// that end and the element it is fitted to.
struct TNewSwitchPlace {
  int32_t Busbar = 0;
  int32_t ParentTypecode = 0;
  int32_t ParentSeqNo = 0;
  int32_t Spare = 0;
};

struct TDrawElementRec;
struct TElementLinkRec;
TNewSwitchPlace NewElementPlace(const TDrawElementRec &rec);

// An element data form to open: mode 1 a new element, 2 a pasted one, 3 an edit.
struct TElementFormRequest {
  int Typecode = 0;
  int Subtype = 0;
  int SeqNo = 0;
  int Mode = 0;
  TNewSwitchPlace Place;
};
// Told once when the form closes: whether the element was accepted or changed, and its name.
using TElementFormClosed = std::function<void(bool ok, const QString &name)>;

// What later parts of the editor do when the window reaches them. Each is empty until the
// part that provides it installs it; the window then does the plain thing named beside it.
struct TDiagramWindowHooks {
  // A stand-in for the results display, which the study forms' tests record: with it the window
  // hands every display (and with type 0 every clearing) to it instead of showing the stored
  // results itself.
  std::function<void(TNetDiagWin &, int studyType, int studySeq, int studyStage)> ShowResults;
  // Study runs: a run of the study queued to start once the current event has finished.
  std::function<void(TNetDiagWin &, int studyType, int studySeq)> QueueStudyRun;
  // The element data forms; false when no form opened (the element forms install it).
  std::function<bool(TNetDiagWin &, const TElementFormRequest &request, TElementFormClosed closed)> OpenElementForm;
  // The editor of a new diagram text: true when confirmed, with the text entered; repaint
  // when the editor asks for it.
  std::function<bool(TNetDiagWin &, const TDiagramItemRef &text, QString &entered, bool &repaint)> EditNewText;
  // The group switch form, shown modally; true when it changed any switch.
  std::function<bool(TNetDiagWin &)> GroupSwitchForm;
  // The network's data-entry dialog (double click on the background, the Network item).
  std::function<void(TNetDiagWin &)> EditNetworkProperties;
  // A property pop-up of an element (the Properties item).
  std::function<void(TNetDiagWin &, const TDiagramItemRef &item)> ElementProperties;
  // R or r while adding: a busbar or transformer being added turns a quarter.
  std::function<void(TNetDiagWin &)> RotateAddedElement;
  // The protection study (mode 9) given the item clicked; the protection device handler.
  std::function<void(TNetDiagWin &, const TDiagramItemRef &item)> ProtectionStudyHit;
  // The context-menu commands whose work belongs to later parts of the editor, by their
  // handler's name ("miGotoEndClick", "FirstStageClick", "ToggleElementIDClick", ...) with the
  // item's tag. Without it those items are shown disabled.
  std::function<void(TNetDiagWin &, const QString &command, int tag)> MenuCommand;
  // The running protection study (mode 9): false when none runs, otherwise its stage, its last
  // stage and what it shows. The stability check (mode 10) and the transient study (mode 11)
  // say whether their set-up form may be shown.
  struct TProtectionStudyState {
    int Stage = 1;
    int LastStage = 1;
    bool OperatedSwitchesShown = false;
    bool FaultBoxShown = false;
  };
  std::function<bool(TNetDiagWin &, TProtectionStudyState &state)> RunningProtectionStudy;
  std::function<bool(TNetDiagWin &)> TransientStudyFormEnabled;
  // The post-protection study that a protection display starts as it enters mode 9; its object
  // is freed when the display is cleared.
  std::function<void(TNetDiagWin &)> StartPostProtectionStudy;
  std::function<void(TNetDiagWin &)> FreePostProtectionStudy;
  // The export of the window's network state as data to the file (CSV, XML, SVG, HTML, JSON,
  // DXF); with tableInfo the XML carries the tables' descriptions (SVG and HTML).
  std::function<void(TNetDiagWin &, const QString &fileName, bool tableInfo)> WriteExportData;
  // Asked before a protection display enters mode 9: false while another window's study runs,
  // and the display then leaves both windows as they are.
  std::function<bool(TNetDiagWin &)> PostProtectionStudyMayStart;
};
TDiagramWindowHooks &DiagramWindowHooks();

// One data state of one open network shown as a single-line diagram. The window paints the
// network into its own raster image, on which exclusive-or marks (selection, move outlines)
// are drawn between paints; the widget shows the image beside its two scroll bars.
class TNetDiagWin : public QWidget, public TShellDiagramWindow {
public:
  // The modes of the window.
  enum : int {
    ModeSelect = 0,
    ModeAdd = 2,
    ModeMove = 3,
    ModePick = 4,
    ModeResizeBusbar = 5,
    ModeMoveSummary = 7,
    ModeBlock = 8,
    ModeProtectionResults = 9,
    ModeStabilityPick = 10,
    ModeTransient = 11,
    ModeBusThickness = 13,
    ModePickCancelled = 14,
    ModeKeyMove = 15,
    ModeBusbarArrangement = 16
  };

  // Builds, places and loads the window (CreatedOK tells whether the load succeeded).
  TNetDiagWin(TMainAppWin &owner, int windowIndex, TNetwork &network, int stateId);
  ~TNetDiagWin() override;

  // TNetworkStateWindow
  int ChangeFlags() const override { return FChangeFlags; }
  void ShowResults(int studyType, int studySeq, int stage) override;
  void LoadProtectionGraph(int studySeq) override;
  void QueueStudyRun(int studyType, int studySeq) override;
  void GiveFocus() override;
  // TSaveWindow
  int NetworkID() const override;
  int DataStateID() const override { return FStateId; }
  QString NetworkName() const override;
  QString DataStateName() const override { return FStateName; }
  void ClearChangeFlags() override { SetChangeFlag(0); }
  bool SaveDiagramGraphics() override;
  int ShownStudyType() const override { return FShownStudyType; }
  void CloseResultForm() override {}
  void FreeResultForm() override {}
  void ClearDiagramResults() override { ClearDiagramResults(true); }
  bool MakeStateNewNetwork() override;
  bool StateHasDependants(int stateId) override;
  bool HasOtherDataStates(int stateId) override;
  QString Caption() const override { return windowTitle(); }
  void SetCaption(const QString &caption) override { setWindowTitle(caption); }
  void SetEnabled(bool enabled) override { setEnabled(enabled); }
  void Show() override { show(); }
  void Close() override { close(); }
  // TShellDiagramWindow
  QWidget *Widget() override { return this; }
  THeaderCollection *ElementHeaders() override { return FHeaders.get(); }
  int WindowIndex() const override { return FWindowIndex; }
  TNetwork *Network() const override { return FNetwork; }
  bool CreatedOK() const override { return !FLoadFailed; }
  void SetDataStateName(const QString &name) override { FStateName = name.left(40); }
  void RenameState(int networkId, int stateId, const QString &networkName, const QString &stateName) override;
  int ShownStudySeq() const override { return FShownStudySeq; }
  QString StudyTitle() const override { return LookupStudyTitle(); }
  QString HarmonicSurveyReportCaption() const override;
  bool IsReadOnly() const override { return FInUseByOther; }
  int Mode() const override { return FMode; }
  bool OverviewOpen() const override { return !FOverview.isNull(); }
  bool PanToolOn() const override { return FPanTool; }
  bool ShowsScrollBar() const override;
  bool IsolatedAreasGreyed() const override { return IsolatedAreasShown(); }
  void ToggleIsolatedAreas() override;
  bool VoltageLevelKeyShown() const override;
  void CreateOverview() override;
  void RepositionOverview() override;
  QWidget *OverviewWidget() override;
  void HideFloatingForms() override;
  void CloseNetworkLibraries() override;
  bool OwnsForm(const QWidget *form) const override { return form == this; }
  TCompanionDiagramWindow *CompanionWindow() override;
  int CountElementsOfType(int typeCode) const override;
  bool SummaryBoxShown() const override;
  bool HasFaultedElement() const override { return GetFaultedElement() != nullptr; }
  bool HasPostProtectionStudy() override;
  void RefreshDiagram() override { PaintAndShow(); }
  void EnterAddMode(int typeCode, int variant) override;
  void LeaveAddMode() override;
  void AddModeMouseMove(const QPoint &clientPos) override;
  void AddModeKey(int key, const QString &text) override;
  void PlaceNewElement(const QPoint &clientPos) override;

  // The main window that owns the window.
  TMainAppWin &MainWindow() const { return FOwner; }

  // Life cycle.
  bool LoadNetworkGraphics();
  void SetMode(int mode) override;
  int PreviousMode() const { return FPreviousMode; }
  bool QueryClose();
  // Stores the flags given (0 clears them): a caller adds a bit to ChangeFlags().
  void SetChangeFlag(int flag) override;
  // How many elements of a kind the window shows and the first free sequence number.
  void CountElementsOfType(int32_t typecode, int &count, int32_t &firstFree) const;
  const TDataChangeInfo *DataChangeInfo() const { return FDataChangeInfo.get(); }

  // Drawing, zoom and scrolling.
  void FormPaint();
  const QImage &Image() const { return FImage; }
  QSize ClientSize() const;
  double Zoom() const override { return FView.Zoom; }
  QPoint ScrollOrigin() const { return FView.Origin; }
  const TDiagramView &View() const { return FView; }
  int LastPaintMs() const { return FLastPaintMs; }
  int PaintCount() const { return FPaintCount; }
  void SetZoom(double zoom) override;
  void ZoomInClick();
  void ZoomOutClick();
  // Opens or closes the overview window.
  void TogZoomClick();
  TZoomWin *OverviewWindow() const;
  // The overview tells its owner it has gone.
  void OverviewClosed(const TZoomWin *overview);
  void Zoom1to1Click() override;
  void UpdateScrollBars();
  void SetScrollOrigin(QPoint origin);
  QScrollBar *HorizontalBar() const { return FHBar; }
  QScrollBar *VerticalBar() const { return FVBar; }
  void ScrollUp(int steps);
  void ScrollDown(int steps);
  void ScrollLeft();
  void ScrollRight();
  void ScrollHome();
  void ScrollEnd();
  void ScrollTop();
  void ScrollBottom();
  void ScrollLeftmost();
  void ScrollRightmost();
  // A scroll bar moved by the user (its message).
  void WMVScroll(int position);
  void WMHScroll(int position);
  bool HasScrollBars() const { return ShowsScrollBar(); }

  // Results on the diagram. A study's stored results are shown as labels and highlight flags
  // of the element headers; the element-data labels show every element's data instead.
  void ClearDiagramResults(bool closeForms);
  void ShowElementData();
  void ReshowResults(int option);
  void ToggleElementResultsClick();
  void SetAllResultLabelsShown(bool show);
  // De-energised areas: shown greyed out while the network's viewing option is on. The
  // energisation questions switch the display on when it is off.
  void RefreshGreyOut(bool repaint);
  bool IsolatedAreasShown() const;
  void SetIsolatedAreasShown(bool shown);
  bool IsElementDeenergised(int32_t typeCode, int32_t seqNo);
  bool IsElementEnergised(int32_t typeCode, int32_t seqNo) { return !IsElementDeenergised(typeCode, seqNo); }
  // Display switches. One element's (under HitItem, from its context menu) flips; all
  // elements' of a kind take the value asked. The picture follows by exclusive-or redraws of
  // the elements that change; each marks their drawn records and the window's graphics changed.
  void ToggleElementIDClick();
  void ToggleElementBookmarkClick();
  void ToggleElementWithstandSymbolClick();
  void ToggleAdditionalSymbolClick();
  void SetProtDeviceIDsShown(bool show);
  void SetBusbarIDsShown(bool show);
  void SetAllDocMarkersShown(bool show);
  void SetAllWithstandSymbolsShown(bool show);
  void SetAuxiliarySymbolsShown(bool show, int32_t typeCode);
  // The voltage-level key and the element colours it explains.
  void ToggleVoltageLevelKey();
  void RefreshVoltageLevels();
  void RecolourByVoltage();
  // Protection links.
  void ToggleLinks();
  void SetProtectionLinksShown(bool shown);
  bool ProtectionLinksShown() const override { return FProtLinksShown; }
  bool HasProtectionLinks(int32_t typeCode, int32_t seqNo) const;
  // Every synchronous machine reads its neutral earth again.
  void RefreshNeutralEarths();
  void ScrollToSummaryBox();
  QString LookupStudyTitle() const;
  // The listing of the shown study (count: the listing's number); it closes with the display.
  void ShowStudyListingForm(int count);
  void CloseStudyListingForm();
  QWidget *StudyListingForm() const { return FStudyListing; }
  // The harmonic-order track bar of a harmonic display while it is open (see TrackBarForm.h).
  TTrackBarForm *TrackBarForm() const;
  void SetTrackBarForm(TTrackBarForm *form);
  // The result loaders' way in: one element's labels and highlight flags (see ResultsLoader.h).
  void SetElementResults(int32_t typeCode, int32_t seqNo, const QStringList *lines, int32_t packedFlags);
  int ShownStudyStage() const override { return FShownStudyStage; }
  int StudySetupValue1() const { return FStudySetupValue1; }
  int StudySetupValue2() const { return FStudySetupValue2; }
  int HarmonicSummaryValue() const { return FHarmonicSummaryValue; }
  // The harmonic order (from 1) whose values harmonic results show; 1 when they are first shown.
  int ShownHarmonic() const { return FShownHarmonic; }
  // Shows the harmonic results again at another order.
  void SetShownHarmonic(int order);
  int ReshowOption() const { return FReshowOption; }
  bool ElementDataShown() const { return FElementDataShown; }
  bool ResultsIdle() const { return FResultsIdle; }
  bool LoadingResults() const { return FLoadingResults; }
  bool Flashing() const { return FFlashing; }
  // Asks the next display to show the study's own result forms again.
  void SetShowResultForms(bool show) { FShowResultForms = show; }
  // Copies of the window's collections and of the network's drawn records in private temporary
  // files, each file unique; the graphics copy kept by a transient display is restored when
  // its display is cleared.
  QString BackupGraphics(bool keep);
  void RestoreGraphics(const QString &name);
  QString BackupHotspots() const;
  void RestoreHotspots(const QString &name);
  QString BackupProtLinks() const;
  void RestoreProtLinks(const QString &name);
  QString BackupNetworkElements() const;
  void RestoreNetworkElements(const QString &name);
  const QString &GraphicsBackupFile() const { return FGraphicsBackupFile; }

  // The summary box of the shown study: a panel on the window at a position in diagram units,
  // with an arrow to the fault drawn at each paint; mode 7 moves it.
  void ShowSummaryResults(int studyType, int studySeq, int stage);
  // The summary box of a loaded panel laid out, placed and shown.
  void ShowSummaryPanel(TSummaryResultsPanel &panel, TTable &sr);
  QWidget *SummaryPanel();
  TSummaryBoxRec &SummaryBox() { return FSummaryBox; }
  QPoint SummaryBoxPos() const { return FSummaryBoxPos; }
  void SetSummaryBoxPos(QPoint pos);
  void RedrawSummaryBox();
  // Starts the move of the box from the client point pressed.
  void MoveSummaryBoxClick(QPoint client);
  void EndSummaryBoxMove();
  const TSummaryResultsPanel *MovingSummary() const { return FMovingSummary.get(); }
  void XorSummaryOutline(QRect client);
  // Makes the diagram reach at least to the point.
  void GrowExtent(QPoint to);
  // The extent anew from the hot spots, the visible summary box and the shown voltage-level
  // key, with a margin of 30; the scroll ranges follow.
  void RecalcDiagramExtent();
  // What printing and picture export take, in diagram units: from the top-left of the drawn
  // items (the voltage-level key and the summary box among them) to the extent.
  QRect GetDrawnExtent() const;
  // File > Export As: the save dialog offers the default name for the extension, the file is
  // then written as data or as a picture; nothing while changes are unsaved.
  void ExportAs(const QString &extension, const QString &title, bool data);
  void WriteExportData(const QString &fileName);
  void WriteExportPicture(const QString &fileName);
  void ExportPdf();
  // The element's hot spots rebuilt by its handler (nothing for one without a header here).
  void UpdateHotSpots(const TDrawElementRec &rec);
  // The diagram learns an element from its rows (the element table and the graphics table each
  // standing on the element's row) without reloading the network.
  void LoadElementRows(TTable &elements, TTable &graphics);
  // Every element's hot spots rebuilt by its handler.
  void UpdateAllHotSpots();
  // Stretches the whole diagram (every window on the network follows); cannot be undone.
  void ScaleDiagram(float fx, float fy) override;
  // The handler of the commands that do nothing yet.
  void None();

  // The element clipboard: the hit element or text onto the clipboard (a cut asks nothing about
  // stacked protection devices), and whether an element, a text or a block lies there.
  void CopyElementToClipboard(bool cut);
  // The Copy and Cut commands: a failure of the copy is shown (and a cut then removes nothing).
  void CopyClick();
  // Cut and Delete of the hit element: the network confirms, the data states are checked, a cut
  // copies first, then the element goes.
  void CutClick();
  void DeleteClick();
  // Whether the hit element's kind may be removed from the shown data state: the derived states
  // or the other states of the network are moved away from first (false when declined).
  bool CheckStateBeforeRemoval(int typeCode);
  // The hit element's rows deleted, the selection moved to the parent of a switch or protection
  // device, and every other window of the network told; false when nothing was deleted.
  bool RemoveHitElement();
  void RemoveHitElementAsked(bool cut);
  // The main window's Copy, Cut and Delete: on the block of a placed frame when there is one,
  // otherwise on the selected element.
  enum class TEditCommand { Copy, Cut, Delete };
  void RunEditCommand(TEditCommand command);
  bool HasFramedBlock() const override;
  bool ClipboardHasDiagramData() const override;
  // Pastes the first of an element, a text and a block found on the clipboard. An element or a
  // text enters addition mode as a new one would; a block starts the paste frame.
  void PasteFromClipboard() override;
  void PasteElement();
  void PasteText();
  void PasteBlock();
  // The last element record pasted; the pasted element's data form copies its source's data.
  const TSingleElementClip &PasteBuffer() const { return FPasteBuffer; }

  // Pointing the user at an element: highlight codes (bit value 8, the grey-out, is kept),
  // flashing by exclusive-or on the flash timer's ticks, and the one focused element.
  void SetElementHighlight(int32_t typeCode, int32_t seqNo, int code);
  void StartFlashing();
  void StopFlashing();
  void ToggleFlash();
  void FlashTimerTimer();
  bool FlashPhase() const { return FFlashPhase; }
  // Scrolls the element (or a branch end, code type x 100 + end) into view: centred, or with a
  // form to keep clear 50 pixels from the top left and the form moved aside.
  void FocusElement(int code, int seqNo, QWidget *keepClear, bool clearPrevious, bool highlight);
  void ClearFocusedElement();
  int FocusedTypeCode() const { return FFocusedTypeCode; }
  int FocusedSeqNo() const { return FFocusedSeqNo; }
  // The focused element's screen point; (0, 0) without one.
  QPoint GetFocusedElementPoint() const;
  void miGotoEndClick(int tag);
  void miGotoSymbolClick();
  const TDrawElementRec *GetFaultedElement() const;
  void FindFaultedElement(QWidget *keepClear = nullptr);

  // Phasor diagrams of the shown fault study: of the hit element, or (Tag -1) of the fault as
  // a whole; of one end of the hit element; vector diagrams of one quantity (Tag 1 to 7) at
  // every element feeding the fault. Each writes its data and opens the workbook drawn from
  // them; the workbook's path, empty when nothing was written.
  QString miViewPhasorDiagramClick(int tag);
  QString miViewPhasorDiagramEndClick(int end);
  QString miViewVectorDiagramClick(int quantity);
  QString WritePhasorData(const TFaultRes &record);
  QString WriteVectorData(int typecode, int seqNo, int quantity);
  // The summary box's menu: the phasors of the fault as a whole and the vector diagrams.
  void ShowSummaryBoxPopup(QPoint client);
  void ScrollToVoltageLevelKey();

  // What the study forms ask of the network shown: an element's highlight byte (-1 without a
  // header), the busbars in order, the machines present, and the state's table names.
  int GetGraphicFlags(int32_t typeCode, int32_t seqNo) const;
  // The element's highlight byte set whole; flashing starts when it asks for it.
  void SetGraphicFlags(int32_t typeCode, int32_t seqNo, int flags);
  const TSeqNoList &BuildBusbarSeqNoList();
  bool NetworkHasSimpleSyncMachines() const;
  bool NetworkHasInductionMachines() const;
  // Whether a live synchronous machine whose library data is of model kind 4 exists (the
  // second: among the machines with the simple model); a key the libraries cannot locate
  // raises.
  bool NetworkHasMachineType4();
  bool NetworkHasMachineType4Selected();
  // The network's equipment libraries as the window uses them, opened at first use; none
  // when the network names none. Reopened when the network's libraries change.
  TNetLibrary *Libraries();
  void ReopenLibraries();
  // The busbar voltage profile report of shown transient stability results.
  void ShowBusbarVoltageProfileReport();
  QString GetEDTableName() const;
  QString GetERTableName() const;
  QString GetSRTableName() const;
  QString GetSSTableName() const;

  // The rulers over the top and left of the picture, as the ruler options say; the overview
  // holds them back while its box is dragged.
  const TRuler &Ruler() const { return *FRuler; }
  void HoldRuler(bool held);

  // The one queued study run: a timer tick after the queueing handler has returned, the run's
  // starter is called (see StudyQueue.h); a starter may queue a follow-up.
  int QueuedStudyCode() const { return FQueuedStudyCode; }
  int QueuedStudyParam() const { return FQueuedStudyParam; }
  QTimer *RunCalcTimer() const { return Tim_RunCalc; }
  void Tim_RunCalcTimer();
  // True when no unsaved study results would be lost, or the user agrees to lose them.
  bool ConfirmDiscardChanges();
  // Ends DisableDiagramWindow: the overview first, then the window.
  void EnableWindow();
  // Before an edit that would reach the states derived from the one shown: the window moves to
  // a new child state of it (the state keeps its data, not its results). False when refused,
  // declined or failed (the reason has been shown).
  bool NewChildDataState();
  // Before the diagram of a state that shares it with other data states is changed: asks
  // (5/2000/205, OK and Cancel) and makes the state a network of its own. False when declined
  // or failed; true at once when no other state shares the diagram.
  bool ConfirmSharedDiagramEdit();
  // The network data-entry dialog renamed the network or state this window shows.
  void SetNames(int networkId, int stateId, int flags, const QString &stateName, const QString &networkName);
  // The network's data-entry dialog for the window's network and state; the captions of every
  // diagram window follow what it renamed.
  void NetPropertiesClick();

  // Picking elements for another form (mode 4). The callback is told of each pick (the type
  // code, or type code x 100 + end for a branch picked by its end, with the sequence number)
  // and of the finish (0, 0, false); it returns 0 to go on picking, 1 when picking is over.
  using TPickCallback = std::function<uint8_t(int32_t code, int32_t seqNo, bool isPick)>;
  void StartElementPick(QWidget *caller, TPickCallback callback, bool chooseEnd, bool energisedOnly,
                        const TElementKindSet &types);
  void PickClick();
  bool CanPickHitItem();
  int32_t NearerBranchEnd() const;

  // Adding elements and protection links (mode 2): the new records follow the cursor, a click
  // places them and the element's data form completes them.
  void BeginAddElement(int typeCode, int subtype);
  void CancelAddElement();
  void PlaceNewElement();
  void AfterNewElementData(bool ok, const QString &name);
  void FinishAddElement();
  void OfferRelayLink();
  void BeginLinkDrawing();
  void NewLinkClick();
  void DeleteLinkClick();
  void ShowLinksClick();
  void HideLinksClick();
  void ShowLinksOfHitItem(bool show);
  bool LinkAlreadyShown(const TProtLinkRec &link, int count) const;
  const TAddCollection *AddEntries() const { return FAddEntries.get(); }
  bool Pasting() const { return FPasting; }
  const TNewSwitchPlace &NewSwitchPlace() const { return FNewSwitchPlace; }

  // Moving: the end of a move, its cancelling, and the repaint of every window of the network.
  void FinishMove();
  void CancelMove(bool redraw);
  void RepaintNetworkWindows();
  // What another window on the same network sends this one, so that it follows an edit
  // without reloading; each does nothing unless this window shows the network (and state).
  void AddMissingHeaders(int networkId, const THeaderCollection &source, int flags);
  void RemoveDeletedHeaders(int networkId, int flags);
  void AddNewHeader(int networkId, int stateId, const TElementHeaderRec &header, const TDrawElementRec &rec);
  void CopyHeaderStates(int networkId, int stateId, int flags, const THeaderCollection &source, int typeCode);
  void RefreshMovedItems(int networkId, const TMoveCollection &moves, int flags);

  // Commands that change an element in place.
  void EditDataClick();
  void EditHitElementData();
  void EditElementData(int typeCode, int seqNo, std::function<void()> callback);
  void AfterElementEdit(bool changed, const QString &name);
  void ElementEdited(const TDiagramItemRef &item, bool changed, const QString &name);
  void SwitchOnOff();
  void NewEndSwitchCreated(bool ok, const QString &name);
  void NetworkChanged(int typeCode);
  void InsertLinePoint();
  void DeleteLinePoint();
  void ConvertBusbar(int orientation);
  // A busbar's thickness (mode 13): the up-down beside the hit busbar steps it with its
  // connections following, leaving the mode keeps it and Esc puts it back. The two setters do
  // the same without the up-down.
  void BeginBusThickness();
  void Ud_BusThicknessClick();
  void CancelBusThickness();
  void SetBusbarThickness(int thickness);
  void SetBusbarThicknessBySeq(int thickness, int32_t seqNo);
  // Moves a busbar with its connections, as a drag would (the busbar data form's position).
  void MoveBusbarBy(int32_t seqNo, int dx, int dy);
  void SetTextStyleBit(int bit, bool set);
  void RotateText();
  bool HasSelectedItem() const override { return FSelectedItem != nullptr; }
  void GroupSwitching();
  // The element data print selection of this window's network.
  void PrintSelection();

  // The fading hint that explains the current mode (adding, picking, the pan tool), or none.
  // Only the active window's hint is visible.
  enum class TModeHint { NetSelection, AddMode, RotateTx, Pan };
  TFrm_Fade *FadeForm() const;

  // Interaction.
  void HitTest(QPoint client);
  const TDiagramItemRef *HitItem() const { return FHitItem.get(); }
  const TDiagramItemRef *SelectedItem() const { return FSelectedItem.get(); }
  void SelectElement(bool force);
  void ClearSelectedElement();
  void StartMove();
  void CancelMove() { CancelMove(true); }
  void SetPanTool(bool on) override;
  void EndPanToolIfNothingToScroll();
  QPoint MousePos() const { return FMousePos; }
  QPointF MouseRef() const { return FMouseRef; }
  QPointF DragRemainder() const { return FDragRemainder; }
  QPoint SnapClientPoint(QPoint client) const;
  void SnapElementToGrid();
  // Automatic scroll while dragging near an edge; returns the scroll in pixels.
  QPoint AutoScroll(QPoint client, bool extend);
  // What the item under the cursor is, for the hint (with what a label or symbol is attached
  // to) and for the status bar; the prompt when nothing is hit. The menu caption form shows
  // every ampersand.
  QString GetItemDescription(bool withAttachment) const;
  QString GetItemMenuCaption() const;
  void SetPromptText(const QString &text);
  const QString &PromptText() const { return FPromptText; }
  // The context menu of the window as last built.
  QMenu *PopupMenu() const { return FPopupMenu; }
  void ShowDiagramPopup(QPoint client);
  // The menus of the other modes: the pick (4), the protection study (9), the stability check
  // (10), the transient study (11) and the busbar arrangement (16).
  void ShowModePopup(QPoint client);
  const THeaderCollection &Headers() const { return *FHeaders; }
  const THotspotCollection &Hotspots() const { return *FHotspots; }
  const TProtLinkColl &ProtLinks() const { return *FProtLinks; }
  TProtLinkColl &ProtLinks() { return *FProtLinks; }
  // Every place's protection group built again, as after the headers were restored.
  void RefreshProtectionGroups();

  // Block operations (mode 8): the frame object the mouse is handed to. The frame events are
  // 1 button down, 2 move with the button down, 13 button up and 14 move without a button.
  TFrameOps *FrameOps() const { return FFrameOps.get(); }
  void FrameMouseEvent(int kind, QPoint client);
  void CreateFrameOps();
  void FreeFrameOps();
  void EndFrameOperation();
  // The diagram select and move commands: a frame over the whole diagram (and the move asked).
  void SelectWholeDiagram();
  void BeginFrameMove();
  // The paste of a copied block: the paste frame at the client point; false when the
  // clipboard's block cannot be pasted here.
  bool StartBlockPaste(QPoint client);

  // Input handlers (the main window and the overview pass theirs on to these).
  void FormMouseDown(QPoint client, Qt::MouseButton button);
  void FormMouseMove(QPoint client, Qt::MouseButtons buttons);
  void FormMouseUp(QPoint client, Qt::MouseButton button);
  void FormDblClick(QPoint client);
  void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void FormKeyUp(int key, Qt::KeyboardModifiers modifiers);
  void FormKeyPress(int key, const QString &text);
  void FormMouseWheel(bool down, QPoint client, Qt::KeyboardModifiers modifiers);

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  friend class TFrameOps;
  void Place();
  void DrawGrid();
  void DrawHotspotFrames(QPainter &canvas);
  void DrawSelectionCrosses(QPainter &canvas);
  void DrawSelectionMark();
  void ZoomStep(bool zoomIn);
  bool GridVisible() const;
  QColor BackgroundColour() const;
  QPoint GridSpacing() const;
  bool IsSnapOn() const;
  bool ItemSnaps(const TDiagramItemRef &item) const;
  void PaintAndShow();
  // The display byte of each header given set to value, the elements that change erased
  // before and drawn after; false when none changed.
  bool SwitchDisplay(const std::vector<TElementHeaderRec *> &headers, uint8_t TElementHeaderRec::*flag, uint8_t value);
  bool SwitchDisplayOfKind(int32_t typeCode, uint8_t TElementHeaderRec::*flag, bool value);
  void ToggleHitDisplay(uint8_t TElementHeaderRec::*flag);
  bool MoveBar(QScrollBar *bar, int position);
  void DragMovedItems(QPoint &delta);
  void ReleaseMove();
  // The parts of adding, moving and editing (NetDiagWinEdit.cpp).
  void DragAddedItems(QPoint delta);
  void StartAddition();
  void EndAddition();
  bool AskStructureQuestions(int typeCode);
  // A tap changer or switch added to a state others derive from goes into a new child state,
  // when the user agrees; false when declined or failed.
  bool AskDependantStatesQuestion(int typeCode);
  void OpenNewElementForm();
  // The element data form through the forms' hook; the close goes to the member given.
  bool OpenElementForm(const TElementFormRequest &request, void (TNetDiagWin::*closed)(bool, const QString &));
  bool BeginLinkCommand(bool removing);
  bool AddedFormAccepted(bool ok);
  void SwitchElement(TElementHeaderRec &header, int32_t seqNo, int32_t typeCode);
  void StartEndSwitch(const TDrawElementRec &element, int32_t busbar);
  void TextChanged(TDrawElementRec &text);
  // The text dialog on the text clicked (or selected); a change is drawn and marked.
  void EditTextClick();
  // The text dialog on a text being placed: true when confirmed, with its text.
  bool EditPlacedText(const TElementLinkRec &link, QString &entered, bool &repaint);
  bool SnapshotBusbar(int32_t seqNo);
  void EndBusThickness();
  void AfterMoveMode(bool connectionChanged);
  // Every other diagram window of the main window, this one skipped.
  void ForOtherWindows(const std::function<void(TNetDiagWin &)> &update);
  void RestoreMovedRecords(TNetwork &shared);
  int ChangeBitOfNewElement(int typeCode);
  void BuildPopupMenu();
  void ResetPopupMenu();
  void PopupAt(QPoint client);
  QAction *PopupItem(const QString &name) const;
  QAction *ShowPopupItem(const QString &name, const QString &caption, const std::function<void()> &run);
  std::function<void()> OwnMenuCommand(const QString &command, int tag);
  QAction *ShowLaterItem(const QString &name, const QString &caption, const QString &command, int tag = 0);
  QAction *ShowMainCommand(const QString &name, const QString &command, const QString &fallbackCaption);
  void ShowSubmenusWithItems();
  void FillElementPopup(bool studyMenu);
  void FillElementDependentItems(const TDrawElementRec &rec);
  void FillHarmonicProfileItem(const TDrawElementRec &rec);
  void FillSimulationResults(const TDrawElementRec &rec);
  void FillGotoItems(const TDrawElementRec &rec);
  void FillPhasorItems(const TDrawElementRec &rec);
  void ShowVectorItems();
  TPhasorStudy PhasorStudy() const;
  void FillBackgroundPopup();
  void FillKeyPopup();
  void FillPickPopup();
  bool FillProtectionStudyPopup();
  void FillStabilityPopup();
  void FillTransientPopup();
  void FillBusbarArrangementPopup();
  void ApplyCatalogueCaptions();
  void FindVoltageLevelKey();
  void ApplyCursor(Qt::CursorShape shape);
  void ShowItemHint();
  void ShowModeHint(TModeHint hint);
  void CloseModeHint();
  bool ModeHintIs(TModeHint hint) const;
  // The text bar of the main window follows the selected text, unless another window is active.
  void ShowSelectionOnTextBar();
  void FormActivate();
  void FormDeactivate();
  void TrackNetworkLibraries(bool open);
  void UpdateOverview();
  void UpdateZoomWindowCheck();
  void ShowStatus(const QString &text) const;
  void ShowStudyResults(int studyType, int studySeq, int stage);
  void RedrawSummaryBox(QPainter &canvas);
  void ReadStudySetupValues(int studyType, int studySeq, int stage);
  void LoadElementResults();
  void ClearElementResults();
  void DiscardUnsavedResults();
  void PrepareShownStudyQuery(TQuery &query, const QString &head, const QString &tableName) const;
  bool ResultsUnsaved() const;
  void CloseStudyForms();
  void ShowHarmonicOrders();
  bool HasMachineOfLibraryType4(bool simpleOnly);
  // Restores one collection from a backup file; a missing file is reported and changes nothing.
  bool RestoreCollection(const QString &name, const std::function<void(const QByteArray &)> &load);
  bool TakeOwnNetwork(int networkId, int stateId);

  TMainAppWin &FOwner;
  int FWindowIndex;
  TNetwork *FNetwork;
  int FStateId;
  QString FStateName;
  TDiagramView FView;
  bool FZoomAtPoint = false;
  QPoint FZoomPoint;
  bool FReady = false;
  int FLastPaintMs = 0;
  int FPaintCount = 0;

  std::unique_ptr<THeaderCollection> FHeaders;
  std::unique_ptr<THotspotCollection> FHotspots;
  std::unique_ptr<TProtLinkColl> FProtLinks;
  std::unique_ptr<TMoveCollection> FMoveEntries;
  std::unique_ptr<TDiagramItemRef> FHitItem, FSelectedItem, FAddItem;
  std::unique_ptr<TAddCollection> FAddEntries;
  bool FPasting = false;
  TDiagramItemRef FEditedItem;
  std::function<void()> FAfterEditCallback;
  TNewSwitchPlace FNewSwitchPlace;
  bool FFlashBeforeMove = false;
  TqvUpDown *Ud_BusThickness = nullptr;
  QPointer<TFrm_Fade> FFadeForm;

  int FMode = ModeSelect;
  int FPreviousMode = ModeSelect;
  QPoint FMouseDownPoint;
  QPointF FMouseRef;
  QPoint FMousePos;
  QPoint FDragDelta;
  QPointF FDragRemainder;
  bool FLeftButtonDown = false;
  bool FMouseUpSeen = false;
  bool FIgnoreNextMove = false;
  bool FDoubleClicked = false;
  bool FPanTool = false;
  QPoint FPanAnchor;
  QPoint FPopupPoint;
  int FAddTypecode = 0;
  QPoint FKeyStart;

  int FShownStudyType = 0;
  int FShownStudySeq = 0;
  int FShownStudyStage = 0;
  int FStudySetupValue1 = -1;
  int FStudySetupValue2 = -1;
  int FHarmonicSummaryValue = 0;
  int FShownHarmonic = 1;
  int FReshowOption = 0;
  bool FElementDataShown = false;
  bool FShowResultForms = false;
  bool FResultsIdle = true;
  bool FLoadingResults = false;
  bool FFlashing = false;
  bool FFlashPhase = false;
  QString FGraphicsBackupFile;
  int FChangeFlags = 0;
  bool FLoadFailed = false;
  bool FInUseByOther = false;
  bool FProtLinksShown = true;
  QString FPromptText;
  QPointer<QWidget> FPickCaller;
  TPickCallback FPickCallback;
  TElementKindSet FPickTypes{};
  bool FPickChooseEnd = false;
  bool FPickEnergisedOnly = false;
  // The de-energised areas were shown before the pick began, so its end leaves them shown.
  bool FPickGreyWasShown = true;
  // Where the pick was released, in diagram units.
  QPoint FPickPoint;
  // The product key's diagnostic switches: bit value 1 ends an item's hint with its sequence
  // number.
  int FDebugControl = 0;
  std::unique_ptr<TDataChangeInfo> FDataChangeInfo;
  std::unique_ptr<TNetDiagWinCompanion> FCompanion;
  TSingleElementClip FPasteBuffer;

  QImage FImage;
  QPointer<TZoomWin> FOverview;
  QPointer<QWidget> FStudyListing;
  QPointer<QWidget> FTrackBarForm;
  QScrollBar *FHBar;
  QScrollBar *FVBar;
  QMenu *FPopupMenu;
  QTimer *Tim_RunCalc;
  QTimer *FlashTimer;
  std::unique_ptr<TRuler> FRuler;
  bool FRulerHeld = false;
  std::unique_ptr<TSeqNoList> FBusbarSeqNos;
  std::unique_ptr<TNetLibrary> FLibraries;
  bool FLibrariesRead = false;
  int FFocusedTypeCode = 0;
  int FFocusedSeqNo = 0;
  QWidget *FSummaryPanel = nullptr;
  TSummaryBoxRec FSummaryBox;
  QPoint FSummaryBoxPos;
  std::unique_ptr<TSummaryResultsPanel> FMovingSummary;
  QPoint FSummaryMoveFrom;
  std::unique_ptr<TFrameOps> FFrameOps;
  int FQueuedStudyCode = -12;
  int FQueuedStudyParam = -12;
};

// While a study, a graph or a form that behaves as modal keeps the window busy, neither it
// nor its overview takes input.
void DisableDiagramWindow(TNetDiagWin &window);

// Installs the factory through which the main window opens diagram windows.
void InstallDiagramWindows();
// Installs the window's operations that the main window's commands run by name.
void InstallDiagramWindowCommands();
