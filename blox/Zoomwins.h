#pragma once

#include "blox/core/Rect.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class QMenu;
class TDiagram;
class TFormStatePersist;
class TfrmMainForm;
class TZoomBox;

// The overview's rules, as functions of sizes. The scale that fits a diagram's extent into
// the client area (the smaller ratio, as a single); AScale again for a diagram without blocks
// or without extent.
float ZoomWinScale(float AScale, int ABlockCount, int AExtentX, int AExtentY, QSize AClient);
// The box that stands for what a diagram window at its origin and zoom shows in its client
// area.
QRect ZoomWinBox(float AScale, TIntPoint AOrigin, double AZoom, QSize AWindowClient);
// The box moved by a drag and held within the client area: left and top at least 0, then
// a right or bottom edge past the client area brought back to it.
QRect ZoomWinDraggedBox(const QRect &ABox, QPoint ADelta, QSize AClient);

// While it lives the zoom window is painting, so the blocks' edit boxes keep their places;
// it ends the painting however the scope is left.
class TZoomWindowPaintingScope {
public:
  TZoomWindowPaintingScope();
  ~TZoomWindowPaintingScope();
  TZoomWindowPaintingScope(const TZoomWindowPaintingScope &) = delete;
  TZoomWindowPaintingScope &operator=(const TZoomWindowPaintingScope &) = delete;
};

// The overview of the current diagram: the whole diagram scaled to the client area and, as a
// coloured box, the part the current diagram window shows. Dragging the box scrolls the
// diagram window. At most one exists, the main window's; it frees itself when closed.
class TfrmZoomWin : public QWidget {
public:
  static constexpr int MinimumSide = 150;

  explicit TfrmZoomWin(TfrmMainForm &AMain);
  ~TfrmZoomWin() override;

  TDiagram *Diagram() const { return FDiagram; }
  float Scale() const { return FScale; }
  TIntPoint Origin() const { return {0, 0}; }
  bool Dragging() const { return FDragging; }
  QWidget *Box() const;
  QMenu *PopupMenu() const { return pmZoomwColor; }

  void SetDiagram(TDiagram *ADiagram);
  void ComputeScale();
  void PositionBox();

  // The box's mouse, in box coordinates.
  void boxMouseDown(Qt::MouseButton AButton, QPoint APoint);
  void boxMouseMove(QPoint APoint);
  void boxMouseUp();
  void ChangeColorClick();

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;
  void keyReleaseEvent(QKeyEvent *AEvent) override;
  void wheelEvent(QWheelEvent *AEvent) override;

private:
  TfrmMainForm &FMain;
  TDiagram *FDiagram = nullptr;
  float FScale = 1;
  bool FDragging = false;
  QPoint FDragStart;
  TZoomBox *FBox;
  QMenu *pmZoomwColor;
  TFormStatePersist *FormStatePersist1;
};
