#pragma once

#include "components/foundation/ColourConversions.h"
#include "protection/models/OwnerDrawnComboBox.h"
#include "protection/models/core/GraphPrimitives.h"

#include <vector>

// A drop-down list of line-end symbols, each item drawn as a short line with the symbol at
// one end.
class TqvLineEndComboBox : public TqvOwnerDrawnComboBox {
public:
  enum TSymbolPosition { spStart, spEnd };

  explicit TqvLineEndComboBox(QWidget *parent = nullptr);

  TColor LineEndColour() const { return FColour; }
  void SetLineEndColour(TColor colour);
  TSymbolPosition SymbolPosition = spEnd;
  // Keeps the selected symbol when it is listed again; an empty list leaves no selection.
  void SetSymbols(const std::vector<int> &symbols);
  // Nothing is selected for a symbol that is not listed.
  void SetSymbol(int symbol);
  // 0 when nothing is selected.
  int GetSymbol() const;
  void DrawItem(QPainter &canvas, int index, const QRect &rect) const override;

private:
  TColor FColour = clBlack;
  mutable TqvLineEnd FSample;
};
