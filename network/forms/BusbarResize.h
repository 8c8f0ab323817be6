#pragma once

#include "components/foundation/ColourConversions.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <functional>

class TqvUpDown;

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
