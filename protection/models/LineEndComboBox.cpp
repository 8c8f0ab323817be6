#include "protection/models/LineEndComboBox.h"

#include <QPainter>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <cmath>

namespace {

class TLineEndItemDelegate : public QStyledItemDelegate {
public:
  explicit TLineEndItemDelegate(TqvLineEndComboBox &box) : QStyledItemDelegate(&box), FBox(box) {}
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    FBox.DrawItem(*painter, index.row(), option.rect);
  }
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const double dpi = FBox.screen() ? FBox.screen()->logicalDotsPerInch() : 96;
    size.setHeight(int(std::lround(16 * dpi / 96)));
    return size;
  }

private:
  TqvLineEndComboBox &FBox;
};

} // namespace

TqvLineEndComboBox::TqvLineEndComboBox(QWidget *parent) : QComboBox(parent) {
  FSample.SetSize(1);
  setItemDelegate(new TLineEndItemDelegate(*this));
  std::vector<int> all;
  for (int s = 0; s <= 12; ++s)
    all.push_back(s);
  SetSymbols(all);
}

void TqvLineEndComboBox::SetLineEndColour(TColor colour) {
  FColour = colour;
  FSample.SetColour(colour);
  update();
}

void TqvLineEndComboBox::SetSymbols(const std::vector<int> &symbols) {
  const int selected = currentIndex() >= 0 ? GetSymbol() : -1;
  clear();
  for (int s : symbols)
    addItem(QString::number(s));
  setCurrentIndex(-1);
  if (selected >= 0)
    SetSymbol(selected);
}

void TqvLineEndComboBox::SetSymbol(int symbol) { setCurrentIndex(findText(QString::number(symbol))); }

int TqvLineEndComboBox::GetSymbol() const { return currentIndex() < 0 ? 0 : currentText().toInt(); }

void TqvLineEndComboBox::DrawItem(QPainter &canvas, int index, const QRect &rect) const {
  const QPen previous = canvas.pen();
  canvas.setPen(QPen(ColourToQColor(FColour), 1));
  const int middle = rect.top() + rect.height() / 2;
  const int left = rect.left() + 8, right = rect.left() + rect.width() - 8;
  canvas.drawLine(left, middle, right, middle);
  FSample.SetColour(FColour);
  FSample.SetStyle(quint8(itemText(index).toInt()));
  if (SymbolPosition == spEnd)
    FSample.SetPoints(left, middle, right, middle);
  else
    FSample.SetPoints(right, middle, left, middle);
  FSample.Draw(canvas, false, 1);
  canvas.setPen(previous);
}

void TqvLineEndComboBox::paintEvent(QPaintEvent *) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() >= 0)
    DrawItem(painter, currentIndex(),
             style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this));
}
