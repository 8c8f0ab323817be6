/*
 * Lists line-end symbols by number and keeps the number as the item's text, so selecting, reading
 * back and drawing go through that text.
 */
#include "protection/models/LineEndComboBox.h"

#include <QPainter>

TqvLineEndComboBox::TqvLineEndComboBox(QWidget *parent) : TqvOwnerDrawnComboBox(parent) {
  FSample.SetSize(1);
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
  // GetSymbol gives 0 both for symbol 0 and for no selection, so the index is asked first.
  const int selected = currentIndex() >= 0 ? GetSymbol() : -1;
  clear();
  for (int s : symbols)
    addItem(QString::number(s));
  // Qt selects the first item added to an empty list; this undoes it, so a symbol no longer listed
  // does not turn into the first one.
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

