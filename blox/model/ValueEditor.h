#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>

class QPainter;
class TDiagramWindowLink;

// The edit box a block keeps one numeric parameter in. In a diagram window it is the window's
// number box laid over the diagram at its offset from the block's top-left corner; without a
// window a plain holder of the text.
class TBlockValueEditor {
public:
  // The box's size in diagram units at scale 1.
  static constexpr int DefaultBoxWidth = 40;
  static constexpr int DefaultBoxHeight = 14;

  virtual ~TBlockValueEditor() = default;
  virtual QString Text() const = 0;
  virtual void SetText(const QString &AText) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool AEnabled) = 0;
  virtual void SetVisible(bool AVisible) = 0;
  virtual void SetFocus() = 0;
  virtual void SelectAll() = 0;
  // Puts the box for a block whose top-left corner lies at (X, Y) from the diagram point shown
  // at the window's corner, at zoom AScale; the box adds its own offset.
  virtual void Place(int X, int Y, double AScale) = 0;
  // The value when the box is empty, else the text as a number; raises EConvertError for a
  // text that is not one.
  virtual double GetValue() const = 0;
  virtual bool IsValid() const = 0;
  // The value in general format, up to 15 significant digits.
  virtual void ShowValue(double AX) = 0;
  virtual void SetEmptyValue(double AValue) = 0;
  virtual void SetNegativeAllowed(bool AAllowed) = 0;
  virtual QPoint BoxOffset() const = 0;
  virtual void SetBoxOffset(QPoint AOffset) = 0;
  virtual int BoxWidth() const { return DefaultBoxWidth; }
  virtual int BoxHeight() const { return DefaultBoxHeight; }
};

// The box of a block without a window.
class TValueTextHolder : public TBlockValueEditor {
public:
  QString Text() const override { return FText; }
  void SetText(const QString &AText) override { FText = AText; }
  bool Enabled() const override { return FEnabled; }
  void SetEnabled(bool AEnabled) override { FEnabled = AEnabled; }
  void SetVisible(bool AVisible) override { FVisible = AVisible; }
  bool Visible() const { return FVisible; }
  void SetFocus() override {}
  void SelectAll() override {}
  void Place(int X, int Y, double AScale) override {}
  double GetValue() const override;
  bool IsValid() const override;
  void ShowValue(double AX) override;
  void SetEmptyValue(double AValue) override { FEmptyValue = AValue; }
  void SetNegativeAllowed(bool AAllowed) override { FNegativeAllowed = AAllowed; }
  bool NegativeAllowed() const { return FNegativeAllowed; }
  QPoint BoxOffset() const override { return FOffset; }
  void SetBoxOffset(QPoint AOffset) override { FOffset = AOffset; }

private:
  QString FText;
  bool FEnabled = false;
  bool FVisible = false;
  bool FNegativeAllowed = true;
  double FEmptyValue = 0;
  QPoint FOffset;
};

// A value as a parameter box shows it: general format, up to 15 significant digits, the locale's
// decimal separator and no digit grouping.
QString GeneralValueText(double AValue);

// Alignment of a box's text: 0 left, 1 right, 2 centred.
enum TValueBoxAlignment : uint8_t { vaLeft = 0, vaRight = 1, vaCentre = 2 };

// The window's box, or a text holder without a window. The tab index is the box's place among
// the block's boxes: Enter in the box whose index is the block's ParamCount ends the edit.
std::unique_ptr<TBlockValueEditor> CreateValueEditor(TDiagramWindowLink *AWindow, uint8_t AAlignment, int ATabIndex,
                                                     int AOffsetX, int AOffsetY);
// The window's text box (a formula's), or a text holder without a window; the box takes what
// is typed as it stands, its value being its text.
std::unique_ptr<TBlockValueEditor> CreateTextEditor(TDiagramWindowLink *AWindow, uint8_t AAlignment, int ATabIndex,
                                                    int AOffsetX, int AOffsetY);

// One parameter box of a block with the routines every kind uses on it.
class TParamBox {
public:
  TParamBox(TDiagramWindowLink *AWindow, uint8_t AAlignment, int ATabIndex, int AOffsetX, int AOffsetY);
  // A box of text: its value is not read, its text is.
  static TParamBox TextBox(TDiagramWindowLink *AWindow, uint8_t AAlignment, int ATabIndex, int AOffsetX, int AOffsetY);

  TBlockValueEditor &Edit() const { return *FEdit; }
  void Show(double AValue) { FEdit->ShowValue(AValue); }
  double Value() const { return FEdit->GetValue(); }
  bool Empty() const { return FEdit->Text().isEmpty(); }
  QPoint Offset() const { return FEdit->BoxOffset(); }
  void SetOffset(int AX, int AY) { FEdit->SetBoxOffset({AX, AY}); }
  // Enabled and shown for editing.
  void Open();
  // Disabled and hidden.
  void Close();
  // Places the box for the block drawn with its corner at (AScreenX, AScreenY).
  void Place(int AScreenX, int AScreenY, double AScale) { FEdit->Place(AScreenX, AScreenY, AScale); }
  // Draws the box's text where the box lies, aligned as the box aligns it.
  void DrawText(QPainter &ACanvas, int AScreenX, int AScreenY, double AScale) const;

private:
  TParamBox(std::unique_ptr<TBlockValueEditor> AEdit, uint8_t AAlignment);

  std::unique_ptr<TBlockValueEditor> FEdit;
  uint8_t FAlignment;
};
