/*
 * Offers a range of line widths in which the item index plus FMinWidth is the width, a rule that
 * selecting, reading and drawing share.
 */
#include "protection/models/LineWidthComboBox.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

TqvLineWidthComboBox::TqvLineWidthComboBox(QWidget *parent) : TqvOwnerDrawnComboBox(parent) {
  FillItems();
}

void TqvLineWidthComboBox::SetLineColour(TColor colour) {
  FLineColour = colour;
  update();
}

void TqvLineWidthComboBox::SetMinWidth(int width) {
  if (width == FMinWidth)
    return;
  FMinWidth = width <= 0 ? 1 : std::min(width, FMaxWidth);
  FillItems();
}

void TqvLineWidthComboBox::SetMaxWidth(int width) {
  if (width == FMaxWidth)
    return;
  // With the default range of 1 to 5, asking for 20 gives 14.
  FMaxWidth = std::max(std::min(width, WidestLine), FMinWidth);
  FillItems();
}

void TqvLineWidthComboBox::SetWidth(int width) {
  if (width >= FMinWidth && width <= FMaxWidth)
    setCurrentIndex(width - FMinWidth);
}

// Refilling drops the old selection and Qt then selects the first item, so a width has to be set
// after the range.
void TqvLineWidthComboBox::FillItems() {
  clear();
  for (int width = FMinWidth; width <= FMaxWidth; ++width)
    addItem(QString::number(width - FMinWidth));
}

void TqvLineWidthComboBox::DrawItem(QPainter &canvas, int index, const QRect &rect) const {
  const QPen previous = canvas.pen();
  canvas.setPen(QPen(ColourToQColor(ColourToRGBValue(FLineColour)), index + FMinWidth, Qt::SolidLine, Qt::FlatCap,
                     Qt::MiterJoin));
  const int middle = rect.top() + rect.height() / 2;
  canvas.drawLine(rect.left() + 8, middle, rect.left() + rect.width() - 8, middle);
  canvas.setPen(previous);
}

