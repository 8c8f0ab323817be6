#pragma once

#include "blox/model/LabelEditor.h"
#include "blox/model/ValueEditor.h"
#include "components/foundation/ColourConversions.h"

#include <QLineEdit>

#include <functional>

class TbMain;

// The colour of a box while it has the focus.
constexpr TColor PelkFocusColour = 0xC0DCC0;

// The borderless edit box a block places on the diagram window for its label or one of its
// parameters: it scales and moves with the diagram's zoom, shows the focus by colour and
// passes Enter to the program's key handler.
class TPelkEdit : public QLineEdit, public TBlockLabelEditor {
public:
  // Alignment: 0 left, 1 right, 2 centred; the tab index is the box's place in the tab order
  // and its tag.
  TPelkEdit(QWidget *AOwner, uint8_t AAlignment, int ATabIndex, int AOffsetX, int AOffsetY);

  TColor BackColour;
  int BaseWidth = 110;
  int BaseHeight;
  int OffsetY;
  int OffsetX;
  int BaseFontSize = 8;
  uint8_t Alignment;
  int Tag() const { return FTag; }
  bool HasFocusColour() const { return FFocusColour; }

  // The label editor's side.
  QString Text() const override { return text(); }
  void SetText(const QString &AText) override { setText(AText); }
  bool Enabled() const override { return isEnabled(); }
  void SetEnabled(bool AEnabled) override { setEnabled(AEnabled); }
  void SetVisible(bool AVisible) override { setVisible(AVisible); }
  void SetFocus() override { setFocus(Qt::OtherFocusReason); }
  void SelectAll() override { selectAll(); }
  void Place(int X, int Y, double AScale) override;

protected:
  void focusInEvent(QFocusEvent *AEvent) override;
  void focusOutEvent(QFocusEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;
  void SetBoxColour(TColor AColour);
  // Leaves the box as it was before it had the focus.
  void Unfocus();

private:
  int FTag;
  bool FFocusColour = false;
};

// A parameter box that takes numbers only; the box a block keeps a parameter in.
class TPelkFloatEdit : public TPelkEdit, public TBlockValueEditor {
public:
  TPelkFloatEdit(QWidget *AOwner, uint8_t AAlignment, int ATabIndex, int AOffsetX, int AOffsetY);

  bool AllowNegative = true;
  double DefaultValue = 0;

  // DefaultValue when empty, else the text as a number in the locale's format; raises
  // EConvertError for a text that is not one.
  double GetValue() const override;
  bool IsValid() const override;
  // The value in general format, up to 15 significant digits.
  void ShowValue(double AX) override;

  // The block's side.
  QString Text() const override { return text(); }
  void SetText(const QString &AText) override { setText(AText); }
  bool Enabled() const override { return isEnabled(); }
  void SetEnabled(bool AEnabled) override { setEnabled(AEnabled); }
  void SetVisible(bool AVisible) override { setVisible(AVisible); }
  void SetFocus() override { setFocus(Qt::OtherFocusReason); }
  void SelectAll() override { selectAll(); }
  void Place(int X, int Y, double AScale) override { TPelkEdit::Place(X, Y, AScale); }
  void SetEmptyValue(double AValue) override { DefaultValue = AValue; }
  void SetNegativeAllowed(bool AAllowed) override { AllowNegative = AAllowed; }
  QPoint BoxOffset() const override { return {OffsetX, OffsetY}; }
  void SetBoxOffset(QPoint AOffset) override {
    OffsetX = AOffset.x();
    OffsetY = AOffset.y();
  }
  int BoxWidth() const override { return BaseWidth; }
  int BoxHeight() const override { return BaseHeight; }
  // Whether the typed character reaches the box.
  bool AcceptsCharacter(QChar ACharacter) const;

protected:
  void focusOutEvent(QFocusEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;
};

// A box of text (a formula's): it takes what is typed, at most 20 characters, and holds a
// longer text given to it whole; its value is its text.
class TPelkTextEdit : public TPelkEdit, public TBlockValueEditor {
public:
  TPelkTextEdit(QWidget *AOwner, uint8_t AAlignment, int ATabIndex, int AOffsetX, int AOffsetY);

  QString Text() const override { return text(); }
  void SetText(const QString &AText) override;
  bool Enabled() const override { return isEnabled(); }
  void SetEnabled(bool AEnabled) override { setEnabled(AEnabled); }
  void SetVisible(bool AVisible) override { setVisible(AVisible); }
  void SetFocus() override { setFocus(Qt::OtherFocusReason); }
  void SelectAll() override { selectAll(); }
  void Place(int X, int Y, double AScale) override { TPelkEdit::Place(X, Y, AScale); }
  double GetValue() const override { return 0; }
  bool IsValid() const override { return true; }
  void ShowValue(double AX) override { SetText(QString::number(AX)); }
  void SetEmptyValue(double) override {}
  void SetNegativeAllowed(bool) override {}
  QPoint BoxOffset() const override { return {OffsetX, OffsetY}; }
  void SetBoxOffset(QPoint AOffset) override {
    OffsetX = AOffset.x();
    OffsetY = AOffset.y();
  }
  int BoxWidth() const override { return BaseWidth; }
  int BoxHeight() const override { return BaseHeight; }
};

// The key handler of every box: Enter steps to the next box of the block, or in its last box
// commits the block's edit.
struct TEventHandlers {
  // The current block of the current diagram window, and the end of its edit; the main window
  // gives both.
  static std::function<TbMain *()> &CurrentBlock();
  static std::function<void()> &EditEnded();
  static void KeyPress(TPelkEdit &ASender, int AKey);
};

// While the zoom window paints, boxes keep their places.
bool &ZoomWindowPainting();
