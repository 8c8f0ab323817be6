#include "diagram/ZoomWin.h"

#include "components/foundation/ColourConversions.h"
#include "components/foundation/QelColourDialog.h"
#include "diagram/DiagramView.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "network/DrawingWalks.h"
#include "network/Network.h"
#include "network/NetworkKey.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int ZoomWinRound(double value) { return int(std::nearbyint(value)); }

// Below this size in either direction the box is hard to find, and the menu offers to show it.
constexpr int SmallViewportBox = 15;
constexpr QSize OverviewDefaultSize(280, 200);

} // namespace

TZoomWin::TZoomWin(TNetDiagWin &owner)
    : QWidget(&owner, Qt::Tool | Qt::WindowStaysOnTopHint), FOwner(owner), FHighlightTimer(new QTimer(this)),
      FPopupMenu(new QMenu(this)) {
  setObjectName(QStringLiteral("ZoomWin%1").arg(owner.WindowIndex()));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setWindowTitle(QStringLiteral("Network Overview"));
  setMinimumSize(150, 150);
  // Wide enough for the window manager to show the whole title beside its buttons.
  resize(OverviewDefaultSize);
  FHighlightTimer->setInterval(250);
  connect(FHighlightTimer, &QTimer::timeout, this, [this] { Tim_HighlightViewPortTimer(); });
  FPopupMenu->setObjectName(QStringLiteral("PopupMenu1"));
  QAction *colour = FPopupMenu->addAction(QStringLiteral("Viewport &Colour..."));
  colour->setObjectName(QStringLiteral("miChangeColour"));
  connect(colour, &QAction::triggered, this, [this] {
    TQelColourDialog dialog;
    dialog.SetColour(ProgramSettings.ZoomBoxColour);
    if (!dialog.Execute())
      return;
    ProgramSettings.ZoomBoxColour = dialog.Colour();
    for (TZoomWin *overview : FOwner.parentWidget()->findChildren<TZoomWin *>())
      overview->update();
  });
  QMenu *cursor = FPopupMenu->addMenu(QStringLiteral("Viewport Cursor"));
  cursor->menuAction()->setObjectName(QStringLiteral("miCursor"));
  auto *group = new QActionGroup(cursor);
  for (const auto &[name, caption, arrow] :
       {std::tuple{"miCursorArrow", "Arrow", true}, std::tuple{"miCursorHand", "Hand", false}}) {
    QAction *item = cursor->addAction(QLatin1String(caption));
    item->setObjectName(QLatin1String(name));
    item->setCheckable(true);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, a = arrow] { a ? miCursorArrowClick() : miCursorHandClick(); });
  }
  connect(cursor, &QMenu::aboutToShow, this, [this] {
    findChild<QAction *>(QStringLiteral("miCursorArrow"))->setChecked(ProgramSettings.ZoomBoxCursorIsArrow);
    findChild<QAction *>(QStringLiteral("miCursorHand"))->setChecked(!ProgramSettings.ZoomBoxCursorIsArrow);
  });
  FPopupMenu->addSeparator();
  QAction *locate = FPopupMenu->addAction(QStringLiteral("&Locate Viewport"));
  locate->setObjectName(QStringLiteral("miLocateViewport"));
  connect(locate, &QAction::triggered, this, [this] { miLocateViewportClick(); });
  setMouseTracking(true);
  Place();
  ComputeScale();
  UpdateViewportBox();
}

TZoomWin::~TZoomWin() = default;

void TZoomWin::Place() {
  const QScreen *screen = FOwner.screen() ? FOwner.screen() : QGuiApplication::primaryScreen();
  const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const int slot = FOwner.WindowIndex();
  setGeometry(OverviewWindowPlacement(MainWindowState.OverviewRects[size_t(slot - 1)], FOwner.geometry(), size(),
                                      desktop));
}

void TZoomWin::ComputeScale() {
  const QPoint extent = FOwner.Network()->Extent;
  const double ex = extent.x() + TDiagramView::ExtentMargin;
  const double ey = extent.y() + TDiagramView::ExtentMargin;
  FScale = std::min(width() / ex, height() / ey);
}

void TZoomWin::UpdateViewportBox() {
  if (FDragging)
    return;
  const QPoint origin = FOwner.ScrollOrigin();
  const QSize client = FOwner.ClientSize();
  const double zoom = FOwner.Zoom();
  FBox = QRect(ZoomWinRound(origin.x() * FScale), ZoomWinRound(origin.y() * FScale),
               ZoomWinRound(client.width() * FScale / zoom), ZoomWinRound(client.height() * FScale / zoom));
}

QColor TZoomWin::BackgroundColour() const {
  return ColourToQColor(FOwner.Mode() == TNetDiagWin::ModePick ? ProgramSettings.NetworkBgColourSelect
                                                               : ProgramSettings.WindowColour);
}

void TZoomWin::FormPaint() {
  if (FImage.size() != size())
    FImage = QImage(size(), QImage::Format_RGB32);
  FImage.fill(BackgroundColour());
  UpdateViewportBox();
  TNetwork &network = *FOwner.Network();
  if (network.Loaded && network.DrawRecords && network.ViewingOptions) {
    QPainter canvas(&FImage);
    const TNetworkDrawing drawing{*network.DrawRecords, *network.ViewingOptions, network.VoltageLevelKey.get()};
    DrawNetwork(drawing, canvas, FOwner.Headers(), QPoint(0, 0), FScale, FOwner.ProtLinks());
  }
  update();
}

void TZoomWin::XorFrame(const QRect &rect) {
  if (FImage.isNull())
    return;
  QPainter canvas(&FImage);
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  canvas.setPen(QPen(Qt::white, 1, Qt::DotLine));
  canvas.setBrush(Qt::NoBrush);
  canvas.drawRect(rect);
  canvas.end();
  update();
}

// Small devices flash on the element they belong to, unless that element is marked (bit value
// 32); the parents' own highlight is given back afterwards.
void TZoomWin::DrawFlashOnOverview(THeaderCollection &headers) {
  TNetwork &network = *FOwner.Network();
  if (!network.Loaded || !network.DrawRecords || !network.ViewingOptions || FImage.isNull())
    return;
  std::vector<std::pair<TElementHeaderRec *, uint8_t>> lent;
  for (int32_t kind : {tcProtectionDevice, tcSwitch, tcTapChanger}) {
    const int first = headers.IndexOfFirstTypeCode(kind);
    for (int i = first; i >= 0 && i < headers.Count() && headers.GetItem(i)->Typecode == kind; ++i) {
      const TElementHeaderRec &device = *headers.GetItem(i);
      const TDrawElementRec *rec = network.DrawRecords->FindElement(kind, device.SeqNo);
      TElementHeaderRec *parent = rec ? headers.FindElement(rec->ParentTypecode, rec->ParentSeqNo) : nullptr;
      if (!(device.DisplayFlags & dfFlashElement) || !parent || (parent->DisplayFlags & dfMarker))
        continue;
      lent.emplace_back(parent, parent->DisplayFlags);
      parent->DisplayFlags |= dfFlashElement;
    }
  }
  {
    QPainter canvas(&FImage);
    canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const TNetworkDrawing drawing{*network.DrawRecords, *network.ViewingOptions, network.VoltageLevelKey.get()};
    FlashDrawNetwork(drawing, canvas, headers, QPoint(0, 0), FScale);
  }
  for (auto it = lent.rbegin(); it != lent.rend(); ++it)
    it->first->DisplayFlags = it->second;
  update();
}

// The network, the box in the box colour over the background, and while a slow drag runs
// the outline where the box would go; the highlight of Locate Viewport around the box.
void TZoomWin::paintEvent(QPaintEvent *) {
  if (FImage.size() != size())
    FormPaint();
  QImage shown = FImage;
  QPainter canvas(&shown);
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // Over the background the box shows in its own colour.
  const QRgb background = BackgroundColour().rgb();
  const QRgb boxColour = ColourToQColor(ProgramSettings.ZoomBoxColour).rgb();
  canvas.fillRect(FBox, QColor::fromRgb((boxColour ^ background) & 0xFFFFFF));
  if (FDragging && !FLiveDrag) {
    canvas.setPen(QColor(Qt::white));
    canvas.drawRect(QRect(FOutlinePos, FBox.size()));
  }
  if (FHighlightCount > 0) {
    canvas.setPen(QPen(QColor(0, 0, 255), 3 * FHighlightCount));
    canvas.drawRect(HighlightRect());
  }
  canvas.end();
  QPainter(this).drawImage(0, 0, shown);
}

void TZoomWin::resizeEvent(QResizeEvent *) {
  ComputeScale();
  FormPaint();
}

void TZoomWin::closeEvent(QCloseEvent *event) {
  const QRect r = geometry();
  MainWindowState.OverviewRects[size_t(FOwner.WindowIndex() - 1)] = {r.left(), r.top(), r.left() + r.width(),
                                                                     r.top() + r.height()};
  event->accept();
  FOwner.OverviewClosed(this);
}

void TZoomWin::ScrollOwnerToBox(QPoint boxTopLeft) {
  FOwner.SetScrollOrigin({ZoomWinRound(boxTopLeft.x() / FScale), ZoomWinRound(boxTopLeft.y() / FScale)});
}

void TZoomWin::boxMouseDown(QPoint at) {
  if (!ProgramSettings.ZoomBoxCursorIsArrow)
    setCursor(Qt::ClosedHandCursor);
  FDragging = true;
  FDragStart = at;
  FDragOffset = {};
  FBoxStart = FBox.topLeft();
  FLiveDrag = FOwner.LastPaintMs() <= ProgramSettings.ZoomWinLockedThreshold;
  FOutlinePos = FBoxStart;
  FOwner.HoldRuler(true);
  update();
}

void TZoomWin::boxMouseMove(QPoint at) {
  if (!FDragging)
    return;
  FDragOffset = at - FDragStart;
  if (FLiveDrag) {
    FBox.moveTopLeft(FBoxStart + FDragOffset);
    if (FBox.topLeft() != FBoxStart)
      ScrollOwnerToBox(FBox.topLeft());
    FormPaint();
  } else {
    FOutlinePos = FBoxStart + FDragOffset;
    update();
  }
}

void TZoomWin::boxMouseUp() {
  if (!FDragging)
    return;
  FDragging = false;
  FOwner.HoldRuler(false);
  if (!FLiveDrag)
    ScrollOwnerToBox(FOutlinePos);
  UpdateViewportBox();
  ApplyBoxCursor();
  FormPaint();
}

void TZoomWin::ApplyBoxCursor() { setCursor(ProgramSettings.ZoomBoxCursorIsArrow ? Qt::ArrowCursor : Qt::OpenHandCursor); }

void TZoomWin::ShowMenu(QPoint at, bool offerLocate) {
  findChild<QAction *>(QStringLiteral("miLocateViewport"))->setVisible(offerLocate);
  FPopupMenu->popup(mapToGlobal(at));
}

void TZoomWin::FormMouseDown(QPoint at, Qt::MouseButton button) {
  const bool onBox = FBox.contains(at);
  if (button == Qt::LeftButton && onBox)
    boxMouseDown(at);
  else if (button == Qt::RightButton)
    ShowMenu(at, !onBox && (FBox.width() < SmallViewportBox || FBox.height() < SmallViewportBox));
}

void TZoomWin::FormMouseUp(QPoint at, Qt::MouseButton button) {
  if (button == Qt::LeftButton)
    boxMouseUp();
  else if (button == Qt::MiddleButton)
    FormDblClick(at);
}

// The view centred on the point.
void TZoomWin::FormDblClick(QPoint at) {
  FOwner.SetScrollOrigin({ZoomWinRound((at.x() - FBox.width() / 2.0) / FScale),
                          ZoomWinRound((at.y() - FBox.height() / 2.0) / FScale)});
  FormPaint();
}

QRect TZoomWin::HighlightRect() const {
  const QSize size(FBox.width() * FHighlightCount, FBox.height() * FHighlightCount);
  QRect r(QPoint(), size);
  r.moveCenter(FBox.center());
  return r;
}

void TZoomWin::miLocateViewportClick() {
  FHighlightCount = 3;
  update();
  FHighlightTimer->start();
}

void TZoomWin::Tim_HighlightViewPortTimer() {
  FHighlightTimer->stop();
  if (FHighlightCount <= 0)
    return;
  --FHighlightCount;
  update();
  if (FHighlightCount > 0)
    FHighlightTimer->start();
}

void TZoomWin::miCursorArrowClick() {
  ProgramSettings.ZoomBoxCursorIsArrow = true;
  ApplyBoxCursor();
}

void TZoomWin::miCursorHandClick() {
  ProgramSettings.ZoomBoxCursorIsArrow = false;
  ApplyBoxCursor();
}

void TZoomWin::mousePressEvent(QMouseEvent *event) { FormMouseDown(event->position().toPoint(), event->button()); }

void TZoomWin::mouseMoveEvent(QMouseEvent *event) {
  const QPoint at = event->position().toPoint();
  if (FDragging) {
    boxMouseMove(at);
    return;
  }
  if (FBox.contains(at))
    ApplyBoxCursor();
  else
    unsetCursor();
}

void TZoomWin::mouseReleaseEvent(QMouseEvent *event) { FormMouseUp(event->position().toPoint(), event->button()); }

void TZoomWin::mouseDoubleClickEvent(QMouseEvent *event) { FormDblClick(event->position().toPoint()); }

// The owner zooms about the point of its own client area under the cursor.
void TZoomWin::wheelEvent(QWheelEvent *event) {
  const int delta = event->angleDelta().y();
  if (delta != 0)
    FOwner.FormMouseWheel(delta < 0, FOwner.mapFromGlobal(event->globalPosition().toPoint()), event->modifiers());
  event->accept();
}

void TZoomWin::keyPressEvent(QKeyEvent *event) { FOwner.FormKeyDown(event->key(), event->modifiers()); }

void TZoomWin::keyReleaseEvent(QKeyEvent *event) { FOwner.FormKeyUp(event->key(), event->modifiers()); }
