#pragma once

class QScrollBar;

#include "blox/core/Rect.h"
#include "blox/model/LabelEditor.h"

#include <QAbstractScrollArea>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QTimer;
class TConnPoint;
class TConnection;
class TDiagram;
class TbMain;
class TfrmMainForm;

// Model coordinates and window points: a window point is (model - origin) x zoom, a model
// point window point / zoom + origin, each rounded with halves to even.
TIntPoint ModelToWindow(TIntPoint AModel, TIntPoint AOrigin, double AZoom);
TIntPoint WindowToModel(TIntPoint AWindow, TIntPoint AOrigin, double AZoom);
// A coordinate snapped to a grid of spacing g: g x round(c / g) from one spacing on, g below
// it, so nothing snaps to 0.
int SnapCoordinate(int C, int G);
// The window positions of the grid lines from the window's edge up to the extent: the first
// one spacing past the origin.
std::vector<int> GridPositions(int AOrigin, int ASpacing, double AZoom, int AExtent);

// The child window that shows and edits one block diagram at a zoom, with scrolling and a
// grid, following the main window's form mode.
// Before a scroll the user makes: with the suite's grid shown, a position above 0 on a whole
// multiple of the spacing moves one further.
void SkipSuiteGridMultiple(QScrollBar &ABar, int ASpace);

class TfrmDiagramWindow : public QAbstractScrollArea, public TDiagramWindowLink {
public:
  static constexpr double MinZoom = 0.1;
  static constexpr double MaxZoom = 5.0;
  static constexpr double ZoomStep = 1.25;

  // An empty diagram ("Untitled"), or one read from the model file.
  TfrmDiagramWindow(TfrmMainForm &AMain, const QString &AFileName = QString());
  ~TfrmDiagramWindow() override;

  TDiagram *Diagram() const { return FDiagram.get(); }
  double Zoom() const { return FZoom; }
  TIntPoint Origin() const;
  TIntPoint MousePoint() const { return FMousePoint; }
  TIntPoint SnapPoint() const { return FSnapPoint; }
  bool Saved() const { return FSaved; }
  void SetSaved(bool ASaved) { FSaved = ASaved; }
  TbMain *CurrentBlock() const { return FCurrentBlock; }
  TConnection *CurrentConnection() const { return FCurrentConnection; }
  TConnection *ConnectionBeingDrawn() const { return FNewConnection.get(); }
  TbMain *NewBlock() const { return FNewBlock.get(); }
  QMenu *PopupShown() const { return FPopup; }
  QMenu *BlockPopup() const { return puClickBlock; }
  QMenu *EmptyPopup() const { return puClickEmpty; }
  QMenu *LinePopup() const { return puClickConnectionLine; }
  QMenu *NodePopup() const { return puClickConnectionNode; }

  // The diagram model's side.
  std::unique_ptr<TBlockLabelEditor> CreateLabelEditor() override;
  std::unique_ptr<TBlockValueEditor> CreateValueEditor(uint8_t AAlignment, int ATabIndex, int AOffsetX,
                                                       int AOffsetY) override;
  std::unique_ptr<TBlockValueEditor> CreateTextEditor(uint8_t AAlignment, int ATabIndex, int AOffsetX,
                                                      int AOffsetY) override;
  int PixelsPerInch() const override;
  void ModelRead(TDiagram &ADiagram) override;

  void SetZoom(double AFactor);
  void ZoomIn() { SetZoom(FZoom * ZoomStep); }
  void ZoomOut() { SetZoom(FZoom / ZoomStep); }
  void ZoomNormal() { SetZoom(1); }
  void ScrollToOrigin(TIntPoint APoint);
  void SetScrollRanges(int AW, int AH);
  void SetScrollPositions(int AX, int AY);
  bool IsScrollable() const;
  void Redraw();
  void SelectCurrentBlock();
  void ClearSelection();
  TbMain *GetSelectedBlock() const;
  void EditSelectedBlock();
  void DeleteSelection();
  void DeleteCurrentBlock();
  void RemoveCurrentBlock();
  void DeleteCurrentConnection();
  void AddBlock(uint8_t AbCode);
  void ShowAllHotSpots();
  void ClearHotSpotsifActive();
  void MoveNodeChildren();
  // Socket mode with no editing: the editing items of the pop-ups are disabled.
  void RestrictPopups();

  // Saving and closing.
  void SaveDiagram();
  void SaveDiagramAs();
  // Whether the window may close now (asks about unsaved changes).
  bool CloseWindow();
  // The file a save dialog would give; a test or a script answers it.
  static std::function<QString(QWidget *, const QString &)> &SaveFileNameChooser();

  // The event handlers, by the model point or the window point where they act.
  void FormMouseDown(Qt::MouseButton AButton, QPoint AWindowPoint);
  void FormMouseMove(QPoint AWindowPoint);
  void FormMouseUp(Qt::MouseButton AButton);
  // Opens the picture copy of the area dragged out, in diagram units.
  void CopyDraggedArea();
  void FormClick();
  void FormDblClick();
  void FormKeyPress(int AKey);
  bool FormKeyDown(int AKey, Qt::KeyboardModifiers AShift);

  // The pop-ups' commands.
  void BlockConnect();
  void BlockMove();
  void BlockDelete();
  void BlockCopy();
  void LabelToggle();
  void LineInsertNode();
  void LineConnect();
  void NodeRemove();
  void NodeConnect();

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;
  void keyReleaseEvent(QKeyEvent *AEvent) override;
  void wheelEvent(QWheelEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;
  void focusInEvent(QFocusEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  void BuildPopups();
  void ShowPopup(QMenu *AMenu);
  void HoverTest();
  void AutoScroll(int AX, int AY, int AW, int AH);
  void ScrollStep(Qt::Orientation AOrientation, int ASteps);
  void CancelConnection();
  void StartConnection(TIntPoint AFirstPoint, int AStartBlock, int AParentSeqNo, bool AIsChild);
  void FinishConnectionAt(TbMain &ABlock);
  void TimClose();
  void UpdateScrollRanges();
  bool WriteModelFile(const QString &AFileName);
  bool SocketMode() const;
  bool ViewOnly() const;

  TfrmMainForm &FMain;
  std::unique_ptr<TDiagram> FDiagram;
  double FZoom = 1;
  TIntPoint FMousePoint{0, 0};
  TIntPoint FSnapPoint{0, 0};
  TIntPoint FPrevSnapPoint{0, 0};
  TIntPoint FSavedPos{0, 0};
  QPoint FLastMouse{-1, -1};
  TbMain *FCurrentBlock = nullptr;
  TConnection *FCurrentConnection = nullptr;
  TConnPoint *FCurrentNode = nullptr;
  int FCurrentSegment = -1;
  std::unique_ptr<TConnection> FNewConnection;
  std::unique_ptr<TbMain> FNewBlock;
  bool FSaved = false;
  QPoint FPanAnchor;
  bool FLeftButton = false;
  bool FPopupFlag = false;
  bool FSwallow = false;
  bool FSwallowRelease = false;
  // An area being dragged out on empty canvas, in window points; copied as a picture on release.
  bool FAreaDrag = false;
  QPoint FAreaStart, FAreaEnd;
  bool FClosed = false;
  QString FHover;
  bool FHotSpots = false;
  QMenu *FPopup = nullptr;
  QMenu *puClickBlock;
  QMenu *puClickLabel;
  QMenu *puClickConnectionLine;
  QMenu *puClickConnectionNode;
  QMenu *puClickEmpty;
  QTimer *Tim_Close;
};
