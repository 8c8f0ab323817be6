#pragma once

#include <QComboBox>

class QPainter;

// A drop-down list whose items, and the selected item in the closed box, are drawn by the
// list itself rather than shown as text.
class TqvOwnerDrawnComboBox : public QComboBox {
public:
  explicit TqvOwnerDrawnComboBox(QWidget *parent = nullptr);
  // Draws the sample of the item into the rectangle.
  virtual void DrawItem(QPainter &canvas, int index, const QRect &rect) const = 0;

protected:
  void paintEvent(QPaintEvent *event) override;
};
