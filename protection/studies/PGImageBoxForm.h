#pragma once

#include "protection/models/GraphBoxDialogs.h"

class QLineEdit;
class TqvUpDown;

// A picture box's shadow, border and scale, with the picture's own size beside the scale.
class TFrm_PGImageBox : public TFrm_PGBoxProperties {
public:
  explicit TFrm_PGImageBox(QWidget *owner);

  // Raises for a box that is not a picture box.
  void SetBox(TpgBox *box) override;
  // A scale of 0 is refused with a message and the dialog stays.
  void But_OKClick() override;
  // The scale typed, 0 when the edit holds no whole number.
  int Scale() const;

  QGroupBox *Gb_Image = nullptr;
  QLineEdit *Ed_Scale = nullptr;
  TqvUpDown *Ud_Scale = nullptr;
  QLineEdit *Ed_OriginalHeight = nullptr;
  QLineEdit *Ed_OriginalWidth = nullptr;
};
