#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

class QMenu;
class QTimer;
class TNetDiagWin;
struct TElementHeaderRec;
template <class TRecord> class TMySortedCollection;

// The overview of one diagram window: the whole network scaled to fit, with the viewport box
// marking what the diagram window shows. Dragging the box scrolls the diagram window (live, or
// by an outline when the diagram window paints slowly); a double or middle click centres the
// view on the point. Wheel and keys go on to the diagram window.
class TZoomWin : public QWidget {
public:
  explicit TZoomWin(TNetDiagWin &owner);
  ~TZoomWin() override;

  TNetDiagWin &OwnerWindow() const { return FOwner; }
  // Overview pixels per diagram unit: the padded extent fitted into the client area.
  void ComputeScale();
  double Scale() const { return FScale; }
  // The box over what the owner shows; left alone while it is dragged.
  void UpdateViewportBox();
  QRect ViewportBox() const { return FBox; }
  void FormPaint();
  // The flashing layer drawn once more over the overview (the owner's flash tick).
  void DrawFlashOnOverview(TMySortedCollection<TElementHeaderRec> &headers);
  // A dotted outline by exclusive-or on the overview (a block operation's frame); drawing it
  // again takes it off.
  void XorFrame(const QRect &rect);
  // The network as last drawn, without the box.
  const QImage &Image() const { return FImage; }
  bool Dragging() const { return FDragging; }
  bool LiveDrag() const { return FLiveDrag; }
  QPoint OutlinePos() const { return FOutlinePos; }
  int HighlightCount() const { return FHighlightCount; }
  QMenu *PopupMenu() const { return FPopupMenu; }

  void boxMouseDown(QPoint at);
  void boxMouseMove(QPoint at);
  void boxMouseUp();
  void FormMouseDown(QPoint at, Qt::MouseButton button);
  void FormMouseUp(QPoint at, Qt::MouseButton button);
  void FormDblClick(QPoint at);
  void miLocateViewportClick();
  void Tim_HighlightViewPortTimer();
  void miCursorArrowClick();
  void miCursorHandClick();

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;

private:
  void Place();
  void ScrollOwnerToBox(QPoint boxTopLeft);
  void ApplyBoxCursor();
  void ShowMenu(QPoint at, bool offerLocate);
  QRect HighlightRect() const;
  QColor BackgroundColour() const;

  TNetDiagWin &FOwner;
  double FScale = 1.0;
  QRect FBox;
  bool FDragging = false;
  bool FLiveDrag = true;
  QPoint FDragStart;
  QPoint FDragOffset;
  QPoint FBoxStart;
  QPoint FOutlinePos;
  int FHighlightCount = 0;
  QImage FImage;
  QTimer *FHighlightTimer;
  QMenu *FPopupMenu;
};
