#pragma once

#include "companions/sequor/SequorTimelineComponents.h"

#include <QImage>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMouseEvent;
class QScrollArea;
class QWidget;
class TSequorStageColl;
class TqvTableGrid;

// The timeline of a protection study's sequence of operation: the stages along a time axis
// with their events, the selected stage's band and the colour key, drawn by one routine on the
// screen, the clipboard's picture and the printer's page.
class TTimeline {
public:
  // Builds its drawing surface inside the scroll area.
  explicit TTimeline(QScrollArea *AOwner);
  ~TTimeline();

  // Loads the study's stages; the first study stage becomes active.
  void Load(int ANetID, int AStateID, int AStudySeq);
  // Draws afresh and tells OnRefresh.
  void Refresh();
  // Sizes the drawing surface to show the stages and the key; true when its size changed.
  bool Resize();
  void AssignAllColours();
  // The timeline above the table on an 800 by 1100 picture, as a picture and an image.
  void CopyToClipboard(TqvTableGrid &ATable);
  // The print's drawing: the rectangle at the scale, in black and white or colour.
  void ExternalDraw(QPainter &ACanvas, int AOrientation, const QRect &ARect, double AScalingFactor, bool ABandW);
  // Draws the whole timeline in the rectangle; AExternal for a print.
  void Draw(QPainter &ACanvas, const QRect &ARect, bool AExternal);
  // The 800 by 1100 picture of the timeline above the table.
  QImage ClipboardPicture(TqvTableGrid &ATable);
  void ChangeStageOptions();
  void ToggleTable();
  void ToggleKey();
  // The key's colour of the item's position in the "Colour" menu.
  void SelectStageColour(int AIndex);
  void SelectKeyColour();
  void ToggleKeyOutline();
  void Popup(const QPoint &AScreenPoint);

  // The paint box's mouse.
  void MouseDown(QMouseEvent *AEvent);
  void MouseMove(QMouseEvent *AEvent);
  void MouseUp(QMouseEvent *AEvent);
  void MouseLeave();
  void ContextMenu(const QPoint &APoint, const QPoint &AScreenPoint);
  void Paint(QPainter &ACanvas);

  TSequorStageColl &StudyStages() const { return *fStudyStages; }
  TTimelineStageColl &TimelineStages() { return fTimelineStages; }
  TTimelineAxis &MainAxis() { return fMainAxis; }
  TTimelineKey &Key() { return fKey; }

  double ScalingFactor = 1.0;
  QScrollArea *ScrollBox;
  QWidget *Pan_Paintbox;
  QWidget *PaintBox;
  QMenu *PopupMenu;
  QMenu *KeyPopupMenu;
  QAction *MiShowTable;
  QAction *MiShowKey;
  std::function<void()> OnStageClicked;
  std::function<void()> OnRefresh;
  std::function<void()> OnToggleTable;
  std::function<void(double ATime)> OnTimeAxisMove;

private:
  void BuildMenus();
  void DrawClipboardPage(QPainter &ACanvas, TqvTableGrid &ATable);
  TTimelineStage *StudyStageAt(const QPoint &APoint) const;

  std::unique_ptr<TSequorStageColl> fStudyStages;
  TTimelineStageColl fTimelineStages;
  TTimelineAxis fMainAxis{QStringLiteral("Time (s)"), 10, 80};
  TTimelineKey fKey;
};
