#pragma once

#include "components/core/ColourConversions.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <functional>

class QTimer;

// A small up-down control: two arrow halves that step a position between a minimum and a
// maximum, once when pressed and again while held. OnChanging may refuse a new position.
class TqvUpDown : public QWidget {
  Q_OBJECT
public:
  TqvUpDown(Qt::Orientation AOrientation, QWidget *AParent);

  int Min() const { return FMin; }
  void SetMin(int AValue) { FMin = AValue; }
  int Max() const { return FMax; }
  void SetMax(int AValue) { FMax = AValue; }
  int Position() const { return FPosition; }
  void SetPosition(int AValue) { FPosition = std::clamp(AValue, FMin, FMax); }
  int Increment() const { return FIncrement; }
  void SetIncrement(int AValue) { FIncrement = AValue; }
  std::function<bool(int ANewValue)> OnChanging;

  // A step while the button is held down (the repeat timer calls it).
  void RepeatClick();

signals:
  void Click(bool AUp);
  void MouseDown();
  void MouseUp();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  void Step(bool AUp);
  Qt::Orientation FOrientation;
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FIncrement = 1;
  bool FHeldUp = true;
  QTimer *FRepeat;
};

enum TBusbarResizeOption { broLength, broThickness, broLengthThickness };

// Lets the user choose the length and thickness of a busbar symbol, with a preview.
class TBusbarResize : public QFrame {
  Q_OBJECT
public:
  explicit TBusbarResize(QWidget *AParent = nullptr);

  TColor BackgroundColour() const { return FBackgroundColour; }
  void SetBackgroundColour(TColor AColour);
  TColor BusbarColour() const { return FBusbarColour; }
  void SetBusbarColour(TColor AColour);
  int GetThickness() const;
  void SetThickness(int AValue);
  int GetLength() const;
  void SetLength(int AValue);
  TBusbarResizeOption ResizeOption() const { return FResizeOption; }
  void SetResizeOption(TBusbarResizeOption AOption);
  QLabel *SizeLabel() const { return FSizeLabel; }
  void SetSizeLabel(QLabel *ALabel);

  void Layout();
  void DrawPreview(QPainter &APainter);

signals:
  void Change();

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void UpDownClick();
  void UpdateSizeLabel();
  int BevelWidth() const { return frameWidth(); }

  TqvUpDown *FThickness;
  TqvUpDown *FLength;
  QWidget *FPreview;
  QPointer<QLabel> FSizeLabel;
  TColor FBackgroundColour = clWhite;
  TColor FBusbarColour = clBlack;
  TBusbarResizeOption FResizeOption = broLengthThickness;
  int FClickCount = 0;
};
