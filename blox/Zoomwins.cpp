#include "blox/Zoomwins.h"

#include "blox/DiagramWindow.h"
#include "blox/FormMode.h"
#include "blox/MainForm.h"
#include "blox/PelkEdit.h"
#include "blox/UserOptions.h"
#include "blox/model/Connection.h"
#include "blox/model/Diagram.h"
#include "components/FormStatePersist.h"
#include "components/foundation/ColourConversions.h"
#include "components/foundation/QelColourDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

int Rounded(double AValue) { return int(std::nearbyint(AValue)); }

TColor ZoomBoxColour() { return UserOptions() ? UserOptions()->ZwColor : clRed; }

} // namespace

float ZoomWinScale(float AScale, int ABlockCount, int AExtentX, int AExtentY, QSize AClient) {
  if (ABlockCount <= 0 || AExtentX <= 0 || AExtentY <= 0)
    return AScale;
  return float(std::min(double(AClient.width()) / AExtentX, double(AClient.height()) / AExtentY));
}

QRect ZoomWinBox(float AScale, TIntPoint AOrigin, double AZoom, QSize AWindowClient) {
  const float r = float(AScale / AZoom);
  return {Rounded(AOrigin.x * AScale), Rounded(AOrigin.y * AScale), Rounded(AWindowClient.width() * r),
          Rounded(r * AWindowClient.height())};
}

QRect ZoomWinDraggedBox(const QRect &ABox, QPoint ADelta, QSize AClient) {
  QRect box = ABox.translated(ADelta);
  box.moveTo(std::max(0, box.left()), std::max(0, box.top()));
  if (box.left() + box.width() > AClient.width())
    box.moveLeft(AClient.width() - box.width());
  if (box.top() + box.height() > AClient.height())
    box.moveTop(AClient.height() - box.height());
  return box;
}

TZoomWindowPaintingScope::TZoomWindowPaintingScope() { ZoomWindowPainting() = true; }
TZoomWindowPaintingScope::~TZoomWindowPaintingScope() { ZoomWindowPainting() = false; }

// The box of the overview: a filled rectangle without outline that passes its mouse to the
// zoom window.
class TZoomBox : public QWidget {
public:
  explicit TZoomBox(TfrmZoomWin &AOwner) : QWidget(&AOwner), FOwner(AOwner) {
    setObjectName(QStringLiteral("box"));
    setCursor(Qt::ArrowCursor);
  }
  TColor Colour = clRed;

protected:
  // The colour masks what lies beneath (white shows the colour, the diagram's lines stay
  // seen), so the box never hides the part of the diagram it stands for.
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.fillRect(rect(), ColourToQColor(Colour));
  }
  void mousePressEvent(QMouseEvent *AEvent) override { FOwner.boxMouseDown(AEvent->button(), AEvent->position().toPoint()); }
  void mouseMoveEvent(QMouseEvent *AEvent) override { FOwner.boxMouseMove(AEvent->position().toPoint()); }
  void mouseReleaseEvent(QMouseEvent *) override { FOwner.boxMouseUp(); }

private:
  TfrmZoomWin &FOwner;
};

TfrmZoomWin::TfrmZoomWin(TfrmMainForm &AMain)
    : QWidget(&AMain, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      FMain(AMain), FBox(new TZoomBox(*this)), pmZoomwColor(new QMenu(this)) {
  setObjectName(QStringLiteral("frmZoomWin"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Simulation Overview"));
  setMinimumSize(MinimumSide, MinimumSide);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Light));
  setPalette(colours);
  QFont tahoma(QStringLiteral("Tahoma"));
  setFont(tahoma);
  pmZoomwColor->setObjectName(QStringLiteral("pmZoomwColor"));
  QAction *change = pmZoomwColor->addAction(QStringLiteral("Change Colour..."));
  change->setObjectName(QStringLiteral("ChangeColor"));
  connect(change, &QAction::triggered, this, [this] { ChangeColorClick(); });
  FBox->Colour = ZoomBoxColour();
  resize(300, 220);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->Loaded();
  show();
}

TfrmZoomWin::~TfrmZoomWin() = default;

QWidget *TfrmZoomWin::Box() const { return FBox; }

void TfrmZoomWin::SetDiagram(TDiagram *ADiagram) {
  FDiagram = ADiagram;
  ComputeScale();
  update();
}

void TfrmZoomWin::ComputeScale() {
  if (FDragging || !FDiagram)
    return;
  FScale = ZoomWinScale(FScale, FDiagram->Blocks.Count(), FDiagram->ExtentX, FDiagram->ExtentY, size());
}

void TfrmZoomWin::PositionBox() {
  if (FDragging)
    return;
  FBox->Colour = ZoomBoxColour();
  FBox->update();
  const TfrmDiagramWindow *window = FMain.ActiveWindow();
  if (!window)
    return;
  FBox->setGeometry(ZoomWinBox(FScale, window->Origin(), window->Zoom(), window->viewport()->size()));
}

void TfrmZoomWin::paintEvent(QPaintEvent *) {
  if (!FDiagram)
    return;
  TZoomWindowPaintingScope painting;
  QPainter p(this);
  p.setFont(font());
  p.setPen(ColourToQColor(UserOptions() ? UserOptions()->fnColor : clBlue));
  PositionBox();
  FDiagram->DrawDiagram(p, Origin(), FScale);
  TfrmDiagramWindow *window = FMain.ActiveWindow();
  if (!window)
    return;
  if (TbMain *block = window->CurrentBlock())
    block->DrawBody(Origin(), p, FScale);
  if (FMain.FormMode() == FrmMode_ConnBlock)
    if (TConnection *connection = window->ConnectionBeingDrawn()) {
      connection->DrawConnection(Origin(), p, FScale);
      connection->DrawRubberBand(Origin(), p, FScale);
    }
}

void TfrmZoomWin::resizeEvent(QResizeEvent *AEvent) {
  QWidget::resizeEvent(AEvent);
  ComputeScale();
  update();
}

void TfrmZoomWin::closeEvent(QCloseEvent *AEvent) {
  AEvent->accept();
  FMain.ZoomWindowClosed();
}

void TfrmZoomWin::boxMouseDown(Qt::MouseButton AButton, QPoint APoint) {
  if (AButton == Qt::LeftButton) {
    FDragging = true;
    FDragStart = APoint;
    return;
  }
  pmZoomwColor->popup(mapToGlobal(FBox->pos() + APoint));
}

void TfrmZoomWin::boxMouseMove(QPoint APoint) {
  if (!FDragging)
    return;
  FBox->setGeometry(ZoomWinDraggedBox(FBox->geometry(), APoint - FDragStart, size()));
  if (TfrmDiagramWindow *window = FMain.ActiveWindow())
    window->ScrollToOrigin({Rounded(FBox->x() / FScale), Rounded(FBox->y() / FScale)});
}

void TfrmZoomWin::boxMouseUp() { FDragging = false; }

void TfrmZoomWin::ChangeColorClick() {
  TQelColourDialog dialog(this);
  dialog.SetColour(ZoomBoxColour());
  if (!dialog.Execute() || !UserOptions())
    return;
  UserOptions()->ZwColor = dialog.Colour();
  UserOptions()->SaveColours();
  FBox->Colour = UserOptions()->ZwColor;
  FBox->update();
}

void TfrmZoomWin::keyPressEvent(QKeyEvent *AEvent) {
  if (TfrmDiagramWindow *window = FMain.ActiveWindow())
    QApplication::sendEvent(window, AEvent);
}

void TfrmZoomWin::keyReleaseEvent(QKeyEvent *AEvent) {
  if (TfrmDiagramWindow *window = FMain.ActiveWindow())
    QApplication::sendEvent(window, AEvent);
}

void TfrmZoomWin::wheelEvent(QWheelEvent *AEvent) {
  if (TfrmDiagramWindow *window = FMain.ActiveWindow())
    QApplication::sendEvent(window->viewport(), AEvent);
}
