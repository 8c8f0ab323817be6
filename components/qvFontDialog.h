#pragma once

#include "components/foundation/ColourConversions.h"

#include <QDialog>
#include <QFont>

class QFontDialog;
class QPushButton;
class TQelColourDialog;

// The suite's font dialog: name, size, style and colour. Qt's own font dialog has no colour,
// so it is shown inside this one with a colour choice beside it.
class TqvFontDialog : public QDialog {
  Q_OBJECT
public:
  explicit TqvFontDialog(QWidget *AOwner = nullptr);
  ~TqvFontDialog() override;

  // The font given, until the user confirms another.
  QFont Font() const { return FFont; }
  void SetFont(const QFont &AFont);
  TColor Colour() const { return FColour; }
  void SetColour(TColor AColour);
  // Shows the dialog modally; true when the user confirms.
  bool Execute();

public slots:
  void But_ColourClick();

private:
  QFontDialog *FFontDialog;
  QPushButton *FBut_Colour;
  TQelColourDialog *FColourDialog;
  TColor FColour = clBlack;
  QFont FFont;
};
