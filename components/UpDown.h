#pragma once

#include <QWidget>

class QToolButton;
class TqvIntegerEdit;

// A pair of arrow buttons that steps a whole number between limits and shows it in the edit it
// is associated with. The number typed into that edit becomes the position, held within the
// limits, so the position always says what the user sees.
class TUpDown : public QWidget {
  Q_OBJECT
public:
  explicit TUpDown(QWidget *parent = nullptr);

  int Min() const { return FMin; }
  int Max() const { return FMax; }
  // New limits hold the position within them.
  void SetMin(int value);
  void SetMax(int value);
  int Increment() const { return FIncrement; }
  void SetIncrement(int value) { FIncrement = value; }
  int Position() const { return FPosition; }
  void SetPosition(int value);
  TqvIntegerEdit *Associate() const { return FAssociate; }
  void SetAssociate(TqvIntegerEdit *edit);

  // What a press on one of the arrows does: one increment up or down, stopping at the limit.
  void Step(bool up);

signals:
  // After an arrow moved the position.
  void Clicked(bool up);

private:
  void ShowPosition();

  QToolButton *FUp;
  QToolButton *FDown;
  TqvIntegerEdit *FAssociate = nullptr;
  int FMin = 0;
  int FMax = 100;
  int FIncrement = 1;
  int FPosition = 0;
};
