#include "protection/models/LineWidthComboBox.h"

#include <QPainter>
#include <QPen>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>

namespace {

class TLineWidthItemDelegate : public QStyledItemDelegate {
public:
  explicit TLineWidthItemDelegate(TqvLineWidthComboBox &box) : QStyledItemDelegate(&box), FBox(box) {}
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    FBox.DrawItem(*painter, index.row(), option.rect);
  }

private:
  TqvLineWidthComboBox &FBox;
};

} // namespace

TqvLineWidthComboBox::TqvLineWidthComboBox(QWidget *parent) : QComboBox(parent) {
  setItemDelegate(new TLineWidthItemDelegate(*this));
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
  FMaxWidth = std::max(std::min(width, WidestLine), FMinWidth);
  FillItems();
}

void TqvLineWidthComboBox::SetWidth(int width) {
  if (width >= FMinWidth && width <= FMaxWidth)
    setCurrentIndex(width - FMinWidth);
}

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

void TqvLineWidthComboBox::paintEvent(QPaintEvent *) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() >= 0)
    DrawItem(painter, currentIndex(), style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, this));
}
