/*
 * Implements line edits that filter typing and pasting, from a plain coloured edit up to
 * whole-number and real-number fields. The filtered edit drives the work: it asks virtual
 * functions whether a character is allowed and whether the text that would result is acceptable,
 * and derived classes supply the rules. Numeric edits keep their number in the text itself, so
 * Value parses it and SetValue formats it. Gaining the focus remembers the value for Esc; leaving
 * runs the range check, and a failed check brings the focus back.
 */
#include "components/ValidatedEdits.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "platform/base/CodePage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QTimer>

#include <cmath>

namespace {

// Takes a new lower (or upper) limit of a numeric edit: the other limit follows it, and a
// value beyond it moves onto it when the edit's check has such a limit.
template <class TEdit, class T>
void TakeNumericLimit(TEdit &AEdit, T AValue, T &ALimit, T &AOther, bool ALower) {
  // Where negative numbers are not allowed, a negative limit is stored as 0.
  ALimit = AValue < 0 && !AEdit.AllowNegative() ? 0 : AValue;
  // Keeps the lower limit from passing the upper one: with limits 0 and 10, a new lower limit of
  // 50 makes both 50.
  if (ALower ? AOther < ALimit : AOther > ALimit)
    AOther = ALimit;
  const T current = AEdit.Value();
  const bool checked =
      ALower ? ValidationHasLowerLimit(AEdit.Validation()) : ValidationHasUpperLimit(AEdit.Validation());
  // The blank value stands for an empty field, so it is left alone even when it lies outside the
  // limits.
  if (checked && !AEdit.IsBlankValue(current) && (ALower ? current < ALimit : current > ALimit))
    AEdit.SetValue(ALimit);
}

bool IsAsciiDigitChar(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

bool TryReadLocaleFloat(const QString &AText, double &AValue) {
  const QChar separator = DecimalSeparator();
  QString text = AText.trimmed();
  if (separator != QLatin1Char('.')) {
    // In a locale with another separator a point is refused. Otherwise, after the replacement
    // below, "1.5" would read the same as "1,5".
    if (text.contains(QLatin1Char('.')))
      return false;
    text.replace(separator, QLatin1Char('.'));
  }
  QLocale c = QLocale::c();
  // The C locale groups digits with commas. Without this option, "1,000" could be read as 1000
  // where the point is the decimal separator.
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double value = c.toDouble(text, &ok);
  // Infinity and not-a-number are refused as well. AValue is written only on success, so callers
  // may preset a default.
  if (!ok || !std::isfinite(value))
    return false;
  AValue = value;
  return true;
}

QString FormatFloatDecimals(double AValue, int ADecimals) {
  QString text = QString::number(AValue, 'f', ADecimals);
  // Zeros are cut only behind a decimal point; otherwise 100 shown with no decimals would shrink
  // to 1. With five decimals, "2.50000" becomes "2.5" and "3.00000" becomes "3".
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0')))
      text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
      text.chop(1);
  }
  // A tiny negative number can round to nothing: -0.000001 with five decimals gives "-0.00000",
  // which the trimming turns into "-0".
  if (text == QLatin1String("-0"))
    text = QStringLiteral("0");
  // The locale's separator goes in last because the trimming above looks for a point.
  text.replace(QLatin1Char('.'), DecimalSeparator());
  return text;
}

// --- TqvCustomEdit ---

TqvCustomEdit::TqvCustomEdit(QWidget *AParent)
    : QLineEdit(AParent), FFocusedColour(QColorToColour(palette().color(QPalette::Base))) {}

void TqvCustomEdit::focusInEvent(QFocusEvent *event) {
  // The colour is saved before it is overwritten, so a background set while the edit was out of
  // focus comes back on leaving.
  FColourBeforeFocus = palette().color(QPalette::Base);
  QPalette p = palette();
  p.setColor(QPalette::Base, ColourToQColor(FFocusedColour));
  setPalette(p);
  QLineEdit::focusInEvent(event);
}

void TqvCustomEdit::RestoreColour() {
  // The saved colour is invalid until the first focus-in, and then there is nothing to put back.
  if (!FColourBeforeFocus.isValid())
    return;
  QPalette p = palette();
  p.setColor(QPalette::Base, FColourBeforeFocus);
  setPalette(p);
}

void TqvCustomEdit::focusOutEvent(QFocusEvent *event) {
  RestoreColour();
  QLineEdit::focusOutEvent(event);
}

void TqvCustomEdit::keyPressEvent(QKeyEvent *event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Shift reverses the direction, as it does for Tab. The key is used up here, so QLineEdit does
  // not see it and does not emit returnPressed.
  if (enter && FEnterKeyActLikeTab) {
    if (parentWidget())
      focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// --- TqvFilteredEdit ---

TqvFilteredEdit::TqvFilteredEdit(QWidget *AParent) : TqvCustomEdit(AParent) {}

void TqvFilteredEdit::PlaceAtRunTime(const QString &AName, int ALeft, int ATop, int AWidth, int ATag) {
  setObjectName(AName);
  setGeometry(ALeft, ATop, AWidth, sizeHint().height());
  FTag = ATag;
}

QString ResultingEditText(const QLineEdit &AEdit, const QString &AText) {
  const QString current = AEdit.text();
  if (current.isEmpty())
    return AText;
  // With "1234" and "23" selected, inserting "9" gives "194". Without a selection the length is 0
  // and the text goes in at the caret.
  const int start = AEdit.hasSelectedText() ? AEdit.selectionStart() : AEdit.cursorPosition();
  const int length = AEdit.hasSelectedText() ? int(AEdit.selectedText().length()) : 0;
  return current.left(start) + AText + current.mid(start + length);
}

QString TqvFilteredEdit::GetResultingText(const QString &AText) const { return ResultingEditText(*this, AText); }

// Empty text passes, so whether a field may be emptied by SetText is left to AcceptsSetText.
bool TqvFilteredEdit::AllCharsValid(const QString &AText) const {
  return std::all_of(AText.cbegin(), AText.cend(), [this](QChar c) { return IsValidChar(c); });
}

// Does not renew the remembered value, so Esc still goes back to the earlier one.
void TqvFilteredEdit::SetText(const QString &AText) {
  if (AllCharsValid(AText) && AcceptsSetText(AText))
    QLineEdit::setText(AText);
}

void TqvFilteredEdit::ReplaceSelection(const QString &AText) {
  if (AllCharsValid(AText))
    insert(AText);
}

void TqvFilteredEdit::PasteFiltered() {
  const QString clip = QApplication::clipboard()->text();
  // All or nothing: one refused character rejects the whole clipboard text. IsValidEntry then
  // judges the text as it would stand after the insertion.
  if (!clip.isEmpty() && AllCharsValid(clip) && IsValidEntry(clip))
    insert(clip);
}

// Goes straight to QLineEdit, past the filter. The numeric edits override this pair to remember a
// number instead of the text.
void TqvFilteredEdit::RestoreValue() { QLineEdit::setText(FRememberedText); }
void TqvFilteredEdit::RememberValue() { FRememberedText = text(); }
bool TqvFilteredEdit::IsValidChar(QChar) const { return true; }
bool TqvFilteredEdit::IsValidEntry(const QString &) const { return true; }
bool TqvFilteredEdit::AcceptsSetText(const QString &) const { return true; }

void TqvFilteredEdit::focusInEvent(QFocusEvent *event) {
  TqvCustomEdit::focusInEvent(event);
  RememberValue();
}

void TqvFilteredEdit::keyPressEvent(QKeyEvent *event) {
  // Paste is caught first because QLineEdit would otherwise insert the clipboard text without the
  // filter.
  if (event->matches(QKeySequence::Paste)) {
    PasteFiltered();
    event->accept();
    return;
  }
  const int key = event->key();
  // Copy has to leave here, or the test for Ctrl with a letter further down would refuse it.
  if (event->matches(QKeySequence::Copy) || key == Qt::Key_Backspace || key == Qt::Key_Return ||
      key == Qt::Key_Enter) {
    TqvCustomEdit::keyPressEvent(event);
    return;
  }
  if (key == Qt::Key_Escape) {
    RestoreValue();
    update();
    selectAll();
    // Accepting the key stops it from travelling on to the parent, where Esc may have a meaning of
    // its own.
    event->accept();
    return;
  }
  const QString typed = event->text();
  // Codes below 0x20 are control characters, and with Ctrl or Alt held the key is a command rather
  // than text.
  const bool character = typed.length() == 1 && typed.at(0).unicode() >= 0x20 &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (character) {
    // The character is judged alone first, then the whole text it would produce, since a permitted
    // character may still be wrong at its place.
    if (IsValidChar(typed.at(0)) && IsValidEntry(typed))
      TqvCustomEdit::keyPressEvent(event);
    else
      QApplication::beep();
    event->accept();
    return;
  }
  // Other control characters are refused; movement and deletion keys work as usual.
  if (event->modifiers() & Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z) {
    // Select all, cut and undo by Ctrl and a letter end here too, since only copy and paste were
    // let through above.
    QApplication::beep();
    event->accept();
    return;
  }
  TqvCustomEdit::keyPressEvent(event);
}

void TqvFilteredEdit::mouseDoubleClickEvent(QMouseEvent *event) {
  // QLineEdit selects the word under the mouse first; selectAll then widens that to the whole
  // text.
  TqvCustomEdit::mouseDoubleClickEvent(event);
  selectAll();
}

void TqvFilteredEdit::contextMenuEvent(QContextMenuEvent *event) {
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  if (QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
    // Cuts the menu entry off from QLineEdit's own paste, so that the filtered one is the only
    // paste it runs.
    paste->disconnect();
    connect(paste, &QAction::triggered, this, &TqvFilteredEdit::PasteFiltered);
  }
  menu->exec(event->globalPos());
}

// --- TqvDbNameEdit ---

bool TqvDbNameEdit::IsValidChar(QChar AChar) const {
  static const QString Signs = QStringLiteral("!$%&@_~");
  const ushort u = AChar.unicode();
  if (u == 8 || Signs.contains(AChar) || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
    return true;
  // Accented letters and signs are judged by their code in the names' 8-bit code page.
  const QByteArray code = ToWindows1252(QString(AChar));
  const auto b = static_cast<unsigned char>(code.at(0));
  // In Windows-1252, "é" is 233 and passes, while "ÿ" is 255 and is refused.
  return code != "?" && b >= 128 && b <= 254;
}

bool TqvDbNameEdit::IsValidEntry(const QString &AText) const {
  const QString result = GetResultingText(AText);
  // Looks at the text after the insertion: a "5" typed behind "abc" is fine, but in front of it
  // gives "5abc" and is refused.
  return result.isEmpty() || !IsAsciiDigitChar(result.at(0));
}

bool TqvDbNameEdit::AcceptsSetText(const QString &AText) const { return AText.isEmpty() || !IsAsciiDigitChar(AText.at(0)); }

// --- TqvGeneralFilterEdit ---

bool TqvGeneralFilterEdit::IsValidChar(QChar AChar) const {
  return AChar.unicode() != 27 && !FFilter.contains(AChar);
}

// --- TqvNumericEdit ---

TqvNumericEdit::TqvNumericEdit(QWidget *AParent) : TqvFilteredEdit(AParent) {}

void TqvNumericEdit::SetAllowNegative(bool AValue) {
  FAllowNegative = AValue;
  // Brings limits and value under the new rule: when negatives are switched off, limits of -10 and
  // 10 become 0 and 10, and a value of -5 becomes 0.
  ValueLimitsChanged();
}

void TqvNumericEdit::SetHasBlankValue(bool AValue) {
  FHasBlankValue = AValue;
  // Rewrites the text by the new setting. An empty field shows 0 once blanks are switched off.
  BlankValueChanged();
}

void TqvNumericEdit::SetBlankValue(int AValue) {
  FBlankValue = AValue;
  BlankValueChanged();
}

bool TqvNumericEdit::IsValidChar(QChar AChar) const {
  return IsAsciiDigitChar(AChar) || (FAllowNegative && AChar == QLatin1Char('-'));
}

bool TqvNumericEdit::IsValidEntry(const QString &AText) const {
  QString result = GetResultingText(AText);
  if (result.isEmpty())
    return FHasBlankValue;
  // A lone minus is not yet a number but must be allowed as the start of one, so it is tested as
  // "-0".
  if (result == QLatin1String("-")) {
    if (!FAllowNegative)
      return false;
    result = QStringLiteral("-0");
  }
  return IsValidNumber(result);
}

bool TqvNumericEdit::AcceptsSetText(const QString &AText) const {
  return AText.isEmpty() ? FHasBlankValue : IsValidNumber(AText);
}

bool TqvNumericEdit::ValueOkay() {
  // Someone leaving the field for the cancel button is giving up the input, so no message gets in
  // the way.
  if (FCancelButton && QApplication::focusWidget() == FCancelButton)
    return true;
  try {
    ValidateRange(FValidation, RangeValue(), RangeMin(), RangeMax());
  } catch (const EqvNumericEdit &e) {
    MessageDialog(TMessageKind::Information, e.Message(), mbOK);
    return false;
  }
  return true;
}

void TqvNumericEdit::focusInEvent(QFocusEvent *event) {
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  TqvFilteredEdit::focusInEvent(event);
}

void TqvNumericEdit::focusOutEvent(QFocusEvent *event) {
  // Must come before the check, since a float edit rewrites its text here and the check reads the
  // value from that text.
  BeforeExitCheck();
  if (!ValueOkay()) {
    QLineEdit::focusOutEvent(event);
    // The focus change is still under way, so taking the focus back waits for the event loop.
    // Tying the timer to this edit drops the call if the edit is destroyed first.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    return;
  }
  if (FRightToLeftJustify)
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  TqvFilteredEdit::focusOutEvent(event);
}

// --- TqvIntegerEdit ---

TqvIntegerEdit::TqvIntegerEdit(QWidget *AParent) : TqvNumericEdit(AParent) { SetValue(0); }

int TqvIntegerEdit::Value() const {
  const QString t = text();
  if (t.isEmpty())
    return HasBlankValue() ? BlankValue() : 0;
  bool ok = false;
  const int value = t.toInt(&ok);
  return ok ? value : 0;
}

void TqvIntegerEdit::SetValue(int AValue) {
  // Tested before the sign rule: the default blank value is negative and would otherwise be turned
  // into 0.
  if (IsBlankValue(AValue)) {
    QLineEdit::setText(QString());
  } else {
    const int shown = AValue < 0 && !AllowNegative() ? 0 : AValue;
    // Widened to 64 bits because the smallest int has no positive counterpart in int.
    const QString digits = QString::number(std::abs(qint64(shown)));
    // Padding is done on the bare digits and the sign is added afterwards: with a precision of 4,
    // -7 shows as "-0007".
    QString text = FPrecision > 0 ? digits.rightJustified(FPrecision, QLatin1Char('0')) : digits;
    QLineEdit::setText(shown < 0 ? QLatin1Char('-') + text : text);
  }
  // A value set from code becomes the one that Esc restores.
  RememberValue();
}

void TqvIntegerEdit::SetMinValue(int AValue) { TakeNumericLimit(*this, AValue, FMinValue, FMaxValue, true); }

void TqvIntegerEdit::SetMaxValue(int AValue) { TakeNumericLimit(*this, AValue, FMaxValue, FMinValue, false); }

void TqvIntegerEdit::RestoreValue() { SetValue(FRemembered); }
void TqvIntegerEdit::RememberValue() { FRemembered = Value(); }

void TqvIntegerEdit::ValueFromText(const QString &AText) {
  bool ok = false;
  const int value = AText.trimmed().toInt(&ok);
  SetValue(ok ? value : 0);
}

void TqvIntegerEdit::ValueLimitsChanged() {
  // Sending the stored limits through their setters again applies the current sign rule to them.
  SetMaxValue(FMaxValue);
  SetMinValue(FMinValue);
  SetValue(Value());
}

void TqvIntegerEdit::BlankValueChanged() { SetValue(Value()); }

bool TqvIntegerEdit::IsValidNumber(const QString &AText) const {
  bool ok = false;
  // The conversion also fails beyond the range of int, so a digit that would make 2147483648 is
  // refused as it is typed.
  AText.toInt(&ok);
  return ok;
}

// --- TqvFloatEdit ---

TqvFloatEdit::TqvFloatEdit(QWidget *AParent) : TqvNumericEdit(AParent) { SetValue(0); }

bool TqvFloatEdit::IsBlankValue(double AValue) const {
  // Rounds first: with a blank value of -290662, -290662.3 counts as blank too.
  return HasBlankValue() && std::nearbyint(AValue) == double(BlankValue());
}

double TqvFloatEdit::Value() const {
  const QString t = text();
  if (t.isEmpty())
    return HasBlankValue() ? BlankValue() : 0;
  double value = 0;
  return TryReadLocaleFloat(t, value) ? value : 0;
}

void TqvFloatEdit::SetValue(double AValue) {
  const double shown = AValue < 0 && !AllowNegative() ? 0 : AValue;
  QLineEdit::setText(IsBlankValue(AValue) ? QString() : FormatFloatDecimals(shown, FDecimalPlaces));
  // Reads the number back from the text, so the remembered value is the rounded one: 1.23456789
  // with five places is remembered as 1.23457.
  RememberValue();
}

void TqvFloatEdit::SetMinValue(double AValue) { TakeNumericLimit(*this, AValue, FMinValue, FMaxValue, true); }

void TqvFloatEdit::SetMaxValue(double AValue) { TakeNumericLimit(*this, AValue, FMaxValue, FMinValue, false); }

void TqvFloatEdit::SetDecimalPlaces(int AValue) {
  // The text itself is not reformatted here; the next SetValue or leaving the field does that.
  FDecimalPlaces = std::clamp(AValue, 0, 6);
  update();
}

void TqvFloatEdit::SetPrecision(int AValue) {
  FPrecision = std::clamp(AValue, 4, 12);
  update();
}

void TqvFloatEdit::RestoreValue() { SetValue(FRemembered); }
void TqvFloatEdit::RememberValue() { FRemembered = Value(); }

void TqvFloatEdit::ValueFromText(const QString &AText) {
  double value = 0;
  // Unreadable text gives the lower limit here, whereas the whole-number edit takes 0.
  SetValue(TryReadLocaleFloat(AText, value) ? value : FMinValue);
}

void TqvFloatEdit::ValueLimitsChanged() {
  SetMaxValue(FMaxValue);
  SetMinValue(FMinValue);
  SetValue(Value());
}

void TqvFloatEdit::BlankValueChanged() { SetValue(Value()); }

bool TqvFloatEdit::IsValidNumber(const QString &AText) const {
  double value = 0;
  // The sign is judged on the finished number because IsValidChar lets a minus through in any
  // case.
  return TryReadLocaleFloat(AText, value) && (AllowNegative() || value >= 0);
}

bool TqvFloatEdit::IsValidChar(QChar AChar) const {
  // The minus passes even where negative numbers are not allowed, since an exponent may need it,
  // as in 1E-3.
  return IsAsciiDigitChar(AChar) || AChar == QLatin1Char('-') || AChar == QLatin1Char('E') || AChar == QLatin1Char('e') ||
         AChar == DecimalSeparator();
}

void TqvFloatEdit::BeforeExitCheck() {
  const double value = Value();
  // Rounds what was typed to the decimals shown, so the range check and later calls of Value see
  // the same number as the user. Text that cannot be read becomes 0.
  QLineEdit::setText(IsBlankValue(value) ? QString() : FormatFloatDecimals(value, FDecimalPlaces));
}
