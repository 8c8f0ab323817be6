#pragma once

#include "components/foundation/ColourConversions.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class TQelAppProperty;
class TQelColourDialog;
class TqvFontDialog;

// The text dialog of graph and diagram texts: the wording, its font and colour, bold, italic,
// underline and strike-out, an opaque background in a colour of its own or none, and the
// angle in quarter turns.
class TTextEditDialog : public QDialog {
  Q_OBJECT
public:
  // The background colour that stands for none.
  static constexpr TColor NoBackground = 4660;

  explicit TTextEditDialog(QWidget *owner = nullptr);
  ~TTextEditDialog() override;

  void Setup(const QString &text, const QString &fontName, int size, TColor colour, int styleFlags, int angle,
             TColor background);
  int GetStyleFlags() const;
  TColor GetBackgroundColour() const;
  int GetAngle() const;
  void SetBackgroundColour(TColor colour);
  // The properties whose names "Property..." offers; none disables it.
  void SetProperties(const TQelAppProperty *properties);

  QString Text() const;
  // The font dialog's font (name and size) and colour.
  QFont Font() const;
  TColor FontColour() const;
  TqvFontDialog *FontDialog1() const { return FFontDialog1; }

public slots:
  void FormShow();
  void SelectFontClick();
  void But_PropertyClick();
  void SBut_BgColourClick();
  void But_ClearHighlightColourClick();
  void tBut_RotateClick();
  void actBoldExecute();
  void actItalicExecute();
  void actStrikeoutExecute();
  void actUnderlineExecute();
  void actTransparentExecute();

protected:
  void showEvent(QShowEvent *event) override;
  QLineEdit *Edit1;
  QToolButton *tBut_Rotate;
  QAction *FRotateSeparator = nullptr;

private:
  void SyncStyleButtons();
  void ShowFontSample();
  void SetStyle(QAction *action, void (QFont::*set)(bool));
  void ShowRotation();

  QLabel *Panel1;
  QPushButton *SelectFont;
  QPushButton *But_Property;
  QLabel *Pan_BgColour;
  QToolButton *SBut_BgColour;
  QPushButton *But_ClearHighlightColour;
  QToolBar *ToolBar1;
  QAction *actBold, *actItalic, *actStrikeout, *actUnderline, *actTransparent;
  QPushButton *OK;
  QPushButton *Cancel;
  TqvFontDialog *FFontDialog1;
  TQelColourDialog *FColourDialog;
  const TQelAppProperty *FProperties = nullptr;
  int FRotateImage = 5;
};
