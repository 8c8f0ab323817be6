#include "companions/sequor/SequorTimelineComponents.h"

#include "companions/sequor/SequorResult.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

int TimelineRound(double AValue) { return int(std::nearbyint(AValue)); }

QColor TimelineColour(TColor AColour) { return ColourToQColor(AColour); }

// The text's top-left at the point, as the text lies on the page.
void TimelineTextOut(QPainter &ACanvas, int AX, int AY, const QString &AText) {
  const QFontMetrics metrics(ACanvas.font());
  ACanvas.drawText(QPoint(AX, AY + metrics.ascent()), AText);
}

} // namespace

QFont TimelineFont(int APointSize) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(std::max(1, TimelineRound(APointSize * 96.0 / 72.0)));
  return font;
}

// ---- TTimelinePen -----------------------------------------------------------------------

TTimelinePen::TTimelinePen(Qt::PenStyle AStyle, int AWidth, TColor AColour)
    : fStyle(AStyle), fWidth(AWidth), fColour(AColour) {}

void TTimelinePen::ConfigurePen(QPainter &ACanvas) const {
  QPen pen(TimelineColour(fColour));
  pen.setWidth(TimelineRound(fWidth * double(fScalingFactor)));
  pen.setStyle(fStyle);
  ACanvas.setPen(pen);
}

// ---- TTimelineClickableComponent --------------------------------------------------------

void TTimelineClickableComponent::DrawSelectionHandles(QPainter &ACanvas, const QRect &ARect) {
  ACanvas.setPen(QPen(Qt::black, 1));
  ACanvas.setBrush(TimelineColour(0x008000));
  const int right = ARect.right() + 1, bottom = ARect.bottom() + 1;
  for (const QPoint &corner : {ARect.topLeft(), QPoint(right, ARect.top()), QPoint(ARect.left(), bottom),
                               QPoint(right, bottom)})
    ACanvas.drawRect(QRect(corner - QPoint(3, 3), QSize(6, 6)));
}

// ---- TTimelineAxis ----------------------------------------------------------------------

TTimelineAxis::TTimelineAxis(const QString &AText, int ASize, int AX) : fLabelSize(ASize), fX(AX) {
  AxisLabel.fText = AText;
  AxisLabel.fFont = TimelineFont(ASize);
}

void TTimelineAxis::Draw(QPainter &ACanvas, const QRect &ARect, double AScale, double ATime) {
  const int a = TimelineRound(20 * AScale);
  const int bottom = ARect.bottom() + 1;
  fMinY = ARect.top() + a;
  fMaxY = std::max(bottom - a, fMinY);
  fXAfterScalingAndRect = ARect.left() + TimelineRound(AScale * fX);
  fPen.fScalingFactor = float(AScale);
  fPen.ConfigurePen(ACanvas);
  ACanvas.drawLine(fXAfterScalingAndRect, fMinY, fXAfterScalingAndRect, fMaxY);
  fTime = ATime;
  // The label reads upwards, centred on the rectangle's height, left of the axis.
  ACanvas.setFont(TimelineFont(TimelineRound(fLabelSize * AScale)));
  ACanvas.setBrush(Qt::NoBrush);
  ACanvas.setPen(Qt::black);
  const QFontMetrics metrics(ACanvas.font());
  const int textWidth = metrics.horizontalAdvance(AxisLabel.fText);
  const int x = fXAfterScalingAndRect - metrics.height() - TimelineRound(55 * AScale);
  const int y = ARect.top() + (bottom - ARect.top()) / 2 + textWidth / 2;
  ACanvas.save();
  ACanvas.translate(x, y);
  ACanvas.rotate(-90);
  TimelineTextOut(ACanvas, 0, 0, AxisLabel.fText);
  ACanvas.restore();
}

double TimelineAxisTime(double ATime, int AMinY, int AMaxY, int AY) {
  if (AMaxY <= 0 || AMaxY == AMinY)
    return -1;
  // On the axis by its pixels: a total summed from durations may fall a hair below the time
  // its end rounds to.
  if (AY < AMinY || AY > AMaxY)
    return -1;
  return std::nearbyint(ATime * (AY - AMinY) / (AMaxY - AMinY) * 1000) / 1000;
}

// ---- TTimelineStage ---------------------------------------------------------------------

TTimelineStage::TTimelineStage(const QString &AText, double ATime, int ANumber, bool AFaultCleared, int ALength,
                               int APenWidth)
    : Time(ATime), fPen(Qt::SolidLine, APenWidth, clBlack), fLineLength(ALength), fNumber(ANumber),
      fFaultCleared(AFaultCleared) {
  StageEventLabel.fText = AText;
  StageEventLabel.fFont = TimelineFont(8);
  StageTimeLabel.fText = QString::number(ATime, 'f', 3);
  // "0.###": trailing zeros and a bare point go.
  while (StageTimeLabel.fText.contains(QLatin1Char('.')) &&
         (StageTimeLabel.fText.endsWith(QLatin1Char('0')) || StageTimeLabel.fText.endsWith(QLatin1Char('.'))))
    StageTimeLabel.fText.chop(1);
  StageTimeLabel.fFont = TimelineFont(8);
}

void TTimelineStage::SetColour(TColor AColour) {
  fColour = AColour;
  fPen.fColour = AColour;
}

void TTimelineStage::Draw(QPainter &ACanvas, const QRect &ARect, int AX, int AY, int AD, double AScale) {
  const int r = TimelineRound(AD / 2.0);
  if (fActive) {
    ACanvas.setPen(QPen(TimelineColour(fActiveColour), 2));
    ACanvas.setBrush(TimelineColour(fActiveColour));
    ACanvas.drawRect(QRect(QPoint(ARect.left(), AY - r), QPoint(ARect.right(), AY + r)));
  }
  fPen.ConfigurePen(ACanvas);
  ACanvas.setBrush(TimelineColour(fColour));
  ACanvas.setFont(TimelineFont(TimelineRound(8 * AScale)));
  QColor textColour = TimelineColour(fColour);
  if (fActive) {
    const QColor contrast = TimelineColour(ContrastingTextColour(fActiveColour));
    ACanvas.setBrush(contrast);
    QPen pen = ACanvas.pen();
    pen.setColor(contrast);
    ACanvas.setPen(pen);
    textColour = contrast;
  }
  const int radius = TimelineRound(7 * AScale);
  ACanvas.drawEllipse(QPoint(AX, AY), radius, radius);
  const int lineEnd = AX + TimelineRound(AScale * fLineLength);
  const int lineStart = AX + TimelineRound(5 * AScale) + r;
  if (lineStart < AX + fLineLength)
    ACanvas.drawLine(lineStart, AY, lineEnd, AY);
  ACanvas.setBrush(Qt::NoBrush);
  ACanvas.setPen(textColour);
  const QFontMetrics metrics(ACanvas.font());
  const int textTop = AY - metrics.height() / 2;
  const int timeRight = TimelineRound(AX - 10 * AScale);
  TimelineTextOut(ACanvas, timeRight - metrics.horizontalAdvance(StageTimeLabel.fText), textTop, StageTimeLabel.fText);
  const int eventLeft = lineEnd + TimelineRound(5 * AScale);
  TimelineTextOut(ACanvas, eventLeft, textTop, StageEventLabel.fText);
  fWidth = eventLeft + metrics.horizontalAdvance(StageEventLabel.fText);
  Rect = QRect(QPoint(AX - 47, AY - 7), QPoint(AX - 47 + fWidth - 1, AY + 7 - 1));
}

// ---- TTimelineStageColl -----------------------------------------------------------------

int PlaceTimelineStage(double ATime, double ATotalTime, int AMinY, int AMaxY, int ADiameter, int AIndex,
                       int APreviousY) {
  // Untimed stages, and every stage of a study whose stages took no time, start at the top.
  int y = ATime == 0 || ATotalTime == 0 ? AMinY : TimelineRound((AMaxY - AMinY) / (ATotalTime / ATime) + AMinY);
  if (y > APreviousY || double(APreviousY) - y < ADiameter)
    y = APreviousY - ADiameter;
  if (y < ADiameter * (AIndex + 1) && ATime != 0)
    y = ADiameter * (AIndex + 1);
  return y;
}

void TTimelineStageColl::Clear() {
  fStages.clear();
  fTotalTime = 0;
}

TTimelineStage &TTimelineStageColl::Add(const QString &AText, double ATime, int ANumber, bool AFaultCleared) {
  fStages.push_back(
      std::make_unique<TTimelineStage>(AText, ATime, ANumber, AFaultCleared, fStageLineLength, fStageLineWidth));
  return *fStages.back();
}

void TTimelineStageColl::Draw(QPainter &ACanvas, const QRect &ARect, int AAxisX, int AMinY, int AMaxY,
                              double AScale) {
  fMinTimelineWidth = AAxisX;
  fMinTimelineHeight = 0;
  int previousY = INT_MAX;
  for (int i = int(fStages.size()) - 1; i >= 0; --i) {
    TTimelineStage &stage = *fStages[size_t(i)];
    stage.fPen.fScalingFactor = float(AScale);
    const int d = TimelineRound(14 * AScale + AScale * stage.fPen.fWidth);
    const int y = PlaceTimelineStage(stage.Time, fTotalTime, AMinY, AMaxY, d, i, previousY);
    stage.Draw(ACanvas, ARect, AAxisX, y, d, AScale);
    fMinTimelineWidth = std::max(fMinTimelineWidth, stage.fWidth);
    previousY = y;
    fMinTimelineHeight += d;
  }
  fMinTimelineHeight += 20;
}

void TTimelineStageColl::SetActiveStage(int ANumber) {
  if (!fStages.empty() && ANumber > fStages.back()->fNumber)
    throw ESequor(QStringLiteral("Invalid stage number provided when setting active stage"));
  for (const auto &stage : fStages)
    stage->fActive = stage->fNumber == ANumber;
}

TTimelineStage *TTimelineStageColl::ActiveStage() const {
  for (const auto &stage : fStages)
    if (stage->fActive)
      return stage.get();
  return nullptr;
}

void TTimelineStageColl::SetStageLineWidth(int AWidth) {
  fStageLineWidth = AWidth;
  for (const auto &stage : fStages)
    stage->fPen.fWidth = AWidth;
}

void TTimelineStageColl::SetStageLineLength(int ALength) {
  fStageLineLength = ALength;
  for (const auto &stage : fStages)
    stage->fLineLength = ALength;
}

// ---- TTimelineKey -----------------------------------------------------------------------

QPoint TTimelineKey::Place(const QRect &ARect, int AWidthHint, bool AExternal) const {
  if (PreviousRect.isNull())
    return QPoint(AWidthHint, ARect.top() + 10);
  if (!AExternal)
    return fPosition;
  if (ARect.size() == PreviousRect.size())
    return PreviousPositionWithScaling;
  const QPoint at = PreviousPositionWithScaling;
  return QPoint(TimelineRound(double(ARect.width()) / PreviousRect.width() * at.x() + (ARect.left() - PreviousRect.left())),
                TimelineRound(double(ARect.height()) / PreviousRect.height() * at.y() + (ARect.top() - PreviousRect.top())));
}

void TTimelineKey::Draw(QPainter &ACanvas, const QRect &ARect, int AWidthHint, double AScale, bool AExternal) {
  if (!fVisible)
    return;
  const int g = TimelineRound(6 * AScale), b = TimelineRound(3 * AScale), c = TimelineRound(10 * AScale), p = TimelineRound(AScale),
            h = TimelineRound(16 * AScale);
  QFont font = TimelineFont(TimelineRound(8 * AScale));
  ACanvas.setFont(font);
  fWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("Selected Stage")) + 3 * g + c;
  fHeight = 5 * h + b;
  const bool first = PreviousRect.isNull();
  const QPoint at = Place(ARect, AWidthHint, AExternal);
  if (first)
    fPosition = at;
  const int X = at.x(), Y = at.y();
  QPen frame(Qt::black, std::max(p, 1), fOutlineVisible ? Qt::SolidLine : Qt::NoPen);
  frame.setJoinStyle(Qt::MiterJoin);
  ACanvas.setPen(frame);
  ACanvas.setBrush(TimelineColour(fBackgroundColour));
  ACanvas.drawRect(QRect(QPoint(X - p, Y - p), QPoint(X + fWidth + p, Y + fHeight + p)));
  font.setBold(true);
  ACanvas.setFont(font);
  ACanvas.setPen(Qt::black);
  const QFontMetrics bold(font);
  const QString title = QStringLiteral("Colours Key");
  TimelineTextOut(ACanvas, TimelineRound(fWidth / 2.0 + X - bold.horizontalAdvance(title) / 2.0), Y, title);
  ACanvas.setPen(QPen(Qt::black, std::max(p, 1)));
  ACanvas.drawLine(X - p, Y + bold.height(), X + fWidth, Y + bold.height());
  font.setBold(false);
  ACanvas.setFont(font);
  const std::pair<const char *, TColor> entries[] = {{"Fault Applied", fFaultAppliedColour},
                                                     {"Selected Stage", fActiveColour},
                                                     {"Stage", fStageColour},
                                                     {"Fault Cleared", fFaultClearedColour}};
  for (int k = 1; k <= 4; ++k) {
    const QColor colour = TimelineColour(Shown(entries[k - 1].second));
    ACanvas.setPen(Qt::NoPen);
    ACanvas.setBrush(colour);
    ACanvas.drawRect(QRect(QPoint(X + g, Y + b + k * h + 1), QPoint(X + g + c - 1, Y + b + c + k * h)));
    ACanvas.setBrush(TimelineColour(fBackgroundColour));
    ACanvas.setPen(colour);
    TimelineTextOut(ACanvas, X + 2 * g + c, Y + k * h + TimelineRound(2 * AScale), QString::fromLatin1(entries[k - 1].first));
  }
  Rect = QRect(QPoint(X, Y), QPoint(X + fWidth - 1, Y + fHeight - 1));
  if (fSelected && AScale == 1.0)
    DrawSelectionHandles(ACanvas, Rect);
  PreviousRect = ARect;
  PreviousPositionWithScaling = at;
}
