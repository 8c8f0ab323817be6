#pragma once

#include "components/foundation/ColourConversions.h"

#include <QDialog>

class QButtonGroup;
class QTimer;
class QToolButton;
class TXLWorkBook;

// The 40 colours of a workbook's palette as a borderless panel of buttons: a click takes
// the button's colour and number and closes the panel, as does pressing the left mouse
// button anywhere outside it.
class TFrm_MSWorkbookColourPicker : public QDialog {
  Q_OBJECT
public:
  static constexpr int PaletteCount = 40;

  explicit TFrm_MSWorkbookColourPicker(QWidget *AOwner = nullptr);
  ~TFrm_MSWorkbookColourPicker() override;

  // Draws the workbook's colours 1 to 40 on the buttons and fills the palette table shared
  // by all pickers.
  void LoadWindow(const TXLWorkBook &AWorkbook);

  TColor Colour() const { return FColour; }
  // A colour not in the palette leaves index 1.
  void SetColour(TColor AValue);
  int ColourIndex() const { return FColourIndex; }
  // A value outside 1 to 40 becomes 1.
  void SetColourIndex(int AValue);
  int Count() const { return PaletteCount; }
  // Entry 1 to 40; 0 outside.
  static TColor Colours(int AItemIndex);
  // Shows the panel modally with its top-left corner at the point.
  int Popup(int X, int Y);

  QToolButton *SpeedButton(int AIndex) const;

public slots:
  void SBut_Click(int AIndex);
  void TimerTick();

protected:
  void showEvent(QShowEvent *AEvent) override;
  void hideEvent(QHideEvent *AEvent) override;

private:
  QButtonGroup *FGroup;
  QTimer *FTimer;
  TColor FColour = 0;
  int FColourIndex = 1;
};
