#pragma once

#include "components/foundation/ColourConversions.h"
#include "components/foundation/NumericRanges.h"
#include "platform/base/Exception.h"

#include <QAbstractButton>
#include <QColor>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

// The value that numeric edits show as an empty field unless told otherwise.
constexpr int DefaultBlankValue = -290662;

// A single-line edit that shows its own colour while it has the focus and can take Enter as
// Tab.
class TqvCustomEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TqvCustomEdit(QWidget *AParent = nullptr);

  TColor FocusedColour() const { return FFocusedColour; }
  void SetFocusedColour(TColor AColour) { FFocusedColour = AColour; }
  bool EnterKeyActLikeTab() const { return FEnterKeyActLikeTab; }
  void SetEnterKeyActLikeTab(bool AValue) { FEnterKeyActLikeTab = AValue; }

protected:
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void RestoreColour();

private:
  TColor FFocusedColour;
  QColor FColourBeforeFocus;
  bool FEnterKeyActLikeTab = false;
};

// An edit that refuses wrong input while it is typed or pasted and puts back the value it
// had on entry when Esc is pressed.
class TqvFilteredEdit : public TqvCustomEdit {
  Q_OBJECT
public:
  explicit TqvFilteredEdit(QWidget *AParent = nullptr);
  // Makes an edit from code, placed on its parent.
  template <class TEdit>
  static TEdit *CreateAtRunTime(QWidget *AParent, const QString &AName, int ALeft, int ATop, int AWidth, int ATag) {
    auto *edit = new TEdit(AParent);
    edit->PlaceAtRunTime(AName, ALeft, ATop, AWidth, ATag);
    return edit;
  }

  // The edit's text with its selection (or, without one, the caret) replaced by AText;
  // AText itself for an empty edit.
  QString GetResultingText(const QString &AText) const;
  // Sets the text when every character passes the character filter (and the class's own
  // rule); refused text leaves the old text.
  void SetText(const QString &AText);
  // Replaces the selection when every character passes the character filter.
  void ReplaceSelection(const QString &AText);
  // Pastes the clipboard text when every character passes and the entry is valid.
  void PasteFiltered();
  int Tag() const { return FTag; }

protected:
  virtual void RestoreValue();
  virtual void RememberValue();
  virtual bool IsValidChar(QChar AChar) const;
  virtual bool IsValidEntry(const QString &AText) const;
  virtual bool AcceptsSetText(const QString &AText) const;

  bool AllCharsValid(const QString &AText) const;
  void focusInEvent(QFocusEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

private:
  void PlaceAtRunTime(const QString &AName, int ALeft, int ATop, int AWidth, int ATag);
  QString FRememberedText;
  int FTag = 0;
};

// Database and table names: letters, digits and a few signs, not beginning with a digit.
class TqvDbNameEdit : public TqvFilteredEdit {
  Q_OBJECT
public:
  using TqvFilteredEdit::TqvFilteredEdit;

protected:
  bool IsValidChar(QChar AChar) const override;
  bool IsValidEntry(const QString &AText) const override;
  bool AcceptsSetText(const QString &AText) const override;
};

// Refuses the characters of its Filter.
class TqvGeneralFilterEdit : public TqvFilteredEdit {
  Q_OBJECT
public:
  using TqvFilteredEdit::TqvFilteredEdit;
  const QString &Filter() const { return FFilter; }
  void SetFilter(const QString &AFilter) { FFilter = AFilter; }

protected:
  bool IsValidChar(QChar AChar) const override;

private:
  QString FFilter;
};

// A number with a sign rule, an optional blank value shown as an empty field, and a range
// check with its message when the user leaves the field.
class TqvNumericEdit : public TqvFilteredEdit {
  Q_OBJECT
public:
  explicit TqvNumericEdit(QWidget *AParent = nullptr);

  bool AllowNegative() const { return FAllowNegative; }
  void SetAllowNegative(bool AValue);
  QAbstractButton *CancelButton() const { return FCancelButton; }
  void SetCancelButton(QAbstractButton *AButton) { FCancelButton = AButton; }
  bool HasBlankValue() const { return FHasBlankValue; }
  void SetHasBlankValue(bool AValue);
  int BlankValue() const { return FBlankValue; }
  void SetBlankValue(int AValue);
  bool RightToLeftJustify() const { return FRightToLeftJustify; }
  void SetRightToLeftJustify(bool AValue) { FRightToLeftJustify = AValue; }
  TNumericEditValidation Validation() const { return FValidation; }
  void SetValidation(TNumericEditValidation AValue) { FValidation = AValue; }
  QString ValueAsString() const { return text(); }
  void SetValueAsString(const QString &AText) { ValueFromText(AText); }

  // The range check: true while the cancel button has the focus; otherwise shows the
  // message of the failed check in an information box and answers false.
  virtual bool ValueOkay();

protected:
  virtual void ValueFromText(const QString &AText) = 0;
  virtual void ValueLimitsChanged() = 0;
  virtual void BlankValueChanged() = 0;
  virtual bool IsValidNumber(const QString &AText) const = 0;
  virtual double RangeValue() const = 0;
  virtual double RangeMin() const = 0;
  virtual double RangeMax() const = 0;
  // The text is about to be checked on leaving (a float edit rewrites it from its value).
  virtual void BeforeExitCheck() {}

  bool IsValidChar(QChar AChar) const override;
  bool IsValidEntry(const QString &AText) const override;
  bool AcceptsSetText(const QString &AText) const override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

private:
  bool FAllowNegative = false;
  QPointer<QAbstractButton> FCancelButton;
  bool FHasBlankValue = false;
  int FBlankValue = DefaultBlankValue;
  bool FRightToLeftJustify = false;
  TNumericEditValidation FValidation = nvNone;
};

class TqvIntegerEdit : public TqvNumericEdit {
  Q_OBJECT
public:
  explicit TqvIntegerEdit(QWidget *AParent = nullptr);

  int Value() const;
  void SetValue(int AValue);
  int MinValue() const { return FMinValue; }
  void SetMinValue(int AValue);
  int MaxValue() const { return FMaxValue; }
  void SetMaxValue(int AValue);
  int Precision() const { return FPrecision; }
  void SetPrecision(int AValue) { FPrecision = std::max(0, AValue); }

protected:
  void RestoreValue() override;
  void RememberValue() override;
  void ValueFromText(const QString &AText) override;
  void ValueLimitsChanged() override;
  void BlankValueChanged() override;
  bool IsValidNumber(const QString &AText) const override;
  double RangeValue() const override { return Value(); }
  double RangeMin() const override { return FMinValue; }
  double RangeMax() const override { return FMaxValue; }

public:
  bool IsBlankValue(int AValue) const { return HasBlankValue() && AValue == BlankValue(); }

private:
  int FMinValue = 0;
  int FMaxValue = 0;
  int FPrecision = 0;
  int FRemembered = 0;
};

class TqvFloatEdit : public TqvNumericEdit {
  Q_OBJECT
public:
  explicit TqvFloatEdit(QWidget *AParent = nullptr);

  double Value() const;
  void SetValue(double AValue);
  double MinValue() const { return FMinValue; }
  void SetMinValue(double AValue);
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double AValue);
  int DecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(int AValue);
  int Precision() const { return FPrecision; }
  void SetPrecision(int AValue);

protected:
  void RestoreValue() override;
  void RememberValue() override;
  void ValueFromText(const QString &AText) override;
  void ValueLimitsChanged() override;
  void BlankValueChanged() override;
  bool IsValidNumber(const QString &AText) const override;
  bool IsValidChar(QChar AChar) const override;
  double RangeValue() const override { return Value(); }
  double RangeMin() const override { return FMinValue; }
  double RangeMax() const override { return FMaxValue; }
  void BeforeExitCheck() override;

public:
  // A value that rounds to the blank value shows as an empty field.
  bool IsBlankValue(double AValue) const;

private:
  double FMinValue = 0;
  double FMaxValue = 0;
  int FDecimalPlaces = 5;
  int FPrecision = 6;
  double FRemembered = 0;
};

// The edit's text with its selection (or, without one, the caret) replaced by AText;
// AText itself for an empty edit.
QString ResultingEditText(const QLineEdit &AEdit, const QString &AText);
// A real read in the locale's format (its decimal separator, an exponent allowed).
bool TryReadLocaleFloat(const QString &AText, double &AValue);
// The value with up to ADecimals decimals, trailing zeros dropped, at least one digit
// before the locale's decimal separator.
QString FormatFloatDecimals(double AValue, int ADecimals);
