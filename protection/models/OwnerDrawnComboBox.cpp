#include "protection/models/OwnerDrawnComboBox.h"

#include <QPainter>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <cmath>

namespace {

class TOwnerDrawnItemDelegate : public QStyledItemDelegate {
public:
  explicit TOwnerDrawnItemDelegate(TqvOwnerDrawnComboBox &box) : QStyledItemDelegate(&box), FBox(box) {}
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    FBox.DrawItem(*painter, index.row(), option.rect);
  }
  // The fixed item height follows the screen's scale.
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const double dpi = FBox.screen() ? FBox.screen()->logicalDotsPerInch() : 96;
    size.setHeight(int(std::lround(16 * dpi / 96)));
    return size;
  }

private:
  TqvOwnerDrawnComboBox &FBox;
};

} // namespace

TqvOwnerDrawnComboBox::TqvOwnerDrawnComboBox(QWidget *parent) : QComboBox(parent) {
  setItemDelegate(new TOwnerDrawnItemDelegate(*this));
}

void TqvOwnerDrawnComboBox::paintEvent(QPaintEvent *) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() >= 0)
    DrawItem(painter, currentIndex(),
             style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this));
}
