#pragma once

#include "components/foundation/ColourConversions.h"

#include "protection/models/OwnerDrawnComboBox.h"

// A drop-down list of line widths from MinWidth to MaxWidth, each item drawn as a line of its
// width in LineColour; the item texts are never shown.
class TqvLineWidthComboBox : public TqvOwnerDrawnComboBox {
public:
  static constexpr int WidestLine = 14;

  explicit TqvLineWidthComboBox(QWidget *parent = nullptr);

  TColor LineColour() const { return FLineColour; }
  void SetLineColour(TColor colour);
  int MinWidth() const { return FMinWidth; }
  // 0 or below gives 1; never above MaxWidth.
  void SetMinWidth(int width);
  int MaxWidth() const { return FMaxWidth; }
  // At most 14; never below MinWidth.
  void SetMaxWidth(int width);
  // A width outside the range leaves the selection as it is.
  void SetWidth(int width);
  int GetWidth() const { return currentIndex() + FMinWidth; }
  void DrawItem(QPainter &canvas, int index, const QRect &rect) const override;


private:
  void FillItems();
  TColor FLineColour = clBlack;
  int FMinWidth = 1;
  int FMaxWidth = 5;
};
