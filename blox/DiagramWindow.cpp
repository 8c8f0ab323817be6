#include "blox/DiagramWindow.h"

#include "blox/Client.h"
#include "blox/DiagramCopy.h"
#include "blox/MainForm.h"
#include "blox/PelkEdit.h"
#include "blox/SendToMonitor.h"
#include "blox/UserOptions.h"
#include "blox/Zoomwins.h"
#include "blox/core/laColls.h"
#include "blox/model/BlockKinds.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/Diagram.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "protection/models/core/GraphCursors.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

constexpr int TimCloseMs = 100;
constexpr int MaxDrawnSections = 9;
constexpr int AutoScrollStep = 100;
constexpr int AutoScrollCursorJump = 50;
constexpr int ConnectionDragArea = 10;
constexpr int CrossHalf = 3;
// Window pixels an area must span each way before a drag counts as one.
constexpr int MinimumAreaDrag = 4;
constexpr int PageSteps = 4;
constexpr int StatusDigits = 3;
constexpr int GridSolid = 1, GridCross = 2, GridDot = 3;

int Rounded(double AValue) { return int(std::nearbyint(AValue)); }

QColor OptionColour(TColor TUserOptions::*AField, TColor ADefault) {
  return ColourToQColor(UserOptions() ? UserOptions()->*AField : ADefault);
}

// A model file holds records, which hold zero bytes; a model text never does.
bool IsTextModel(const QString &AFileName) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const QByteArray bytes = file.readAll();
  return !bytes.isEmpty() && !bytes.contains('\0');
}

QString Padded(int AValue) {
  const QString digits = QString::number(AValue);
  return QString(2 * std::max(0, StatusDigits - int(digits.size())), QLatin1Char(' ')) + digits;
}

void DiagramTrace(const QString &AText) { SendToMonitor(AText); }

} // namespace

TIntPoint ModelToWindow(TIntPoint AModel, TIntPoint AOrigin, double AZoom) {
  return {Rounded((AModel.x - AOrigin.x) * AZoom), Rounded((AModel.y - AOrigin.y) * AZoom)};
}

TIntPoint WindowToModel(TIntPoint AWindow, TIntPoint AOrigin, double AZoom) {
  return {Rounded(AWindow.x / AZoom) + AOrigin.x, Rounded(AWindow.y / AZoom) + AOrigin.y};
}

int SnapCoordinate(int C, int G) {
  if (G <= 0)
    return C;
  return C >= G ? G * Rounded(double(C) / G) : G;
}

std::vector<int> GridPositions(int AOrigin, int ASpacing, double AZoom, int AExtent) {
  std::vector<int> positions;
  if (ASpacing <= 0 || AZoom <= 0)
    return positions;
  const int first = ASpacing - ((AOrigin % ASpacing) + ASpacing) % ASpacing;
  for (int distance = first;; distance += ASpacing) {
    const int at = Rounded(distance * AZoom);
    if (at > AExtent)
      break;
    positions.push_back(at);
  }
  return positions;
}

std::function<QString(QWidget *, const QString &)> &TfrmDiagramWindow::SaveFileNameChooser() {
  static std::function<QString(QWidget *, const QString &)> chooser = [](QWidget *AParent, const QString &AStart) {
    return QFileDialog::getSaveFileName(AParent, QStringLiteral("Save Diagram As..."), AStart,
                                        QStringLiteral("Blox files (*.DTA);;All Files (*)"));
  };
  return chooser;
}

TfrmDiagramWindow::TfrmDiagramWindow(TfrmMainForm &AMain, const QString &AFileName)
    : FMain(AMain), Tim_Close(new QTimer(this)) {
  setObjectName(QStringLiteral("frmDiagramWindow"));
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  horizontalScrollBar()->setSingleStep(BloxOptions().GridSpacingX);
  verticalScrollBar()->setSingleStep(BloxOptions().GridSpacingY);
  // A scroll the user makes from a whole multiple of the suite's grid spacing starts one past it.
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this] { SkipSuiteGridMultiple(*horizontalScrollBar(), ProgramSettings.GridXSpace); });
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this] { SkipSuiteGridMultiple(*verticalScrollBar(), ProgramSettings.GridYSpace); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
  Tim_Close->setInterval(TimCloseMs);
  Tim_Close->setSingleShot(true);
  connect(Tim_Close, &QTimer::timeout, this, [this] { TimClose(); });
  BuildPopups();
  try {
    if (AFileName.isEmpty()) {
      FDiagram = std::make_unique<TDiagram>(this);
      setWindowTitle(QStringLiteral("Untitled"));
      FSaved = false;
    } else if (IsTextModel(AFileName)) {
      // A model text reads line by line; it has no records to write back into, so its first
      // save asks where the model file goes.
      FDiagram = std::make_unique<TDiagram>(this);
      FDiagram->ReadTextFile(AFileName);
      FDiagram->SetupOutputCounts();
      FDiagram->SetUpChildrenLinks();
      FDiagram->ComputeExtent();
      FDiagram->Snapshot = std::make_unique<TConnectionColl>();
      FDiagram->Snapshot->Assign(FDiagram->Connections);
      setWindowTitle(AFileName);
      FSaved = true;
    } else {
      FDiagram = TDiagram::CreateFromFile(this, AFileName);
      setWindowTitle(AFileName);
      FSaved = true;
    }
    FMain.SetActiveWindow(this);
    FMain.EnableDiagramCommands(true);
    UpdateScrollRanges();
    if (SocketMode() && ViewOnly())
      RestrictPopups();
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in TfrmDiagramWindow.Create : ") + MessageOf(e));
  }
}

TfrmDiagramWindow::~TfrmDiagramWindow() {
  if (FMain.ActiveWindow() == this)
    FMain.SetActiveWindow(nullptr);
  // The blocks' edit boxes are children of the viewport: the diagram goes first.
  FNewBlock.reset();
  FNewConnection.reset();
  FDiagram.reset();
}

bool TfrmDiagramWindow::SocketMode() const { return FMain.AppDetails().UseSocket; }
bool TfrmDiagramWindow::ViewOnly() const { return FMain.AppDetails().EditMode == emViewOnly; }

std::unique_ptr<TBlockLabelEditor> TfrmDiagramWindow::CreateLabelEditor() {
  auto edit = std::make_unique<TPelkEdit>(viewport(), 2, 0, 0, 0);
  // Keys typed in a box reach the window first, as Escape must.
  edit->installEventFilter(this);
  return edit;
}

std::unique_ptr<TBlockValueEditor> TfrmDiagramWindow::CreateValueEditor(uint8_t AAlignment, int ATabIndex, int AOffsetX,
                                                                        int AOffsetY) {
  auto edit = std::make_unique<TPelkFloatEdit>(viewport(), AAlignment, ATabIndex, AOffsetX, AOffsetY);
  edit->installEventFilter(this);
  return edit;
}

std::unique_ptr<TBlockValueEditor> TfrmDiagramWindow::CreateTextEditor(uint8_t AAlignment, int ATabIndex, int AOffsetX,
                                                                       int AOffsetY) {
  auto edit = std::make_unique<TPelkTextEdit>(viewport(), AAlignment, ATabIndex, AOffsetX, AOffsetY);
  edit->installEventFilter(this);
  return edit;
}

int TfrmDiagramWindow::PixelsPerInch() const { return logicalDpiY(); }

void TfrmDiagramWindow::ModelRead(TDiagram &ADiagram) {
  setWindowTitle(ADiagram.Captions[0]);
  FSaved = true;
  ADiagram.ComputeExtent();
  if (FDiagram.get() == &ADiagram) {
    UpdateScrollRanges();
    // A model larger than the window it was read into is followed in the overview.
    const QSize client = viewport()->size();
    if (client.height() < Rounded(ADiagram.ExtentY * FZoom) || client.width() < Rounded(ADiagram.ExtentX * FZoom))
      FMain.OpenZoomWindow();
  }
  if ((ADiagram.Mode & 0xFF) == ModelModeShowOutputs)
    FMain.ShowModelOutputs();
  Redraw();
}

// --- Coordinates, zoom and scrolling ---

TIntPoint TfrmDiagramWindow::Origin() const {
  return {Rounded(horizontalScrollBar()->value() / FZoom), Rounded(verticalScrollBar()->value() / FZoom)};
}

void SkipSuiteGridMultiple(QScrollBar &ABar, int ASpace) {
  // The action has moved the slider but not yet its value: the value is where the scroll began.
  if (ProgramSettings.GridVisible && ASpace > 0 && ABar.value() > 0 && ABar.value() % ASpace == 0)
    ABar.setSliderPosition(ABar.sliderPosition() + 1);
}

void TfrmDiagramWindow::UpdateScrollRanges() {
  if (!FDiagram)
    return;
  SetScrollRanges(Rounded(FDiagram->ExtentX * FZoom), Rounded(FDiagram->ExtentY * FZoom));
}

void TfrmDiagramWindow::SetZoom(double AFactor) {
  const TIntPoint origin = Origin();
  FZoom = std::clamp(AFactor, MinZoom, MaxZoom);
  if (!FDiagram)
    return;
  FDiagram->ComputeExtent();
  UpdateScrollRanges();
  SetScrollPositions(Rounded(origin.x * FZoom), Rounded(origin.y * FZoom));
  Redraw();
}

void TfrmDiagramWindow::ScrollToOrigin(TIntPoint APoint) {
  const TIntPoint origin = Origin();
  DiagramTrace(QStringLiteral("X : %1 Y : %2").arg(APoint.x).arg(APoint.y));
  DiagramTrace(QStringLiteral("X1: %1 Y1: %2").arg(origin.x).arg(origin.y));
  if (APoint == origin)
    return;
  SetScrollPositions(Rounded(std::max(0, APoint.x) * FZoom), Rounded(std::max(0, APoint.y) * FZoom));
}

void TfrmDiagramWindow::SetScrollRanges(int AW, int AH) {
  const int w = std::max(FDiagram ? Rounded(FDiagram->ExtentX * FZoom) : 0, AW);
  const int h = std::max(FDiagram ? Rounded(FDiagram->ExtentY * FZoom) : 0, AH);
  horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
}

void TfrmDiagramWindow::SetScrollPositions(int AX, int AY) {
  horizontalScrollBar()->setValue(AX);
  verticalScrollBar()->setValue(AY);
}

bool TfrmDiagramWindow::IsScrollable() const {
  return horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0;
}

void TfrmDiagramWindow::resizeEvent(QResizeEvent *AEvent) {
  QAbstractScrollArea::resizeEvent(AEvent);
  UpdateScrollRanges();
}

void TfrmDiagramWindow::Redraw() {
  viewport()->update();
  if (FMain.ZoomWindow())
    FMain.ZoomWindow()->update();
}

// --- Painting ---

void TfrmDiagramWindow::paintEvent(QPaintEvent *) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), OptionColour(&TUserOptions::bgColor, clWhite));
  if (!FDiagram)
    return;
  const TIntPoint origin = Origin();
  const TUserOptions *options = UserOptions();
  if (!options || options->stGrid) {
    const int style = options ? options->tpGrid : GridDot;
    p.setPen(OptionColour(&TUserOptions::grColor, 0x808080));
    const std::vector<int> xs = GridPositions(origin.x, BloxOptions().GridSpacingX, FZoom, viewport()->width());
    const std::vector<int> ys = GridPositions(origin.y, BloxOptions().GridSpacingY, FZoom, viewport()->height());
    const int half = Rounded(CrossHalf * FZoom);
    if (style == GridSolid) {
      for (int x : xs)
        p.drawLine(x, 0, x, viewport()->height());
      for (int y : ys)
        p.drawLine(0, y, viewport()->width(), y);
    } else if (style == GridCross || style == GridDot) {
      for (int x : xs)
        for (int y : ys) {
          if (style == GridDot) {
            p.drawPoint(x, y);
            continue;
          }
          p.drawLine(x - half, y, x + half + 1, y);
          p.drawLine(x, y - half, x, y + half + 1);
        }
    }
  }
  p.setPen(OptionColour(&TUserOptions::fnColor, clBlue));
  FDiagram->DrawDiagram(p, origin, FZoom);
  if (FHotSpots)
    for (const auto &b : FDiagram->Blocks)
      b->DrawHotSpots(p, BloxOptions().ConnectionColour, FZoom);
  if (FNewBlock)
    FNewBlock->DrawBody(origin, p, FZoom);
  if (FNewConnection && FMain.FormMode() == FrmMode_ConnBlock) {
    FNewConnection->DrawConnection(origin, p, FZoom);
    FNewConnection->DrawRubberBand(origin, p, FZoom);
  }
  if (FAreaDrag)
    DrawSelectionRectangle(p, QRect(FAreaStart, FAreaEnd).normalized());
  if (TfrmZoomWin *zoom = FMain.ZoomWindow()) {
    zoom->ComputeScale();
    zoom->PositionBox();
  }
}

// --- Selection and commands ---

void TfrmDiagramWindow::SelectCurrentBlock() {
  Redraw();
  if (FCurrentBlock)
    FCurrentBlock->Selected = true;
}

void TfrmDiagramWindow::ClearSelection() {
  FPopup = puClickEmpty;
  if (!FDiagram)
    return;
  for (const auto &b : FDiagram->Blocks)
    b->Selected = false;
  for (const auto &c : FDiagram->Connections)
    for (const auto &p : *c->Points)
      p->Marked = false;
}

TbMain *TfrmDiagramWindow::GetSelectedBlock() const {
  for (const auto &b : FDiagram->Blocks)
    if (b->Selected)
      return b.get();
  return nullptr;
}

void TfrmDiagramWindow::EditSelectedBlock() {
  if (TbMain *b = GetSelectedBlock()) {
    FCurrentBlock = b;
    FMain.SetFormMode(FrmMode_Edit);
  }
}

void TfrmDiagramWindow::DeleteSelection() {
  if (TbMain *b = GetSelectedBlock()) {
    FCurrentBlock = b;
    BlockDelete();
  }
  DeleteCurrentConnection();
}

void TfrmDiagramWindow::DeleteCurrentBlock() {
  FCurrentConnection = nullptr;
  FCurrentNode = nullptr;
  FDiagram->DeleteBlock(FCurrentBlock);
  FMain.SetFormMode(FrmMode_Norm);
  FCurrentBlock = nullptr;
  Redraw();
}

void TfrmDiagramWindow::RemoveCurrentBlock() { DeleteCurrentBlock(); }

void TfrmDiagramWindow::DeleteCurrentConnection() {
  if (!FCurrentConnection)
    return;
  if (FCurrentConnection->ChildCount > 0) {
    MessageDialog(TMessageKind::Warning,
                  QStringLiteral("Cannot delete this connection as it has %1 child connections")
                      .arg(FCurrentConnection->ChildCount),
                  mbOK);
    return;
  }
  FCurrentNode = nullptr;
  if (FDiagram->DeleteConnection(FCurrentConnection)) {
    FCurrentConnection = nullptr;
    Redraw();
  } else {
    ShowErrorMessage(QStringLiteral("Failed to delete this connection "));
  }
}

void TfrmDiagramWindow::AddBlock(uint8_t AbCode) {
  if (FCurrentBlock)
    FCurrentBlock->DisableEditMode(2);
  FNewBlock = CreateBlock(AbCode, FDiagram->NextBlockSeqNo(), QString(), this);
  FCurrentBlock = FNewBlock.get();
}

void TfrmDiagramWindow::ShowAllHotSpots() {
  if (FHotSpots) {
    ShowErrorMessage(QStringLiteral("Logic Error in ShowAllHotSpots "));
    return;
  }
  FHotSpots = true;
  BloxOptions().HotSpotsShown = true;
  Redraw();
}

void TfrmDiagramWindow::ClearHotSpotsifActive() {
  if (!FHotSpots) {
    ShowErrorMessage(QStringLiteral("Logic Error in ClearHotSpotsifActive "));
    return;
  }
  FHotSpots = false;
  BloxOptions().HotSpotsShown = false;
  Redraw();
}

void TfrmDiagramWindow::MoveNodeChildren() {
  if (!FCurrentNode)
    return;
  for (int child : FCurrentNode->Children) {
    if (child == NoChildConnection)
      continue;
    for (const auto &c : FDiagram->Connections)
      if (c->SeqNo == child && c->FirstPoint()) {
        c->FirstPoint()->X = FCurrentNode->X;
        c->FirstPoint()->Y = FCurrentNode->Y;
      }
  }
}

// --- Pop-up menus ---

void TfrmDiagramWindow::BuildPopups() {
  const auto item = [this](QMenu *AMenu, const QString &AName, const QString &AText, std::function<void()> AHandler) {
    QAction *action = AMenu->addAction(AText);
    action->setObjectName(AName);
    connect(action, &QAction::triggered, this, [AHandler] { AHandler(); });
    return action;
  };
  // The empty diagram's items do what the main window's commands of the same names do.
  const auto mainCommand = [this](const char *AName) {
    return [this, AName] {
      if (QAction *action = FMain.Action(QLatin1String(AName)))
        action->trigger();
    };
  };
  puClickBlock = new QMenu(this);
  puClickBlock->setObjectName(QStringLiteral("puClickBlock"));
  item(puClickBlock, QStringLiteral("Connect1"), QStringLiteral("&Connect"), [this] { BlockConnect(); });
  item(puClickBlock, QStringLiteral("Move1"), QStringLiteral("&Move"), [this] { BlockMove(); });
  item(puClickBlock, QStringLiteral("Delete1"), QStringLiteral("&Delete\tDel"), [this] { BlockDelete(); });
  item(puClickBlock, QStringLiteral("Edit1"), QStringLiteral("&Edit"), [this] { FMain.SetFormMode(FrmMode_Edit); });
  item(puClickBlock, QStringLiteral("HideLabel1"), QStringLiteral("&Hide Label"), [this] { LabelToggle(); });
  item(puClickBlock, QStringLiteral("Cut1"), QStringLiteral("Cu&t"), [] { ShowInfoMessage(QStringLiteral("Cut not implemented yet.")); })
      ->setVisible(false);
  item(puClickBlock, QStringLiteral("Copy1"), QStringLiteral("&Copy"), [this] { BlockCopy(); })->setVisible(false);
  item(puClickBlock, QStringLiteral("Debug1"), QStringLiteral("Debug"), [] {})->setVisible(false);

  puClickLabel = new QMenu(this);
  puClickLabel->setObjectName(QStringLiteral("puClickLabel"));
  item(puClickLabel, QStringLiteral("Hide1"), QStringLiteral("&Hide"), [this] { LabelToggle(); });
  item(puClickLabel, QStringLiteral("Move2"), QStringLiteral("&Move"), [this] {
    if (FCurrentBlock)
      FSavedPos = {FCurrentBlock->LabelX, FCurrentBlock->LabelY};
    FMain.SetFormMode(FrmMode_MoveLabel);
  });

  puClickConnectionLine = new QMenu(this);
  puClickConnectionLine->setObjectName(QStringLiteral("puClickConnectionLine"));
  item(puClickConnectionLine, QStringLiteral("Delete2"), QStringLiteral("&Delete"), [this] { DeleteCurrentConnection(); });
  item(puClickConnectionLine, QStringLiteral("InsertNode1"), QStringLiteral("&Insert Node"), [this] { LineInsertNode(); });
  item(puClickConnectionLine, QStringLiteral("Connect2"), QStringLiteral("&Connect"), [this] { LineConnect(); });
  item(puClickConnectionLine, QStringLiteral("Debug2"), QStringLiteral("Debug"), [] {})->setVisible(false);

  puClickConnectionNode = new QMenu(this);
  puClickConnectionNode->setObjectName(QStringLiteral("puClickConnectionNode"));
  item(puClickConnectionNode, QStringLiteral("Delete3"), QStringLiteral("&Delete"), [this] { DeleteCurrentConnection(); });
  item(puClickConnectionNode, QStringLiteral("RemoveNode1"), QStringLiteral("&Remove Node"), [this] { NodeRemove(); });
  item(puClickConnectionNode, QStringLiteral("Connect3"), QStringLiteral("&Connect"), [this] { NodeConnect(); });

  puClickEmpty = new QMenu(this);
  puClickEmpty->setObjectName(QStringLiteral("puClickEmpty"));
  item(puClickEmpty, QStringLiteral("Print1"), QStringLiteral("&Print"), mainCommand("msiPrint"));
  item(puClickEmpty, QStringLiteral("Paste1"), QStringLiteral("&Paste"), [] {
    ShowInfoMessage(QStringLiteral("Paste not implemented yet."));
  })->setEnabled(false);
  item(puClickEmpty, QStringLiteral("CopyDiagramAsBitmap1"), QStringLiteral("Copy Diagram as &Bitmap"),
       mainCommand("msiCopyAsBitmap"));
  item(puClickEmpty, QStringLiteral("AddBlock1"), QStringLiteral("&Add Block"), mainCommand("msiAddBlock"));
  QAction *connectionMode = item(puClickEmpty, QStringLiteral("ConnectionMode1"), QStringLiteral("&Connection Mode"),
                                 [this] { FMain.ToggleConnectionMode(); });
  connectionMode->setCheckable(true);
  item(puClickEmpty, QStringLiteral("Properties1"), QStringLiteral("P&roperties..."),
       mainCommand("msiSimProperties"));
  FPopup = puClickEmpty;
}

void TfrmDiagramWindow::RestrictPopups() {
  for (QMenu *menu : {puClickBlock, puClickLabel, puClickConnectionLine, puClickConnectionNode, puClickEmpty})
    for (QAction *a : menu->actions()) {
      const QString name = a->objectName();
      if (name.startsWith(QLatin1String("Connect")) || name.startsWith(QLatin1String("Move")) ||
          name.startsWith(QLatin1String("Delete")) || name == QLatin1String("AddBlock1") ||
          name == QLatin1String("Edit1") || name == QLatin1String("HideLabel1") || name == QLatin1String("Hide1") ||
          name == QLatin1String("Properties1") || name == QLatin1String("Paste1") ||
          name == QLatin1String("RemoveNode1"))
        a->setEnabled(false);
      if (name == QLatin1String("ConnectionMode1"))
        a->setChecked(false);
    }
}

void TfrmDiagramWindow::ShowPopup(QMenu *AMenu) {
  if (!AMenu)
    return;
  FPopupFlag = true;
  AMenu->popup(QCursor::pos());
}

void TfrmDiagramWindow::BlockConnect() {
  if (!FCurrentBlock || !TDiagram::CheckConnectionSeqNos(FDiagram->Connections))
    return;
  if (FCurrentBlock->OutputsAllowed <= 0) {
    ShowErrorMessage(QStringLiteral("Cannot connect FROM this type of block"));
    return;
  }
  if (FCurrentBlock->PointInBlock(FMousePoint.x, FMousePoint.y, 1))
    StartConnection(FSnapPoint, FCurrentBlock->SeqNo, NoParentConnection, false);
}

void TfrmDiagramWindow::StartConnection(TIntPoint AFirstPoint, int AStartBlock, int AParentSeqNo, bool AIsChild) {
  FNewConnection = std::make_unique<TConnection>(FSnapPoint, FDiagram->Key, FDiagram->NextConnectionSeqNo(),
                                                 AStartBlock, AParentSeqNo, AFirstPoint.x, AFirstPoint.y, AIsChild);
  FMain.SetFormMode(FrmMode_ConnBlock);
}

void TfrmDiagramWindow::BlockMove() {
  if (!FCurrentBlock)
    return;
  FSavedPos = {FCurrentBlock->X, FCurrentBlock->Y};
  FMain.SetFormMode(FrmMode_Move);
  const TIntPoint before{FCurrentBlock->X, FCurrentBlock->Y};
  FCurrentBlock->SnapToGrid();
  if (BloxOptions().SnapToGridOn) {
    const TIntPoint offset{FCurrentBlock->X - before.x, FCurrentBlock->Y - before.y};
    FCurrentBlock->X = before.x;
    FCurrentBlock->Y = before.y;
    FDiagram->MoveBlockAndConnection(*FCurrentBlock, offset, 1);
  }
}

void TfrmDiagramWindow::BlockDelete() {
  if (!FCurrentBlock)
    return;
  if (ConfirmYesNo(QStringLiteral("Are you sure you want to delete this block?")))
    DeleteCurrentBlock();
}

void TfrmDiagramWindow::BlockCopy() {
  try {
    if (!FCurrentBlock)
      return;
    QString text;
    FCurrentBlock->WriteParametersAsText(text);
    QGuiApplication::clipboard()->setText(text);
    FMain.SetFormMode(FrmMode_Norm);
    if (QAction *paste = puClickEmpty->findChild<QAction *>(QStringLiteral("Paste1")))
      paste->setEnabled(true);
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in Copy1Click : ") + MessageOf(e));
  }
}

void TfrmDiagramWindow::LabelToggle() {
  if (!FCurrentBlock)
    return;
  FCurrentBlock->ShowLabel = !FCurrentBlock->ShowLabel;
  Redraw();
}

void TfrmDiagramWindow::LineInsertNode() {
  if (!FCurrentConnection || FCurrentSegment < 0)
    return;
  if (!FCurrentConnection->InsertNode(FSnapPoint.x, FSnapPoint.y, FCurrentSegment)) {
    FCurrentNode = nullptr;
    return;
  }
  FCurrentNode = nullptr;
  for (const auto &p : *FCurrentConnection->Points)
    if (p->X == FSnapPoint.x && p->Y == FSnapPoint.y)
      FCurrentNode = p.get();
  if (FCurrentNode)
    FCurrentNode->Marked = true;
  Redraw();
}

void TfrmDiagramWindow::LineConnect() {
  LineInsertNode();
  if (FCurrentNode)
    NodeConnect();
}

void TfrmDiagramWindow::NodeRemove() {
  if (!FCurrentConnection || !FCurrentNode)
    return;
  for (int child : FCurrentNode->Children)
    if (child != NoChildConnection) {
      ShowErrorMessage(QStringLiteral("Cannot remove node when there are child connections "));
      return;
    }
  FCurrentConnection->DeleteNode(FCurrentNode->Index);
  FCurrentNode = nullptr;
  Redraw();
}

void TfrmDiagramWindow::NodeConnect() {
  if (!FCurrentConnection || !FCurrentNode)
    return;
  int slot = -1;
  for (int i = 0; i < MaxChildrenPerPoint && slot < 0; ++i)
    if (FCurrentNode->Children[size_t(i)] == NoChildConnection)
      slot = i;
  if (slot < 0) {
    ShowInfoMessage(QStringLiteral("Cannot connect more than %1 children to parent node").arg(MaxChildrenPerPoint));
    return;
  }
  StartConnection({FCurrentNode->X, FCurrentNode->Y}, FCurrentConnection->StartBlock, FCurrentConnection->SeqNo, true);
  FCurrentNode->Children[size_t(slot)] = FNewConnection->SeqNo;
  ++FCurrentConnection->ChildCount;
}

void TfrmDiagramWindow::CancelConnection() {
  FMain.SetFormMode(FrmMode_Norm);
  FNewConnection.reset();
  Redraw();
}

void TfrmDiagramWindow::FinishConnectionAt(TbMain &ABlock) {
  TConnection &c = *FNewConnection;
  FCurrentBlock = &ABlock;
  c.EndBlock = ABlock.SeqNo;
  QString msg;
  bool abandon = false;
  if (!ABlock.onBlockConnection(FMousePoint.x, FMousePoint.y, msg, abandon, 2)) {
    if (abandon) {
      ShowErrorMessage(msg);
      CancelConnection();
    } else {
      MessageBeep();
    }
    return;
  }
  if (!c.ConnectionOK(-1, ABlock, msg, abandon)) {
    ShowErrorMessage(msg);
    if (abandon)
      CancelConnection();
    return;
  }
  c.AddPoint(FSnapPoint.x, FSnapPoint.y);
  if (!ABlock.AssignConnection(c.StartBlock)) {
    CancelConnection();
    return;
  }
  TbMain *start = nullptr;
  if (!FDiagram->GetBlockFromSeqNo(start, c.StartBlock) || !start) {
    ShowErrorMessage(QStringLiteral("Serious logic error in ConnBlock section of FormClick : "));
    CancelConnection();
    return;
  }
  if (!start->AssignOutput(msg, c.IsChild)) {
    ShowErrorMessage(msg);
    CancelConnection();
    return;
  }
  const int n = c.Points->Count();
  if (n >= 2) {
    ABlock.SnapToConnectionArea(*c.Points->GetPoint(n - 1), *c.Points->GetPoint(n - 2));
    if (!c.IsChild)
      start->SnapToConnectionArea(*c.Points->GetPoint(0), *c.Points->GetPoint(1));
  }
  FDiagram->Connections.Insert(std::move(FNewConnection));
  TDiagram::CheckConnectionSeqNos(FDiagram->Connections);
  FMain.SetFormMode(FrmMode_Norm);
  Redraw();
}

// --- Mouse ---

void TfrmDiagramWindow::mousePressEvent(QMouseEvent *AEvent) {
  setFocus(Qt::MouseFocusReason);
  FMain.SetActiveWindow(this);
  const QPoint p = AEvent->position().toPoint();
  FMousePoint = WindowToModel({p.x(), p.y()}, Origin(), FZoom);
  FSnapPoint = BloxOptions().SnapToGridOn ? TIntPoint{SnapCoordinate(FMousePoint.x, BloxOptions().GridSpacingX),
                                                       SnapCoordinate(FMousePoint.y, BloxOptions().GridSpacingY)}
                                          : FMousePoint;
  // A move follows from where the button went down.
  FPrevSnapPoint = FSnapPoint;
  FLastMouse = p;
  FormMouseDown(AEvent->button(), p);
}

void TfrmDiagramWindow::mouseMoveEvent(QMouseEvent *AEvent) {
  if (FAreaDrag) {
    FAreaEnd = AEvent->position().toPoint();
    viewport()->update();
  }
  FormMouseMove(AEvent->position().toPoint());
}

void TfrmDiagramWindow::mouseReleaseEvent(QMouseEvent *AEvent) {
  const bool afterDouble = FSwallowRelease;
  FSwallowRelease = false;
  if (AEvent->button() == Qt::LeftButton && !afterDouble)
    FormClick();
  FormMouseUp(AEvent->button());
  if (AEvent->button() == Qt::RightButton && FPopup && FMain.FormMode() != FrmMode_Pan)
    ShowPopup(FPopup);
  if (FAreaDrag && AEvent->button() == Qt::LeftButton)
    CopyDraggedArea();
}

void TfrmDiagramWindow::CopyDraggedArea() {
  FAreaDrag = false;
  const QRect dragged = QRect(FAreaStart, FAreaEnd).normalized();
  Redraw();
  // A click on empty canvas is no area.
  if (dragged.width() < MinimumAreaDrag || dragged.height() < MinimumAreaDrag || !FDiagram)
    return;
  // The corners are the press and release points: the area spans the distance between them.
  const TIntPoint from = WindowToModel({dragged.left(), dragged.top()}, Origin(), FZoom);
  const TIntPoint to = WindowToModel({dragged.right(), dragged.bottom()}, Origin(), FZoom);
  try {
    CopySelectedArea(*FDiagram, QRect(from.x, from.y, to.x - from.x, to.y - from.y), this);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

// The second press of a double click: the double click, then the press it swallows. The focus
// stays where the double click put it (the edit box of a block it began to edit).
void TfrmDiagramWindow::mouseDoubleClickEvent(QMouseEvent *AEvent) {
  FormDblClick();
  FSwallowRelease = true;
  FormMouseDown(AEvent->button(), AEvent->position().toPoint());
}

void TfrmDiagramWindow::FormMouseDown(Qt::MouseButton AButton, QPoint AWindowPoint) {
  DiagramTrace(QStringLiteral("TfrmDiagramWindow.FormMouseDown"));
  DiagramTrace(QStringLiteral(" FormMode (In) : %1").arg(FMain.FormMode()));
  if (FSwallow) {
    FSwallow = false;
    return;
  }
  FPopup = nullptr;
  FLeftButton = AButton == Qt::LeftButton;
  ClearSelection();
  Redraw();
  if (FLeftButton && FPopupFlag) {
    FPopupFlag = false;
    return;
  }
  const int mode = FMain.FormMode();
  if (FLeftButton && mode == FrmMode_Pan) {
    FPanAnchor = AWindowPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->setCursor(GraphCursor(crGraphHandClosed));
    return;
  }
  if (ViewOnly())
    return;
  const bool right = AButton == Qt::RightButton;
  bool handled = false;
  const int mx = FMousePoint.x, my = FMousePoint.y;
  if (mode == FrmMode_Norm || mode == FrmMode_Conn) {
    FPopup = puClickEmpty;
    TConnection *hit = nullptr;
    for (const auto &c : FDiagram->Connections) {
      TConnPoint *point = nullptr;
      if (c->FindPointNear(mx, my, point)) {
        if (right) {
          FPopup = puClickConnectionNode;
          FCurrentNode = point;
          if (QAction *remove = puClickConnectionNode->findChild<QAction *>(QStringLiteral("RemoveNode1")))
            remove->setVisible(point != c->FirstPoint() && point != c->LastPoint());
          handled = true;
          hit = c.get();
          break;
        }
        if (mode == FrmMode_Norm) {
          const bool first = point == c->FirstPoint(), last = point == c->LastPoint();
          if (!first && !last) {
            point->Marked = true;
            FSavedPos = {point->X, point->Y};
            FCurrentNode = point;
            FMain.SetFormMode(FrmMode_MoveConn);
            handled = true;
            hit = c.get();
            break;
          }
          if (last || !c->IsChild) {
            handled = true;
            hit = c.get();
            break;
          }
        }
        continue;
      }
      int segment = -1;
      if (c->FindSegmentNear(mx, my, segment)) {
        handled = true;
        FCurrentSegment = segment;
        if (right)
          FPopup = puClickConnectionLine;
        c->MarkAllPoints();
        hit = c.get();
        break;
      }
    }
    FCurrentConnection = hit;
  }
  if (!handled && FMain.BaseMode() != FrmMode_Edit && (mode == FrmMode_Norm || mode == FrmMode_Conn)) {
    for (const auto &b : FDiagram->Blocks) {
      if (!b->PointInBlock(mx, my, 0))
        continue;
      FCurrentBlock = b.get();
      handled = true;
      SelectCurrentBlock();
      if (right || FPopupFlag) {
        if (QAction *label = puClickBlock->findChild<QAction *>(QStringLiteral("HideLabel1")))
          label->setText(b->ShowLabel ? QStringLiteral("&Hide Label") : QStringLiteral("&Show Label"));
        if (QAction *connect = puClickBlock->findChild<QAction *>(QStringLiteral("Connect1")))
          connect->setEnabled(b->OutputsAllowed > 0 && !ViewOnly());
        FPopup = puClickBlock;
      } else if (FLeftButton && mode == FrmMode_Norm) {
        FSavedPos = {b->X, b->Y};
        DiagramTrace(QStringLiteral(" FrmMode_Move"));
        FMain.SetFormMode(FrmMode_Move);
        if (BloxOptions().SnapToGridOn) {
          TIntPoint offset;
          b->GetSnapOffset(offset);
          if (offset.x != 0 || offset.y != 0)
            FDiagram->MoveBlockAndConnection(*b, offset, 1);
        }
      }
      break;
    }
    if (!handled)
      for (const auto &b : FDiagram->Blocks) {
        if (!b->PointOnLabel(mx, my))
          continue;
        FCurrentBlock = b.get();
        SelectCurrentBlock();
        if (right || FPopupFlag) {
          FPopup = puClickLabel;
        } else if (FLeftButton) {
          FSavedPos = {b->LabelX, b->LabelY};
          FMain.SetFormMode(FrmMode_MoveLabel);
        }
        break;
      }
  }
  // A left press on empty canvas starts dragging out an area to copy as a picture.
  if (FLeftButton && !handled && FMain.FormMode() == FrmMode_Norm && !FPopupFlag) {
    FAreaDrag = true;
    FAreaStart = FAreaEnd = AWindowPoint;
  }
  FPopupFlag = false;
  DiagramTrace(QStringLiteral(" FormMode (Out): %1").arg(FMain.FormMode()));
}

void TfrmDiagramWindow::HoverTest() {
  viewport()->setCursor(Qt::CrossCursor);
  for (const auto &c : FDiagram->Connections) {
    TConnPoint *point = nullptr;
    if (c->FindPointNear(FMousePoint.x, FMousePoint.y, point)) {
      viewport()->setCursor(Qt::IBeamCursor);
      FCurrentNode = point;
      FHover = QStringLiteral("  Connection SeqNo = %1").arg(c->SeqNo);
      return;
    }
    int segment = -1;
    if (c->FindSegmentNear(FMousePoint.x, FMousePoint.y, segment)) {
      viewport()->setCursor(Qt::ArrowCursor);
      FHover = QStringLiteral("  Connection SeqNo = %1").arg(c->SeqNo);
      return;
    }
  }
  for (const auto &b : FDiagram->Blocks)
    if (b->PointInBlock(FMousePoint.x, FMousePoint.y, 0) || b->PointOnLabel(FMousePoint.x, FMousePoint.y)) {
      viewport()->setCursor(GraphCursor(crGraphMove));
      FHover = QStringLiteral("  Block SeqNo = %1").arg(b->SeqNo);
      return;
    }
}

void TfrmDiagramWindow::AutoScroll(int AX, int AY, int AW, int AH) {
  // Only a desktop that lets a program move the pointer gets it moved back by half a step.
  const bool movesPointer = QGuiApplication::platformName() == QLatin1String("xcb");
  const auto jump = [&](int ADX, int ADY) {
    if (movesPointer)
      QCursor::setPos(QCursor::pos() + QPoint(ADX, ADY));
  };
  QScrollBar *h = horizontalScrollBar();
  QScrollBar *v = verticalScrollBar();
  if (AX + AW >= viewport()->width()) {
    FDiagram->ComputeExtent();
    h->setMaximum(h->maximum() + AutoScrollStep);
    h->setValue(h->value() + AutoScrollStep);
    jump(-AutoScrollCursorJump, 0);
  }
  if (AY + AH >= viewport()->height()) {
    FDiagram->ComputeExtent();
    v->setMaximum(v->maximum() + AutoScrollStep);
    v->setValue(v->value() + AutoScrollStep);
    jump(0, -AutoScrollCursorJump);
  }
  if (AX - AW <= 0 && h->value() != 0) {
    FDiagram->ComputeExtent();
    h->setValue(h->value() - AutoScrollStep);
    h->setMaximum(std::max(0, h->maximum() - AutoScrollStep));
    jump(AutoScrollCursorJump, 0);
  }
  if (AY - AH <= 0 && v->value() != 0) {
    FDiagram->ComputeExtent();
    v->setValue(v->value() - AutoScrollStep);
    v->setMaximum(std::max(0, v->maximum() - AutoScrollStep));
    jump(0, AutoScrollCursorJump);
  }
}

void TfrmDiagramWindow::FormMouseMove(QPoint AWindowPoint) {
  try {
    FPopupFlag = false;
    if (AWindowPoint == FLastMouse)
      return;
    FLastMouse = AWindowPoint;
    FMousePoint = WindowToModel({AWindowPoint.x(), AWindowPoint.y()}, Origin(), FZoom);
    FSnapPoint = BloxOptions().SnapToGridOn ? TIntPoint{SnapCoordinate(FMousePoint.x, BloxOptions().GridSpacingX),
                                                         SnapCoordinate(FMousePoint.y, BloxOptions().GridSpacingY)}
                                            : FMousePoint;
    QString status = QStringLiteral("x") + Padded(FMousePoint.x) + QStringLiteral(", y") + Padded(FMousePoint.y) +
                     QStringLiteral("  ") + FMain.GetFormModeText();
    const int x = AWindowPoint.x(), y = AWindowPoint.y();
    const TIntPoint delta{FSnapPoint.x - FPrevSnapPoint.x, FSnapPoint.y - FPrevSnapPoint.y};
    FHover.clear();
    switch (FMain.FormMode()) {
    case FrmMode_Add:
      if (FNewBlock) {
        AutoScroll(x, y, Rounded(FNewBlock->Width * FZoom), Rounded(FNewBlock->Height * FZoom));
        FNewBlock->X = FSnapPoint.x - FNewBlock->Width / 2;
        FNewBlock->Y = FSnapPoint.y - FNewBlock->Height / 2;
        Redraw();
      }
      break;
    case FrmMode_ConnBlock:
      HoverTest();
      AutoScroll(x, y, ConnectionDragArea, ConnectionDragArea);
      if (FNewConnection && FNewConnection->CursorPoint) {
        FNewConnection->CursorPoint->X = FSnapPoint.x;
        FNewConnection->CursorPoint->Y = FSnapPoint.y;
      }
      Redraw();
      break;
    case FrmMode_Move:
      if ((x < 0 && Origin().x < 1) || (y < 0 && Origin().y <= 0))
        return;
      if (FCurrentBlock) {
        AutoScroll(x, y, Rounded(FCurrentBlock->Width * FZoom), Rounded(FCurrentBlock->Height * FZoom));
        FDiagram->MoveBlockAndConnection(*FCurrentBlock, delta, 1);
      }
      Redraw();
      break;
    case FrmMode_MoveLabel:
      if (FCurrentBlock) {
        FCurrentBlock->LabelX += delta.x;
        FCurrentBlock->LabelY += delta.y;
        AutoScroll(x, y, Rounded(TBlockLabelEditor::BaseWidth * FZoom), Rounded(TBlockLabelEditor::BaseHeight * FZoom));
      }
      Redraw();
      break;
    case FrmMode_MoveConn:
      if (x < 1 || y < 1)
        return;
      AutoScroll(x, y, ConnectionDragArea, ConnectionDragArea);
      if (FCurrentNode) {
        FCurrentNode->X = FSnapPoint.x;
        FCurrentNode->Y = FSnapPoint.y;
        MoveNodeChildren();
      }
      Redraw();
      break;
    case FrmMode_Pan:
      if (FLeftButton)
        SetScrollPositions(FPanAnchor.x() - x, FPanAnchor.y() - y);
      break;
    default:
      HoverTest();
      status += FHover;
      break;
    }
    FMain.ShowStatus(status);
    FPrevSnapPoint = FSnapPoint;
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Error in FormMouseMove : ") + MessageOf(e));
  }
}

void TfrmDiagramWindow::FormMouseUp(Qt::MouseButton AButton) {
  DiagramTrace(QStringLiteral("TfrmDiagramWindow.FormMouseUp"));
  DiagramTrace(QStringLiteral(" FormMode (In) : %1").arg(FMain.FormMode()));
  FLeftButton = false;
  if (FMain.FormMode() == FrmMode_Move)
    FMain.SetFormMode(FrmMode_Norm);
  if (FMain.FormMode() == FrmMode_Pan)
    viewport()->setCursor(GraphCursor(crGraphHandOpen));
  DiagramTrace(QStringLiteral(" FormMode (Out): %1").arg(FMain.FormMode()));
}

void TfrmDiagramWindow::FormClick() {
  switch (FMain.FormMode()) {
  case FrmMode_Add:
    if (FNewBlock) {
      FNewBlock->SeqNo = FDiagram->NextBlockSeqNo();
      FCurrentBlock = FDiagram->Blocks.Insert(std::move(FNewBlock));
      FMain.SetFormMode(FrmMode_Edit);
      Redraw();
    }
    break;
  case FrmMode_ConnBlock:
    try {
      if (!FNewConnection)
        break;
      TbMain *hit = nullptr;
      for (const auto &b : FDiagram->Blocks)
        if (b->PointInBlock(FMousePoint.x, FMousePoint.y, 0)) {
          hit = b.get();
          break;
        }
      if (!hit) {
        if (FNewConnection->NumSection() < MaxDrawnSections)
          FNewConnection->AddPoint(FSnapPoint.x, FSnapPoint.y);
        else
          ShowInfoMessage(QStringLiteral("The maximum number of sections has now been reached. Please connect to a block."));
        Redraw();
        break;
      }
      FinishConnectionAt(*hit);
    } catch (const std::exception &e) {
      ShowErrorMessage(QStringLiteral("Exception raised in ConnBlock section of FormClick : ") + MessageOf(e));
      CancelConnection();
    }
    break;
  case FrmMode_Edit:
    if (FCurrentBlock && FCurrentBlock->DisableEditMode(2) != 0)
      FMain.SetFormMode(FrmMode_Norm);
    Redraw();
    break;
  case FrmMode_MoveLabel:
  case FrmMode_MoveConn:
    FMain.SetFormMode(FrmMode_Norm);
    break;
  case FrmMode_Conn: {
    for (const auto &c : FDiagram->Connections) {
      TConnPoint *point = nullptr;
      if (c->FindPointNear(FMousePoint.x, FMousePoint.y, point)) {
        FCurrentConnection = c.get();
        FCurrentNode = point;
        NodeConnect();
        return;
      }
      int segment = -1;
      if (c->FindSegmentNear(FMousePoint.x, FMousePoint.y, segment)) {
        FCurrentConnection = c.get();
        FCurrentSegment = segment;
        LineConnect();
        return;
      }
    }
    for (const auto &b : FDiagram->Blocks)
      if (b->PointInBlock(FMousePoint.x, FMousePoint.y, 1)) {
        FCurrentBlock = b.get();
        BlockConnect();
        return;
      }
    break;
  }
  default:
    break;
  }
}

void TfrmDiagramWindow::FormDblClick() {
  DiagramTrace(QStringLiteral("TfrmDiagramWindow.FormDblClick"));
  DiagramTrace(QStringLiteral(" FormMode (In) : %1").arg(FMain.FormMode()));
  if (FMain.FormMode() == FrmMode_Norm) {
    TbMain *hit = nullptr;
    for (const auto &b : FDiagram->Blocks)
      if (b->PointInBlock(FMousePoint.x, FMousePoint.y, 0) || b->PointOnLabel(FMousePoint.x, FMousePoint.y)) {
        hit = b.get();
        break;
      }
    if (hit) {
      FCurrentBlock = hit;
      if (!ViewOnly()) {
        SelectCurrentBlock();
        FMain.SetFormMode(FrmMode_Edit);
      }
    } else if (!ViewOnly()) {
      FMain.SimulationProperties();
    }
  }
  DiagramTrace(QStringLiteral(" FormMode (Out): %1").arg(FMain.FormMode()));
  FSwallow = true;
}

// --- Keys ---

void TfrmDiagramWindow::FormKeyPress(int AKey) {
  if (AKey != Qt::Key_Escape) {
    ClearSelection();
    return;
  }
  switch (FMain.FormMode()) {
  case FrmMode_ConnBlock:
    if (FNewConnection) {
      // A child being drawn gives its slot back to its node.
      FDiagram->RemoveChildFromParent(*FNewConnection);
      FNewConnection.reset();
    }
    break;
  case FrmMode_Add:
    FNewBlock.reset();
    FCurrentBlock = nullptr;
    break;
  case FrmMode_Edit:
    if (FCurrentBlock)
      FCurrentBlock->DisableEditMode(1);
    ClearSelection();
    FMain.SetFormMode(FrmMode_Norm);
    Redraw();
    return;
  case FrmMode_Move:
    if (FCurrentBlock)
      FDiagram->MoveBlockAndConnection(*FCurrentBlock, {FSavedPos.x - FCurrentBlock->X, FSavedPos.y - FCurrentBlock->Y}, 1);
    break;
  case FrmMode_MoveLabel:
    if (FCurrentBlock) {
      FCurrentBlock->LabelX = FSavedPos.x;
      FCurrentBlock->LabelY = FSavedPos.y;
    }
    break;
  case FrmMode_MoveConn:
    if (FCurrentNode) {
      FCurrentNode->X = FSavedPos.x;
      FCurrentNode->Y = FSavedPos.y;
      MoveNodeChildren();
    }
    break;
  case FrmMode_Conn:
    FMain.ToggleConnectionMode();
    ClearSelection();
    return;
  default:
    ClearSelection();
    return;
  }
  FMain.SetFormMode(FrmMode_Norm);
  Redraw();
  ClearSelection();
}

void TfrmDiagramWindow::ScrollStep(Qt::Orientation AOrientation, int ASteps) {
  QScrollBar *bar = AOrientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
  if (bar->maximum() <= 0)
    return;
  bar->setValue(bar->value() + ASteps * bar->singleStep());
  Redraw();
}

bool TfrmDiagramWindow::FormKeyDown(int AKey, Qt::KeyboardModifiers AShift) {
  if (FMain.FormMode() != FrmMode_Norm)
    return false;
  const bool ctrl = AShift & Qt::ControlModifier, shift = AShift & Qt::ShiftModifier;
  switch (AKey) {
  case Qt::Key_F5:
    Redraw();
    return true;
  case Qt::Key_Up:
    if (ctrl)
      verticalScrollBar()->setValue(0);
    else
      ScrollStep(Qt::Vertical, -1);
    return true;
  case Qt::Key_Down:
    if (ctrl)
      verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    else
      ScrollStep(Qt::Vertical, 1);
    return true;
  case Qt::Key_Left:
    if (ctrl)
      horizontalScrollBar()->setValue(0);
    else
      ScrollStep(Qt::Horizontal, -1);
    return true;
  case Qt::Key_Right:
    if (ctrl)
      horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
    else
      ScrollStep(Qt::Horizontal, 1);
    return true;
  case Qt::Key_PageUp:
    if (ctrl)
      ZoomIn();
    else if (shift)
      ScrollStep(Qt::Horizontal, -1);
    else
      ScrollStep(Qt::Vertical, -PageSteps);
    return true;
  case Qt::Key_PageDown:
    if (ctrl)
      ZoomOut();
    else if (shift)
      ScrollStep(Qt::Horizontal, 1);
    else
      ScrollStep(Qt::Vertical, PageSteps);
    return true;
  case Qt::Key_Delete:
    DeleteSelection();
    return true;
  default:
    return false;
  }
}

void TfrmDiagramWindow::keyPressEvent(QKeyEvent *AEvent) {
  if (FAreaDrag && AEvent->key() == Qt::Key_Escape) {
    FAreaDrag = false;
    Redraw();
    return;
  }
  if (FormKeyDown(AEvent->key(), AEvent->modifiers()))
    return;
  if (AEvent->key() == Qt::Key_Escape || !AEvent->text().isEmpty())
    FormKeyPress(AEvent->key() == Qt::Key_Escape ? Qt::Key_Escape : 0);
  else
    QAbstractScrollArea::keyPressEvent(AEvent);
}

void TfrmDiagramWindow::keyReleaseEvent(QKeyEvent *AEvent) {
  if (FMain.FormMode() == FrmMode_Norm && (AEvent->modifiers() & Qt::ControlModifier)) {
    if (AEvent->key() == Qt::Key_Home) {
      SetScrollPositions(0, 0);
      Redraw();
      return;
    }
    if (AEvent->key() == Qt::Key_End) {
      SetScrollPositions(horizontalScrollBar()->maximum(), verticalScrollBar()->maximum());
      Redraw();
      return;
    }
  }
  QAbstractScrollArea::keyReleaseEvent(AEvent);
}

void TfrmDiagramWindow::wheelEvent(QWheelEvent *AEvent) {
  if (FMain.FormMode() != FrmMode_Norm)
    return;
  const bool up = AEvent->angleDelta().y() > 0;
  if (AEvent->modifiers() & Qt::ControlModifier)
    up ? ZoomIn() : ZoomOut();
  else if (AEvent->modifiers() & Qt::ShiftModifier)
    ScrollStep(Qt::Horizontal, up ? -1 : 1);
  else
    ScrollStep(Qt::Vertical, up ? -1 : 1);
}

bool TfrmDiagramWindow::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Escape) {
    FormKeyPress(Qt::Key_Escape);
    return true;
  }
  return QAbstractScrollArea::eventFilter(AWatched, AEvent);
}

void TfrmDiagramWindow::focusInEvent(QFocusEvent *AEvent) {
  FMain.SetActiveWindow(this);
  QAbstractScrollArea::focusInEvent(AEvent);
}

// --- Saving and closing ---

bool TfrmDiagramWindow::WriteModelFile(const QString &AFileName) {
  if (!FDiagram->WriteToModelFile(AFileName))
    return false;
  FSaved = true;
  setWindowTitle(AFileName);
  if (UserOptions())
    UserOptions()->SetSavePath(AFileName);
  return true;
}

void TfrmDiagramWindow::SaveDiagram() {
  if (SocketMode()) {
    TClientForm *client = FMain.Client();
    if (FDiagram->WriteDataToBloxCollection() && client && client->SendModelToServer())
      FSaved = true;
    return;
  }
  if (!FDiagram->FileName.isEmpty()) {
    if (FDiagram->WriteToModelFile(FDiagram->FileName))
      FSaved = true;
    return;
  }
  const QString file = SaveFileNameChooser()(this, UserOptions() ? UserOptions()->SavePath : QString());
  if (!file.isEmpty())
    WriteModelFile(file);
}

void TfrmDiagramWindow::SaveDiagramAs() {
  const QString file = SaveFileNameChooser()(this, UserOptions() ? UserOptions()->SavePath : QString());
  if (!file.isEmpty())
    WriteModelFile(file);
}

bool TfrmDiagramWindow::CloseWindow() {
  try {
    if (!FDiagram || (FSaved && !FDiagram->ConnectionsChanged())) {
      if (FMain.Client())
        FMain.Client()->Terminate();
      return true;
    }
    if (ViewOnly())
      return true;
    const TMessageButton answer =
        MessageDialog(TMessageKind::Confirmation, QStringLiteral("Do you wish to save changes?"), mbYes | mbNo | mbCancel,
                      mbNone, QStringLiteral("Confirm"));
    if (answer == mbYes) {
      SaveDiagram();
      if (SocketMode()) {
        Tim_Close->start();
        return false;
      }
      // Stand-alone, a saved model closes now; a save that failed keeps the window.
      return FSaved;
    }
    if (answer == mbNo) {
      FSaved = true;
      return true;
    }
    return false;
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in TfrmDiagramWindow.CloseWindow : ") + MessageOf(e));
    return true;
  }
}

void TfrmDiagramWindow::TimClose() {
  TClientForm *client = FMain.Client();
  if (!client)
    return;
  const TSocketState state = client->Exchange().State();
  if (state == ssWaitingForCommand) {
    FSaved = true;
    if (QWidget *frame = parentWidget())
      frame->close();
    else
      close();
  } else if (state == ssSendingModel) {
    Tim_Close->start();
  }
}

void TfrmDiagramWindow::closeEvent(QCloseEvent *AEvent) {
  if (FClosed) {
    AEvent->accept();
    return;
  }
  if (!CloseWindow()) {
    AEvent->ignore();
    return;
  }
  AEvent->accept();
  FClosed = true;
  FMain.DiagramWindowClosed(this);
}
