#include "diagram/NetDiagWin.h"

#include "components/foundation/ColourConversions.h"
#include "components/foundation/Frm_Fade.h"
#include "diagram/DataChangeInfo.h"
#include "diagram/DiagramPaintHold.h"
#include "diagram/FrameOps.h"
#include "diagram/Frm_PrintLegendDetails.h"
#include "diagram/NetDiagWinCompanion.h"
#include "diagram/NameSearchForm.h"
#include "diagram/PropertyPopups.h"
#include "diagram/Ruler.h"
#include "diagram/SummaryResultsPanel.h"
#include "diagram/ZoomWin.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppRegistry.h"
#include "netdb/core/NetworkTableSet.h"
#include "office/foundation/qvRegistry.h"
#include "library/shared/NetworkInUse.h"
#include "netdb/SaveQueue.h"
#include "network/DrawingWalks.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/ViewingOptions.h"
#include "network/core/ElementColl.h"
#include "network/core/HotspotCollection.h"
#include "network/core/SegmentColl.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "shell/MainAppWin.h"
#include "shell/StudyEntryPoints.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

int NetDiagRound(double value) { return int(std::nearbyint(value)); }

// Scroll increment of a bar while the grid is hidden.
constexpr int PlainScrollIncrement = 8;

// The cursor cannot be moved by the program on some platforms; a drag then goes on without.
bool CursorCanWarp() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal") &&
         !platform.startsWith(QLatin1String("wayland"));
}

bool IsBusbarEnd(const TDiagramItemRef &item) {
  return item.Typecode == tcBusbar && (item.HotspotKind == -1 || item.HotspotKind == -2);
}

// The product key's "Debug Control" value.
int ProductKeyDebugControl() {
  TqvRegistry reg(pkLocalMachine, raRead);
  if (!reg.OpenKeyReadOnly(QLatin1String(QelCompanyKey) + QLatin1String(TKavroRegistry::ProductKeyName)))
    return 0;
  return reg.ReadInteger(QStringLiteral("Debug Control"), 0);
}

// Whether the widget is the owner or lies within it, a dialog of its own included.
bool OwnedBy(const QWidget *widget, const QWidget *owner) {
  for (; widget; widget = widget->parentWidget())
    if (widget == owner)
      return true;
  return false;
}

} // namespace

TDiagramWindowHooks &DiagramWindowHooks() {
  static TDiagramWindowHooks hooks;
  return hooks;
}

TNetDiagWin::TNetDiagWin(TMainAppWin &owner, int windowIndex, TNetwork &network, int stateId)
    : QWidget(&owner, Qt::Window), FOwner(owner), FWindowIndex(windowIndex), FNetwork(&network),
      FStateId(stateId), FHBar(new QScrollBar(Qt::Horizontal, this)), FVBar(new QScrollBar(Qt::Vertical, this)),
      FPopupMenu(new QMenu(this)), Tim_RunCalc(new QTimer(this)), FlashTimer(new QTimer(this)),
      FRuler(std::make_unique<TRuler>()) {
  setObjectName(QStringLiteral("NetDiagWin%1").arg(windowIndex));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  FPopupMenu->setObjectName(QStringLiteral("PopupMenu1"));
  Tim_RunCalc->setObjectName(QStringLiteral("Tim_RunCalc"));
  Tim_RunCalc->setInterval(500);
  Tim_RunCalc->setSingleShot(true);
  connect(Tim_RunCalc, &QTimer::timeout, this, &TNetDiagWin::Tim_RunCalcTimer);
  FlashTimer->setObjectName(QStringLiteral("FlashTimer"));
  connect(FlashTimer, &QTimer::timeout, this, &TNetDiagWin::FlashTimerTimer);
  FlashTimer->start(500);
  BuildPopupMenu();
  FHBar->hide();
  FVBar->hide();
  connect(FHBar, &QScrollBar::actionTriggered, this, [this](int) { WMHScroll(FHBar->sliderPosition()); });
  connect(FVBar, &QScrollBar::actionTriggered, this, [this](int) { WMVScroll(FVBar->sliderPosition()); });
  for (QScrollBar *bar : {FHBar, FVBar})
    connect(bar, &QScrollBar::valueChanged, this, [this] { PaintAndShow(); });
  Place();
  if (QAction *zoomWindow = FOwner.Command(QStringLiteral("SBut_ZoomWindow")))
    connect(zoomWindow, &QAction::triggered, this, [this] {
      if (FOwner.ActiveWindow() == this)
        TogZoomClick();
    });
  FDebugControl = ProductKeyDebugControl();
  FLoadFailed = !LoadNetworkGraphics();
  SetMode(ModeSelect);
  FReady = true;
  if (FLoadFailed)
    return;
  // A network never saved has no place in a database's register; nor has any network while
  // no network database is open.
  if (NetworkID() < TMainAppWin::FirstUnsavedId && !ProgramSettings.NetworkDBFile.Text().isEmpty())
    FInUseByOther = RegisterNetworkInUse(NetworkID());
  TrackNetworkLibraries(true);
  UpdateScrollBars();
}

// The main window's tracker knows which libraries the open windows use, so that no library
// is worked on while a window has it open.
void TNetDiagWin::TrackNetworkLibraries(bool open) {
  QString library1, library2;
  try {
    TNetwork::GetLibraryNames(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::NT, NetworkID()), library1, library2);
  } catch (const std::exception &) {
    return; // the network table's fault has been shown
  }
  try {
    for (const QString &library : {library1, library2})
      open ? FOwner.OpenDatabaseConnection(library) : FOwner.CloseDatabaseConnection(library);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

TNetDiagWin::~TNetDiagWin() = default;

void TNetDiagWin::Place() {
  const QScreen *screen = FOwner.screen() ? FOwner.screen() : QGuiApplication::primaryScreen();
  const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  setGeometry(DiagramWindowPlacement(MainWindowState.DiagramRects[size_t(FWindowIndex - 1)], FOwner.frameGeometry(),
                                     FWindowIndex, desktop, FOwner.WindowFrameMargins()));
}

bool TNetDiagWin::LoadNetworkGraphics() {
  try {
    FHeaders = std::make_unique<THeaderCollection>();
    FHotspots = std::make_unique<THotspotCollection>();
    FProtLinks = std::make_unique<TProtLinkColl>();
    bool repaired = false;
    if (!FNetwork->Load(*FHeaders, *FProtLinks, repaired, FStateId, *FHotspots))
      return false;
    FDataChangeInfo = std::make_unique<TDataChangeInfo>(GetEDTableName());
    // A network saved with its de-energised areas shown opens with them shown.
    RefreshGreyOut(false);
    if (NetworkID() >= TMainAppWin::FirstUnsavedId)
      FChangeFlags = ChangeFlagNetwork;
    else
      FChangeFlags = repaired ? ChangeFlagGraphics : 0;
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.LoadNetworkGraphics"), QStringLiteral("Error loading network graphics"),
                         MessageOf(e));
    return false;
  }
}

void TNetDiagWin::SetMode(int mode) {
  if (FMode == ModeBusThickness && mode != ModeBusThickness)
    EndBusThickness();
  const bool repaint = (FMode == ModePick) != (mode == ModePick);
  const bool leavesHintedMode = mode != FMode && (FMode == ModeAdd || FMode == ModePick);
  if (leavesHintedMode)
    CloseModeHint();
  if (FMode != ModePick && FMode != ModePickCancelled && FMode != ModeAdd)
    FPreviousMode = FMode;
  const bool entersPick = mode == ModePick && FMode != ModePick;
  FMode = mode;
  if (entersPick)
    ShowModeHint(TModeHint::NetSelection);
  if (repaint && FReady)
    PaintAndShow();
}

// Minimising is refused while another form waits for a pick from the window.
// Otherwise minimising hides the overview and restoring shows it again.
void TNetDiagWin::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange)
    isActiveWindow() ? FormActivate() : FormDeactivate();
  if (event->type() != QEvent::WindowStateChange)
    return;
  const bool minimised = windowState() & Qt::WindowMinimized;
  if (minimised && FMode == ModePick) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    ShowInfoMessage(GetMessageText(2, 5000, 73));
    return;
  }
  if (FOverview)
    FOverview->setVisible(!minimised);
}

// The overview of the active window is the one shown.
void TNetDiagWin::FormActivate() {
  for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot) {
    TShellDiagramWindow *other = FOwner.GetDiagramWindow(slot);
    if (!other || other == this)
      continue;
    if (other->OverviewWidget())
      other->OverviewWidget()->hide();
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(other); diagram && diagram->FFadeForm)
      diagram->FFadeForm->hide();
  }
  if (FOverview && isVisible())
    FOverview->show();
  if (FOwner.AdditionToolbar && isVisible())
    FOwner.AdditionToolbar->show();
  if (FFadeForm) {
    FFadeForm->show();
    FFadeForm->PlaceHint();
  }
}

// A block operation ends when the user turns to anything but the overview; the questions and
// menus of the operation itself keep it. The window system may report the deactivation only
// after a modal form of the operation's own command has closed, while that command still runs,
// so the operation ends once the event has passed and the activation still lies elsewhere.
// When the user turns to another program the main window hides the floating windows. Another
// diagram window that takes the activation hides this one's overview itself.
void TNetDiagWin::FormDeactivate() {
  const auto endsFrame = [this] {
    const QWidget *active = QApplication::activeWindow();
    return FMode == ModeBlock && !isActiveWindow() && active != FOverview && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget();
  };
  if (endsFrame())
    QTimer::singleShot(0, this, [this, endsFrame] {
      if (endsFrame())
        EndFrameOperation();
    });
}

void TNetDiagWin::CreateOverview() {
  if (FOverview)
    return;
  FOverview = new TZoomWin(*this);
  FOverview->show();
  UpdateZoomWindowCheck();
}

void TNetDiagWin::TogZoomClick() {
  if (FOverview)
    FOverview->close();
  else
    CreateOverview();
}

void TNetDiagWin::OverviewClosed(const TZoomWin *overview) {
  if (FOverview == overview)
    FOverview.clear();
  UpdateZoomWindowCheck();
}

// The main window's Zoom Window button shows whether the active window has its overview.
void TNetDiagWin::UpdateZoomWindowCheck() {
  if (FOwner.ActiveWindow() == this)
    if (QAction *button = FOwner.Command(QStringLiteral("SBut_ZoomWindow")))
      button->setChecked(OverviewOpen());
}

// After the main window arranged the diagram windows the overview goes to its default place
// beside its window.
void TNetDiagWin::RepositionOverview() {
  if (!FOverview)
    return;
  FOverview->close();
  CreateOverview();
}

QWidget *TNetDiagWin::OverviewWidget() { return FOverview; }
TZoomWin *TNetDiagWin::OverviewWindow() const { return FOverview; }

void TNetDiagWin::HideFloatingForms() {
  if (FOverview)
    FOverview->hide();
  if (FOwner.AdditionToolbar)
    FOwner.AdditionToolbar->hide();
}

bool TNetDiagWin::QueryClose() {
  if (ModeRefusesClose(FMode)) {
    QApplication::beep();
    ShowInfoMessage(GetMessageText(2, 4000, 13));
    return false;
  }
  if (FChangeFlags == 0)
    return true;
  for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot) {
    const TShellDiagramWindow *other = FOwner.GetDiagramWindow(slot);
    if (slot != FWindowIndex && other && other->Network() == FNetwork && other->DataStateID() == FStateId)
      return true;
  }
  int placed = 0;
  const QString question =
      FormatMessageText(2, 4000, CloseQuestionNumber(FChangeFlags), {FNetwork->NetworkName}, placed);
  switch (MessageDialog(TMessageKind::Warning, question, mbYes | mbNo | mbCancel)) {
  case mbYes:
    FOwner.SaveQueue().QueueWindowSave(this);
    return false;
  case mbNo:
    return true;
  default:
    return false;
  }
}

void TNetDiagWin::closeEvent(QCloseEvent *event) {
  // While a dialog waits for an answer the user cannot close the window, nor can the program
  // when the dialog is one of the window's own; the program closes it from any other dialog
  // (the new-network wizard closes the windows of the database it leaves).
  if (QWidget *modal = QApplication::activeModalWidget();
      modal && modal != this && (event->spontaneous() || OwnedBy(modal, this))) {
    QApplication::beep();
    event->ignore();
    return;
  }
  if (!QueryClose()) {
    event->ignore();
    return;
  }
  FReady = false;
  // The search of this window goes with it, giving the other forms back their input.
  if (TNameSearchForm *search = RunningNameSearch(); search && search->Window() == this)
    search->close();
  if (FOverview)
    FOverview->close();
  FSelectedItem.reset();
  FHitItem.reset();
  FAddItem.reset();
  const QRect r = geometry();
  if (!FLoadFailed)
    MainWindowState.DiagramRects[size_t(FWindowIndex - 1)] = {r.left(), r.top(), r.left() + r.width(),
                                                              r.top() + r.height()};
  ClosePropertyPopupsOf(*this);
  event->accept();
  const int networkId = NetworkID();
  if (!FLoadFailed)
    TrackNetworkLibraries(false);
  FOwner.DiagramWindowClosed(FWindowIndex);
  if (!FLoadFailed && FOwner.WindowsShowingNetwork(networkId) == 0 && !ProgramSettings.NetworkDBFile.Text().isEmpty())
    UnregisterNetworkInUse(networkId);
}

// The flags are stored as given (a caller adding a bit passes the old flags with it). A change
// stamps today's date on the network's row and the shown state's row of the working network
// table. The flags stay set when the stamp fails, so the change is still saved.
void TNetDiagWin::SetChangeFlag(int flag) {
  const bool changed = FChangeFlags != (flag & 0xFF);
  FChangeFlags = flag & 0xFF;
  // The explorer marks the studies whose results the change leaves out of date.
  if (changed)
    FOwner.RefreshDatabaseExplorer();
  if (flag == 0)
    return;
  try {
    // Rows stamped today already are left alone: most changes of a day then write nothing and
    // wait for no disk.
    TQuery query(WorkingDBAlias);
    query.SetSQL(QStringList{QStringLiteral("UPDATE %1").arg(SqlIdentifier(WorkingTableName(TNetworkTableKind::NT, NetworkID()))),
                             QStringLiteral("SET RECDATE=:RecDate"), QStringLiteral("WHERE ((RECTYPE=1)"),
                             QStringLiteral("OR ((STATEID=:StateId) AND (RECTYPE=2)))"),
                             QStringLiteral("AND (RECDATE IS NOT :RecDate)")});
    query.ParamByName(QStringLiteral("RecDate")).SetAsDate(QDate::currentDate());
    query.ParamByName(QStringLiteral("StateId")).SetAsInteger(FStateId);
    query.ExecSQL();
    if (FDataChangeInfo)
      FDataChangeInfo->Refresh();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("NetDiagWins.SetChangeFlag"), QString(), MessageOf(e));
  }
}

void TNetDiagWin::CountElementsOfType(int32_t typecode, int &count, int32_t &firstFree) const {
  if (typecode == tcText)
    FNetwork->GetTextCount(count, firstFree);
  else
    FNetwork->CountElements(typecode, *FHeaders, firstFree, count);
}

int TNetDiagWin::NetworkID() const { return FNetwork->NetId; }
QString TNetDiagWin::NetworkName() const { return FNetwork->NetworkName; }

void TNetDiagWin::LoadProtectionGraph(int studySeq) {
  ClearDiagramResults();
  if (const TStudyEntryPoint *entry = FindStudyEntryPoint(QStringLiteral("LoadProtectionGraph")))
    (*entry)(*this, studySeq, 0);
}

void TNetDiagWin::GiveFocus() {
  activateWindow();
  setFocus();
}

bool TNetDiagWin::SaveDiagramGraphics() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    FNetwork->SaveGraphics(*FHeaders);
    QApplication::restoreOverrideCursor();
    return true;
  } catch (const std::exception &e) {
    QApplication::restoreOverrideCursor();
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.SaveDiagramGraphics"), QString(), MessageOf(e));
    return false;
  }
}

bool TNetDiagWin::StateHasDependants(int stateId) { return FNetwork->StateHasDependants(stateId, false); }
bool TNetDiagWin::HasOtherDataStates(int stateId) { return FNetwork->HasOtherDataStates(stateId, false); }

void TNetDiagWin::RenameState(int networkId, int stateId, const QString &networkName, const QString &stateName) {
  FNetwork->NetId = networkId;
  FNetwork->NetworkName = networkName.left(40);
  FStateId = stateId;
  FStateName = stateName.left(40);
  FDataChangeInfo = std::make_unique<TDataChangeInfo>(WorkingTableName(TNetworkTableKind::ED, networkId, stateId));
}

bool TNetDiagWin::ShowsScrollBar() const { return !FHBar->isHidden() || !FVBar->isHidden(); }

bool TNetDiagWin::VoltageLevelKeyShown() const {
  return FNetwork->VoltageLevelKey && FNetwork->VoltageLevelKey->Visible();
}

// The element-addition toolbar drives the addition through these.
void TNetDiagWin::EnterAddMode(int typeCode, int variant) { BeginAddElement(typeCode, variant); }

void TNetDiagWin::LeaveAddMode() {
  if (FMode == ModeAdd)
    CancelAddElement();
}

void TNetDiagWin::AddModeMouseMove(const QPoint &clientPos) { FormMouseMove(clientPos, Qt::NoButton); }

void TNetDiagWin::AddModeKey(int key, const QString &text) { FormKeyPress(key, text); }

// Drawing.

QSize TNetDiagWin::ClientSize() const {
  const int w = width() - (FVBar->isHidden() ? 0 : FVBar->sizeHint().width());
  const int h = height() - (FHBar->isHidden() ? 0 : FHBar->sizeHint().height());
  return {std::max(w, 1), std::max(h, 1)};
}

// A pick shows its own background, so that the user sees the window waits for a choice.
QColor TNetDiagWin::BackgroundColour() const {
  return ColourToQColor(FMode == ModePick ? ProgramSettings.NetworkBgColourSelect : ProgramSettings.WindowColour);
}

bool TNetDiagWin::GridVisible() const { return ProgramSettings.GridVisible; }

QPoint TNetDiagWin::GridSpacing() const {
  const TViewingOptions *options = FNetwork->ViewingOptions.get();
  const int gx = options && options->GridX > 0 ? options->GridX : ProgramSettings.GridXSpace;
  const int gy = options && options->GridY > 0 ? options->GridY : ProgramSettings.GridYSpace;
  return {std::max(gx, 1), std::max(gy, 1)};
}

void TNetDiagWin::FormPaint() {
  if (!FReady)
    return;
  QElapsedTimer timer;
  timer.start();
  FView.Origin = {FHBar->isHidden() ? 0 : OriginFromScrollPosition(FHBar->value(), FView.Zoom),
                  FVBar->isHidden() ? 0 : OriginFromScrollPosition(FVBar->value(), FView.Zoom)};
  const QSize client = ClientSize();
  if (FImage.size() != client)
    FImage = QImage(client, QImage::Format_RGB32);
  FImage.fill(BackgroundColour());
  // A fresh picture shows no flash.
  FFlashPhase = false;
  DrawGrid();
  QPainter canvas(&FImage);
  if (FNetwork->Loaded && FNetwork->DrawRecords && FNetwork->ViewingOptions) {
    if (FOverview) {
      FOverview->UpdateViewportBox();
      FOverview->update();
    }
    const TNetworkDrawing drawing{*FNetwork->DrawRecords, *FNetwork->ViewingOptions, FNetwork->VoltageLevelKey.get()};
    static const TProtLinkColl noLinks;
    const QRect visible = FView.DiagramRect(client);
    DrawNetwork(drawing, canvas, *FHeaders, FView.Origin, FView.Zoom, FProtLinksShown ? *FProtLinks : noLinks,
                &visible);
    if (ProgramSettings.ShowHotSpots)
      DrawHotspotFrames(canvas);
    if (FDebugControl & 4)
      DrawSelectionCrosses(canvas);
  }
  RedrawSummaryBox(canvas);
  if (ProgramSettings.RulerOptions) {
    FRuler->ApplyOptions(*ProgramSettings.RulerOptions, FNetwork->Extent.y(), logicalDpiY());
    if (!FRulerHeld)
      FRuler->Paint(canvas, client, FView.Origin, FView.Zoom);
  }
  canvas.end();
  if (FSelectedItem)
    DrawSelectionMark();
  if (FFrameOps)
    FFrameOps->RedrawAfterPaint();
  FLastPaintMs = int(timer.elapsed());
  ++FPaintCount;
}

void TNetDiagWin::HoldRuler(bool held) {
  FRulerHeld = held;
  PaintAndShow();
}

void TNetDiagWin::DrawGrid() {
  if (!GridDrawn(GridVisible(), FView.Zoom))
    return;
  const QSize client = FImage.size();
  const QPoint spacing = GridSpacing();
  const std::vector<int> columns = GridLines(FView.Origin.x(), spacing.x(), FView.Zoom, client.width());
  const std::vector<int> rows = GridLines(FView.Origin.y(), spacing.y(), FView.Zoom, client.height());
  const QRgb pen = BackgroundColour().rgb() ^ ColourToQColor(ProgramSettings.GridColour).rgb();
  XorGrid(FImage, columns, rows, GridStyleOf(ProgramSettings.GridStyle), NetDiagRound(FView.Zoom * 3), pen);
}

void TNetDiagWin::DrawHotspotFrames(QPainter &canvas) {
  canvas.save();
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  const QRgb pen = (BackgroundColour().rgb() ^ qRgb(0, 128, 0)) | 0xFF000000;
  canvas.setPen(QColor::fromRgb(pen));
  canvas.setBrush(Qt::NoBrush);
  for (int i = 0; i < FHotspots->Count(); ++i) {
    const THotspotRec &h = FHotspots->GetItem(i);
    canvas.drawPolygon(QPolygon({FView.ToClient({h.Left, h.Top}), FView.ToClient({h.Right, h.Top}),
                                 FView.ToClient({h.Right, h.Bottom}), FView.ToClient({h.Left, h.Bottom})}));
  }
  canvas.restore();
}

// Every element shown marks its selection point, in green over the background.
void TNetDiagWin::DrawSelectionCrosses(QPainter &canvas) {
  canvas.save();
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  canvas.setPen(QPen(QColor::fromRgb((BackgroundColour().rgb() ^ qRgb(0, 128, 0)) | 0xFF000000), 2));
  FNetwork->DrawRecords->Walk(
      [&](const TDrawElementRec &rec) {
        TElement *handler = ElementHandler(rec.Typecode);
        if (const TElementHeaderRec *header = FHeaders->FindElement(rec.Typecode, rec.SeqNo); handler && header)
          handler->DrawSelectionCross(rec, *header, FView.Origin, FView.Zoom, canvas);
      },
      true);
  canvas.restore();
}

void TNetDiagWin::DrawSelectionMark() {
  if (!FSelectedItem || !FNetwork->DrawRecords)
    return;
  TElement *handler = ElementHandler(FSelectedItem->Typecode);
  if (!handler)
    return;
  QPainter canvas(&FImage);
  handler->Select(FSelectedItem.get(), *FNetwork->DrawRecords, FView.Origin, FView.Zoom, canvas, *FHeaders);
}

void TNetDiagWin::PaintAndShow() {
  if (DeferDiagramPaint(*this))
    return;
  FormPaint();
  update();
}

void TNetDiagWin::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  if (FImage.isNull())
    FormPaint();
  painter.drawImage(0, 0, FImage);
  const QSize client = ClientSize();
  if (!FHBar->isHidden() && !FVBar->isHidden())
    painter.fillRect(client.width(), client.height(), width() - client.width(), height() - client.height(),
                     palette().window());
}

void TNetDiagWin::resizeEvent(QResizeEvent *) {
  if (!FReady)
    return;
  UpdateScrollBars();
  EndPanToolIfNothingToScroll();
  PaintAndShow();
}

// Zoom and scrolling.

void TNetDiagWin::SetZoom(double zoom) {
  const std::optional<double> target = ZoomTarget(FView.Zoom, zoom);
  if (!target) {
    FZoomAtPoint = false;
    return;
  }
  FView.Zoom = *target;
  if (!FZoomAtPoint)
    UpdateScrollBars();
  EndPanToolIfNothingToScroll();
  if (FShownStudyType > 0)
    ShowResults(FShownStudyType, FShownStudySeq, FShownStudyStage);
  if (FMode == ModeBusThickness)
    SetMode(FPreviousMode);
  if (!FZoomAtPoint)
    PaintAndShow();
}

void TNetDiagWin::ZoomStep(bool zoomIn) {
  const double oldZoom = FView.Zoom;
  const QPoint oldOrigin = FView.Origin;
  SetZoom(zoomIn ? oldZoom * TDiagramView::ZoomStep : oldZoom / TDiagramView::ZoomStep);
  if (FView.Zoom == oldZoom)
    return;
  const double ratio = FView.Zoom / oldZoom;
  FMouseRef *= ratio;
  FMousePos = {NetDiagRound(FMouseRef.x() / FView.Zoom), NetDiagRound(FMouseRef.y() / FView.Zoom)};
  FDragRemainder *= ratio;
  if (!FZoomAtPoint)
    return;
  // The client point keeps its diagram point: the origin moves by p / old - p / new.
  const QPoint p = FZoomPoint;
  const QPoint origin(NetDiagRound(p.x() / FView.Zoom * (ratio - 1)) + oldOrigin.x(),
                      NetDiagRound(p.y() / FView.Zoom * (ratio - 1)) + oldOrigin.y());
  FView.Origin = {std::max(origin.x(), 0), std::max(origin.y(), 0)};
  UpdateScrollBars();
  PaintAndShow();
}

void TNetDiagWin::ZoomInClick() { ZoomStep(true); }
void TNetDiagWin::ZoomOutClick() { ZoomStep(false); }
void TNetDiagWin::Zoom1to1Click() { SetZoom(1.0); }

void TNetDiagWin::UpdateScrollBars() {
  if (!FReady || !FNetwork)
    return;
  const QPoint extent = FNetwork->Extent;
  const bool grid = GridVisible();
  const QPoint spacing = GridSpacing();
  const int barWidth = FVBar->sizeHint().width();
  const int barHeight = FHBar->sizeHint().height();
  // Each bar takes room from the other direction; two passes settle both.
  bool hVisible = false, vVisible = false;
  TScrollBarState h, v;
  for (int pass = 0; pass < 2; ++pass) {
    const int clientW = width() - (vVisible ? barWidth : 0);
    const int clientH = height() - (hVisible ? barHeight : 0);
    h = ScrollBarFor(extent.x(), FView.Origin.x(), FView.Zoom, clientW, grid, spacing.x());
    v = ScrollBarFor(extent.y(), FView.Origin.y(), FView.Zoom, clientH, grid, spacing.y());
    hVisible = h.Visible;
    vVisible = v.Visible;
  }
  const int clientW = width() - (vVisible ? barWidth : 0);
  const int clientH = height() - (hVisible ? barHeight : 0);
  const auto apply = [](QScrollBar *bar, const TScrollBarState &state, int client, bool grid) {
    const QSignalBlocker block(bar);
    bar->setVisible(state.Visible);
    bar->setRange(0, std::max(state.Range - client, 0));
    bar->setPageStep(std::max(client, 1));
    bar->setSingleStep(grid ? state.Increment : PlainScrollIncrement);
    bar->setValue(state.Visible ? state.Position : 0);
  };
  apply(FHBar, h, clientW, grid);
  apply(FVBar, v, clientH, grid);
  UpdateOverview();
  FHBar->setGeometry(0, height() - barHeight, clientW, barHeight);
  FVBar->setGeometry(width() - barWidth, 0, barWidth, clientH);
}

// The overview follows the extent and the client size; it is drawn again when its scale
// changed or a block operation shows its frame on it.
void TNetDiagWin::UpdateOverview() {
  if (!FOverview)
    return;
  const double scale = FOverview->Scale();
  FOverview->ComputeScale();
  if (FOverview->Scale() != scale || FMode == ModeBlock)
    FOverview->FormPaint();
  else {
    FOverview->UpdateViewportBox();
    FOverview->update();
  }
}

void TNetDiagWin::SetScrollOrigin(QPoint origin) {
  if (origin == FView.Origin)
    return;
  FView.Origin = {std::max(origin.x(), 0), std::max(origin.y(), 0)};
  UpdateScrollBars();
  PaintAndShow();
}

bool TNetDiagWin::MoveBar(QScrollBar *bar, int position) {
  if (bar->isHidden())
    return false;
  const int clamped = std::clamp(position, bar->minimum(), bar->maximum());
  if (clamped == bar->value())
    return false;
  const QSignalBlocker block(bar);
  bar->setValue(clamped);
  return true;
}

void TNetDiagWin::ScrollUp(int steps) {
  if (MoveBar(FVBar, FVBar->value() - steps * FVBar->singleStep()))
    PaintAndShow();
}
void TNetDiagWin::ScrollDown(int steps) {
  if (MoveBar(FVBar, FVBar->value() + steps * FVBar->singleStep()))
    PaintAndShow();
}
void TNetDiagWin::ScrollLeft() {
  if (MoveBar(FHBar, FHBar->value() - FHBar->singleStep()))
    PaintAndShow();
}
void TNetDiagWin::ScrollRight() {
  if (MoveBar(FHBar, FHBar->value() + FHBar->singleStep()))
    PaintAndShow();
}
void TNetDiagWin::ScrollTop() {
  if (MoveBar(FVBar, 0))
    PaintAndShow();
}
void TNetDiagWin::ScrollBottom() {
  if (MoveBar(FVBar, FVBar->maximum()))
    PaintAndShow();
}
void TNetDiagWin::ScrollLeftmost() {
  if (MoveBar(FHBar, 0))
    PaintAndShow();
}
void TNetDiagWin::ScrollRightmost() {
  if (MoveBar(FHBar, FHBar->maximum()))
    PaintAndShow();
}
void TNetDiagWin::ScrollHome() {
  const bool h = MoveBar(FHBar, 0);
  const bool v = MoveBar(FVBar, 0);
  if (h || v)
    PaintAndShow();
}
void TNetDiagWin::ScrollEnd() {
  const bool h = MoveBar(FHBar, FHBar->maximum());
  const bool v = MoveBar(FVBar, FVBar->maximum());
  if (h || v)
    PaintAndShow();
}

// The bar takes the adjusted position as its new value; its value change repaints.
void TNetDiagWin::WMVScroll(int position) {
  FVBar->setSliderPosition(GridAdjustedScrollPosition(position, GridVisible(), GridSpacing().y()));
}

void TNetDiagWin::WMHScroll(int position) {
  FHBar->setSliderPosition(GridAdjustedScrollPosition(position, GridVisible(), GridSpacing().x()));
}

void InstallDiagramWindows() {
  SetDiagramWindowFactory([](TMainAppWin &owner, int windowIndex, TNetwork &network, int stateId) {
    return new TNetDiagWin(owner, windowIndex, network, stateId);
  });
  InstallDiagramWindowCommands();
  InstallPdfLegendDetails();
}

// Hit test, snapping and selection.

void TNetDiagWin::ApplyCursor(Qt::CursorShape shape) { setCursor(shape); }

void TNetDiagWin::ShowStatus(const QString &text) const { FOwner.SetStatusText(text); }

void TNetDiagWin::HitTest(QPoint client) {
  FHitItem.reset();
  const QPoint p = FView.ToDiagram(client);
  if (VoltageLevelKeyShown()) {
    const TNetworkKey &key = *FNetwork->VoltageLevelKey;
    if (QRect(QPoint(key.GetLeft(), key.GetTop()), QPoint(key.Right(), key.Bottom())).contains(p)) {
      FHitItem = std::make_unique<TDiagramItemRef>(TDiagramItemRef{tcVoltageLevelKey, -1, 0, hkNetworkKey});
      ApplyCursor(FMode == ModeSelect ? Qt::SizeAllCursor : Qt::ArrowCursor);
      return;
    }
  }
  std::vector<TElementKeyRec> candidates = HotspotsAt(*FHotspots, p);
  if (candidates.empty() && FNetwork->Segments) {
    TElementKeyRec key;
    bool found = false;
    FNetwork->Segments->HitTest(p.x(), p.y(), key, found);
    if (found)
      candidates.push_back(key);
  }
  if (candidates.empty()) {
    ApplyCursor(Qt::CrossCursor);
    return;
  }
  const TDrawRecordCollection *drawn = FNetwork->DrawRecords.get();
  const auto square = [drawn](const TElementKeyRec &c) {
    const TDrawElementRec *rec = drawn ? drawn->FindElement(c.Typecode, c.SeqNo) : nullptr;
    return rec && rec->Width == rec->Height;
  };
  const THitChoice choice{FMode, FShownStudyType == 5, FAddTypecode};
  TDiagramItemRef hit = candidates[size_t(ChooseHitCandidate(candidates, choice, square))];
  const TDrawElementRec *rec = drawn ? drawn->FindElement(hit.Typecode, hit.SeqNo) : nullptr;
  if (hit.Typecode == tcShunt || hit.Typecode == tcProtectionDevice) {
    if (const TElementHeaderRec *header = FHeaders->FindElement(hit.Typecode, hit.SeqNo))
      hit.Subtype = header->Subtype;
  } else if (rec) {
    const TElement *handler = ElementHandler(hit.Typecode);
    hit.Subtype = handler ? handler->GetSubtype(*rec) : rec->Subtype;
  }
  FHitItem = std::make_unique<TDiagramItemRef>(hit);
  if (IsReadOnly()) {
    ApplyCursor(Qt::ArrowCursor);
    return;
  }
  const bool editing = FMode == ModeSelect || FMode == ModeProtectionResults;
  if (hit.Typecode == tcBusbar) {
    if (IsBusbarEnd(hit) && (editing || FMode == ModeBusbarArrangement))
      ApplyCursor(rec && rec->Width > rec->Height ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    else
      ApplyCursor(FMode == ModeSelect ? Qt::SizeAllCursor : Qt::ArrowCursor);
    return;
  }
  const TElement *handler = ElementHandler(hit.Typecode);
  const bool movable = editing && rec && drawn && handler && handler->MoveAllowed(*rec, hit.HotspotKind, *drawn);
  ApplyCursor(movable ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

bool TNetDiagWin::ItemSnaps(const TDiagramItemRef &item) const {
  if (item.Typecode == tcText)
    return ProgramSettings.SnapTextToGrid;
  const int kind = item.HotspotKind;
  if (kind == hkIdentifierLabel)
    return ProgramSettings.SnapIDToGrid;
  if ((kind >= 200 && kind <= 203) || kind == hkDocumentMarker || kind == hkAvrSymbol || kind == hkGovernorSymbol ||
      (kind >= hkMechanicalLoadSymbol && kind <= hkWithstandSymbol))
    return ProgramSettings.SnapResultsToGrid;
  if (kind == hkNetworkKey)
    return false;
  return ProgramSettings.GridEnabled;
}

bool TNetDiagWin::IsSnapOn() const {
  if (FMode == ModeAdd && FAddItem) {
    const int tc = FAddItem->Typecode;
    if (tc == tcTapChanger || tc == tcSwitch || tc == tcProtectionDevice || FAddItem->HotspotKind == ProtLinkSubtype)
      return false;
    return tc == tcText ? ProgramSettings.SnapTextToGrid : ProgramSettings.GridEnabled;
  }
  if (FMode == ModeMove && FSelectedItem)
    return ItemSnaps(*FSelectedItem);
  if (FLeftButtonDown && FHitItem)
    return ItemSnaps(*FHitItem);
  if (FMode == ModeMoveSummary || FMode == ModeKeyMove)
    return false;
  return ProgramSettings.GridEnabled;
}

QPoint TNetDiagWin::SnapClientPoint(QPoint client) const {
  if (!IsSnapOn())
    return client;
  const QPoint g = GridSpacing();
  return {SnapClientCoordinate(client.x(), FView.Origin.x(), FView.Zoom, g.x()),
          SnapClientCoordinate(client.y(), FView.Origin.y(), FView.Zoom, g.y())};
}

void TNetDiagWin::SelectElement(bool force) {
  try {
    std::optional<std::pair<int32_t, int32_t>> before;
    if (FSelectedItem) {
      before = std::make_pair(FSelectedItem->Typecode, FSelectedItem->SeqNo);
      ClearSelectedElement();
    }
    if (!FHitItem)
      return;
    if (FHitItem->Typecode == tcVoltageLevelKey) {
      FHitItem.reset();
      return;
    }
    TDiagramItemRef item = *FHitItem;
    if (IsWinding(item.Typecode)) {
      const TDrawElementRec *winding = FNetwork->DrawRecords->FindElement(item.Typecode, item.SeqNo);
      item.Typecode = tcTransformer;
      if (winding)
        item.SeqNo = winding->ParentSeqNo;
    }
    if (!force && before == std::make_pair(item.Typecode, item.SeqNo))
      return;
    FSelectedItem = std::make_unique<TDiagramItemRef>(item);
    DrawSelectionMark();
    ShowSelectionOnTextBar();
    update();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.SelectElement"), QStringLiteral("Error selecting element"),
                         MessageOf(e));
  }
}

void TNetDiagWin::ClearSelectedElement() {
  try {
    if (!FSelectedItem)
      return;
    DrawSelectionMark();
    FSelectedItem.reset();
    ShowSelectionOnTextBar();
    update();
  } catch (const std::exception &e) {
    FSelectedItem.reset();
    ShowSelectionOnTextBar();
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.ClearSelectedElement"), QStringLiteral("Error selecting element"),
                         MessageOf(e));
  }
}

// Moving.

void TNetDiagWin::StartMove() {
  if (!FHitItem || IsReadOnly())
    return;
  const TDiagramItemRef hit = *FHitItem;
  if (hit.HotspotKind == hkNetworkKey) {
    if (!FNetwork->VoltageLevelKey)
      return;
    FNetwork->VoltageLevelKey->BeginMove();
    FKeyStart = {FNetwork->VoltageLevelKey->GetLeft(), FNetwork->VoltageLevelKey->GetTop()};
    SetMode(ModeKeyMove);
    return;
  }
  if (FMode == ModeBusbarArrangement && hit.Typecode != tcBusbar)
    return;
  TElement *handler = ElementHandler(hit.Typecode);
  TDrawRecordCollection *drawn = FNetwork->DrawRecords.get();
  const TDrawElementRec *rec = drawn ? drawn->FindElement(hit.Typecode, hit.SeqNo) : nullptr;
  if (!handler || !rec || !handler->MoveAllowed(*rec, hit.HotspotKind, *drawn))
    return;
  FMoveEntries = std::make_unique<TMoveCollection>();
  // Flashing would draw over the dragged items; it starts again when the move ends.
  FFlashBeforeMove = FFlashing;
  StopFlashing();
  SetMode(IsBusbarEnd(hit) ? ModeResizeBusbar : ModeMove);
  if (!handler->SnapshotForMove(*drawn, *FHeaders, *FMoveEntries, hit, *FHotspots)) {
    CancelMove();
    return;
  }
  SelectElement(true);
  SnapElementToGrid();
}

void TNetDiagWin::SnapElementToGrid() {
  try {
    if (!IsSnapOn() || !FMoveEntries || FMoveEntries->Count() == 0 || !FHitItem)
      return;
    const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(FHitItem->Typecode, FHitItem->SeqNo);
    if (!rec)
      return;
    const int kind = FHitItem->HotspotKind;
    QPoint at(rec->SymbolX, rec->SymbolY);
    if (rec->Typecode == tcText)
      at = {rec->SymbolX, rec->SymbolY};
    else if (kind == hkIdentifierLabel)
      at = {rec->IdX, rec->IdY};
    else if (kind >= hkResultLabel1 && kind <= hkResultLabel1 + 2)
      at = {rec->ResX[size_t(kind - hkResultLabel1)], rec->ResY[size_t(kind - hkResultLabel1)]};
    else if (kind >= hkDocumentMarker && kind != hkNetworkKey)
      at = {rec->ResX[0], rec->ResY[0]};
    else if (kind >= 1 && kind <= 400 && rec->PointList && size_t(kind - 1) < rec->PointList->size())
      at = (*rec->PointList)[size_t(kind - 1)];
    else if (kind > 400 && rec->PointList && !rec->PointList->empty())
      at = rec->PointList->front();
    else if (rec->Typecode == tcBusbar && rec->Width == rec->Height)
      at = {rec->SymbolX, rec->SymbolY + rec->Height / 2};
    else if (rec->Typecode != tcBusbar && rec->PointList && !rec->PointList->empty())
      at = rec->PointList->back();
    const QPoint g = GridSpacing();
    const QPoint snapped(NetDiagRound(double(at.x()) / g.x()) * g.x(), NetDiagRound(double(at.y()) / g.y()) * g.y());
    QPoint step = snapped - at;
    if (!step.isNull())
      DragMovedItems(step);
    FMouseRef = QPointF(FMouseRef.x() + step.x() * FView.Zoom, FMouseRef.y() + step.y() * FView.Zoom);
    FDragRemainder = {};
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("SnapElementToGrid"), QStringLiteral("Error snapping point to grid"),
                         MessageOf(e));
  }
}

// Every moved item takes the step; a handler that keeps its item on the diagram may shorten
// it, and the shortened step then holds for all.
void TNetDiagWin::DragMovedItems(QPoint &delta) {
  TDrawRecordCollection &drawn = *FNetwork->DrawRecords;
  int dx = delta.x(), dy = delta.y();
  for (int i = 0; i < FMoveEntries->Count(); ++i) {
    const TMoveEntryRec &entry = *FMoveEntries->GetItem(i);
    if (const TElement *handler = ElementHandler(entry.Typecode))
      handler->ClampMoveOffset(*drawn.GetItem(entry.DrawIndex), dx, dy, entry);
  }
  delta = {dx, dy};
  if (delta.isNull())
    return;
  QPainter canvas(&FImage);
  for (int i = 0; i < FMoveEntries->Count(); ++i) {
    const TMoveEntryRec &entry = *FMoveEntries->GetItem(i);
    TElement *handler = ElementHandler(entry.Typecode);
    const TElementHeaderRec *header = FHeaders->FindElement(entry.Typecode, entry.SeqNo);
    if (handler && header)
      handler->DragElement(*drawn.GetItem(entry.DrawIndex), *header, nullptr, FView.Origin, FView.Zoom, canvas, dx,
                           dy, entry);
  }
  canvas.end();
  update();
}

QPoint TNetDiagWin::AutoScroll(QPoint client, bool extend) {
  QPoint scrolled;
  const QSize size = ClientSize();
  const QPoint g = GridSpacing();
  const bool snap = IsSnapOn();
  QPoint extent = FNetwork->Extent;
  if (snap)
    extent = {g.x() * (extent.x() / g.x() + 1), g.y() * (extent.y() / g.y() + 1)};
  const int margins[2] = {FVBar->sizeHint().width(), FHBar->sizeHint().height()};
  const int clientSizes[2] = {size.width(), size.height()};
  const int cursor[2] = {client.x(), client.y()};
  int origin[2] = {FView.Origin.x(), FView.Origin.y()};
  int extents[2] = {extent.x(), extent.y()};
  int delta[2] = {FDragDelta.x(), FDragDelta.y()};
  int spacing[2] = {g.x(), g.y()};
  const int positions[2] = {FHBar->value(), FVBar->value()};
  int shift[2] = {0, 0};
  for (int axis = 0; axis < 2; ++axis) {
    const int step = clientSizes[axis] / 4;
    const int m = margins[axis];
    const int c = cursor[axis];
    const int stepUnits = NetDiagRound(step / FView.Zoom);
    if (c < m) {
      if (c + origin[axis] > 0) {
        if (origin[axis] < step) {
          shift[axis] = positions[axis];
          origin[axis] = 0;
        } else {
          origin[axis] -= stepUnits;
          shift[axis] = step;
        }
      } else {
        delta[axis] = snap ? spacing[axis] : 0;
      }
    } else if (!extend && NetDiagRound(c / FView.Zoom) + origin[axis] >= extents[axis]) {
      delta[axis] = 0;
    } else if (c > clientSizes[axis] - m) {
      if (NetDiagRound((step + clientSizes[axis]) / FView.Zoom) + origin[axis] < extents[axis]) {
        origin[axis] += stepUnits;
        shift[axis] = -step;
      } else if (!extend) {
        const int old = origin[axis];
        origin[axis] = std::max(extents[axis] - NetDiagRound((clientSizes[axis] - m) / FView.Zoom), 0);
        shift[axis] = NetDiagRound((old - origin[axis]) * FView.Zoom);
      } else {
        extents[axis] = NetDiagRound((step + clientSizes[axis]) / FView.Zoom) + origin[axis];
        origin[axis] += stepUnits;
        shift[axis] = -step;
      }
    }
  }
  FDragDelta = {delta[0], delta[1]};
  scrolled = {shift[0], shift[1]};
  if (extend)
    FNetwork->Extent = {std::max(FNetwork->Extent.x(), extents[0]), std::max(FNetwork->Extent.y(), extents[1])};
  if (!scrolled.isNull()) {
    FView.Origin = {origin[0], origin[1]};
    UpdateScrollBars();
    PaintAndShow();
  }
  return scrolled;
}

void TNetDiagWin::SetPanTool(bool on) {
  if (!ShowsScrollBar() || on == FPanTool)
    return;
  FPanTool = on;
  ApplyCursor(on ? Qt::OpenHandCursor : Qt::CrossCursor);
  on ? ShowModeHint(TModeHint::Pan) : CloseModeHint();
}

void TNetDiagWin::EndPanToolIfNothingToScroll() {
  if (FPanTool && !ShowsScrollBar()) {
    FPanTool = false;
    ApplyCursor(Qt::CrossCursor);
    CloseModeHint();
  }
}

// Mouse.

void TNetDiagWin::FormMouseDown(QPoint client, Qt::MouseButton button) {
  if (FDoubleClicked) {
    FDoubleClicked = false;
    return;
  }
  FLeftButtonDown = button == Qt::LeftButton;
  if (button == Qt::LeftButton) {
    FMouseDownPoint = client;
    if (FPanTool) {
      FPanAnchor = FView.ToDiagram(client);
      ApplyCursor(Qt::ClosedHandCursor);
      return;
    }
  } else if (button == Qt::RightButton && FPanTool) {
    SetPanTool(false);
  }
  FMouseUpSeen = false;
  FDragRemainder = {};
  const QPoint snapped = SnapClientPoint(client);
  FMouseRef = QPointF(FView.Origin.x() * FView.Zoom + snapped.x(), FView.Origin.y() * FView.Zoom + snapped.y());
  FMousePos = {NetDiagRound(FMouseRef.x() / FView.Zoom), NetDiagRound(FMouseRef.y() / FView.Zoom)};
  switch (FMode) {
  case ModeSelect:
  case ModeProtectionResults:
    if (button != Qt::LeftButton || IsReadOnly())
      break;
    HitTest(client);
    if (FHitItem) {
      if (cursor().shape() != Qt::ArrowCursor)
        ApplyCursor(Qt::ClosedHandCursor);
    } else {
      ClearSelectedElement();
      FrameMouseEvent(1, client);
    }
    break;
  case ModeBlock:
    if (button == Qt::LeftButton)
      FrameMouseEvent(1, client);
    break;
  case ModeStabilityPick:
    HitTest(client);
    if (button == Qt::LeftButton && FHitItem && DiagramWindowHooks().ProtectionStudyHit)
      DiagramWindowHooks().ProtectionStudyHit(*this, *FHitItem);
    else if (button == Qt::RightButton)
      ShowModePopup(client);
    break;
  case ModeBusThickness:
    SetMode(FPreviousMode);
    HitTest(client);
    break;
  default:
    break;
  }
}

void TNetDiagWin::FormMouseMove(QPoint client, Qt::MouseButtons buttons) {
  if (FMode == ModeMoveSummary && FMovingSummary) {
    FMovingSummary->MoveBoxBy(FSummaryBoxPos + FView.ToDiagram(client) - FView.ToDiagram(FSummaryMoveFrom) -
                              FMovingSummary->BoxPos);
    update();
    return;
  }
  if (FPanTool) {
    if (buttons & Qt::LeftButton)
      SetScrollOrigin(FPanAnchor - QPoint(NetDiagRound(client.x() / FView.Zoom), NetDiagRound(client.y() / FView.Zoom)));
    return;
  }
  if (FIgnoreNextMove) {
    FIgnoreNextMove = false;
    return;
  }
  const QPoint snapped = SnapClientPoint(client);
  const double cx = FView.Origin.x() * FView.Zoom + snapped.x();
  const double cy = FView.Origin.y() * FView.Zoom + snapped.y();
  const TDragStep sx = DragStepOf(cx, FMouseRef.x(), FDragRemainder.x(), FView.Zoom);
  const TDragStep sy = DragStepOf(cy, FMouseRef.y(), FDragRemainder.y(), FView.Zoom);
  FDragDelta = {sx.Delta, sy.Delta};
  FDragRemainder = {sx.Remainder, sy.Remainder};
  const QPoint computed = FDragDelta;
  QPoint scrolled;
  const auto dragStep = [&] {
    if (FDragDelta.isNull())
      return;
    DragMovedItems(FDragDelta);
    scrolled = AutoScroll(client, true);
  };
  switch (FMode) {
  case ModeSelect:
  case ModeProtectionResults:
  case ModeBusbarArrangement:
    if (!(buttons & Qt::LeftButton))
      HitTest(client);
    else if (FLeftButtonDown && client != FMouseDownPoint) {
      FLeftButtonDown = false;
      if (FHitItem)
        StartMove();
    }
    ShowItemHint();
    FDragDelta = computed;
    break;
  case ModeAdd:
    HitTest(client);
    ShowStatus(GetItemDescription(false));
    if (!FDragDelta.isNull()) {
      DragAddedItems(FDragDelta);
      scrolled = AutoScroll(client, true);
    }
    break;
  case ModeMove:
  case ModeResizeBusbar:
    if (FMode == ModeMove) {
      HitTest(client);
      ShowStatus(GetItemDescription(false));
    }
    dragStep();
    break;
  case ModePick:
  case ModeStabilityPick:
  case ModeTransient:
    if (!FMouseUpSeen) {
      HitTest(client);
      ShowItemHint();
    }
    break;
  case ModeBlock:
    FrameMouseEvent((buttons & Qt::LeftButton) ? 2 : 14, client);
    if ((buttons & Qt::LeftButton) && FFrameOps && FFrameOps->State() != TFrameOps::StatePlaced &&
        !FDragDelta.isNull())
      scrolled = AutoScroll(client, true);
    break;
  case ModeKeyMove:
    if (!FDragDelta.isNull() && FNetwork->VoltageLevelKey) {
      QPainter canvas(&FImage);
      FNetwork->VoltageLevelKey->DrawMoveFrame(FDragDelta.x(), FDragDelta.y(), FView.Zoom, FView.Origin, canvas);
      canvas.end();
      update();
      scrolled = AutoScroll(client, true);
    }
    break;
  default:
    break;
  }
  // A shortened step or a scroll leaves the reference where the item really is.
  FMouseRef = QPointF((FView.Origin.x() + FDragDelta.x() - computed.x()) * FView.Zoom + snapped.x() + scrolled.x(),
                      (FView.Origin.y() + FDragDelta.y() - computed.y()) * FView.Zoom + snapped.y() + scrolled.y());
  FMousePos = {NetDiagRound(FMouseRef.x() / FView.Zoom), NetDiagRound(FMouseRef.y() / FView.Zoom)};
  if ((FDragDelta != computed || !scrolled.isNull()) && CursorCanWarp()) {
    const QPoint warp(NetDiagRound((FDragDelta.x() - computed.x()) * FView.Zoom) + snapped.x() + scrolled.x(),
                      NetDiagRound((FDragDelta.y() - computed.y()) * FView.Zoom) + snapped.y() + scrolled.y());
    QCursor::setPos(mapToGlobal(warp));
    FIgnoreNextMove = true;
  }
  ShowStatus(QStringLiteral("X: %1 Y: %2").arg(FMousePos.x()).arg(FMousePos.y()));
  FMouseUpSeen = false;
}

void TNetDiagWin::FormMouseUp(QPoint client, Qt::MouseButton button) {
  FLeftButtonDown = false;
  FMouseUpSeen = true;
  const TDiagramWindowHooks &hooks = DiagramWindowHooks();
  if (button == Qt::MiddleButton) {
    SetPanTool(!FPanTool);
    return;
  }
  if (button == Qt::RightButton) {
    if (FMode == ModeSelect)
      ShowDiagramPopup(client);
    else if (FMode != ModeStabilityPick)
      ShowModePopup(client);
    return;
  }
  if (button != Qt::LeftButton)
    return;
  if (FPanTool) {
    ApplyCursor(Qt::OpenHandCursor);
    return;
  }
  switch (FMode) {
  case ModeSelect:
    SelectElement(false);
    break;
  case ModeAdd:
    PlaceNewElement(client);
    break;
  case ModeMoveSummary:
    EndSummaryBoxMove();
    break;
  case ModeMove:
  case ModeResizeBusbar:
    FinishMove();
    break;
  case ModePick:
    HitTest(client);
    FPickPoint = FView.ToDiagram(client);
    PickClick();
    break;
  case ModeBlock:
    FrameMouseEvent(13, client);
    break;
  case ModeProtectionResults:
    if (hooks.ProtectionStudyHit && FHitItem)
      hooks.ProtectionStudyHit(*this, *FHitItem);
    else
      SelectElement(false);
    break;
  case ModeKeyMove:
    if (FNetwork->VoltageLevelKey)
      FNetwork->VoltageLevelKey->EndMove();
    SetMode(FPreviousMode);
    PaintAndShow();
    SetChangeFlag(FChangeFlags | ChangeFlagGraphics);
    break;
  case ModeBusbarArrangement:
    ClearSelectedElement();
    break;
  default:
    break;
  }
}

void TNetDiagWin::FormDblClick(QPoint) {
  FDoubleClicked = true;
  if (FMode != ModeSelect || IsReadOnly())
    return;
  if (!FHitItem)
    NetPropertiesClick();
  else
    EditDataClick();
}

void TNetDiagWin::mousePressEvent(QMouseEvent *event) { FormMouseDown(event->position().toPoint(), event->button()); }
void TNetDiagWin::mouseMoveEvent(QMouseEvent *event) { FormMouseMove(event->position().toPoint(), event->buttons()); }
void TNetDiagWin::mouseReleaseEvent(QMouseEvent *event) { FormMouseUp(event->position().toPoint(), event->button()); }
// The second press of a double click has been handled already when the double click
// arrives, so there is no later press for the double click to have ignored.
void TNetDiagWin::mouseDoubleClickEvent(QMouseEvent *event) {
  FormDblClick(event->position().toPoint());
  FDoubleClicked = false;
}

// Keyboard and wheel.

void TNetDiagWin::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if ((FMode != ModeSelect && FMode != ModePick) || FSelectedItem)
    return;
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool ctrl = modifiers & Qt::ControlModifier;
  switch (key) {
  case Qt::Key_F5:
    PaintAndShow();
    break;
  case Qt::Key_PageUp:
    ctrl ? ZoomInClick() : shift ? ScrollLeft() : ScrollUp(4);
    break;
  case Qt::Key_PageDown:
    ctrl ? ZoomOutClick() : shift ? ScrollRight() : ScrollDown(4);
    break;
  case Qt::Key_Left:
    if (ctrl)
      ScrollLeftmost();
    else if (!shift)
      ScrollLeft();
    break;
  case Qt::Key_Right:
    if (ctrl)
      ScrollRightmost();
    else if (!shift)
      ScrollRight();
    break;
  case Qt::Key_Up:
    if (ctrl)
      ScrollTop();
    else if (!shift)
      ScrollUp(1);
    break;
  case Qt::Key_Down:
    if (ctrl)
      ScrollBottom();
    else if (!shift)
      ScrollDown(1);
    break;
  default:
    break;
  }
}

void TNetDiagWin::FormKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  if (FMode != ModeSelect || !(modifiers & Qt::ControlModifier))
    return;
  if (key == Qt::Key_Home)
    ScrollHome();
  else if (key == Qt::Key_End)
    ScrollEnd();
}

void TNetDiagWin::FormKeyPress(int key, const QString &text) {
  const TDiagramWindowHooks &hooks = DiagramWindowHooks();
  if (key != Qt::Key_Escape) {
    if (FMode == ModeAdd && text.compare(QLatin1String("r"), Qt::CaseInsensitive) == 0 && hooks.RotateAddedElement)
      hooks.RotateAddedElement(*this);
    return;
  }
  if (FPanTool) {
    SetPanTool(false);
    return;
  }
  switch (FMode) {
  case ModeAdd:
    CancelAddElement();
    FOwner.FinishAdd();
    break;
  case ModeMove:
  case ModeMoveSummary:
  case ModeResizeBusbar:
    CancelMove();
    break;
  case ModePick:
    SetMode(ModePickCancelled);
    PickClick();
    break;
  case ModeBlock:
    EndFrameOperation();
    break;
  case ModeBusThickness:
    CancelBusThickness();
    PaintAndShow();
    break;
  case ModeKeyMove:
    if (FNetwork->VoltageLevelKey)
      FNetwork->VoltageLevelKey->CancelMove();
    SetMode(FPreviousMode);
    FHitItem.reset();
    PaintAndShow();
    break;
  default:
    ClearSelectedElement();
    break;
  }
}

void TNetDiagWin::FormMouseWheel(bool down, QPoint client, Qt::KeyboardModifiers modifiers) {
  static constexpr int WheelModes[] = {ModeSelect, ModeAdd, ModePick, ModeProtectionResults, ModeStabilityPick};
  if (std::find(std::begin(WheelModes), std::end(WheelModes), FMode) == std::end(WheelModes))
    return;
  if ((modifiers & Qt::ControlModifier) || FPanTool) {
    FZoomAtPoint = true;
    FZoomPoint = client;
    down ? ZoomOutClick() : ZoomInClick();
    FZoomAtPoint = false;
  } else if (modifiers & Qt::ShiftModifier) {
    down ? ScrollRight() : ScrollLeft();
  } else {
    down ? ScrollDown(1) : ScrollUp(1);
  }
}

void TNetDiagWin::keyPressEvent(QKeyEvent *event) {
  FormKeyDown(event->key(), event->modifiers());
  FormKeyPress(event->key(), event->text());
}

void TNetDiagWin::keyReleaseEvent(QKeyEvent *event) { FormKeyUp(event->key(), event->modifiers()); }

void TNetDiagWin::wheelEvent(QWheelEvent *event) {
  const int delta = event->angleDelta().y();
  if (delta != 0)
    FormMouseWheel(delta < 0, event->position().toPoint(), event->modifiers());
  event->accept();
}

void TNetDiagWin::focusInEvent(QFocusEvent *event) {
  QWidget::focusInEvent(event);
  FOwner.SetActiveDiagramWindow(this);
  ShowSelectionOnTextBar();
}

void TNetDiagWin::ShowSelectionOnTextBar() {
  if (FOwner.ActiveWindow() && FOwner.ActiveWindow() != this)
    return;
  const TDrawElementRec *text = FSelectedItem && FSelectedItem->Typecode == tcText
                                    ? FNetwork->DrawRecords->FindElement(tcText, FSelectedItem->SeqNo)
                                    : nullptr;
  if (!text) {
    FOwner.UpdateTextBar(nullptr);
    return;
  }
  const TMainAppWin::TTextBarState state{text->TextAttr.Style, text->TextAttr.Rotation};
  FOwner.UpdateTextBar(&state);
}

