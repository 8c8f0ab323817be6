#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;

enum TUDBtnType { btNext, btPrev };
enum TUpDownDirection { updNone, updUp, updDown };
enum TUDAlignButton { udLeft, udRight };

// A spin button: two arrow halves that step a 32-bit position between Min and Max, once when
// pressed and again while held. OnChanging and OnChangingEx may refuse a new position, which
// then stays where it was; OnClick follows every step that moved the position. An associate
// (a buddy control beside it) shows the position when it is an edit.
class TqvUpDown : public QWidget {
  Q_OBJECT
public:
  explicit TqvUpDown(Qt::Orientation AOrientation = Qt::Vertical, QWidget *AParent = nullptr);
  ~TqvUpDown() override;

  int Min() const { return FMin; }
  void SetMin(int AValue);
  int Max() const { return FMax; }
  void SetMax(int AValue);
  int Position() const { return FPosition; }
  // Asks the changing events as a step would; a refused position is not taken.
  void SetPosition(int AValue);
  // The step of one click; the caller raises it while a button is held to accelerate.
  int Increment() const { return FIncrement; }
  void SetIncrement(int AValue) { FIncrement = AValue; }
  Qt::Orientation Orientation() const { return FOrientation; }
  void SetOrientation(Qt::Orientation AOrientation);
  TUDAlignButton AlignButton() const { return FAlignButton; }
  void SetAlignButton(TUDAlignButton AAlign);
  bool ArrowKeys() const { return FArrowKeys; }
  void SetArrowKeys(bool AValue) { FArrowKeys = AValue; }
  bool Thousands() const { return FThousands; }
  void SetThousands(bool AValue);
  bool Wrap() const { return FWrap; }
  void SetWrap(bool AValue) { FWrap = AValue; }

  QWidget *Associate() const { return FAssociate; }
  // Raises Exception for a control the up-down cannot take as its buddy: one of another
  // parent, another up-down, a tree or list view, or the buddy of another up-down beside it.
  void SetAssociate(QWidget *AAssociate);

  std::function<void(TqvUpDown *ASender, bool &AAllowChange)> OnChanging;
  std::function<void(TqvUpDown *ASender, bool &AAllowChange, int ANewValue, TUpDownDirection ADirection)>
      OnChangingEx;

  // A step while the button is held down (the repeat timer calls it).
  void RepeatClick();
  // One step as a press of the upper (next) or lower (previous) half makes it.
  void StepOnce(TUDBtnType AButton);

signals:
  void Click(TUDBtnType AButton);
  void MouseDown();
  void MouseUp();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  bool CanChange(int ANewValue, int ADelta);
  void ShowPositionInAssociate();
  void PlaceAssociate();
  void DetachAssociate();

  Qt::Orientation FOrientation;
  TUDAlignButton FAlignButton = udRight;
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FIncrement = 1;
  bool FArrowKeys = true;
  bool FThousands = true;
  bool FWrap = false;
  TUDBtnType FHeld = btNext;
  QTimer *FRepeat;
  QPointer<QWidget> FAssociate;
};
