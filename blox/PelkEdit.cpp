#include "blox/PelkEdit.h"

#include "blox/UserOptions.h"
#include "blox/model/bMain.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>

#include <cmath>

namespace {

constexpr int PelkMaxLength = 20;
constexpr int PelkFloatMaxLength = 7;
constexpr int PelkFloatBaseWidth = 40;
constexpr int PelkBaseHeight = 14;

int BoxRounded(double AValue) { return int(std::nearbyint(AValue)); }

Qt::Alignment BoxAlignment(uint8_t AAlignment) {
  switch (AAlignment) {
  case 1:
    return Qt::AlignRight | Qt::AlignVCenter;
  case 2:
    return Qt::AlignHCenter | Qt::AlignVCenter;
  default:
    return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

bool IsEnter(const QKeyEvent &AEvent) { return AEvent.key() == Qt::Key_Return || AEvent.key() == Qt::Key_Enter; }

} // namespace

bool &ZoomWindowPainting() {
  static bool painting = false;
  return painting;
}

TPelkEdit::TPelkEdit(QWidget *AOwner, uint8_t AAlignment, int ATabIndex, int AOffsetX, int AOffsetY)
    : QLineEdit(AOwner), BackColour(UserOptions() ? UserOptions()->bgColor : clWhite),
      BaseHeight(ScaleToScreenDpi(PelkBaseHeight)), OffsetY(AOffsetY), OffsetX(AOffsetX), Alignment(AAlignment),
      FTag(ATabIndex) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(BaseFontSize);
  setFont(font);
  setMaxLength(PelkMaxLength);
  setFrame(false);
  setAlignment(BoxAlignment(AAlignment));
  setAutoFillBackground(true);
  SetBoxColour(BackColour);
  setFocusPolicy(Qt::StrongFocus);
  setVisible(false);
  setEnabled(false);
}

void TPelkEdit::SetBoxColour(TColor AColour) {
  QPalette p = palette();
  p.setColor(QPalette::Base, ColourToQColor(AColour));
  p.setColor(QPalette::Window, ColourToQColor(AColour));
  setPalette(p);
  FFocusColour = AColour == PelkFocusColour;
}

void TPelkEdit::Place(int X, int Y, double AScale) {
  if (FFocusColour || ZoomWindowPainting())
    return;
  const double s = AScale;
  const int width = BoxRounded(BaseWidth * s);
  const int height = BoxRounded(s * BaseHeight);
  setGeometry(BoxRounded(s * (X + OffsetX)), BoxRounded(s * (Y + OffsetY)), width, height);
  QFont f = font();
  f.setPointSize(std::max(1, BoxRounded(s * BaseFontSize)));
  setFont(f);
}

void TPelkEdit::focusInEvent(QFocusEvent *AEvent) {
  SetBoxColour(PelkFocusColour);
  raise();
  QLineEdit::focusInEvent(AEvent);
}

void TPelkEdit::Unfocus() {
  SetBoxColour(BackColour);
  setSelection(0, 0);
  deselect();
}

void TPelkEdit::focusOutEvent(QFocusEvent *AEvent) {
  QLineEdit::focusOutEvent(AEvent);
  Unfocus();
}

void TPelkEdit::keyPressEvent(QKeyEvent *AEvent) {
  if (IsEnter(*AEvent)) {
    TEventHandlers::KeyPress(*this, '\r');
    return;
  }
  QLineEdit::keyPressEvent(AEvent);
}

TPelkFloatEdit::TPelkFloatEdit(QWidget *AOwner, uint8_t AAlignment, int ATabIndex, int AOffsetX, int AOffsetY)
    : TPelkEdit(AOwner, AAlignment, ATabIndex, AOffsetX, AOffsetY) {
  BaseWidth = PelkFloatBaseWidth;
  setMaxLength(PelkFloatMaxLength);
}

double TPelkFloatEdit::GetValue() const {
  const QString t = text();
  if (t.isEmpty())
    return DefaultValue;
  bool ok = false;
  const double value = QLocale().toDouble(t, &ok);
  if (!ok)
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(t));
  return value;
}

bool TPelkFloatEdit::IsValid() const {
  try {
    GetValue();
    return true;
  } catch (const EConvertError &) {
    return false;
  }
}

void TPelkFloatEdit::ShowValue(double AX) { setText(GeneralValueText(AX)); }

bool TPelkFloatEdit::AcceptsCharacter(QChar ACharacter) const {
  const QString separator = QLocale().decimalPoint();
  const bool isSeparator = QString(ACharacter) == separator;
  const bool isMinus = ACharacter == QLatin1Char('-');
  if (!ACharacter.isDigit() && !isSeparator && !isMinus)
    return false;
  if (isMinus && !AllowNegative)
    return false;
  const QString t = text();
  const bool wholeSelected = selectionStart() == 0 && selectedText().size() == t.size();
  if (!wholeSelected) {
    if (isSeparator && t.contains(separator))
      return false;
    if (isMinus && t.contains(QLatin1Char('-')))
      return false;
  }
  return true;
}

void TPelkFloatEdit::keyPressEvent(QKeyEvent *AEvent) {
  // Control keys, navigation and the edit's own shortcuts pass; of the characters typed, only
  // a number's reach the box.
  const QString typed = AEvent->text();
  const bool command = AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (!command && typed.size() == 1 && typed[0].isPrint() && !AcceptsCharacter(typed[0])) {
    AEvent->accept();
    return;
  }
  TPelkEdit::keyPressEvent(AEvent);
}

void TPelkFloatEdit::focusOutEvent(QFocusEvent *AEvent) {
  QLineEdit::focusOutEvent(AEvent);
  if (IsValid()) {
    Unfocus();
    return;
  }
  ShowErrorMessage(QStringLiteral("Invalid numerical entry. Please correct"));
  selectAll();
  setFocus(Qt::OtherFocusReason);
}

TPelkTextEdit::TPelkTextEdit(QWidget *AOwner, uint8_t AAlignment, int ATabIndex, int AOffsetX, int AOffsetY)
    : TPelkEdit(AOwner, AAlignment, ATabIndex, AOffsetX, AOffsetY) {}

void TPelkTextEdit::SetText(const QString &AText) {
  // The limit holds for typing; a longer text read from a model is kept whole.
  setMaxLength(std::max(PelkMaxLength, int(AText.size())));
  setText(AText);
}

std::function<TbMain *()> &TEventHandlers::CurrentBlock() {
  static std::function<TbMain *()> current;
  return current;
}

std::function<void()> &TEventHandlers::EditEnded() {
  static std::function<void()> ended;
  return ended;
}

void TEventHandlers::KeyPress(TPelkEdit &ASender, int AKey) {
  if (AKey != '\r')
    return;
  try {
    TbMain *block = CurrentBlock() ? CurrentBlock()() : nullptr;
    if (!block)
      return;
    if (ASender.Tag() != block->ParamCount) {
      QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
      QApplication::sendEvent(&ASender, &tab);
      return;
    }
    if (block->DisableEditMode(2) && EditEnded())
      EditEnded()();
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Error in  TEventHandlers KeyPress : ") + MessageOf(e));
  }
}
