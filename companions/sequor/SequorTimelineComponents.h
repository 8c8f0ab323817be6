#pragma once

#include "components/foundation/ColourConversions.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QMenu;
class QPainter;

// A pen of the timeline: its width is multiplied by the scale of the device drawn on.
class TTimelinePen {
public:
  TTimelinePen(Qt::PenStyle AStyle, int AWidth, TColor AColour);
  void ConfigurePen(QPainter &ACanvas) const;

  Qt::PenStyle fStyle;
  int fWidth;
  TColor fColour;
  float fScalingFactor = 1.0f;
};

// A font of the timeline whose size is in points of the screen, so a drawing scaled for the
// printer keeps its proportions.
QFont TimelineFont(int APointSize);

struct TTimelineLabel {
  QString fText;
  QFont fFont;
};

// Something of the timeline the mouse can hit.
class TTimelineClickableComponent {
public:
  virtual ~TTimelineClickableComponent() = default;
  virtual bool IsMouseOver(int AX, int AY) const { return Rect.contains(AX, AY); }
  // Green squares framed in black at the four corners of the rectangle.
  static void DrawSelectionHandles(QPainter &ACanvas, const QRect &ARect);

  QRect Rect;
  int fOffsetX = 0;
  int fOffsetY = 0;
};

// The time axis: from MinY (time 0) down to MaxY (the study's total time).
class TTimelineAxis {
public:
  TTimelineAxis(const QString &AText, int ASize, int AX);
  // Draws the axis and its label in the rectangle at the scale; the time at MaxY becomes ATime.
  void Draw(QPainter &ACanvas, const QRect &ARect, double AScale, double ATime);

  int MinY() const { return fMinY; }
  int MaxY() const { return fMaxY; }
  int XAfterScalingAndRect() const { return fXAfterScalingAndRect; }
  double Time() const { return fTime; }

  TTimelineLabel AxisLabel;
  int fLabelSize;
  TTimelinePen fPen{Qt::SolidLine, 3, clBlack};
  int fX;

private:
  int fMinY = 0;
  int fMaxY = 0;
  int fXAfterScalingAndRect = 0;
  double fTime = 0;
};

// The time at height AY of an axis from AMinY to AMaxY spanning ATime, to the millisecond; -1
// off the axis or for an axis without length.
double TimelineAxisTime(double ATime, int AMinY, int AMaxY, int AY);

// One stage on the timeline: its dot, line, finish time and events.
class TTimelineStage : public TTimelineClickableComponent {
public:
  TTimelineStage(const QString &AText, double ATime, int ANumber, bool AFaultCleared, int ALength, int APenWidth);
  void SetColour(TColor AColour);
  // The dot at (AX, AY) of diameter AD, the line, the texts; the band across ARect when active.
  void Draw(QPainter &ACanvas, const QRect &ARect, int AX, int AY, int AD, double AScale);

  TTimelineLabel StageEventLabel;
  TTimelineLabel StageTimeLabel;
  double Time;
  TTimelinePen fPen;
  int fLineLength;
  TColor fColour = clBlack;
  TColor fActiveColour = clHighlight;
  bool fActive = false;
  int fNumber;
  bool fFaultCleared;
  int fWidth = 0;
};

// The height of stage AIndex, drawn after the stages above it in the list (from the last up):
// by its time on the axis, then at least one dot diameter above the stage below it, and a
// timed stage low enough to leave room for the stages before it.
int PlaceTimelineStage(double ATime, double ATotalTime, int AMinY, int AMaxY, int ADiameter, int AIndex,
                       int APreviousY);

class TTimelineStageColl {
public:
  using TStages = std::vector<std::unique_ptr<TTimelineStage>>;

  void Clear();
  TTimelineStage &Add(const QString &AText, double ATime, int ANumber, bool AFaultCleared);
  void Draw(QPainter &ACanvas, const QRect &ARect, int AAxisX, int AMinY, int AMaxY, double AScale);
  // Raises ESequor for a number above the last stage's.
  void SetActiveStage(int ANumber);
  TTimelineStage *ActiveStage() const;
  void SetStageLineWidth(int AWidth);
  void SetStageLineLength(int ALength);

  TStages fStages;
  int fStageLineWidth = 2;
  int fStageLineLength = 80;
  double fTotalTime = 0;
  int fMinTimelineWidth = 0;
  int fMinTimelineHeight = 0;
};

// The movable key of the timeline's colours.
class TTimelineKey : public TTimelineClickableComponent {
public:
  bool IsMouseOver(int AX, int AY) const override { return fVisible && TTimelineClickableComponent::IsMouseOver(AX, AY); }
  // AWidthHint places the key on its first drawing; an external drawing (a print) scales the
  // last place to its rectangle and leaves the place on screen alone.
  void Draw(QPainter &ACanvas, const QRect &ARect, int AWidthHint, double AScale, bool AExternal);
  // Where the key is drawn in the rectangle.
  QPoint Place(const QRect &ARect, int AWidthHint, bool AExternal) const;
  int MaxX() const { return Rect.right() + 1; }
  int MaxY() const { return Rect.bottom() + 1; }
  TColor Shown(TColor AColour) const { return fBlackAndWhite ? ColourToGrey(AColour) : AColour; }

  bool fFollowMouse = false;
  bool fSelected = false;
  QPoint fPosition;
  int fWidth = 0;
  int fHeight = 0;
  bool fVisible = true;
  TColor fBackgroundColour = 16119285;
  bool fOutlineVisible = true;
  TColor fStageColour = clBlack;
  TColor fActiveColour = clHighlight;
  TColor fFaultAppliedColour = clRed;
  TColor fFaultClearedColour = 0x008000;
  bool fBlackAndWhite = false;
  QRect PreviousRect;
  QPoint PreviousPositionWithScaling;
};
